#pragma once
// The game manager: prepares the program once after the engine has started (glyphs, help
// history, datasets, the mission console), starts a game, ends it, and frees the datasets at
// exit. Everything it manages is global.

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "battlescape/saved_game.h"
#include "engine/color.h"

/// The one save (F8, F9); its folder is made when it is written.
extern const char* const saveFileName;

/// The game in progress' own data (nothing yet); its presence means a game runs.
struct GameData {};

class GM {
public:
    GM() = default;
    GM(const GM&) = delete;
    GM& operator=(const GM&) = delete;
    /// Ends the game (the help history is written once more) and frees every dataset record.
    ~GM();

    /// False after the FATAL "Failed to load objects" (when the FATAL returns at all).
    bool initialize();
    /// True when a game runs afterwards; no game objects may exist before. A game that is not
    /// new is read from the save file.
    bool startGame(bool newGame, const std::string& savePath = saveFileName);
    /// Safe with no game running.
    void endGame();
    /// Writes the game to the save file, "core/save/savegame" unless a tool names another
    /// (kMsgGameSaved), or keeps the earlier save whole and shows kMsgSaveFailed when it cannot
    /// (kMsgSaveFailedNoEarlier where the name held no regular file).
    void serialize(const std::string& path = saveFileName);
    /// Reads the save file into a game manager with no game; kMsgGameLoaded. False, with the
    /// reason logged and kept for getLoadRefusal, when the file is missing, damaged or names
    /// records the data lacks.
    bool unserialize(const std::string& path = saveFileName);
    /// The whole game as the save holds it, to any stream (no log block, no message).
    void serialize(std::ostream& out) const;
    /// Reads what `serialize(out)` wrote; false, with nothing of it left, when it is damaged.
    bool unserialize(std::istream& in);
    /// Ends the running game and starts the saved one. When the save cannot be loaded the
    /// running game comes back as it was, with kMsgLoadFailed naming the cause (kMsgLoadOtherGame,
    /// kMsgLoadDamaged, kMsgLoadNoSave, kMsgLoadNotAFile): it is read back without the bounds and checks a
    /// file goes through, and one that cannot be read at all is a FATAL entry naming why. False only when no
    /// game runs after; whether the file loaded is getLoadRefusal() == SaveRefusal::NONE.
    bool loadGame(const std::string& savePath = saveFileName);
    /// Why the last load was refused; NONE after a load that succeeded.
    SaveRefusal getLoadRefusal() const { return loadRefusal_; }

private:
    SaveRefusal loadRefusal_ = SaveRefusal::NONE;

    /// Every prop, then every item lying in each cell, animates again after a load.
    void restartAnimations();
};

extern GM* gm;
extern GameData* gameData;
/// By a unit's panic type: none, panicked (two kinds), berserk.
extern XColor panicColors[4];
/// Loads every dataset in its fixed order; false when one failed. The datasets' own loaders
/// unless a test replaces it.
extern std::function<bool()> datasetLoader;
