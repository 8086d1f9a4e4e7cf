#include "world/reach_map.h"

#include <algorithm>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/entity.h"
#include "world/movement_rules.h"

namespace {

/// Per cell: the stamp of the last flood that reached it, and the price it reached it at.
Matrix3D<int32_t> reachGrid;
Matrix3D<int32_t> reachPrice;
int32_t reachStamp = 0;

/// Far beyond the price of any walk across the largest map: the flood covers the whole part of
/// the map the unit can get to.
constexpr int kNoLimit = 1 << 28;

class ReachCost final : public Cartographer3DDijkstraCost {
public:
    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void* user, int& cost) override {
        return entityMovementCallback.checkStep(x1, y1, z1, x2, y2, z2, static_cast<const Entity*>(user),
                                                &cost);
    }
    bool visit(int x, int y, int z, void*, int price) override {
        if (reachGrid.inBounds(x, y, z)) {
            reachGrid.at(x, y, z) = reachStamp;
            reachPrice.at(x, y, z) = price;
        }
        return false;
    }
};

}  // namespace

void ReachMap::flood(Entity& mover) {
    if (reachGrid.getSizeX() != cellMap.getSizeX() || reachGrid.getSizeY() != cellMap.getSizeY() ||
        reachGrid.getSizeZ() != cellMap.getSizeZ()) {
        reachGrid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        reachGrid.fill(0);
        reachPrice.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        reachStamp = 0;
    }
    if (++reachStamp == INT32_MAX) {
        reachGrid.fill(0);
        reachStamp = 1;
    }
    unit = mover.getHandle();
    origin = mover.getOrigin();
    stamp = reachStamp;
    if (!cellMap.inBounds(origin)) return;
    static ReachCost cost;
    cartographer3D.dijkstra(origin, kNoLimit, cost, &mover);
}

bool ReachMap::isFlooded() const {
    return stamp != 0 && stamp == reachStamp;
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
    if (!isFlooded() || goal == origin || !reachGrid.inBounds(goal) || reachGrid.at(goal) != stamp) return false;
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
