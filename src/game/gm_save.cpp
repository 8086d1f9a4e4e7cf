#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "battlescape/saved_game.h"
#include "effects/particle3d_engine.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "game/gm.h"
#include "missions/spawners.h"
#include "toolkit/gzstream.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/world_objects.h"

const char* const saveFileName = "core/save/savegame";

namespace {

const char* const kGmSavePlace = "GM::serialize()";
const char* const kGmLoadPlace = "GM::unserialize()";

/// The cause kMsgLoadFailed names, itself a message.
int refusalMessage(SaveRefusal refusal) {
    switch (refusal) {
        case SaveRefusal::OTHER_GAME:
            return kMsgLoadOtherGame;
        case SaveRefusal::NO_SAVE:
            return kMsgLoadNoSave;
        case SaveRefusal::NOT_A_FILE:
            return kMsgLoadNotAFile;
        default:
            return kMsgLoadDamaged;
    }
}

/// Time spent writing or reading the save is not credited to the game: the wall-clock side goes
/// on from this moment, and the step under way keeps what it had been credited, so the next update
/// step is due as soon as what it lacked has passed, within one step (1 to 14 ms) of this moment.
void rebaseGameClock() {
    if (gameClock) gameClock->reset();
}

}  // namespace

void GM::serialize(std::ostream& out) const {
    serializeBattleGame(out);
}

void GM::serialize(const std::string& path) {
    logOpenBlock("Saving game", kGmSavePlace);
    if (!gameData && !battleScape) {
        logFatal("No game in progress, unable to serialize", kGmSavePlace);
        JLog::closeBlock(2);
        return;
    }
    // The game's own save folder is made at the first save; any other file is written only in a
    // folder that exists (the stream refuses the rest).
    if (path == saveFileName) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    }
    // Only a regular file is a save a failed write can keep. Anything else bearing the name (a
    // folder, a FIFO, a device, a symbolic link, even one to a file, which the writer neither
    // replaces nor writes through) is the cause a failed write names.
    std::error_code noFile;
    const std::filesystem::file_status own = std::filesystem::symlink_status(path, noFile);
    const bool earlier = std::filesystem::is_regular_file(own);
    const bool notAFile = !earlier && std::filesystem::exists(own);
    bool written = false;
    std::string why;
    {
        // The stream writes beside the save and renames over it only once every byte and the
        // gzip trailer are out, so a failure keeps the earlier save whole.
        gzofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            serialize(out);
            if (out.good()) {
                out.close();
                written = out.good();
            } else {
                out.rdbuf()->discard();
            }
        }
        why = out.rdbuf()->failure();
    }
    rebaseGameClock();
    if (written) {
        showMsgDirect(kMsgGameSaved);
        JLog::closeBlock(2);
    } else {
        logError("Save failed, \"" + path + "\" could not be written" + (why.empty() ? "" : ": " + why),
                 kGmSavePlace);
        if (notAFile)
            showMsgDirect(kMsgSaveNotAFile, kMsgLoadNotAFile);
        else
            showMsgDirect(earlier ? kMsgSaveFailed : kMsgSaveFailedNoEarlier);
        JLog::closeBlock(2);
    }
}

bool GM::unserialize(std::istream& in) {
    loadRefusal_ = SaveRefusal::DAMAGED;
    if (gameData || battleScape) {
        logError("Load refused, a game is still in progress", kGmLoadPlace);
        return false;
    }
    if (!unserializeBattleGame(in, &loadRefusal_)) return false;
    loadRefusal_ = SaveRefusal::DAMAGED;
    // Saving is only offered during a battle: a save without one is no game to go on with.
    if (!battleScape) {
        logError("Load failed, the save holds no battle", kGmLoadPlace);
        clearWorldObjects();
        scorekeeper.reset();
        return false;
    }
    gameData = new GameData();
    loadRefusal_ = SaveRefusal::NONE;
    return true;
}

bool GM::unserialize(const std::string& path) {
    logOpenBlock("Loading saved game", kGmLoadPlace);
    bool loaded = false;
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A link bears the name even where it leads nowhere: only where nothing does is there no
        // save.
        const fs::file_status own = fs::symlink_status(path, ec);
        const bool exists = fs::exists(own);
        const bool file = !exists || fs::is_regular_file(path, ec);
        gzifstream in;
        if (file) in.open(path, std::ios::in | std::ios::binary);
        // A folder opens and fails at its first read: it is no damaged save, and no missing one.
        loadRefusal_ = !exists ? SaveRefusal::NO_SAVE
                       : !file ? SaveRefusal::NOT_A_FILE
                               : SaveRefusal::DAMAGED;
        // The link's target is quoted escaped, as the save's own text is: whoever made the link
        // chose its bytes.
        if (!file && fs::is_symlink(own) && fs::status(path, ec).type() == fs::file_type::not_found)
            logError("Load failed, \"" + path + "\" is a link to \"" +
                         printableText(fs::read_symlink(path, ec).string()) + "\", which does not exist",
                     kGmLoadPlace);
        else if (!file)
            logError("Load failed, \"" + path + "\" is not a file", kGmLoadPlace);
        else if (!in.is_open())
            logError(
                "Load failed, \"" + path + "\" cannot be opened: " + std::strerror(in.rdbuf()->systemError()),
                kGmLoadPlace);
        else
            loaded = unserialize(in);
    }
    rebaseGameClock();
    if (loaded) showMsgDirect(kMsgGameLoaded);
    JLog::closeBlock(2);
    return loaded;
}

bool GM::loadGame(const std::string& savePath) {
    // The running game is kept in memory first: a save that cannot be read must not cost it.
    const bool running = battleScape != nullptr;
    std::stringstream kept(std::ios::in | std::ios::out | std::ios::binary);
    if (running) serialize(kept);
    const bool firstUnique = arrpFirstUniqueSpawned, secondUnique = arrpSecondUniqueSpawned;
    endGame();
    const bool started = startGame(false, savePath);
    if (started) return true;
    const SaveRefusal refusal = loadRefusal_;
    endGame();
    if (!running) return false;

    logOpenBlock("Restoring the running game", "GM::loadGame()");
    createParticleEngines();
    const int firstEntry = JLog::entryCount();
    bool restored;
    {
        // The kept game is what play made: no bound of what a save may hold refuses it.
        const TrustedSavedGame ownGame;
        restored = unserialize(kept);
    }
    // The refusal stays the file's, not that of the game brought back.
    loadRefusal_ = refusal;
    if (restored) restartAnimations();
    arrpFirstUniqueSpawned = firstUnique;
    arrpSecondUniqueSpawned = secondUnique;
    rebaseGameClock();
    if (restored) {
        showMsgDirect(kMsgLoadFailed, refusalMessage(refusal));
    } else {
        // The program could not read what it wrote itself a moment ago: its own fault, which
        // ends it with the reason on the screen.
        std::string why;
        for (int i = JLog::entryCount(); i-- > firstEntry && why.empty();)
            if (JLog::entry(i).level == LOG_ERROR) why = JLog::entry(i).text;
        logFatal("The running game could not be restored" + (why.empty() ? std::string() : ": " + why),
                 "GM::loadGame()");
    }
    JLog::closeBlock(2);
    return restored;
}
