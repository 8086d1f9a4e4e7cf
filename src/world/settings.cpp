/*
 * Holds the run's settings and the request flags as plain globals that other code reads and writes
 * directly, and reseeds the random generator from a pinned source or, failing that, from the
 * calendar time.
 */
#include "world/settings.h"

#include "toolkit/random.h"

int gameMode = GAME_ARRP;
const char* const gameModeNames[kGameModeCount] = {"SANDBOX", "ARRP 2011 MODE", "AREA 51", "EXODUS",
                                                   "CATACLYSM"};
bool debugMode = false;
bool cheatMode = false;
bool noAI = false;
bool autoRun = false;
bool fullSandbox = false;
bool noPanic = false;

bool scenarioSuccessRequest = false;
bool missionSuccessRequest = false;
bool missionFailureRequest = false;

const char* const missionObjectiveNames[kMissionObjectiveCount] = {"ALIENS_DEAD", "EVACUATE", "USE_ITEM",
                                                                   "MANIPULATE_PROP"};
bool ignoreMoralePlayer = false;
bool ignoreMoraleAliens = false;
std::array<bool, kMissionObjectiveCount> successTriggers{};

void clearMissionRequests() {
    scenarioSuccessRequest = missionSuccessRequest = missionFailureRequest = false;
}

// Drops a pinned seed source too, so a test that needs a fixed seed must set clockSeedSource after
// this call, not before it.
void resetSettings() {
    gameMode = GAME_ARRP;
    debugMode = cheatMode = noAI = autoRun = fullSandbox = noPanic = false;
    clearMissionRequests();
    ignoreMoralePlayer = ignoreMoraleAliens = false;
    successTriggers.fill(false);
    clockSeedSource = nullptr;
}

std::function<int()> clockSeedSource;

int reseedFromClock() {
    // An empty std::function tests false; calling it without this check would throw
    // std::bad_function_call.
    if (clockSeedSource) return randomGen.seed(clockSeedSource());
    return randomGen.seedFromTime();
}
