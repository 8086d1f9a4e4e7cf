// The combat log window scrolling a log of 10,000 lines by pages, wheel steps and single lines
// (BM_CombatLogScroll, one scroll an iteration, particle updates not included), and one frame of
// the unit profile's opening with the shipped interface particles (BM_ProfileFadeFrame: the
// window's fill, about 4,700 particles, updated and drawn; a new window once one has opened).

#include <benchmark/benchmark.h>

#include <string>

#include "bench_records.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "game/combat_log_window.h"
#include "game/profile_window.h"
#include "headless_engine.h"
#include "interface/message_log.h"
#include "toolkit/game_time.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

void BM_CombatLogScroll(benchmark::State& state) {
    XRoot& root = headlessRoot();
    combatLog.clear();
    for (int i = 0; i < 10000; ++i)
        combatLog.add(
            makeRawMessage("Line " + std::to_string(i) + ": a unit of the squad moves a step north."));
    auto* window = new CCombatLog(&root);
    CCombatLogMsgs* list = window->getMessages();
    list->open(-1);
    // Up and down again around the newest lines: pages, the wheel and single lines.
    const int scrolls[] = {CMD_LOG_PGUP, CMD_LOG_PGUP,     CMD_LOG_UP,   CMD_LOG_SCROLLUP,
                           CMD_LOG_DOWN, CMD_LOG_SCROLLDN, CMD_LOG_PGDN, CMD_LOG_PGDN};
    size_t i = 0;
    for (auto _ : state) {
        XTreeHold hold;  // as the input walk holds the tree
        list->input(Command(scrolls[i++ % 8]));
    }
    benchmark::DoNotOptimize(list->getLastIndex());
    root.removeChild(window);
    combatLog.clear();
    minilogLog.clear();
}
BENCHMARK(BM_CombatLogScroll)->Unit(benchmark::kMicrosecond);

void BM_ProfileFadeFrame(benchmark::State& state) {
    XRoot& root = headlessRoot();
    Particle2D::clearParticles();
    if (!Particle2D::loadParticles(std::string(VANGUARD_SOURCE_DIR) +
                                   "/content/core/interface/particles2D.xt")) {
        state.SkipWithError("the interface particles did not load");
        return;
    }
    Particle2D::processParticles();
    static Handle<Entity> unit = [] {
        RaceData* race = addRecord(raceCompendium, "BenchProfRace");
        race->size = 1;
        race->standingHeight = 9;
        race->anatomy = addRecord(anatomyCompendium, "BenchProfAnatomy");
        race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        EntityData* kind = addRecord(entityCompendium, "BenchProfUnit");
        kind->name = "Ranger";
        kind->race = race;
        kind->attributes.fill(IntRange(120, 120));
        return WorldFactories::createEntity(kind);
    }();
    CProfile* window = nullptr;
    for (auto _ : state) {
        if (!window || window->getState() != CONSOLE_OPENING) {
            state.PauseTiming();
            if (window) root.removeChild(window);
            window = showProfile(unit, &root);
            state.ResumeTiming();
            if (!window) break;
        }
        gameTime += frameStep;
        window->update();
        window->render();
    }
    if (window) root.removeChild(window);
    Particle2D::clearParticles();
}
BENCHMARK(BM_ProfileFadeFrame)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int kUnitWindowTargets = registerBenchTargets({
    {"BM_CombatLogScroll", "time", 50, "us"},  // one scroll
    {"BM_ProfileFadeFrame", "time", 2, "ms"},  // one frame
});

}  // namespace
