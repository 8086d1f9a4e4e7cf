// Doors that open and close as a group, and the items lying on a cell's ground in the order
// they sort in.

#include <algorithm>

#include "data/prop_data.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

/// Gathers the door group of `start`: the cell, the open-air cells above it that pass, then
/// four straight runs on its level (west, east, north, south), each cell with its own column.
/// A door is gathered only along the straight lines through `start`. `passes` is the test of
/// a member; a member that `blocked` names ends its column, and in a run cancels the whole
/// group (false). `visit` sees each member as it is gathered.
template <typename Passes, typename Blocked, typename Visit>
bool gatherDoorGroup(Cell& start, Passes&& passes, Blocked&& blocked, Visit&& visit) {
    auto column = [&](const Pos3D& base) {
        for (int z = base.z + 1; z < cellMap.getSizeZ(); ++z) {
            Cell* cell = mapCellAt(base.x, base.y, z);
            if (!cell || !cell->isEmpty() || !passes(*cell) || blocked(*cell)) return;
            visit(*cell);
        }
    };
    const Pos3D c = start.getPos();
    visit(start);
    column(c);
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : steps)
        for (int k = 1;; ++k) {
            Cell* cell = mapCellAt(c.x + step[0] * k, c.y + step[1] * k, c.z);
            if (!cell || !passes(*cell)) break;
            if (blocked(*cell)) return false;
            visit(*cell);
            column(cell->getPos());
        }
    return true;
}

}  // namespace

void Cell::openDoor() {
    Prop* door = prop.get();
    if (!door || !door->isDoor()) {
        logError("No door at " + toString(pos), "Cell::openDoor()");
        return;
    }
    if (door->isOpenDoor()) {
        logError("Door at " + toString(pos) + " already open", "Cell::openDoor()");
        return;
    }
    if (const SoundData* sound = door->getData()->doorOpenSound) playBattleSound(pos, sound, ISG_DOORS);
    gatherDoorGroup(
        *this, [](const Cell& cell) { return cell.hasClosedDoor(); }, [](const Cell&) { return false; },
        [](Cell& cell) {
            if (Prop* p = cell.getProp().get()) p->setOpenLook();
        });
}

void Cell::closeDoor() {
    Prop* door = prop.get();
    if (!door || !door->isDoor()) {
        logError("No door at " + toString(pos), "Cell::closeDoor()");
        return;
    }
    if (door->isClosedDoor()) {
        logError("Door at " + toString(pos) + " already closed", "Cell::closeDoor()");
        return;
    }
    if (!canCloseDoor()) return;
    std::vector<Cell*> group;
    const bool whole = gatherDoorGroup(
        *this, [](const Cell& cell) { return cell.hasDoor(); },
        [](const Cell& cell) { return !cell.canCloseDoor(); }, [&](Cell& cell) { group.push_back(&cell); });
    // Something in the way of one leaf keeps the whole door open, silently.
    if (!whole) return;
    for (Cell* cell : group)
        if (Prop* p = cell->getProp().get()) p->setClosedLook();
    if (const Prop* p = prop.get())
        if (const SoundData* sound = p->getData()->doorCloseSound) playBattleSound(pos, sound, ISG_DOORS);
}

bool Cell::canCloseDoor() const {
    return !entity.get() && getLargestItemSize() < 2;
}

void Cell::addItem(Handle<Item> itemHandle) {
    const Item* item = itemHandle.get();
    if (!item) {
        logFatal("Item does not exist (null)", "Cell::addItem()");
        return;
    }
    auto sortsBefore = [&](Handle<Item> other) {
        const Item* o = other.get();
        return o && item->sortsBefore(*o);
    };
    // The predicate holds both ways for items that tie, so a new item goes in front of them.
    if (items.empty() || !sortsBefore(items.back())) {
        items.push_back(itemHandle);
        return;
    }
    items.insert(std::find_if(items.begin(), items.end(), sortsBefore), itemHandle);
}

void Cell::removeItem(Handle<Item> itemHandle) {
    const Item* item = itemHandle.get();
    if (!item) {
        logFatal("Item does not exist (null)", "Cell::removeItem()");
        return;
    }
    auto it = std::find(items.begin(), items.end(), itemHandle);
    if (it == items.end()) {
        logFatal("Cannot find item (" + item->getName() + ")", "Cell::removeItem()");
        return;
    }
    items.erase(it);
}
