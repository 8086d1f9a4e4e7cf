#pragma once
// The movement-range cache: the cells the selected unit can still reach this turn, found by a
// flood over the map limited by its free time units and its stamina. The map view resets it
// when it opens, updates it while it draws and invalidates it when its range display is
// switched; a new flood runs only when the unit, its origin, free time units, stamina, smashing
// mode, strength or flight differ from those of the last one. It is never saved.
//
// The grid is never cleared between runs: each run writes its costs above a base higher than
// every value written before, so older values fall out of range by themselves.

#include <cstdint>

#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/path_cost.h"
#include "toolkit/points.h"
#include "world/movement/movement_rules.h"
#include "world/terrain/prop.h"

class Entity;

namespace dijkstraEntityMovementData {

/// The flood's cost object: the movement rules price the steps; every reached cell except the
/// start, whose price in stamina the unit can pay, is recorded. Final, so that the flood calls
/// it directly.
class DijkstraCostEntityMovement final : public Cartographer3DDijkstraCost {
public:
    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void* user, int& cost) override {
        return entityMovementCallback.checkStep(x1, y1, z1, x2, y2, z2, static_cast<const Entity*>(user),
                                                &cost);
    }
    bool visit(int x, int y, int z, void* user, int cost) override;
};

/// The unit origin of the current range; x = -1: no valid range.
extern Pos3D keyOrigin;
/// The unit the range was flooded for.
extern Handle<Entity> keyUnit;
/// The unit's current TU less its reserved TU, and its current EN, when the range was computed.
extern int32_t keyFreeTU;
extern int32_t keyStamina;
/// What the movement rules read of the unit besides its place: smashing, strength and flight.
extern PassingUnit keyPassing;
extern bool keyFlying;
/// Per cell: runBase + the cost at which the flood reached it.
extern Matrix3D<int32_t> rangeGrid;
/// The current run's base and the largest value written; -1 after a reset.
extern int32_t runBase;
extern int32_t runTop;
/// Holds every cell reached in the current run.
extern Cube rangeBox;
extern DijkstraCostEntityMovement costObject;

/// Forgets the range and makes the grid anew at the map's size, every value below any run's.
void reset();
/// Recomputes the range for the unit when something that bounds it changed.
void update(Handle<Entity> unit);
/// The next update recomputes.
void invalidate();
/// The cell belongs to the current range.
bool isInRange(int x, int y, int z);

}  // namespace dijkstraEntityMovementData
