#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "../../bench/literal_flood.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"

namespace {

// A battle map in miniature: each cell a wall (0) or the price 1..4 of entering it. A step costs
// the price of the cell entered once per axis it changes (1..12), so it is never below the
// step's Manhattan length: the searches' heuristic never overestimates, as with the game's
// time-unit costs.
struct TestMap {
    int w, h, d;
    std::vector<int> price;

    TestMap(int w_, int h_, int d_, int fill = 1) : w(w_), h(h_), d(d_), price(w_ * h_ * d_, fill) {}
    TestMap(int w_, int h_, int d_, std::mt19937& rng, int wallPercent) : TestMap(w_, h_, d_) {
        for (int& p : price)
            p = static_cast<int>(rng() % 100) < wallPercent ? 0 : 1 + static_cast<int>(rng() % 4);
    }
    int cells() const { return w * h * d; }
    int index(int x, int y, int z) const { return (x * h + y) * d + z; }
    int index(const Pos3D& p) const { return index(p.x, p.y, p.z); }
    Pos3D at(int i) const { return Pos3D(i / (h * d), i / d % h, i % d); }
    bool inside(int x, int y, int z) const { return x >= 0 && y >= 0 && z >= 0 && x < w && y < h && z < d; }
    bool open(const Pos3D& p) const { return price[index(p)] != 0; }
    bool step(int x1, int y1, int z1, int x2, int y2, int z2, int& cost) const {
        const int p = price[index(x2, y2, z2)];
        if (p == 0) return false;
        cost = p * ((x1 != x2) + (y1 != y2) + (z1 != z2));
        return true;
    }
    Pos3D randomCell(std::mt19937& rng) const {
        return Pos3D(static_cast<int>(rng() % w), static_cast<int>(rng() % h), static_cast<int>(rng() % d));
    }
};

struct Visit {
    int x, y, z, cost;
    bool operator==(const Visit&) const = default;
};

// Answers from a TestMap and records what the search asked, including any question about a cell
// off the map or a step that is not to a neighbour.
class MapCost : public Cartographer3DMoveCost,
                public Cartographer3DDijkstraCost,
                public Cartographer2DMoveCost {
public:
    explicit MapCost(const TestMap& m) : map(m) {}

    bool getExtraNeighbour(int x, int y, int z, int&, int&, int&, void*) override {
        check(x, y, z);
        return false;
    }
    bool isPassable(int x, int y, int z, void*) override {
        check(x, y, z);
        ++calls;
        return map.price[map.index(x, y, z)] != 0;
    }
    bool getMoveCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return step(x1, y1, z1, x2, y2, z2, cost);
    }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return step(x1, y1, z1, x2, y2, z2, cost);
    }
    bool visit(int x, int y, int z, void*, int cost) override {
        check(x, y, z);
        visits.push_back({x, y, z, cost});
        return static_cast<int>(visits.size()) == stopAtVisit;
    }
    bool isPassable(int x, int y, void* user) override { return isPassable(x, y, 0, user); }
    bool getMoveCost(int x1, int y1, int x2, int y2, void*, int& cost) override {
        if (std::abs(x2 - x1) + std::abs(y2 - y1) != 1) ++stray;
        return step(x1, y1, 0, x2, y2, 0, cost);
    }

    const TestMap& map;
    std::vector<Visit> visits;
    int calls = 0;        ///< every question asked
    int stray = 0;        ///< questions about cells off the map or steps to non-neighbours
    int stopAtVisit = 0;  ///< visit number whose answer stops the flood; 0: never

private:
    void check(int x, int y, int z) {
        if (!map.inside(x, y, z)) ++stray;
    }
    bool step(int x1, int y1, int z1, int x2, int y2, int z2, int& cost) {
        ++calls;
        check(x1, y1, z1);
        check(x2, y2, z2);
        if (stray) return false;
        if (std::max({std::abs(x2 - x1), std::abs(y2 - y1), std::abs(z2 - z1)}) != 1) ++stray;
        return map.step(x1, y1, z1, x2, y2, z2, cost);
    }
};

