// fuzz-links: game
// fuzz-seeds: content/data/maps/cataclysm_spawning.xt content/data-lighthouse/maps/cataclysm_spawning.xt
// Arbitrary bytes as the Cataclysm spawning script, run with the script's real blocks on a whole
// Cataclysm battle set up over the shipped datasets and maps: units, loose items and props
// spawned with their counts, cubes, positions and weighted targets. The run ends complete or at
// one FATAL entry; a crash, a sanitizer report or a hang is a finding. A set-up costs a second
// or more under the sanitizers, so the battle is set up again only every kRunsPerBattle inputs
// (what the runs spawned piles up until then).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "effects/particle3d_engine.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "game/startup.h"
#include "missions/scripts/script_blocks.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunsPerBattle = 50;
int runsOnBattle = kRunsPerBattle;

void clearBattle() {
    deleteParticleEngines();
    if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
    clearWorldObjects();
    delete battleScape;
    battleScape = nullptr;
    cellMap.deleteAll();
}

/// The battle of seed 1 as the game sets it up, but for its forces: the factions stand empty
/// (no unit's view or light to work out), for the runs to fill.
void setUpBattle() {
    clearBattle();
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_FATAL);
    JLog::setCallback(throwOnFatal);
    gameMode = GAME_CATACLYSM;
    randomGen.seed(1);
    clockSeedSource = [] { return 1; };
    createParticleEngines();
    auto* battle = new Battle();
    battleScape = battle;
    const auto forces = battleHooks.loadFactions;
    battleHooks.loadFactions = nullptr;
    const bool built = battle->initialize(60, 60, 4);
    battleHooks.loadFactions = forces;
    if (!built) std::abort();
    runsOnBattle = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    fs::current_path(fs::path(__FILE__).parent_path().parent_path() / "content");
    dataFolder = "data";
    buildNamedColors();
    installGameHooks();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset()) std::abort();
    setUpBattle();
    std::atexit([] {
        clearBattle();
        clearDatasetRecords();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (runsOnBattle >= kRunsPerBattle) setUpBattle();
    ++runsOnBattle;
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_FATAL);
    // A FATAL entry ends the game; here it ends the run at once, as the tests end it.
    JLog::setCallback(throwOnFatal);
    randomGen.seed(1);
    BattleScriptBlocks blocks(*battleScape);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        // A false answer comes after a FATAL entry, which throws.
        if (!runCataclysmSpawningScript(*battleScape, blocks, in)) std::abort();
    } catch (const FatalLogError&) {
        // A FATAL entry of the blocks leaves the world whole (at worst a unit without all its
        // items), so the battle serves the next input.
    }
    return 0;
}
