#include "world/battlescape.h"

// The proximity fuses near a moving unit come with the vision refresh and proximity checks:
// until then no fuse goes off and the list stays as it is.
bool BattleScape::checkProximityItems(Handle<Entity>) {
    return false;
}