// Hand-made step costs for the small cases that show one fault each.
class StepCost : public Cartographer3DMoveCost,
                 public Cartographer3DDijkstraCost,
                 public Cartographer2DMoveCost {
public:
    using Rule = std::function<int(const Pos3D& from, const Pos3D& to)>;  // < 0 refuses
    explicit StepCost(Rule r) : rule(std::move(r)) {}

    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }
    bool isPassable(int, int, int, void*) override { return true; }
    bool getMoveCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return price(Pos3D(x1, y1, z1), Pos3D(x2, y2, z2), cost);
    }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        return price(Pos3D(x1, y1, z1), Pos3D(x2, y2, z2), cost);
    }
    bool visit(int x, int y, int z, void*, int cost) override {
        visits.push_back({x, y, z, cost});
        return false;
    }
    bool isPassable(int, int, void*) override { return true; }
    bool getMoveCost(int x1, int y1, int x2, int y2, void*, int& cost) override {
        return price(Pos3D(x1, y1, 0), Pos3D(x2, y2, 0), cost);
    }

    Rule rule;
    std::vector<Visit> visits;

private:
    bool price(const Pos3D& a, const Pos3D& b, int& cost) {
        cost = rule(a, b);
        return cost >= 0;
    }
};

/// Textbook Dijkstra with lazy deletion over every neighbour (26, or the 4 straight ones on one
/// level); INT_MAX where unreachable.
std::vector<int> referenceDistances(const TestMap& map, const Pos3D& start, bool straightOnly = false) {
    std::vector<int> dist(map.cells(), INT_MAX);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[map.index(start)] = 0;
    open.push({0, map.index(start)});
    while (!open.empty()) {
        const auto [g, c] = open.top();
        open.pop();
        if (g > dist[c]) continue;
        const Pos3D p = map.at(c);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int axes = (dx != 0) + (dy != 0) + (dz != 0);
                    if (axes == 0 || (straightOnly && axes != 1)) continue;
                    const Pos3D n(p.x + dx, p.y + dy, p.z + dz);
                    int s = 0;
                    if (!map.inside(n.x, n.y, n.z) || !map.step(p.x, p.y, p.z, n.x, n.y, n.z, s)) continue;
                    if (g + s < dist[map.index(n)]) {
                        dist[map.index(n)] = g + s;
                        open.push({g + s, map.index(n)});
                    }
                }
    }
    return dist;
}

/// The cost of walking a path on the map; -1 when a step is not to a neighbour or is refused.
template <typename P>
int walkCost(const TestMap& map, const std::vector<P>& path, bool straightOnly) {
    int total = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        Pos3D a, b;
        if constexpr (std::is_same_v<P, Pos2D>)
            a = Pos3D(path[i - 1], 0), b = Pos3D(path[i], 0);
        else
            a = path[i - 1], b = path[i];
        const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y), dz = std::abs(b.z - a.z);
        if (std::max({dx, dy, dz}) != 1 || (straightOnly && dx + dy + dz != 1)) return -1;
        if (!map.inside(b.x, b.y, b.z)) return -1;
        int s = 0;
        if (!map.step(a.x, a.y, a.z, b.x, b.y, b.z, s)) return -1;
        total += s;
    }
    return total;
}

}  // namespace

TEST(Cartographer3DFlood, MatchesReferenceDijkstraOnRandomMaps) {
    std::mt19937 rng(4);
    Cartographer3D grid(20, 20, 4);
    for (int round = 0; round < 200; ++round) {
        const TestMap map(20, 20, 4, rng, 25);
        const Pos3D start = map.randomCell(rng);
        const int limit = round % 4 == 0 ? INT_MAX : static_cast<int>(rng() % 61);
        MapCost cost(map);
        grid.dijkstra(start, limit, cost, nullptr);

        const std::vector<int> dist = referenceDistances(map, start);
        std::vector<int> seen(map.cells(), -1);
        int last = 0;
        for (const Visit& v : cost.visits) {
            const int i = map.index(v.x, v.y, v.z);
            ASSERT_EQ(seen[i], -1) << "round " << round << ": cell visited twice";
            ASSERT_GE(v.cost, last) << "round " << round << ": visits out of cost order";
            seen[i] = last = v.cost;
        }
        for (int i = 0; i < map.cells(); ++i)
            ASSERT_EQ(seen[i], dist[i] != INT_MAX && dist[i] <= limit ? dist[i] : -1)
                << "round " << round << ", cell " << toString(map.at(i)) << ", limit " << limit;
        ASSERT_EQ(cost.stray, 0) << "round " << round;
    }
}

