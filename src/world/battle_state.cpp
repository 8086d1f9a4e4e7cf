/*
 * Links share one heap-held pointer back to their state, nulled by the state's destructor.
 */
#include "world/battle_state.h"

BattleState::~BattleState() {
    if (self_) *self_ = nullptr;
}

StateLink BattleState::link() {
    if (!self_) self_ = std::make_shared<BattleState*>(this);
    return StateLink(self_);
}

void StateLink::resume(int32_t step) const {
    if (BattleState* s = get()) s->state = step;
}
