// The head-up display as text against small battles: the bars, the hands with their ammunition,
// the aim's readout, another side's turn and the debug rows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "engine/command.h"
#include "engine/root.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "game/minilog.h"
#include "interface/command_ids.h"
#include "interface/message_data.h"
#include "interface/window_services.h"
#include "map_view_fixture.h"
#include "support/golden_files.h"
#include "toolkit/game_time.h"
#include "world/ai/entity_panic.h"
#include "world/traits/ability_types.h"
#include "world/unit_records.h"

namespace {

/// The world fixture's item records, made in code.
struct HudRecords : WorldTest {
    using WorldTest::armour;
    using WorldTest::item;
    using WorldTest::newItem;
    using WorldTest::newUnit;
    void TestBody() override {}
};

const std::vector<std::string> kHudFloors(5, ".......");
const std::vector<std::string> kHudAir(5, "       ");

class HudTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        if (inlineColors.empty()) inlineColors.resize(1);
    }
    void TearDown() override {
        if (hud) root().removeChild(hud);
        hud = nullptr;
        debugMode = false;
        MapViewTest::TearDown();
    }

    /// A two-handed soldier of our side at the cell, acting, with 60 TU of 60.
    Entity& soldier(const Pos3D& p) {
        if (!kind) {
            const Records::Biped b = Records::biped();
            hands = b;
            kind = Records::entity("Ranger", "Ranger", b.race);
        }
        Handle<Entity> h = WorldFactories::createEntity(kind);
        us->addMember(h, true);
        h->changePos(p, false);
        h->setAttribMax(ATTRIB_TU, 60);
        h->setAttribCurrent(ATTRIB_TU, 60);
        setActing(*h.get());
        return *h.get();
    }
    static Item& weapon(const std::string& name, int full, int rounds) {
        ItemData* d = HudRecords::item(name, ITEM_WE, full);
        d->name = name;
        d->accuracy = {0, 60, 0, 80};
        d->tuCost = {0, 25, 0, 50};
        Item& it = HudRecords::newItem(d);
        WorldTestAccess::setCount(it, rounds);
        return it;
    }
    void hold(Entity& unit, Item& item, bool primary = true) {
        WorldTestAccess::carryDirectly(unit, item, primary ? hands.rightHand : hands.leftHand);
    }
    void drawHud() {
        if (!hud) {
            hud = new CHud(&root());
            hud->show();
            hud->update();
        }
        hud->render();
    }
    std::string row(int y) const {
        std::string out;
        for (int x = 0; x < hud->getWidth(); ++x) out += glyphText(hud->getGlyph(x, y));
        return out;
    }

    CHud* hud = nullptr;
    const EntityData* kind = nullptr;
    Records::Biped hands{};
};

/// One character per cell of a bar row: 2 for the bright shade, 0 for the dark, . for black.
std::string barShades(const XConsole& c, int y, const XColor& dark, const XColor& bright) {
    std::string out;
    for (int x = 0; x < c.getWidth(); ++x) {
        const XColor& b = c.getBackColor(x, y);
        out += b == bright ? '2' : b == dark ? '0' : b == black ? '.' : '?';
    }
    return out;
}

TEST_F(HudTest, AttributeBarsTable) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    struct Case {
        int value, max;
        const char* shades;
        const char* text;
    };
    const Case cases[] = {
        {53, 60, "222222222200.......", "TU        53       "},
        {99, 99, "2222222222222222222", "TU               99"},
        {4, 60, "000000000000.......", "TU 4               "},
        {0, 0, "...................", "TU 0               "},
        // An aim that costs more than is left shows what it would leave, not the current value.
        {-10, 60, "000000000000.......", "TU -10             "},
    };
    // As wide as the panel.
    auto* barConsole = new Console(&root(), 19, 1, 0, 0, 1);
    Console& bar = *barConsole;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        u.setAttribMax(ATTRIB_TU, c.max);
        bar.clear();
        drawAttributeBar(bar, 0, 0, u, ATTRIB_TU, c.value);
        EXPECT_EQ(barShades(bar, 0, green0, green2), c.shades);
        std::string text;
        for (int x = 0; x < 19; ++x) text += glyphText(bar.getGlyph(x, 0));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(bar.getForeColor(0, 0), green5);
    }
    root().removeChild(barConsole);
}

