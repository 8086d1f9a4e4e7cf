#include <algorithm>
#include <functional>
#include <sstream>

#include "effects/particle2d.h"
#include "effects/particle2d_data.h"
#include "effects/sound_data.h"
#include "engine/root.h"
#include "interface/inventory.h"
#include "inventory_fixture.h"
#include "support/screen_harness.h"
#include "toolkit/text.h"
#include "window_fixture.h"

namespace {

/// The headless screen inside a test of the world.
class ScreenRig : public ScreenTest {
public:
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
    using ScreenTest::applyPendingDomains;
    using ScreenTest::click;
    using ScreenTest::command;
    using ScreenTest::liveDomains;
    using ScreenTest::loadEditedParticles;
    using ScreenTest::pointAt;
    using ScreenTest::root;
    using ScreenTest::screenText;
    using ScreenTest::setLiveDomains;
    using ScreenTest::step;
    using ScreenTest::type;
    using ScreenTest::windowParticlesPath;
};

}  // namespace

class InventoryWindowTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        rig.up();
        hooks.install();  // the messages to the fakes again, over the interface's own
        setWindowServices(&services);
        window = new CInventory(&ScreenRig::root());
    }
    void TearDown() override {
        setWindowServices(nullptr);
        rig.down();
        InventoryTest::TearDown();
    }
    /// Opens the window for the unit and steps until it and its halves are shown.
    void openFor(Entity& unit) {
        window->open(unit.getHandle());
        settle();
    }
    void settle() {
        for (int i = 0; i < 20 && !window->isSettled(); ++i) ScreenRig::step();
        ASSERT_TRUE(window->isSettled());
    }
    /// The screen cell of a console's first cell.
    static Pos2D at(const XConsole* c) { return c->toScreen(Pos2D(0, 0)); }
    CInvItem* itemLine(bool ground, size_t i) {
        auto& lines = (ground ? window->getGround() : window->getEquipment())->itemLines;
        return i < lines.size() ? lines[i] : nullptr;
    }
    CInvSlot* slotLine(bool ground, size_t i) {
        auto& lines = (ground ? window->getGround() : window->getEquipment())->slotLines;
        return i < lines.size() ? lines[i] : nullptr;
    }

    int lastShownIndex() const { return hooks.shown.empty() ? -1 : hooks.shown.back().index; }

    ScreenRig rig;
    RecordingServices services;
    CInventory* window = nullptr;
};

TEST_F(InventoryWindowTest, ShowsBothHalves) {
    Entity& unit = ranger();
    carry(unit, thing("Knife", ITEM_GE, 1, 0, 3), kit[2]);
    drop(thing("Rock", ITEM_GE, 2), unit.getOrigin());
    openFor(unit);
    EXPECT_EQ(ScreenRig::screenText(Rect(24 + 4, 5 + 2, 12, 3)),
              "Ranger      \n"
              "60/60 TU    \n"
              "3/50 Weight \n");
    EXPECT_EQ(ScreenRig::screenText(Rect(24 + 38, 5 + 2, 12, 2)),
              "Armor       \n"
              " z] None    \n");
    EXPECT_EQ(ScreenRig::screenText(Rect(24 + 3, 5 + 7, 33, 6)),
              "┌───────────Equipment───────────┐\n"
              "│1-RightHand                    │\n"
              "│2-LeftHand                     │\n"
              "│3-Belt                ○○○○○○○○○│\n"
              "│ a] Knife                     1│\n"
              "│4-Pack                     ○○○○│\n");
    EXPECT_EQ(ScreenRig::screenText(Rect(24 + 38, 5 + 7, 33, 3)),
              "┌─────────────Items─────────────┐\n"
              "│0-Ground                       │\n"
              "│ A] Rock                      2│\n");
    EXPECT_EQ(window->getState(), CONSOLE_SHOWN);
}

