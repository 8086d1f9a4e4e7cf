// The map view's aim previews on a 60 x 60 x 4 battle: one unit of ours, a floor with walls two
// levels high every few cells, and the mouse sweeping every cell of the ground level.
//
// BM_FirePreview/0: the line of fire to each new cell; /1: the path of fire (a throw's arc).
// Timed: the view's preview step for one new target cell (ms per cell). Reported: the cells of
// the last preview.
// BM_AbilityPreview: a special ability of radius 10 with the line-of-sight area shape aimed at
// each new cell; timed: one preview step per cursor move (ms per move). Reported: the cells the
// area reached, on average.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "abilities/ability_hooks.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "bench_targets.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "engine/mouse.h"
#include "game/map_view.h"
#include "headless_engine.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

constexpr int kPreviewSide = 60, kPreviewLevels = 4;

struct PreviewScene {
    CellData empty, floor, wall;
    RaceData race;
    EntityData kind;
    SpecialAbilityData pulse;
    std::unique_ptr<Battle> battle;
    Handle<Faction> us;
    Handle<Entity> actor;
    CMap* view = nullptr;

    PreviewScene() {
        JLog::setMinLevel(LOG_ERROR);
        installAbilityHooks();
        XRoot& root = headlessRoot();
        empty.tag = empty.name = "Empty";
        floor.tag = floor.name = "PreviewFloor";
        wall.tag = wall.name = "PreviewWall";
        for (CellData* c : {&empty, &floor, &wall}) {
            c->integrity = -1;
            c->passable = c->transparent = c != &wall;
        }
        emptyCellRecord = &empty;
        cellMap.deleteAll();
        cellMap.create(kPreviewSide, kPreviewSide, kPreviewLevels);
        for (int x = 0; x < kPreviewSide; ++x)
            for (int y = 0; y < kPreviewSide; ++y)
                for (int z = 0; z < kPreviewLevels; ++z) {
                    const bool walled = z < 2 && (x * 7 + y * 3) % 11 == 0 && (x > 8 || y > 8);
                    cellMap.at(x, y, z) = std::make_unique<Cell>(walled ? &wall : z == 0 ? &floor : &empty);
                    cellMap.at(x, y, z)->setPos(x, y, z);
                }
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        battle->getAreaMarks().create(kPreviewSide, kPreviewSide, kPreviewLevels);
        battle->lightMap.create(kPreviewSide, kPreviewSide, kPreviewLevels);
        battle->lightMap.fill(180);
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, false));
        battle->factions.push_back(us);
        battle->currentFaction = us;
        battle->alliances.create(1, 1, 2);
        battle->phase = PHASE_FACTION_ACTS;

        race.tag = race.name = "PreviewWalker";
        race.size = 1;
        race.standingHeight = 9;
        race.kneelingHeight = 6;
        kind.tag = kind.name = "PreviewUnit";
        kind.race = &race;
        kind.attributes.fill(IntRange(50, 50));
        actor = WorldFactories::createEntity(&kind);
        actor->changePos(Pos3D(4, 4, 0), false);
        actor->setFaction(us);
        us->addMember(actor, true);
        us->setActor(actor);

        pulse.tag = pulse.name = "Pulse";
        pulse.triggerType = SA_TRIGGER_CAST_ON_CELL;
        pulse.METHOD = SA_METHOD_MANUAL;
        pulse.SELECT = SA_SELECTABLE_NEVER;
        pulse.VIS = pulse.AOE_VIS = SA_VIS_ANY;
        pulse.RANGE = IntRange(0, 99);
        pulse.RADIUS = 10;
        pulse.V_RANGE = 1;
        pulse.AOE_SHAPE = AOE_SHAPE_LOS;
        actor->mergeSpecialAbilities(
            std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{&pulse}));

        view = new CMap(&root);
        view->installHooks();
        view->show();
        view->update();
    }

    ~PreviewScene() {
        headlessRoot().removeChild(view);
        battleScape = nullptr;
        battle.reset();
        clearWorldObjects();
        cellMap.deleteAll();
        emptyCellRecord = nullptr;
    }

    /// The mouse over the map cell.
    void pointAt(int x, int y) const {
        mouse->onMotion(engine.getOffsetX() + (x + view->viewOffset.x) * engine.getGlyphWidth(),
                        engine.getOffsetY() + (y + view->viewOffset.y) * engine.getGlyphHeight());
    }
};

void BM_FirePreview(benchmark::State& state) {
    PreviewScene scene;
    const bool path = state.range(0) == 1;
    if (path)
        scene.view->setPofPreview(true);
    else
        scene.view->setLofPreview(true);
    int cell = 0;
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The next cell of the sweep; the unit's own cell is skipped.
        cell = (cell + 1) % (kPreviewSide * kPreviewSide);
        if (cell == 4 * kPreviewSide + 4) cell = (cell + 1) % (kPreviewSide * kPreviewSide);
        scene.pointAt(cell / kPreviewSide, cell % kPreviewSide);
        state.ResumeTiming();
        scene.view->updateFirePreviews();
        cells = scene.view->previewCells.size();
    }
    state.counters["last_cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_FirePreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AbilityPreview(benchmark::State& state) {
    PreviewScene scene;
    scene.view->input(Command(CMD_USE_INTRINSIC));
    if (scene.view->getInputMode() != CMD_DOMAIN_BS_TARGETING) {
        state.SkipWithError("the ability was not aimed");
        return;
    }
    int cell = 0;
    double reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cell = (cell + 1) % (kPreviewSide * kPreviewSide);
        scene.pointAt(cell / kPreviewSide, cell % kPreviewSide);
        state.ResumeTiming();
        scene.view->updateAbilityPreview();
        reached += static_cast<double>(scene.view->abilityArea.size());
    }
    state.counters["area_cells"] = reached / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AbilityPreview)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int kPreviewTargets = registerBenchTargets({
    {"BM_FirePreview/0", "time", 1, "ms"},   // line of fire, per new target cell
    {"BM_FirePreview/1", "time", 1, "ms"},   // path of fire
    {"BM_AbilityPreview", "time", 2, "ms"},  // per cursor move
});

}  // namespace
