// One frame of the tactical map on a 60 x 60 x 6 battle with 60 units, the walk and fire
// previews on and the side view shown.
//
// BM_MapFrame: with 20,000 live battlefield particles. BM_MapFrameQuiet: with none. Timed (the
// thread's CPU time): the map view's render, then composing the screen and drawing its changed
// cells. Reported: map_ms, the map render alone, and frame_ms, the whole frame; of the last
// frame, the cells showing a particle and the cells a preview tinted.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_records.h"
#include "bench_scene.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "effects/particle3d.h"
#include "effects/particle3d_engine.h"
#include "engine/mouse.h"
#include "game/map_view.h"
#include "headless_engine.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 6, kUnits = 60, kParticles = 20000;

/// The battle, the map view over it and the particles, made once for the run.
struct MapScene {
    MapScene() {
        XRoot& root = headlessRoot();
        MaterialData* stone = addRecord(materialCompendium, "MapBenchStone");
        CellData* empty = addRecord(cellCompendium, "Empty");
        CellData* floor = addRecord(cellCompendium, "MapBenchFloor");
        CellData* wall = addRecord(cellCompendium, "MapBenchWall");
        for (CellData* c : {empty, floor, wall}) {
            c->name = c->tag;
            c->material = stone;
            c->integrity = -1;
            c->passable = c->transparent = c != wall;
        }
        emptyCellRecord = empty;
        floor->ascii = '.';
        floor->color = XColor(0, 160, 0);
        wall->ascii = '#';
        wall->color = XColor(160, 160, 160);
        battleScape = &battle;
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    // A floor below, open air above, a wall every few cells two levels high.
                    const bool walled = z < 2 && (x * 7 + y * 3) % 11 == 0;
                    auto cell = std::make_unique<Cell>(walled ? wall : z == 0 ? floor : empty);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
        battle.lightMap.create(kW, kH, kD);
        battle.lightMap.fill(180);
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, true));
        us->getExploredMap()->fill(1);
        us->getViewCounts().fill(1);
        battle.factions.push_back(us);
        battle.currentFaction = us;

        EntityData* kind = addTrooperKind("MapBench", "MapBenchTrooper", 50);
        for (int i = 0; i < kUnits; ++i) {
            Handle<Entity> h = WorldFactories::createEntity(kind);
            us->addMember(h, true);
            h->changePos(Pos3D(i, 20 + 2 * (i % 10), 0), false);
        }
        us->setActor(us->getMembers().front());

        spark.particleType = Particle3D::PARTICLE_GENERIC;
        spark.asciiType = Particle3D::ASCII_CONST;
        spark.glyphs = {'*'};
        spark.fullFore = true;
        randomGen.seed(11);
        for (int i = 0; i < kParticles; ++i) {
            const Pos3D at(randomGen.randInt(0, kW - 1), randomGen.randInt(0, kH - 1),
                           randomGen.randInt(0, kD - 1));
            particles.spawn(spark, at, Particle3D::cellCentrePoint, nullptr, nullptr, {});
        }

        view = new CMap(&root);
        view->installHooks();
        view->show();
        view->update();
        // The walk preview (cached) and the line of fire to the cell under the mouse.
        const Pos3D origin = us->getMembers().front()->getOrigin();
        const Pos3D target(50, 30, 0);
        mouse->onMotion(engine.getOffsetX() + (target.x + view->viewOffset.x) * engine.getGlyphWidth(),
                        engine.getOffsetY() + (target.y + view->viewOffset.y) * engine.getGlyphHeight());
        view->pathPreviewMode = 1;
        view->pathTarget = target;
        view->lofPreview = true;
        view->previewTarget = target;
        view->previewClear = view->previewInRange = true;
        for (int x = origin.x; x <= target.x; ++x) {
            const Pos3D p(x, origin.y + (target.y - origin.y) * (x - origin.x) / (target.x - origin.x), 0);
            view->pathCells.push_back(p);
            view->previewCells.push_back(p);
            view->previewCellFlags.push_back(0);
            view->previewCellHeights.push_back(5);
        }
        root.compose();
        engine.drawCells(&root, screenSurface, nullptr);
        previous = root.getCells();
    }

    BattleScape battle;
    Handle<Faction> us;
    Particle3D::ParticleData spark;
    Particle3D::Engine particles{false};
    CMap* view = nullptr;
    std::vector<XCell> previous;
};

MapScene& scene() {
    static MapScene s;
    return s;
}

void runFrames(benchmark::State& state, bool withParticles) {
    MapScene& s = scene();
    XRoot& root = headlessRoot();
    battleParticleEngine = withParticles ? &s.particles : nullptr;
    double mapSeconds = 0.0, frameSeconds = 0.0;
    for (auto _ : state) {
        gameTime += 16;
        const double start = threadSeconds();
        s.view->render();
        const double mapped = threadSeconds();
        root.compose();
        engine.drawCells(&root, screenSurface, &s.previous);
        const double end = threadSeconds();
        state.PauseTiming();
        s.previous = root.getCells();
        state.ResumeTiming();
        mapSeconds += mapped - start;
        frameSeconds += end - start;
        state.SetIterationTime(end - start);
    }
    int sparks = 0, tinted = 0;
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) {
            sparks += s.view->getGlyph(x, y) == '*';
            tinted += s.view->getBackColor(x, y) == levelRampGreen[0] * (5.0f / 9.0f);
        }
    battleParticleEngine = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["map_ms"] = n > 0 ? mapSeconds * 1e3 / n : 0.0;
    state.counters["frame_ms"] = n > 0 ? frameSeconds * 1e3 / n : 0.0;
    // What the last frame showed: cells holding a particle, cells tinted by a preview.
    state.counters["spark_cells"] = sparks;
    state.counters["tinted_cells"] = tinted;
    state.counters["particles"] = withParticles ? static_cast<double>(s.particles.activeCount()) : 0.0;
}

void BM_MapFrame(benchmark::State& state) {
    runFrames(state, true);
}
void BM_MapFrameQuiet(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_MapFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrameQuiet)->UseManualTime()->Unit(benchmark::kMillisecond);
[[maybe_unused]] const int kMapFrameTargets = registerBenchTargets({
    {"BM_MapFrame", "map_ms", 4, "ms"},
    {"BM_MapFrame", "frame_ms", 7, "ms"},
    {"BM_MapFrameQuiet", "frame_ms", 2, "ms"},
});

}  // namespace
