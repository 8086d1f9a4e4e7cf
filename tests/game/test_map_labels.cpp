// Map labels: the kinds the keys and the battle show, their expiry, where each label goes beside
// its object, the animation it plays and the messages when there is nothing to label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "data/item_data.h"
#include "engine/command.h"
#include "engine/root.h"
#include "game/labels.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/interface_hooks.h"
#include "interface/interface_msg.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "map_view_fixture.h"
#include "screen_gallery.h"
#include "toolkit/game_time.h"
#include "world/unit_records.h"

namespace {

struct LabelRecords : WorldTest {
    using WorldTest::biped;
    using WorldTest::item;
    using WorldTest::newItem;
    void TestBody() override {}
};

class MapLabelsTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        battleHooks.showMsgDirect = [this](int index) { messages.push_back(index); };
    }

    /// The view installs its own hooks: the messages are recorded again after it.
    void buildWithEnemies(const std::vector<std::vector<std::string>>& layers) {
        MapViewTest::buildWithEnemies(layers);
        battleHooks.showMsgDirect = [this](int index) { messages.push_back(index); };
    }
    std::vector<CLabel*> labels() const { return view->getLabels(); }

    std::vector<int> messages;
};

// The notice strip over the map view, with the shipped notices and their animations.
class HeldLabelKeyTest : public MapLabelsTest {
protected:
    void SetUp() override {
        MapLabelsTest::SetUp();
        loadParticles(shippedInterfaceDir() + "/particles2D.xt");
        const std::string messages = std::string(VANGUARD_SOURCE_DIR) + "/content/core/messages/";
        ASSERT_TRUE(loadInterfaceMessageStyles(messages + "interface_styles.xt"));
        ASSERT_TRUE(processInterfaceMessageStyles());
        ASSERT_TRUE(loadInterfaceMessages(messages + "interface.xt"));
        ASSERT_TRUE(processInterfaceMessages(messages + "interface.xt"));
        strip = new CInterfaceMsg(&root());
    }
    void TearDown() override {
        if (strip) root().removeChild(strip);
        clearMessageDatasets();
        MapLabelsTest::TearDown();
    }

    CInterfaceMsg* strip = nullptr;
};

const std::vector<std::string> kLabelFloors(5, "........");
const std::vector<std::string> kLabelAir(5, "        ");

TEST_F(MapLabelsTest, HostileKeyLabelsWhatIsSeenAndJumpsToTheHighest) {
    buildWithEnemies({kLabelFloors, kLabelFloors, kLabelAir});
    Entity& low = enemyAt(Pos3D(1, 1, 0));
    Entity& high = enemyAt(Pos3D(4, 3, 1));
    Entity& unseen = enemyAt(Pos3D(6, 4, 0));
    us->forgetSpotted(unseen.getHandle());
    // The key held: its press shows, its release hides.
    battle->phase = PHASE_FACTION_ACTS;
    setActing(unitAt(Pos3D(0, 0, 0)));
    EXPECT_TRUE(view->input(Command{CMD_LAB_HOSTILES}));
    ASSERT_EQ(labels().size(), 2u);
    EXPECT_EQ(view->getZView(), std::max(low.getTopLevel(), high.getTopLevel()));
    EXPECT_TRUE(view->labelShown[LABEL_HOSTILES]);
    EXPECT_EQ(view->labelsExpireAt[LABEL_HOSTILES], 0);
    EXPECT_TRUE(view->input(Command{CMD_UNLAB_HOSTILE}));
    EXPECT_TRUE(labels().empty());
    EXPECT_FALSE(view->labelShown[LABEL_HOSTILES]);
}

