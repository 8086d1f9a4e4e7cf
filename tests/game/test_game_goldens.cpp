// A battle played through the whole mission console by the player's keys over the shipped
// content: what the panel, the minilog and the message strip show after each step; the map's
// orders back after the window of an aimed ability; the labels of a key held into an aim, let go
// during a walk or held while the battle's own come and go, and the squad's labels apart where
// one soldier stands on the map's edge; the results page's keys after a win with a window open,
// and that window whole again in the next battle; and the records a mod's missions leave when
// they end by themselves.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "abilities/ability_enums.h"
#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/data_loaders.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "effects/particle2d_data.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/mouse.h"
#include "engine/root.h"
#include "game/battle_windows.h"
#include "game/combat_log_window.h"
#include "game/gm.h"
#include "game/help_window.h"
#include "game/labels.h"
#include "game/map_view.h"
#include "game/medkit_window.h"
#include "game/mission_console.h"
#include "game/profile_window.h"
#include "game/scanner_window.h"
#include "game/startup.h"
#include "game_manager_fixture.h"
#include "interface/command_ids.h"
#include "interface/inventory.h"
#include "interface/layout.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/widgets.h"
#include "interface/window.h"
#include "interface/window_services.h"
#include "keyed_game_fixture.h"
#include "staged_mod.h"
#include "support/console_text.h"
#include "support/scratch_files.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSavePath = "core/save/savegame";
/// A cell of the sandbox's open grass south of its UFO.
const Pos3D kOutsideTheUfo(6, 13, 0);

// The keys the virtual-X script presses: Return, two moves, a snap shot whose cursor moves two
// cells east, the end of the turn, F8 and F9; in the sandbox with the set-up's clock pinned, so
// the computer's turn plays the same every run.
TEST_F(KeyedGameTest, TheScriptsKeysShowThePanelTheMinilogAndTheStrip) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    // The alien waits in its UFO, out of the squad's sight: here it has stepped out before the
    // battle begins, onto the grass south of the UFO's door, in view of the squad. It is put
    // there as the battle's set-up puts a unit: the sides see it from the battle's first sight
    // on (the teleport order would have them spot each other before the battle).
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != battle().getFaction(0).get())
            for (const Handle<Entity>& m : f->getMembers())
                if (m.get()) m->changePos(kOutsideTheUfo, true);
    battle().refreshLightAndVision(true);
    ASSERT_TRUE(toPlayersTurn());
    step(5);
    EXPECT_EQ(panelRows(), "Tove Dahl | TU          64 | Pos=1,28,0 (N) | Round=1   Hour=12");

    // The first key walks north; the second only turns east.
    command(CMD_MOVE_N);
    ASSERT_TRUE(untilPlayerActs());
    command(CMD_MOVE_E);
    ASSERT_TRUE(untilPlayerActs());
    step(5);
    EXPECT_EQ(panelRows(), "Tove Dahl | TU          64 | Pos=1,27,0 (E) | Round=1   Hour=12");

    // The pointer two cells west of the hostile in sight: two cursor steps east put it there.
    auto* view = static_cast<CMap*>(mapConsole);
    Entity* alien = nullptr;
    for (const Handle<Faction>& f : battle().getFactions())
        if (f.get() != battle().getFaction(0).get())
            for (const Handle<Entity>& m : f->getMembers())
                if (m.get() && !m->isDead() && battle().getFaction(0)->seesEntity(m)) alien = m.get();
    ASSERT_NE(alien, nullptr);
    // Tough enough to take the round and still play its turn: the most health play gives.
    alien->setAttribMax(ATTRIB_HP, 999);
    alien->setAttribCurrent(ATTRIB_HP, 999);
    Pos3D aim;
    alien->getCenter(aim);
    pointAt(view->toScreen(Pos2D(aim.x - 2 + view->viewOffset.x, aim.y + view->viewOffset.y)));
    view->setZView(aim.z);
    step();
    command(CMD_ATTACK_SNA_R);
    applyPendingDomains();
    for (int id : {CMD_SHIFT_E, CMD_SHIFT_E}) {
        step(20);
        command(id);
    }
    step(20);
    EXPECT_EQ(view->previewTarget, aim);
    command(CMD_TARG_CONF_KEY);
    applyPendingDomains();
    ASSERT_TRUE(untilPlayerActs());
    step(5);
    const std::string log = minilogLines();
    // The sighting at the start is announced once (it was followed by "is in sight again.").
    ASSERT_NE(log.rfind("Hostile sighted: Greyl Soldier."), std::string::npos) << log;
    EXPECT_EQ(log.find("is in sight again."), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind("Hostile sighted: Greyl Soldier.")),
              "Hostile sighted: Greyl Soldier.\n"
              "Tove Dahl snaps off a shot from her\n"
              "  Pistol.\n"
              "Greyl Soldier is hit by a pistol\n"
              "  round.\n"
              "Greyl Soldier is gravely wounded!\n");

    // The other sides' turn hides the panel, and F8 waits for the player.
    command(CMD_END_TURN);
    applyPendingDomains();
    for (int i = 0; i < 2000 && battle().getCurrentFactionIndex() == 0; ++i) step();
    step();
    EXPECT_EQ(hudRow(22), "  HIDDEN MOVEMENT");
    command(CMD_GAME_SAVE);
    EXPECT_FALSE(fs::exists(kSavePath));
    ASSERT_TRUE(untilPlayerActs());
    step(5);
    const std::string round2 = "Tove Dahl | TU          64 | Pos=1,27,0 (N) | Round=2   Hour=12";
    EXPECT_EQ(panelRows(), round2);

    command(CMD_GAME_SAVE);
    step();
    EXPECT_EQ(stripRow(), "Game saved.");
    ASSERT_TRUE(fs::exists(kSavePath));
    const std::string saved = fileBytes(kSavePath);

    // F9 closes the view, reads the save and opens the view on it.
    command(CMD_GAME_LOAD);
    applyPendingDomains();
    for (int i = 0; i < 2000 && (view->getState() != CONSOLE_SHOWN || !playerMayAct()); ++i) step();
    step(100);
    EXPECT_EQ(stripRow(), "Game loaded.");
    EXPECT_EQ(panelRows(), round2);
    EXPECT_EQ(fileBytes(kSavePath), saved);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

