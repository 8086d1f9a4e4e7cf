#pragma once
// Which cells a unit can walk to from where it stands, found by one flood over the movement
// rules. The unit AI's goal searches and a panicking unit's flight test up to a hundred
// candidate cells in one decision, and a path search that fails floods the unit's whole part of
// the map each time; one flood first makes each candidate a constant-time test.
//
// The answers are exactly those of BattleScape::findPath from the unit's origin: a cell is
// reached when the flood got there and the unit may stand in it (what the whole-map search asks
// of a goal), or when the straight line on one level walks to it.

#include <cstdint>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;

class ReachMap {
public:
    /// Floods from the unit's origin. The answers hold until the next flood of any ReachMap.
    void flood(Entity& unit);
    /// findPath from the flooded origin to p would find a route; false before a flood, when a
    /// later flood replaced this one, or when the unit is gone.
    bool reaches(const Pos3D& p) const;
    bool isFlooded() const;

private:
    Handle<Entity> unit;
    Pos3D origin;
    int32_t stamp = 0;
};
