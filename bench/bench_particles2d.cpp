// One 14 ms step of the interface's particle engine on a full 160 x 60 console: 10,000 still,
// glowing particles (BM_Particles2DStatic) and 5,000 particles crossing the console at 15 ms a
// cell, topped up as they leave it (BM_Particles2DMovers). The update and the render of a step
// are timed apart and reported as update_ms and render_ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_targets.h"
#include "effects/particle2d.h"
#include "effects/particle2d_engine.h"
#include "toolkit/log.h"
#include "toolkit/random.h"

namespace {

using namespace Particle2D;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 160, kHeight = 60;

class BenchConsole : public Owner {
public:
    BenchConsole() : grid(nullptr, kWidth, kHeight, 0, 0) {}
    XConsole& particleCanvas() override { return grid; }
    int getConsoleType() const override { return 0; }
    void trigger(const std::string&) override {}
    void spawnParticle(const ParticleData*, int, int, int, int) override {}
    Pos2D getConsoleLoc(int) override { return Pos2D(0, 0); }

    XConsole grid;
};

/// A glow such as a window's frame or a hover: a colour that shifts with age, a pulsing back
/// colour and a glyph that flickers.
std::unique_ptr<ParticleData> glowTemplate() {
    auto p = std::make_unique<ParticleData>();
    p->tag = "BenchGlow";
    p->lifeType = LIFE_CONST;
    p->lifeBase = 100000000;
    p->asciiType = ASCII_A_RAND;
    p->glyphs = {'+', 'x', '*', '.'};
    p->animInterval = 70;
    p->foreBlend = {COLOR_SET, XColor(255, 255, 255), 0, RATE_CONST, 0};
    p->foreShift = {COLOR_LERP, XColor(255, 0, 0), 1.0f, RATE_AGE_UP, 0};
    p->backBlend = {COLOR_ADD_ALPHA, XColor(0, 0, 160), 0.5f, RATE_OSC, 900};
    return p;
}

/// A spark crossing the console: a direction glyph and a fading colour.
std::unique_ptr<ParticleData> sparkTemplate() {
    auto p = std::make_unique<ParticleData>();
    p->tag = "BenchSpark";
    p->moveRate = MOVE_CONST;
    p->moveBase = 15;
    p->asciiType = ASCII_DIRECT;
    p->glyphs = {'|', '/', '-', '\\', '|', '/', '-', '\\'};
    p->foreBlend = {COLOR_SET, XColor(255, 220, 120), 0, RATE_CONST, 0};
    p->backBlend = {COLOR_ADD, XColor(40, 20, 0), 0, RATE_CONST, 0};
    return p;
}

void spawnSpark(Engine& engine, const ParticleData& spark) {
    const Pos2D start(randomGen.randInt(0.0f, kWidth - 1.0f), randomGen.randInt(0.0f, kHeight - 1.0f));
    Pos2D target(randomGen.randInt(0.0f, kWidth - 1.0f), randomGen.randInt(0.0f, kHeight - 1.0f));
    if (target == start) target.x = (start.x + 1) % kWidth;
    const Pos2D sub(4, 4);
    engine.getParticle()->initialize(&engine, &spark, start, sub, &target, &sub, 9);
}

/// Times one step's update and render; the iteration time is their sum.
void timedStep(benchmark::State& state, Engine& engine, double& updateMs, double& renderMs) {
    gameTime += 14;
    const auto t0 = Clock::now();
    engine.update();
    const auto t1 = Clock::now();
    engine.render();
    const auto t2 = Clock::now();
    updateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    renderMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
}

void report(benchmark::State& state, double updateMs, double renderMs, const char* label) {
    const double n = static_cast<double>(state.iterations());
    state.counters["update_ms"] = updateMs / n;
    state.counters["render_ms"] = renderMs / n;
    state.SetLabel(label);
}

void BM_Particles2DStatic(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    gameTime = 1000, frameStep = 14;
    randomGen.seed(2046);
    BenchConsole console;
    const auto glow = glowTemplate();
    Engine engine(console);
    for (int i = 0; i < 10000; ++i) {
        const Pos2D cell(i % kWidth, (i / kWidth) % kHeight);
        engine.getParticle()->initialize(&engine, glow.get(), cell, Pos2D(4, 4), nullptr, nullptr, 9);
    }
    double updateMs = 0, renderMs = 0;
    for (auto _ : state) timedStep(state, engine, updateMs, renderMs);
    report(state, updateMs, renderMs, "10000 particles on 160x60");
}
BENCHMARK(BM_Particles2DStatic)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Particles2DMovers(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    gameTime = 1000, frameStep = 14;
    randomGen.seed(2046);
    BenchConsole console;
    const auto spark = sparkTemplate();
    Engine engine(console);
    constexpr size_t kMovers = 5000;
    double updateMs = 0, renderMs = 0;
    for (auto _ : state) {
        // Sparks that left the console are replaced outside the timed step.
        while (engine.activeCount() < kMovers) spawnSpark(engine, *spark);
        timedStep(state, engine, updateMs, renderMs);
    }
    report(state, updateMs, renderMs, "5000 movers at 15 ms a cell on 160x60");
}
BENCHMARK(BM_Particles2DMovers)->UseManualTime()->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int kParticles2DTargets = registerBenchTargets({
    {"BM_Particles2DStatic", "update_ms", 1.5, "ms"},
    {"BM_Particles2DStatic", "render_ms", 2, "ms"},
    {"BM_Particles2DMovers", "time", 2, "ms"},  // update and render of a step
});

}  // namespace
