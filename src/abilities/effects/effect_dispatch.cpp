/*
 * Routes an effect to the routine of its family through one table indexed by effect type. The
 * switch in familyHandler fills the table on its first use, and dispatching, replacing and
 * resetting then all work on that same table. A replaced handler therefore stays in force for
 * later runs until it is replaced again or the handlers are reset. An empty entry is a valid state
 * and makes the dispatch report SKIPPED.
 */
#include "abilities/effects/effect_dispatch.h"

#include <array>

#include "abilities/effects/effect_families.h"
#include "abilities/special_ability.h"

namespace {

/// The handler a type has when no test replaced it: every effect type belongs to one family; a
/// number outside the types has none and its effect is skipped.
EffectHandler familyHandler(int type) {
    // The family routines switch on the type again, so a type added here also needs a case in its
    // family's routine where that one ends in a default that skips.
    switch (type) {
        case SA_EFFECT_MOD_ENT:
        case SA_EFFECT_MOD_PROP:
        case SA_EFFECT_MOD_ITEM:
        case SA_EFFECT_MOD_CELL:
            return runModEffect;
        case SA_EFFECT_EXPLODE:
        case SA_EFFECT_DAMAGE_CELL:
        case SA_EFFECT_DAMAGE_PROP:
        case SA_EFFECT_KILL_ENT:
        case SA_EFFECT_DESTROY_ENT:
        case SA_EFFECT_DESTROY_PROP:
        case SA_EFFECT_DESTROY_ITEM:
        case SA_EFFECT_DESTROY_CELL:
        case SA_EFFECT_REVEAL_CELL:
            return runHarmEffect;
        case SA_EFFECT_MUTATE:
        case SA_EFFECT_MUTATE_DELAYED:
        case SA_EFFECT_CONVERT_PROP:
        case SA_EFFECT_CONVERT_ITEM:
        case SA_EFFECT_CONVERT_CELL:
        case SA_EFFECT_SWITCH_FACTION:
            return runChangeEffect;
        case SA_EFFECT_SPAWN_ENT:
        case SA_EFFECT_SPAWN_PROP:
        case SA_EFFECT_SPAWN_ITEM:
            return runSpawnEffect;
        case SA_EFFECT_TELEPORT_ENT:
        case SA_EFFECT_TELEPORT_PROP:
        case SA_EFFECT_TELEPORT_ITEM:
            return runTeleportEffect;
        case SA_EFFECT_SCANNER:
        case SA_EFFECT_MIND_PROBE:
        case SA_EFFECT_OPEN_MEDKIT:
        case SA_EFFECT_MED_PAINKILLER:
        case SA_EFFECT_MED_STIMULANT:
        case SA_EFFECT_MED_HEAL:
        case SA_EFFECT_PANIC_ATTACK:
            return runCareEffect;
        case SA_EFFECT_PROJ_SHOOT:
        case SA_EFFECT_PROJ_RAIN:
            return runProjectileEffect;
        case SA_EFFECT_GIVE_SA_ENT:
        case SA_EFFECT_GIVE_SA_PROP:
        case SA_EFFECT_GIVE_SA_ITEM:
        case SA_EFFECT_REMOVE_SA_ENT:
        case SA_EFFECT_REMOVE_SA_PROP:
        case SA_EFFECT_REMOVE_SA_ITEM:
        case SA_EFFECT_FLUFF:
        case SA_EFFECT_FLUFF_ENT:
        case SA_EFFECT_FLUFF_ACTOR:
        case SA_EFFECT_FLUFF_PROP:
        case SA_EFFECT_FLUFF_ITEM:
        case SA_EFFECT_FLUFF_CELL:
        case SA_EFFECT_END_MISSION:
        case SA_EFFECT_SPECIAL:
        case SA_EFFECT_SCORE:
            return runTellEffect;
        default:
            return EffectHandler();
    }
}

// Returns a fresh table by value, which serves both the first build and the reset. Whatever tests
// installed has no influence on it.
std::array<EffectHandler, SA_EFFECT_COUNT> makeTable() {
    std::array<EffectHandler, SA_EFFECT_COUNT> table;
    for (int t = 0; t < SA_EFFECT_COUNT; ++t) table[static_cast<size_t>(t)] = familyHandler(t);
    return table;
}

// The table is a local static, built at the first call, so a handler can be installed during
// start-up without depending on the order in which source files are initialised.
std::array<EffectHandler, SA_EFFECT_COUNT>& handlers() {
    static std::array<EffectHandler, SA_EFFECT_COUNT> table = makeTable();
    return table;
}

}  // namespace

void setEffectHandler(int effectType, EffectHandler handler) {
    // A type such as -1 or SA_EFFECT_COUNT is ignored silently; the check must come before the
    // cast, which would turn -1 into a huge index.
    if (effectType < 0 || effectType >= SA_EFFECT_COUNT) return;
    handlers()[static_cast<size_t>(effectType)] = std::move(handler);
}

void resetEffectHandlers() {
    handlers() = makeTable();
}

// The handler runs through a reference into the table, so it must not replace its own entry or
// reset the table while it runs. The index is not checked here: the caller answers for the range.
EffectOutcome dispatchEffect(EffectRun& run) {
    const EffectHandler& handler = handlers()[static_cast<size_t>(run.effect.effectType)];
    return handler ? handler(run) : EffectOutcome::SKIPPED;
}
