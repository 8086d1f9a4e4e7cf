// The destruction of the battlefield at battle size.
//
// BM_Collapse: a 60 x 60 x 6 building, every level above the ground a floor slab held sideways
// by its neighbours and standing on pillars every 5 cells, which run from the ground to the
// top. The pillars of one row are struck away on the ground level, and the collapse runs to its
// end. It runs on a thread with a 1 MB stack, as a debug build's main thread might have: the
// walk must not need the stack in proportion to the chain. Reported: the time, the collapse
// tests made and the most entries the walk held at once.
//
// BM_Explosion/r: the blast of an HE explosion of radius r spreading in 3-D over the same map
// without pillars (one ray per cell of its box).

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <memory>
#include <string>

#include "bench_records.h"
#include "data/cell_data.h"
#include "data/explosion_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "toolkit/path2d.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/terrain/cell.h"
#include "world/terrain/support.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 6;
constexpr int kPillarSpacing = 5;
constexpr int kStruckRow = 30;

struct CollapseWorld {
    CollapseWorld() {
        MaterialData* stone = addRecord(materialCompendium, "CollapseStone");
        stone->damageTypePercent.fill(100);
        stone->ignitionThreshold = -2;
        auto cellType = [&](const std::string& tag, bool passable) {
            CellData* c = addRecord(cellCompendium, tag);
            c->name = tag;
            c->passable = c->transparent = passable;
            c->material = stone;
            c->stability = 100;
            return c;
        };
        empty = cellType("Empty", true);
        empty->stability = 0;
        emptyCellRecord = empty;
        ground = cellType("CollapseGround", true);
        groundCellRecord = ground;
        slab = cellType("CollapseSlab", true);
        slab->sideSupport = 1;
        pillar = cellType("CollapsePillar", false);
        pillar->verticalSupport = 1;
        pillar->sideSupport = 1;
        explosionCompendium.push_back(std::make_unique<ExplosionData>());
        explosion = explosionCompendium.back().get();
        explosion->tag = "CollapseBlast";
        explosion->damageType = DAMAGE_HE;
        explosion->power = 100;
        battleScape = &battle;
        cartographer2D.resize(kW, kH);
    }

    void build(bool pillars) {
        cellMap.deleteAll();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    const bool column = pillars && x % kPillarSpacing == 0 && y % kPillarSpacing == 0;
                    const CellData* type = column ? pillar : z == 0 ? ground : slab;
                    auto cell = std::make_unique<Cell>(type);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
        for (int pass = 0; pass < 2; ++pass)
            for (int x = 0; x < kW; ++x)
                for (int y = 0; y < kH; ++y)
                    for (int z = 0; z < kD; ++z) {
                        Cell& cell = *cellMap.at(x, y, z);
                        if (pass == 0)
                            cell.findLinks();
                        else
                            cell.updateLinkCount();
                    }
    }

    CellData *empty, *ground, *slab, *pillar;
    ExplosionData* explosion;
    BattleScape battle;
};

CollapseWorld& world() {
    static CollapseWorld w;
    return w;
}

void strikePillarRow() {
    for (int x = 0; x < kW; x += kPillarSpacing)
        cellMap.at(x, kStruckRow, 0)->takeDamage(0, DAMAGE_IM, true, false, 1);
}

/// Runs the call on a thread of its own with a 1 MB stack.
template <typename F>
void onSmallStack(F& call) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    pthread_create(&thread, &attr, trampoline, &call);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

void BM_Collapse(benchmark::State& state) {
    CollapseWorld& w = world();
    int64_t tests = 0, depth = 0, emptied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        randomGen.seed(7);
        w.build(true);
        resetSupportWalk();
        state.ResumeTiming();
        auto collapse = [] { strikePillarRow(); };
        onSmallStack(collapse);
        state.PauseTiming();
        tests = supportWalkStats.supportTests;
        depth = supportWalkStats.peakDepth;
        emptied = 0;
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 1; z < kD; ++z) emptied += cellMap.at(x, y, z)->isEmpty();
        state.ResumeTiming();
    }
    state.counters["support_tests"] = static_cast<double>(tests);
    state.counters["peak_depth"] = static_cast<double>(depth);
    state.counters["cells_fallen"] = static_cast<double>(emptied);
    state.SetLabel("60x60x6, pillars every 5, row y=30 struck");
}
BENCHMARK(BM_Collapse)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Explosion(benchmark::State& state) {
    CollapseWorld& w = world();
    w.build(false);
    w.explosion->radius = static_cast<int>(state.range(0));
    ExplosionSpread spread;
    for (auto _ : state) {
        spread.computeFor(w.explosion, Pos3D(kW / 2, kH / 2, kD / 2));
        benchmark::DoNotOptimize(spread.blastAt(Pos3D(kW / 2 + 1, kH / 2, kD / 2)));
    }
    state.SetLabel("60x60x6, HE 100, 3-D");
}
BENCHMARK(BM_Explosion)->Arg(3)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