// A half's build trigger sent again builds nothing and says which lines stand in the way. The
// ground half named its ground line ("slot consoles") where its items stood; only a page without
// items has that line alone in the way. The equipment half named its slot lines alone where its
// item lines stood in the way too.
TEST_F(InventoryWindowTest, ARepeatedBuildTriggerNamesTheLinesInTheWay) {
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    drop(thing("Rock"), unit.getOrigin());
    Entity& bare = ranger(Pos3D(3, 1, 0));
    const std::string slots = "Unable to open, slot consoles already exist | ";
    const std::string items = "Unable to open, item consoles already exist | ";
    const struct {
        const char* name;
        Entity& unit;
        bool ground;
        std::vector<std::string> entries;
    } cases[] = {
        {"equipment with items",
         unit,
         false,
         {slots + "CInvEquipment::open()", items + "CInvEquipment::open()"}},
        {"equipment without items", bare, false, {slots + "CInvEquipment::open()"}},
        {"ground", unit, true, {items + "CInvGround::open()"}},
        {"a ground page without items", bare, true, {slots + "CInvGround::open()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFor(c.unit);
        CInvHalf* half = c.ground ? window->getGround() : window->getEquipment();
        const size_t slotCount = half->slotLines.size(), itemCount = half->itemLines.size();
        const size_t logged = entriesAt(LOG_ERROR).size();
        half->trigger(c.ground ? "load_items" : "load_equipment");
        const std::vector<std::string> all = entriesAt(LOG_ERROR);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(logged), all.end()),
                  c.entries);
        EXPECT_EQ(half->slotLines.size(), slotCount);
        EXPECT_EQ(half->itemLines.size(), itemCount);
        window->closeNow();
    }
}

// Each console logs its trigger errors at its own place: the window at "CInventory::trigger()",
// not at "CInv::trigger()" (its particles' name), and each half at its own class.
TEST_F(InventoryWindowTest, TriggerErrorsAreLoggedAtTheirConsolesPlace) {
    Entity& unit = ranger();
    // Not yet opened, the ground half has no ground slot line to show.
    window->getGround()->trigger("show_slots");
    EXPECT_EQ(lastEntry(), "Slot does not exist | CInvGround::trigger()");
    openFor(unit);
    const struct {
        const char* name;
        Console* console;
        const char* trigger;
        const char* entry;
    } rows[] = {
        {"a header text again", window, "actor_name",
         "actor_name already triggered (console exists) | CInventory::trigger()"},
        {"an open half again", window, "open_ground",
         "open_ground already triggered (console active) | CInventory::trigger()"},
        {"the window's unknown name", window, "spin",
         "Unrecognized triggerName: spin | CInventory::trigger()"},
        {"the equipment's", window->getEquipment(), "spin",
         "Unrecognized triggerName: spin | CInvEquipment::trigger()"},
        {"the ground's", window->getGround(), "spin",
         "Unrecognized triggerName: spin | CInvGround::trigger()"},
    };
    for (const auto& row : rows) {
        row.console->trigger(row.trigger);
        EXPECT_EQ(lastEntry(), row.entry) << row.name;
    }
}

// Selecting by a click, then moving by a click on the ground slot line: the refresh removes
// that very line while its click is under way.
TEST_F(InventoryWindowTest, ClickOnALineTheRefreshDeletes) {
    Entity& unit = ranger();
    Item& knife = thing("Knife", ITEM_GE, 1, 0, 3);
    carry(unit, knife, kit[2]);
    openFor(unit);
    ASSERT_NE(itemLine(false, 0), nullptr);
    EXPECT_TRUE(ScreenRig::click(at(itemLine(false, 0)), CMD_INV_SELECT_M));
    ASSERT_NE(window->getSelectionText(), nullptr);
    EXPECT_EQ(window->getSelectionText()->getText(), "Knife");
    EXPECT_TRUE(ScreenRig::click(at(slotLine(true, 0)), CMD_INV_SELECT_M));
    EXPECT_EQ(lastShownIndex(), 109);
    EXPECT_EQ(knife.getSlot(), groundSlotRecord);
    EXPECT_EQ(window->getSelectionText(), nullptr);
    settle();
    ASSERT_NE(itemLine(true, 0), nullptr);
    EXPECT_EQ(itemLine(true, 0)->getRef().half, InventoryActions::GROUND);
}

