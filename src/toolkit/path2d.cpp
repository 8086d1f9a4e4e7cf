/*
 * Finds cheapest paths on a flat grid by searching outwards from the start and then walking parent
 * links back from the goal. A single goal is searched with a distance estimate, several goals
 * without one. Both public searches clear the caller's path, filter out hopeless requests, run the
 * shared search loop and rebuild the path from the nodes it leaves behind. Those nodes, the heap
 * and the stamps are members, so one object can run only one search at a time, and a path must be
 * rebuilt before the next search starts.
 */
#include "toolkit/path2d.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "toolkit/log.h"

Cartographer2D cartographer2D;

namespace {

constexpr int8_t kOffsets2D[4][2] = {{-1, 0}, {+1, 0}, {0, -1}, {0, +1}};
// Past this the stamps restart from 10 after a wipe of every mark: once per 499,996 searches.
constexpr int32_t kWipeAbove2D = 1000000;
// 2^28 cells, so a 16384 x 16384 grid just fits and width * height stays within an int.
constexpr int64_t kMaxCells2D = int64_t{1} << 28;

}  // namespace

Cartographer2D::Cartographer2D(int width, int height) {
    resize(width, height);
}

void Cartographer2D::resize(int width, int height) {
    if (width < 0 || height < 0 || int64_t{width} * height > kMaxCells2D) {
        logError("Invalid path grid size " + std::to_string(width) + "x" + std::to_string(height) +
                     ", using an empty grid",
                 "Cartographer2D::resize()");
        width = height = 0;
    }
    width_ = width;
    height_ = height;
    nodes_.assign(static_cast<size_t>(width) * height, Node{0, 0, 0, 0});
    // The int product cannot overflow here, because the check above has bounded it.
    heap_.resize(width * height);
}

void Cartographer2D::release() {
    width_ = height_ = 0;
    // Swapping with an empty temporary gives the memory back, which clear() would not. The zero
    // sizes make inBounds refuse every cell until the next resize.
    std::vector<Node>().swap(nodes_);
    heap_.resize(0);
}

void Cartographer2D::startSearch(int startCell) {
    if (closedStamp_ > kWipeAbove2D) {
        for (Node& node : nodes_) node.mark = 0;
        closedStamp_ = 10;
    }
    nodes_[startCell].g = 0;
    // Each search takes two fresh stamps: from 10 the first gets 12 for settled and 11 for queued,
    // the next 14 and 13. Older marks match neither and so read as untouched.
    closedStamp_ += 2;
    openStamp_ = closedStamp_ - 1;
    heap_.clear();
    heap_.push(startCell, 0);
}

int Cartographer2D::search(int start, int goalX, int goalY, const std::vector<int>* goalCells,
                           Cartographer2DMoveCost& cost, void* user) {
    // No cell has index -1, so with a goal list the single-goal test below cannot match.
    const int goal = goalCells ? -1 : index(goalX, goalY);
    startSearch(start);
    while (!heap_.empty()) {
        const int c = heap_.topCell();
        heap_.pop();
        nodes_[c].mark = closedStamp_;
        // Only a cell taken off the heap has its cheapest cost settled.
        if (c == goal) return c;
        if (goalCells && std::find(goalCells->begin(), goalCells->end(), c) != goalCells->end()) return c;

        const Pos2D p = coordinates(c);
        const int gc = nodes_[c].g;
        for (const auto& offset : kOffsets2D) {
            const int nx = p.x + offset[0], ny = p.y + offset[1];
            if (!inBounds(nx, ny)) continue;
            const int n = index(nx, ny);
            Node& node = nodes_[n];
            if (node.mark == closedStamp_) continue;
            int step = 0;
            if (!cost.getMoveCost(p.x, p.y, nx, ny, user, step)) continue;
            const int g = gc + step;
            if (node.mark == openStamp_) {
                // Strictly less, so of two equally cheap routes the first one found keeps its
                // parent.
                if (g < node.g) {
                    node.g = g;
                    node.parent = c;
                    heap_.improve(n, g + node.h);
                }
            } else {
                node.g = g;
                node.parent = c;
                // Steps are straight, so from (2, 3) to (5, 1) the estimate is 3 + 2 = 5. It stays
                // a lower bound as long as a step costs at least 1. With several goals it is 0,
                // which settles cells in order of cost and makes the first goal reached the
                // nearest.
                node.h = goalCells ? 0 : std::abs(nx - goalX) + std::abs(ny - goalY);
                heap_.push(n, g + node.h);
                node.mark = openStamp_;
            }
        }
    }
    return -1;
}

// The path must come in empty, since the whole vector is reversed. The walk stops at the start
// before reading its parent, which startSearch leaves stale.
void Cartographer2D::buildPath(int start, int goal, std::vector<Pos2D>& path) const {
    for (int cell = goal; cell != start; cell = nodes_[cell].parent) path.push_back(coordinates(cell));
    path.push_back(coordinates(start));
    std::reverse(path.begin(), path.end());
}

bool Cartographer2D::findPath(int x1, int y1, int x2, int y2, Cartographer2DMoveCost& cost, void* user,
                              std::vector<Pos2D>& path) {
    path.clear();
    if (x1 == x2 && y1 == y2) return false;
    if (!inBounds(x1, y1) || !inBounds(x2, y2)) return false;
    if (!cost.isPassable(x2, y2, user)) return false;

    const int start = index(x1, y1);
    const int goal = search(start, x2, y2, nullptr, cost, user);
    if (goal < 0) return false;
    buildPath(start, goal, path);
    return true;
}

bool Cartographer2D::findPathToAny(int x1, int y1, std::vector<Pos2D>& goals, Cartographer2DMoveCost& cost,
                                   void* user, std::vector<Pos2D>& path) {
    path.clear();
    if (!inBounds(x1, y1)) return false;
    // Going backwards, an erase shifts only entries already checked.
    for (int i = static_cast<int>(goals.size()) - 1; i >= 0; --i)
        if (goals[i].isAt(x1, y1)) goals.erase(goals.begin() + i);
    // The bounds test comes first so that the cost object is asked only about cells on the grid.
    for (int i = static_cast<int>(goals.size()) - 1; i >= 0; --i)
        if (!inBounds(goals[i].x, goals[i].y) || !cost.isPassable(goals[i].x, goals[i].y, user))
            goals.erase(goals.begin() + i);
    if (goals.empty()) return false;
    // A lone goal gains the distance estimate; findPath asks isPassable about it once more.
    if (goals.size() == 1) return findPath(x1, y1, goals[0].x, goals[0].y, cost, user, path);

    goalCells_.clear();
    for (const Pos2D& g : goals) goalCells_.push_back(index(g.x, g.y));
    const int start = index(x1, y1);
    const int goal = search(start, 0, 0, &goalCells_, cost, user);
    if (goal < 0) return false;
    buildPath(start, goal, path);
    return true;
}
