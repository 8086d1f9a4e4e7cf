// The reinforcement spawners. BM_Spawners: the 20 Area 51 aliens of the roster (the Colossus,
// its two Handlers, 5 terror units, 12 soldiers; vision deferred) and the 36 Exodus aliens of
// round 14 (12 soldiers, 8 terror units, 16 Shredders; vision at once) on an open 60 x 60 x 6
// map; the budget is 10 ms for both. BM_SpawnersWalledIn: one call of each spawner on a map of
// walls, where every search runs to its cap; the budget is 20 ms a call. Run them alone
// (--benchmark_filter): they rebuild the battle's map and objects.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "missions/spawners.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

// reset() creates one heap-allocated Cell per position, 60 * 60 * 6 = 21,600 of them, so both
// benchmarks keep that work out of the measured time.
constexpr int kW = 60, kH = 60, kD = 6;

// The id is taken before the push, so it equals the record's index in the compendium. The
// compendium owns the record; the returned pointer stays good as more records are added, because
// growth moves the owning pointers and not the records.
template <typename T>
T* addRecord(Compendium<T>& compendium, const std::string& tag) {
    auto record = std::make_unique<T>();
    record->id = static_cast<int>(compendium.size());
    record->tag = tag;
    // Record types without a name field compile too; for them this line vanishes.
    if constexpr (requires { record->name; }) record->name = tag;
    compendium.push_back(std::move(record));
    return compendium.back().get();
}

// Splits the set-up in two: the constructor adds the data records once, and reset() builds a fresh
// battle and map from them as often as a benchmark needs.
struct SpawnWorld {
    SpawnWorld() {
        const MaterialData* stone = addRecord(materialCompendium, "SpawnStone");
        // One flag sets both passable and transparent, so a wall stops sight as well as movement.
        auto cellType = [&](const std::string& tag, bool passable) {
            CellData* c = addRecord(cellCompendium, tag);
            c->passable = c->transparent = passable;
            c->moveCost = 4;
            c->material = stone;
            return c;
        };
        empty = cellType("Empty", true);
        emptyCellRecord = empty;
        floor = cellType("SpawnFloor", true);
        wall = cellType("SpawnWall", false);
        InvSlotData* hand = addRecord(invSlotCompendium, "R.Hand");
        hand->manipulable = SLOT_MANIPULABLE_PRIMARY;
        hand->useType = SLOT_USE_H;
        InvSlotData* offHand = addRecord(invSlotCompendium, "L.Hand");
        offHand->manipulable = SLOT_MANIPULABLE_SECONDARY;
        offHand->useType = SLOT_USE_H;
        BodyPartData* arms = addRecord(bodyPartCompendium, "SpawnArms");
        arms->slots = {hand, offHand};
        AnatomyData* anatomy = addRecord(anatomyCompendium, "SpawnAnatomy");
        anatomy->bodyParts = {arms};
        // Race and unit kind share a tag except for the soldier, whose race is "Greyl". The
        // comparison goes through std::string so that it compares the text and not two pointers.
        for (const char* tag : {"Greyl Soldier", "Ravener", "Colossus", "Handler", "Shredder", "Civilian"}) {
            RaceData* race = addRecord(raceCompendium, tag == std::string("Greyl Soldier") ? "Greyl" : tag);
            race->size = 1;
            race->standingHeight = 17;
            race->kneelingHeight = 12;
            race->anatomy = anatomy;
            // One null entry per sound type keeps an index by sound type in range.
            race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
            EntityData* kind = addRecord(entityCompendium, tag);
            kind->race = race;
            kind->attributes.fill(IntRange(50, 50));
        }
        // Comes before the weapons because each of them stores the clip's id.
        ItemData* clip = addRecord(itemCompendium, "Plasma Clip");
        clip->itemType = ITEM_AM;
        for (const char* tag : {"Plasma Pistol", "Plasma Rifle", "Heavy Plasma", "Psi-Amp"}) {
            ItemData* weapon = addRecord(itemCompendium, tag);
            weapon->itemType = ITEM_WE;
            weapon->compatibleAmmo = {clip->id};
        }
    }

