// fuzz-links: game
// Feeds whole save files to the game manager's load, over the shipped datasets: a gzip file
// goes through "core/save/savegame" as F9 reads it, any other input is read as the save's
// uncompressed bytes. No input may crash the load; a refused load leaves no game objects; an
// accepted one writes a save that reads back to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "game/gm.h"
#include "game/startup.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

GM* manager = nullptr;

/// Ends a loaded game as the game manager does, without writing the help history.
void dropGame() {
    clearWorldObjects();
    delete gameData;
    gameData = nullptr;
    delete battleScape;
    battleScape = nullptr;
    scorekeeper.reset();
}

bool anyObjects() {
    return entityManager.getSlotCount() || itemManager.getSlotCount() || propManager.getSlotCount() ||
           factionManager.getSlotCount() || battleScape || gameData;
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
    // The save is written and read in a scratch folder of its own, never in the content.
    static const fs::path scratch =
        fs::temp_directory_path() / ("vanguard-fuzz-save-" + std::to_string(getpid()));
    fs::create_directories(scratch / "core" / "save");
    fs::current_path(scratch);
    dataFolder = (content / "data").string();
    manager = new GM();
    std::atexit([] { fs::remove_all(scratch); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool loaded;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        std::ofstream(saveFileName, std::ios::binary | std::ios::trunc) << bytes;
        loaded = manager->unserialize();
    } else {
        std::istringstream in(bytes, std::ios::binary);
        loaded = manager->unserialize(in);
    }
    if (!loaded) {
        if (anyObjects()) std::abort();
        return 0;
    }
    std::ostringstream first(std::ios::binary);
    manager->serialize(first);
    dropGame();
    std::istringstream again(first.str(), std::ios::binary);
    if (!manager->unserialize(again)) std::abort();
    std::ostringstream second(std::ios::binary);
    manager->serialize(second);
    dropGame();
    if (first.str() != second.str()) std::abort();
    return 0;
}
