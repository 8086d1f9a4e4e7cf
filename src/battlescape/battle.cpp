#include "battlescape/battle.h"

#include "world/battle_hooks.h"

Battle::Battle() = default;
Battle::~Battle() = default;

Battle* currentBattle() {
    return static_cast<Battle*>(battleScape);
}

void Battle::update() {
    if (phase == PHASE_SETUP) return;
    if (battleHooks.updateParticleEngines) battleHooks.updateParticleEngines();
    runStates();
    refreshLightAndVision();
    if (battleHooks.ambientUpdate) battleHooks.ambientUpdate();
    if (isBusy() || reactionQueueProcess()) return;
    if (viewLevel != -1) {
        if (battleHooks.setZView) battleHooks.setZView(viewLevel);
        viewLevel = -1;
    }
    runPhaseMachine();
}
