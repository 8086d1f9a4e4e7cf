// The abilities a unit holds of its own: granted, removed, handed over by a mutation.

#include <memory>
#include <utility>

#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

// Edits the unit's own ability list, which is created on the first grant or adopted whole from a
// merge when the unit has none.
void Entity::addGrantedAbility(const SpecialAbilityData* ability, bool force) {
    // Only an existing list is checked for duplicates; force adds the ability even if already
    // held.
    if (!specialAbilities)
        specialAbilities = std::make_unique<SpecialAbilities>();
    else if (!force && specialAbilities->hasAbility(ability))
        return;
    specialAbilities->addAbility(ability);
}

void Entity::removeSpecialAbility(const SpecialAbility* instance) {
    removeHeldAbility(specialAbilities, instance, "Entity::removeSpecialAbility()");
}

void Entity::mergeSpecialAbilities(std::unique_ptr<SpecialAbilities> list) {
    if (!list) return;
    if (!specialAbilities) {
        specialAbilities = std::move(list);
        return;
    }
    // The unit keeps its own list object; the passed one is destroyed with whatever remains in it.
    specialAbilities->takeAbilities(*list, false);
}
