#pragma once
// The game manager: prepares the program once after the engine has started (glyphs, help
// history, datasets, the mission console), starts a game, ends it, and frees the datasets at
// exit. Everything it manages is global.

#include <functional>

#include "engine/color.h"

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
    /// True when a game runs afterwards; no game objects may exist before.
    bool startGame(bool newGame);
    /// Safe with no game running.
    void endGame();
    /// The save game.
    void serialize();
    bool unserialize();
};

extern GM* gm;
extern GameData* gameData;
/// By a unit's panic type: none, panicked (two kinds), berserk.
extern XColor panicColors[4];
/// Loads every dataset in its fixed order; false when one failed. The datasets' own loaders
/// unless a test replaces it.
extern std::function<bool()> datasetLoader;
