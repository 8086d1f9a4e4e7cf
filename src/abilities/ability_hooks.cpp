#include "abilities/ability_hooks.h"

#include "abilities/special_ability.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"

void installAbilityHooks() {
    battleHooks.abilityId = [](const SpecialAbilityData& a) { return a.id; };
    battleHooks.abilityTag = [](const SpecialAbilityData& a) { return a.tag; };
    battleHooks.abilityTriggerType = [](const SpecialAbilityData& a) { return a.triggerType; };
    battleHooks.abilityDestroyCount = [](const SpecialAbilityData& a) { return a.DESTROY_COUNT; };
    battleHooks.abilityRemoveCount = [](const SpecialAbilityData& a) { return a.REMOVE_COUNT; };
    battleHooks.abilityFirstEffectType = [](const SpecialAbilityData& a) {
        return a.effects.empty() || !a.effects.front() ? static_cast<int>(SA_EFFECT_COUNT)
                                                       : a.effects.front()->effectType;
    };
    battleHooks.abilityByRef = [](uint32_t id, const std::string& tag) -> const SpecialAbilityData* {
        const auto& list = specialAbilityCompendium;
        if (id < list.size() && list[id] && list[id]->tag == tag) return list[id].get();
        for (const auto& a : list)
            if (a && a->tag == tag) return a.get();
        missingDataObjects.push_back(tag);
        return list.empty() ? nullptr : list[0].get();
    };
}