// The next-member button leaves with the refresh its own click started; Tab while the window
// refreshes is ignored.
TEST_F(InventoryWindowTest, CycleButtonDroppedByTheRefreshAndTabWhileRefreshing) {
    Handle<Faction> side = addFaction(0);
    battle().currentFaction = side;
    Entity& first = ranger(Pos3D(0, 0, 0));
    Entity& second = ranger(Pos3D(3, 0, 0));
    side->addMember(first.getHandle(), true);
    side->addMember(second.getHandle(), true);
    side->setActor(first.getHandle());
    openFor(first);
    ScreenRig::pointAt(Pos2D(24 + 71, 5 + 2));
    EXPECT_TRUE(ScreenRig::click(Pos2D(24 + 71, 5 + 2), CMD_INV_SELECT_M));
    EXPECT_EQ(window->getActor(), second.getHandle());
    EXPECT_FALSE(window->isSettled());
    EXPECT_FALSE(ScreenRig::command(CMD_INV_NEXT_MEM)) << "refused while refreshing";
    EXPECT_EQ(window->getActor(), second.getHandle());
    settle();
    EXPECT_TRUE(ScreenRig::command(CMD_INV_NEXT_MEM));
    EXPECT_EQ(window->getActor(), first.getHandle());
}

TEST_F(InventoryWindowTest, EscapeDropsTheSelectionThenCloses) {
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    openFor(unit);
    window->typeKey('a', 0);
    ASSERT_NE(window->getSelectionText(), nullptr);
    EXPECT_TRUE(ScreenRig::command(CMD_INV_CANCEL));
    EXPECT_EQ(window->getSelectionText(), nullptr);
    EXPECT_EQ(sounds, std::vector<int>{IS_UNSEL});
    EXPECT_EQ(window->getState(), CONSOLE_SHOWN);
    EXPECT_TRUE(ScreenRig::command(CMD_INV_CANCEL));
    EXPECT_EQ(window->getState(), CONSOLE_CLOSING);
    for (int i = 0; i < 50 && window->getState() != CONSOLE_IDLE; ++i) ScreenRig::step();
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(window->getEquipment()->getState(), CONSOLE_IDLE);
    EXPECT_TRUE(window->getEquipment()->itemLines.empty());
}

// Paging waits until the ground half has opened; then "<PgDn>" leads to page 1, which opens
// with "<PgUp>" and letters its item 'A' again.
TEST_F(InventoryWindowTest, PagingRefusedWhileTheHalfOpens) {
    Entity& unit = ranger();
    for (int i = 0; i < 26; ++i) drop(thing("Stone"), unit.getOrigin());
    window->open(unit.getHandle());
    ScreenRig::step();
    ScreenRig::step();
    ASSERT_EQ(window->getGround()->getState(), CONSOLE_OPENING);
    window->getGround()->changePage(1);
    EXPECT_EQ(window->actions().ground().page, 0);
    settle();
    ASSERT_NE(window->getGround()->pageDownButton, nullptr);
    EXPECT_EQ(window->getGround()->pageUpButton, nullptr);
    EXPECT_TRUE(ScreenRig::click(at(window->getGround()->pageDownButton), CMD_INV_SELECT_M));
    settle();
    EXPECT_EQ(window->actions().ground().page, 1);
    EXPECT_EQ(ScreenRig::screenText(Rect(24 + 38, 5 + 7 + 1, 33, 4)),
              "│0-Ground                       │\n"
              "│            <PgUp>             │\n"
              "│ A] Stone                     1│\n"
              "│                               │\n");
}