/// The sandbox's first soldier with a C4 charge in his first hand, armed by 'p': the detonator
/// goes into his free second hand. F8 and F9 as the player presses them.
class DetonatorSaveTest : public KeyedGameTest {
protected:
    void SetUp() override {
        KeyedGameTest::SetUp();
        start(GAME_SANDBOX, "data");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(toPlayersTurn());
        // The load makes the world anew: the soldiers and the items are found again by their
        // handles.
        soldier = battle().getFaction(0)->getActor();
        Entity& actor = *soldier.get();
        // The pistol gives its hand to a charge; the other hand stays free for the detonator.
        if (Item* pistol = actor.getHeldItem(SLOT_MANIPULABLE_PRIMARY).get()) pistol->destroy();
        ASSERT_TRUE(actor.getHeldItem(SLOT_MANIPULABLE_SECONDARY).isNull());
        const ItemData* c4 = nullptr;
        ASSERT_TRUE(getCompendiumObject(itemCompendium, "C4", c4));
        charge = WorldFactories::createItem(c4);
        ASSERT_TRUE(charge->moveToSlot(soldier, actor.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY), false));
        type('p');
        ASSERT_NE(heldDetonator(), nullptr) << "no detonator set";
        ASSERT_EQ(heldDetonator()->getAmmo(), charge);
    }
    /// The detonator in the soldier's second hand.
    Item* heldDetonator() const {
        Item* held = soldier->getHeldItem(SLOT_MANIPULABLE_SECONDARY).get();
        return held && held->getItemType() == ITEM_DE ? held : nullptr;
    }
    /// What each detonator linked to something is linked to, in the order of the world's items
    /// (null for a charge gone); the unlinked ones the squad starts with are left out.
    static std::vector<const Item*> detonatorLinks() {
        std::vector<const Item*> links;
        for (size_t slot = 0; slot < itemManager.getSlotCount(); ++slot)
            if (const Item* item = itemManager.getInSlot(slot);
                item && item->getItemType() == ITEM_DE && item->getAmmo().notNull())
                links.push_back(item->getAmmo().get());
        return links;
    }
    /// F8: "Game saved.".
    void save() {
        press(SDLK_F8);
        step();
        ASSERT_EQ(stripRow(), "Game saved.");
    }
    /// F9, and the steps until the view is back and the player may act. The ERROR entries it
    /// logged.
    std::vector<std::string> load() {
        const int firstEntry = JLog::entryCount();
        press(SDLK_F9);
        applyPendingDomains();
        auto* view = static_cast<CMap*>(mapConsole);
        for (int i = 0; i < 2000 && (view->getState() != CONSOLE_SHOWN || !playerMayAct()); ++i) step();
        step(100);
        std::vector<std::string> errors;
        for (int i = firstEntry; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level >= LOG_ERROR) errors.push_back(JLog::entry(i).text);
        return errors;
    }
    /// The running game as its save holds it.
    std::string memoryImage() const {
        std::ostringstream out(std::ios::binary);
        manager->serialize(out);
        return out.str();
    }

    Handle<Entity> soldier;
    Handle<Item> charge;
};

