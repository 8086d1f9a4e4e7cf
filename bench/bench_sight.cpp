// Sight and light on a full-size battle map (60 x 60 x 6), the game's versions against the
// literal ones kept in literal_sight.h (benchmarks named "Literal"):
//   BM_UpdateFOV                one unit of range 20 turning, "360" and "135" cones, with and
//                               without smoke;
//   BM_RecomputeVision          every faction's full vision after each of 60 units turned, so
//                               that no view can be kept;
//   BM_RefreshAfterLightChange  the refresh after a unit carrying a torch took a step: the light
//                               of carried items and every faction's vision;
//   BM_LightFire/{0,50,300}     the fire layer rebuilt after one fire went out and another
//                               started, among that many burning cells.
// The "Ratio" benchmarks play the same seeded battle through both versions, one after the other
// on a fresh world, and report literal time / game time as "ratio".

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "battlescape/battle.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "literal_sight.h"
#include "toolkit/log.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/sight/light_cast.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

// Plays seeded battles and times the game's sight and light code beside the literal versions. The
// bool template parameter Literal picks the version at compile time, so both run the same loop
// from the same starting world. A SightWorld fills shared globals (the cell map, the current
// battle, the compendiums) in its constructor and empties them in its destructor, so only one may
// be alive at a time. A round normally changes something first, a facing, the torch's place or a
// fire, and then recomputes, since an unchanged world could be answered from kept results.
constexpr int kSide = 60, kLevels = 6;

template <typename T>
T* addRecord(Compendium<T>& compendium, std::unique_ptr<T> record) {
    // The id is the record's index, so it is read from size() before the push.
    record->id = static_cast<int>(compendium.size());
    compendium.push_back(std::move(record));
    return compendium.back().get();
}

/// A battle of its own: the map, three hostile sides and their units, made from a seed and taken
/// down again at the end.
class SightWorld {
public:
    struct Options {
        int units = 60;
        bool smoke = false;
        int fires = 0;
        bool torch = false;
    };

    // The order matters: cells point at the types, units need cells and sides, the torch needs its
    // bearer, and light comes before the views. One generator feeds the map, the units and the
    // fires in turn, so the same seed and options give the same world within one build. Smoke adds
    // draws while the map is made and so shifts walls and units too; fires are drawn last, so
    // their number leaves the rest as it was.
    SightWorld(uint32_t seed, const Options& options) : rng(seed) {
        JLog::setMinLevel(LOG_ERROR);
        makeTypes();
        makeMap(options);
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        battle->hourOfDay = 12;
        makeSides();
        for (int i = 0; i < options.units; ++i) addUnit(i);
        if (options.torch && !units.empty()) giveTorch(*units.front().get());
        for (int i = 0; i < options.fires; ++i) lightFire();
        battle->calculateLightMap(true, true, true);
        for (Handle<Faction> h : battle->factions)
            for (Handle<Entity> m : h->getMembers()) m->updateFOV(false, false);
        battle->updateVision();
    }

    // Takes the world down from the users to the used: the battle, the cells and the objects go
    // before the datasets, because cells and units are made from pointers to the type records.
    // emptyCellRecord points at one of those records and is cleared with them.
    ~SightWorld() {
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        clearWorldObjects();
        clearLightCasts();
        DataLoaders::clearDatasets();
        emptyCellRecord = nullptr;
    }

    SightWorld(const SightWorld&) = delete;
    SightWorld& operator=(const SightWorld&) = delete;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    /// One burning cell goes out and another starts.
    void moveAFire() {
        // With no fires the world stays as it is, and BM_LightFire/0 times a rebuild with nothing
        // burning.
        if (burning.empty()) return;
        const size_t i = static_cast<size_t>(pick(0, static_cast<int>(burning.size()) - 1));
        cellMap.at(burning[i])->extinguish();
        burning.erase(burning.begin() + static_cast<std::ptrdiff_t>(i));
        lightFire();
    }

    /// Every unit turns one step clockwise.
    void turnEveryone() {
        for (Handle<Entity> h : units) h->setFacing((h->getFacing() + 1) % 8);
    }

    /// The torch bearer steps to the next free cell beside it, or back.
    void stepTheTorchBearer() {
        // Takes the first free direction in a fixed order and draws no random number, so both
        // versions see the same walk. With all eight cells taken, the bearer stays put and no
        // light change is flagged. Needs at least one unit.
        Entity& unit = *units.front().get();
        const Pos3D from = unit.getOrigin();
        for (int d = 0; d < 8; ++d) {
            const Pos3D to(from.x + facingVectors[d].x, from.y + facingVectors[d].y, from.z);
            if (unit.fitsInMap(to) && !unit.isBlockedAt(to) && !unit.isOccupiedAt(to)) {
                unit.changePos(to, true);
                battle->flagEntityLightChanged();
                return;
            }
        }
    }

