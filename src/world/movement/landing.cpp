/*
 * Chooses where a falling object comes to rest by comparing costs. One function prices a cell, the
 * next adds those prices over a footprint, and the search uses the sum to weigh the spot straight
 * below against the eight around it. It reads the shared map and changes nothing there, but a
 * choice among several candidates draws from the shared random generator.
 */
#include "world/movement/landing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

const Pos3D kNowhere(-1, -1, -1);

}  // namespace

int landingCellCost(const Pos3D& pos) {
    const Cell* cell = cellMap.inBounds(pos) ? cellMap.at(pos).get() : nullptr;
    if (!cell || !cell->isPassable() || cell->isVertType()) return kLandingImpossible;
    if (const Prop* prop = cell->getProp().get(); prop && !prop->isPassable())
        return prop->getBaseIntegrity() + 100;
    if (cell->hasClosedDoor()) return cell->hasDoorFlag2Prop() ? 10 : 11;
    return 0;
}

int footprintLandingCost(const Pos3D& pos, int size, int height) {
    if (size == 1) return landingCellCost(pos);
    // Summed in 64 bits because impossible cells add 1000000 each: 2148 of them would overflow an
    // int. The result is capped instead.
    int64_t sum = 0;
    for (int z = 0; z < height; ++z)
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y) sum += landingCellCost(Pos3D(pos, x, y, z));
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

Pos3D findLandingPos(const Pos3D& pos, int size, int height, bool acceptHere) {
    if (!cellMap.inBounds(pos)) return kNowhere;
    if (acceptHere && footprintLandingCost(pos, size, height) == 0) return pos;
    // There is no level below z = 0, so the object stays there if its base cell allows it.
    if (pos.z == 0) return landingCellCost(pos) < kLandingImpossible ? pos : kNowhere;

    const Pos3D below(pos, 0, 0, -1);
    const int belowCost = footprintLandingCost(below, size, height);
    if (belowCost == 0) return below;

    const bool single = size == 1 && height == 1;
    // The ring widens only while every candidate is impossible and r is below the size: size 1
    // tries distance 1, size 2 tries 1 and 2.
    for (int r = 1;; ++r) {
        int costs[kFacingCount];
        for (int d = 0; d < 8; ++d) {
            const Pos3D candidate(pos, facingVectors[d].x * r, facingVectors[d].y * r, -1);
            const bool inside =
                cellMap.inBounds(candidate) &&
                (single || cellMap.inBounds(Pos3D(candidate, size - 1, size - 1, height - 1)));
            costs[d] = inside ? footprintLandingCost(candidate, size, height) : kLandingImpossible;
        }
        costs[8] = kLandingImpossible;
        // Slot 9 stands for straight down and competes in the first ring only, since its cost does
        // not change with distance. Slot 8 can never win.
        costs[9] = r == 1 ? belowCost : kLandingImpossible;
        const int best = *std::min_element(costs, costs + kFacingCount);
        if (best >= kLandingImpossible) {
            if (r < size) continue;
            return kNowhere;
        }
        std::vector<int> ties;
        for (int d = 0; d < kFacingCount; ++d)
            if (costs[d] == best) ties.push_back(d);
        const int pick =
            ties[static_cast<size_t>(randomGen.randInt(0.0f, static_cast<float>(ties.size() - 1)))];
        if (pick == 9) return below;
        return Pos3D(pos, facingVectors[pick].x * r, facingVectors[pick].y * r, -1);
    }
}