TEST_F(HudTest, ReservationCutToItsCells) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    Item& rifle = weapon("Rifle", 12, 12);
    hold(u, rifle);
    WorldTestAccess::reserve(u, 20, ATTACK_MODE_AIMED, rifle.getHandle());
    drawHud();
    const int y = 10;
    EXPECT_EQ(row(y).substr(0, 4), "A/Ri");
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(hud->getBackColor(x, y), red2) << x;
        EXPECT_EQ(hud->getForeColor(x, y), red5) << x;
    }
    EXPECT_EQ(hud->getBackColor(4, y), green2);
}

TEST_F(HudTest, HandsWithAmmunitionColours) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    Item& rifle = weapon("Rifle", 12, 3);
    Item& pistol = weapon("Pistol", 12, 6);
    hold(u, rifle);
    hold(u, pistol, false);
    drawHud();
    EXPECT_EQ(row(2), "Ranger             ");
    EXPECT_EQ(row(4), "RightHand          ");
    EXPECT_EQ(row(5), " Rifle             ");
    EXPECT_EQ(row(6), " (3)               ");
    EXPECT_EQ(hud->getForeColor(2, 6), red3);
    EXPECT_EQ(row(9), " (6)               ");
    EXPECT_EQ(hud->getForeColor(2, 9), yellow3);
    EXPECT_EQ(hud->getForeColor(1, 9), green3);
}

// The fill used to be divided by the item's full count, which data may give as 0.
TEST_F(HudTest, AmmoColourOfAZeroFullCountIsEmpty) {
    build({kHudFloors, kHudAir});
    struct Case {
        int full, count;
        const XColor* colour;
    };
    const Case cases[] = {
        {12, 3, &red3}, {12, 4, &yellow3}, {12, 6, &yellow3}, {12, 7, &green3}, {0, 5, &red3}};
    for (const Case& c : cases) {
        Item& it = weapon("W" + std::to_string(c.full) + "_" + std::to_string(c.count), c.full, c.count);
        setAmmoInlineColor(it.getHandle());
        EXPECT_EQ(inlineColors[0], *c.colour) << c.full << " " << c.count;
    }
}

// The row under a detonator names what its press sets off. A link to an item of no remote fuse
// read as that item's name in green, while the press answered "The detonator answers nothing.".
TEST_F(HudTest, ADetonatorNamesTheChargeItsPressSetsOffOrReadsUseless) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    ItemData* d = HudRecords::item("Detonator", ITEM_DE);
    d->name = "Detonator";
    ItemData* c4 = HudRecords::item("C4", ITEM_GR);
    c4->name = "C4";
    c4->grenadeUseType = GRENADE_USE_REMOTE;
    Item& det = HudRecords::newItem(d);
    Item& charge = HudRecords::newItem(c4);
    Item& rifle = weapon("Rifle", 12, 12);
    hold(u, det);
    struct Case {
        const char* name;
        Handle<Item> link;
        const char* row;
        const XColor* colour;
    };
    const Case cases[] = {
        {"the charge", charge.getHandle(), " (C4)              ", &green3},
        {"no link", Handle<Item>(), " (Useless)         ", &red3},
        {"a rifle", rifle.getHandle(), " (Useless)         ", &red3},
        {"itself", det.getHandle(), " (Useless)         ", &red3},
    };
    for (const Case& c : cases) {
        det.setAmmo(c.link);
        drawHud();
        EXPECT_EQ(row(6), c.row) << c.name;
        EXPECT_EQ(hud->getForeColor(2, 6), *c.colour) << c.name;
    }
    det.setAmmo(Handle<Item>());
}