    /// A new battle on a map of floor under open air, or of walls only.
    void reset(bool walled) {
        // battleScape is nulled at once, so nothing called during the rest of the clearing can
        // reach the deleted battle. On the first call there may be no battle, and deleting null
        // does nothing.
        delete battleScape;
        battleScape = nullptr;
        cellMap.deleteAll();
        clearWorldObjects();
        usedEntityNames.clear();
        cellMap.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    // Walled: all six levels are wall. Otherwise level 0 is floor and levels 1 to
                    // 5 are open air.
                    auto cell = std::make_unique<Cell>(walled ? wall : z == 0 ? floor : empty);
                    cell->setPos(x, y, z);
                    cellMap.at(x, y, z) = std::move(cell);
                }
        // The battle is only constructed, not initialized, so its factions and area grids are
        // filled in by hand below. The global pointer owns it until the next reset().
        Battle* battle = new Battle();
        battleScape = battle;
        // Pushed in ascending order from 0 to 6, so a faction's index in the list equals its kind.
        for (int kind = 0; kind <= 6; ++kind)
            battle->factions.push_back(WorldFactories::registerFaction(
                std::make_unique<Faction>(kind, kind, XColor(), false, 0, false)));
        battle->spawnTerrain.create(4, 4, 10);
        battle->exodusAreaTypes.create(5, 5, 0);
        battle->exodusEvacArea = Pos2D(4, 2);
    }

    // Borrowed from cellCompendium, which owns them.
    CellData *empty = nullptr, *floor = nullptr, *wall = nullptr;
};

// Built on the first call and shared by both benchmarks, so the records enter the compendiums once
// however often the library reruns a benchmark.
SpawnWorld& world() {
    static SpawnWorld w;
    return w;
}

void BM_Spawners(benchmark::State& state) {
    SpawnWorld& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset(false);
        state.ResumeTiming();
        // Must be spawned first: its handle is passed to the two type 3 aliens as their leader.
        // The other aliens get an empty handle.
        const Handle<Entity> leader = spawnAlienArea51(true, 2, Handle<Entity>());
        for (int i = 0; i < 2; ++i) spawnAlienArea51(true, 3, leader);
        for (int i = 0; i < 5; ++i) spawnAlienArea51(true, 1, Handle<Entity>());
        for (int i = 0; i < 12; ++i) spawnAlienArea51(true, 0, Handle<Entity>());
        for (const auto& [group, count] : {std::pair(0, 12), std::pair(1, 8), std::pair(2, 16)})
            for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(spawnAlienExodus(false, group));
    }
    state.SetLabel("budget 10 ms");
}
BENCHMARK(BM_Spawners)->Unit(benchmark::kMillisecond);

// The map is built once, before the loop. It has no passable cell, so it serves for every call
// without a rebuild.
void BM_SpawnersWalledIn(benchmark::State& state) {
    SpawnWorld& w = world();
    w.reset(true);
    const std::vector<std::function<Handle<Entity>()>> spawners{
        [] { return spawnAlienARRP(false); }, [] { return spawnAlienArea51(false, 0, Handle<Entity>()); },
        [] { return spawnAlienExodus(false, 1); }, [] { return spawnCivilianExodus(false, Pos2D(-1, 0)); }};
    size_t next = 0;
    for (auto _ : state) {
        // One iteration is one call, and the four spawners take turns (0, 1, 2, 3, 0, ...). The
        // reported time is therefore an average over them, not the time of the slowest.
        benchmark::DoNotOptimize(spawners[next]());
        next = (next + 1) % spawners.size();
    }
    state.SetLabel("budget 20 ms a call");
}
BENCHMARK(BM_SpawnersWalledIn)->Unit(benchmark::kMillisecond);

}  // namespace
