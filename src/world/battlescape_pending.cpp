#include "world/battlescape.h"
#include "data/cell_data.h"
#include "world/cell.h"

// Where items come to rest comes with the hit and throw chances: until then an item rests
// where it is put.

Pos3D BattleScape::findItemLandingPos(const Pos3D& pos) const {
    return pos;
}

// The level test comes with the movement rules: until then only what a mover without a body
// needs, the slopes.
bool BattleScape::zMoveOK(const Cell* from, const Cell* to, Handle<Entity> entity) {
    if (!from || !to || !entity.isNull()) return false;
    const int leaving = from->getZMoveType(), entering = to->getZMoveType();
    if (leaving == ZMOVE_NONE || entering == ZMOVE_NONE) return false;
    if (leaving == ZMOVE_VERT) return true;
    if (leaving == ZMOVE_SLOPE) return entering == ZMOVE_SLOPE;
    return from->getDataId() == to->getDataId();
}
