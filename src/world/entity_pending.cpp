#include "world/entity.h"

#include "data/name_tables.h"
#include "world/world_objects.h"

// The computer's play of a unit comes with the unit AI: until then its turn ends at once.

bool Entity::runAI() {
    return true;
}

