// The head-up display and the item labels on a 60 x 60 x 6 battle.
//
// BM_HudFrame: one render of the panel while the acting unit aims a rifle (the readout with the
// battle's hit chance) and the debug rows are on, the pointer on the map. Reported: hud_ms.
// BM_ItemLabels: the item labels placed for 500 items lying in seen cells, each label scored
// against those before it. Reported: labels_ms and the labels made.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_records.h"
#include "bench_scene.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "engine/mouse.h"
#include "game/hud.h"
#include "game/labels.h"
#include "game/map_view.h"
#include "headless_engine.h"
#include "interface/command_ids.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// Times one render of the panel and one placing of the item labels, both on the same prepared
// battle. Each benchmark makes its own HudScene, which fills the global map and battle pointer,
// and whose destructor takes them down again. Inside the loops only the call under test stands
// between two readings of threadSeconds(). The difference goes to the library as the iteration's
// time and into a running sum, from which the mean in milliseconds is reported.
constexpr int kHudW = 60, kHudH = 60, kHudD = 6, kLabelItems = 500;

/// A floor on level 0, open air above, our side seeing everything, one acting unit and a map view.
struct HudScene {
    HudScene() {
        XRoot& root = headlessRoot();
        MaterialData* stone = addRecord(materialCompendium, "HudBenchStone");
        CellData* empty = addRecord(cellCompendium, "HudBenchEmpty");
        CellData* floor = addRecord(cellCompendium, "HudBenchFloor");
        for (CellData* c : {empty, floor}) {
            c->name = c->tag;
            c->material = stone;
            c->integrity = -1;
            c->passable = c->transparent = true;
        }
        emptyCellRecord = empty;
        battleScape = &battle;
        // The map is global and may still hold another benchmark's cells, so it is emptied before
        // it is sized.
        cellMap.deleteAll();
        cellMap.create(kHudW, kHudH, kHudD);
        for (int x = 0; x < kHudW; ++x)
            for (int y = 0; y < kHudH; ++y)
                for (int z = 0; z < kHudD; ++z) {
                    // Level 0 gets 3,600 floor cells and the five levels above it 18,000 empty
                    // ones.
                    auto cell = std::make_unique<Cell>(z == 0 ? floor : empty);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
        battle.lightMap.create(kHudW, kHudH, kHudD);
        battle.lightMap.fill(180);
        us = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, true));
        // Sight is written straight into the side's maps instead of being computed, so all 21,600
        // cells count as explored and seen wherever the unit stands.
        us->getExploredMap()->fill(1);
        us->getViewCounts().fill(1);
        battle.factions.push_back(us);
        battle.currentFaction = us;

        EntityData* kind = addTrooperKind("HudBench", "HudBenchTrooper", 60);
        Handle<Entity> h = WorldFactories::createEntity(kind);
        us->addMember(h, true);
        h->changePos(Pos3D(10, 10, 0), false);
        us->setActor(h);

        rifle = addRecord(itemCompendium, "HudBenchRifle");
        rifle->name = "Rifle";
        rifle->itemType = ITEM_WE;
        rifle->count = 30;
        rifle->accuracy = {0, 60, 50, 90};
        rifle->tuCost = {0, 25, 35, 50};
        rifle->range = 40;
        // The rifle is created but placed neither in a slot nor in a cell; BM_HudFrame hands it to
        // the view as the targeting item.
        weapon = WorldFactories::createItem(rifle);

        view = new CMap(&root);
        view->installHooks();
        view->show();
        // Both windows are updated once here, which keeps that first update out of the timed
        // loops.
        view->update();
        hud = new CHud(&root);
        hud->show();
        hud->update();
    }
    // The windows go in the reverse order of their making. The battle is a member that dies right
    // after this body, so the global pointer to it has to be cleared here.
    ~HudScene() {
        XRoot& root = headlessRoot();
        root.removeChild(hud);
        root.removeChild(view);
        battleScape = nullptr;
        cellMap.deleteAll();
    }

    BattleScape battle;
    Handle<Faction> us;
    ItemData* rifle = nullptr;
    Handle<Item> weapon;
    CMap* view = nullptr;
    CHud* hud = nullptr;
};

