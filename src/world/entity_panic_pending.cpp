#include "world/entity_panic.h"

// The panic episode comes with the unit AI and panic: until then a panicking unit's episode ends
// at once.

SEntityPanic::SEntityPanic(Handle<Entity> u) : unit(u) {}

bool SEntityPanic::update() {
    return true;
}
