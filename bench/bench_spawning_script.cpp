// The Cataclysm spawning script: a generated script of 1,000 lines (global lists, areas and
// weighted targets, units with items and followers, scattered items and props) run on a town of
// the sample mod's areas laid on open ground, after the battle's own set-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_blocks.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

/// Open ground, the mod's three areas: the landing area in a corner, the lighthouse in another,
/// cottages elsewhere, turned every way.
bool townOnOpenGround(Matrix3D<int>& cells, Matrix3D<int>& props) {
    // Replaces whatever the map loader wrote: the ground record's key on level 0, the empty
    // record's key above. The grids hold map keys, not pointers to the records.
    for (int x = 0; x < cells.getSizeX(); ++x)
        for (int y = 0; y < cells.getSizeY(); ++y)
            for (int z = 0; z < cells.getSizeZ(); ++z) {
                cells.at(x, y, z) = z ? emptyCellRecord->mapKey : groundCellRecord->mapKey;
                props.at(x, y, z) = ' ';
            }
    // This runs again for every battle. Without the clear the ids, taken from the list's size,
    // would go on from 3, and the numbers 0, 1 and 2 written into the type grid below rely on
    // LANDING, LIGHTHOUSE and COTTAGE in that order.
    cataclysmAreas.clear();
    for (const char* tag : {"LANDING", "LIGHTHOUSE", "COTTAGE"}) {
        auto a = std::make_unique<CataclysmArea>();
        a->id = static_cast<int>(cataclysmAreas.size());
        a->tag = tag;
        // The first three weights follow the id: 0 for LANDING, 1 for LIGHTHOUSE, 2 for COTTAGE.
        // The last three are 1 for all of them.
        a->spawnWeights = {a->id, a->id, a->id, 1, 1, 1};
        cataclysmAreas.push_back(std::move(a));
    }
    BattleScape& b = *battleScape;
    // Every square starts as type 2, COTTAGE. The two corners are then overwritten, which leaves
    // 34 cottages of 36.
    b.cataclysmAreaTypes.create(6, 6, 2);
    b.cataclysmAreaRotations.create(6, 6, 180);
    b.cataclysmAreaTypes.at(0, 0) = 0;
    b.cataclysmAreaTypes.at(5, 5) = 1;
    // Replaces the 180 given at creation. Square (1, 2) gets 90 * 3 = 270, and (5, 5) gets 90 *
    // (10 % 4) = 180.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) b.cataclysmAreaRotations.at(x, y) = 90 * ((x + y) % 4);
    return true;
}