// Paging the ground cleared the selection but left the endless "glow" on the selected line, so
// the line still looked selected while a digit did nothing.
TEST_F(InventoryWindowTest, PagingTheGroundTakesTheGlowOffTheSelectedLine) {
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    for (int i = 0; i < 26; ++i) drop(thing("Stone"), unit.getOrigin());
    openFor(unit);
    auto glowing = [](Console* line) {
        const auto it = std::lower_bound(particleGroupNames.begin(), particleGroupNames.end(), "glow");
        if (it == particleGroupNames.end() || *it != "glow") return 0;
        const int group = static_cast<int>(it - particleGroupNames.begin());
        int n = 0;
        auto& engine = line->particles();
        for (size_t i = 0; i < engine.activeCount(); ++i)
            if (engine.activeAt(i)->isAlive() && engine.activeAt(i)->getTemplate()->group == group) ++n;
        return n;
    };
    // The selection's highlight as the game has it: an endless particle of the group "glow".
    ScreenRig::loadEditedParticles(ScreenRig::windowParticlesPath(), [](std::string& text) {
        text +=
            "\nA_HighlightItem GEN glow INF 0 0 STATIC - - - NONE - - 1 NONE - - - - NONE - - - - "
            "NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - - -  - - -\n";
    });
    window->typeKey('a', 0);  // the knife, on the equipment side
    ScreenRig::step(3);
    CInvItem* knife = itemLine(false, 0);
    ASSERT_NE(knife, nullptr);
    ASSERT_GT(glowing(knife), 0);
    window->getGround()->changePage(1);
    ScreenRig::step(3);
    EXPECT_FALSE(window->actions().hasSelection());
    EXPECT_EQ(window->getSelectionText(), nullptr);
    EXPECT_EQ(glowing(knife), 0);
    settle();
    EXPECT_EQ(window->actions().ground().page, 1);
    EXPECT_EQ(glowing(knife), 0);
}

// The previews are the selection's: with the pointer resting on a slot line, the selection
// dropped by Escape or by a turned ground page shows none, and a new one shows its own. The
// weight preview stayed with the dropped or replaced selection, and a new one showed no time.
TEST_F(InventoryWindowTest, PreviewsFollowTheSelection) {
    Entity& unit = ranger();
    carry(unit, thing("Knife", ITEM_GE, 1, 0, 3), kit[2]);
    carry(unit, thing("Stone", ITEM_GE, 1, 0, 5), kit[2]);
    for (int i = 0; i < 26; ++i) drop(thing("Pebble"), unit.getOrigin());
    slotTUMatrix.at(kit[2]->id, kit[3]->id) = 6;
    const struct {
        const char* name;
        std::function<void()> change;
        std::string rows;
    } cases[] = {
        {"Escape", [] { ScreenRig::command(CMD_INV_CANCEL); }, "60/60 TU\n8/50 Weight\n"},
        {"the stone chosen", [this] { window->typeKey('b', 0); }, "60/60 TU -6\n8/50 Weight -5\n"},
        {"the ground paged", [] { ScreenRig::command(CMD_INV_PGDN); }, "60/60 TU\n8/50 Weight\n"},
    };
    const auto rows = [] {
        std::string text = ScreenRig::screenText(Rect(24 + 4, 5 + 3, 14, 2)), out, row;
        std::istringstream in(text);
        while (std::getline(in, row)) out += row.erase(row.find_last_not_of(' ') + 1) + "\n";
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFor(unit);
        window->typeKey('a', 0);  // the knife, into the weightless pack
        ScreenRig::pointAt(at(slotLine(false, 3)));
        ScreenRig::step();
        ASSERT_EQ(rows(), "60/60 TU -6\n8/50 Weight -3\n");
        c.change();
        ScreenRig::step();
        EXPECT_EQ(rows(), c.rows);
        ScreenRig::pointAt(Pos2D(0, 0));
        window->closeNow();
    }
}

