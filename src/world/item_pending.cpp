#include "world/item.h"

// The moves between places come with the item places and ammunition; until then an item
// stays where it is.

bool Item::moveToSlot(Handle<Entity>, const InvSlotData*, bool, int) {
    return true;
}

void Item::moveToArmorSlot(Handle<Entity>) {}

void Item::moveToChamber(Handle<Item>) {}

// The proximity fuses come with grenades and fuses: until then an armed item never goes off.

bool Item::checkProximity(Handle<Entity>) {
    return false;
}
