// fuzz-links: game
// fuzz-seeds: content/data/maps/cataclysm_spawning.xt content/data-lighthouse/maps/cataclysm_spawning.xt
// Arbitrary bytes as the Cataclysm spawning script of a whole Cataclysm battle set up over the
// shipped datasets and maps, as the game sets it up: the script's real blocks spawn units, loose
// items and props with their counts, cubes, positions and weighted targets. The set-up ends
// complete or with a FATAL entry; a crash, a sanitizer report or a hang is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "effects/particle3d_engine.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "game/startup.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

fs::path scriptPath;

void clearBattle() {
    deleteParticleEngines();
    if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
    clearWorldObjects();
    delete battleScape;
    battleScape = nullptr;
    cellMap.deleteAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
    fs::current_path(content);
    dataFolder = "data";
    buildNamedColors();
    installGameHooks();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset()) std::abort();
    // A data folder of its own whose maps are the shipped ones but for the script: links to
    // every other file, the script written for each input.
    static const fs::path scratch =
        (access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("vanguard-fuzz-script-" + std::to_string(getpid()));
    fs::create_directories(scratch / "maps");
    for (const fs::directory_entry& entry : fs::directory_iterator(content / "data"))
        if (entry.path().filename() != "maps")
            fs::create_directory_symlink(entry.path(), scratch / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(content / "data" / "maps"))
        if (entry.path().filename() != "cataclysm_spawning.xt")
            fs::create_symlink(entry.path(), scratch / "maps" / entry.path().filename());
    scriptPath = scratch / "maps" / "cataclysm_spawning.xt";
    dataFolder = scratch.string();
    std::atexit([] { fs::remove_all(scratch); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(scriptPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_VERBOSE);
    // A FATAL entry ends the game; here it ends the set-up at once, as the tests end it.
    JLog::setCallback(throwOnFatal);
    gameMode = GAME_CATACLYSM;
    // One map for every input: the script is what changes.
    randomGen.seed(1);
    clockSeedSource = [] { return 1; };
    createParticleEngines();
    auto* battle = new Battle();
    battleScape = battle;
    bool built = false, fatal = false;
    try {
        built = battle->initialize(60, 60, 4);
    } catch (const FatalLogError&) {
        fatal = true;
    }
    clearBattle();
    // A set-up that fails does so with its FATAL entry.
    if (!built && !fatal) std::abort();
    return 0;
}