std::string generatedScript() {
    std::ostringstream s;
    int lines = 0;
    // Counts one line per call, so a text passed in must not contain a line break of its own.
    const auto line = [&](const std::string& text) {
        s << text << "\n";
        ++lines;
    };
    // The eight global list lines stand ahead of the blocks, which refer to the lists by name.
    line("[GLIST_ARMS]\"Pistol|AUTO\"");
    line("[GLIST_ARMS]\"Laser Pistol|NONE\"");
    line("[GLIST_KIT]Medi-Kit");
    line("[GLIST_KIT]Electro-flare");
    line("[GLIST_JUNK]Crate");
    line("[GLIST_JUNK]Barrel");
    line(
        "[GLIST_FOES][ENTITY]\"Greyl Soldier\" [FACTION]Alien [FACING]RAND [ITEM]\"Plasma "
        "Pistol|AUTO|R.Hand\"");
    line("[GLIST_FOES][ENTITY]Husker [FACTION]Alien [FACING]RAND");
    const char* const targets[] = {"?LANDING", "?COTTAGE", "~WEIGHT1", "~MAP", "~WEIGHT3"};
    // The limit is tested only between blocks, so the last block is always complete. A block has
    // 15 lines, and every tenth one has 16: 8 + 66 * 15 + 7 = 1,005 lines in 66 blocks.
    for (int block = 0; lines < 1000; ++block) {
        const std::string target = targets[block % 5];
        const std::string cube = target == "~MAP" ? "[CUBE](0,0,0)-(59,59,0)" : "[CUBE](0,0,0)-(9,9,0)";
        line(target);
        line("[ITEM_ADD]\"Rifle|AUTO\"");
        line("[ITEM_ADD]Grenade");
        // Drops the six characters of "[CUBE]" and keeps the coordinates.
        line("[CUBE_ADD]" + cube.substr(6));
        line("<50%>[ENTITY]Soldier [FACTION]Civilian " + cube + " [FACING]N [ITEM][LIST] [LEADER]1");
        line("<ELSE>[ENTITY]Civilian [FACTION]Civilian " + cube +
             " [FACING]RAND [FOLLOWER]1 [RANDOMIZE_NAME]1");
        line("[ENTITY_ADD]Civilian [FACTION]Civilian " + cube + " [FACING]S [ITEM][GLIST_ARMS]Belt");
        line("[SPAWN_ENTITIES]1");
        // Blocks 0, 10, 20 and so on are also multiples of five, so this line always falls under
        // the "?LANDING" target.
        if (block % 10 == 0) line("[SPAWN_ENTITIES]1 [GLIST]FOES [REMOVE]-1 " + cube);
        line("[SPAWN_ITEMS]3 [OVERLAP]0");
        line("[SPAWN_ITEMS]-2 [GLIST]KIT");
        line("[ITEM][GLIST_KIT] " + cube);
        line("[PROP][GLIST_JUNK] " + cube);
        line("[ITEMS_CLEAR]1");
        line("[CUBES_CLEAR]1");
        line("// a comment line");
    }
    return s.str();
}

void BM_SpawningScript(benchmark::State& state) {
    const fs::path previous = fs::current_path();
    // dataFolder is a relative path, so the datasets are found only while the working directory is
    // the content folder. Each way out of the function puts the old directory back.
    fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
    dataFolder = "data";
    buildNamedColors();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset()) {
        state.SkipWithError("the datasets did not load");
        fs::current_path(previous);
        return;
    }
    installMissionHooks();
    gameMode = GAME_CATACLYSM;
    // Copied before the hook is replaced, so that the wrapper calls the installed loader and not
    // itself. The town is laid after that loader has succeeded, over its result.
    const auto load = battleHooks.loadMapChars;
    battleHooks.loadMapChars = [load](Matrix3D<int>& cells, Matrix3D<int>& props) {
        return load && load(cells, props) && townOnOpenGround(cells, props);
    };
    // The set-up places nothing: the benchmark runs its own script.
    battleHooks.loadFactions = [] {};
    const std::string script = generatedScript();
    // Battles get the seeds 1, 2, 3 and so on instead of the clock, so iterations differ from each
    // other but every run of the benchmark repeats the same series.
    int seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const int s = seed++;
        clockSeedSource = [s] { return s; };
        auto battle = std::make_unique<Battle>();
        // Has to be set before initialize(), because townOnOpenGround() writes the area grids
        // through battleScape when the map is loaded.
        battleScape = battle.get();
        const Pos3D size = battleMapSize(GAME_CATACLYSM);
        const bool built = battle->initialize(size.x, size.y, size.z);
        BattleScriptBlocks blocks(*battle);
        // Reading uses the stream up, so each iteration opens a new one on the same text.
        std::istringstream in(script);
        state.ResumeTiming();
        benchmark::DoNotOptimize(built && runCataclysmSpawningScript(*battle, blocks, in));
        state.PauseTiming();
        // The objects go while the battle and the map still exist. battleScape is cleared before
        // the battle is destroyed, so it never points to a freed one.
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        state.ResumeTiming();
    }
    cataclysmAreas.clear();
    clearDatasetRecords();
    // The hooks are global and would otherwise keep this benchmark's lambdas for whatever runs
    // next in the same program.
    battleHooks.loadMapChars = nullptr;
    battleHooks.loadFactions = nullptr;
    resetSettings();
    fs::current_path(previous);
}

BENCHMARK(BM_SpawningScript)->Unit(benchmark::kMillisecond);

}  // namespace
