/*
 * Ends an ability instance, or the thing that holds it, once its counted uses reach a limit. The
 * limits are read from the instance's definition first, then prop, entity and item are tried in
 * that order, and the first whose list contains the instance takes the consequence.
 */
#include "abilities/use_limits.h"

#include <memory>

#include "abilities/special_ability.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

/// A prop destroyed by its own ability counts as no particular cause.
constexpr int kCauseOther = 0;

bool holds(const SpecialAbilities* list, const SpecialAbility& instance) {
    if (!list) return false;
    // Matched by address, so another instance of the same definition does not count as this one.
    for (const auto& a : list->getAbilities())
        if (a.get() == &instance) return true;
    return false;
}

}  // namespace

void applyUseLimits(const SpecialAbility& instance, Handle<Prop> prop, Handle<Entity> entity,
                    Handle<Item> item) {
    const SpecialAbilityData* data = instance.data;
    if (!data || (data->DESTROY_COUNT == 0 && data->REMOVE_COUNT == 0)) return;
    const bool destroy = instance.isDestroyCountReached();
    // Destruction wins when both limits are reached at once.
    if (!destroy && !instance.isRemoveCountReached()) return;

    if (Prop* p = prop.get(); p && holds(p->getSpecialAbilities(), instance)) {
        if (destroy) {
            p->crush(data->NO_RUBBLE, kCauseOther);
        } else {
            p->removeSpecialAbility(&instance);
        }
        // The instance may have ended with its holder or its removal, so nothing reads it from
        // here on.
        return;
    }
    if (Entity* unit = entity.get(); unit && holds(unit->getSpecialAbilities(), instance)) {
        if (destroy) {
            unit->destroy();
        } else {
            unit->removeSpecialAbility(&instance);
        }
        return;
    }
    if (Item* it = item.get(); it && holds(it->getSpecialAbilities(), instance)) {
        if (destroy) {
            it->destroy();
        } else {
            it->removeSpecialAbility(&instance);
        }
    }
}
