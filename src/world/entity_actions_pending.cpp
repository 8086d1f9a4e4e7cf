#include "world/entity.h"

// Turning comes with the unit actions: until then a unit faces its target at once, for free.
actionResultType Entity::faceTowards(const Pos2D&, bool, bool, bool) {
    return TURN_OK;
}
