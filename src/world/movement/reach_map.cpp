#include "world/movement/reach_map.h"

#include <algorithm>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/movement/movement_rules.h"
#include "world/units/entity.h"

namespace {

/// Per cell: the stamp of the last flood that reached it, and the price it reached it at.
Matrix3D<int32_t> reachGrid;
Matrix3D<int32_t> reachPrice;
int32_t reachStamp = 0;
/// Per cell, whether the flooded unit may stand there, asked once a flood: +stamp yes, -stamp no,
/// anything else not asked yet. Nothing the answer reads changes while the flood runs.
Matrix3D<int32_t> standGrid;

/// Far beyond the price of any walk across the largest map: the flood covers the whole part of
/// the map the unit can get to.
constexpr int kNoLimit = 1 << 28;

class ReachCost final : public Cartographer3DDijkstraCost {
public:
    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void* user, int& cost) override {
        const Entity* mover = static_cast<const Entity*>(user);
        if (!standGrid.inBounds(x2, y2, z2))
            return entityMovementCallback.checkStep(x1, y1, z1, x2, y2, z2, mover, &cost);
        int32_t& known = standGrid.at(x2, y2, z2);
        if (known != reachStamp && known != -reachStamp)
            known = entityMovementCallback.canStandAt(x2, y2, z2, mover) ? reachStamp : -reachStamp;
        return known == reachStamp &&
               entityMovementCallback.checkStepToStanding(x1, y1, z1, x2, y2, z2, mover, &cost);
    }
    bool visit(int x, int y, int z, void*, int price) override {
        if (reachGrid.inBounds(x, y, z)) {
            reachGrid.at(x, y, z) = reachStamp;
            reachPrice.at(x, y, z) = price;
        }
        return false;
    }
};

ReachCost reachCost;
/// The reach floods' own search, so that a flood in parts keeps its queue between update steps
/// whatever other searches run in between.
Cartographer3D reachSearch;

}  // namespace

void ReachMap::fitMap() {
    if (reachGrid.getSizeX() != cellMap.getSizeX() || reachGrid.getSizeY() != cellMap.getSizeY() ||
        reachGrid.getSizeZ() != cellMap.getSizeZ()) {
        reachGrid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        reachGrid.fill(0);
        reachPrice.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        standGrid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        standGrid.fill(0);
        reachSearch.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        reachStamp = 0;
    }
}

void ReachMap::begin(Entity& mover) {
    fitMap();
    if (++reachStamp == INT32_MAX) {
        reachGrid.fill(0);
        standGrid.fill(0);
        reachStamp = 1;
    }
    unit = mover.getHandle();
    origin = mover.getOrigin();
    stamp = reachStamp;
    complete = false;
    reachSearch.beginFlood(origin.x, origin.y, origin.z);
}

void ReachMap::flood(Entity& mover) {
    begin(mover);
    complete = reachSearch.continueFlood(kNoLimit, reachCost, &mover, INT32_MAX);
}

bool ReachMap::floodInParts(Entity& mover, int cells) {
    if (!isUnderWay(mover)) begin(mover);
    if (!complete) complete = reachSearch.continueFlood(kNoLimit, reachCost, &mover, cells);
    return complete;
}

bool ReachMap::isUnderWay(const Entity& mover) const {
    return stamp != 0 && stamp == reachStamp && unit == mover.getHandle() && origin == mover.getOrigin();
}

bool ReachMap::isFlooded() const {
    return complete && stamp != 0 && stamp == reachStamp;
}

bool ReachMap::floodReached(const Pos3D& p) const {
    return isFlooded() && reachGrid.inBounds(p) && reachGrid.at(p) == stamp;
}

bool ReachMap::reaches(const Pos3D& p) const {
    if (!isFlooded() || p == origin || !reachGrid.inBounds(p) || reachGrid.at(p) != stamp) return false;
    Entity* mover = unit.get();
    if (!mover) return false;
    if (entityMovementCallback.canStandAt(p, mover)) return true;
    // The whole-map search refuses a goal the unit cannot stand in, but the straight line that
    // findPath tries first on one level does not ask; rare enough to ask findPath itself.
    if (p.z != origin.z || !battleScape) return false;
    std::vector<Pos3D> path;
    int tu = 0, stamina = 0;
    return battleScape->findPath(origin, p, mover, path, tu, stamina);
}

bool ReachMap::cheapestRoute(const Pos3D& goal, std::vector<Pos3D>& path) const {
    path.clear();
    if (!isFlooded() || goal == origin || !reachGrid.inBounds(goal) || reachGrid.at(goal) != stamp)
        return false;
    const Entity* mover = unit.get();
    if (!mover || !entityMovementCallback.canStandAt(goal, mover)) return false;
    // Backwards from the goal: each cell came from a flooded neighbour whose price plus the
    // step's is the cell's own. Prices fall at every step back (a step that costs nothing ends
    // the read, and the caller searches instead), so the walk back always ends at the origin.
    Pos3D at = goal;
    path.push_back(at);
    while (at != origin) {
        const int price = reachPrice.at(at);
        bool found = false;
        for (const auto& offset : path3d_detail::kOffsets) {
            const Pos3D from(at.x - offset[0], at.y - offset[1], at.z - offset[2]);
            if (!reachGrid.inBounds(from) || reachGrid.at(from) != stamp) continue;
            const int before = reachPrice.at(from);
            if (before >= price) continue;
            int step = 0;
            if (!entityMovementCallback.checkStep(from, at, mover, &step) || before + step != price) continue;
            at = from;
            found = true;
            break;
        }
        if (!found) {
            path.clear();
            return false;
        }
        path.push_back(at);
    }
    std::reverse(path.begin(), path.end());
    return true;
}
