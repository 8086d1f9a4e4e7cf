// A whole headless set-up of a new battle on the shipped content: the mode's map, its roster
// with the spawners, then light and vision for every unit, under the headless tools' hooks (the
// game's rules: a worn suit changes the view range).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "../tools/headless_hooks.h"
#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

void BM_SetUp(benchmark::State& state, int mode) {
    const fs::path previous = fs::current_path();
    fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
    dataFolder = "data";
    buildNamedColors();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset()) {
        state.SkipWithError("the datasets did not load");
        fs::current_path(previous);
        return;
    }
    const BattleHooks hooks = battleHooks;
    installHeadlessBattleHooks();
    gameMode = mode;
    int seed = 1;
    for (auto _ : state) {
        const int s = seed++;
        clockSeedSource = [s] { return s; };
        auto battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(mode);
        benchmark::DoNotOptimize(battle->initialize(size.x, size.y, size.z));
        state.PauseTiming();
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        state.ResumeTiming();
    }
    clearDatasetRecords();
    battleHooks = hooks;
    resetSettings();
    fs::current_path(previous);
}

BENCHMARK_CAPTURE(BM_SetUp, sandbox, GAME_SANDBOX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetUp, arrp, GAME_ARRP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetUp, area51, GAME_AREA51)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetUp, exodus, GAME_EXODUS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetUp, cataclysm, GAME_CATACLYSM)->Unit(benchmark::kMillisecond);

}  // namespace
