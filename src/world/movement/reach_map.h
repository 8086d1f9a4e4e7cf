#pragma once
// Which cells a unit can walk to from where it stands, found by one flood over the movement
// rules. The unit AI's goal searches and a panicking unit's flight test up to a hundred
// candidate cells in one decision, and a path search that fails floods the unit's whole part of
// the map each time; one flood first makes each candidate a constant-time test.
//
// The answers are exactly those of BattleScape::findPath from the unit's origin: a cell is
// reached when the flood got there and the unit may stand in it (what the whole-map search asks
// of a goal), or when the straight line on one level walks to it. The flood keeps each cell's
// price, so the cheapest route to a reached cell is read back from it without a second search.

#include <cstdint>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;

class ReachMap {
public:
    /// Floods from the unit's origin. The answers hold until the next flood of any ReachMap.
    void flood(Entity& unit);
    /// The same flood a share at a time: each call settles at most `cells` more cells and says
    /// whether the flood is whole. A flood of another unit or origin, or one another flood cut
    /// off, starts afresh; a whole one stays whole until the next flood.
    bool floodInParts(Entity& unit, int cells);
    /// Makes the floods' grids the size of the map (a first flood on a new map would, in the
    /// battle's step).
    static void fitMap();
    /// Forgets the flood: the next floodInParts starts afresh.
    void forget() { stamp = 0; }
    /// findPath from the flooded origin to p would find a route; false before a flood, when a
    /// later flood replaced this one, or when the unit is gone.
    bool reaches(const Pos3D& p) const;
    bool isFlooded() const;
    /// The flood got to the cell (a stand there or not): a whole-map search from the origin
    /// that the flood did not reach finds no route either.
    bool floodReached(const Pos3D& p) const;
    /// A cheapest route of the whole-map search from the flooded origin to the goal, both ends
    /// included, read back from the flood: every step one the unit may take and the steps'
    /// prices adding up to the flood's price of the goal. False (path empty) when the flood is
    /// stale, did not reach a goal the unit may stand in, or the goal is the origin.
    bool cheapestRoute(const Pos3D& goal, std::vector<Pos3D>& path) const;
    const Pos3D& getOrigin() const { return origin; }
    Handle<Entity> getUnit() const { return unit; }

private:
    void begin(Entity& unit);
    bool isUnderWay(const Entity& unit) const;

    Handle<Entity> unit;
    Pos3D origin;
    int32_t stamp = 0;
    bool complete = false;
};

/// BattleScape::findPath for the flooded unit from its flooded origin, the whole-map search's
/// part read from the flood (a route of the same price; between equally cheap routes it may
/// pick another); any other walk goes to findPath.
bool findPathFromReach(const ReachMap& reach, const Pos3D& to, Entity* entity, std::vector<Pos3D>& path,
                       int& tuCost, int& staminaCost);
