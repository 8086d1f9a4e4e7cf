#include "world/entity_fall.h"

// The fall itself comes with falling units: until then a queued fall ends at its first update,
// leaving the unit where its step took it.

SEntityFall::SEntityFall(Handle<Entity> unit) : entity(unit) {}

bool SEntityFall::update() {
    return true;
}