TEST_F(HudTest, TargetingReadoutFromTheBattlesChances) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    Item& rifle = weapon("Rifle", 12, 12);
    hold(u, rifle);
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    view->targetingItem = rifle.getHandle();
    view->targetingMode = ATTACK_MODE_AIMED;
    view->previewTarget = Pos3D(4, 3, 0);
    drawHud();
    const int accuracy = static_cast<int>(u.getBaseAccuracy(rifle.getHandle(), ATTACK_MODE_AIMED) * 100);
    const int actual = static_cast<int>(
        battle->getHitChance(u.getHandle(), rifle.getHandle(), ATTACK_MODE_AIMED, Pos3D(4, 3, 0), 0, 0) *
        100);
    EXPECT_EQ(row(2).substr(0, 2), "T=");
    EXPECT_EQ(row(3), "Rifle              ");
    EXPECT_EQ(row(4), "Mode: Aimed (30 TU)");
    EXPECT_EQ(row(5), ("Accuracy=" + std::to_string(accuracy) + "%")
                          .append(19 - 10 - std::to_string(accuracy).size(), ' '));
    EXPECT_EQ(row(6).substr(0, 7 + std::to_string(actual).size() + 1),
              "Actual=" + std::to_string(actual) + "%");
    EXPECT_EQ(hud->getForeColor(0, 3), red3);
    // The TU bar shows what is left after the shot: 60 - 30.
    EXPECT_EQ(row(10), "TU    30           ");
}

// Under the cheat every shot, blow and throw goes where it is aimed, but the readout showed the
// normal chance of shots and blows.
TEST_F(HudTest, TheReadoutShowsTheChanceTheCheatMakes) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    unitAt(Pos3D(2, 1, 0));  // the blow's target
    Item& rifle = weapon("Rifle", 12, 12);
    itemCompendium[static_cast<size_t>(rifle.getData()->id)]->accuracy[ATTACK_MODE_MELEE] = 40;
    hold(u, rifle);
    view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    view->targetingItem = rifle.getHandle();
    const struct {
        int mode;
        Pos3D target;
    } attacks[] = {
        {ATTACK_MODE_AIMED, {4, 3, 0}}, {ATTACK_MODE_MELEE, {2, 1, 0}}, {ATTACK_MODE_THROW, {5, 1, 0}}};
    for (const auto& a : attacks) {
        SCOPED_TRACE(attackModeNames[a.mode]);
        view->targetingMode = a.mode;
        view->previewTarget = a.target;
        const float normal =
            a.mode == ATTACK_MODE_THROW
                ? battle->getThrowChance(u.getHandle(), rifle.getHandle(), 0, a.target)
                : battle->getHitChance(u.getHandle(), rifle.getHandle(), a.mode, a.target, 0, 0);
        ASSERT_LT(normal, 1.0f);
        for (const bool cheat : {false, true}) {
            battle->perfectAccuracy = cheat;
            drawHud();
            const std::string shown =
                "Actual=" + std::to_string(cheat ? 100 : static_cast<int>(normal * 100)) + "%";
            EXPECT_EQ(row(6).substr(0, shown.size() + 1), shown + " ") << cheat;
        }
    }
}

TEST_F(HudTest, AnotherSidesTurnHidesEverything) {
    build({kHudFloors, kHudAir});
    soldier(Pos3D(1, 1, 0));
    Handle<Faction> them =
        WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), true, 0, true));
    battle->factions.push_back(them);
    view->setFocusFaction(us.get());
    battle->currentFaction = them;
    for (int seconds = 0; seconds < 6; ++seconds) {
        gameTime = seconds * 1000 + 500;
        drawHud();
        EXPECT_EQ(row(0), "Quarrow ALPHA -R9  ");
        EXPECT_EQ(row(1), "-------------------");
        EXPECT_EQ(row(22), "  HIDDEN MOVEMENT  ");
        EXPECT_EQ(row(23), "        " + std::string(static_cast<size_t>(seconds % 5), '.') +
                               std::string(11 - static_cast<size_t>(seconds % 5), ' '));
        EXPECT_EQ(row(2), std::string(19, ' '));
        EXPECT_EQ(row(10), std::string(19, ' '));
    }
}

// The title was "Quarrow ALPHA DEMO -" and the release label, 22 characters in the panel's 19:
// the label was never seen. Every view of the panel shows it whole.
TEST_F(HudTest, TheTitleShowsTheReleaseLabel) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    Handle<Faction> them =
        WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), true, 0, true));
    battle->factions.push_back(them);
    view->setFocusFaction(us.get());
    const struct {
        const char* name;
        std::function<void()> set;
    } views[] = {
        {"orders", [] {}},
        {"targeting",
         [&] {
             Item& rifle = weapon("Rifle", 12, 12);
             hold(u, rifle);
             view->setInputMode(CMD_DOMAIN_BS_TARGETING);
             view->targetingItem = rifle.getHandle();
             view->targetingMode = ATTACK_MODE_AIMED;
         }},
        {"another side's turn", [&] { battle->currentFaction = them; }},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        v.set();
        drawHud();
        EXPECT_EQ(row(0), "Quarrow ALPHA -R9  ");
        EXPECT_EQ(row(1), std::string(19, '-'));
    }
}

