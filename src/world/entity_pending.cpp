#include "world/entity.h"

#include "data/name_tables.h"

// Sight and relations through the unit's faction come with the factions.

bool Entity::factionCanSeeAt(int, int, int) const {
    return false;
}

bool Entity::factionSpotted(Handle<Entity>) const {
    return false;
}

bool Entity::isAlliedWith(Handle<Entity>) const {
    return false;
}

bool Entity::isHostileTo(Handle<Faction>) const {
    return false;
}

// Putting on armour comes with the inventory.

void Entity::equipArmor(Handle<Item>) {}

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
