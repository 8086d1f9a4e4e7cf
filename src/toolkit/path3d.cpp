/*
 * Runs A* between two cells of a three-dimensional grid and offers the interface-typed entry to
 * the cost-limited flood. The grid is stored with a border of permanently settled cells, so
 * neighbours are reached by adding index offsets without a bounds test. A search takes new stamps,
 * settles cells from the heap, and records parents from which the path is read backwards. The
 * flood uses the same marks and heap, so the two must not be interleaved.
 */
#include "toolkit/path3d.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>

#include "toolkit/log.h"

Cartographer3D cartographer3D;

namespace {

using path3d_detail::kOffsets;
using path3d_detail::reciprocal;

// Past this the stamps restart from 10 after a wipe of every mark: once per 499,996 searches.
constexpr int32_t kWipeAbove = 1000000;
// A narrow grid can pass this bound and still fail the padded one: 2^28 x 1 x 1 becomes (2^28 + 2)
// x 3 x 3, about nine times as many cells.
constexpr int64_t kMaxCells = int64_t{1} << 28;
// The grid with its border must still be indexable by an int32_t.
constexpr int64_t kMaxPaddedCells = int64_t{1} << 30;

}  // namespace

Cartographer3D::Cartographer3D(int width, int height, int depth) {
    resize(width, height, depth);
}

void Cartographer3D::resize(int width, int height, int depth) {
    if (width < 0 || height < 0 || depth < 0 || int64_t{width} * height * depth > kMaxCells ||
        (int64_t{width} + 2) * (int64_t{height} + 2) * (int64_t{depth} + 2) > kMaxPaddedCells) {
        logError("Invalid path grid size " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                     std::to_string(depth) + ", using an empty grid",
                 "Cartographer3D::resize()");
        width = height = depth = 0;
    }
    width_ = width;
    height_ = height;
    depth_ = depth;
    paddedHeight_ = height + 2;
    paddedDepth_ = depth + 2;
    // Both reciprocals must be set before the border loop below, because isBorder goes through
    // coordinates(), which divides with them.
    depthReciprocal_ = reciprocal(paddedDepth_);
    heightReciprocal_ = reciprocal(paddedHeight_);
    // A 1 x 1 x 1 grid takes 3 x 3 x 3 = 27 cells, its only real cell sitting at index 13.
    const int cells = (width + 2) * paddedHeight_ * paddedDepth_;
    nodes_.assign(static_cast<size_t>(cells), Node{0, 0});
    for (int cell = 0; cell < cells; ++cell)
        if (isBorder(cell)) nodes_[cell].mark = kBorderMark;
    parents_.assign(static_cast<size_t>(cells), 0);
    heap_.resize(cells);
    // With padded height and depth both 3, the offset (-1, 0, 0) becomes -9 and (+1, +1, +1)
    // becomes (3 + 1) * 3 + 1 = 13. The order is that of kOffsets, since candidate bits index both
    // tables.
    for (int i = 0; i < 26; ++i)
        neighbourDelta_[i] =
            (kOffsets[i][0] * paddedHeight_ + kOffsets[i][1]) * paddedDepth_ + kOffsets[i][2];
}

// Border cells decode to -1 or to the size itself on some axis, and inBounds refuses both.
bool Cartographer3D::isBorder(int cell) const {
    const Pos3D p = coordinates(cell);
    return !inBounds(p.x, p.y, p.z);
}

void Cartographer3D::release() {
    width_ = height_ = depth_ = 0;
    std::vector<Node>().swap(nodes_);
    std::vector<int32_t>().swap(parents_);
    heap_.resize(0);
}

void Cartographer3D::startSearch(int startCell) {
    if (closedStamp_ > kWipeAbove) {
        // Border marks must survive the wipe, or searches would step off the grid.
        for (Node& node : nodes_)
            if (node.mark != kBorderMark) node.mark = 0;
        closedStamp_ = 10;
    }
    // The start is queued without the open mark; it is the only entry, so it is the first cell
    // taken off and settled.
    nodes_[startCell].g = 0;
    closedStamp_ += 2;
    openStamp_ = closedStamp_ - 1;
    heap_.clear();
    heap_.push(startCell, 0);
}

bool Cartographer3D::findPath(int x1, int y1, int z1, int x2, int y2, int z2, Cartographer3DMoveCost& cost,
                              void* user, std::vector<Pos3D>& path) {
    path.clear();
    if (x1 == x2 && y1 == y2 && z1 == z2) return false;
    if (!inBounds(x1, y1, z1) || !inBounds(x2, y2, z2)) return false;
    if (!cost.isPassable(x2, y2, z2, user)) return false;

    const int start = index(x1, y1, z1);
    const int goal = index(x2, y2, z2);
    startSearch(start);
    // Held in locals: the cost object's calls could otherwise make the compiler reload them.
    Node* const nodes = nodes_.data();
    int32_t* const parents = parents_.data();
    const int32_t closed = closedStamp_, open = openStamp_;
    int32_t delta[26];
    std::copy(std::begin(neighbourDelta_), std::end(neighbourDelta_), delta);

    bool found = false;
    while (!heap_.empty()) {
        const int c = heap_.topCell();
        heap_.pop();
        // Marked before its neighbours are tried, so an extra neighbour that names this same cell
        // is skipped.
        nodes[c].mark = closed;
        // Only a cell taken off the heap has its cheapest cost settled.
        if (c == goal) {
            found = true;
            break;
        }
        const Pos3D p = coordinates(c);
        const int gc = nodes[c].g;

        // Settled cells do not reach this lambda and are not reopened. The result is therefore
        // cheapest only while a step costs at least as much as it lowers the estimate, which is up
        // to 3 for a diagonal that also changes level.
        auto tryCandidate = [&](int nx, int ny, int nz, int n) __attribute__((always_inline)) {
            Node& node = nodes[n];
            int step = 0;
            if (!cost.getMoveCost(p.x, p.y, p.z, nx, ny, nz, user, step)) return;
            const int g = gc + step;
            // The heuristic depends on the cell alone, so it is worked out again rather than stored.
            const int h = std::abs(nx - x2) + std::abs(ny - y2) + std::abs(nz - z2);
            // Only an open mark means that g belongs to this search; otherwise it is a leftover
            // and gets overwritten.
            if (node.mark == open) {
                if (g < node.g) {
                    node.g = g;
                    parents[n] = c;
                    heap_.improve(n, g + h);
                }
            } else {
                node.g = g;
                parents[n] = c;
                node.mark = open;
                heap_.push(n, g + h);
            }
        };

        tryNeighbours(c, p, closed, delta, cost, user, tryCandidate);
    }
    if (!found) return false;

    // Consecutive cells of the path need not be adjacent, as a parent link may come from the cost
    // object's extra neighbour.
    for (int cell = goal; cell != start; cell = parents_[cell]) path.push_back(coordinates(cell));
    path.push_back(Pos3D(x1, y1, z1));
    std::reverse(path.begin(), path.end());
    return true;
}

// Instantiates the flood on the interface type, so the cost calls are virtual. The header's
// template overload comes here for classes that are not final.
void Cartographer3D::dijkstra(int x, int y, int z, int limit, Cartographer3DDijkstraCost& cost, void* user) {
    flood(x, y, z, limit, cost, user);
}