TEST(Cartographer3DFlood, LiteralBaselineVisitsTheSameCellsInTheSameOrder) {
    std::mt19937 rng(8);
    for (const auto [w, h, d, rounds] : {std::array{20, 20, 4, 30}, std::array{60, 60, 6, 1}}) {
        Cartographer3D grid(w, h, d);
        LiteralFlood3D literal(w, h, d);
        for (int round = 0; round < rounds; ++round) {
            const TestMap map(w, h, d, rng, round % 2 ? 30 : 0);
            const Pos3D start = map.randomCell(rng);
            const int limit = round % 3 ? INT_MAX : 30;
            MapCost ours(map), theirs(map);
            grid.dijkstra(start, limit, ours, nullptr);
            literal.dijkstra(start.x, start.y, start.z, limit, theirs, nullptr);
            ASSERT_FALSE(ours.visits.empty());
            ASSERT_EQ(ours.visits, theirs.visits) << w << "x" << h << "x" << d << " round " << round;
        }
    }
}

// Every question a flood asks, in order. A final class takes the flood that calls it directly;
// that flood must ask exactly what the one through the interface and the first version ask.
class FloodCallLog final : public Cartographer3DDijkstraCost {
public:
    FloodCallLog(const TestMap& m, const Pos3D& from, const Pos3D& to, int stop)
        : map(m), liftFrom(from), liftTo(to), stopAtVisit(stop) {}

    bool getExtraNeighbour(int x, int y, int z, int& ex, int& ey, int& ez, void*) override {
        calls.push_back({0, x, y, z, 0, 0, 0});
        if (!Pos3D(x, y, z).isAt(liftFrom.x, liftFrom.y, liftFrom.z)) return false;
        ex = liftTo.x, ey = liftTo.y, ez = liftTo.z;
        return true;
    }
    bool getStepCost(int x1, int y1, int z1, int x2, int y2, int z2, void*, int& cost) override {
        calls.push_back({1, x1, y1, z1, x2, y2, z2});
        return map.step(x1, y1, z1, x2, y2, z2, cost);
    }
    bool visit(int x, int y, int z, void*, int cost) override {
        calls.push_back({2, x, y, z, cost, 0, 0});
        return ++visits == stopAtVisit;
    }

    const TestMap& map;
    Pos3D liftFrom, liftTo;  ///< an extra neighbour of one cell, at times off the grid
    int stopAtVisit;         ///< 0: never
    int visits = 0;
    std::vector<std::array<int, 7>> calls;
};

