// The placement search of the spawn and teleport effects: 10,000 searches (cost limit 10) from
// random cells of ten random 60 x 60 x 4 maps, for a unit kind one cell across and one two
// cells across. Each search is timed on its own; "median_us" is the median search. The maps
// are seeded, so every run measures the same searches. Run it alone (--benchmark_filter): it
// rebuilds the battle's map.
//
// A map: the ground level is floor with 12% walls; every upper level is floor over 60% of its
// cells, open air over 25% and walls over 15%; one column in fifty is a ladder of "VERT" cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "abilities/placement_search.h"
#include "abilities/special_ability.h"
#include "bench_records.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/material_data.h"
#include "data/race_data.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 4;
constexpr int kMaps = 10, kSearchesPerMap = 1000;

struct PlacementWorld {
    PlacementWorld() {
        const MaterialData* stone = addRecord(materialCompendium, "PlaceStone");
        auto cellType = [&](const std::string& tag, bool passable, int zMove) {
            CellData* c = addRecord(cellCompendium, tag);
            c->name = tag;
            c->passable = passable;
            c->moveCost = 4;
            c->zMove = zMove;
            c->material = stone;
            return c;
        };
        empty = cellType("Empty", true, ZMOVE_NONE);
        emptyCellRecord = empty;
        floor = cellType("PlaceFloor", true, ZMOVE_NONE);
        wall = cellType("PlaceWall", false, ZMOVE_NONE);
        ladder = cellType("PlaceLadder", true, ZMOVE_VERT);
        for (int size = 1; size <= 2; ++size) {
            RaceData* race = addRecord(raceCompendium, "PlaceRace" + std::to_string(size));
            race->size = size;
            race->standingHeight = 9;
            race->kneelingHeight = 5;
            race->anatomy = addRecord(anatomyCompendium, "PlaceAnatomy" + std::to_string(size));
            race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
            kinds[size] = addRecord(entityCompendium, "PlaceUnit" + std::to_string(size));
            kinds[size]->race = race;
        }
        cartographer3D.resize(kW, kH, kD);
        battleScape = &battle;
    }

    void build(std::mt19937& rng) {
        cellMap.deleteAll();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y) {
                const bool isLadder = rng() % 50 == 0;
                for (int z = 0; z < kD; ++z) {
                    const unsigned roll = rng() % 100;
                    const CellData* type = isLadder ? ladder
                                           : z == 0 ? (roll < 12 ? wall : floor)
                                                    : (roll < 15   ? wall
                                                       : roll < 40 ? empty
                                                                   : floor);
                    auto cell = std::make_unique<Cell>(type);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
            }
    }

    const CellData *empty, *floor, *wall, *ladder;
    EntityData* kinds[3] = {};
    BattleScape battle;
};

void BM_PlacementSearch(benchmark::State& state) {
    static PlacementWorld world;
    const EntityData* kind = world.kinds[state.range(0)];
    SpecialAbilityEffect effect;
    std::vector<double> times;
    size_t candidates = 0;
    for (auto _ : state) {
        std::mt19937 rng(36);
        times.clear();
        candidates = 0;
        for (int m = 0; m < kMaps; ++m) {
            world.build(rng);
            for (int s = 0; s < kSearchesPerMap; ++s) {
                const Pos3D start(static_cast<int>(rng() % kW), static_cast<int>(rng() % kH),
                                  static_cast<int>(rng() % kD));
                const auto t0 = std::chrono::steady_clock::now();
                saSearchSetSpawn(effect, kind);
                saSearchRun(start, saSpawnEntityCost);
                saSearchCountNearest();
                const auto t1 = std::chrono::steady_clock::now();
                times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                candidates += saCandidatePositions.size();
            }
        }
    }
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(times.size());
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + "x" + std::to_string(kD) + ", " +
                   std::to_string(kMaps * kSearchesPerMap) + " searches");
}
BENCHMARK(BM_PlacementSearch)->Arg(1)->Arg(2)->ArgName("size")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
