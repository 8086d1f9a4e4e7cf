// A unit's place on the map: moving its footprint from cell to cell, its own light by side,
// and the unit's questions about the cells at a position.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/light_source.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// The faction kinds the light rules name.
constexpr int kKindVanguard = 0;
constexpr int kKindAlien = 1;

// The raw handle tells apart units that share a name in the log.
std::string unitText(const Entity& unit) {
    return unit.getName() + " (" + std::to_string(unit.getHandle().getRaw()) + ")";
}

}  // namespace

// Moves the unit's footprint to a new origin and tells the cells about it. The old cells are left
// before the list is cleared, because the list is the sole record here of where the unit stood.
// Pass leaveOld as false when the old cells must not be told.
void Entity::changePos(const Pos3D& origin, bool leaveOld) {
    // Entering a cell may crush a prop or break the cell, and their abilities may remove the unit.
    const Handle<Entity> self = handle;
    if (leaveOld)
        for (const Pos3D& p : occupied)
            if (Cell* cell = mapCellAt(p)) cell->entityLeaves();
    // A unit placed for the first time holds only placeholders: neither test holds then.
    const Pos3D old = occupied.empty() ? Pos3D(-100, -100, -100) : occupied.front();
    const bool straightUp = origin.x == old.x && origin.y == old.y && origin.z == old.z + 1;
    const bool straightDown = origin.x == old.x && origin.y == old.y && origin.z == old.z - 1;
    occupied.clear();
    const int size = std::max(getRaceSize(), 1);
    const int levels = getHeightCells();
    // The cells are stored level by level from the bottom, then by x, then by y. Other methods
    // rely on this: front() is the origin on the lowest level and back() is the far corner on the
    // top one. A unit of size 2 stores (0,0), (0,1), (1,0), (1,1) for each level.
    for (int k = 0; k < levels; ++k)
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy) {
                const Pos3D p(origin, dx, dy, k);
                occupied.push_back(p);
                Cell* cell = mapCellAt(p);
                // A position off the map stays in the footprint, but there is no cell to enter.
                if (!cell) continue;
                if (const Entity* other = cell->getEntity().get())
                    logError(unitText(*this) + " being moved to " + toString(p) +
                                 ", which is already occupied by " + unitText(*other),
                             "Entity::changePos()");
                cell->entityEnters(self, straightUp || k > 0);
                // The handle stops resolving to this object once the unit is removed, so members
                // must not be touched after that.
                if (self.get() != this) return;
            }
    if (!straightDown || !isSingleLevel()) return;
    // The cells the unit came down from: an obstacle it dropped out of breaks.
    const std::vector<Pos3D> cameFrom = occupied;
    // After a drop from level 3 to level 2 the cell above each new one is a cell just left. The
    // loop runs over a copy, so it does not depend on the member list while obstacles break.
    for (const Pos3D& p : cameFrom) {
        if (Cell* above = mapCellAt(Pos3D(p, 0, 0, 1))) above->smashObstacle();
        if (self.get() != this) return;
    }
}

// Sets the light by the unit's side and returns the state from before, so a caller can compare it
// with light->on to see a change. A unit with no faction has kind -1: lit under NOALIEN, dark
// under ONLYX.
bool Entity::updateLightState() {
    if (!light) return false;
    const bool wasOn = light->on;
    const Faction* side = faction.get();
    const int kind = side ? side->getKind() : -1;
    switch (data ? data->lightType : ENTITY_LIGHT_NONE) {
        case ENTITY_LIGHT_NOALIEN:
            light->on = kind != kKindAlien;
            break;
        case ENTITY_LIGHT_ONLYX:
            light->on = kind == kKindVanguard;
            break;
        case ENTITY_LIGHT_PERSIST:
            light->on = true;
            break;
        default:
            light->on = false;
            break;
    }
    return wasOn;
}

bool Entity::sharesLevelWithProp(Handle<Prop> prop) const {
    const Prop* p = prop.get();
    if (!p || occupied.empty()) return false;
    return p->getPos().z >= occupied.front().z && p->getPos().z <= getTopLevel();
}

// Appends to the list without clearing it, in the same order as changePos. The height is the
// present one, so kneeling can shorten the footprint, and positions off the map are included.
void Entity::footprintAt(const Pos3D& origin, std::vector<Pos3D>& cells) const {
    const int size = std::max(getRaceSize(), 1);
    for (int k = 0; k < getHeightCells(); ++k)
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy) cells.push_back(Pos3D(origin, dx, dy, k));
}

