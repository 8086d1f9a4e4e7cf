// The map of an area mode for one seed: the slot grid (roads, pool, shuffle, facings) and the
// copying and turning of every slot's area from a plain area file. The Cataclysm map: the shipped
// area file read, laid out and its blueprints stamped, and a worst case whose random pool can
// place nothing until the backup fill takes over.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "missions/maps/area_maps.h"
#include "missions/maps/cataclysm_layout.h"
#include "toolkit/log.h"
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

/// Every step of the game's Cataclysm map but finding the ground types: the area file, the
/// layout with a first road always, further roads often and now and then a 3 x 3 area, and the
/// stamping.
void mapGenCataclysm(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    const std::string maps = std::string(VANGUARD_SOURCE_DIR) + "/content/data/maps/";
    Matrix3D<int> cells(60, 60, 4), props(60, 60, 4);
    int seed = 1;
    for (auto _ : state) {
        randomGen.seed(seed++);
        CataclysmMap map;
        const bool built = loadCataclysmAreas(maps + "cataclysm_areas.xt") &&
                           layOutCataclysmMap(map, {100, 60, 40}, {70, 30, 0, 0, 0}) &&
                           stampCataclysmBlueprints(maps + "cataclysm_blueprints.xm", map, cells, props);
        if (!built) state.SkipWithError("the shipped Cataclysm map did not build");
        benchmark::DoNotOptimize(built);
    }
}

void BM_MapGen(benchmark::State& state, int mode) {
    if (mode == GAME_CATACLYSM) return mapGenCataclysm(state);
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
BENCHMARK_CAPTURE(BM_MapGen, cataclysm, GAME_CATACLYSM)->Unit(benchmark::kMicrosecond);

/// Group members whose core never fits anywhere and a corner area that runs out of corners: the
/// random fill runs all its tries before the backup fill.
void BM_CataclysmWorstCase(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vanguard_bench_cataclysm_" + std::to_string(::getpid()) + ".xt"))
                                 .string();
    {
        std::ofstream out(path);
        for (int k = 0; k < 7; ++k)
            out << "Road" << k << " 1X1 0 0 - 0 - 0 NONE NONE 0 - - NONE 0 0 0 0 0 0 0\n";
        out << "Backup 1X1 0 0 - 0 - 0 NONE NONE 0 - - RANDOM 0 0 0 0 0 0 1\n"
               "Core 1X1 0 1 - 1 - 0 ALWAYS NEVER 1 g - NONE 0 0 0 0 0 0 0\n"
               "MemberA 1X1 0 36 - 10 - 0 NONE NONE 0 g - RANDOM 0 0 0 0 0 0 0\n"
               "MemberB 1X1 0 36 - 10 - 1 NONE NONE 0 g - ROAD 0 0 0 0 0 0 0\n"
               "Corner 1X1 0 36 - 2 - 0 ALWAYS NONE 0 - - RANDOM 0 0 0 0 0 0 0\n";
    }
    if (!loadCataclysmAreas(path)) state.SkipWithError("the worst-case area file did not load");
    int seed = 1;
    for (auto _ : state) {
        randomGen.seed(seed++);
        CataclysmMap map;
        benchmark::DoNotOptimize(layOutCataclysmMap(map, {100, 100, 0}, {}));
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_CataclysmWorstCase)->Unit(benchmark::kMillisecond);

}  // namespace