// The battle's timed labels are up: its next sighting changes nothing, and they go 3000 ms after
// they came. (The hostiles' key pressed over them holds them: a keyed test.)
TEST_F(MapLabelsTest, TimedLabelsAreNotRefreshedAndExpire) {
    buildWithEnemies({kLabelFloors, kLabelAir});
    Entity& grey = enemyAt(Pos3D(1, 1, 0));
    Entity& next = enemyAt(Pos3D(5, 3, 0));
    gameTime = 10000;
    battleHooks.showMapLabels(LABEL_HOSTILES, true, {grey.getHandle()});
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(view->labelsExpireAt[LABEL_HOSTILES], 13000);
    gameTime = 11000;
    battleHooks.showMapLabels(LABEL_HOSTILES, true, {next.getHandle()});
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_EQ(view->labelsExpireAt[LABEL_HOSTILES], 13000);
    gameTime = 12999;
    view->update();
    EXPECT_EQ(labels().size(), 1u);
    gameTime = 13000;
    view->update();
    EXPECT_TRUE(labels().empty());
    EXPECT_FALSE(view->labelShown[LABEL_HOSTILES]);
}

// The battle's labels shared one end with every kind: another kind's key pressed or let go while
// they showed wiped it, and they stood for the rest of the turn with their kind's flag set, so a
// hostile spotted later got no label; a key held over their end lost its own labels with them.
TEST_F(MapLabelsTest, TimedLabelsGoAtTheirOwnEndWhateverOtherKeyIsUsed) {
    buildWithEnemies({kLabelFloors, kLabelAir});
    // Something for the soldiers', the armament's and the items' keys; no friendly or neutral
    // unit, so the friendlies' key labels nothing.
    const Records::Biped b = LabelRecords::biped();
    Handle<Entity> gunner = WorldFactories::createEntity(Records::entity("Gunner", "Gunner", b.race));
    us->addMember(gunner, true);
    gunner->changePos(Pos3D(1, 3, 0), false);
    ItemData* rifle = LabelRecords::item("Rifle", ITEM_WE, 10);
    WorldTestAccess::carryDirectly(*gunner.get(), LabelRecords::newItem(rifle), b.rightHand);
    ASSERT_TRUE(LabelRecords::newItem(LabelRecords::item("Crate", ITEM_GE))
                    .moveToCell(Pos3D(6, 0, 0), ITEM_MOVE_PLACED, -1));
    Matrix3D<int32_t>& seen = us->getViewCounts();
    seen.create(8, 5, 2, 0);
    seen.at(6, 0, 0) = 1;
    Entity& first = enemyAt(Pos3D(4, 1, 0), "First");
    Entity& later = enemyAt(Pos3D(4, 4, 0), "Later");
    battle->phase = PHASE_FACTION_ACTS;
    setActing(*gunner.get());

    const auto ofKind = [&](int kind) {
        const std::vector<CLabel*>& all = view->getLabels();
        return std::count_if(all.begin(), all.end(), [&](const CLabel* l) { return l->getKind() == kind; });
    };
    const auto at = [&](int32_t ms) {
        gameTime = ms;
        view->update();
    };
    struct Key {
        char name;
        int press, kind;
        bool labels;
    };
    const Key keys[] = {{'2', CMD_LAB_SOLDIERS, LABEL_SOLDIERS, true},
                        {'3', CMD_LAB_ARMS, LABEL_ARMAMENT, true},
                        {'4', CMD_LAB_ITEMS, LABEL_ITEMS, true},
                        {'5', CMD_LAB_NEUT, LABEL_FRIENDLIES, false}};
    // The battle labels at 10000 ms, so its labels go at 13000.
    struct Use {
        const char* name;
        int32_t pressAt, releaseAt;
    };
    const Use uses[] = {{"pressed and let go while they show", 11000, 12000},
                        {"held from before they came, let go while they show", 9000, 11000},
                        {"pressed while they show, held past their end", 11000, 14000}};
    for (const Key& key : keys)
        for (const Use& use : uses) {
            SCOPED_TRACE(std::string("key ") + key.name + " " + use.name);
            battleHooks.hideMapLabels(LABEL_ALL);
            std::ptrdiff_t held = 0;
            const auto events = [&](int32_t from, int32_t to) {
                if (use.pressAt >= from && use.pressAt < to) {
                    at(use.pressAt);
                    ASSERT_TRUE(view->input(Command{key.press}));
                    held = ofKind(key.kind);
                    EXPECT_EQ(held > 0, key.labels);
                }
                if (use.releaseAt >= from && use.releaseAt < to) {
                    at(use.releaseAt);
                    ASSERT_TRUE(view->input(Command{key.press + 1}));
                    EXPECT_EQ(ofKind(key.kind), 0);
                }
            };
            events(0, 10000);
            at(10000);
            battleHooks.showMapLabels(LABEL_HOSTILES, true, {first.getHandle()});
            ASSERT_EQ(ofKind(LABEL_HOSTILES), 1);
            events(10000, 13000);
            at(12999);
            EXPECT_EQ(ofKind(LABEL_HOSTILES), 1) << "gone before their end";
            at(13000);
            EXPECT_EQ(ofKind(LABEL_HOSTILES), 0) << "still there after their end";
            EXPECT_EQ(ofKind(key.kind), use.releaseAt > 13000 ? held : 0) << "the held key's labels";
            events(13000, 20000);
            EXPECT_TRUE(labels().empty());
            // A hostile spotted later in the turn gets its own three seconds.
            at(20000);
            battleHooks.showMapLabels(LABEL_HOSTILES, true, {later.getHandle()});
            ASSERT_EQ(labels().size(), 1u);
            EXPECT_EQ(labels()[0]->getText().rfind("Later", 0), 0u) << "the later sighting has no label";
            at(23000);
            EXPECT_TRUE(labels().empty());
        }
}