// The "?" lists the inventory's keys (group 3); the first opening offers help topic 6.
TEST_F(InventoryWindowTest, KeyListAndFirstUseHelp) {
    for (int i = 0; i < kHelpTextCount; ++i) {
        auto h = std::make_unique<HelpText>();
        h->id = i;
        h->autoShow = i == HELP_INVENTORY;
        h->text = "Help " + std::to_string(i);
        helpTexts.push_back(std::move(h));
    }
    helpHistory.assign(kHelpTopicCount, 0);
    battle().phase = PHASE_FACTION_ACTS;
    Entity& unit = ranger();
    openFor(unit);
    EXPECT_TRUE(ScreenRig::command(CMD_CMD_OPEN));
    ASSERT_EQ(services.commands.size(), 1u);
    EXPECT_EQ(services.commands[0].value, 3);
    ScreenRig::step(20);
    ASSERT_EQ(services.helps.size(), 1u);
    EXPECT_EQ(services.helps[0].value, HELP_INVENTORY);
}

// A refresh used to leave the shown time of the first opening: after a refresh the first-use
// help opened at once instead of its delay after the window was shown again.
TEST_F(InventoryWindowTest, FirstUseHelpWaitsItsDelayAfterARefresh) {
    for (int i = 0; i < kHelpTextCount; ++i) {
        auto h = std::make_unique<HelpText>();
        h->id = i;
        h->autoShow = i == HELP_INVENTORY;
        h->text = "Help " + std::to_string(i);
        helpTexts.push_back(std::move(h));
    }
    helpHistory.assign(kHelpTopicCount, 0);
    helpHistory[HELP_INVENTORY] = 1;  // not due while the window has been shown a while
    battle().phase = PHASE_FACTION_ACTS;
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    openFor(unit);
    ScreenRig::step(40);
    window->typeKey('a', 0);
    window->typeKey('0', 2);  // the knife to the ground: a refresh
    ASSERT_FALSE(window->isSettled());
    helpHistory[HELP_INVENTORY] = 0;
    settle();
    const int32_t shownAgain = gameTime;
    ScreenRig::step(30);
    ASSERT_EQ(services.helps.size(), 1u);
    EXPECT_EQ(services.helps[0].value, HELP_INVENTORY);
    // Its delay from the shown state reached again (the last steps of the settling aside), not at once.
    EXPECT_GE(services.helps[0].time - shownAgain, 200);
}

// The map view's order: nothing without an acting unit, else the window opens for it.
TEST_F(InventoryWindowTest, OrderOpensForTheActingUnit) {
    EXPECT_FALSE(openInventory(Handle<Entity>()));
    EXPECT_TRUE(window->isHidden());
    Entity& unit = ranger();
    EXPECT_TRUE(openInventory(unit.getHandle()));
    settle();
    EXPECT_EQ(window->getActor(), unit.getHandle());
    ScreenRig::applyPendingDomains();
    EXPECT_EQ(ScreenRig::liveDomains(), "0 6");
}

