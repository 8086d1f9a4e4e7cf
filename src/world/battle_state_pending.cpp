#include "world/battle_state.h"

// The links to a state come with shooting, whose projectiles wait on them as an explosion
// does; until then they are kept here.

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
