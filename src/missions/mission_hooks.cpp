/*
 * Fills three entries of the battle's hook table with lambdas that forward to the mission code,
 * then lets the spawners install theirs.
 */
#include "missions/mission_hooks.h"

#include "missions/maps/map_loading.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/spawners.h"
#include "missions/starting_forces.h"
#include "world/battle_hooks.h"

void installMissionHooks() {
    battleHooks.loadMapChars = [](Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
        return loadMapChars(cellChars, propChars);
    };
    battleHooks.loadFactions = [] { loadFactions(); };
    battleHooks.cataclysmAreaName = [](int index) {
        // An index outside the list, or an empty record in it, yields an empty name.
        return index >= 0 && static_cast<size_t>(index) < cataclysmAreas.size() &&
                       cataclysmAreas[static_cast<size_t>(index)]
                   ? cataclysmAreas[static_cast<size_t>(index)]->tag
                   : std::string();
    };
    installSpawnerHooks();
}
