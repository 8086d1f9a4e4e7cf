// The battle's set-up work and its save: the map built from character grids at the largest size
// (Exodus, 60 x 60 x 6), and a 60 x 60 x 4 battle with 60 units saved and loaded again.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "battlescape/battle.h"
#include "battlescape/saved_game.h"
#include "bench_targets.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "game/gm.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

// Fills the global data lists with a few small records, builds battles from them through replaced
// battle hooks, and times the set-up, the save and the load. BenchWorld puts records, settings and
// hooks in place for one benchmark and takes them away afterwards. The running battle is owned
// through the raw battleScape pointer, which endGame deletes, so each unique_ptr that made a
// battle must release it. The save benchmarks first play to the phase in which a side acts, and
// they end the game before each load.
template <typename T>
T& addRecord(Compendium<T>& compendium, const std::string& tag) {
    auto record = std::make_unique<T>();
    // The id is the index the record is about to get: the first one added to an empty list has id
    // 0.
    record->id = static_cast<int>(compendium.size());
    record->tag = tag;
    if constexpr (requires { record->name; }) record->name = tag;
    // Its name noted as its loader notes it: the save's cell names are judged against them.
    if constexpr (std::is_same_v<T, CellData>)
        noteDataText(DataTexts::CellNames, tag);
    else if constexpr (std::is_same_v<T, ItemData> || std::is_same_v<T, RaceData>)
        noteDataText(DataTexts::RaceAndItemNames, tag);
    else if constexpr (std::is_same_v<T, EntityData>)
        noteDataText(DataTexts::UnitNames, tag);
    compendium.push_back(std::move(record));
    return *compendium.back();
}

// The key must be the character that the loadMapChars hook writes for this type. The passable flag
// also picks the supports: a floor gets side 1 and vertical 0, a wall side 0 and vertical 2. The
// returned reference stays good while the list grows, since the list holds pointers to its
// records.
CellData& cellType(const std::string& tag, char key, int glyph, bool passable, const MaterialData* material) {
    CellData& c = addRecord(cellCompendium, tag);
    c.mapKey = key;
    c.ascii = c.sideAscii = glyph;
    c.passable = c.transparent = passable;
    c.material = material;
    c.moveCost = 4;
    c.sideSupport = passable ? 1 : 0;
    c.verticalSupport = passable ? 0 : 2;
    return c;
}

