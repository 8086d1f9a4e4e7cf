#include "world/settings.h"

#include "toolkit/random.h"

int gameMode = GAME_ARRP;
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
std::array<bool, kMissionObjectiveCount> successTriggers{};

void clearMissionRequests() {
    scenarioSuccessRequest = missionSuccessRequest = missionFailureRequest = false;
}

void resetSettings() {
    gameMode = GAME_ARRP;
    debugMode = cheatMode = noAI = autoRun = fullSandbox = noPanic = false;
    clearMissionRequests();
    successTriggers.fill(false);
    clockSeedSource = nullptr;
}

std::function<int()> clockSeedSource;

int reseedFromClock() {
    if (clockSeedSource) return randomGen.seed(clockSeedSource());
    return randomGen.seedFromTime();
}
