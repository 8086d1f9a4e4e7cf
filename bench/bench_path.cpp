// Path search is on every unit move, the movement-range cache, the AI's goal search and ability
// placement: these keep its cost in view on a full-sized battle map (60 x 60 x 6), next to the
// first version's flood that found improved heap entries by scanning the heap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "literal_flood.h"
#include "path_bench_map.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 6;

// Arguments: percent of walls, cost limit (-1: none), prices (0: terrain mix, 1: 1 to 12).
void floodArgs(benchmark::internal::Benchmark* b) {
    for (int prices : {0, 1})
        for (int walls : {0, 30})
            for (int limit : {-1, 60}) b->Args({walls, limit, prices});
    b->ArgNames({"walls%", "limit", "prices"});
}

BenchMap floodMap(const benchmark::State& state) {
    return BenchMap(kW, kH, kD, static_cast<int>(state.range(0)), 1,
                    state.range(2) == 0 ? Prices::TerrainMix : Prices::OneToTwelve);
}

/// Names the price model in the label, so that a result line says which map it ran on.
std::string floodLabel(const benchmark::State& state, const char* what) {
    return std::string(what) + (state.range(2) == 0 ? ", terrain mix" : ", prices 1-12");
}

int limitOf(const benchmark::State& state) {
    return state.range(1) < 0 ? INT_MAX : static_cast<int>(state.range(1));
}

// One flood of a kind over and over on the same map.
template <class Flood>
void runFlood(benchmark::State& state, const char* label) {
    const BenchMap map = floodMap(state);
    Flood grid(kW, kH, kD);
    BenchCost cost(map);
    for (auto _ : state) {
        cost.visits = 0;
        grid.dijkstra(kW / 2, kH / 2, 0, limitOf(state), cost, nullptr);
        benchmark::DoNotOptimize(cost.visits);
    }
    state.counters["cells"] = cost.visits;
    state.SetLabel(floodLabel(state, label));
}

void BM_Flood3D(benchmark::State& state) {
    runFlood<Cartographer3D>(state, "60x60x6");
}
BENCHMARK(BM_Flood3D)->Apply(floodArgs)->Unit(benchmark::kMicrosecond);

void BM_Flood3DLiteral(benchmark::State& state) {
    runFlood<LiteralFlood3D>(state, "60x60x6, heap scanned to improve");
}
BENCHMARK(BM_Flood3DLiteral)->Apply(floodArgs)->Unit(benchmark::kMicrosecond);

// Both floods on the same map, timed side by side: "ratio" is literal time / our time, and
// "same" is 1 when both visited the same cells at the same costs.
void BM_Flood3DLiteralRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const BenchMap map = floodMap(state);
    Cartographer3D grid(kW, kH, kD);
    LiteralFlood3D literal(kW, kH, kD);
    BenchCost ours(map), theirs(map);
    double oursSeconds = 0, literalSeconds = 0;
    constexpr int kOursPerRound = 20;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kOursPerRound; ++i)
            grid.dijkstra(kW / 2, kH / 2, 0, limitOf(state), ours, nullptr);
        const auto t1 = Clock::now();
        literal.dijkstra(kW / 2, kH / 2, 0, limitOf(state), theirs, nullptr);
        const auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count() / kOursPerRound;
        literalSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursSeconds / rounds * 1e6;
    state.counters["literal_us"] = literalSeconds / rounds * 1e6;
    state.counters["ratio"] = literalSeconds / oursSeconds;
    state.counters["same"] = ours.distance == theirs.distance ? 1 : 0;
    state.SetLabel(floodLabel(state, "60x60x6"));
}
BENCHMARK(BM_Flood3DLiteralRatio)->Apply(floodArgs)->Iterations(5)->Unit(benchmark::kMillisecond);

// Arguments: percent of walls; 1 when the goal is walled in (the search exhausts the map).
void BM_AStar3D(benchmark::State& state) {
    BenchMap map(kW, kH, kD, static_cast<int>(state.range(0)));
    map.carveCorridor();
    const bool unreachable = state.range(1) != 0;
    if (unreachable) {
        for (int x = kW - 2; x < kW; ++x)
            for (int y = kH - 2; y < kH; ++y)
                for (int z = kD - 2; z < kD; ++z) map.at(x, y, z) = 0;
        map.at(kW - 1, kH - 1, kD - 1) = 4;
    }
    Cartographer3D grid(kW, kH, kD);
    BenchCost cost(map);
    std::vector<Pos3D> path;
    bool found = false;
    for (auto _ : state) {
        found = grid.findPath(0, 0, 0, kW - 1, kH - 1, kD - 1, cost, nullptr, path);
        benchmark::DoNotOptimize(found);
    }
    state.counters["steps"] = static_cast<double>(path.size());
    state.SetLabel(std::string("60x60x6 corner to corner") + (found ? "" : ", no path"));
}
BENCHMARK(BM_AStar3D)
    ->Args({0, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->ArgNames({"walls%", "walled_goal"})
    ->Unit(benchmark::kMicrosecond);

void BM_AStar2D(benchmark::State& state) {
    BenchMap map(kW, kH, 1, static_cast<int>(state.range(0)));
    map.carveCorridor();
    Cartographer2D grid(kW, kH);
    BenchCost cost(map);
    std::vector<Pos2D> path;
    for (auto _ : state) benchmark::DoNotOptimize(grid.findPath(0, 0, kW - 1, kH - 1, cost, nullptr, path));
    state.counters["steps"] = static_cast<double>(path.size());
    state.SetLabel("60x60 corner to corner");
}
BENCHMARK(BM_AStar2D)->Arg(0)->Arg(30)->ArgName("walls%")->Unit(benchmark::kMicrosecond);

}  // namespace