TEST_F(MapLabelsTest, RightEdgeUnitIsLabelledOnItsLeft) {
    const std::vector<std::string> wide(3, std::string(60, '.'));
    buildWithEnemies({wide, std::vector<std::string>(3, std::string(60, ' '))});
    enemyAt(Pos3D(59, 1, 0), "Edge");
    enemyAt(Pos3D(10, 1, 0), "Open");
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    ASSERT_EQ(labels().size(), 2u);
    EXPECT_EQ(labels()[0]->getSide(), 1);
    EXPECT_EQ(labels()[0]->getAnimation(), "A_Label_HOSTILES_L");
    // "Edge" is even: the label moves one cell right to face its unit; the text ends in the two
    // blanks next to it.
    EXPECT_EQ(labels()[0]->getPos(), Pos2D(59 - 2 - 2 + 1, 1 + view->viewOffset.y));
    EXPECT_EQ(consoleText(*labels()[0]), "Edge  \n");
    EXPECT_EQ(labels()[1]->getSide(), 0);
    EXPECT_EQ(labels()[1]->getPos(), Pos2D(11, 1 + view->viewOffset.y));
    EXPECT_EQ(consoleText(*labels()[1]), "  Open\n");
}

// The right-edge test used to add the label's width in narrow cells to a map-cell position, so a
// label flipped to the left while three map cells were still free on the right; then it measured
// one map cell past the label's end, and a label that ended on the map's last column flipped.
TEST_F(MapLabelsTest, TheRightSideHoldsWhileTheLabelFitsInMapCells) {
    const std::vector<std::string> wide(4, std::string(60, '.'));
    buildWithEnemies({wide, std::vector<std::string>(4, std::string(60, ' '))});
    // "Near" is 6 narrow cells wide: 3 map cells, right of the unit from x + 1.
    const struct { int x, side; } cases[] = {{53, 0}, {55, 0}, {56, 0}, {57, 1}};
    for (int row = 0; row < 4; ++row) enemyAt(Pos3D(cases[row].x, row, 0), "Near");
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    ASSERT_EQ(labels().size(), 4u);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(cases[row].x);
        const CLabel* found = nullptr;
        for (const CLabel* l : labels())
            if (l->getPos().y == row + view->viewOffset.y) found = l;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getSide(), cases[row].side);
        if (cases[row].side == 0) {
            EXPECT_EQ(found->getPos().x, cases[row].x + 1 + view->viewOffset.x);
        }
    }
}

