#include "world/battlescape.h"

// Where items come to rest comes with the hit and throw chances: until then an item rests
// where it is put.

Pos3D BattleScape::findItemLandingPos(const Pos3D& pos) const {
    return pos;
}

// Reaction fire comes with the reaction rules: until then no enemy reacts to a unit's action.
bool BattleScape::addReactionTriggerer(Handle<Entity>) {
    return false;
}
