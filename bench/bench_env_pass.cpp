// BM_EnvPass: the environment pass of a new round (fire spreading and burning down, smoke
// drifting and thinning) over a 60 x 60 x 6 map of floors, half the cells burning and 30 % of
// all cells smoky. The floors' material never burns out, so every pass works on the same map;
// the levels are drawn anew (seeded) before each pass. Reported: the time per pass, the
// burning and smoky cells before it and after it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/material_data.h"
#include "toolkit/random.h"
#include "world/terrain/cell.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 6;

struct EnvPassWorld {
    EnvPassWorld() {
        auto material = std::make_unique<MaterialData>();
        material->id = static_cast<int>(materialCompendium.size());
        material->tag = "EnvPassWood";
        material->ignitionThreshold = 200;  // catches fire, never burns out
        material->burnFuel = 3;
        materialCompendium.push_back(std::move(material));
        auto floor = std::make_unique<CellData>();
        floor->id = static_cast<int>(cellCompendium.size());
        floor->tag = floor->name = "EnvPassFloor";
        floor->passable = floor->transparent = true;
        floor->material = materialCompendium.back().get();
        cellCompendium.push_back(std::move(floor));
    }

    /// The map, built anew: other benchmarks share the battle's globals.
    void build() {
        battleScape = &battle;
        cellMap.deleteAll();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    auto cell = std::make_unique<Cell>(cellCompendium.back().get());
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
    }

    /// Half the cells burning, 30 % of all smoky (the unburnt ones).
    void draw() {
        randomGen.seed(31);
        forEach([](Cell& cell) {
            cell.extinguish();
            cell.clearSmoke();
            if (randomGen.percent(50))
                cell.modFireLevel(randomGen.randInt(1.0f, 5.0f));
            else if (randomGen.percent(60))
                cell.modSmokeLevel(randomGen.randInt(1.0f, 15.0f));
        });
    }

    void count(int64_t& burning, int64_t& smoky) {
        burning = smoky = 0;
        forEach([&](Cell& cell) {
            burning += cell.getFireLevel() != 0;
            smoky += cell.getSmokeLevel() != 0;
        });
    }

    template <typename F>
    static void forEach(F&& visit) {
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) visit(*cellMap.at(x, y, z));
    }

    Battle battle;
};

void BM_EnvPass(benchmark::State& state) {
    static EnvPassWorld w;
    w.build();
    int64_t burningBefore = 0, smokyBefore = 0, burningAfter = 0, smokyAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.draw();
        w.count(burningBefore, smokyBefore);
        state.ResumeTiming();
        w.battle.runPhaseNewRound();
        state.PauseTiming();
        w.count(burningAfter, smokyAfter);
        state.ResumeTiming();
    }
    state.counters["burning_before"] = static_cast<double>(burningBefore);
    state.counters["smoky_before"] = static_cast<double>(smokyBefore);
    state.counters["burning_after"] = static_cast<double>(burningAfter);
    state.counters["smoky_after"] = static_cast<double>(smokyAfter);
    state.SetLabel("60x60x6, half burning, 30% smoky");
}
BENCHMARK(BM_EnvPass)->Unit(benchmark::kMillisecond);

}  // namespace
