#include "world/item.h"

// The fuses come with grenades and fuses: until then no landing item explodes, and an item
// asked to explode only leaves play and is deleted.

bool Item::landingFuseExplodes(int, int) {
    return false;
}

void Item::explodeThrown() {
    destroy();
}
