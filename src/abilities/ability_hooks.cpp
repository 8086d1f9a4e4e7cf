/*
 * Fills the shared battleHooks table with functions that read special abilities, so that code
 * holding only those hooks can query an ability's data, restore a reference to it from a stream,
 * or run its effects. The lambdas capture nothing and work on the ability passed in.
 * installAbilityHooks must run before any of these hooks is called.
 */
#include "abilities/ability_hooks.h"

#include "abilities/effects/effect_families.h"
#include "abilities/effects/stat_effects.h"
#include "abilities/manual_use.h"
#include "abilities/special_ability.h"
#include "abilities/trigger_dispatch.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"

namespace {

/// The k-th E_HELD_ITEM_CONSUME trigger condition of the ability; null past the last.
const SpecialAbilityCondition* consumeCondition(const SpecialAbilityData& a, int k) {
    // The && lowers k only on a matching condition: with k = 1 the first match leaves 0 and the
    // second is returned.
    for (const SpecialAbilityCondition& c : a.triggerConditions)
        if (c.conditionType == SA_CONDITION_E_HELD_ITEM_CONSUME && k-- == 0) return &c;
    return nullptr;
}

}  // namespace

void installAbilityHooks() {
    battleHooks.abilityId = [](const SpecialAbilityData& a) { return a.id; };
    battleHooks.abilityTag = [](const SpecialAbilityData& a) { return a.tag; };
    battleHooks.abilityTriggerType = [](const SpecialAbilityData& a) { return a.triggerType; };
    battleHooks.abilityDestroyCount = [](const SpecialAbilityData& a) { return a.DESTROY_COUNT; };
    battleHooks.abilityRemoveCount = [](const SpecialAbilityData& a) { return a.REMOVE_COUNT; };
    // An empty list or a null first effect yields SA_EFFECT_COUNT, the "not set" value, so callers
    // must not use the result as an index unchecked.
    battleHooks.abilityFirstEffectType = [](const SpecialAbilityData& a) {
        return a.effects.empty() || !a.effects.front() ? static_cast<int>(SA_EFFECT_COUNT)
                                                       : a.effects.front()->effectType;
    };
    battleHooks.readAbilityRef = [](std::istream& in, const SpecialAbilityData*& data) {
        return readCompendiumRef(in, data, specialAbilityCompendium);
    };
    battleHooks.abilityConsumeCount = [](const SpecialAbilityData& a) {
        int count = 0;
        for (const SpecialAbilityCondition& c : a.triggerConditions)
            if (c.conditionType == SA_CONDITION_E_HELD_ITEM_CONSUME) ++count;
        return count;
    };
    // Valid k run from 0 to abilityConsumeCount - 1, so both must filter on the same condition
    // type; a k past the last gives false.
    battleHooks.abilityConsumes = [](const SpecialAbilityData& a, int k, const std::string& itemName) {
        const SpecialAbilityCondition* c = consumeCondition(a, k);
        return c && c->checkCondition(itemName);
    };
    // The MOD effects' arithmetic, which the worn armour's change of the view range shares.
    battleHooks.modStat = saModStat;
    installAreaHooks();
    battleHooks.delayedMutation = saDelayedMutation;
    installTriggerHooks();
}
