// Opening a scanner (BM_ScannerOpen): a trait scan of radius 15 over 11 levels of a 60 x 60 x 6
// map holding 200 units and 2,000 items, with the copy of the map picture under it. The world
// and the map view are made once; the map and the battle are swapped in only while the
// benchmark runs, so the other benchmarks' worlds stay as they were.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "abilities/special_ability.h"
#include "bench_records.h"
#include "bench_scene.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "game/map_view.h"
#include "game/scanner_window.h"
#include "headless_engine.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// Builds one world with a heat trait on cells, items and units, opens a scanner near its middle
// again and again, and times only the opening. ScannerWorld acts as a guard: while one is alive,
// the globals cellMap, battleScape and mapView hold the benchmark's own static world, and its
// destructor puts the earlier ones back. Only the first guard builds, because the library may call
// BM_ScannerOpen several times while it settles on an iteration count.
constexpr int kScanW = 60, kScanH = 60, kScanD = 6, kScanUnits = 200, kScanItems = 2000;

struct ScannerWorld {
    ScannerWorld() {
        // The swap exchanges the whole matrix, so build(), which clears and fills the global
        // cellMap, leaves the other benchmarks' cells untouched in the static member until the
        // destructor swaps again.
        std::swap(cellMap, map);
        savedBattle = battleScape;
        savedView = mapView;
        battleScape = &battle;
        if (!built) build();
        mapView = view;
    }
    ~ScannerWorld() {
        std::swap(cellMap, map);
        battleScape = savedBattle;
        mapView = savedView;
    }

    void build() {
        built = true;
        XRoot& root = headlessRoot();
        MaterialData* stone = addRecord(materialCompendium, "ScanBenchStone");
        CellData* floor = addRecord(cellCompendium, "ScanBenchFloor");
        CellData* air = addRecord(cellCompendium, "ScanBenchAir");
        for (CellData* c : {floor, air}) {
            c->name = c->tag;
            c->material = stone;
            c->passable = c->transparent = true;
        }
        TraitData* heat = addRecord(traitCompendium, "ScanBenchHeat");
        const auto trait = [heat](int degree) { return std::make_unique<Trait>(Trait{heat, degree}); };
        cellMap.deleteAll();
        cellMap.create(kScanW, kScanH, kScanD);
        for (int x = 0; x < kScanW; ++x)
            for (int y = 0; y < kScanH; ++y)
                for (int z = 0; z < kScanD; ++z) {
                    auto cell = std::make_unique<Cell>(z % 2 == 0 ? floor : air);
                    cell->setPos(x, y, z);
                    // One cell in five carries the trait, 21,600 / 5 = 4,320 cells of degree 1.
                    // Items get degree 2 and units degree 3, so the three sources differ in
                    // strength.
                    if ((x + y + z) % 5 == 0) cell->addTrait(trait(1));
                    cellMap.at(x, y, z) = std::move(cell);
                }
        battle.getAreaMarks().create(kScanW, kScanH, kScanD);

        EntityData* kind = addTrooperKind("ScanBench", "ScanBenchUnit", 50);
        ItemData* rock = addRecord(itemCompendium, "ScanBenchRock");
        rock->name = rock->tag;
        randomGen.seed(5);
        for (int i = 0; i < kScanUnits; ++i) {
            // One unit a column, on the even levels.
            const Pos3D at(i % kScanW, 2 * (i / kScanW), 2 * (i % 3));
            Handle<Entity> h = WorldFactories::createEntity(kind);
            h->addTrait(trait(3));
            h->changePos(at, false);
        }
        for (int i = 0; i < kScanItems; ++i) {
            const Pos3D at(randomGen.randInt(0, kScanW - 1), randomGen.randInt(0, kScanH - 1),
                           2 * randomGen.randInt(0, 2));
            Handle<Item> h = WorldFactories::createItem(rock);
            h->addTrait(trait(2));
            h->moveToCell(at, 0, 0);
        }
        effect.effectType = SA_EFFECT_SCANNER;
        effect.range = IntRange(1, 15);
        effect.scan = SA_SCAN_TRAIT;
        effect.trait = heat->id;
        // Five levels up, five down and the scanner's own make the 11 of the heading; seen from
        // level 2, only levels 0 to 5 have cells.
        effect.vRange = 5;
        effect.aoeShape = AOE_SHAPE_SQUARE;
        effect.aoeVis = SA_VIS_ANY;
        // The earlier view goes back into both the global and the map view service once the new
        // CMap exists, so the new view becomes current only when the ScannerWorld constructor
        // assigns it.
        CMap* previous = mapView;
        view = new CMap(&root);
        mapView = previous;
        setMapViewService(previous);
    }

    static inline Matrix3D<std::unique_ptr<Cell>> map;
    static inline BattleScape battle;
    static inline CMap* view = nullptr;
    static inline SpecialAbilityEffect effect;
    static inline bool built = false;
    BattleScape* savedBattle = nullptr;
    CMap* savedView = nullptr;
};

void BM_ScannerOpen(benchmark::State& state) {
    ScannerWorld world;
    // The window's particles are not loaded here: their lookups must not fill the log.
    JLog::setMinLevel(LOG_FATAL);
    int scanned = 0;
    for (auto _ : state) {
        showScanner(Pos3D(30, 30, 2), &ScannerWorld::effect, Handle<Entity>());
        state.PauseTiming();
        if (CScanner* s = scannerConsole) {
            const Matrix2D<int>& grid = s->getView()->getScanGrid();
            // Reset for each opening, so trait_sum reports the last scan alone and not a total
            // that grows with the iterations.
            scanned = 0;
            for (int i = 0; i < grid.getSizeX(); ++i)
                for (int j = 0; j < grid.getSizeY(); ++j) scanned += grid.at(i, j);
            ScannerWorld::view->removeChild(s);
        }
        state.ResumeTiming();
    }
    JLog::setMinLevel(LOG_ERROR);
    state.counters["trait_sum"] = scanned;
    state.counters["units"] = kScanUnits;
    state.counters["items"] = kScanItems;
}

}  // namespace

BENCHMARK(BM_ScannerOpen)->Unit(benchmark::kMillisecond);
// The constant exists for its initialiser: the call registers the target during static
// initialisation, before the benchmarks run.
[[maybe_unused]] const int kScannerTargets = registerBenchTargets({{"BM_ScannerOpen", "time", 5, "ms"}});
