// Spawning a window's background: "FILL" on a 72 x 50 console (the combat log's size) starts
// 3,600 particles in one call (BM_SpawnFill). The engine's pool is already grown, as it is
// from a window's second opening on; only the spawn call is timed.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_targets.h"
#include "effects/particle2d.h"
#include "interface/console.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_SpawnFill(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    gameTime = 1000, frameStep = 14;
    randomGen.seed(47);
    // A frame's background wash: a drawn life, a back colour that settles towards black.
    Particle2D::ParticleData wash;
    wash.tag = "BenchWash";
    wash.lifeType = Particle2D::LIFE_CONST;
    wash.lifeBase = 350;
    wash.lifeRandom = 150;
    wash.backBlend = {COLOR_SET, XColor(0, 60, 0), 0, RATE_CONST, 0};
    wash.backShift = {COLOR_LERP, XColor(0, 0, 0), 0, RATE_LINEAR, 0.006f};
    Console window(nullptr, 72, 50, 0, 0);
    size_t spawned = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        window.spawnParticle(&wash, CONSOLE_LOC_FILL, CONSOLE_LOC_NONE, 0, 0);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        spawned = window.particles().activeCount();
        window.particles().releaseAll();
    }
    state.counters["particles"] = static_cast<double>(spawned);
    state.SetLabel("FILL on 72x50");
}
BENCHMARK(BM_SpawnFill)->UseManualTime()->Unit(benchmark::kMillisecond);
[[maybe_unused]] const int kSpawnFillTargets = registerBenchTargets({{"BM_SpawnFill", "time", 0.5, "ms"}});

}  // namespace
