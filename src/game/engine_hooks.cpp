#include "game/engine_hooks.h"

#include "engine/engine.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"

void onFontSetChanged() {
    if (battleScape && battleScape->getPhase() != PHASE_SETUP) SHOW_MSG(131, engine.getFontSetName());
}

void onNoOtherFontSet() {
    if (battleScape && battleScape->getPhase() != PHASE_SETUP) showMsgDirect(137);
}

void onActiveEvent() {
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
}
