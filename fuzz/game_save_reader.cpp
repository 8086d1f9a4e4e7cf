// fuzz-links: game
// Feeds whole save files to the game manager's load, over the shipped datasets read from the
// data folder the game records in its saves ("data") and in the game mode the save names, as a
// player starts the save's own mode: a gzip file goes through a save file as F9 reads it, any
// other input is read as the save's uncompressed bytes. No input may crash the load; a refused
// load leaves no game objects; an accepted one writes a save that reads back to the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "battlescape/battle.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "game/gm.h"
#include "game/startup.h"
#include "toolkit/gzstream.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

GM* manager = nullptr;
/// The save file of gzip inputs: a file in memory, which no end of the run leaves behind (libFuzzer
/// ends an interrupted run with _Exit, past every atexit handler and destructor), read through
/// its link in /proc as F9 reads a save through a link to a file.
int saveFile = -1;
std::string savePath;

/// The save file holds the input's bytes and no more.
void writeSaveFile(const uint8_t* data, size_t size) {
    if (ftruncate(saveFile, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(saveFile, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
}

/// Ends a loaded game as the game manager does, without writing the help history.
void dropGame() {
    clearWorldObjects();
    delete gameData;
    gameData = nullptr;
    delete battleScape;
    battleScape = nullptr;
    scorekeeper.reset();
}

/// The game mode the save's last section names (its tag, the mode, then the data folder); the
/// running mode when the bytes name none. The game refuses a save of another mode.
int recordedMode(const std::string& save) {
    const size_t at = save.rfind("GAME");
    if (at == std::string::npos) return gameMode;
    std::istringstream in(save.substr(at + 4, 4), std::ios::binary);
    int32_t mode = 0;
    return (readBinary(in, mode) && mode >= 0 && mode < kGameModeCount) ? mode : gameMode;
}

/// The uncompressed bytes of the save file; what could be read of them when it is damaged.
std::string unpackedSave() {
    gzifstream in(savePath, std::ios::in | std::ios::binary);
    std::ostringstream out(std::ios::binary);
    if (in.is_open()) out << in.rdbuf();
    return out.str();
}

bool anyObjects() {
    return entityManager.getSlotCount() || itemManager.getSlotCount() || propManager.getSlotCount() ||
           factionManager.getSlotCount() || battleScape || gameData;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    // The content stays the working folder, as the game's own is, so the saves the game writes
    // (whose last section names the data folder "data") are this game's.
    const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
    fs::current_path(content);
    dataFolder = "data";
    buildNamedColors();
    installGameHooks();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset()) std::abort();
    saveFile = memfd_create("vanguard-fuzz-save", MFD_CLOEXEC);
    if (saveFile < 0) std::abort();
    savePath = "/proc/self/fd/" + std::to_string(saveFile);
    manager = new GM();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool loaded;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        writeSaveFile(data, size);
        gameMode = recordedMode(unpackedSave());
        loaded = manager->unserialize(savePath);
    } else {
        gameMode = recordedMode(bytes);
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
