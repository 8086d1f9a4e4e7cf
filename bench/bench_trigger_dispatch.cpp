// The cost of raising ability events: 200 units holding 0 to 6 movement abilities without
// effects, at random places on a 60 x 60 x 4 battle map. BM_TriggerDispatchMiss raises an event
// whose trigger type the unit does not hold (ns per call); BM_TriggerDispatchStep raises, for
// 10,000 random steps, the events of one step as the movement code does (the mover's MOVE,
// then the passes over its neighbours), reported as us per step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "abilities/ability_hooks.h"
#include "abilities/special_ability.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

// All 200 units stand on level 0, which has 3,600 cells. A unit away from the edge thus has about
// 8 * 199 / 3,599 = 0.44 neighbours on average, so many steps raise the MOVE event alone.
constexpr int kSide = 60, kLevels = 4, kUnits = 200, kSteps = 10000;

/// The movement triggers the abilities are drawn from.
const int kStepTriggers[] = {SA_TRIGGER_MOVE, SA_TRIGGER_E_MOV_BY_E1, SA_TRIGGER_E_MOV_BY_E2,
                             SA_TRIGGER_E_MOV_BYTHIS_E1, SA_TRIGGER_E_MOV_BYTHIS_E2};

// Owns the floor, race and unit kinds that the global map and the units point to, so it must
// outlive both. Only one Scene can exist at a time, since its constructor and destructor clear the
// global map and ability compendium.
struct Scene {
    CellData floor;
    RaceData race;
    std::vector<std::unique_ptr<EntityData>> kinds;
    std::vector<Handle<Entity>> units;

    Scene() {
        JLog::setMinLevel(LOG_ERROR);
        installAbilityHooks();
        // A fixed seed gives both benchmarks the same units, abilities and places in every run.
        randomGen.seed(35);
        // Leaves exactly the five abilities made below, at indexes 0 to 4 in the order of
        // kStepTriggers. The random picks further down count on that range.
        specialAbilityCompendium.clear();
        for (int t : kStepTriggers) {
            auto a = std::make_unique<SpecialAbilityData>();
            a->id = static_cast<int>(specialAbilityCompendium.size());
            a->tag = a->name = "Step" + std::to_string(t);
            a->triggerType = t;
            specialAbilityCompendium.push_back(std::move(a));
        }
        floor.tag = floor.name = "Floor";
        floor.passable = floor.transparent = true;
        cellMap.deleteAll();
        cellMap.create(kSide, kSide, kLevels);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kLevels; ++z) {
                    cellMap.at(x, y, z) = std::make_unique<Cell>(&floor);
                    cellMap.at(x, y, z)->setPos(x, y, z);
                }
        race.tag = race.name = "Walker";
        race.size = 1;
        race.standingHeight = 9;
        // Each unit gets a kind of its own because abilities are listed on the kind; a shared one
        // would give all units the same set.
        for (int i = 0; i < kUnits; ++i) {
            auto kind = std::make_unique<EntityData>();
            kind->tag = kind->name = "Unit" + std::to_string(i);
            kind->race = &race;
            kind->attributes.fill(IntRange(50, 50));
            // Each pick is independent, so a kind can list an ability more than once; with six
            // picks from five abilities at least one repeats.
            const int held = randomGen.randInt(0, 6);
            for (int k = 0; k < held; ++k)
                kind->specialAbilities.push_back(
                    specialAbilityCompendium[static_cast<size_t>(randomGen.randInt(0, 4))].get());
            Handle<Entity> h = WorldFactories::createEntity(kind.get());
            Pos3D at;
            // Draws again until the cell is free. It sees the earlier units because changePos()
            // has entered them in their cells, and it ends because 200 units cannot fill 3,600
            // cells.
            do {
                at = Pos3D(randomGen.randInt(0, kSide - 1), randomGen.randInt(0, kSide - 1), 0);
            } while (cellMap.at(at)->getEntity().notNull());
            h->changePos(at, false);
            units.push_back(h);
            // Moves only the owning pointer. The record keeps its address, so the unit made from
            // it still points to the right kind.
            kinds.push_back(std::move(kind));
        }
    }

    ~Scene() {
        // Units and cells are removed here, in the destructor's body, because the members they
        // refer to are destroyed right after it.
        clearWorldObjects();
        cellMap.deleteAll();
        specialAbilityCompendium.clear();
    }

    /// The events of one step of the unit, as the movement code raises them.
    static void raiseStep(Entity* mover) {
        // Nobody is moved: only the events are raised, so the units keep their places and a step
        // costs the same whenever it is repeated.
        SpecialAbilities* own = mover->getSpecialAbilities();
        triggerAbilities(SA_TRIGGER_MOVE, mover, nullptr, nullptr, nullptr, nullptr, nullptr, own, mover,
                         nullptr, nullptr, nullptr);
        const Pos3D o = mover->getOrigin();
        // Visits the cells around the mover on its own level: 8 inside the map, 5 at an edge, 3 in
        // a corner. The bounds test has to come before the cell is read.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const Pos3D p(o.x + dx, o.y + dy, o.z);
                if ((dx == 0 && dy == 0) || !cellMap.inBounds(p)) continue;
                Entity* other = cellMap.at(p)->getEntity().get();
                if (!other) continue;
                // Each neighbour costs four calls: the first two search the neighbour's abilities,
                // the last two the mover's. With the MOVE event a step makes 1 + 4 * n calls, so 1
                // with no neighbour, 9 with two and 33 with eight.
                triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_E1, other, mover, nullptr, nullptr, nullptr, nullptr,
                                 other->getSpecialAbilities(), mover, nullptr, nullptr, nullptr);
                triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_E2, mover, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, other->getSpecialAbilities(), other, nullptr, nullptr, nullptr);
                triggerAbilities(SA_TRIGGER_E_MOV_BY_E1, mover, other, nullptr, nullptr, nullptr, nullptr,
                                 own, mover, nullptr, nullptr, nullptr);
                triggerAbilities(SA_TRIGGER_E_MOV_BY_E2, mover, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 own, other, nullptr, nullptr, nullptr);
            }
    }
};

