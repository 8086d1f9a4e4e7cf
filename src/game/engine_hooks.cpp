/*
 * Answers engine events with battle messages or a map-label call, doing nothing when the battle is
 * absent or in set-up, or the label hook is unset.
 */
#include "game/engine_hooks.h"

#include "engine/engine.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"

void onFontSetChanged() {
    if (battleScape && battleScape->getPhase() != PHASE_SETUP) SHOW_MSG(kMsgFontSet, engine.getFontSetName());
}

void onNoOtherFontSet() {
    if (battleScape && battleScape->getPhase() != PHASE_SETUP) showMsgDirect(kMsgNoOtherFont);
}

void onActiveEvent() {
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
}
