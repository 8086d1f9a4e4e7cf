#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/faction.h"
#include "world/item.h"
#include "world/world_objects.h"

#include "data/inventory_slots.h"
#include "data/name_tables.h"

// Silent removal and dropping what a unit holds come with the units' deaths: until then a
// removed unit only lets go of its items, its cells and its side, and a drop lays the held
// items where the unit stands.

void Entity::destroy() {
    const Handle<Entity> self = handle;
    for (Handle<Item> h : std::vector<Handle<Item>>(items))
        if (Item* carried = h.get()) carried->destroy();
    for (const Pos3D& p : occupied)
        if (cellMap.inBounds(p))
            if (Cell* cell = cellMap.at(p).get(); cell && cell->getEntity() == self) cell->entityLeaves();
    if (Faction* side = faction.get()) side->removeMember(self);
    entityManager.remove(self, true);
}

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
