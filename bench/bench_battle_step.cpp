// The worst update step of whole battles: the Exodus and Area 51 battles of fixed seeds on the
// shipped content, every side played by the computer (the squad by the unit AI as well), no
// cheats, the view on the squad's side as in the game. Each Battle::update() is timed on the
// thread's processor clock (a busy machine preempting the run does not count), as the battle
// tool's sweep times it; the game steps the battle once per 14 ms frame, so no step may take
// longer.
//   BM_BattleStepWorst  worst_ms: the slowest step of both battles; steps: how many were played.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "../tools/headless_hooks.h"
#include "battlescape/battle.h"
#include "bench_targets.h"
#include "data/data_loaders.h"
#include "effects/particle3d_engine.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/ai/faction_ai_driver.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

/// The battles played: mode and seed.
struct PlayedBattle {
    int mode;
    int seed;
};
constexpr PlayedBattle kBattles[] = {{GAME_EXODUS, 3}, {GAME_AREA51, 2}};
/// Rounds played at most of each battle, to keep the run short (and in a smoke pass).
constexpr int kRounds = 12;
constexpr int kSmokeRounds = 2;
/// A battle not over after this many steps stops there (a side's turn of paced walks in view
/// takes a few thousand).
constexpr long kMostSteps = 400000;
constexpr int kFrameMs = 14;

Faction* viewedSide = nullptr;
int closeAsked = -1;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// The squad played by the computer, as the battle tool's --squad ai does.
void giveSquadAI(Battle& battle) {
    Faction* squad = battle.getFaction(0).get();
    if (!squad) return;
    if (!squad->isAIControlled()) squad->setAIDriver(std::make_unique<FactionAIDriver>(squad->getHandle()));
    for (Handle<Entity> h : squad->getMembers())
        if (Entity* unit = h.get(); unit && !unit->hasAI()) unit->setAI(std::make_unique<EntityAI>(h));
}

/// The shipped content and the headless hooks for one benchmark; everything is put back after it.
class ShippedBattles {
public:
    ShippedBattles() : previous(fs::current_path()), hooks(battleHooks) {
        JLog::setFileName((fs::temp_directory_path() / "vanguard-bench-battle-step.log").string());
        JLog::setMinLevel(LOG_FATAL + 1);
        fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
        dataFolder = "data";
        buildNamedColors();
        registerDatasetLoaders();
        loaded = DataLoaders::loadDataset();
        installHeadlessBattleHooks();
        battleHooks.getFocusFaction = [] { return viewedSide; };
        battleHooks.setFocusFaction = [](Faction* side) { viewedSide = side; };
        battleHooks.isEntityVisible = [](const Entity& unit) {
            return !viewedSide || unit.getFaction().get() == viewedSide ||
                   viewedSide->canSee(unit.getOrigin());
        };
        battleHooks.isPosVisible = [](const Pos3D& p) { return !viewedSide || viewedSide->canSee(p); };
        battleHooks.closeWithRequest = [](int request) { closeAsked = request; };
    }
    ~ShippedBattles() {
        clearDatasetRecords();
        battleHooks = hooks;
        resetSettings();
        fs::current_path(previous);
    }
    ShippedBattles(const ShippedBattles&) = delete;
    ShippedBattles& operator=(const ShippedBattles&) = delete;

    /// Plays the battle to its end or the round cap; the worst step's milliseconds, or -1 when
    /// the battle did not set up.
    static double playWorstStep(const PlayedBattle& played, long& steps) {
        gameMode = played.mode;
        cheatMode = false;
        randomGen.seed(static_cast<uint32_t>(played.seed));
        clockSeedSource = [seed = played.seed] { return seed; };
        closeAsked = -1;
        createParticleEngines();
        auto battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(played.mode);
        double worst = -1;
        if (battle->initialize(size.x, size.y, size.z)) {
            worst = 0;
            viewedSide = battle->getFaction(0).get();
            giveSquadAI(*battle);
            frameStep = kFrameMs;
            const int rounds = benchSmokePass() ? kSmokeRounds : kRounds;
            for (long step = 0; step < kMostSteps && closeAsked < 0 && battle->getRound() <= rounds; ++step) {
                gameTime += kFrameMs;
                const double t0 = threadMs();
                battle->update();
                worst = std::max(worst, threadMs() - t0);
                ++steps;
                if (battle->getCurrentFactionIndex() == 0 && battle->getPhase() < PHASE_FACTION_ACTS)
                    giveSquadAI(*battle);
            }
        }
        deleteParticleEngines();
        if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        viewedSide = nullptr;
        return worst;
    }

    bool loaded = false;

private:
    fs::path previous;
    BattleHooks hooks;
};

void BM_BattleStepWorst(benchmark::State& state) {
    ShippedBattles content;
    if (!content.loaded) {
        state.SkipWithError("the shipped content did not load");
        return;
    }
    double worst = 0;
    long steps = 0;
    for (auto _ : state)
        for (const PlayedBattle& played : kBattles) {
            const double ms = ShippedBattles::playWorstStep(played, steps);
            if (ms < 0) {
                state.SkipWithError("a battle did not set up");
                return;
            }
            worst = std::max(worst, ms);
        }
    state.counters["worst_ms"] = worst;
    state.counters["steps"] = static_cast<double>(steps);
    state.SetLabel(
        "Exodus seed 3, Area 51 seed 2, 12 rounds, computer against computer; target: worst_ms <= 14");
}
BENCHMARK(BM_BattleStepWorst)->Iterations(1)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int kBattleStepTargets =
    registerBenchTargets({{"BM_BattleStepWorst", "worst_ms", 14, "ms"}});

}  // namespace
