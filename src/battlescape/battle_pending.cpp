#include "battlescape/battle.h"

// The turn-phase machine comes with the factions.
void Battle::runPhaseMachine() {}
