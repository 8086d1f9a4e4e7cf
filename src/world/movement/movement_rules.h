#pragma once
// Where a unit may stand and what one step costs it, decided in one place. The whole-map path
// search asks these rules through its cost interface, and so do the steps units actually take,
// the routes the battle plans, the movement-range flood and the map view's single-cell orders.
// The search's user value is the moving Entity.

#include "toolkit/path_cost.h"
#include "toolkit/points.h"

class Entity;

class EntityMovementCallback final : public Cartographer3DMoveCost {
public:
    /// No extra neighbour: the search expands every cell to its 26 neighbours.
    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool isPassable(int x, int y, int z, void* user) override {
        return canStandAt(x, y, z, static_cast<Entity*>(user));
    }
    bool getMoveCost(int x1, int y1, int z1, int x2, int y2, int z2, void* user, int& cost) override {
        return checkStep(x1, y1, z1, x2, y2, z2, static_cast<Entity*>(user), &cost);
    }

    /// May the unit stand with its origin here: its whole footprint fits, is seen by its side,
    /// passable for it and held up (by a floor, or by its flight).
    bool canStandAt(int x, int y, int z, const Entity* unit) const;
    bool canStandAt(const Pos3D& p, const Entity* unit) const { return canStandAt(p.x, p.y, p.z, unit); }
    /// May the unit step with its origin from the first point to the adjacent second; the
    /// step's time units go to `cost` (which may be null).
    bool checkStep(int x1, int y1, int z1, int x2, int y2, int z2, const Entity* unit, int* cost) const;
    bool checkStep(const Pos3D& from, const Pos3D& to, const Entity* unit, int* cost) const {
        return checkStep(from.x, from.y, from.z, to.x, to.y, to.z, unit, cost);
    }
    /// checkStep for a destination the caller already knows the unit may stand at (a flood
    /// asks each cell that once instead of once for each of its neighbours).
    bool checkStepToStanding(int x1, int y1, int z1, int x2, int y2, int z2, const Entity* unit,
                             int* cost) const;
    /// The step of one footprint cell; levelTested skips the rule for changing level.
    bool getMoveCostCell(int x1, int y1, int z1, int x2, int y2, int z2, const Entity* unit, int* cost,
                         bool levelTested) const;
    /// One cell of a standing place; supportGiven when the footprint as a whole is held up.
    bool canStandInCell(int x, int y, int z, const Entity* unit, bool supportGiven) const;
};

/// The one set of movement rules.
extern EntityMovementCallback entityMovementCallback;