    std::unique_ptr<Battle> battle;
    std::vector<Handle<Entity>> units;

private:
    void makeTypes() {
        auto stone = std::make_unique<MaterialData>();
        stone->tag = "BenchStone";
        material = addRecord(materialCompendium, std::move(stone));
        auto cellType = [this](const char* tag, bool passable, bool floorTransparent) {
            auto c = std::make_unique<CellData>();
            c->tag = c->name = tag;
            c->passable = c->transparent = passable;
            c->floorTransparent = floorTransparent;
            c->material = material;
            c->moveCost = 4;
            return addRecord(cellCompendium, std::move(c));
        };
        air = cellType("Empty", true, true);
        emptyCellRecord = air;
        floor = cellType("BenchFloor", true, false);
        wall = cellType("BenchWall", false, false);

        auto a = std::make_unique<AnatomyData>();
        a->tag = a->name = "BenchAnatomy";
        const AnatomyData* anatomy = addRecord(anatomyCompendium, std::move(a));
        // Shape 1 is the 135 degree cone and shape 4 the full circle, as runUpdateFOV maps them.
        // They enter kinds in this order, so addUnit's i % 2 gives even units the cone.
        for (int shape : {1, 4}) {
            auto r = std::make_unique<RaceData>();
            r->tag = r->name = shape == 4 ? "BenchAlien" : "BenchHuman";
            r->size = 1;
            r->standingHeight = 17;
            r->kneelingHeight = 12;
            r->anatomy = anatomy;
            // One null entry per sound type, so a lookup by type stays inside the vector.
            r->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
            r->viewRange = 20;
            r->fovShape = shape;
            RaceData* race = addRecord(raceCompendium, std::move(r));
            auto e = std::make_unique<EntityData>();
            e->tag = e->name = race->tag;
            e->race = race;
            e->attributes.fill(IntRange(50, 50));
            kinds.push_back(addRecord(entityCompendium, std::move(e)));
        }
        auto s = std::make_unique<InvSlotData>();
        s->tag = s->name = "BenchHand";
        s->manipulable = SLOT_MANIPULABLE_PRIMARY;
        hand = addRecord(invSlotCompendium, std::move(s));
        auto t = std::make_unique<ItemData>();
        t->tag = t->name = "BenchTorch";
        t->itemType = ITEM_GE;
        t->light = std::make_unique<LightSource>(LightSource{120, 6, true});
        torch = addRecord(itemCompendium, std::move(t));
    }

