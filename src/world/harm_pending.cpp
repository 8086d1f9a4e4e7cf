#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"

// Harm to units and the landing search come with the units' harm and with shooting: until then
// a unit shrugs off blasts and falling props, a fall does no damage, and a falling object lands
// on the passable cell straight below it, or nowhere.

Pos3D findLandingPos(const Pos3D& pos, int size, int height, bool acceptHere);
int fallDamage(int perLevel, int levels, int reduction);

void Entity::takeExplosionDamage(Handle<Entity>, const ExplosionData*, const Pos3D&, int) {}

bool Entity::takeFallingImpact(int, int, bool, const std::vector<Pos3D>*, Handle<Prop>, bool& propDestroyed) {
    propDestroyed = false;
    return false;
}

int fallDamage(int, int, int) {
    return 0;
}

Pos3D findLandingPos(const Pos3D& pos, int, int, bool) {
    const Pos3D below(pos, 0, 0, -1);
    if (pos.z <= 0 || !cellMap.inBounds(below)) return Pos3D(-1, -1, -1);
    const Cell* cell = cellMap.at(below).get();
    return cell && cell->isPassable() ? below : Pos3D(-1, -1, -1);
}
