#include "world/cell.h"

// What a cell asks of the units and items on it comes with the unit and item records; until
// then no unit may rise anywhere and the ground shows no body and no size.

bool Cell::canRevive(Handle<Entity>) const {
    return false;
}

Handle<Item> Cell::getTopNonBodyItem() const {
    return getTopItem();
}

int Cell::getLargestItemSize() const {
    return 0;
}
