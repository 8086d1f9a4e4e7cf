#pragma once
// Program-wide settings from the command line that the battle reads, the game mode, and the
// requests that effects and orders leave for the turn-phase machine. The game shell sets the
// settings once at start-up; tests set them directly.

#include <array>
#include <functional>

enum GameMode { GAME_SANDBOX = 0, GAME_ARRP = 1, GAME_AREA51 = 2, GAME_EXODUS = 3, GAME_CATACLYSM = 4 };
inline constexpr int kGameModeCount = 5;
/// The modes' names by GameMode: "SANDBOX", "ARRP 2011 MODE", "AREA 51", "EXODUS", "CATACLYSM".
extern const char* const gameModeNames[kGameModeCount];

/// The mode of this run; "ARRP 2011 MODE" unless the command line chose another.
extern int gameMode;

extern bool debugMode;    ///< "-debug"
extern bool cheatMode;    ///< "-cheat": unlimited time units and ammunition, perfect accuracy
extern bool noAI;         ///< "-noAI": computer units get no AI
extern bool autoRun;      ///< "-autoRun": the turns of faction index 0 end at once
extern bool fullSandbox;  ///< "-fullSandbox": the sandbox display takes every item
extern bool noPanic;      ///< "-noPanic"

/// Victory and defeat asked for outside the turn-phase machine; it reads and clears them in the
/// faction's acting phase. The set-up and a load clear them too.
extern bool scenarioSuccessRequest;
extern bool missionSuccessRequest;
extern bool missionFailureRequest;

enum MissionObjective {
    OBJECTIVE_ALIENS_DEAD = 0,
    OBJECTIVE_EVACUATE,
    OBJECTIVE_USE_ITEM,
    OBJECTIVE_MANIPULATE_PROP
};
inline constexpr int kMissionObjectiveCount = 4;
extern const char* const missionObjectiveNames[kMissionObjectiveCount];
/// The Cataclysm scenario's "[IGNORE_MORALE_VANGUARD]" and "[IGNORE_MORALE_ALIENS]": the
/// set-up's factions 0 and 1 ignore morale.
extern bool ignoreMoralePlayer;
extern bool ignoreMoraleAliens;
/// The scenario's "[SUCCESS_TRIGGER]" entries, by MissionObjective.
extern std::array<bool, kMissionObjectiveCount> successTriggers;

/// Where the set-up's reseed "from the clock" takes its seed; tools and tests pin it. Unset: the
/// calendar time, as Random::seedFromTime.
extern std::function<int()> clockSeedSource;
/// Reseeds randomGen from clockSeedSource and returns the seed.
int reseedFromClock();

/// Clears the three requests.
void clearMissionRequests();
/// Puts every setting above back to its start value (tests).
void resetSettings();
