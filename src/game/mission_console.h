#pragma once
// The top of the game's console tree: the full-screen mission console that registers the whole
// command table, creates the consoles that live for the whole run and handles the game-level
// commands (quit, new game, save, load, frame counter, sound and volume, the previous message).

#include "interface/console.h"

class CMission : public Console {
public:
    /// A child of the root console; the command manager, the root and the datasets exist.
    CMission();
    ~CMission() override;

    bool input(const Command& command) override;
    /// Removes the open help panel and its bands, outline and "X" (deleted after the walk).
    void removeHelp();
    /// The help panel and every window open on this console close at once, each giving back
    /// the input domains it saved.
    void closeWindowsNow();
};

extern CMission* missionConsole;

/// The mixer volume step, 0 to 10.
extern int masterVolume;
/// Sound switched off by "tog_sound".
extern bool soundMuted;

/// The top-level consoles the map view, the head-up display, the inventory and the combat log
/// will be; plain consoles of their size until those windows exist.
extern Console* mapConsole;
extern Console* hudConsole;
extern Console* inventoryConsole;
extern Console* combatLogConsole;

/// How "game_quit" ends the program: exit, unless a test replaces it.
extern void (*programExit)(int code);
