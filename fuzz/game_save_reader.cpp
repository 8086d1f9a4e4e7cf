// fuzz-links: game
// fuzz-seeds: inflate:sandbox.gz inflate:arrp.gz inflate:cataclysm.gz inflate:mod_lighthouse.gz
// Feeds whole save files to the game manager's load, over the shipped datasets read from the
// data folder the game records in its saves ("data"), in the game mode and mod the save names,
// as a player starts the save's own mode or mod: a gzip file goes through a save file as F9
// reads it, any other input is read as the save's uncompressed bytes. No input may crash the
// load; a refused load leaves no game objects; an accepted one writes a save that reads back to
// the same bytes.
//
// The seeds are saves of the first player turn, each both as the game writes it and inflated (a
// mutation of the compressed bytes is refused whole by the gzip check, so only the inflated
// copies reach the sections' readers). They are written by the battle tool from the staged
// content, the saves the game writes now, and made again after a change of the saved form (in a
// folder of their own: the tool writes its log beside them):
//   build/tools/battle --seed 1 --max-rounds 1 --save sandbox.gz
//   build/tools/battle --mode arrp --seed 1 --max-rounds 1 --save arrp.gz
//   build/tools/battle --mode cataclysm --seed 1 --max-rounds 1 --save cataclysm.gz
//   build/tools/battle --mod lighthouse --seed 1 --max-rounds 1 --save mod_lighthouse.gz
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/saved_game.h"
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

/// The data folders whose saves are read as their own game's: the game's, and each shipped mod
/// that changes only maps (a mod is a copy of the data folder with its files over it, so such a
/// mod's datasets are the game's, loaded once).
std::vector<std::string> readableFolders;

/// The game section ends the save: its tag, the mode, the folder's length, then a folder of at
/// most 4,096 bytes. Only the save's last bytes are searched for it, as the game searches them.
constexpr size_t kGameSectionHead = 12;
constexpr size_t kGameSectionMost = kGameSectionHead + 4096;

/// Plays the game the save's last section names, found in the save's last bytes `end`, as a
/// player starts the save's own mode or mod: the game refuses a save of another. A mode the bytes
/// do not name stays as it is; a folder they do not name, or one that cannot be played here, is
/// the game's.
void playRecordedGame(const std::string& end) {
    const size_t at = end.rfind("GAME");
    dataFolder = readableFolders.front();
    if (at == std::string::npos) return;
    std::istringstream in(end.substr(at + 4), std::ios::binary);
    int32_t mode = 0;
    if (!readBinary(in, mode) || mode < 0 || mode >= kGameModeCount) return;
    gameMode = mode;
    uint32_t length = 0;
    if (!readBinary(in, length) || length != end.size() - at - kGameSectionHead) return;
    const std::string folder = end.substr(at + kGameSectionHead);
    if (std::find(readableFolders.begin(), readableFolders.end(), folder) != readableFolders.end())
        dataFolder = folder;
}

/// The last bytes of `bytes` that may hold the game section.
std::string saveEnd(const std::string& bytes) {
    return bytes.substr(bytes.size() - std::min(bytes.size(), kGameSectionMost));
}

/// The last uncompressed bytes of the save file that may hold the game section; those of what
/// could be read when it is damaged, or of as much as the game reads of a longer save (it refuses
/// the save then, whatever game it names). Only they are kept: a small input may inflate to
/// hundreds of megabytes, and keeping and searching them all took longer than the fuzzer's
/// timeout.
std::string unpackedSaveEnd() {
    gzifstream in(savePath, std::ios::in | std::ios::binary);
    std::string end;
    std::string block(size_t{1} << 16, '\0');
    for (size_t read = 0; in.is_open() && read <= SaveReading().most;) {
        if (!in.read(block.data(), static_cast<std::streamsize>(block.size())) && in.gcount() == 0) break;
        read += static_cast<size_t>(in.gcount());
        end.append(block.data(), static_cast<size_t>(in.gcount()));
        end = saveEnd(end);
    }
    return end;
}

bool anyObjects() {
    return entityManager.getSlotCount() || itemManager.getSlotCount() || propManager.getSlotCount() ||
           factionManager.getSlotCount() || battleScape || gameData;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    JLog::setMinLevel(LOG_FATAL + 1);
    // The content stays the working folder, as the game's own is, so the saves the game writes
    // (whose last section names the data folder "data", or a mod's "data-NAME") are this game's.
    const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
    fs::current_path(content);
    dataFolder = "data";
    readableFolders.push_back(dataFolder);
    for (const fs::directory_entry& mod : fs::directory_iterator(content)) {
        const std::string name = mod.path().filename().string();
        if (!mod.is_directory() || name.rfind("data-", 0) != 0) continue;
        bool mapsOnly = true;
        for (const fs::directory_entry& part : fs::directory_iterator(mod.path()))
            mapsOnly &= part.path().filename() == "maps";
        if (mapsOnly) readableFolders.push_back(name);
    }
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
        playRecordedGame(unpackedSaveEnd());
        loaded = manager->unserialize(savePath);
    } else {
        playRecordedGame(saveEnd(bytes));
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
