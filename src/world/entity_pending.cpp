#include "world/entity.h"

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
