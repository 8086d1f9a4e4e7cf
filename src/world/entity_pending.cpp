#include "world/entity.h"

#include "data/name_tables.h"
#include "world/world_objects.h"

// The computer's play of a unit comes with the unit AI: until then its turn ends at once.

bool Entity::runAI() {
    return true;
}

// The field of view and the change of side come with the unit's sight and side.

bool Entity::updateFOV(bool, bool) {
    return false;
}

void Entity::changeFaction(Handle<Faction>, int) {}