void BM_HudFrame(benchmark::State& state) {
    HudScene s;
    debugMode = true;
    s.view->setInputMode(CMD_DOMAIN_BS_TARGETING);
    s.view->targetingItem = s.weapon;
    s.view->targetingMode = ATTACK_MODE_AIMED;
    const Pos3D target(40, 30, 0);
    s.view->previewTarget = target;
    // A map cell is two glyphs wide and one high, hence the doubled x. With a view offset of 0,
    // target (40, 30) lies 80 glyph widths and 30 glyph heights from the engine's offset.
    mouse->onMotion(engine.getOffsetX() + (target.x + s.view->viewOffset.x) * 2 * engine.getGlyphWidth(),
                    engine.getOffsetY() + (target.y + s.view->viewOffset.y) * engine.getGlyphHeight());
    double seconds = 0.0;
    for (auto _ : state) {
        // The clock moves on before the first reading, so successive renders do not all fall on
        // the same game time.
        gameTime += 16;
        const double start = threadSeconds();
        s.hud->render();
        const double end = threadSeconds();
        seconds += end - start;
        state.SetIterationTime(end - start);
    }
    // debugMode is global and would otherwise stay on for the benchmarks that run later.
    debugMode = false;
    s.view->setInputMode(CMD_DOMAIN_BS);
    const double n = static_cast<double>(state.iterations());
    // The guard avoids a division by zero. As an example, 100 iterations taking 0.02 s together
    // give 0.2 ms.
    state.counters["hud_ms"] = n > 0 ? seconds * 1e3 / n : 0.0;
    state.counters["map_cells"] = kHudW * kHudH * kHudD;
}
BENCHMARK(BM_HudFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ItemLabels(benchmark::State& state) {
    HudScene s;
    // The labels play their animations as in the game (the fixture's particles).
    Particle2D::clearParticles();
    Particle2D::loadParticles(std::string(VANGUARD_FIXTURES_DIR) + "/interface/particles2D.xt");
    Particle2D::processParticles();
    ItemData* pebble = addRecord(itemCompendium, "HudBenchPebble");
    pebble->name = "Pebble";
    randomGen.seed(5);
    // Cells are drawn independently, so several pebbles can share one; the seed above repeats the
    // same layout on each run.
    for (int i = 0; i < kLabelItems; ++i) {
        Handle<Item> h = WorldFactories::createItem(pebble);
        h->moveToCell(Pos3D(randomGen.randInt(0, kHudW - 1), randomGen.randInt(0, kHudH - 1), 0),
                      ITEM_MOVE_PLACED, -1);
    }
    double seconds = 0.0;
    size_t made = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        s.view->showMapLabels(LABEL_ITEMS, false, {});
        const double end = threadSeconds();
        made = s.view->getLabels().size();
        state.PauseTiming();
        // Hiding the labels lets the next iteration place them from nothing again; their number
        // has to be read before this.
        s.view->hideMapLabels(LABEL_ALL);
        state.ResumeTiming();
        seconds += end - start;
        state.SetIterationTime(end - start);
    }
    Particle2D::clearParticles();
    const double n = static_cast<double>(state.iterations());
    state.counters["labels_ms"] = n > 0 ? seconds * 1e3 / n : 0.0;
    state.counters["labels"] = static_cast<double>(made);
    state.counters["map_cells"] = kHudW * kHudH * kHudD;
}
BENCHMARK(BM_ItemLabels)->UseManualTime()->Unit(benchmark::kMillisecond);

// Initialising this constant is what runs the registration. The second field of each entry must
// match the counter's name set in the benchmark.
[[maybe_unused]] const int kHudTargets = registerBenchTargets({
    {"BM_HudFrame", "hud_ms", 0.3, "ms"},
    {"BM_ItemLabels", "labels_ms", 10, "ms"},
});

}  // namespace