    /// Floor on the ground with walls two levels high (one cell in ten), flat roofs over a few
    /// blocks on level 2, open air above; with smoke, one cell in five of the lower two levels.
    void makeMap(const Options& options) {
        cellMap.deleteAll();
        cellMap.create(kSide, kSide, kLevels);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) {
                // Drawn once per column, so a wall fills both lower levels.
                const bool walled = pick(1, 10) == 1;
                // A roof covers 9 x 9 cells of a 10 x 10 block, since the block's first row and
                // column stay open. Cell (34, 37) gives 3 + 3 = 6, divisible by 3, and is roofed;
                // (30, 37) lies in the same block but has x % 10 == 0 and is not.
                const bool roofed = (x / 10 + y / 10) % 3 == 0 && x % 10 != 0 && y % 10 != 0;
                for (int z = 0; z < kLevels; ++z) {
                    const CellData* type = z == 0 ? floor : air;
                    if (walled && z < 2) type = wall;
                    if (roofed && z == 2) type = floor;
                    cellMap.at(x, y, z) = std::make_unique<Cell>(type);
                    cellMap.at(x, y, z)->setPos(x, y, z);
                    // The option is tested first, so without smoke no number is drawn. Wall cells
                    // can get smoke as well.
                    if (options.smoke && z < 2 && pick(1, 5) == 1)
                        cellMap.at(x, y, z)->modSmokeLevel(pick(1, 15));
                }
            }
    }

    void makeSides() {
        // The player's organisation, the aliens and the civilians.
        const int factionKinds[] = {0, 1, 2};
        for (int i = 0; i < 3; ++i)
            battle->factions.push_back(WorldFactories::registerFaction(
                std::make_unique<Faction>(i, factionKinds[i], XColor(), false, 0, i == 0)));
        // Zero between different sides and 2 on the diagonal: each side is allied only with
        // itself.
        battle->alliances.create(3, 3, 0);
        for (int i = 0; i < 3; ++i) battle->alliances.at(i, i) = 2;
        battle->currentFaction = battle->factions[0];
    }

    // Kinds alternate by i % 2 and sides by i % 3, so 60 units that all find a place make 20 a
    // side, half of each kind: unit 7 is a BenchAlien of side 1. A unit that finds no free cell in
    // 200 tries joins no side and is left out of units.
    void addUnit(int i) {
        Entity& unit = *WorldFactories::createEntity(kinds[static_cast<size_t>(i % 2)]).get();
        unit.setFacing(pick(0, 7));
        for (int tries = 0; tries < 200; ++tries) {
            const Pos3D at(pick(0, kSide - 1), pick(0, kSide - 1), 0);
            if (unit.fitsInMap(at) && !unit.isBlockedAt(at) && !unit.isOccupiedAt(at)) {
                unit.changePos(at, false);
                battle->factions[static_cast<size_t>(i % 3)]->addMember(unit.getHandle(), true);
                units.push_back(unit.getHandle());
                return;
            }
        }
    }

    void giveTorch(Entity& unit) {
        Item& item = *WorldFactories::createItem(torch).get();
        item.moveToSlot(unit.getHandle(), hand, false);
    }

    void lightFire() {
        for (int tries = 0; tries < 200; ++tries) {
            const Pos3D at(pick(0, kSide - 1), pick(0, kSide - 1), pick(0, 1));
            Cell& cell = *cellMap.at(at);
            // Skipping cells that already burn keeps each position in the burning list once, so
            // moveAFire takes out exactly one fire.
            if (!cell.isPassable() || cell.isBurning()) continue;
            cell.modFireLevel(2);
            burning.push_back(at);
            return;
        }
    }

    std::mt19937 rng;
    MaterialData* material = nullptr;
    CellData *air = nullptr, *floor = nullptr, *wall = nullptr;
    std::vector<const EntityData*> kinds;
    InvSlotData* hand = nullptr;
    ItemData* torch = nullptr;
    std::vector<Pos3D> burning;
};

constexpr uint32_t kSeed = 2025;

// ---- One field of view.

template <bool Literal>
void runUpdateFOV(benchmark::State& state) {
    const int shape = state.range(0) == 360 ? 4 : 1;
    SightWorld world(kSeed, {.units = 1, .smoke = state.range(1) != 0});
    Entity& unit = *world.units.front().get();
    // The lone unit is of the first kind, shape 1, so the 360 runs need the shape changed. The
    // race record belongs to this world's datasets and goes with them, so no later world sees the
    // change.
    const_cast<RaceData*>(unit.getRace())->fovShape = shape;
    for (auto _ : state) {
        // The turn lies inside the timed part for both versions, unlike the changes in the later
        // benchmarks, which are kept off the clock. Each iteration thus asks for a view in a new
        // facing.
        unit.setFacing((unit.getFacing() + 1) % 8);
        if constexpr (Literal)
            LiteralSight::updateFOV(unit, true, false);
        else
            unit.updateFOV(true, false);
    }
    state.SetLabel("range 20 on 60x60x6");
}
void BM_UpdateFOV(benchmark::State& state) {
    runUpdateFOV<false>(state);
}
void BM_UpdateFOVLiteral(benchmark::State& state) {
    runUpdateFOV<true>(state);
}
void fovArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cone", "smoke"})->Args({360, 0})->Args({360, 1})->Args({135, 0})->Args({135, 1});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_UpdateFOV)->Apply(fovArgs);
BENCHMARK(BM_UpdateFOVLiteral)->Apply(fovArgs);

// ---- Every faction's vision.

/// Seconds per round of `rounds` full recomputes, each after every unit turned.
template <bool Literal>
double timeRecompute(int rounds) {
    // Building the world stays outside the clock reads; only the recomputes are added up. There
    // are eight facings, so 10 rounds go once round and two steps further. The division needs
    // rounds above zero.
    SightWorld world(kSeed, {});
    double seconds = 0;
    for (int i = 0; i < rounds; ++i) {
        world.turnEveryone();
        const auto t0 = Clock::now();
        if constexpr (Literal)
            LiteralSight::recomputeVision(*world.battle);
        else
            world.battle->recomputeVision();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return seconds / rounds;
}

template <bool Literal>
void runRecompute(benchmark::State& state) {
    SightWorld world(kSeed, {});
    for (auto _ : state) {
        state.PauseTiming();
        world.turnEveryone();
        state.ResumeTiming();
        if constexpr (Literal)
            LiteralSight::recomputeVision(*world.battle);
        else
            world.battle->recomputeVision();
    }
    state.SetLabel("60 units, range 20, 60x60x6");
}
void BM_RecomputeVision(benchmark::State& state) {
    runRecompute<false>(state);
}
void BM_RecomputeVisionLiteral(benchmark::State& state) {
    runRecompute<true>(state);
}
BENCHMARK(BM_RecomputeVision)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeVisionLiteral)->Unit(benchmark::kMillisecond);