// The battle's end closes the window at once, and nothing updates the halves of a hidden window:
// they stayed open with the battle's lines, and a half the window's frame had not yet opened was
// set closing for good, so every later opening logged "open_equipment already triggered (console
// active)" (and its ground twin) and showed the window without its halves. A fade begun while
// the window opened ran the same course.
TEST_F(InventoryWindowTest, ClosedInAnyStateTheWindowIsLeftAsNeverOpenedAndOpensWholeAgain) {
    // As in the game, the frame opens the halves some steps after the window began to open.
    ScreenRig::loadEditedParticles(ScreenRig::windowParticlesPath(), [](std::string& text) {
        for (const char* frame : {"CInv_Border", "CInv_Content"})
            replaceAll(text, std::string(frame) + " GEN NONE CONST 20",
                       std::string(frame) + " GEN NONE CONST 80");
        for (const char* half : {"open_equipment", "open_ground"})
            replaceAll(text, std::string("+T BIRTH 0 ") + half, std::string("+T TIME 40 ") + half);
    });
    ScreenRig::setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
    Entity& unit = ranger();
    carry(unit, thing("Knife"), kit[2]);
    drop(thing("Rock"), unit.getOrigin());
    struct Case {
        const char* name;
        int steps;          ///< after the opening began
        int halves;         ///< their state then
        int fadeSteps;      ///< -1: no fade begun; else the steps the fade runs
        bool closedAtOnce;  ///< the battle's end closes it; else its fade runs to the end
    };
    const Case cases[] = {
        {"opening, before the frame opened the halves", 1, CONSOLE_IDLE, -1, true},
        {"opening, the halves opening", 3, CONSOLE_OPENING, -1, true},
        {"shown", 20, CONSOLE_SHOWN, -1, true},
        {"fading", 20, CONSOLE_SHOWN, 0, true},
        {"fading, begun while it opened", 1, CONSOLE_IDLE, 2, true},
        {"a fade begun while it opened, to its end", 1, CONSOLE_IDLE, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row on a window of its own.
        ScreenRig::root().removeChild(window);
        window = new CInventory(&ScreenRig::root());
        window->open(unit.getHandle());
        ScreenRig::applyPendingDomains();
        ScreenRig::step(c.steps);
        ASSERT_EQ(window->getGround()->getState(), c.halves);
        if (c.fadeSteps >= 0) {
            window->close();
            ScreenRig::step(c.fadeSteps);
            // A half not yet opened has nothing to close, and the fading window opens neither.
            if (c.halves == CONSOLE_IDLE) {
                EXPECT_EQ(window->getGround()->getState(), CONSOLE_IDLE);
                EXPECT_TRUE(window->getGround()->isHidden());
            }
        }
        if (c.closedAtOnce) window->closeNow();
        ASSERT_EQ(window->getState(), CONSOLE_IDLE);
        for (CInvHalf* half : {window->getEquipment(), window->getGround()}) {
            EXPECT_EQ(half->getState(), CONSOLE_IDLE);
            EXPECT_TRUE(half->isHidden());
            EXPECT_TRUE(half->slotLines.empty());
            EXPECT_TRUE(half->itemLines.empty());
            EXPECT_FALSE(half->particles().hasParticles());
        }
        EXPECT_EQ(commandMgr->getAsciiReceiver(), nullptr);
        EXPECT_EQ(window->getActor(), Handle<Entity>());
        // The "?" and the "X" wait for their triggers again.
        for (size_t i = 0; i < window->getChildCount(); ++i) {
            if (const auto* button = dynamic_cast<const CTextButton*>(window->getChild(i))) {
                EXPECT_TRUE(button->isHidden()) << button->getText();
            }
        }
        EXPECT_EQ(ScreenRig::liveDomains(), "0 1");
        // Opened again, twice: both halves show their lines.
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening) + " after");
            window->open(unit.getHandle());
            ScreenRig::applyPendingDomains();
            for (int i = 0; i < 20 && !window->isSettled(); ++i) ScreenRig::step();
            EXPECT_TRUE(window->isSettled());
            for (CInvHalf* half : {window->getEquipment(), window->getGround()}) {
                EXPECT_EQ(half->getState(), CONSOLE_SHOWN);
                EXPECT_FALSE(half->isHidden());
                EXPECT_FALSE(half->itemLines.empty());
            }
            window->close();
            for (int i = 0; i < 60 && window->getState() != CONSOLE_IDLE; ++i) ScreenRig::step();
        }
    }
    // The fixture has none of the lines' sweeps: only what the window and its halves log counts.
    std::vector<std::string> errors;
    for (const std::string& e : entriesAt(LOG_ERROR))
        if (e.rfind("Compendium does not contain particle", 0) != 0) errors.push_back(e);
    EXPECT_EQ(errors, std::vector<std::string>{});
}