// A remote charge's detonator is linked to the charge, which stays in a hand, goes to a belt or
// to another soldier, is thrown or is gone: the load's check took the link for a loaded clip, and
// refused the save of a soldier who had set a charge off by remote as damaged ("… which is not in
// its chamber"). Every link play makes loads, two detonators armed for one charge among them.
TEST_F(DetonatorSaveTest, ASaveHoldingADetonatorLoadsWhereverItsChargeIsOrWhenItIsGone) {
    const InvSlotData* belt = nullptr;
    ASSERT_TRUE(getCompendiumObject(invSlotCompendium, "Belt", belt));
    // The soldier of the rifle, beside him, has his second hand free.
    Entity* rifleman = holderOf("Rifle");
    ASSERT_NE(rifleman, nullptr);
    const Handle<Entity> other = rifleman->getHandle();
    const struct {
        const char* name;
        std::function<void()> change;
        size_t detonators;
    } rows[] = {
        {"the charge in the first hand", [] {}, 1},
        // The detonator dropped frees the hand, and the charge is armed again.
        {"two detonators armed for the charge",
         [&] {
             type('D');
             type('p');
             ASSERT_NE(heldDetonator(), nullptr) << "no second detonator set";
         },
         2},
        {"the charge on the belt", [&] { ASSERT_TRUE(charge->moveToSlot(soldier, belt, false)); }, 2},
        {"the charge in another soldier's hand",
         [&] {
             ASSERT_TRUE(
                 charge->moveToSlot(other, other->getManipulableSlot(SLOT_MANIPULABLE_SECONDARY), false));
         },
         2},
        // Thrown, the charge lies on the ground.
        {"the charge on the ground",
         [&] {
             ASSERT_TRUE(charge->moveToCell(soldier->getOrigin() + Pos3D(0, -2, 0), ITEM_MOVE_THROWN, -1));
         },
         2},
        // Another blast takes the charge: the detonators are useless, and kept.
        {"the charge gone", [&] { charge->destroy(); }, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_EQ(load(), std::vector<std::string>{});
        EXPECT_EQ(stripRow(), "Game loaded.");
        EXPECT_EQ(detonatorLinks(), std::vector<const Item*>(row.detonators, charge.get()));
    }
}

// The check then let every link through: a detonator linked to another soldier's rifle loaded
// ("Game loaded."), and its press stopped the game (FATAL "Item (Rifle) at (3,28,0) has no
// explosionThrown"). A link no arming makes, to an item of another fuse, to the detonator itself
// or to another detonator, is refused with the detonator and its link named, and the battle goes
// on as it was.
TEST_F(DetonatorSaveTest, ASaveHoldingADetonatorLinkedToWhatCannotGoOffIsRefused) {
    // A second detonator, the first dropped to free the hand.
    const Handle<Item> first = heldDetonator()->getHandle();
    type('D');
    type('p');
    ASSERT_NE(heldDetonator(), nullptr) << "no second detonator set";
    const Handle<Item> detonator = heldDetonator()->getHandle();
    ASSERT_NE(detonator, first);
    const Entity* rifleman = holderOf("Rifle");
    ASSERT_NE(rifleman, nullptr);
    const Handle<Item> rifle = rifleman->getHeldItem(SLOT_MANIPULABLE_PRIMARY);
    const auto named = [](Handle<Item> h) {
        return "item " + std::to_string(h.getRaw()) + " (" + h->getName() + ")";
    };
    const std::string noCharge = ", which is no charge set to go off by remote";
    const struct {
        const char* name;
        Handle<Item> link;
        std::string refused;
    } rows[] = {
        {"a rifle", rifle, named(detonator) + " is linked to " + named(rifle) + noCharge},
        {"itself", detonator, named(detonator) + " is linked to itself"},
        {"another detonator", first, named(detonator) + " is linked to " + named(first) + noCharge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        detonator->setAmmo(row.link);
        ASSERT_NO_FATAL_FAILURE(save());
        const std::string running = memoryImage();
        EXPECT_EQ(load(), std::vector<std::string>{"Load failed, save check: " + row.refused +
                                                   " | GM::unserialize()"});
        EXPECT_EQ(stripRow(), "The game could not load the save: the save is damaged; play goes on.");
        EXPECT_TRUE(memoryImage() == running) << "the running game was not kept";
        EXPECT_TRUE(playerMayAct());
        EXPECT_EQ(detonator->getAmmo(), row.link);
    }
}

// An aimed ability whose use opens a window: the use ran before the map left its aim, so the
// window kept the aim's input domains and gave them back when it closed. The map then took no
// order at all (its orders' domain off, the aim's on), and the battle could not go on.
TEST_F(KeyedGameTest, AfterTheWindowOfAnAimedAbilityClosesTheMapTakesOrders) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    // A scanner as a mod may aim it: at a cell in reach, wherever the eye sees.
    const SpecialAbilityData* scan = nullptr;
    for (const auto& a : specialAbilityCompendium)
        if (a && a->tag == "SA_SCANNER") {
            a->METHOD = SA_METHOD_MANUAL;
            a->RANGE = IntRange(0, 20);
            a->VIS = SA_VIS_ANY;
            scan = a.get();
        }
    ASSERT_NE(scan, nullptr);
    // The alien stands in the squad's sight, with no time left to fire at a soldier who walks.
    Entity* alien = alienInSight();
    ASSERT_NE(alien, nullptr);
    ASSERT_TRUE(toPlayersTurn());
    alien->setAttribCurrent(ATTRIB_TU, 0);
    auto* view = static_cast<CMap*>(mapConsole);

    struct Case {
        const char* name;
        const char* item;
        Pos3D aim;
        CWindow* (*window)();
    };
    const Case cases[] = {
        {"the Mind Probe opens the alien's profile", "Mind Probe", alien->getOrigin(),
         []() -> CWindow* { return profileConsole; }},
        {"an aimed scanner opens its window", "Motion Scanner", Pos3D(34, 22, 0),
         []() -> CWindow* { return scannerConsole; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* holder = holderOf(c.item);
        ASSERT_NE(holder, nullptr);
        // The holder is picked with the mouse; its item is used on the aimed cell with Space.
        selectAndUse(*holder);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
        pointAtCell(c.aim);
        press(SDLK_SPACE);
        applyPendingDomains();
        CWindow* window = c.window();
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 500 && !window->isSettled(); ++i) step();
        ASSERT_TRUE(window->isSettled());
        EXPECT_EQ(liveDomains(), "0 " + std::to_string(window->getDomain()));
        // Escape closes the window; once it has faded the map takes orders, not the aim.
        press(SDLK_ESCAPE);
        for (int i = 0; i < 500 && c.window(); ++i) step();
        ASSERT_EQ(c.window(), nullptr);
        applyPendingDomains();
        EXPECT_TRUE(commandMgr->isDomainActive(CMD_DOMAIN_BS)) << liveDomains();
        EXPECT_FALSE(commandMgr->isDomainActive(CMD_DOMAIN_BS_TARGETING)) << liveDomains();
        // The keypad's 8 walks the holder a cell north.
        const Pos3D before = holder->getOrigin();
        press(SDLK_KP8);
        ASSERT_TRUE(untilPlayerActs());
        EXPECT_EQ(toString(holder->getOrigin()), toString(Pos3D(before, 0, -1, 0)));
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// Labels held into an aim stayed after their key was released: the aim turned the orders off,
// with them the key's release, and the soldiers' labels stood through the aim, after Esc and on
// through the turn. The battle's timed labels still see out their three seconds.
TEST_F(KeyedGameTest, LabelsHeldIntoAnAimGoWithTheOrdersTimedOnesExpire) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    // In sight at the turn's start, the alien is labelled for three seconds.
    ASSERT_NE(alienInSight(), nullptr);
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    // `s` aims the soldier's snap shot; Esc ends the aim.
    const auto aim = [&] {
        type('s');
        applyPendingDomains();
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS_TARGETING);
    };
    const auto escape = [&] {
        press(SDLK_ESCAPE);
        applyPendingDomains();
        ASSERT_EQ(view->getInputMode(), CMD_DOMAIN_BS);
    };

    ASSERT_FALSE(view->getLabels().empty());
    ASSERT_NE(view->labelsExpireAt[LABEL_HOSTILES], 0);
    const size_t timed = view->getLabels().size();
    aim();
    EXPECT_EQ(view->getLabels().size(), timed) << "the battle's labels went with the aim";
    escape();
    step(3000 / 14 + 1);
    EXPECT_TRUE(view->getLabels().empty()) << "the battle's labels did not expire";

    // The soldiers' key, held from the orders into the aim and released there.
    holdKey(SDLK_2);
    ASSERT_FALSE(view->getLabels().empty());
    ASSERT_EQ(view->labelsExpireAt[LABEL_SOLDIERS], 0);
    aim();
    releaseKey(SDLK_2);
    escape();
    step(300);
    EXPECT_EQ(view->getLabels().size(), 0u);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// A label key let go while the battle was busy was dropped with the orders it refuses: held
// through a walk and let go during it, the soldiers' labels stood where the soldiers had been for
// the rest of the turn.
TEST_F(KeyedGameTest, ALabelKeyLetGoDuringAWalkTakesItsLabels) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    const Entity* walker = battle().getFaction(0)->getActor().get();
    ASSERT_NE(walker, nullptr);
    const Pos3D from = walker->getOrigin();
    holdKey(SDLK_2);
    ASSERT_FALSE(view->getLabels().empty());
    // The keypad's 8 walks the soldier a cell north; the key is let go on the way.
    press(SDLK_KP8);
    ASSERT_TRUE(battle().isInputBlocked()) << "no walk";
    releaseKey(SDLK_2);
    EXPECT_TRUE(view->getLabels().empty());
    ASSERT_TRUE(untilPlayerActs());
    EXPECT_EQ(toString(walker->getOrigin()), toString(Pos3D(from, 0, -1, 0)));
    EXPECT_TRUE(view->getLabels().empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// A label key let go while the game was paused never reached the map, whose domain pause leaves
// out: the soldiers' labels stood, held, for the rest of the turn. A modifier gone down just before
// the release built it as another key (Shift turns 2 into @), and the release matched nothing.
TEST_F(KeyedGameTest, ALabelKeyLetGoInPauseOrWithAModifierTakesItsLabels) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    const auto pause = [] { press(SDLK_PAUSE); };
    const struct {
        const char* name;
        std::function<void()> before, after;  ///< around the release
    } rows[] = {
        {"let go in pause", pause, pause},
        {"Shift down just before", [] { holdKey(SDLK_LSHIFT); }, [] { releaseKey(SDLK_LSHIFT); }},
        {"Ctrl down just before", [] { holdKey(SDLK_RCTRL); }, [] { releaseKey(SDLK_RCTRL); }},
        {"Alt down just before", [] { holdKey(SDLK_LALT); }, [] { releaseKey(SDLK_LALT); }},
        {"paused with Shift down", [&] { pause(), holdKey(SDLK_RSHIFT); },
         [&] { releaseKey(SDLK_RSHIFT), pause(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        holdKey(SDLK_2);
        ASSERT_FALSE(view->getLabels().empty());
        row.before();
        releaseKey(SDLK_2);
        row.after();
        ASSERT_FALSE(gameClock->paused);
        EXPECT_TRUE(view->getLabels().empty()) << view->getLabels().size() << " labels held";
        step(300);
        EXPECT_TRUE(view->getLabels().empty());
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// A held key's repeats carry the modifiers of its press, and they cleared the Shift held since:
// with `2` held, Shift+Tab chose the next soldier, not the previous one.
TEST_F(KeyedGameTest, AKeyHeldWhileShiftTabIsPressedLeavesTabItsShift) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    const auto actor = [&] { return battle().getFaction(0)->getActor().get(); };
    const auto shiftTab = [](bool twoHeld) {
        holdKey(SDLK_LSHIFT);
        if (twoHeld) repeatKey(SDLK_2);
        press(SDLK_TAB);
    };
    const Entity* first = actor();
    shiftTab(false);
    releaseKey(SDLK_LSHIFT);
    const Entity* previous = actor();
    ASSERT_NE(previous, first);
    press(SDLK_TAB);
    ASSERT_EQ(actor(), first);

    holdKey(SDLK_2);
    ASSERT_FALSE(view->getLabels().empty());
    shiftTab(true);
    EXPECT_EQ(actor(), previous) << "Tab read without its Shift";
    releaseKey(SDLK_2);
    EXPECT_TRUE(view->getLabels().empty()) << "the release, sent with Shift, kept the labels";
    releaseKey(SDLK_LSHIFT);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// The key list opened while a window faded out: at the fade's end the window gave back the top
// of the one stack of saved domains, the key list's, and left its own live ("0 6"): the list
// stayed on the screen deaf to Esc, F1 and every map key, until its "X" was clicked.
TEST_F(KeyedGameTest, TheKeyListOpenedOverAFadingWindowClosesAndTheMapTakesAWalk) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    const std::string orders = liveDomains();
    const struct {
        const char* name;
        char key;
        std::function<Console*()> window;
    } rows[] = {
        {"the inventory", 'i', [] { return inventoryConsole; }},
        {"the profile", 'c', [] { return profileConsole; }},
        {"the combat log", 'l', [] { return combatLogConsole; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto open = [&] { return row.window() && !row.window()->isHidden(); };
        type(row.key);
        applyPendingDomains();
        for (int i = 0; i < 500 && !(open() && row.window()->isSettled()); ++i) step();
        ASSERT_TRUE(open() && row.window()->isSettled());
        press(SDLK_ESCAPE);
        ASSERT_EQ(row.window()->getState(), CONSOLE_CLOSING);
        press(SDLK_F1);  // at once: the window still fades
        applyPendingDomains();
        ASSERT_NE(commandsConsole, nullptr);
        step(CWindow::kFadeTime / 14 + 1);
        EXPECT_FALSE(open()) << "the window did not close";
        for (int i = 0; i < 500 && !commandsConsole->isSettled(); ++i) step();
        EXPECT_EQ(liveDomains(), "0 " + std::to_string(CMD_DOMAIN_COMMANDS)) << "the key list lost its keys";
        press(SDLK_ESCAPE);
        applyPendingDomains();
        step(CWindow::kFadeTime / 14 + 20);
        applyPendingDomains();
        EXPECT_EQ(commandsConsole, nullptr) << "Escape did not close the key list";
        EXPECT_EQ(liveDomains(), orders);
        // The map takes a walk: the keypad's 8, a cell north, there and back.
        const Entity* walker = battle().getFaction(0)->getActor().get();
        ASSERT_NE(walker, nullptr);
        const Pos3D from = walker->getOrigin();
        press(SDLK_KP8);
        ASSERT_TRUE(untilPlayerActs());
        EXPECT_EQ(toString(walker->getOrigin()), toString(Pos3D(from, 0, -1, 0))) << "no walk";
        for (const int key : {SDLK_KP2, SDLK_KP2, SDLK_KP8}) {  // turned, walked back, turned
            press(key);
            ASSERT_TRUE(untilPlayerActs());
        }
        ASSERT_EQ(toString(walker->getOrigin()), toString(from));
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// F8 set the game time to the tick count, which the computer's unseen steps had left behind: game
// time ran back by all of it, and the battle's 3-second labels stood for as long again.
TEST_F(KeyedGameTest, ASaveLeavesTheGameTimeWhereItWasAndTheBattlesLabelsTheirThreeSeconds) {
    // The ticks stand 14 s behind the game time, as after the computer's turns.
    static int32_t ticksBehind = 0;
    struct Ticks {
        Ticks() {
            KILN::setLoopTickSource([] { return static_cast<uint32_t>(gameTime - ticksBehind); });
        }
        ~Ticks() { KILN::setLoopTickSource(nullptr); }
    } ticks;
    ticksBehind = 14000;
    gameTime = 130000;
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(alienInSight(), nullptr);
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    ASSERT_EQ(view->getLabels().size(), 1u) << "the battle's label of the alien in sight";
    const int32_t shownUntil = view->labelsExpireAt[LABEL_HOSTILES];
    ASSERT_NE(shownUntil, 0);
    const int32_t before = gameTime;
    press(SDLK_F8);
    ASSERT_TRUE(std::filesystem::exists(kSavePath));
    EXPECT_EQ(gameTime, before) << "game time ran back";
    // Shown at most 3 s before, they go within the next 3 s of steps.
    for (int i = 0; i < 3000 / 14 + 1 && gameTime < shownUntil; ++i) {
        EXPECT_EQ(view->getLabels().size(), 1u) << "gone early";
        step();
    }
    step();
    EXPECT_TRUE(view->getLabels().empty())
        << "still there " << gameTime - shownUntil << " ms after their end";
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// The battle's labels took every label with them when they went: the soldiers' key held while a
// hostile came into view lost its labels three seconds later.
TEST_F(KeyedGameTest, AHeldKeysLabelsStayWhenASightingsGo) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    const auto ofKind = [&](int kind) {
        const std::vector<CLabel*>& all = view->getLabels();
        return std::count_if(all.begin(), all.end(), [&](const CLabel* l) { return l->getKind() == kind; });
    };
    holdKey(SDLK_2);
    const std::vector<CLabel*> soldiers = view->getLabels();
    ASSERT_FALSE(soldiers.empty());
    // The alien steps into view, and the squad's sight is taken in as a step's end does.
    Entity* alien = alienInSight();
    ASSERT_NE(alien, nullptr);
    alien->seeFromNewPlace();
    ASSERT_EQ(ofKind(LABEL_HOSTILES), 1) << "the sighting has no label";
    step(3000 / 14 + 1);
    EXPECT_EQ(ofKind(LABEL_HOSTILES), 0) << "the sighting's label stayed";
    EXPECT_EQ(ofKind(LABEL_SOLDIERS), static_cast<std::ptrdiff_t>(soldiers.size())) << "the held key's went";
    EXPECT_TRUE(view->getLabels() == soldiers);
    releaseKey(SDLK_2);
    EXPECT_TRUE(view->getLabels().empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// The hostiles' key held over the battle's labels let them go at the battle's end, not its own.
TEST_F(KeyedGameTest, TheHostilesKeyHoldsTheBattlesLabels) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    // In sight at the turn's start, the alien is labelled for three seconds.
    ASSERT_NE(alienInSight(), nullptr);
    ASSERT_TRUE(toPlayersTurn());
    auto* view = static_cast<CMap*>(mapConsole);
    const std::vector<CLabel*> timed = view->getLabels();
    ASSERT_EQ(timed.size(), 1u);
    // Pressed while the soldier walks, the key is refused and holds nothing: its release leaves
    // the battle's labels their end.
    press(SDLK_KP8);
    ASSERT_TRUE(battle().isInputBlocked()) << "no walk";
    holdKey(SDLK_1);
    releaseKey(SDLK_1);
    EXPECT_TRUE(view->getLabels() == timed) << "a key whose press was refused took the battle's labels";
    ASSERT_TRUE(untilPlayerActs());
    ASSERT_TRUE(view->getLabels() == timed);
    holdKey(SDLK_1);
    step(3000 / 14 + 1);
    EXPECT_EQ(view->getLabels().size(), 1u) << "the held key's labels expired";
    EXPECT_TRUE(view->getLabels() == timed);
    releaseKey(SDLK_1);
    EXPECT_TRUE(view->getLabels().empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// At this map seed the squad's last soldier stands on the map's last column: her label found no
// row away from her that it judged on the map, and lay on her own row over her neighbour's, the
// screen reading "Sofia BastIshani Thakur".
TEST_F(KeyedGameTest, TheSquadsLabelsInExodusLieApartAndReadWhole) {
    start(GAME_EXODUS, "data", 1797456493);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    ASSERT_EQ(battle().getRound(), 1);
    auto* view = static_cast<CMap*>(mapConsole);
    holdKey(SDLK_2);
    // Long enough for every label's name to be written out.
    step(1000 / 14);
    const std::vector<CLabel*> labels = view->getLabels();
    std::vector<std::string> names;
    for (const CLabel* a : labels) {
        std::string name = a->getText();
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
        SCOPED_TRACE(name);
        const Rect r = a->getRect();
        const int textFirst = a->getSide() == 0 ? r.x + 2 : r.x;
        EXPECT_EQ(screenSeenText(Rect(textFirst, r.y, static_cast<int>(name.size()), 1)), name + "\n");
        for (const CLabel* b : labels) {
            const Rect o = b->getRect();
            if (b != a && o.y == r.y) {
                EXPECT_TRUE(r.x + r.w <= o.x || o.x + o.w <= r.x) << "lies over " << b->getText();
            }
        }
    }
    // The two of the report are still in the squad, side by side.
    for (const char* name : {"Sofia Bastos", "Ishani Thakur"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    releaseKey(SDLK_2);
    EXPECT_TRUE(view->getLabels().empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

int quitCode = -1;
void recordQuit(int code) {
    quitCode = code;
}

// A window of the battle open when it was won (the scanner of a scan that wins, the profile of a
// mind probe that wins) kept the input domains it had saved: the results page came up with [0 9]
// live, the hidden map passed its scanner no key and no step, and Esc, F10 and F4 did nothing:
// only killing the game ended it.
TEST_F(KeyedGameTest, AWindowOpenWhenTheBattleIsWonLeavesTheResultsPageItsKeys) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    // What the test changes of the run's settings, put back however it ends.
    struct Restore {
        void (*exit)(int) = programExit;
        std::vector<int> history = helpHistory;
        ~Restore() {
            programExit = exit;
            helpHistory = history;
            noHelp = true;
        }
    } restore;
    programExit = recordQuit;
    // A scan that ends the mission, as a mod may write one.
    const auto scanEndsTheMission = [] {
        for (const auto& a : specialAbilityCompendium)
            if (a && a->tag == "SA_SCANNER") {
                a->effects.push_back(std::make_unique<SpecialAbilityEffect>());
                a->effects.back()->effectType = SA_EFFECT_END_MISSION;
                a->effects.back()->result = MISSION_RESULT_SUCCESS;
            }
    };

    enum class Win { SUCCESS_ITEM, SCAN_ENDS_IT, TRIGGER };
    struct Case {
        const char* name;
        const char* item;  ///< the item the winner holds and uses; none: the inventory is open
        Win win;
        bool aimed;  ///< used on the alien
        bool (*open)();
    };
    const auto scanner = [] { return scannerConsole != nullptr; };
    const Case cases[] = {
        {"the Motion Scanner is the success item", "Motion Scanner", Win::SUCCESS_ITEM, false, scanner},
        {"the Mind Probe is the success item: the alien's profile", "Mind Probe", Win::SUCCESS_ITEM, true,
         [] { return profileConsole != nullptr; }},
        {"the scan ends the mission", "Motion Scanner", Win::SCAN_ENDS_IT, false, scanner},
        // A mod's trigger ends it under the inventory and the inventory's first-use help.
        {"the inventory and its help panel", nullptr, Win::TRIGGER, false,
         [] { return helpConsole != nullptr || !inventoryConsole->isHidden(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int game = gamesStarted();
        Entity* alien = alienInSight();
        ASSERT_NE(alien, nullptr);
        ASSERT_TRUE(toPlayersTurn());
        if (c.item) {
            Entity* holder = holderOf(c.item);
            ASSERT_NE(holder, nullptr);
            successItemTag = c.win == Win::SUCCESS_ITEM
                                 ? holder->getHeldItem(SLOT_MANIPULABLE_PRIMARY)->getData()->tag
                                 : std::string();
            if (c.win == Win::SCAN_ENDS_IT) scanEndsTheMission();
            selectAndUse(*holder);
            ASSERT_FALSE(HasFatalFailure());
            if (c.aimed) {
                pointAtCell(alien->getOrigin());
                press(SDLK_SPACE);
                applyPendingDomains();
            }
        } else {
            noHelp = false;
            helpHistory.assign(kHelpTopicCount, 1);
            helpHistory[HELP_INVENTORY] = 0;
            type('i');
            applyPendingDomains();
            for (int i = 0; i < 500 && !helpConsole; ++i) step();
            ASSERT_NE(helpConsole, nullptr);
            ASSERT_FALSE(inventoryConsole->isHidden());
            missionSuccessRequest = true;
        }
        ASSERT_TRUE(c.open());
        for (int i = 0; i < 2000 && resultsConsole->isHidden(); ++i) step();
        ASSERT_FALSE(resultsConsole->isHidden());
        EXPECT_TRUE(resultsConsole->isVictory());
        EXPECT_FALSE(c.open());
        applyPendingDomains();
        EXPECT_EQ(liveDomains(), "0 1");
        // F4 quits (here only recorded); F10 starts a new game, on the map.
        quitCode = -1;
        press(SDLK_F4);
        EXPECT_EQ(quitCode, 0);
        press(SDLK_F10);
        for (int i = 0; i < 2000 && gamesStarted() == game; ++i) step();
        ASSERT_EQ(gamesStarted(), game + 1);
        step();
        EXPECT_TRUE(resultsConsole->isHidden());
        EXPECT_EQ(static_cast<CMap*>(mapConsole)->getState(), CONSOLE_SHOWN);
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// Every window the battle's end closes at once, open at that moment while it opens, while it is
// shown or while it fades, opens whole in the next battle, twice, and nothing is logged. The
// inventory won while it opened (its halves not yet opened) came back in every later battle
// without either half, logging "open_equipment already triggered (console active)" and its
// ground twin at each opening.
TEST_F(KeyedGameTest, EveryWindowOpenWhenTheBattleEndsOpensWholeInTheNextBattle) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    struct Restore {
        std::vector<int> history = helpHistory;
        ~Restore() { helpHistory = history; }
    } restore;
    const auto actor = [this] { return battle().getFaction(0)->getActor(); };
    const auto newItem = [](const char* name) {
        for (const auto& d : itemCompendium)
            if (d && d->name == name) return WorldFactories::createItem(d.get());
        return Handle<Item>();
    };
    // Two abilities the acting soldier may cast, so that the intrinsic use lists them.
    const auto twoAbilities = [] {
        std::vector<SpecialAbilityData*> list;
        for (const char* name : {"Probe A", "Probe B"}) {
            auto a = std::make_unique<SpecialAbilityData>();
            a->id = static_cast<int>(specialAbilityCompendium.size());
            a->tag = a->name = name;
            a->triggerType = SA_TRIGGER_CAST_ON_ENT;
            a->METHOD = SA_METHOD_MANUAL;
            a->SELECT = SA_SELECTABLE_ALWAYS;
            a->VIS = SA_VIS_ANY;
            a->RANGE = IntRange(0, 9);
            list.push_back(a.get());
            specialAbilityCompendium.push_back(std::move(a));
        }
        return list;
    };
    const auto inventory = [] { return static_cast<CInventory*>(inventoryConsole); };
    const auto combatLog = [] { return static_cast<CCombatLog*>(combatLogConsole); };
    // The parts of the two windows that live for the whole run, as if never opened.
    const auto leftIdle = [&] {
        std::string out;
        for (CInvHalf* half : {inventory()->getEquipment(), inventory()->getGround()})
            if (half->getState() != CONSOLE_IDLE || !half->isHidden() || !half->slotLines.empty() ||
                !half->itemLines.empty() || half->particles().hasParticles())
                out += "an inventory half state " + std::to_string(half->getState()) + "; ";
        if (inventory()->getSelectionText() || inventory()->actions().hasSelection())
            out += "the inventory's selection; ";
        const CCombatLogMsgs* msgs = combatLog()->getMessages();
        if (msgs->getState() != CONSOLE_IDLE || !msgs->isHidden() || !msgs->getLines().empty())
            out += "the combat log's list; ";
        if (commandMgr->getAsciiReceiver()) out += "a receiver of typed keys; ";
        if (scannerConsole || profileConsole || medkitConsole || abilitiesConsole || primeConsole ||
            commandsConsole || helpConsole)
            out += "a window made on demand; ";
        return out;
    };

    struct Window {
        const char* name;
        std::function<void()> open;  ///< for the acting soldier
        std::function<Console*()> get;
        std::function<bool()> whole;  ///< what shows once it has opened, besides its state
    };
    const auto shown = [](const Console* c) { return c->getState() == CONSOLE_SHOWN && !c->isHidden(); };
    const Window windows[] = {
        {"inventory", [] { type('i'); }, [&]() -> Console* { return inventory(); },
         [&] {
             CInvHalf* equipment = inventory()->getEquipment();
             CInvHalf* ground = inventory()->getGround();
             return shown(equipment) && shown(ground) && !equipment->slotLines.empty() &&
                    !ground->slotLines.empty();
         }},
        {"combat log", [] { command(CMD_COMBAT_LOG); }, [&]() -> Console* { return combatLog(); },
         [&] { return shown(combatLog()->getMessages()); }},
        {"profile", [] { command(CMD_PROFILE); }, [] { return profileConsole; }, [] { return true; }},
        {"medi-kit",
         [&] {
             Handle<Item> kit = newItem("Medi-Kit");
             ASSERT_NE(kit.get(), nullptr);
             battleHooks.openMedikit(actor(), actor(), kit);
         },
         [] { return medkitConsole; }, [] { return medkitBodyConsole && !medkitBodyConsole->isHidden(); }},
        {"abilities",
         [&] {
             actor()->mergeSpecialAbilities(std::make_unique<SpecialAbilities>(twoAbilities()));
             command(CMD_USE_INTRINSIC);
         },
         [] { return abilitiesConsole; }, [] { return abilitiesConsole->getEntries().size() >= 2; }},
        {"priming",
         [&] {
             Handle<Item> grenade = newItem("Frag Grenade");
             ASSERT_NE(grenade.get(), nullptr);
             static_cast<CMap*>(mapConsole)->primeOpener(actor(), grenade);
         },
         [] { return primeConsole; }, [] { return !primeConsole->getDigits().empty(); }},
        {"scanner",
         [&] {
             Entity* holder = holderOf("Motion Scanner");
             ASSERT_NE(holder, nullptr);
             // A click on the acting soldier opens his inventory.
             if (actor().get() == holder) {
                 type('u');
             } else {
                 selectAndUse(*holder);
             }
         },
         [] { return scannerConsole; }, [] { return true; }},
        {"key list", [] { command(CMD_CMD_OPEN); }, [] { return commandsConsole; }, [] { return true; }},
        {"help panel", [] { showHelp(HELP_MAP); }, [] { return helpConsole; }, [] { return true; }},
    };
    enum class At { OPENING, SHOWN, FADING };
    const auto settle = [](const std::function<Console*()>& get) {
        for (int i = 0; i < 500 && get() && !get()->isSettled(); ++i) step();
        return get() && get()->isSettled();
    };
    for (const Window& w : windows)
        for (At at : {At::OPENING, At::SHOWN, At::FADING}) {
            SCOPED_TRACE(std::string(w.name) + (at == At::OPENING ? ", opening"
                                                : at == At::SHOWN ? ", shown"
                                                                  : ", fading"));
            const size_t errors = entriesAt(LOG_ERROR).size();
            ASSERT_TRUE(toPlayersTurn());
            applyPendingDomains();
            const std::string orders = liveDomains();
            w.open();
            ASSERT_FALSE(HasFatalFailure());
            applyPendingDomains();
            ASSERT_NE(w.get(), nullptr);
            if (at != At::OPENING) {
                ASSERT_TRUE(settle(w.get));
            }
            if (at == At::FADING) w.get()->close();
            // The win in the same step.
            missionSuccessRequest = true;
            const int game = gamesStarted();
            for (int i = 0; i < 2000 && resultsConsole->isHidden(); ++i) step();
            ASSERT_FALSE(resultsConsole->isHidden());
            EXPECT_EQ(leftIdle(), "");
            press(SDLK_F10);
            for (int i = 0; i < 2000 && gamesStarted() == game; ++i) step();
            ASSERT_EQ(gamesStarted(), game + 1);
            ASSERT_TRUE(toPlayersTurn());
            for (int opening = 1; opening <= 2; ++opening) {
                SCOPED_TRACE("opening " + std::to_string(opening) + " in the next battle");
                w.open();
                ASSERT_FALSE(HasFatalFailure());
                applyPendingDomains();
                ASSERT_NE(w.get(), nullptr);
                EXPECT_TRUE(settle(w.get));
                EXPECT_EQ(w.get()->getState(), CONSOLE_SHOWN);
                EXPECT_TRUE(w.whole());
                w.get()->close();
                for (int i = 0; i < 500 && w.get() && w.get()->getState() != CONSOLE_IDLE; ++i) step();
                applyPendingDomains();
                EXPECT_EQ(leftIdle(), "");
                EXPECT_EQ(liveDomains(), orders);
            }
            const std::vector<std::string> all = entriesAt(LOG_ERROR);
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(errors), all.end()),
                      std::vector<std::string>{});
        }
}

// The panel's "?" stayed drawn over the static of a won battle: the closing panel draws its static
// alone, but the button, a console of its own, was left shown with its last picture.
TEST_F(KeyedGameTest, TheCommandsButtonLeavesWithThePanelWhenTheBattleIsWon) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    const Rect panel = hudConsole->getRect();
    const Pos2D cell(panel.x + panel.w - 8, panel.y + panel.h - 1);
    const XConsole* button = root().findConsoleAt(cell);
    ASSERT_NE(dynamic_cast<const CCommandsButton*>(button), nullptr);
    const auto drawn = [&] {
        screenText(Rect(cell.x, cell.y, 1, 1));  // composes the screen
        return root().getRecord(cell.x, cell.y).owner == button;
    };
    ASSERT_TRUE(drawn());
    auto* view = static_cast<CMap*>(mapConsole);
    missionSuccessRequest = true;
    for (int i = 0; i < 500 && view->getState() != CONSOLE_CLOSING; ++i) step();
    ASSERT_EQ(view->getState(), CONSOLE_CLOSING);
    int frames = 0, drawnFrames = 0;
    for (; frames < 2000 && view->getState() == CONSOLE_CLOSING; ++frames) {
        if (drawn()) ++drawnFrames;
        step();
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(drawnFrames, 0) << "of the " << frames << " frames of the static";
    for (int i = 0; i < 2000 && resultsConsole->isHidden(); ++i) step();
    ASSERT_FALSE(resultsConsole->isHidden());
    // The next battle's panel has it again.
    command(CMD_GAME_NEW);
    applyPendingDomains();
    for (int i = 0; i < 2000 && !resultsConsole->isHidden(); ++i) step();
    ASSERT_TRUE(toPlayersTurn());
    EXPECT_TRUE(drawn());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// The weight a slot line previews is the change of the carried weight that the move then makes,
// in the sandbox, the Cataclysm mode and the mod. The shipped ground was weightless: a drop previewed "+4"
// and a pick-up "+0" for a pistol whose drop and pick-up changed the carried weight by -4 and +4. Out of the
// Flying Suit's weightless rack the Psi-Amp previewed "+0" for +3 into a hand. And the previews outlived
// their selection: Escape left the weight shown, and a new selection chosen with the pointer resting on a
// line showed the old one's previews there.
class WeightPreviewTest : public KeyedGameTest {
protected:
    /// Opens the inventory; with `armour`, goes back through the squad to the soldier who
    /// wears it.
    void openInventory(const char* armour = nullptr) {
        ASSERT_TRUE(toPlayersTurn());
        type('i');
        applyPendingDomains();
        window = static_cast<CInventory*>(inventoryConsole);
        ASSERT_FALSE(weightRow().empty());
        for (int i = 0; armour && i < 100 && wornArmour() != armour; ++i) {
            holdKey(SDLK_LSHIFT);
            press(SDLK_TAB);
            releaseKey(SDLK_LSHIFT);
            weightRow();
        }
        if (armour) {
            ASSERT_EQ(wornArmour(), armour);
        }
    }

    /// The acting soldier's first item moved along the route of slot names ("Ground": the
    /// ground, "": the slot it started in), the pointer on each target line before the move.
    /// There, another item chosen first, then this one, then Escape, then this one again: the
    /// rows show each time the move's time and the change it then makes to the carried weight
    /// (nothing when it makes none), and nothing after Escape.
    void walk(const std::vector<std::string>& route) {
        ASSERT_FALSE(window->getEquipment()->itemLines.empty());
        const Handle<Item> item = window->actions().equipment().items.front().item;
        ASSERT_NE(item.get(), nullptr);
        const std::string home = item->getSlot()->name;
        int moved = 0;
        for (const std::string& hop : route) {
            const std::string& target = hop.empty() ? home : hop;
            SCOPED_TRACE(item->getName() + " to " + target);
            const Handle<Item> other = otherItem(item);
            ASSERT_TRUE(choose(other.isNull() ? item : other));
            const XConsole* line = targetLine(target);
            ASSERT_NE(line, nullptr);
            pointAt(line->toScreen(Pos2D(2, 0)));
            const std::string afterOther = other.isNull() ? std::string("-") : previews();
            ASSERT_TRUE(choose(item));
            const std::string chosen = previews();
            press(SDLK_ESCAPE);
            const std::string dropped = previews();
            ASSERT_TRUE(choose(item));
            const std::string again = previews();
            const int cost = slotMoveTU(item->getSlot(), slotOf(target));
            const int before = carried();
            type(digitOf(target));
            pointAway();
            ASSERT_EQ(window->actions().getSelectedItem().get(), nullptr) << "the move was made";
            const int change = carried() - before;
            const std::string made = shown("-" + std::to_string(cost), change == 0 ? "" : signedText(change));
            EXPECT_EQ(chosen, made) << "chosen after " << (other.isNull() ? "itself" : other->getName())
                                    << ", which showed \"" << afterOther << "\"";
            EXPECT_EQ(dropped, shown("", "")) << "after Escape";
            EXPECT_EQ(again, made) << "chosen again";
            if (change != 0) ++moved;
        }
        EXPECT_GT(moved, 0) << "no move changed the carried weight: the route shows no sign";
        EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    }

private:
    std::string wornArmour() const {
        const Entity* unit = window->getActor().get();
        const Item* worn = unit ? unit->getArmor().get() : nullptr;
        return worn ? worn->getName() : std::string();
    }
    /// Another item the soldier carries or stands on, null when there is none.
    Handle<Item> otherItem(Handle<Item> item) const {
        for (const auto* list : {&window->actions().equipment().items, &window->actions().ground().items})
            for (const InvItemLine& l : *list)
                if (l.item != item) return l.item;
        return Handle<Item>();
    }
    /// Types the letter of the item's line; false when no line holds it.
    bool choose(Handle<Item> item) {
        for (const auto* list : {&window->actions().equipment().items, &window->actions().ground().items})
            for (const InvItemLine& l : *list)
                if (l.item == item) {
                    type(l.letter);
                    return window->actions().getSelectedItem() == item;
                }
        return false;
    }
    /// The index of the slot line of that name among the equipment's; -1 for "Ground".
    int slotIndex(const std::string& name) const {
        const auto& slots = window->actions().equipment().slots;
        for (size_t s = 0; s < slots.size(); ++s)
            if (slots[s].slot->name == name) return static_cast<int>(s);
        EXPECT_EQ(name, "Ground") << "no such slot";
        return -1;
    }
    const CInvSlot* targetLine(const std::string& name) const {
        const int index = slotIndex(name);
        const CInvHalf* half = index < 0 ? window->getGround() : window->getEquipment();
        for (const CInvSlot* line : half->slotLines)
            if (line->getIndex() == index) return line;
        return nullptr;
    }
    char digitOf(const std::string& name) const {
        const int index = slotIndex(name);
        return index < 0 ? '0' : window->actions().equipment().slots[static_cast<size_t>(index)].letter;
    }
    const InvSlotData* slotOf(const std::string& name) const {
        const int index = slotIndex(name);
        return index < 0 ? groundSlotRecord
                         : window->actions().equipment().slots[static_cast<size_t>(index)].slot;
    }
    /// Steps until the window's time and weight rows have stood still for a while; the two
    /// rows then, as "60/60 TU -2" and "4/34 Weight -4".
    std::pair<std::string, std::string> dataRows() {
        const Pos2D at = window->toScreen(invDataPos[1]);
        const auto row = [&](int y) {
            std::string r = screenText(Rect(at.x, y, 30, 1));
            return r.erase(r.find_last_not_of(" \n") + 1);
        };
        std::pair<std::string, std::string> last, now;
        for (int i = 0, still = 0; i < 500 && still < 40; ++i) {
            step();
            now = {row(at.y), row(at.y + 1)};
            still = window->isSettled() && now == last ? still + 1 : 0;
            last = now;
        }
        return now;
    }
    std::string weightRow() { return dataRows().second; }
    int carried() { return std::stoi(weightRow()); }
    /// What the rows show after " TU" and after " Weight": their previews.
    std::string previews() {
        const auto [time, weight] = dataRows();
        const auto after = [](const std::string& row, const std::string& word) {
            const size_t at = row.find(word + " ");
            return at == std::string::npos ? std::string() : row.substr(at + word.size() + 1);
        };
        return shown(after(time, " TU"), after(weight, " Weight"));
    }
    static std::string shown(const std::string& time, const std::string& weight) {
        return "TU " + time + " | Weight " + weight;
    }
    void pointAway() {
        pointAt(Pos2D(0, 59));
        weightRow();
    }
    static std::string signedText(int delta) { return (delta >= 0 ? "+" : "") + std::to_string(delta); }

    CInventory* window = nullptr;
};

TEST_F(WeightPreviewTest, InTheSandbox) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    openInventory();
    walk({"Ground", ""});
}

// Into the Flying Suit's weightless rack and out of it, to a hand and to the ground.
TEST_F(WeightPreviewTest, OutOfTheSuitRack) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    openInventory("Flying Suit");
    walk({"Suit rack", "Right hand", "Suit rack", "Ground", "Suit rack", "Right hand"});
}

// The first soldier carries more than one item: the row follows a new selection.
TEST_F(WeightPreviewTest, InCataclysm) {
    start(GAME_CATACLYSM, "data");
    ASSERT_FALSE(HasFatalFailure());
    openInventory();
    walk({"Ground", ""});
}

TEST_F(WeightPreviewTest, InTheMod) {
    const fs::path mod =
        stageModFolder("lighthouse", {fs::path(VANGUARD_SOURCE_DIR) / "content" / "data-lighthouse"});
    start(GAME_CATACLYSM, mod.string().c_str());
    ASSERT_FALSE(HasFatalFailure());
    openInventory();
    walk({"Ground", ""});
}

// A mod whose battle ends at once: each mission's results page writes the next free record.
TEST_F(KeyedGameTest, EachFinishedMissionOfAModWritesTheNextRecord) {
    const fs::path mod =
        stageModFolder("emptyshore", {fs::path(VANGUARD_SOURCE_DIR) / "content" / "data-lighthouse",
                                      fs::path(VANGUARD_FIXTURES_DIR) / "mods" / "data-emptyshore"});
    autoRun = true;
    start(GAME_CATACLYSM, mod.string().c_str());
    ASSERT_FALSE(HasFatalFailure());
    for (const char* expected : {"records/mission0001.htm", "records/mission0002.htm"}) {
        SCOPED_TRACE(expected);
        step(20);
        command(CMD_CONTINUE);
        applyPendingDomains();
        for (int i = 0; i < 5000 && resultsConsole->isHidden(); ++i) step();
        ASSERT_FALSE(resultsConsole->isHidden());
        EXPECT_LE(battleScape->getRound(), 3);
        EXPECT_TRUE(resultsConsole->isVictory());
        step();
        EXPECT_EQ(resultsConsole->getRecordPath(), expected);
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_NE(fileBytes(expected).find("Empty Shore"), std::string::npos);
        // F10 from the results page: a new battle and its brief.
        command(CMD_GAME_NEW);
        applyPendingDomains();
        for (int i = 0; i < 2000 && !resultsConsole->isHidden(); ++i) step();
        for (int i = 0; i < 2000 && battleScape && battleScape->getRound() != 1; ++i) step();
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// F10 on the mission brief used to do nothing: the hidden view's closing never ran, and an un-run
// "A_Static" stayed in its engine. Now it starts the new game, which opens on its brief too.
TEST_F(KeyedGameTest, FTenOnTheBriefStartsTheNewGame) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    step(5);
    ASSERT_EQ(gamesStarted(), 1);
    ASSERT_FALSE(briefConsole->isHidden());
    ASSERT_TRUE(mapConsole->isHidden());
    command(CMD_GAME_NEW);
    applyPendingDomains();
    step(5);
    EXPECT_EQ(gamesStarted(), 2);
    EXPECT_FALSE(briefConsole->isHidden());
    EXPECT_TRUE(mapConsole->isHidden());
    auto* view = dynamic_cast<CMap*>(mapConsole);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->particles().hasParticles());
    // Enter leaves the brief for the new battle's map.
    command(CMD_CONTINUE);
    applyPendingDomains();
    step(3);
    EXPECT_TRUE(briefConsole->isHidden());
    EXPECT_FALSE(mapConsole->isHidden());
    EXPECT_EQ(view->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

}  // namespace
