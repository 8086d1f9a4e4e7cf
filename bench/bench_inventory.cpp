// What the inventory window recomputes after every action (BM_InventoryRefresh): the equipment
// lines of a unit of ten slots carrying 29 items, and ground page 0 of 200 items lying under
// it. The unit, its items and its small map are made once; the map is swapped in only while
// the benchmark runs, so the other benchmarks' maps stay as they were.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "bench_records.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/race_data.h"
#include "interface/inventory_actions.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

/// Swaps the bench's map, battle and ground slot in for its lifetime.
struct InventoryWorld {
    // The swap has to come first: build() empties and fills the global map, which by then is the
    // bench's own. The old ground slot is saved before the fallback is chosen, so a null one is
    // restored as null.
    InventoryWorld() {
        std::swap(cellMap, map);
        savedBattle = battleScape;
        savedGround = groundSlotRecord;
        battleScape = &battle;
        if (!groundSlotRecord) {
            InvSlotData* ground = addRecord(invSlotCompendium, "BenchGround");
            ground->name = "Ground";
            groundSlotRecord = ground;
        }
        if (!built) build();
    }
    // Swapping a second time undoes the first: the other benchmarks get their map back, and the
    // bench's cells wait in the static member for the next use.
    ~InventoryWorld() {
        std::swap(cellMap, map);
        battleScape = savedBattle;
        groundSlotRecord = savedGround;
    }

    void build() {
        built = true;
        CellData* floor = addRecord(cellCompendium, "BenchInvFloor");
        floor->passable = true;
        floor->moveCost = 4;
        floor->material = addRecord(materialCompendium, "BenchInvStone");
        cellMap.deleteAll();
        cellMap.create(3, 3, 1);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                auto cell = std::make_unique<Cell>(floor);
                cell->setPos(x, y, 0);
                cellMap.at(x, y, 0) = std::move(cell);
            }
        // One body part carries all ten slots, and the unit reaches them through its race's
        // anatomy.
        BodyPartData* frame = addRecord(bodyPartCompendium, "BenchInvFrame");
        for (int s = 0; s < 10; ++s) {
            InvSlotData* slot = addRecord(invSlotCompendium, "BenchInvSlot" + std::to_string(s));
            slot->name = slot->tag;
            slot->capacity = 12;
            frame->slots.push_back(slot);
        }
        RaceData* race = addRecord(raceCompendium, "BenchInvRace");
        race->size = 1;
        race->standingHeight = 9;
        race->kneelingHeight = 5;
        race->anatomy = addRecord(anatomyCompendium, "BenchInvAnatomy");
        // The race holds its anatomy as a pointer to const, but the record was just made as a
        // mutable one, so casting the const away is allowed.
        const_cast<AnatomyData*>(race->anatomy)->bodyParts = {frame};
        // One null entry per sound type keeps a lookup by type within the vector.
        race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        EntityData* kind = addRecord(entityCompendium, "BenchInvUnit");
        kind->name = "Ranger";
        kind->race = race;
        // Both ends of the range are equal, which leaves no chance in the attributes.
        kind->attributes.fill(IntRange(60, 60));
        unit = WorldFactories::createEntity(kind);
        unit->changePos(Pos3D(1, 1, 0), false);
        ItemData* pebble = addRecord(itemCompendium, "BenchInvPebble");
        pebble->name = "Pebble";
        pebble->size = 1;
        // The items go round the slots in turn: slots 0 to 8 get three each and slot 9 gets two,
        // 29 in all.
        for (int i = 0; i < 29; ++i)
            WorldFactories::createItem(pebble)->moveToSlot(unit, frame->slots[static_cast<size_t>(i % 10)],
                                                           false);
        // These lie in the unit's own cell, (1, 1, 0), which makes them the ground items of its
        // window.
        for (int i = 0; i < 200; ++i) WorldFactories::createItem(pebble)->moveToCell(Pos3D(1, 1, 0), 0, -1);
    }

    // Static, because the library may call the benchmark function several times while it settles
    // the iteration count; each call makes a new InventoryWorld, but the map, the unit and its
    // items are built once.
    static inline Matrix3D<std::unique_ptr<Cell>> map;
    static inline BattleScape battle;
    static inline bool built = false;
    static inline Handle<Entity> unit;
    BattleScape* savedBattle = nullptr;
    const InvSlotData* savedGround = nullptr;
};

void BM_InventoryRefresh(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    InventoryWorld world;
    // Declared after the world, so it is destroyed first, while the bench's map and battle are
    // still swapped in.
    InventoryActions actions;
    actions.open(InventoryWorld::unit);
    for (auto _ : state) {
        actions.refresh();
        benchmark::DoNotOptimize(actions.ground().itemTotal);
    }
    // The counts come from the refreshed lists, so the label shows what was really listed.
    state.SetLabel(std::to_string(actions.equipment().items.size()) + " carried, " +
                   std::to_string(actions.ground().itemTotal) + " on the ground");
}
BENCHMARK(BM_InventoryRefresh)->Unit(benchmark::kMicrosecond);
[[maybe_unused]] const int kInventoryTargets =
    registerBenchTargets({{"BM_InventoryRefresh", "time", 1, "ms"}});

}  // namespace
