#include "world/entity.h"

#include "data/name_tables.h"
#include "world/world_objects.h"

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

// Removal from the battle comes with the units' deaths: until then a destroyed unit only
// leaves the entity manager, and its cells, side and items keep handles that no longer resolve
// to it.

void Entity::destroy() {
    entityManager.remove(handle, true);
}