void BM_RecomputeVisionLiteralRatio(benchmark::State& state) {
    double ours = 0, literal = 0;
    for (auto _ : state) {
        // Each call builds its own world from kSeed and destroys it before the next begins, so
        // both versions meet the same ten sets of facings.
        ours += timeRecompute<false>(10);
        literal += timeRecompute<true>(10);
    }
    const double n = static_cast<double>(state.iterations());
    // The sums of seconds per round become a mean in milliseconds: 0.012 s over 3 iterations gives
    // 4 ms. The ratio is taken from the sums, as n would cancel.
    state.counters["game_ms"] = ours / n * 1e3;
    state.counters["literal_ms"] = literal / n * 1e3;
    state.counters["ratio"] = literal / ours;
    // A label only: nothing here fails when the ratio falls below it.
    state.SetLabel("target: ratio >= 3");
}
// Three iterations build six worlds, and the library's own time includes that work, so the
// counters are the figures to read.
BENCHMARK(BM_RecomputeVisionLiteralRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- A carried torch moves.

template <bool Literal>
double timeTorchRefresh(int rounds) {
    SightWorld world(kSeed, {.torch = true});
    double seconds = 0;
    for (int i = 0; i < rounds; ++i) {
        // The step and its flag come before the clock starts, so the timed refresh covers light
        // and vision but not the move.
        world.stepTheTorchBearer();
        const auto t0 = Clock::now();
        if constexpr (Literal)
            LiteralSight::refreshLightAndVision(*world.battle, true);
        else
            world.battle->refreshLightAndVision(true);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return seconds / rounds;
}

template <bool Literal>
void runTorchRefresh(benchmark::State& state) {
    SightWorld world(kSeed, {.torch = true});
    for (auto _ : state) {
        state.PauseTiming();
        world.stepTheTorchBearer();
        state.ResumeTiming();
        if constexpr (Literal)
            LiteralSight::refreshLightAndVision(*world.battle, true);
        else
            world.battle->refreshLightAndVision(true);
    }
    state.SetLabel("60 units, one torch of radius 6 stepping");
}
void BM_RefreshAfterLightChange(benchmark::State& state) {
    runTorchRefresh<false>(state);
}
void BM_RefreshAfterLightChangeLiteral(benchmark::State& state) {
    runTorchRefresh<true>(state);
}
BENCHMARK(BM_RefreshAfterLightChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterLightChangeLiteral)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterLightChangeLiteralRatio(benchmark::State& state) {
    double ours = 0, literal = 0;
    for (auto _ : state) {
        ours += timeTorchRefresh<false>(20);
        literal += timeTorchRefresh<true>(20);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_ms"] = ours / n * 1e3;
    state.counters["literal_ms"] = literal / n * 1e3;
    state.counters["ratio"] = literal / ours;
    state.SetLabel("target: ratio >= 10");
}
BENCHMARK(BM_RefreshAfterLightChangeLiteralRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Fires.

template <bool Literal>
void runLightFire(benchmark::State& state) {
    // Without units, no one's view plays a part in the rebuild. The seed gives the same map for
    // each fire count, and the first 50 of the 300 fires start in the same cells as those of the
    // 50 run.
    SightWorld world(kSeed, {.units = 0, .fires = static_cast<int>(state.range(0))});
    for (auto _ : state) {
        state.PauseTiming();
        world.moveAFire();
        state.ResumeTiming();
        // Only the third flag is set, the one for the fire layer; the constructor has already
        // computed all three.
        if constexpr (Literal)
            LiteralSight::calculateLightMap(*world.battle, false, false, true);
        else
            world.battle->calculateLightMap(false, false, true);
    }
    state.SetLabel("burning cells on 60x60x6, one moved per rebuild");
}
void BM_LightFire(benchmark::State& state) {
    runLightFire<false>(state);
}
void BM_LightFireLiteral(benchmark::State& state) {
    runLightFire<true>(state);
}
BENCHMARK(BM_LightFire)->Arg(0)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightFireLiteral)->Arg(0)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
