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

// The field of view comes with the unit's sight and side: until then a unit's view stays as
// it is.

bool Entity::updateFOV(bool, bool) {
    return false;
}

// Death comes with the unit's death and unconsciousness: until then a unit asked to die lives on.

void Entity::die(int, Handle<Entity>) {}
