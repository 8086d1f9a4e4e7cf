/*
 * Decides whether a unit may step from one position to another and at what price. A full check
 * first asks whether the unit can stand at the destination, over its whole footprint and height,
 * and then prices the step. Large units are priced by running the single-cell rule over their
 * base. Nothing is stored between calls: the answers depend on the map and on the unit's present
 * state.
 */
#include "world/movement/movement_rules.h"

#include <algorithm>
#include <string>

#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

EntityMovementCallback entityMovementCallback;

namespace {

/// The cell at a position; null off the map or where the map holds none.
PassingUnit passingOf(const Entity& unit) {
    return PassingUnit{unit.isSmashing(), unit.getAttribCurrent(ATTRIB_ST)};
}

}  // namespace

// With supportGiven the floor test is skipped, because the caller has already settled support for
// the whole footprint or is testing a level above the base. Visibility to the faction and
// passability are still required.
bool EntityMovementCallback::canStandInCell(int x, int y, int z, const Entity* unit,
                                            bool supportGiven) const {
    const Cell* cell = mapCellAt(x, y, z);
    if (!cell || !unit) return false;
    if (!unit->factionCanSeeAt(x, y, z)) return false;
    if (!cell->isPassableFor(passingOf(*unit))) return false;
    if (supportGiven) return true;
    return !cell->isEmpty() || unit->isFlying();
}

// Units of one cell take the short way. Others are tested in order: map bounds, support, base
// cells, then the levels above.
bool EntityMovementCallback::canStandAt(int x, int y, int z, const Entity* unit) const {
    if (!unit) return false;
    const int size = unit->getRaceSize();
    if (size == 1 && unit->isSingleLevel()) return canStandInCell(x, y, z, unit, false);
    const int levels = unit->getHeightCells();
    if (x + size > cellMap.getSizeX() || y + size > cellMap.getSizeY() || z + levels > cellMap.getSizeZ())
        return false;

    // Half the base on floors holds a large unit up (rounded down: a one-cell unit several
    // levels tall needs none here).
    bool supported = unit->isFlying();
    if (!supported) {
        int floors = 0;
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy) {
                const Cell* cell = mapCellAt(x + dx, y + dy, z);
                if (cell && !cell->isEmpty()) ++floors;
            }
        // The threshold comes from the side length, not the area: a size 2 unit needs one floored
        // cell out of its four.
        supported = floors >= size / 2;
    }
    for (int dx = 0; dx < size; ++dx)
        for (int dy = 0; dy < size; ++dy)
            if (!canStandInCell(x + dx, y + dy, z, unit, supported)) return false;

    const PassingUnit passing = passingOf(*unit);
    for (int level = z + 1; level < z + levels; ++level)
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy) {
                if (!canStandInCell(x + dx, y + dy, level, unit, true)) return false;
                // The lookup can be dereferenced here only because canStandInCell has just
                // succeeded, which rules out a null cell.
                if (mapCellAt(x + dx, y + dy, level)->blocksEntity(passing)) return false;
            }
    return true;
}

bool EntityMovementCallback::checkStep(int x1, int y1, int z1, int x2, int y2, int z2, const Entity* unit,
                                       int* cost) const {
    return canStandAt(x2, y2, z2, unit) && checkStepToStanding(x1, y1, z1, x2, y2, z2, unit, cost);
}

// The caller must already know that the unit can stand at the destination, and must pass a unit,
// which is read without a null test. The cost is optional.
bool EntityMovementCallback::checkStepToStanding(int x1, int y1, int z1, int x2, int y2, int z2,
                                                 const Entity* unit, int* cost) const {
    int scratch = 0;
    if (!cost) cost = &scratch;
    const int size = unit->getRaceSize();
    if (size == 1) return getMoveCostCell(x1, y1, z1, x2, y2, z2, unit, cost, false);

    const int dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    bool levelTested = false;
    if (dz > 0 && (dx != 0 || dy != 0)) {
        // A sideways climb: one cell of the leading edge must be able to make it.
        bool climbs = false;
        for (int i = 0; i < size && !climbs; ++i)
            for (int j = 0; j < size && !climbs; ++j) {
                // Leading cells lie on the side the unit moves towards: for size 2 and dx = 1,
                // those with i = 1. One successful climb is enough for the whole unit.
                const bool leading = (dy < 0 && j == 0) || (dy > 0 && j == size - 1) || (dx < 0 && i == 0) ||
                                     (dx > 0 && i == size - 1);
                int edgeCost = 0;
                if (leading)
                    climbs = getMoveCostCell(x1 + i, y1 + j, z1, x1 + i + dx, y1 + j + dy, z2, unit,
                                             &edgeCost, false);
            }
        if (!climbs) return false;
        // The climb is settled, so pricing below must not apply the vertical rule to every base
        // cell again; the trailing cells need not pass it.
        levelTested = true;
    }
    // The base level of the footprint prices the step: its dearest cell.
    int worst = 0;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            int cellCost = 0;
            // One base cell that cannot make the move refuses the whole step, and the caller's
            // cost is then left unwritten.
            if (!getMoveCostCell(x1 + i, y1 + j, z1, x2 + i, y2 + j, z2, unit, &cellCost, levelTested))
                return false;
            worst = std::max(worst, cellCost);
        }
    *cost = worst;
    return true;
}

bool EntityMovementCallback::getMoveCostCell(int x1, int y1, int z1, int x2, int y2, int z2,
                                             const Entity* unit, int* cost, bool levelTested) const {
    const Cell* from = mapCellAt(x1, y1, z1);
    const Cell* to = mapCellAt(x2, y2, z2);
    if (!from || !to || !unit) return false;
    int scratch = 0;
    if (!cost) cost = &scratch;
    const PassingUnit passing = passingOf(*unit);
    // Level changes are tried in order: a flyer going straight up, then any move down out of a
    // cell that does not block the unit, both at a flat 8 that skips the surcharges below.
    // Whatever remains must satisfy zMoveOK and is priced normally.
    if (z1 != z2 && !levelTested) {
        if (unit->isFlying() && x1 == x2 && y1 == y2 && z2 > z1 && !to->blocksEntity(passing)) {
            *cost = 8;
            return true;
        }
        if (z2 < z1 && !from->blocksEntity(passing)) {
            *cost = 8;
            return true;
        }
        if (!BattleScape::zMoveOK(from, to, unit->getHandle())) return false;
    }
    // The order matters: the climb surcharge is added before the diagonal factor and the door cost
    // after it. A cell costing 4, entered diagonally one level up, gives (4 + 4) * 1.5 = 12.
    // Fractions are cut, so a level diagonal into a cell of 5 costs 7.
    int price = to->getMoveCostFor(passing);
    if (z1 != z2 && (x1 != x2 || y1 != y2)) price += 4;
    if (x1 != x2 && y1 != y2) price = static_cast<int>(price * 1.5);
    if (to->hasClosedDoor()) price += unit->getOpenDoorCost(Pos3D(x1, y1, z1), Pos3D(x2, y2, z2));
    // A cheapest-first search such as the movement-range flood relies on step costs never being
    // negative.
    if (price < 0)
        logFatal(unit->getName() + " loaded a negative move cost (" + std::to_string(price) + ")",
                 "EntityMovementCallback::getMoveCostCell()");
    *cost = price;
    return true;
}
