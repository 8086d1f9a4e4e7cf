#include "world/item.h"

// The fuses come with grenades and fuses: until then no landing item explodes, an item asked to
// explode only leaves play and is deleted, and an armed proximity item never goes off.

bool Item::landingFuseExplodes(int, int) {
    return false;
}

void Item::explodeThrown() {
    destroy();
}

bool Item::checkProximity(Handle<Entity>) {
    return false;
}
