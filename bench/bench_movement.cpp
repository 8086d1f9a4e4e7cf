// The battle's movement rules at work on a battle-sized map: the movement-range flood of a unit
// with 100 free time units (one-cell and 3 x 3 units), and BattleScape::findPath over 1,000
// random pairs of standing places. The map is seeded, so every run measures the same one.
//
// The map, 60 x 60 x 6: the ground level is floor with some rough ground (move cost 6) and
// walls; every upper level is floor over 60% of its cells, open air over 25% and walls over
// 15%; one column in fifty is a ladder of "VERT" cells through every level.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_records.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/material_data.h"
#include "data/race_data.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/movement/movement_range.h"
#include "world/movement/movement_rules.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 6;

/// The map, a battle and a faction that sees everything; made once for the whole run.
struct MovementWorld {
    MovementWorld() {
        const MaterialData* stone = addRecord(materialCompendium, "BenchStone");
        auto cellType = [&](const std::string& tag, bool passable, int cost, int zMove) {
            CellData* c = addRecord(cellCompendium, tag);
            c->name = tag;
            c->passable = passable;
            c->moveCost = cost;
            c->zMove = zMove;
            c->material = stone;
            return c;
        };
        const CellData* empty = cellType("Empty", true, 4, ZMOVE_NONE);
        emptyCellRecord = empty;
        const CellData* floor = cellType("BenchFloor", true, 4, ZMOVE_NONE);
        const CellData* rough = cellType("BenchRough", true, 6, ZMOVE_NONE);
        const CellData* wall = cellType("BenchWall", false, 4, ZMOVE_NONE);
        const CellData* ladder = cellType("BenchLadder", true, 4, ZMOVE_VERT);

        std::mt19937 rng(20);
        cellMap.deleteAll();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y) {
                const bool isLadder = rng() % 50 == 0;
                for (int z = 0; z < kD; ++z) {
                    const unsigned roll = rng() % 100;
                    const CellData* type = nullptr;
                    if (isLadder)
                        type = ladder;
                    else if (z == 0)
                        type = roll < 12 ? wall : roll < 30 ? rough : floor;
                    else
                        type = roll < 15 ? wall : roll < 40 ? empty : floor;
                    auto cell = std::make_unique<Cell>(type);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
            }
        cartographer3D.resize(kW, kH, kD);
        battleScape = &battle;
        side = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, false));
        battle.factions.push_back(side);
        dijkstraEntityMovementData::reset();
    }

    /// A unit with a square footprint of the side, one level high, 100 of every attribute.
    Entity& unit(int size) {
        RaceData* race = addRecord(raceCompendium, "BenchRace" + std::to_string(size));
        race->size = size;
        race->standingHeight = 9;
        race->kneelingHeight = 5;
        race->anatomy = addRecord(anatomyCompendium, "BenchAnatomy" + std::to_string(size));
        race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        EntityData* type = addRecord(entityCompendium, "BenchUnit" + std::to_string(size));
        type->name = type->tag;
        type->race = race;
        type->attributes.fill(IntRange(100, 100));
        Entity& u = *WorldFactories::createEntity(type).get();
        side->addMember(u.getHandle(), true);
        u.changePos(standingPlace(u, kW / 2, kH / 2), false);
        return u;
    }

    /// The first place on the ground level, from the column given along its row, where the
    /// unit may stand.
    static Pos3D standingPlace(const Entity& u, int x0, int y0) {
        for (int y = y0; y < kH; ++y)
            for (int x = (y == y0 ? x0 : 0); x < kW; ++x)
                if (entityMovementCallback.canStandAt(x, y, 0, &u)) return Pos3D(x, y, 0);
        return Pos3D(0, 0, 0);
    }

    BattleScape battle;
    Handle<Faction> side;
};

MovementWorld& world() {
    static MovementWorld w;
    return w;
}

Entity& unitOfSize(int size) {
    static Entity* units[4] = {};
    if (!units[size]) units[size] = &world().unit(size);
    return *units[size];
}

void BM_RangeCache(benchmark::State& state) {
    Entity& u = unitOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dijkstraEntityMovementData::invalidate();
        dijkstraEntityMovementData::update(u.getHandle());
        benchmark::DoNotOptimize(dijkstraEntityMovementData::runTop);
    }
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + "x" + std::to_string(kD) + ", 100 TU");
}
BENCHMARK(BM_RangeCache)->Arg(1)->Arg(3)->ArgName("size")->Unit(benchmark::kMicrosecond);

/// Each iteration searches all 1,000 pairs (100 in a smoke pass); "mean" is the time of one search.
void BM_FindPath(benchmark::State& state) {
    Entity& u = unitOfSize(1);
    std::mt19937 rng(7);
    std::vector<std::pair<Pos3D, Pos3D>> pairs;
    auto place = [&] {
        while (true) {
            const Pos3D p(static_cast<int>(rng() % kW), static_cast<int>(rng() % kH),
                          static_cast<int>(rng() % kD));
            if (entityMovementCallback.canStandAt(p, &u)) return p;
        }
    };
    // A smoke pass searches a tenth of the pairs.
    const size_t pairCount = benchSmokePass() ? 100 : 1000;
    while (pairs.size() < pairCount) pairs.emplace_back(place(), place());
    std::vector<Pos3D> path;
    int found = 0;
    for (auto _ : state)
        for (const auto& pair : pairs) {
            path.clear();
            int tu = 0, stamina = 0;
            found += world().battle.findPath(pair.first, pair.second, &u, path, tu, stamina) ? 1 : 0;
            benchmark::DoNotOptimize(path.data());
        }
    const double searches = static_cast<double>(pairs.size() * state.iterations());
    state.counters["mean"] =
        benchmark::Counter(searches, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found%"] = 100.0 * found / searches;
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + "x" + std::to_string(kD) + ", " +
                   std::to_string(pairCount) + " pairs");
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);

}  // namespace