TEST_F(MapLabelsTest, OddTextOnTheLeftGrowsByABlank) {
    const std::vector<std::string> wide(3, std::string(60, '.'));
    buildWithEnemies({wide, std::vector<std::string>(3, std::string(60, ' '))});
    enemyAt(Pos3D(59, 1, 0), "Odd");
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->getWidth(), 6);
    EXPECT_EQ(labels()[0]->getPos(), Pos2D(59 - 2 - 1, 1 + view->viewOffset.y));
    EXPECT_EQ(consoleText(*labels()[0]), "Odd   \n");
}

// A left label's covered units were counted from where it stood before its last shift, a map
// cell short of its blanks, and an odd label's last half cell on the right not at all: a label
// scored free lay over the unit beside it while a free row lay next to it ("Edge" over "Next",
// "Bravo" over "Alpha"), or left its free side for a unit it would not have covered.
TEST_F(MapLabelsTest, ALabelsCellsBlanksIncludedLieOverNoUnitWhileAFreePlaceIsNear) {
    const std::vector<std::string> floors(20, std::string(60, '.'));
    buildWithEnemies({floors, std::vector<std::string>(20, std::string(60, ' '))});
    struct Unit {
        const char* name;
        int x;
    };
    struct Case {
        const char* name;
        std::vector<Unit> units;  ///< on one row, labelled in this order
        int side, away;           ///< where the first unit's label goes: its side, rows below its unit
    };
    const Case cases[] = {
        {"even text, left, blanks over the next unit", {{"Edge", 59}, {"Next", 58}}, 1, 1},
        {"odd text, left, blanks over the next unit", {{"Bravo", 21}, {"Charlie", 22}, {"Alpha", 20}}, 0, 1},
        {"odd text, right, half a cell over the next unit", {{"Odd", 10}, {"Next", 13}}, 1, 0},
        {"even text, right, over the next unit", {{"Even", 10}, {"Next", 13}}, 1, 0},
        {"even text, left, free where it really lies", {{"Edge", 59}, {"Far", 55}}, 1, 0},
        {"even text, left, shifted onto the map's first column", {{"Ab", 2}, {"Next", 3}}, 1, 0},
    };
    // Each case on a row of its own, three apart, so that no two meet.
    const auto rowOf = [](size_t index) { return 1 + 3 * static_cast<int>(index); };
    std::vector<Handle<Entity>> order;
    std::vector<std::pair<Pos3D, std::string>> units;
    for (size_t i = 0; i < std::size(cases); ++i)
        for (const Unit& u : cases[i].units) {
            units.emplace_back(Pos3D(u.x, rowOf(i), 0), u.name);
            order.push_back(enemyAt(units.back().first, u.name).getHandle());
        }
    battleHooks.showMapLabels(LABEL_HOSTILES, false, order);
    const std::vector<CLabel*> all = labels();
    ASSERT_EQ(all.size(), units.size());
    const Pos2D off = view->viewOffset;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Pos3D first(c.units[0].x, rowOf(i), 0);
        const auto own =
            std::find_if(all.begin(), all.end(), [&](const CLabel* l) { return l->getPosition() == first; });
        ASSERT_NE(own, all.end());
        EXPECT_EQ((*own)->getSide(), c.side);
        EXPECT_EQ((*own)->getPos().y, first.y + c.away + off.y);
    }
    // No label's narrow cells, its blanks among them, lie over a unit's map cell.
    for (const CLabel* l : all) {
        SCOPED_TRACE(l->getText());
        const int labelFirst = 2 * l->getPos().x, labelEnd = labelFirst + l->getWidth();
        for (const auto& [p, name] : units) {
            const int unitFirst = 2 * (p.x + off.x);
            EXPECT_FALSE(l->getPos().y == p.y + off.y && labelFirst < unitFirst + 2 && unitFirst < labelEnd)
                << "lies over " << name << " at " << toString(p) << ": narrow cells " << labelFirst << " to "
                << labelEnd;
        }
    }
}

