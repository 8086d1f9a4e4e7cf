/*
 * Saves and restores a unit's handle, its one saved field.
 */
#include "world/entity.h"

Entity::Entity(std::istream& in) {
    handle.unserialize(in);
}

void Entity::serialize(std::ostream& out) const {
    handle.serialize(out);
}

int Entity::getTopLevel() const {
    return 0;
}