void BM_TriggerDispatchMiss(benchmark::State& state) {
    Scene scene;
    // A holder that lists something, but nothing of the event's type.
    auto holder = std::make_unique<SpecialAbilities>();
    // Ability 0 has the MOVE trigger. A separate holder is used because the unit's own abilities
    // are drawn at random and may be none, which would not measure a search that finds nothing.
    holder->addAbility(specialAbilityCompendium[0].get());
    Entity* unit = scene.units[0].get();
    for (auto _ : state)
        benchmark::DoNotOptimize(triggerAbilities(SA_TRIGGER_ENT_FELL, unit, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, holder.get(), unit, nullptr, nullptr,
                                                  nullptr));
}
BENCHMARK(BM_TriggerDispatchMiss);

void BM_TriggerDispatchStep(benchmark::State& state) {
    Scene scene;
    // Kept across all iterations, unlike us_per_step, which each iteration overwrites so that the
    // last one is reported.
    double worstMicros = 0;
    for (auto _ : state) {
        // Reseeded in every iteration so that each one replays the same 10,000 movers and the
        // times can be compared.
        randomGen.seed(7);
        const auto start = Clock::now();
        for (int s = 0; s < kSteps; ++s) {
            Entity* mover = scene.units[static_cast<size_t>(randomGen.randInt(0, kUnits - 1))].get();
            // The clock is read twice per step for the worst case. Those reads and the random draw
            // lie inside the outer interval, so us_per_step includes them.
            const auto stepStart = Clock::now();
            Scene::raiseStep(mover);
            worstMicros = std::max(
                worstMicros, std::chrono::duration<double, std::micro>(Clock::now() - stepStart).count());
        }
        // Total time over the step count: a pass of 25 ms gives 25,000 / 10,000 = 2.5 us. The
        // benchmark's own time column shows the whole pass, in milliseconds.
        state.counters["us_per_step"] =
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kSteps;
    }
    state.counters["worst_step_us"] = worstMicros;
}
BENCHMARK(BM_TriggerDispatchStep)->Unit(benchmark::kMillisecond);

}  // namespace
