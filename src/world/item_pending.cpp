#include "world/item.h"

#include "world/world_objects.h"

// The moves between places come with the item places and ammunition; until then an item
// stays where it is.

bool Item::moveToSlot(Handle<Entity>, const InvSlotData*, bool, int) {
    return true;
}

void Item::moveToArmorSlot(Handle<Entity>) {}

void Item::moveToChamber(Handle<Item>) {}

// Destruction comes with the item places: until then a destroyed item only leaves the item
// manager, and the lists that named it keep a handle that no longer resolves.

void Item::destroy() {
    itemManager.remove(handle, true);
}
