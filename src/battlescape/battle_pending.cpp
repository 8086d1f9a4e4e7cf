#include "battlescape/battle.h"

// The Cataclysm scenario file comes with the scenario settings.
bool Battle::loadScenarioSettings() {
    return true;
}

// The turn-phase work comes with the turns' triggers, timers and doors: until then there is
// nothing to do and nothing pauses.
void Battle::runPhaseNewRound() {}
bool Battle::runPhaseRoundStart() {
    return false;
}
bool Battle::runPhaseFactionBegin() {
    return false;
}
bool Battle::runPhaseMapLabels() {
    return false;
}
bool Battle::runPhaseFactionEnd() {
    return false;
}

// The game modes' round events and end checks come with the modes: until then no mode has any.
bool Battle::runRoundEvents() {
    return false;
}
bool Battle::runEndChecks() {
    return false;
}

// The scenario's scores come with the score keeping of the modes.
void Battle::scoreScenario() {}
