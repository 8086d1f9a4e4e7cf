// The map of an area mode for one seed: the slot grid (roads, pool, shuffle, facings) and the
// copying and turning of every slot's area from a plain area file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "missions/maps/area_maps.h"
#include "toolkit/random.h"
#include "world/settings.h"

namespace {

/// A plain area file of the mode's size in the temporary folder; its keys do not matter here.
std::string plainAreaFile(int n, int types, int levels) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vanguard_bench_areas_" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".xt"))
            .string();
    std::ofstream out(path);
    out << "areas\n";
    for (int line = 0; line < n * levels; ++line)
        out << std::string(static_cast<size_t>(2 * n * types), '.') << '\n';
    return path;
}

void BM_MapGen(benchmark::State& state, int mode) {
    const bool arrp = mode == GAME_ARRP;
    const int n = arrp ? 15 : 12, types = arrp ? 12 : 19, levels = arrp ? 4 : 6;
    const std::string path = plainAreaFile(n, types, levels);
    Matrix3D<int> cells(60, 60, levels), props(60, 60, levels);
    int seed = 1;
    for (auto _ : state) {
        randomGen.seed(seed++);
        resetCrtRand();
        AreaSlots slots;
        Pos2D evac;
        std::vector<Pos3D> evacCells;
        const bool chosen = arrp ? chooseArrpAreas(slots) : chooseExodusAreas(slots, evac, evacCells, 60, 60);
        benchmark::DoNotOptimize(chosen && copyAreas(path, n, types, slots, cells, props, "BM_MapGen"));
    }
    std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(BM_MapGen, arrp, GAME_ARRP)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MapGen, exodus, GAME_EXODUS)->Unit(benchmark::kMicrosecond);

}  // namespace
