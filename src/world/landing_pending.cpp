#include "toolkit/points.h"
#include "world/battlescape.h"
#include "world/cell.h"

// The landing search comes with the hit and throw chances: until then a falling object lands
// on the floor straight below it when there is one, and nowhere else.

Pos3D findLandingPos(const Pos3D& pos, int size, int height, bool acceptHere);

Pos3D findLandingPos(const Pos3D& pos, int, int, bool) {
    const Pos3D below(pos, 0, 0, -1);
    if (pos.z <= 0 || !cellMap.inBounds(below)) return Pos3D(-1, -1, -1);
    const Cell* cell = cellMap.at(below).get();
    return cell && cell->isPassable() ? below : Pos3D(-1, -1, -1);
}
