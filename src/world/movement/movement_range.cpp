/*
 * Keeps the set of cells one unit can reach, in namespace-wide state that holds a single range at
 * a time. An update compares the unit with the stored key and, on a difference, opens a new value
 * range and floods the map from the unit's origin. The flood reports cells to visit, which writes
 * their values into the grid, and range queries then only compare a cell's value with the run's
 * bounds.
 */
#include "world/movement/movement_range.h"

#include <algorithm>

#include "data/name_tables.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace dijkstraEntityMovementData {

namespace {

/// Past this the run counter starts again from 0.
constexpr int32_t kMaxRunTop = 1000000;

/// The grid at the map's size with every value below 0, outside every run's range.
void makeGrid() {
    rangeGrid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    rangeGrid.fill(-1);
}

bool gridFitsMap() {
    return rangeGrid.getSizeX() == cellMap.getSizeX() && rangeGrid.getSizeY() == cellMap.getSizeY() &&
           rangeGrid.getSizeZ() == cellMap.getSizeZ();
}

}  // namespace

Pos3D keyOrigin;
Handle<Entity> keyUnit;
int32_t keyFreeTU = -1;
int32_t keyStamina = -1;
PassingUnit keyPassing;
bool keyFlying = false;
Matrix3D<int32_t> rangeGrid;
int32_t runBase = -1;
int32_t runTop = -1;
Cube rangeBox;
DijkstraCostEntityMovement costObject;

// Needs the base and box that update sets before the flood. With a base of 58, a cell reached at
// cost 8 stores 66 and lifts the top to 66. Cells whose stamina price is too high stay unmarked.
bool DijkstraCostEntityMovement::visit(int x, int y, int z, void* user, int cost) {
    const Entity* unit = static_cast<const Entity*>(user);
    if (cost == 0 || unit->getAttribCurrent(ATTRIB_EN) < unit->getStaminaCost(cost)) return false;
    const int32_t value = runBase + cost;
    rangeGrid.at(x, y, z) = value;
    runTop = std::max(runTop, value);
    rangeBox.include(x, y, z);
    return false;
}

void reset() {
    keyOrigin.x = -1;
    keyUnit = Handle<Entity>();
    keyFreeTU = keyStamina = -1;
    keyPassing = PassingUnit();
    keyFlying = false;
    makeGrid();
    runBase = runTop = -1;
}

// Only the key is spoiled; the grid and run bounds stay, so isInRange keeps answering from the
// last run until the next update.
void invalidate() {
    keyOrigin.x = -1;
}

// A null unit leaves the previous range as it was.
void update(Handle<Entity> unitHandle) {
    Entity* unit = unitHandle.get();
    if (!unit) return;
    const Pos3D origin = unit->getOrigin();
    const int32_t freeTU = unit->getAttribCurrent(ATTRIB_TU) - unit->getReservedTU();
    const int32_t stamina = unit->getAttribCurrent(ATTRIB_EN);
    const PassingUnit passing = passingUnitOf(unitHandle);
    const bool flying = unit->isFlying();
    if (keyOrigin.x != -1 && unitHandle == keyUnit && origin == keyOrigin && freeTU == keyFreeTU &&
        stamina == keyStamina && passing == keyPassing && flying == keyFlying)
        return;
    keyOrigin = origin;
    keyUnit = unitHandle;
    keyFreeTU = freeTU;
    keyStamina = stamina;
    keyPassing = passing;
    keyFlying = flying;
    // A grid of another map (no reset since the battle changed) would be written out of bounds.
    if (!gridFitsMap()) makeGrid();
    // The new base is one above the last top: after a run ending at 57 it is 58, so older values
    // fail the lower bound.
    if (++runTop > kMaxRunTop) {
        // Values of old runs would read as this run's again.
        runTop = 0;
        rangeGrid.fill(-1);
    }
    runBase = runTop;
    rangeBox = Cube(origin, origin);
    cartographer3D.dijkstra(origin, freeTU, costObject, unit);
}

bool isInRange(int x, int y, int z) {
    // After a reset both bounds and all grid values are -1, so without the base test every cell
    // would count as reached.
    if (!rangeGrid.inBounds(x, y, z) || runBase < 0) return false;
    const int32_t value = rangeGrid.at(x, y, z);
    return value >= runBase && value <= runTop;
}

}  // namespace dijkstraEntityMovementData
