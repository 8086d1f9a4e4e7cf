// What a cell does when units enter and leave it, and what it answers about the units and
// items on it.

#include <algorithm>

#include "data/cell_data.h"
#include "data/name_tables.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/movement_range.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

/// Damage cause: broken by a unit forcing its way in.
constexpr int kCauseForcedIn = 2;

}  // namespace

void Cell::entityEnters(Handle<Entity> unit, bool enteredFromBelow) {
    entity = unit;
    // The stored movement data is dropped on both entering and leaving, since the cell's occupant
    // has changed.
    dijkstraEntityMovementData::invalidate();
    if (Prop* p = prop.get()) {
        if (p->isClosedDoor()) {
            openDoor();
            // A closed door settles the entry: it opens, and the cell's own passability is not
            // tested.
            return;
        }
        if (!p->isPassable()) {
            // The message goes out before crush, which destroys the prop and with it the name; p
            // must not be used after that call.
            if (p->announcesDestruction())
                COMBAT_MSG(kCombatMsgSmashesThrough, p->getName(), "", "", unit.get());
            p->crush(false, kCauseForcedIn);
        }
    }
    if (!data) return;
    // An impassable cell breaks for any entry, one that only blocks the upper body breaks just for
    // a unit coming from below.
    if (!data->passable || (enteredFromBelow && data->blocksUpperBody)) {
        if (data->announceDestruction)
            COMBAT_MSG(kCombatMsgSmashesThrough, getDataName(), "", "", unit.get());
        takeDamage(0, DAMAGE_IM, true, false, kCauseForcedIn);
    }
}

void Cell::entityLeaves() {
    entity = Handle<Entity>();
    dijkstraEntityMovementData::invalidate();
    // The cell is queued when the unit leaves, because such a door closes by itself once its cell
    // is free.
    if (hasDoorFlag2Prop() && battleScape) battleScape->addOpenDoor(pos);
}

void Cell::smashObstacle() {
    if (isDataFlagA()) takeDamage(0, DAMAGE_IM, true, false, kCauseForcedIn);
}

bool Cell::canRevive(Handle<Entity> unit) const {
    const Entity* e = unit.get();
    if (!e) return false;
    if (e->getRaceSize() == 1) return isFreeSpot(false);
    // A larger unit rises over the cells its body items lie on.
    std::vector<const Cell*> cells;
    for (Handle<Item> h : e->getBodyItems()) {
        const Item* body = h.get();
        if (!body || !cellMap.inBounds(body->getPos())) continue;
        if (const Cell* cell = cellMap.at(body->getPos()).get()) cells.push_back(cell);
    }
    // all_of is true for an empty list, so a unit without any body item on the map is refused
    // here, as is one whose cells are all open air.
    if (std::all_of(cells.begin(), cells.end(), [](const Cell* c) { return c->isEmpty(); })) return false;
    return std::all_of(cells.begin(), cells.end(), [](const Cell* c) { return c->isFreeSpot(true); });
}

Handle<Item> Cell::getTopNonBodyItem() const {
    for (Handle<Item> h : items) {
        const Item* item = h.get();
        if (item && item->getItemType() != ITEM_BO) return h;
    }
    // Only bodies, or handles that no longer resolve, are left at this point. The first item is
    // then returned after all, unless it is a large body.
    if (items.empty()) return Handle<Item>();
    const Item* first = items.front().get();
    return first && first->isLargeBody() ? Handle<Item>() : items.front();
}

int Cell::getLargestItemSize() const {
    int largest = 0;
    for (Handle<Item> h : items)
        if (const Item* item = h.get()) largest = std::max(largest, item->getSize());
    return largest;
}