TEST_F(MapLabelsTest, NeighboursLabelsDoNotOverlap) {
    buildWithEnemies({kLabelFloors, kLabelAir});
    enemyAt(Pos3D(3, 2, 0), "Alpha");
    enemyAt(Pos3D(4, 2, 0), "Bravo");
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    ASSERT_EQ(labels().size(), 2u);
    const Rect a = labels()[0]->getRect(), b = labels()[1]->getRect();
    const bool apart = a.y != b.y || a.x + a.w <= b.x || b.x + b.w <= a.x;
    EXPECT_TRUE(apart) << a.x << "+" << a.w << " / " << b.x << "+" << b.w;
}

// Units two cells apart leave no room beside them: each label used to lie over the next units
// and their labels. The crowd's labels go to the rows around it, clear of each other and of every
// unit, each text starting under its own unit.
TEST_F(MapLabelsTest, ACrowdsLabelsTakeTheRowsAroundItWhole) {
    const std::vector<std::string> floors(9, std::string(16, '.'));
    buildWithEnemies({floors, std::vector<std::string>(9, std::string(16, ' '))});
    const char* const names[] = {"Alpha Centauri", "Bravo Zulu", "Charlie Brown", "Delta Dawn", "Echo Lake"};
    std::vector<Pos3D> crowd;
    for (int i = 0; i < 5; ++i) crowd.push_back(enemyAt(Pos3D(3 + 2 * i, 4, 0), names[i]).getOrigin());
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    ASSERT_EQ(labels().size(), 5u);
    const Pos2D off = view->viewOffset;
    for (const CLabel* a : labels()) {
        SCOPED_TRACE(a->getText());
        const Rect r = a->getRect();  // in narrow cells of the screen
        const int first = r.x, end = first + r.w;
        const int textFirst = a->getSide() == 0 ? first + 2 : first;
        const int textEnd = a->getSide() == 0 ? end : first + static_cast<int>(a->getText().size());
        for (const CLabel* b : labels()) {
            if (b == a || b->getRect().y != r.y) continue;
            const int bFirst = b->getRect().x, bEnd = bFirst + b->getRect().w;
            EXPECT_TRUE(end <= bFirst || bEnd <= first) << "lies over " << b->getText();
            const int bTextFirst = b->getSide() == 0 ? bFirst + 2 : bFirst;
            const int bTextEnd = b->getSide() == 0 ? bEnd : bFirst + static_cast<int>(b->getText().size());
            EXPECT_TRUE(textEnd < bTextFirst || bTextEnd < textFirst) << "runs into " << b->getText();
        }
        for (const Pos3D& p : crowd)
            EXPECT_FALSE(p.y + off.y == r.y && 2 * (p.x + off.x) >= first && 2 * (p.x + off.x) < end)
                << "covers the unit at " << toString(p);
        // Off its unit's row, a label's text starts under its unit or ends there.
        const Pos3D& own = a->getPosition();
        if (r.y != own.y + off.y) {
            const int column = 2 * (own.x + off.x);
            EXPECT_TRUE(textFirst == column || textEnd == column + 1 || textEnd == column + 2) << textFirst;
        }
    }
}

