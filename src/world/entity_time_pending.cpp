#include "data/name_tables.h"
#include "world/entity.h"

// The rule for having enough time and the reservation come with the unit's time units and
// stamina; these stand in for them with the same rule until then.

bool Entity::hasEnoughTime(int cost) const {
    return getAttribCurrent(ATTRIB_TU) >= cost + reservedTU;
}

void Entity::clearTimeReservation() {
    reservedTU = 0;
}
