#pragma once
// Path search over the whole battle map: A* for unit paths and a cheapest-first flood up to a
// cost limit for movement ranges and placement searches. Candidates of a cell are its 26
// neighbours (same level straight then diagonal, straight up, straight down, the level above,
// the level below), in a fixed order that decides ties between equally cheap paths.
//
// The grid persists between searches: stamps tell this search's marks from stale ones, so a
// search costs nothing in proportion to the map and allocates nothing.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/path_cost.h"
#include "toolkit/path_heap.h"
#include "toolkit/points.h"

class Cartographer3D {
public:
    /// A 1 x 1 x 1 grid until the battle resizes it.
    Cartographer3D() : Cartographer3D(1, 1, 1) {}
    Cartographer3D(int width, int height, int depth);
    ~Cartographer3D() { release(); }
    Cartographer3D(const Cartographer3D&) = delete;
    Cartographer3D& operator=(const Cartographer3D&) = delete;

    /// New sizes; every work array is rebuilt. Negative sizes count as 0 (an error is logged).
    void resize(int width, int height, int depth);
    void release();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getDepth() const { return depth_; }
    bool inBounds(int x, int y, int z) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height_) &&
               static_cast<unsigned>(z) < static_cast<unsigned>(depth_);
    }

    /// A cheapest path, start and goal included, in walking order. False with an empty path
    /// when the ends are equal, either end lies outside the grid, the cost object refuses the
    /// goal, or no route exists.
    bool findPath(int x1, int y1, int z1, int x2, int y2, int z2, Cartographer3DMoveCost& cost, void* user,
                  std::vector<Pos3D>& path);
    bool findPath(const Pos3D& from, const Pos3D& to, Cartographer3DMoveCost& cost, void* user,
                  std::vector<Pos3D>& path) {
        return findPath(from.x, from.y, from.z, to.x, to.y, to.z, cost, user, path);
    }

    /// Visits every cell whose cheapest cost from the start is at most `limit`, in order of
    /// cost (the start first, with 0); nothing when the start lies outside the grid.
    void dijkstra(int x, int y, int z, int limit, Cartographer3DDijkstraCost& cost, void* user);
    /// The same for a cost class of its own type: when that class is final its answers are
    /// called directly and can be inlined into the search, which on a full-map flood costs
    /// more than the search itself; any other class goes through the interface.
    template <class Cost>
    requires std::derived_from<Cost, Cartographer3DDijkstraCost>
    void dijkstra(int x, int y, int z, int limit, Cost& cost, void* user) {
        if constexpr (std::is_final_v<Cost>)
            flood(x, y, z, limit, cost, user);
        else
            dijkstra(x, y, z, limit, static_cast<Cartographer3DDijkstraCost&>(cost), user);
    }
    template <class Cost>
    requires std::derived_from<Cost, Cartographer3DDijkstraCost>
    void dijkstra(const Pos3D& start, int limit, Cost& cost, void* user) {
        dijkstra(start.x, start.y, start.z, limit, cost, user);
    }

    /// The same flood in parts: beginFlood starts it from a cell, and each continueFlood settles
    /// at most `cells` more cells, true once the flood is over. Nothing else may search with
    /// this object in between (the parts share its marks and queue).
    inline void beginFlood(int x, int y, int z);
    template <class Cost>
    requires std::derived_from<Cost, Cartographer3DDijkstraCost>
    bool continueFlood(int limit, Cost& cost, void* user, int cells);

private:
    /// The mark of the border cells: above every stamp, so "mark >= closedStamp_" means settled.
    static constexpr int32_t kBorderMark = INT32_MAX;
    struct Node {
        int32_t mark;  ///< closedStamp_ or kBorderMark: settled; closedStamp_ - 1: queued; else untouched
        int32_t g;     ///< cost from the start
    };

    static_assert(sizeof(Node) == 8,
                  "unsettledAround reads the marks of a column as 32-bit lanes 8 bytes apart");

    // Cells are stored with a border one cell wide all round, marked as settled for good: the
    // flood needs no bounds test to skip a neighbour off the grid. Coordinates are those of the
    // grid proper.
    int index(int x, int y, int z) const { return ((x + 1) * paddedHeight_ + y + 1) * paddedDepth_ + z + 1; }
    inline Pos3D coordinates(int cell) const;
    bool isBorder(int cell) const;
    /// Bit i set when candidate i of cell c is not settled (border cells count as settled).
    inline uint32_t unsettledAround(int c, int32_t closed) const;
    /// Hands the cost object's extra neighbour of cell c (at p) and then its neighbours not yet
    /// settled to tryCandidate(x, y, z, cell), in candidate order.
    template <class Cost, class Try>
    inline void tryNeighbours(int c, const Pos3D& p, int32_t closed, const int32_t* delta, Cost& cost,
                              void* user, Try& tryCandidate) const;
    void startSearch(int startCell);
    template <class Cost>
    void flood(int x, int y, int z, int limit, Cost& cost, void* user);
    /// Settles at most `cells` cells of the flood under way; true when it is over.
    template <class Cost>
    bool floodSome(int limit, Cost& cost, void* user, int cells);

    int width_ = 0, height_ = 0, depth_ = 0;
    int paddedHeight_ = 2, paddedDepth_ = 2;  ///< height and depth with the border
    int32_t closedStamp_ = 10;
    int32_t openStamp_ = 9;
    std::vector<Node> nodes_;
    std::vector<int32_t> parents_;  ///< A* only, kept apart so the flood's working set stays small
    /// Reciprocals of depth and height for turning a cell index back into coordinates with
    /// multiplications instead of divisions.
    uint64_t depthReciprocal_ = 0, heightReciprocal_ = 0;
    PathHeap heap_;
    int32_t neighbourDelta_[26] = {};  ///< index offsets of the 26 neighbours for these sizes
};

extern Cartographer3D cartographer3D;

// The flood itself and the helpers it inlines.
#include "toolkit/path3d_flood.h"
