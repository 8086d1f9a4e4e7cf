#include "game/startup.h"

#include "toolkit/grid.h"
#include "world/battle_hooks.h"

// The missions' map readers and rosters come with the missions; until they land every mode's
// battle is built on an empty map with no forces, so the program starts and its shell can be
// used.
void installMissionHooksPending() {
    battleHooks.loadMapChars = [](Matrix3D<int>&, Matrix3D<int>&) { return true; };
    battleHooks.loadFactions = [] {};
}
