/*
 * Points the map's openers and the battle's hook table at the functions that open the combat log,
 * profile and medi-kit windows. The medi-kit entry first fills a ManualUse, which its window is
 * opened with.
 */
#include "game/unit_windows.h"

#include "game/combat_log_window.h"
#include "game/map_view.h"
#include "game/medkit_window.h"
#include "game/profile_window.h"
#include "world/battle_hooks.h"

void installUnitWindowOpeners(CMap& map) {
    map.combatLogOpener = openCombatLog;
    map.profileOpener = [](Handle<Entity> unit) { showProfile(unit); };
    battleHooks.openProfile = [](Handle<Entity> unit) { showProfile(unit); };
    battleHooks.openMedikit = [](Handle<Entity> user, Handle<Entity> patient, Handle<Item> mediKit) {
        ManualUse use;
        use.openMedikit(user, patient, mediKit);
        openMedkit(use);
    };
}
