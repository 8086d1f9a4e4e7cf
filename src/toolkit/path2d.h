#pragma once
// Path search on one level over straight steps: A* to one goal, and a cheapest-first search to
// the nearest of several goals (what holds up a prop or a cell). Neighbours are tried west,
// east, north, south; that order decides ties between equally cheap paths.
//
// The grid persists between searches: stamps tell this search's marks from stale ones, so a
// search costs nothing in proportion to the map and allocates nothing.

#include <cstdint>
#include <vector>

#include "toolkit/path_cost.h"
#include "toolkit/path_heap.h"
#include "toolkit/points.h"

class Cartographer2D {
public:
    /// A 1 x 1 grid until the battle resizes it.
    Cartographer2D() : Cartographer2D(1, 1) {}
    Cartographer2D(int width, int height);
    ~Cartographer2D() { release(); }
    Cartographer2D(const Cartographer2D&) = delete;
    Cartographer2D& operator=(const Cartographer2D&) = delete;

    /// New sizes; every work array is rebuilt. Negative sizes count as 0 (an error is logged).
    void resize(int width, int height);
    void release();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool inBounds(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height_);
    }

    /// A cheapest path, start and goal included, in walking order. False with an empty path
    /// when the ends are equal, either end lies outside the grid, the cost object refuses the
    /// goal, or no route exists.
    bool findPath(int x1, int y1, int x2, int y2, Cartographer2DMoveCost& cost, void* user,
                  std::vector<Pos2D>& path);

    /// A cheapest path to the nearest goal. First erases from `goals` (the caller's list) every
    /// goal equal to the start, then every goal outside the grid or refused by the cost object;
    /// with one goal left it is findPath to it.
    bool findPathToAny(int x1, int y1, std::vector<Pos2D>& goals, Cartographer2DMoveCost& cost, void* user,
                       std::vector<Pos2D>& path);

private:
    struct Node {
        int32_t mark;  ///< closedStamp_: settled; closedStamp_ - 1: queued; else untouched
        int32_t g;
        int32_t h;
        int32_t parent;
    };

    int index(int x, int y) const { return x * height_ + y; }
    Pos2D coordinates(int cell) const { return Pos2D(cell / height_, cell % height_); }
    void startSearch(int startCell);
    /// The search itself; with a goal list it has no heuristic and ends at the first goal settled.
    int search(int start, int goalX, int goalY, const std::vector<int>* goalCells,
               Cartographer2DMoveCost& cost, void* user);
    void buildPath(int start, int goal, std::vector<Pos2D>& path) const;

    int width_ = 0, height_ = 0;
    int32_t closedStamp_ = 10;
    int32_t openStamp_ = 9;
    std::vector<Node> nodes_;
    PathHeap heap_;
    std::vector<int> goalCells_;  ///< findPathToAny's goals, kept to avoid allocating per search
};

extern Cartographer2D cartographer2D;