// A unit on the map's first or last column had no row away from it: its label's two blank cells
// hung past the map's side in every one, so the label stayed on its own row over its neighbour's
// ("Sofia BastIshani Thakur").
TEST_F(MapLabelsTest, AnEdgeUnitsLabelTakesAFreeRowRatherThanItsNeighboursCells) {
    const std::vector<std::string> floors(9, std::string(60, '.'));
    buildWithEnemies({floors, std::vector<std::string>(9, std::string(60, ' '))});
    // Each neighbour is labelled first, on the only side of its own row the edge unit has.
    const struct {
        const char* edge;
        Pos3D neighbour, unit;
        const char* neighbourName;
        const char* unitName;
    } cases[] = {{"the last column", Pos3D(53, 2, 0), Pos3D(59, 2, 0), "Sofia Bastos", "Ishani Thakur"},
                 {"the first column", Pos3D(2, 6, 0), Pos3D(0, 6, 0), "Bo", "Karan Banerjee"}};
    for (const auto& c : cases) enemyAt(c.neighbour, c.neighbourName);
    for (const auto& c : cases) enemyAt(c.unit, c.unitName);
    battleHooks.showMapLabels(LABEL_HOSTILES, false, {});
    const std::vector<CLabel*> all = labels();
    ASSERT_EQ(all.size(), 4u);
    const Pos2D off = view->viewOffset;
    const Rect map = view->getRect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const CLabel* l) { return l->getPosition() == c.unit; });
        ASSERT_NE(found, all.end());
        const CLabel& a = **found;
        const Rect r = a.getRect();
        const int textFirst = a.getSide() == 0 ? r.x + 2 : r.x;
        const int textEnd = textFirst + static_cast<int>(std::string(c.unitName).size());
        EXPECT_EQ(a.getText().rfind(c.unitName, 0), 0u);
        EXPECT_TRUE(textFirst >= map.x && textEnd <= map.x + map.w) << "the name leaves the map";
        for (const CLabel* b : all) {
            const Rect o = b->getRect();
            if (b == &a || o.y != r.y) continue;
            EXPECT_TRUE(r.x + r.w <= o.x || o.x + o.w <= r.x) << "lies over " << b->getText();
        }
        // Off its row, the name starts or ends under its unit.
        EXPECT_NE(r.y, c.unit.y + off.y);
        const int column = 2 * (c.unit.x + off.x);
        EXPECT_TRUE(textFirst == column || textEnd == column + 1 || textEnd == column + 2) << textFirst;
    }
}

TEST_F(MapLabelsTest, LowAmmunitionArmamentAnimation) {
    build({kLabelFloors, kLabelAir});
    const Records::Biped b = LabelRecords::biped();
    Handle<Entity> soldier = WorldFactories::createEntity(Records::entity("Gunner", "Gunner", b.race));
    us->addMember(soldier, true);
    soldier->changePos(Pos3D(1, 1, 0), false);
    Entity& u = *soldier.get();
    ItemData* rifle = LabelRecords::item("Rifle", ITEM_WE, 10);
    rifle->name = "Rifle";
    Item& it = LabelRecords::newItem(rifle);
    WorldTestAccess::setCount(it, 2);
    WorldTestAccess::carryDirectly(u, it, b.rightHand);
    ASSERT_EQ(u.getHeldItem(1).get(), &it);
    battleHooks.showMapLabels(LABEL_ARMAMENT, false, {});
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->getSide(), 0);
    EXPECT_EQ(labels()[0]->getAnimation(), "A_Label_ARMAMENT_R_Low");
}

TEST_F(MapLabelsTest, NothingToLabelMessages) {
    build({kLabelFloors, kLabelAir});
    struct Case {
        int kind;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {LABEL_HOSTILES, {1}}, {LABEL_FRIENDLIES, {2}}, {LABEL_ITEMS, {3}}, {LABEL_ARMAMENT, {}}};
    for (const Case& c : cases) {
        messages.clear();
        battleHooks.showMapLabels(c.kind, false, {});
        EXPECT_EQ(messages, c.messages) << c.kind;
        EXPECT_FALSE(view->labelShown[c.kind]);
    }
}

