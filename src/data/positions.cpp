/*
 * Collects small helpers for grid positions, facings, inventory slots and a time-driven pulse.
 * Most work on their arguments alone, but pingPong also reads the game clock. Facings count
 * clockwise from 0 (north) to 7.
 */
#include "data/positions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/inventory_slots.h"
#include "engine/clock.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

Pos3D findClosestPos(const Pos3D& pos, const std::vector<Pos3D>& list) {
    if (list.empty()) {
        logError("Pos vector empty", "findClosestPos()");
        return Pos3D();
    }
    if (list.size() == 1) return list.front();
    size_t best = 0;
    float bestDistance = distanceExact(pos, list[0]);
    for (size_t i = 1; i < list.size(); ++i) {
        float d = distanceExact(pos, list[i]);
        // The strict comparison keeps the earlier position when two are equally far.
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return list[best];
}

bool isAdjacent(int x1, int y1, int z1, int x2, int y2, int z2) {
    int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2), dz = std::abs(z1 - z2);
    int most = dx > dy ? dx : dy;
    if (dz > most) most = dz;
    // The largest axis difference decides, so diagonals count, also across levels: (0,0,0) and
    // (1,1,1) are adjacent. A position is not adjacent to itself.
    return most == 1;
}

bool isAdjacent(const Pos3D& a, const Pos3D& b) {
    return isAdjacent(a.x, a.y, a.z, b.x, b.y, b.z);
}

// Appends without clearing out, and only neighbours on the same level that lie inside the grid.
void getPlanarNeighbours(const Pos3D& pos, const Pos3D& gridSize, std::vector<Pos3D>& out) {
    if (pos.z < 0 || pos.z >= gridSize.z) return;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            int x = pos.x + dx, y = pos.y + dy;
            if (x >= 0 && y >= 0 && x < gridSize.x && y < gridSize.y) out.push_back(Pos3D(x, y, pos.z));
        }
    }
}

int facingTowards(const Pos2D& from, const Pos2D& to) {
    float b = bearingDegrees(from.x, from.y, to.x, to.y);
    if (b >= 337.5f) return 0;
    // Rounds to the nearest 45 degrees: 22.4 gives 0 and 22.5 gives 1. From 337.5 on the formula
    // would give 8, hence the return above.
    return static_cast<int>((b / 22.5f + 1.0f) / 2.0f);
}

int shortestFacingChange(const Pos3D& from, int current, const Pos3D& to, int* out) {
    if (!isAdjacent(from, to))
        logFatal("Expected adjacent points (got " + toString(from) + " and " + toString(to) + ")",
                 "shortestFacingChange()");
    // Set first, so that a target straight above or below leaves the facing unchanged.
    if (out) *out = current;
    if (from.x == to.x && from.y == to.y) return 0;
    int target = -1;
    for (int f = 0; f < 8; ++f)
        if (facingVectors[f].x == to.x - from.x && facingVectors[f].y == to.y - from.y) target = f;
    if (target < 0) {
        logFatal("Could not find facing from " + toString(from) + " to " + toString(to),
                 "shortestFacingChange()");
        return 0;
    }
    if (current == target) return 0;
    // A facing outside 0..7 would never reach the target by single steps.
    current = ((current % 8) + 8) % 8;
    // Takes the shorter way round, and clockwise for a half turn. From 1 to 6 the difference is 5,
    // so it turns back over 0 and 7 in 3 steps.
    bool clockwise =
        (target > current && target - current <= 4) || (target < current && current - target > 3);
    int steps = 0;
    for (int f = current; f != target && steps < 8; ++steps) f = clockwise ? (f + 1) % 8 : (f + 7) % 8;
    if (out) *out = target;
    return steps;
}

int countManipulableSlots(const std::vector<const InvSlotData*>& slots, int manipulable) {
    int n = 0;
    for (const InvSlotData* slot : slots)
        if (slot && slot->manipulable == manipulable) ++n;
    return n;
}

// Halves toward zero: 4 inside 9 gives 2, and 7 inside 4 gives -1.
int centerOffset(int inner, int outer) {
    return (outer - inner) / 2;
}

float pingPong(float lo, float hi, int period, int phase) {
    if (period <= 0) return lo;
    // A true modulo: the path pulse's phases are negative, and early in the battle the sum is too.
    const int64_t t = (static_cast<int64_t>(gameTime) + phase) % period;
    const int64_t at = t < 0 ? t + period : t;
    const float half = static_cast<float>(period) / 2.0f;
    // Rises from 0 to 1 over the first half of the period and falls back over the second. With
    // period 100, both 25 and 75 give 0.5, midway between lo and hi.
    const float f = static_cast<float>(at) < half
                        ? static_cast<float>(at) / half
                        : (static_cast<float>(period) - static_cast<float>(at)) / half;
    return lo + (hi - lo) * f;
}
