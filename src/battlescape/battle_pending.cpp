#include "battlescape/battle.h"

// The turn-phase machine comes with the factions.
void Battle::runPhaseMachine() {}

// Light and vision come with the light map.
void Battle::refreshLightAndVision() {}
void Battle::recalculateStaticLight() {}

// Reaction fire comes with the attacks.
bool Battle::reactionQueueProcess() {
    return false;
}
