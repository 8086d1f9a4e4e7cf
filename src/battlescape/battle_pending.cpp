#include "battlescape/battle.h"

// The Cataclysm scenario file comes with the scenario settings.
bool Battle::loadScenarioSettings() {
    return true;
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