TEST(Cartographer3DFlood, FinalCostClassesAreAskedTheSameQuestionsInTheSameOrder) {
    std::mt19937 rng(9);
    for (const auto [w, h, d, rounds] : {std::array{20, 20, 4, 40}, std::array{60, 60, 6, 2}}) {
        Cartographer3D grid(w, h, d);
        LiteralFlood3D literal(w, h, d);
        for (int round = 0; round < rounds; ++round) {
            const TestMap map(w, h, d, rng, round % 2 ? 30 : 0);
            const Pos3D start = map.randomCell(rng);
            const Pos3D liftTo = round % 3 == 2 ? Pos3D(w, 0, d - 1) : map.randomCell(rng);
            const int limit = round % 4 == 1 ? 25 : INT_MAX;
            const int stop = round % 5 == 3 ? 100 : 0;
            FloodCallLog direct(map, start, liftTo, stop), viaInterface(map, start, liftTo, stop),
                first(map, start, liftTo, stop);
            grid.dijkstra(start, limit, direct, nullptr);
            grid.dijkstra(start, limit, static_cast<Cartographer3DDijkstraCost&>(viaInterface), nullptr);
            literal.dijkstra(start.x, start.y, start.z, limit, first, nullptr);
            ASSERT_GT(first.visits, 0);
            ASSERT_EQ(direct.calls, first.calls) << w << "x" << h << "x" << d << " round " << round;
            ASSERT_EQ(viaInterface.calls, first.calls) << w << "x" << h << "x" << d << " round " << round;
        }
    }
}
TEST(Cartographer3DPath, IsValidAndAsCheapAsReferenceOnRandomMaps) {
    std::mt19937 rng(5);
    Cartographer3D grid(20, 20, 4);
    std::vector<Pos3D> path;
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        const TestMap map(20, 20, 4, rng, 25);
        const Pos3D start = map.randomCell(rng);
        const std::vector<int> dist = referenceDistances(map, start);
        for (int k = 0; k < 3; ++k) {
            const Pos3D goal = map.randomCell(rng);
            MapCost cost(map);
            const bool ok = grid.findPath(start, goal, cost, nullptr, path);
            const bool reachable = goal != start && map.open(goal) && dist[map.index(goal)] != INT_MAX;
            ASSERT_EQ(ok, reachable) << "round " << round << " to " << toString(goal);
            ASSERT_EQ(cost.stray, 0);
            if (!ok) {
                ASSERT_TRUE(path.empty());
                continue;
            }
            ++found;
            ASSERT_EQ(path.front(), start);
            ASSERT_EQ(path.back(), goal);
            ASSERT_EQ(walkCost(map, path, false), dist[map.index(goal)]) << "round " << round;
        }
    }
    EXPECT_GT(found, 300);  // the maps are open enough for most pairs to connect
}

TEST(Cartographer2DPath, FindPathAndFindPathToAnyAreCheapestOnRandomMaps) {
    std::mt19937 rng(6);
    Cartographer2D grid(20, 20);
    std::vector<Pos2D> path;
    for (int round = 0; round < 200; ++round) {
        const TestMap map(20, 20, 1, rng, 30);
        const Pos3D start = map.randomCell(rng);
        const std::vector<int> dist = referenceDistances(map, start, true);
        MapCost cost(map);

        const Pos3D goal = map.randomCell(rng);
        const bool ok = grid.findPath(start.x, start.y, goal.x, goal.y, cost, nullptr, path);
        ASSERT_EQ(ok, goal != start && map.open(goal) && dist[map.index(goal)] != INT_MAX)
            << "round " << round;
        if (ok) {
            ASSERT_EQ(walkCost(map, path, true), dist[map.index(goal)]) << "round " << round;
        }

        std::vector<Pos2D> goals;
        int nearest = INT_MAX;
        for (int k = 0; k < 4; ++k) {
            const Pos3D g = map.randomCell(rng);
            goals.push_back(Pos2D(g.x, g.y));
            if (g != start && map.open(g)) nearest = std::min(nearest, dist[map.index(g)]);
        }
        const bool any = grid.findPathToAny(start.x, start.y, goals, cost, nullptr, path);
        ASSERT_EQ(any, nearest != INT_MAX) << "round " << round;
        ASSERT_EQ(cost.stray, 0);
        if (!any) continue;
        ASSERT_EQ(path.front(), Pos2D(start.x, start.y));
        ASSERT_NE(std::find(goals.begin(), goals.end(), path.back()), goals.end());
        ASSERT_EQ(walkCost(map, path, true), nearest) << "round " << round;
    }
}

