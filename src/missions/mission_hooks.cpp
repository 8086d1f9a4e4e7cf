#include "missions/mission_hooks.h"

#include "missions/maps/map_loading.h"
#include "missions/spawners.h"
#include "missions/starting_forces.h"
#include "world/battle_hooks.h"

void installMissionHooks() {
    battleHooks.loadMapChars = [](Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
        return loadMapChars(cellChars, propChars);
    };
    battleHooks.loadFactions = [] { loadFactions(); };
    installSpawnerHooks();
}