// An object in the unit's cell took the blank line before the pointer's block: "Lamp" ran into
// "Pos=2,0,0".
TEST_F(HudTest, ThePointersBlockKeepsItsBlankLineAfterAnObject) {
    build({{"i..."}});
    soldier(Pos3D(0, 0, 0));
    pointAt(view->toScreen(Pos2D(2 + view->viewOffset.x, view->viewOffset.y)));
    drawHud();
    int lamp = -1;
    for (int r = 20; r < 40 && lamp < 0; ++r)
        if (row(r).rfind("Lamp", 0) == 0) lamp = r;
    ASSERT_GE(lamp, 0);
    EXPECT_EQ(row(lamp + 1), std::string(19, ' '));
    EXPECT_EQ(row(lamp + 2).substr(0, 9), "Pos=2,0,0");
}

/// Items of a new kind, each its own name, lying in the cell: "name 1" on top, listed first.
void pileAt(const Pos3D& p, const std::string& name, int count) {
    for (int i = count; i >= 1; --i) {
        const std::string tag = name + " " + std::to_string(i);
        Item& it = HudRecords::newItem(HudRecords::item(tag, ITEM_AM, 1));
        ASSERT_TRUE(it.moveToCell(p, ITEM_MOVE_PLACED, -1));
    }
}

