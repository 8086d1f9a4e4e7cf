#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/faction.h"
#include "world/item.h"
#include "world/world_objects.h"

#include "data/inventory_slots.h"
#include "data/name_tables.h"

// Dropping what a unit holds comes with the units' deaths: until then a drop lays the held
// items where the unit stands.

void Entity::dropHeldItems(bool announce) {
    const Handle<Entity> self = handle;
    const Pos3D origin = getOrigin();
    const Pos3D landing = battleScape ? battleScape->findItemLandingPos(origin) : origin;
    for (Handle<Item> h : std::vector<Handle<Item>>(items)) {
        Item* carried = h.get();
        if (!carried || !carried->getSlot() || carried->getSlot()->useType != SLOT_USE_H) continue;
        if (announce) COMBAT_MSG(100, carried->getName(), "", "", this);
        carried->moveToCell(landing, ITEM_MOVE_FELL, origin.z);
        if (self.get() != this) return;
    }
}