// A larger unit that shifts by one cell overlaps its own footprint, so it must not count itself as
// an obstacle. A unit of size 1 looks at the one cell p and makes no such exception.
bool Entity::isOccupiedAt(const Pos3D& p) const {
    if (getRaceSize() == 1) {
        const Cell* cell = mapCellAt(p);
        return cell && cell->getEntity().get();
    }
    std::vector<Pos3D> cells;
    footprintAt(p, cells);
    return std::any_of(cells.begin(), cells.end(), [&](const Pos3D& c) {
        const Cell* cell = mapCellAt(c);
        const Entity* there = cell ? cell->getEntity().get() : nullptr;
        return there && there != this;
    });
}

// A single cell off the map makes the answer false.
bool Entity::isFootprintEmpty(const Pos3D& p) const {
    std::vector<Pos3D> cells;
    footprintAt(p, cells);
    return std::all_of(cells.begin(), cells.end(), [](const Pos3D& c) {
        const Cell* cell = mapCellAt(c);
        return cell && cell->isEmpty();
    });
}

bool Entity::isBlockedAt(const Pos3D& p) const {
    std::vector<Pos3D> cells;
    footprintAt(p, cells);
    // A cell off the map blocks whatever the callers forgot to test.
    return std::any_of(cells.begin(), cells.end(), [&](const Pos3D& c) {
        const Cell* cell = mapCellAt(c);
        if (!cell || !cell->isPassableFor(handle)) return true;
        // Units larger than one cell face a further test on the levels above the lowest.
        return getRaceSize() > 1 && c.z > p.z && cell->blocksEntity(handle);
    });
}

// One cell that is not empty, on whichever level, holds the whole unit up, and so does a position
// off the map. A fall already queued answers false unless the caller ignores it, which keeps a
// unit from being queued twice.
bool Entity::shouldFall(bool ignoreFlying, bool ignoreQueuedFall) const {
    // A unit lying down stands on no cell: its bodies fall as items do.
    if (occupied.empty()) return false;
    if (!ignoreFlying && flying) return false;
    for (const Pos3D& p : occupied) {
        const Cell* cell = mapCellAt(p);
        if (!cell || !cell->isEmpty()) return false;
    }
    if (!ignoreQueuedFall && battleScape && battleScape->isEntityFalling(handle)) return false;
    return true;
}

// The two points must be exactly one step apart on their longest axis; otherwise, or if there is
// no door, an error is logged and the cost is 0.
int Entity::getOpenDoorCost(const Pos3D& from, const Pos3D& door) const {
    const Cell* cell = mapCellAt(door);
    if (!cell || !cell->hasDoor()) {
        logError((cell ? cell->getName() : std::string()) + " " + toString(door) + " is not a door",
                 "Entity::getOpenDoorCost()");
        return 0;
    }
    const int reach =
        std::max({std::abs(door.x - from.x), std::abs(door.y - from.y), std::abs(door.z - from.z)});
    if (reach != 1) {
        logError("Expected adjacent points (got " + toString(from) + " and " + toString(door) + ")",
                 "Entity::getOpenDoorCost()");
        return 0;
    }
    const int cost = cell->getDoorOpenCost();
    // A change of level alone is not diagonal. From (2,2,0) to a door at (3,3,0) a cost of 4
    // becomes 12.
    const bool diagonal = from.x != door.x && from.y != door.y;
    return diagonal ? static_cast<int>(cost * 3.0) : cost;
}

// The first source that speaks wins: the prop's own sound, the cell's own sound, the prop's
// material, then the cell's material. A silent prop or cell ends the search with no sound. An open
// door is passed over, so the cell beneath is heard.
const SoundData* Entity::getGroundStepSound() const {
    Pos3D centre;
    getCenter(centre);
    const Cell* cell = mapCellAt(centre);
    if (!cell || !cell->getData()) return nullptr;
    const Prop* prop = cell->getProp().get();
    const PropData* propType = prop && !prop->isOpenDoor() ? prop->getData() : nullptr;
    if (propType) {
        if (propType->silent) return nullptr;
        if (propType->footstep) return propType->footstep;
    }
    const CellData* type = cell->getData();
    if (type->silent) return nullptr;
    if (type->footstep) return type->footstep;
    if (propType && propType->material && propType->material->footstepSound)
        return propType->material->footstepSound;
    return type->material ? type->material->footstepSound : nullptr;
}
