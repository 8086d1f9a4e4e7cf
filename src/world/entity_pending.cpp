#include "world/entity.h"

#include "data/name_tables.h"

// The field of view and the change of side come with the unit's sight and side.

bool Entity::updateFOV(bool, bool) {
    return false;
}

void Entity::changeFaction(Handle<Faction>, int) {}

// Death, unconsciousness and revival come with the units' deaths: until then a dying unit is
// only left at 0 HP (it stays in its faction and on the map), a unit falling unconscious
// leaves no body, and none rises again.

void Entity::die(int, Handle<Entity>, int, const ItemData*, const ExplosionData*, TriggeredAbilityList*) {
    attributes[ATTRIB_HP].current = 0;
}

void Entity::fallUnconscious() {}

bool Entity::revive() {
    return false;
}