// A* used to stop as soon as the goal was queued, so a 12-TU diagonal door step into the goal
// beat the 8-TU way round it.
TEST(Cartographer3DPath, ReturnsCheapestPathNotFirstOneToReachGoal) {
    Cartographer3D grid(2, 2, 1);
    StepCost cost([](const Pos3D& a, const Pos3D& b) { return a.x != b.x && a.y != b.y ? 12 : 4; });
    std::vector<Pos3D> path;
    ASSERT_TRUE(grid.findPath(Pos3D(0, 0, 0), Pos3D(1, 1, 0), cost, nullptr, path));
    EXPECT_EQ(path, (std::vector<Pos3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
}

// The same early stop on one level: a 10-TU step straight into the goal beat a 3-TU detour, and
// of several goals the first queued in list order won over a nearer one.
TEST(Cartographer2DPath, ReturnsCheapestPathAndNearestGoalNotFirstOnesQueued) {
    Cartographer2D grid(3, 2);
    StepCost cost([](const Pos3D& a, const Pos3D& b) { return a.isAt(1, 0, 0) && b.isAt(0, 0, 0) ? 10 : 1; });
    std::vector<Pos2D> path;
    ASSERT_TRUE(grid.findPath(1, 0, 0, 0, cost, nullptr, path));
    EXPECT_EQ(path, (std::vector<Pos2D>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));

    std::vector<Pos2D> goals{{0, 0}, {2, 0}};
    ASSERT_TRUE(grid.findPathToAny(1, 0, goals, cost, nullptr, path));
    EXPECT_EQ(path, (std::vector<Pos2D>{{1, 0}, {2, 0}}));
}

// The flood closed a cell for good when its first route was over the limit, so a cell reached
// more cheaply another way went missing from movement ranges and placement searches.
TEST(Cartographer3DFlood, KeepsCellsWhoseFirstRouteWasOverTheLimit) {
    Cartographer3D grid(2, 2, 1);
    StepCost cost([](const Pos3D& a, const Pos3D& b) { return a.isAt(0, 0, 0) && b.isAt(1, 0, 0) ? 10 : 1; });
    grid.dijkstra(0, 0, 0, 6, cost, nullptr);
    EXPECT_EQ(cost.visits, (std::vector<Visit>{{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 2}}));
}

// The limit used to be tested against a cell's cost plus its step once more: with steps of 2 and
// a limit of 5 the cells at cost 4 were left out.
TEST(Cartographer3DFlood, VisitsEveryCellWhoseCostIsWithinTheLimit) {
    Cartographer3D grid(5, 1, 1);
    StepCost cost([](const Pos3D&, const Pos3D&) { return 2; });
    grid.dijkstra(0, 0, 0, 5, cost, nullptr);
    EXPECT_EQ(cost.visits, (std::vector<Visit>{{0, 0, 0, 0}, {1, 0, 0, 2}, {2, 0, 0, 4}}));

    cost.visits.clear();
    grid.dijkstra(2, 0, 0, 0, cost, nullptr);
    EXPECT_EQ(cost.visits, (std::vector<Visit>{{2, 0, 0, 0}}));
}

// The start cell was indexed with no bounds test (the grids start 1 x 1 x 1), and the goal went
// to the cost object unchecked: a search with an end off the grid read and wrote outside it.
TEST(Cartographer, SearchesWithAnEndOffTheGridFailWithoutAskingTheCostObject) {
    const Pos3D outside[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {-1, 0, 0},
                             {0, -1, 0}, {0, 0, -1}, {70, 70, 9}};
    Cartographer3D grid3;
    Cartographer2D grid2;
    const TestMap map(1, 1, 1);
    MapCost cost(map);
    std::vector<Pos3D> path3{{0, 0, 0}};
    std::vector<Pos2D> path2{{0, 0}};
    for (const Pos3D& p : outside) {
        EXPECT_FALSE(grid3.findPath(p, Pos3D(0, 0, 0), cost, nullptr, path3)) << toString(p);
        EXPECT_FALSE(grid3.findPath(Pos3D(0, 0, 0), p, cost, nullptr, path3)) << toString(p);
        grid3.dijkstra(p, INT_MAX, cost, nullptr);
        if (p.z != 0) continue;
        EXPECT_FALSE(grid2.findPath(p.x, p.y, 0, 0, cost, nullptr, path2));
        EXPECT_FALSE(grid2.findPath(0, 0, p.x, p.y, cost, nullptr, path2));
        std::vector<Pos2D> goals{{0, 0}, {1, 1}};
        EXPECT_FALSE(grid2.findPathToAny(p.x, p.y, goals, cost, nullptr, path2));
    }
    EXPECT_TRUE(path3.empty());
    EXPECT_TRUE(path2.empty());
    EXPECT_TRUE(cost.visits.empty());
    EXPECT_EQ(cost.calls, 0);

    // A goal off the grid is dropped from the caller's list like a refused one.
    std::vector<Pos2D> goals{{0, 0}, {1, 0}, {0, -1}};
    Cartographer2D grid(2, 1);
    const TestMap line(2, 1, 1);
    MapCost lineCost(line);
    EXPECT_TRUE(grid.findPathToAny(0, 0, goals, lineCost, nullptr, path2));
    EXPECT_EQ(goals, (std::vector<Pos2D>{{1, 0}}));
    EXPECT_EQ(lineCost.stray, 0);
}

TEST(Cartographer, TrivialAndRefusedSearchesAnswerAtOnce) {
    const TestMap map(3, 3, 2);
    TestMap walled(3, 3, 2);
    walled.price[walled.index(2, 2, 1)] = 0;
    Cartographer3D grid3(3, 3, 2);
    Cartographer2D grid2(3, 3);
    std::vector<Pos3D> path3;
    std::vector<Pos2D> path2;

    MapCost cost(map);
    EXPECT_FALSE(grid3.findPath(Pos3D(1, 1, 1), Pos3D(1, 1, 1), cost, nullptr, path3));
    EXPECT_FALSE(grid2.findPath(1, 1, 1, 1, cost, nullptr, path2));
    EXPECT_EQ(cost.calls, 0);

    MapCost refusing(walled);
    EXPECT_FALSE(grid3.findPath(Pos3D(0, 0, 0), Pos3D(2, 2, 1), refusing, nullptr, path3));
    EXPECT_EQ(refusing.calls, 1);  // the goal test only: no search
    EXPECT_TRUE(path3.empty());

    EXPECT_TRUE(grid3.findPath(Pos3D(0, 0, 0), Pos3D(1, 1, 1), cost, nullptr, path3));
    EXPECT_EQ(path3, (std::vector<Pos3D>{{0, 0, 0}, {1, 1, 1}}));
    EXPECT_TRUE(grid2.findPath(0, 0, 0, 1, cost, nullptr, path2));
    EXPECT_EQ(path2, (std::vector<Pos2D>{{0, 0}, {0, 1}}));

    // A visit that answers true ends the flood before any neighbour is asked about.
    MapCost stopping(map);
    stopping.stopAtVisit = 1;
    grid3.dijkstra(1, 1, 1, INT_MAX, stopping, nullptr);
    EXPECT_EQ(stopping.visits, (std::vector<Visit>{{1, 1, 1, 0}}));
    EXPECT_EQ(stopping.calls, 0);
}

TEST(Cartographer3DPath, TriesTheCostObjectsExtraNeighbourFirst) {
    // A lift from one end of a corridor to the other, cheaper than walking it.
    class Lift : public StepCost {
    public:
        Lift() : StepCost([](const Pos3D&, const Pos3D&) { return 5; }) {}
        bool getExtraNeighbour(int x, int, int, int& ex, int& ey, int& ez, void*) override {
            if (x != 0) return false;
            ex = 9, ey = 0, ez = 0;
            return true;
        }
    } lift;
    Cartographer3D grid(10, 1, 1);
    std::vector<Pos3D> path;
    ASSERT_TRUE(grid.findPath(Pos3D(0, 0, 0), Pos3D(9, 0, 0), lift, nullptr, path));
    EXPECT_EQ(path, (std::vector<Pos3D>{{0, 0, 0}, {9, 0, 0}}));
}

TEST(Cartographer2DPath, FindPathToAnyDropsTheStartAndRefusedGoalsFromTheCallersList) {
    TestMap map(4, 4, 1);
    map.price[map.index(3, 3, 0)] = 0;
    MapCost cost(map);
    Cartographer2D grid(4, 4);
    std::vector<Pos2D> goals{{1, 1}, {3, 3}, {0, 3}, {1, 1}, {3, 0}};
    std::vector<Pos2D> path;
    ASSERT_TRUE(grid.findPathToAny(1, 1, goals, cost, nullptr, path));
    EXPECT_EQ(goals, (std::vector<Pos2D>{{0, 3}, {3, 0}}));
    EXPECT_EQ(path.size(), 4u);

    // With one goal left it is findPath to that goal, heuristic and all.
    std::vector<Pos2D> one{{1, 1}, {3, 2}};
    std::vector<Pos2D> direct;
    ASSERT_TRUE(grid.findPathToAny(1, 1, one, cost, nullptr, path));
    ASSERT_TRUE(grid.findPath(1, 1, 3, 2, cost, nullptr, direct));
    EXPECT_EQ(path, direct);
}

// The stamps restart after 499,996 searches. A restart that left the marks in place would make
// the cells of the very first search look settled to the first search after it.
TEST(Cartographer, MarkWipeAfter499996SearchesLeavesResultsUnchanged) {
    const TestMap map(4, 4, 2);
    const TestMap walls(4, 4, 2, 0);
    Cartographer3D grid3(4, 4, 2);
    Cartographer2D grid2(4, 4);

    MapCost first(map);
    grid3.dijkstra(3, 3, 1, INT_MAX, first, nullptr);
    std::vector<Pos2D> firstPath, path;
    ASSERT_TRUE(grid2.findPath(0, 0, 3, 3, first, nullptr, firstPath));

    MapCost blocked(walls);  // refuses every step: the cheapest search there is
    for (int i = 1; i < 499996; ++i) {
        grid3.dijkstra(0, 0, 0, INT_MAX, blocked, nullptr);
        grid2.findPath(0, 0, 1, 0, first, nullptr, path);
    }

    MapCost again(map);
    grid3.dijkstra(3, 3, 1, INT_MAX, again, nullptr);
    EXPECT_EQ(again.visits, first.visits);
    ASSERT_TRUE(grid2.findPath(0, 0, 3, 3, again, nullptr, path));
    EXPECT_EQ(path, firstPath);
}

TEST(Cartographer, ResizeRebuildsTheGridForNewSizes) {
    Cartographer3D grid;
    const TestMap map(6, 5, 3);
    MapCost cost(map);
    grid.resize(6, 5, 3);
    grid.dijkstra(5, 4, 2, INT_MAX, cost, nullptr);
    EXPECT_EQ(cost.visits.size(), 90u);
    EXPECT_EQ(cost.stray, 0);
}

// Every wall pattern around the centre of a 3 x 3 level: the flood from the centre and every
// path between two corners agree with the reference, on both grids.
TEST(Cartographer, EveryWallPatternAroundACentreCellMatchesTheReference) {
    Cartographer3D grid3(3, 3, 1);
    Cartographer2D grid2(3, 3);
    std::vector<Pos3D> path3;
    std::vector<Pos2D> path2;
    const Pos3D corners[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    for (int pattern = 0; pattern < 256; ++pattern) {
        TestMap map(3, 3, 1);
        for (int i = 0, bit = 0; i < 9; ++i) {
            if (i == 4) continue;  // the centre stays open
            map.price[i] = pattern >> bit++ & 1 ? 0 : 1 + i % 3;
        }
        MapCost flood(map);
        grid3.dijkstra(1, 1, 0, INT_MAX, flood, nullptr);
        const std::vector<int> dist = referenceDistances(map, Pos3D(1, 1, 0));
        int reached = 0;
        for (const Visit& v : flood.visits) ASSERT_EQ(v.cost, dist[map.index(v.x, v.y, v.z)]) << pattern;
        for (int d : dist) reached += d != INT_MAX;
        ASSERT_EQ(static_cast<int>(flood.visits.size()), reached) << pattern;

        for (const Pos3D& a : corners)
            for (const Pos3D& b : corners) {
                MapCost cost(map);
                const std::vector<int> fromA = referenceDistances(map, a);
                const std::vector<int> straight = referenceDistances(map, a, true);
                const bool ok3 = grid3.findPath(a, b, cost, nullptr, path3);
                const bool ok2 = grid2.findPath(a.x, a.y, b.x, b.y, cost, nullptr, path2);
                ASSERT_EQ(ok3, a != b && map.open(b) && fromA[map.index(b)] != INT_MAX) << pattern;
                ASSERT_EQ(ok2, a != b && map.open(b) && straight[map.index(b)] != INT_MAX) << pattern;
                if (ok3) {
                    ASSERT_EQ(walkCost(map, path3, false), fromA[map.index(b)]) << pattern;
                }
                if (ok2) {
                    ASSERT_EQ(walkCost(map, path2, true), straight[map.index(b)]) << pattern;
                }
                ASSERT_EQ(cost.stray, 0);
            }
    }
}
