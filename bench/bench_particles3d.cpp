// The battlefield's particle engine under a storm of blasts.
//
// BM_Particles3D/n: n blast particles on a 60 x 60 x 4 map, launched from the middle of each
// quarter of their level to every cell of it in turn (as several explosions would), each
// flying at 20 ms a cell and blasting its cell on arrival. Timed: the engine's steps until every
// particle has died, in the thread's CPU time. Reported: the count, the mean time of a step
// and the step in which the last one died.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_records.h"
#include "bench_scene.h"
#include "data/cell_data.h"
#include "data/explosion_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "effects/particle3d.h"
#include "effects/particle3d_engine.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/terrain/cell.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 4;

struct BlastWorld {
    BlastWorld() {
        MaterialData* stone = addRecord(materialCompendium, "BlastBenchStone");
        stone->ignitionThreshold = -2;
        ground = addRecord(cellCompendium, "BlastBenchGround");
        ground->name = ground->tag;
        ground->passable = ground->transparent = true;
        ground->material = stone;
        ground->integrity = -1;
        explosion.tag = "BlastBench";
        explosion.damageType = DAMAGE_HE;
        explosion.power = 5;
        blast = addRecord(particle3DCompendium, "BLAST_BENCH");
        blast->particleType = Particle3D::PARTICLE_BLAST;
        blast->moveRate = MOVE_CONST;
        blast->moveBase = 20;
        auto grid = std::make_shared<BlastGrid>();
        grid->reset(kW, kH, kD, 0);
        grid->setWindow(0, 0, 0, kW, kH, kD, true);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) grid->at(x, y, z) = 5;
        payload = std::make_shared<ExplosionPayload>();
        payload->explosion = &explosion;
        payload->blast = grid;
    }

    void build() {
        battleScape = &battle;
        cellMap.deleteAll();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    auto cell = std::make_unique<Cell>(ground);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
    }

    CellData* ground = nullptr;
    ExplosionData explosion;
    Particle3D::ParticleData* blast = nullptr;
    std::shared_ptr<ExplosionPayload> payload;
    BattleScape battle;
};

BlastWorld& world() {
    static BlastWorld w;
    return w;
}

void BM_Particles3D(benchmark::State& state) {
    BlastWorld& w = world();
    w.build();
    const int count = static_cast<int>(state.range(0));
    Particle3D::Engine engine(true);
    frameStep = 14;
    int64_t steps = 0, lastStep = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        randomGen.seed(7);
        gameTime = 1000;
        for (int i = 0; i < count; ++i) {
            const int cell = i % (kW * kH * kD);
            const Pos3D to(cell / (kH * kD), cell / kD % kH, cell % kD);
            const Pos3D from(to.x < kW / 2 ? kW / 4 : 3 * kW / 4, to.y < kH / 2 ? kH / 4 : 3 * kH / 4, to.z);
            Particle3D::ParticleCarried carried;
            carried.blast = w.payload;
            engine.spawn(*w.blast, from, Particle3D::cellCentrePoint, &to, &Particle3D::cellCentrePoint,
                         std::move(carried));
        }
        int step = 0;
        const double start = threadSeconds();
        while (engine.hasParticles()) {
            gameTime += frameStep;
            engine.update();
            ++step;
        }
        const double elapsed = threadSeconds() - start;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        steps += step;
        lastStep = step;
    }
    state.counters["count"] = count;
    state.counters["step_us"] = steps ? seconds * 1e6 / static_cast<double>(steps) : 0.0;
    state.counters["last_step"] = static_cast<double>(lastStep);
    battleScape = nullptr;
    cellMap.deleteAll();
}
BENCHMARK(BM_Particles3D)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
