// The map view and the battle open the unit windows through the openers the game shell installs:
// a medi-kit use ends in its window, a mind probe opens the profile, "combat_log" the log.

#include <gtest/gtest.h>

#include "abilities/ability_hooks.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "engine/command.h"
#include "game/combat_log_window.h"
#include "game/unit_windows.h"
#include "interface/command_ids.h"
#include "interface/message_log.h"
#include "map_view_fixture.h"
#include "world/items/item.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"

namespace {

// Both tests build a one-row battle, let installUnitWindowOpeners connect the view and the battle
// hooks, then send one command through view->input and look at what it set off. The medi-kit test
// swaps the installed opener for a recorder, so it checks who would be treated without a window;
// the log test reads the state of a real window.
class UnitWindowOpenersTest : public MapViewTest {};

// A medi-kit use ends with the use done and its window named; the map view used to drop the use
// without opening the window.
TEST_F(UnitWindowOpenersTest, AMedikitUseOpensItsWindowFromTheMapView) {
    installAbilityHooks();
    build({{"....."}});
    battle->phase = PHASE_FACTION_ACTS;
    const Records::Biped body = Records::biped();
    // Set before the unitAt calls, which take only a position.
    unitKind = Records::entity("Soldier", "Soldier", body.race);
    Entity& user = unitAt({0, 0, 0});
    user.setAttribCurrent(ATTRIB_TU, 50);
    user.changeFacing(2, true, true, true);
    setActing(user);
    Entity& patient = unitAt({1, 0, 0});
    ItemData& kitKind = addRecord(itemCompendium, "Medikit");
    Handle<Item> kit = WorldFactories::createItem(&kitKind);
    // The hand matters: CMD_USE_R below has to find the kit in the right one.
    ASSERT_TRUE(kit->moveToSlot(user.getHandle(), body.rightHand, false));
    auto open = std::make_unique<SpecialAbilityData>();
    // The id is the record's index, so it is taken before the push; with 4 records present the new
    // one gets id 4.
    open->id = static_cast<int>(specialAbilityCompendium.size());
    open->tag = open->name = "Open";
    open->triggerType = SA_TRIGGER_USE_MEDKIT;
    open->METHOD = SA_METHOD_REFLEX;
    open->VIS = SA_VIS_ANY;
    // The patient stands one cell from the user, inside 0 to 9.
    open->RANGE = IntRange(0, 9);
    open->effects.push_back(std::make_unique<SpecialAbilityEffect>());
    open->effects.back()->effectType = SA_EFFECT_OPEN_MEDKIT;
    specialAbilityCompendium.push_back(std::move(open));
    // The compendium owns the record and the kit gets a plain pointer to it, read back through
    // back() because the move left `open` null.
    kit->setSpecialAbilities(std::make_unique<SpecialAbilities>(
        std::vector<SpecialAbilityData*>{specialAbilityCompendium.back().get()}));

    installUnitWindowOpeners(*view);
    EXPECT_TRUE(view->profileOpener && view->combatLogOpener && battleHooks.openProfile &&
                battleHooks.openMedikit);
    Handle<Entity> treated;
    // Replaced only after the install, which sets this same hook and would overwrite an earlier
    // recorder.
    battleHooks.openMedikit = [&](Handle<Entity>, Handle<Entity> patient, Handle<Item>) {
        treated = patient;
    };
    std::vector<int> messages;
    // Collects the index of each message, so a refused use shows its reason in the failure output.
    battleHooks.showMsg = [&](int index, const std::string&, const std::string&, const std::string&, Entity*,
                              Entity*, const Pos3D&) { messages.push_back(index); };
    view->input(Command(CMD_USE_R));
    EXPECT_EQ(messages, std::vector<int>{});
    EXPECT_EQ(treated, patient.getHandle());
    // The view must also let go of the finished use, not just hand it to the window.
    EXPECT_EQ(view->abilityUse, nullptr);
}

TEST_F(UnitWindowOpenersTest, TheCombatLogOrderOpensTheLogWindow) {
    build({{"....."}});
    battle->phase = PHASE_FACTION_ACTS;
    combatLog.clear();
    combatLog.add(makeRawMessage("first"));
    // The window has to exist before the command, which carries no reference to it.
    auto* log = new CCombatLog(&root());
    installUnitWindowOpeners(*view);
    view->input(Command(CMD_COMBAT_LOG));
    // No frame is stepped after the command, so the window is still opening, not yet shown.
    EXPECT_EQ(log->getState(), CONSOLE_OPENING);
    root().removeChild(log);
    // The logs are globals that outlive the test, so its line must not reach the next one.
    combatLog.clear();
    minilogLog.clear();
}

}  // namespace
