// Our path searches against libtcod's (TCOD_path_compute for A*, TCOD_dijkstra_compute for the
// flood) on the same 60 x 60 maps. Built only where libtcod is installed; it links the toolkit
// and libtcod, nothing of the game above the toolkit.
//
// How the pairing is kept fair: both sides search the very same graph and pay for the same
// questions.
// - Same map and costs: one grid of cells, 30% walls at random, the others priced 2, 4 or 6 to
//   enter. A straight step costs the price of the cell entered; a diagonal step 1.5 times that
//   (exact, as prices are even). libtcod gets the straight price from its cost callback and
//   applies its diagonal factor 1.5 itself; ours gets both from its cost object.
// - Same neighbourhood: 8 neighbours for A* and the flood (ours: Cartographer3D on a map one
//   level deep, so its 18 off-level candidates fail the bounds test, a cost we carry and
//   libtcod does not); 4 neighbours for the one-level A* (ours: Cartographer2D; libtcod:
//   diagonal factor 0, which forbids diagonal steps).
// - Same callback work: libtcod calls a C function per step, ours a virtual function; both
//   read the same price array. Our flood also stores each cell's distance through its visit
//   callback, as libtcod stores its distances internally.
// - Same answers checked: the flood's distances must agree cell by cell and the paths must cost
//   the same; any difference is printed and fails the run.
// Each search runs in many short rounds that alternate between the sides; the best round of
// each side is reported, in CPU time of the thread.

#include <libtcod/path.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "../path_bench_map.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"

namespace {

constexpr int kSize = 60;

BenchMap makeMap(unsigned seed) {
    BenchMap map(kSize, kSize, 1, 30, seed);
    std::mt19937 rng(seed + 100);
    for (auto& p : map.price)
        if (p) p = static_cast<uint8_t>(2 * (1 + rng() % 3));
    map.carveCorridor();
    map.at(kSize / 2, kSize / 2, 0) = 4;
    return map;
}

float tcodCost(int, int, int xTo, int yTo, void* user) {
    const auto* map = static_cast<const BenchMap*>(user);
    return static_cast<float>(map->price[map->index(xTo, yTo, 0)]);  // 0: not walkable
}

/// CPU time of this thread in microseconds: a busy machine that takes the core away for a
/// while does not count against the side that happened to be running.
double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

/// Best time of one call of each search, in microseconds, over many short rounds that
/// alternate between the two sides, so both meet the same conditions.
std::pair<double, double> bestMicros(const std::function<void()>& ours, const std::function<void()>& theirs,
                                     int calls) {
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < 40; ++round)
        for (int side = 0; side < 2; ++side) {
            const auto& search = side == 0 ? ours : theirs;
            const double t0 = threadMicros();
            for (int i = 0; i < calls; ++i) search();
            best[side] = std::min(best[side], (threadMicros() - t0) / calls);
        }
    return {best[0], best[1]};
}

template <typename P>
double pathCost(const BenchMap& map, const std::vector<P>& path) {
    double total = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const bool diagonal = path[i].x != path[i - 1].x && path[i].y != path[i - 1].y;
        total += map.price[map.index(path[i].x, path[i].y, 0)] * (diagonal ? 1.5 : 1.0);
    }
    return total;
}

std::vector<Pos2D> tcodPath(TCOD_path_t path, int x1, int y1) {
    std::vector<Pos2D> out{Pos2D(x1, y1)};
    for (int i = 0; i < TCOD_path_size(path); ++i) {
        int x = 0, y = 0;
        TCOD_path_get(path, i, &x, &y);
        out.push_back(Pos2D(x, y));
    }
    return out;
}

int failures = 0;

void report(const char* name, double ours, double theirs, bool same, const char* check) {
    std::printf("%-34s ours %9.1f us   libtcod %9.1f us   libtcod/ours %5.2fx   %s %s\n", name, ours, theirs,
                theirs / ours, check, same ? "agree" : "DIFFER");
    if (!same) ++failures;
    if (ours > theirs) {
        std::printf("  ours is slower here\n");
        ++failures;
    }
}

}  // namespace

int main() {
    std::printf("60x60 maps, 30%% walls, cells priced 2/4/6, diagonal steps x1.5\n");
    for (unsigned seed : {1u, 2u}) {
        const BenchMap map = makeMap(seed);
        BenchCost cost(map);
        std::printf("map %u\n", seed);

        // Flood of the whole map from its centre, 8 neighbours.
        {
            Cartographer3D grid(kSize, kSize, 1);
            TCOD_dijkstra_t dijkstra =
                TCOD_dijkstra_new_using_function(kSize, kSize, tcodCost, const_cast<BenchMap*>(&map), 1.5f);
            const auto [ours, theirs] =
                bestMicros([&] { grid.dijkstra(kSize / 2, kSize / 2, 0, INT_MAX, cost, nullptr); },
                           [&] { TCOD_dijkstra_compute(dijkstra, kSize / 2, kSize / 2); }, 30);
            bool same = true;
            for (int x = 0; x < kSize; ++x)
                for (int y = 0; y < kSize; ++y) {
                    const int d = cost.distance[map.index(x, y, 0)];
                    const float t = TCOD_dijkstra_get_distance(dijkstra, x, y);
                    if (d >= 0 && std::fabs(t - static_cast<float>(d)) > 0.01f) same = false;
                    if (d < 0 && t >= 0.0f && !(x == kSize / 2 && y == kSize / 2)) same = false;
                }
            report("flood, whole map (8 neighbours)", ours, theirs, same, "distances");
            TCOD_dijkstra_delete(dijkstra);
        }

        // A* corner to corner, 8 neighbours.
        {
            Cartographer3D grid(kSize, kSize, 1);
            TCOD_path_t path =
                TCOD_path_new_using_function(kSize, kSize, tcodCost, const_cast<BenchMap*>(&map), 1.5f);
            std::vector<Pos3D> ourPath;
            const auto [ours, theirs] =
                bestMicros([&] { grid.findPath(0, 0, 0, kSize - 1, kSize - 1, 0, cost, nullptr, ourPath); },
                           [&] { TCOD_path_compute(path, 0, 0, kSize - 1, kSize - 1); }, 30);
            const double a = pathCost(map, ourPath), b = pathCost(map, tcodPath(path, 0, 0));
            std::printf("  path costs: ours %.1f, libtcod %.1f\n", a, b);
            report("A*, corner to corner (8)", ours, theirs, !ourPath.empty() && a <= b, "path cost");
            TCOD_path_delete(path);
        }

        // A* corner to corner on one level, 4 neighbours.
        {
            Cartographer2D grid(kSize, kSize);
            TCOD_path_t path =
                TCOD_path_new_using_function(kSize, kSize, tcodCost, const_cast<BenchMap*>(&map), 0.0f);
            std::vector<Pos2D> ourPath;
            const auto [ours, theirs] =
                bestMicros([&] { grid.findPath(0, 0, kSize - 1, kSize - 1, cost, nullptr, ourPath); },
                           [&] { TCOD_path_compute(path, 0, 0, kSize - 1, kSize - 1); }, 30);
            const double a = pathCost(map, ourPath), b = pathCost(map, tcodPath(path, 0, 0));
            std::printf("  path costs: ours %.1f, libtcod %.1f\n", a, b);
            report("A*, corner to corner (4)", ours, theirs, !ourPath.empty() && a <= b, "path cost");
            TCOD_path_delete(path);
        }
    }
    std::printf("%s\n", failures ? "FAILED" : "ours is never slower and finds the same answers");
    return failures ? 1 : 0;
}
