// Sight on a shipped battle map: the Exodus battle of one seed, set up from the game's content with
// every unit of its roster, the game's sight against the literal version (literal_sight.h):
//   BM_UnitStepSight          one unit steps to a free cell beside it and back: its view and every
//                             side's spotting after each step;
//   BM_RecomputeVisionExodus  every side's vision after each unit turned one step on the spot.
// The "Ratio" benchmarks play the same steps through both versions, each on a fresh battle, and
// report literal time / game time as "ratio".

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "../tools/headless_hooks.h"
#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "literal_sight.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSeed = 1;

/// The shipped content and the headless tools' hooks (the game's rules: a worn suit changes the
/// view range), set for one benchmark and put away after it (other benchmarks build datasets of
/// their own).
class ShippedContent {
public:
    ShippedContent() : previous(fs::current_path()), hooks(battleHooks) {
        JLog::setMinLevel(LOG_FATAL + 1);
        fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
        dataFolder = "data";
        buildNamedColors();
        registerDatasetLoaders();
        loaded = DataLoaders::loadDataset();
        if (loaded) installHeadlessBattleHooks();
    }
    ~ShippedContent() {
        clearDatasetRecords();
        battleHooks = hooks;
        resetSettings();
        fs::current_path(previous);
    }
    ShippedContent(const ShippedContent&) = delete;
    ShippedContent& operator=(const ShippedContent&) = delete;

    bool loaded = false;

private:
    fs::path previous;
    BattleHooks hooks;
};

/// The Exodus battle of the seed, set up as a new game sets it up, and taken down at the end.
class ExodusBattle {
public:
    ExodusBattle() {
        gameMode = GAME_EXODUS;
        clockSeedSource = [] { return kSeed; };
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(GAME_EXODUS);
        ready = battle->initialize(size.x, size.y, size.z);
        for (Handle<Faction> h : battle->factions)
            if (Faction* side = h.get())
                for (Handle<Entity> m : side->getMembers())
                    if (m.get()) units.push_back(m);
    }
    ~ExodusBattle() {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
    }
    ExodusBattle(const ExodusBattle&) = delete;
    ExodusBattle& operator=(const ExodusBattle&) = delete;

    /// The first unit standing on one level with a free cell beside it, and that cell.
    bool findStepper(Handle<Entity>& who, Pos3D& to) const {
        for (Handle<Entity> h : units) {
            Entity* unit = h.get();
            if (!unit || !unit->isSingleLevel() || !unit->getBodyItems().empty()) continue;
            const Pos3D from = unit->getOrigin();
            for (int d = 0; d < 8; ++d) {
                const Pos3D p(from.x + facingVectors[d].x, from.y + facingVectors[d].y, from.z);
                if (unit->fitsInMap(p) && !unit->isBlockedAt(p) && !unit->isOccupiedAt(p) &&
                    !unit->isFootprintEmpty(p)) {
                    who = h;
                    to = p;
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<Battle> battle;
    std::vector<Handle<Entity>> units;
    bool ready = false;
};

/// Seconds per step of `steps` steps of one unit there and back, each with its view and every
/// side's spotting.
template <bool Literal>
double timeUnitSteps(int steps) {
    ExodusBattle world;
    Handle<Entity> who;
    Pos3D there;
    if (!world.ready || !world.findStepper(who, there)) return -1;
    Entity& unit = *who.get();
    const Pos3D here = unit.getOrigin();
    double seconds = 0;
    for (int i = 0; i < steps; ++i) {
        unit.changePos(i % 2 == 0 ? there : here, true);
        const auto t0 = Clock::now();
        if constexpr (Literal)
            LiteralSight::updateFOV(unit, true, false);
        else
            unit.updateFOV(true, false);
        world.battle->updateVision();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return seconds / steps;
}

/// Seconds per full recompute of every side's vision, each after every unit turned one step.
template <bool Literal>
double timeRecompute(int rounds) {
    ExodusBattle world;
    if (!world.ready) return -1;
    double seconds = 0;
    for (int i = 0; i < rounds; ++i) {
        for (Handle<Entity> h : world.units)
            if (Entity* unit = h.get()) unit->setFacing((unit->getFacing() + 1) % 8);
        const auto t0 = Clock::now();
        if constexpr (Literal)
            LiteralSight::recomputeVision(*world.battle);
        else
            world.battle->recomputeVision();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return seconds / rounds;
}

/// Runs both versions and reports their times per step and the ratio.
template <double (*Game)(int), double (*Literal)(int)>
void runRatio(benchmark::State& state, int rounds, const char* label) {
    ShippedContent content;
    if (!content.loaded) {
        state.SkipWithError("the shipped content did not load");
        return;
    }
    double ours = 0, literal = 0;
    for (auto _ : state) {
        const double g = Game(rounds), l = Literal(rounds);
        if (g < 0 || l < 0) {
            state.SkipWithError("the Exodus battle did not set up, or no unit can step");
            return;
        }
        ours += g;
        literal += l;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_ms"] = ours / n * 1e3;
    state.counters["literal_ms"] = literal / n * 1e3;
    state.counters["ratio"] = literal / ours;
    state.SetLabel(label);
}

void BM_UnitStepSight(benchmark::State& state) {
    runRatio<timeUnitSteps<false>, timeUnitSteps<true>>(state, 200,
                                                        "Exodus seed 1, every unit; target: ratio >= 5");
}
BENCHMARK(BM_UnitStepSight)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RecomputeVisionExodus(benchmark::State& state) {
    runRatio<timeRecompute<false>, timeRecompute<true>>(state, 16,
                                                        "Exodus seed 1, every unit; target: ratio >= 5");
}
BENCHMARK(BM_RecomputeVisionExodus)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