// Each repeat of a held label key posted its notice again: the strip started it over ("No",
// "N", "No hostiles" with every repeat) and filled its history with copies.
TEST_F(HeldLabelKeyTest, AHeldKeysRepeatsLeaveItsNoticeAsItWas) {
    build({kLabelFloors, kLabelAir});
    installInterfaceHooks();
    battle->phase = PHASE_FACTION_ACTS;
    setActing(unitAt(Pos3D(0, 0, 0)));
    const Rect stripRow(0, 0, 120, 1);
    ASSERT_TRUE(view->input(Command{CMD_LAB_HOSTILES}));
    std::string notice;
    ASSERT_TRUE(screenSettles("the notice", strip, notice, stepFrames, screenSeenText, stripRow));
    EXPECT_NE(notice.find("No hostiles in sight."), std::string::npos) << notice;
    // The key repeats every 30 ms or so, for longer than a notice stays.
    for (int ms = 0; ms < 4000; ms += 34) {
        ASSERT_TRUE(view->input(Command{CMD_LAB_HOSTILES}));
        stepFrames(2);
        ASSERT_EQ(screenSeenText(stripRow), notice) << ms << " ms into the repeats";
        ASSERT_EQ(strip->getState(), CONSOLE_SHOWN) << ms << " ms into the repeats";
    }
    EXPECT_EQ(strip->getQueue().size(), 1u);
    // Released, the notice stays its full time from the last repeat, then fades.
    ASSERT_TRUE(view->input(Command{CMD_UNLAB_HOSTILE}));
    stepBy(2900);
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
    stepBy(200);
    EXPECT_EQ(strip->getState(), CONSOLE_CLOSING);
}

TEST_F(MapLabelsTest, HidingWithNoLabelsKeepsTheExpiry) {
    build({kLabelFloors, kLabelAir});
    view->labelsExpireAt[LABEL_HOSTILES] = 1234;
    battleHooks.hideMapLabels(LABEL_ALL);
    EXPECT_EQ(view->labelsExpireAt[LABEL_HOSTILES], 1234);
}

// An unconscious soldier's label used to take his first body item without checking there was one.
TEST_F(MapLabelsTest, UnconsciousSoldierWithoutBodyHasNoLabel) {
    build({kLabelFloors, kLabelAir});
    Entity& up = unitAt(Pos3D(1, 1, 0));
    Entity& down = unitAt(Pos3D(4, 3, 0));
    WorldTestAccess::attributes(down)[ATTRIB_HP].current = 0;
    ASSERT_TRUE(down.isUnconscious());
    ASSERT_TRUE(down.getBodyItems().empty());
    battleHooks.showMapLabels(LABEL_SOLDIERS, false, {});
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->getPosition(), up.getOrigin());
}

TEST_F(MapLabelsTest, SoldierAndItemLabels) {
    build({kLabelFloors, kLabelAir});
    unitAt(Pos3D(1, 1, 0));
    ItemData* box = LabelRecords::item("Crate", ITEM_GE);
    box->name = "Crate";
    ASSERT_TRUE(LabelRecords::newItem(box).moveToCell(Pos3D(5, 2, 0), ITEM_MOVE_PLACED, -1));
    ItemData* corpse = LabelRecords::item("Corpse", ITEM_BO);
    ASSERT_TRUE(LabelRecords::newItem(corpse).moveToCell(Pos3D(6, 2, 0), ITEM_MOVE_PLACED, -1));
    // Only cells the side has seen count: the crate's and the corpse's.
    Matrix3D<int32_t>& seen = us->getViewCounts();
    seen.create(8, 5, 2, 0);
    seen.at(5, 2, 0) = seen.at(6, 2, 0) = 1;
    battleHooks.showMapLabels(LABEL_SOLDIERS, false, {});
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->getAnimation().rfind("A_Label_SOLDIERS_R_", 0), 0u);
    battleHooks.showMapLabels(LABEL_ITEMS, false, {});
    ASSERT_EQ(labels().size(), 2u);
    // The corpse has no label, but its item lies right of the crate: the crate's label goes left.
    EXPECT_EQ(labels()[1]->getText(), "Crate ");
    EXPECT_EQ(labels()[1]->getAnimation(), "A_Label_ITEMS_L");
    battleHooks.hideMapLabels(LABEL_ALL);
    EXPECT_TRUE(labels().empty());
}

}  // namespace