std::string trimmedRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The orientation block had no lower end: with piles under the soldier and under the pointer
// (and an enemy on the pointer's) its last rows lay under the minilog, which hid them; on six
// levels the pointer's fourth and fifth items already did. The item lists now share the rows
// above the minilog and say how many items they leave out.
TEST_F(HudTest, PilesUnderTheSoldierAndThePointerEndAboveTheMinilog) {
    struct Case {
        const char* name;
        int levels, own, pointed;
        bool enemy;
        std::vector<std::string> block;  ///< the rows from the unit's "Pos=" on, to the minilog
    };
    const std::vector<std::string> ownHead{"Pos=1,1,0 (N)", "Floor", ""}, blank{""};
    const std::vector<std::string> pointedHead{"Pos=3,1,0", "Floor", ""};
    const std::vector<std::string> grey{"Grey", " Blaster", " Probe"};
    const auto rows = [](const std::vector<std::vector<std::string>>& parts) {
        std::vector<std::string> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const Case cases[] = {
        {"four levels, room for both piles", 4, 5, 5, false,
         rows({ownHead,
               {" Stone 1", " Stone 2", " Stone 3", " Stone 4", " Stone 5"},
               blank,
               pointedHead,
               {" Shell 1", " Shell 2", " Shell 3", " Shell 4", " Shell 5"}})},
        {"four levels, an enemy on the pile", 4, 5, 5, true,
         rows({ownHead,
               {" Stone 1", " Stone 2", " +3 more"},
               blank,
               pointedHead,
               {" Shell 1", " Shell 2", " Shell 3", " +2 more"},
               grey})},
        {"six levels, both piles", 6, 5, 5, false,
         rows({ownHead,
               {" Stone 1", " Stone 2", " Stone 3", " +2 more"},
               blank,
               pointedHead,
               {" Shell 1", " Shell 2", " Shell 3", " +2 more"}})},
        {"six levels, an enemy on the pile", 6, 5, 5, true,
         rows({ownHead,
               {" Stone 1", " +4 more"},
               blank,
               pointedHead,
               {" Shell 1", " Shell 2", " +3 more"},
               grey})},
        {"six levels, what one list leaves goes to the other", 6, 1, 5, true,
         rows({ownHead,
               {" Stone 1"},
               blank,
               pointedHead,
               {" Shell 1", " Shell 2", " Shell 3", " +2 more"},
               grey})},
        // Five rows at most for a list, as ever; the last one now says that the pile goes on.
        {"four levels, seven items under the pointer alone", 4, 0, 7, false,
         rows({ownHead, pointedHead, {" Shell 1", " Shell 2", " Shell 3", " Shell 4", " +3 more"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        kind = nullptr;  // the records went with the reset
        std::vector<std::vector<std::string>> layers{kHudFloors};
        layers.resize(static_cast<size_t>(c.levels), kHudAir);
        buildWithEnemies(layers);
        soldier(Pos3D(1, 1, 0));
        pileAt(Pos3D(1, 1, 0), "Stone", c.own);
        pileAt(Pos3D(3, 1, 0), "Shell", c.pointed);
        if (c.enemy) {
            const Records::Biped body = Records::biped();
            Handle<Entity> e = WorldFactories::createEntity(Records::entity("Grey", "Grey", body.race));
            them->addMember(e, true);
            e->changePos(Pos3D(3, 1, 0), false);
            us->spotEntityInCell(*cellMap.at(3, 1, 0));
            WorldTestAccess::carryDirectly(
                *e.get(), HudRecords::newItem(HudRecords::item("Blaster", ITEM_WE)), body.rightHand);
            WorldTestAccess::carryDirectly(*e.get(), HudRecords::newItem(HudRecords::item("Probe", ITEM_WE)),
                                           body.leftHand);
        }
        pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
        drawHud();
        ASSERT_NE(minilogConsole, nullptr);
        const int top = minilogConsole->getPos().y;
        std::vector<std::string> block;
        for (int r = 21 + c.levels; r < top; ++r) block.push_back(trimmedRight(row(r)));
        while (!block.empty() && block.back().empty()) block.pop_back();
        EXPECT_EQ(block, c.block);
        for (int r = top; r < top + minilogConsole->getHeight(); ++r)
            EXPECT_EQ(row(r), std::string(19, ' ')) << "row " << r << " lies under the minilog";
    }
}

// The state line ran past the panel's edge: a panicked soldier kneeling in smashing mode read
// "Panicked, Kneeling," and lost "Smashing". The states wrap after a comma, the armour's name a
// row further down.
TEST_F(HudTest, TheStatesWrapToThePanelAndTheArmourMovesBelowThem) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(2, 2, 0));
    ItemData* suit = HudRecords::item("Suit", ITEM_AR);
    suit->name = "Flying Suit";
    HudRecords::armour(suit, {5, 5, 5, 5, 5});
    WorldTestAccess::wear(u, HudRecords::newItem(suit));
    const struct {
        const char* name;
        int panic;
        bool kneeling, flying, smashing, debug;
        const char* rows[3];  ///< rows 17 to 19
    } cases[] = {
        {"no state", PANIC_NONE, false, false, false, false, {"", "Flying Suit", ""}},
        {"kneeling", PANIC_NONE, true, false, false, false, {"Kneeling", "Flying Suit", ""}},
        {"two states, one row",
         PANIC_FREEZE,
         true,
         false,
         false,
         false,
         {"Panicked, Kneeling", "Flying Suit", ""}},
        {"panicked, kneeling, smashing",
         PANIC_FREEZE,
         true,
         false,
         true,
         false,
         {"Panicked, Kneeling,", "Smashing", "Flying Suit"}},
        {"berserk, every state",
         PANIC_BERSERK,
         true,
         true,
         true,
         false,
         {"Berserk, Kneeling,", "Flying, Smashing", "Flying Suit"}},
        {"fleeing, flying, smashing",
         PANIC_FLEE,
         false,
         true,
         true,
         false,
         {"Panicked, Flying,", "Smashing", "Flying Suit"}},
        // The debug rows start below both.
        {"in debug mode",
         PANIC_FREEZE,
         true,
         false,
         true,
         true,
         {"Panicked, Kneeling,", "Smashing", "Round=0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u.setPanic(c.panic, false);
        if (u.isKneeling() != c.kneeling) {
            ASSERT_EQ(u.toggleKneelState(true), KNEEL_OK);
        }
        u.setFlying(c.flying);
        ASSERT_EQ(u.setSmashing(c.smashing), c.smashing);
        debugMode = c.debug;
        drawHud();
        for (int r = 0; r < 3; ++r) {
            std::string text = row(17 + r);
            EXPECT_EQ(text.erase(text.find_last_not_of(' ') + 1), c.rows[r]) << "row " << 17 + r;
        }
    }
}

// A body's line in the pointer's block was cut at the panel's edge ("Tessa Pembroke (Un"): the
// name is shortened, the state kept.
TEST_F(HudTest, ABodysNameIsShortenedToKeepItsState) {
    build({kHudFloors, kHudAir});
    soldier(Pos3D(0, 0, 0));
    const struct {
        const char* name;
        const char* line;
    } cases[] = {{"Tessa Pembroke", " Tessa Pembro (Unc)"}, {"Ann Lee", " Ann Lee (Unc)     "}};
    int x = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++x;
        Entity& fallen = HudRecords::newUnit(Records::entity(c.name, c.name, Records::biped().race));
        Item& body = HudRecords::newItem(HudRecords::item(std::string(c.name) + " body", ITEM_BO, 0));
        WorldTestAccess::attach(body, fallen.getHandle());
        ASSERT_TRUE(body.moveToCell(Pos3D(x, 0, 0), ITEM_MOVE_PLACED, -1));
        pointAt(view->toScreen(Pos2D(x + view->viewOffset.x, view->viewOffset.y)));
        drawHud();
        int at = -1;
        for (int r = 20; r < 58 && at < 0; ++r)
            if (row(r).rfind("Pos=" + std::to_string(x) + ",0,0", 0) == 0) at = r;
        ASSERT_GE(at, 0);
        EXPECT_EQ(row(at + 3), c.line);
    }
}

// A unit or an object on the map's last column ran into the panel's text ("!!EN", "TStun=0"): the
// panel now starts one map cell further right, and the two screen columns between stay blank.
TEST_F(HudTest, TheMapsLastColumnKeepsABlankColumnBeforeThePanel) {
    build({std::vector<std::string>(60, std::string(60, '.')),
           std::vector<std::string>(60, std::string(60, ' '))});
    soldier(Pos3D(59, 12, 0));
    drawHud();
    step();
    const std::string gap = screenText(Rect(120, 0, 2, 60));
    EXPECT_EQ(gap.find_first_not_of(" \n"), std::string::npos) << gap;
    EXPECT_TRUE(matchesGoldenFile("screen_map_edge.txt", screenText(Rect(112, 0, 16, 24))));
}

// Ammunition names were cut to make room for the count ("+HWP Cannon Shel/30"): a name that
// does not fit with its count loses the blank before it, then sends the count to the weapon's
// row; only a name that fits nowhere whole is still cut.
TEST_F(HudTest, AmmunitionNamesReadWhole) {
    build({kHudFloors, kHudAir});
    struct Case {
        const char *weapon, *ammo;
        int rounds;
        const char *weaponRow, *ammoRow;
    };
    const Case cases[] = {
        {"Rifle", "Rifle Clip", 20, " Rifle             ", " +Rifle Clip/20    "},
        {"Launcher", "Small Rocket Pod", 6, " Launcher          ", "+Small Rocket Pod/6"},
        {"HWP Cannon", "HWP Cannon Shells", 30, " HWP Cannon     /30", "+HWP Cannon Shells "},
        {"HWP Fusion Launcher", "HWP Fusion Bomb", 8, "HWP Fusion Launcher", " +HWP Fusion Bomb/8"},
        {"HWP Fusion Launcher", "Plasma Pistol Clip", 26, "HWP Fusion Launcher", "+Plasma Pistol C/26"},
    };
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ammo);
        Entity& u = soldier(Pos3D(++x, 1, 0));  // each case its own acting soldier
        Item& gun = weapon(c.weapon, 30, 0);
        ItemData* clipKind = HudRecords::item(std::string(c.ammo) + std::to_string(c.rounds), ITEM_AM, 30);
        clipKind->name = c.ammo;
        Item& clip = HudRecords::newItem(clipKind);
        WorldTestAccess::setCount(clip, c.rounds);
        gun.setAmmo(clip.getHandle());
        hold(u, gun);
        drawHud();
        EXPECT_EQ(row(5), c.weaponRow);
        EXPECT_EQ(row(6), c.ammoRow);
    }
}

TEST_F(HudTest, DebugRangeOnAndOffTheMap) {
    build({kHudFloors, kHudAir});
    soldier(Pos3D(1, 1, 0));
    debugMode = true;
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    drawHud();
    EXPECT_EQ(row(22), "mapxyz=3,1,0       ");
    EXPECT_EQ(row(23), "range=2            ");
    EXPECT_EQ(row(24), "ray cells=3        ");
    EXPECT_EQ(row(57), "zView=0            ");
    pointAt(Pos2D(150, 59));
    drawHud();
    EXPECT_EQ(row(22), "mapxyz=-1,-1,0     ");
    EXPECT_EQ(row(23), "range=-1           ");
    EXPECT_EQ(row(24), std::string(19, ' '));
}

// The debug rows of the pointer's cell and the path preview lay under the minilog, so the
// path's price could be read nowhere: every debug row now ends above it.
TEST_F(HudTest, DebugReadoutsAndThePathsPriceLieAboveTheMinilog) {
    build({kHudFloors, kHudAir});
    soldier(Pos3D(1, 1, 0));
    pileAt(Pos3D(3, 1, 0), "Shell", 1);
    addRecentShot({"Ranger", {Pos3D(3, 1, 0), Pos3D(4, 1, 0), Pos3D(0, 0, 0), Pos3D(1, 0, 0)}});
    debugMode = true;
    pointAt(view->toScreen(Pos2D(3 + view->viewOffset.x, 1 + view->viewOffset.y)));
    const struct {
        int mode;
        const char *path, *price;
    } cases[] = {{0, "path=none", ""}, {1, "path=3", "TU=38 ST=12"}, {2, "path=dijkstra", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        view->pathPreviewMode = c.mode;
        view->pathCells = {Pos3D(2, 1, 0), Pos3D(3, 1, 0), Pos3D(3, 1, 0)};
        view->pathTUCost = 38;
        view->pathStaminaCost = 12;
        drawHud();
        const int top = minilogConsole->getPos().y;
        std::vector<std::string> rows;
        for (int r = 19; r < top; ++r) rows.push_back(trimmedRight(row(r)));
        const std::vector<std::string> expected{"Round=0",
                                                "Hour=12",
                                                "Gravity=1",
                                                "mapxyz=3,1,0",
                                                "range=2",
                                                "ray cells=3",
                                                "Expl.Dmg=0",
                                                "topItem=Shell 1",
                                                "Smoke(C)=0",
                                                "Fire (C)=0",
                                                "Fire (P)=-1",
                                                "Fire (E)=-1",
                                                c.path,
                                                c.price,
                                                "lenientLOF=1",
                                                "tOffset=0,0,0",
                                                "last shot: Miss",
                                                "intendTarg=3,1,0",
                                                "actualTarg=4,1,0",
                                                "tOffset=0,0,0",
                                                "dev=1,0,0",
                                                "focusFaction=0",
                                                rows.back()};
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(rows.back().rfind("consolexy=", 0), 0u);
        for (int r = top; r < top + minilogConsole->getHeight(); ++r)
            EXPECT_EQ(row(r), std::string(19, ' ')) << "row " << r << " lies under the minilog";
    }
    recentShots.clear();
}

}  // namespace

namespace {

TEST_F(HudTest, AbilityReadoutByTriggerType) {
    build({kHudFloors, kHudAir});
    Entity& u = soldier(Pos3D(1, 1, 0));
    Entity& other = unitAt(Pos3D(3, 2, 0));
    const Pos3D cursor(3, 2, 0);
    const std::string cellName = cellMap.at(3, 2, 0)->getName();
    view->abilityCursor = cursor;
    view->abilityArea = {cursor, Pos3D(4, 2, 0), Pos3D(3, 3, 0)};
    struct Case {
        const char* what;
        int trigger, radius, method, validity;
        std::string target;
    };
    const Case cases[] = {
        {"a unit in the cell", SA_TRIGGER_CAST_ON_ENT, 0, 0, -1, other.getName()},
        {"units in the area", SA_TRIGGER_USE_ON_ENT, 2, 0, -1, "3 units"},
        {"props in the area", SA_TRIGGER_CAST_ON_PROP, 1, 0, -1, "3 terrain objects"},
        {"no prop in the cell", SA_TRIGGER_USE_ON_PROP, 0, 0, -1, ""},
        {"items in the area", SA_TRIGGER_CAST_ON_ITEM, 1, 1, -1, "0 items"},
        {"the hands hold nothing", SA_TRIGGER_USE_ON_ITEM, 0, 0, -1, ""},
        {"the cell", SA_TRIGGER_CAST_ON_CELL, 0, 0, -1, cellName},
        {"spaces in the area", SA_TRIGGER_USE_ON_CELL, 1, 0, -1, "3 spaces"},
        {"another trigger", SA_TRIGGER_ENT_CASTED, 0, 0, -1, ""},
        {"an invalid target", SA_TRIGGER_CAST_ON_ENT, 0, 0, 12, "N/A (Invalid)"},
    };
    auto* canvas = new Console(&root(), 20, 14, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpecialAbilityData ability;
        ability.tag = "Blink";
        ability.name = "Blink Step";
        ability.triggerType = c.trigger;
        ability.RADIUS = c.radius;
        ability.METHOD = c.method;
        ability.EN_COST = 7;
        view->abilityValidity = c.validity;
        canvas->clear();
        drawAbilityReadout(*canvas, u, ability, *view, 0);
        const auto line = [&](int y) {
            std::string out;
            for (int x = 0; x < 20; ++x) out += glyphText(canvas->getGlyph(x, y));
            return out.substr(0, out.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(line(2), "Blink Step");
        EXPECT_EQ(line(3), "TU: " + std::to_string(ability.getTriggerUseTimeCost(u.getHandle())));
        EXPECT_EQ(line(4), "EN: 7");
        EXPECT_EQ(line(5), "T=" + c.target);
        EXPECT_EQ(line(6), "");
    }
    // Waiting for the second target; without a cursor there is no target row.
    SpecialAbilityData move;
    move.name = "Shove";
    move.triggerType = SA_TRIGGER_CAST_ON_CELL;
    view->abilitySecondStep = true;
    view->abilityCursor.x = -1;
    canvas->clear();
    drawAbilityReadout(*canvas, u, move, *view, 0);
    EXPECT_EQ(glyphText(canvas->getGlyph(0, 5)), " ");
    std::string row6;
    for (int x = 0; x < 20; ++x) row6 += glyphText(canvas->getGlyph(x, 6));
    EXPECT_EQ(row6, "(Select Destination)");
    root().removeChild(canvas);
}

}  // namespace

namespace {

/// Opens nothing; records the topics asked for and marks them shown, one panel at a time.
struct HudHelpRecorder : WindowServices {
    void showHelp(int topic) override {
        topics.push_back(topic);
        helpHistory[static_cast<size_t>(topic)] = 1;
    }
    void openCommands(int) override {}
    std::vector<int> topics;
};

// The panel's own first-use help: topics 2 to 5 in order once 250 ms have passed since it was
// shown, each only while no panel is open; then a wheel turn over it changes the level.
TEST_F(HudTest, FirstUseHelpAndLevelKeys) {
    build({kHudFloors, kHudFloors, kHudAir});
    soldier(Pos3D(1, 1, 0));
    for (int i = 0; i < kHelpTopicCount; ++i) {
        auto h = std::make_unique<HelpText>();
        h->id = i;
        h->autoShow = i != HELP_HUD_BOTTOM;
        helpTexts.push_back(std::move(h));
    }
    helpHistory.assign(kHelpTopicCount, 0);
    helpHistory[HELP_SCREEN] = helpHistory[HELP_MAP] = 1;
    HudHelpRecorder recorder;
    setWindowServices(&recorder);
    gameTime = 1000;
    drawHud();
    EXPECT_EQ(hud->getShownTime(), 1000);
    gameTime = 1249;
    hud->update();
    EXPECT_TRUE(recorder.topics.empty());
    gameTime = 1250;
    hud->update();
    EXPECT_EQ(recorder.topics, (std::vector<int>{HELP_HUD_TOP, HELP_HUD_MIDDLE, HELP_MINILOG}));

    view->setZView(0);
    // Not the player's moment: the panel takes nothing.
    EXPECT_FALSE(hud->input(Command{CMD_Z_UP}));
    battle->phase = PHASE_FACTION_ACTS;
    EXPECT_TRUE(hud->input(Command{CMD_Z_UP}));
    EXPECT_EQ(view->getZView(), 1);
    EXPECT_TRUE(hud->input(Command{CMD_Z_DOWN}));
    EXPECT_EQ(view->getZView(), 0);
    EXPECT_FALSE(hud->input(Command{CMD_TOG_FPS}));
    setWindowServices(nullptr);
    helpTexts.clear();
    helpHistory.assign(kHelpTopicCount, 0);
}

}  // namespace