/// Open air, floor, single and double walls, windows, ramps, a door and a crate; a seed file in
/// a scratch data folder; a mode's map of rooms 10 cells a side on level 0 and 1, with a door, a
/// window and a crate each, a ramp up in every room and open air above.
struct BenchWorld {
    BenchWorld() {
        // One above the highest level, so that even fatal messages are dropped and logging adds
        // nothing to the times.
        JLog::setMinLevel(LOG_FATAL + 1);
        JLog::setCallback(nullptr);
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes.
        folder =
            std::filesystem::temp_directory_path() / ("vanguard_bench_battle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "maps");
        std::ofstream(folder / "maps" / "_seed.xt") << "[MAP_SEED]1234\n";
        dataFolder = folder.string();
        gameMode = GAME_EXODUS;
        noAI = true;
        clockSeedSource = [] { return 1; };

        const MaterialData* stone = &addRecord(materialCompendium, "Stone");
        emptyCellRecord = &cellType("Empty", ' ', ' ', true, stone);
        cellType("Floor", '.', '.', true, stone);
        cellType("Wall1", 'w', -20, false, stone);
        cellType("Wall2", 'W', -21, false, stone);
        cellType("Window", 'o', -10, false, stone);
        cellType("Ramp", 's', '^', true, stone).zMove = ZMOVE_SLOPE;
        PropData& door = addRecord(propCompendium, "Door");
        door.mapKey = '+';
        door.openMapKey = '\'';
        door.ascii = '+';
        door.openAscii = '/';
        door.doorOpenCost = 12;
        door.material = stone;
        PropData& crate = addRecord(propCompendium, "Crate");
        crate.mapKey = crate.openMapKey = crate.ascii = 'c';
        crate.passable = crate.transparent = true;
        crate.material = stone;

        auto anatomy = std::make_unique<AnatomyData>();
        anatomy->tag = "Bare";
        anatomyCompendium.push_back(std::move(anatomy));
        RaceData& race = addRecord(raceCompendium, "Grey");
        race.standingHeight = 9;
        race.anatomy = anatomyCompendium.back().get();
        // One null entry per sound type, so that a lookup by type stays inside the list and finds
        // no sound.
        race.sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        unitKind = &addRecord(entityCompendium, "Sectoid");
        unitKind->race = &race;
        unitKind->attributes.fill(IntRange(50, 50));

        battleHooks.loadMapChars = [](Matrix3D<int>& cells, Matrix3D<int>& props) {
            for (int x = 0; x < cells.getSizeX(); ++x)
                for (int y = 0; y < cells.getSizeY(); ++y)
                    for (int z = 0; z < cells.getSizeZ(); ++z) {
                        // Position within a 10 x 10 room. Walls stand where either is 0, so on a
                        // 60-cell side they are at 0, 10, up to 50, and the far edge at 59 has
                        // none.
                        const int rx = x % 10, ry = y % 10;
                        // '#' is the key of no prop record made above, so it stands for a cell
                        // without a prop.
                        char cell = z == 0 ? '.' : ' ', prop = '#';
                        if (z <= 1 && (rx == 0 || ry == 0)) cell = z == 0 ? 'w' : 'W';
                        // The order matters from here on: window and door overwrite the wall
                        // character set just before. Cell (15, 20, 0) has rx 5 and ry 0, so it
                        // becomes 'w' and then 'o'; the cell above it on level 1 stays 'W'.
                        if (z == 0 && rx == 5 && ry == 0) cell = 'o';
                        if (z == 0 && rx == 0 && ry == 5) cell = '.', prop = '+';
                        if (z == 0 && rx == 3 && ry == 3) prop = 'c';
                        if (rx == 7 && ry == 7 && z <= 1) cell = 's';
                        cells.at(x, y, z) = cell;
                        props.at(x, y, z) = prop;
                    }
            return true;
        };
    }
    ~BenchWorld() {
        // The game ends before the datasets are cleared because its units and props were made from
        // those records. The hooks go before them too, as the save benchmarks' hooks capture
        // pointers and references to records.
        endGame();
        resetBattleHooks();
        resetSettings();
        DataLoaders::clearDatasets();
        dataFolder = "data";
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static void endGame() {
        // Deleting a null pointer does nothing, so this may be called before any battle exists or
        // twice in a row.
        delete battleScape;
        battleScape = nullptr;
        clearWorldObjects();
        scorekeeper.reset();
    }

    std::filesystem::path folder;
    EntityData* unitKind = nullptr;
};

/// Update steps from the battle's set-up until its first side acts, as play reaches the first
/// turn (round 1): a battle is saved only while a side acts. False when it never gets there.
bool playToFirstTurn(Battle& battle) {
    // The phase is tested before each update, so a battle already there is not stepped. The return
    // tests it once more, because the loop may also end at its cap of 1,000 steps.
    for (int step = 0; step < 1000 && battle.getPhase() != PHASE_FACTION_ACTS; ++step) battle.update();
    return battle.getPhase() == PHASE_FACTION_ACTS;
}

void BM_MapBuild(benchmark::State& state) {
    BenchWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        // Tearing down the last battle and constructing the new one happen while the clock is
        // paused; only initialize is timed.
        BenchWorld::endGame();
        auto battle = std::make_unique<Battle>();
        battleScape = battle.get();
        state.ResumeTiming();
        benchmark::DoNotOptimize(battle->initialize(60, 60, 6));
        // battleScape holds the same pointer and endGame deletes it, so keeping it here as well
        // would delete the battle twice.
        battle.release();
    }
    state.counters["cells"] =
        static_cast<double>(cellMap.getSizeX() * cellMap.getSizeY() * cellMap.getSizeZ());
    state.counters["props"] = static_cast<double>(propManager.getSlotCount());
    state.SetLabel("60x60x6, rooms of 10x10 with doors, windows, crates and ramps");
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

void BM_SaveLoad(benchmark::State& state) {
    BenchWorld world;
    // Must come after BenchWorld, whose constructor sets GAME_EXODUS, and before initialize.
    gameMode = GAME_ARRP;
    EntityData* kind = world.unitKind;
    battleHooks.loadFactions = [kind] {
        for (int i = 0; i < 60; ++i) {
            Entity* unit = WorldFactories::createEntity(kind).get();
            if (!unit) continue;
            // Six units to a row: x runs 1, 11, up to 51 and y runs 1, 7, up to 55, so unit 59
            // stands at (51, 55). No x or y is a multiple of 10, which keeps them all off the
            // walls.
            unit->changePos(Pos3D(1 + (i % 6) * 10, 1 + (i / 6) * 6, 0), false);
            // Deals the units out in turn to factions 0, 1 and 2, 20 each.
            battleScape->getFaction(i % 3)->addMember(unit->getHandle(), true);
        }
    };
    auto battle = std::make_unique<Battle>();
    battleScape = battle.get();
    battle->initialize(60, 60, 4);
    // From here battleScape alone owns the battle, so BenchWorld's destructor frees it on the
    // early return too.
    if (!playToFirstTurn(*battle.release())) {
        state.SkipWithError("the battle did not reach its first turn");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        serializeBattleGame(out);
        const std::string saved = out.str();
        bytes = saved.size();
        // The save is already copied into a string, so the whole game can go before the load. The
        // next iteration then saves the battle that this one loaded.
        BenchWorld::endGame();
        std::istringstream in(saved);
        if (!unserializeBattleGame(in)) {
            state.SkipWithError("the save did not load");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["units"] = static_cast<double>(entityManager.getSlotCount());
    state.SetLabel("60x60x4, 60 units: save, end the game, load");
}
BENCHMARK(BM_SaveLoad)->Unit(benchmark::kMillisecond);

/// The game manager's save and load of a 60 x 60 x 6 battle with 200 units and 2,000 items lying
/// on the floors, through the save file as F8 and F9 use it.
void BM_GameSaveLoad(benchmark::State& state, bool saving) {
    BenchWorld world;
    gameMode = GAME_EXODUS;
    ItemData& rock = addRecord(itemCompendium, "Rock");
    rock.itemType = ITEM_GE;
    EntityData* kind = world.unitKind;
    battleHooks.loadFactions = [kind, &rock] {
        for (int i = 0; i < 200; ++i) {
            Entity* unit = WorldFactories::createEntity(kind).get();
            if (!unit) continue;
            unit->changePos(Pos3D(1 + (i % 20) * 3, 1 + (i / 20) * 6, 0), false);
            battleScape->getFaction(i % 3)->addMember(unit->getHandle(), true);
        }
        for (int i = 0; i < 2000; ++i) {
            Item* item = WorldFactories::createItem(&rock).get();
            // Aims each item at a cell of its own in a 50 x 40 block: item 1,999 goes to (51, 41,
            // 0).
            if (item) item->moveToCell(Pos3D(2 + (i % 50), 2 + (i / 50) % 50, 0), ITEM_MOVE_PLACED, -1);
        }
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    // The save file's name is a relative path, so the save lands in the scratch folder. Each way
    // out must restore the old folder before BenchWorld deletes this one.
    std::filesystem::current_path(world.folder);
    auto battle = std::make_unique<Battle>();
    battleScape = battle.get();
    battle->initialize(60, 60, 6);
    if (!playToFirstTurn(*battle.release())) {
        state.SkipWithError("the battle did not reach its first turn");
        std::filesystem::current_path(previous);
        return;
    }
    gameData = new GameData();
    // Ended before the working folder is restored: its end writes the help history.
    auto manager = std::make_unique<GM>();
    for (auto _ : state) {
        if (saving) {
            manager->serialize();
            continue;
        }
        state.PauseTiming();
        // Only the first load iteration has to write the file; later ones read it again. The
        // writing is not timed.
        if (!std::filesystem::exists(saveFileName)) manager->serialize();
        // The old game data and battle are removed with the clock paused, so the timed part is the
        // load alone.
        delete gameData;
        gameData = nullptr;
        BenchWorld::endGame();
        state.ResumeTiming();
        if (!manager->unserialize()) {
            state.SkipWithError("the save did not load");
            break;
        }
    }
    std::error_code ec;
    // With the error code a missing file does not throw; the counter then shows a huge number.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(saveFileName, ec));
    state.counters["units"] = static_cast<double>(entityManager.getSlotCount());
    state.counters["items"] = static_cast<double>(itemManager.getSlotCount());
    state.SetLabel("60x60x6, 200 units, 2,000 items: \"core/save/savegame\" written or read");
    manager.reset();
    std::filesystem::current_path(previous);
}
BENCHMARK_CAPTURE(BM_GameSaveLoad, save, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameSaveLoad, load, false)->Unit(benchmark::kMillisecond);

// The names must match those BENCHMARK_CAPTURE builds: the function, a slash and the case name.
// The constant exists only so that the call runs at program start.
[[maybe_unused]] const int kGameSaveLoadTargets = registerBenchTargets({
    {"BM_GameSaveLoad/save", "time", 100, "ms", "bytes"},
    {"BM_GameSaveLoad/load", "time", 100, "ms", "bytes"},
});

}  // namespace
