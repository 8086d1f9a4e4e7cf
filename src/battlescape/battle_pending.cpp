#include "battlescape/battle.h"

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
