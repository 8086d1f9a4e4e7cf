// The abilities one step of a unit sets off, in a fixed order: the unit's own on moving, on the
// props it steps onto and on the ground it treads; then each neighbouring unit's and the
// unit's own about the two of them; then the props under it and the props around it with the
// unit's own about them. Any run may delete the unit, a neighbour or a prop: each is looked up
// again before it is used.

#include <algorithm>
#include <string>
#include <vector>

#include "data/prop_data.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

template <typename T>
void sortUnique(std::vector<Handle<T>>& list) {
    std::sort(list.begin(), list.end(), [](Handle<T> a, Handle<T> b) { return a.getRaw() < b.getRaw(); });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string typeNameOf(const Prop& prop) {
    return prop.getData() ? prop.getData()->name : std::string();
}

bool holds(const SpecialAbilities* abilities, int triggerType) {
    return abilities && abilities->hasTriggerType(triggerType);
}

}  // namespace

bool Entity::triggerStepAbilities(int& significantRuns) {
    // Kept apart from the unit, which a run may delete.
    const Handle<Entity> self = handle;
    Entity* unit = this;
    // Counts a run that acted; false once the unit no longer exists.
    auto acted = [&](bool result) {
        if (!result) return true;
        if (hasSignificantAbilityEffect()) ++significantRuns;
        unit = self.get();
        return unit != nullptr;
    };
    auto own = [&] { return unit->getSpecialAbilities(); };

    std::vector<Pos3D> lowest;
    getOccupiedOnLevel(lowest);

    if (own()) {
        // 1. Moving.
        if (!acted(triggerAbilities(SA_TRIGGER_MOVE, unit, nullptr, nullptr, nullptr, nullptr, nullptr, own(),
                                    unit, nullptr, nullptr, nullptr)))
            return false;
        // 2. Onto props.
        if (holds(own(), SA_TRIGGER_E_MOV_ON_P1) || holds(own(), SA_TRIGGER_E_MOV_ON_P2)) {
            for (const Pos3D& p : lowest) {
                Cell* cell = mapCellAt(p);
                Prop* prop = cell ? cell->getProp().get() : nullptr;
                if (!prop) continue;
                if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_ON_P1, unit, nullptr, prop, nullptr, nullptr,
                                            nullptr, own(), unit, nullptr, nullptr, nullptr)))
                    return false;
                prop = cell->getProp().get();
                if (!prop) continue;
                if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_ON_P2, unit, nullptr, prop, nullptr, nullptr,
                                            nullptr, own(), nullptr, prop, nullptr, nullptr)))
                    return false;
            }
        }
        // 3. Onto the ground.
        if (holds(own(), SA_TRIGGER_MOVE_ON_CELL)) {
            for (const Pos3D& p : lowest) {
                const Cell* cell = mapCellAt(p);
                if (!cell || cell->isEmpty()) continue;
                if (!acted(triggerAbilities(SA_TRIGGER_MOVE_ON_CELL, unit, nullptr, nullptr, nullptr, &p,
                                            nullptr, own(), nullptr, nullptr, nullptr, &p)))
                    return false;
            }
        }
    }

    // 4.-7. Each neighbouring unit and the unit about it.
    std::vector<Handle<Entity>> neighbours;
    if (battleScape) battleScape->getAdjacentEntities(self, neighbours);
    sortUnique(neighbours);
    for (Handle<Entity> n : neighbours) {
        Entity* other = n.get();
        if (!other) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_E1, other, unit, nullptr, nullptr, nullptr,
                                    nullptr, other->getSpecialAbilities(), unit, nullptr, nullptr, nullptr)))
            return false;
        if (!(other = n.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_E2, unit, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, other->getSpecialAbilities(), other, nullptr, nullptr, nullptr)))
            return false;
        if (!(other = n.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BY_E1, unit, other, nullptr, nullptr, nullptr, nullptr,
                                    own(), unit, nullptr, nullptr, nullptr)))
            return false;
        if (!(other = n.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BY_E2, unit, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    own(), other, nullptr, nullptr, nullptr)))
            return false;
    }

    // 8.-9. The props under the unit.
    std::vector<Handle<Prop>> under;
    lowest.clear();
    unit->getOccupiedOnLevel(lowest);
    for (const Pos3D& p : lowest)
        if (const Cell* cell = mapCellAt(p); cell && cell->getProp().get()) under.push_back(cell->getProp());
    for (Handle<Prop> h : under) {
        Prop* prop = h.get();
        if (!prop) continue;
        const std::string name = typeNameOf(*prop);
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_ONTHIS_P2, unit, nullptr, prop, nullptr, nullptr, &name,
                                    prop->getSpecialAbilities(), nullptr, prop, nullptr, nullptr)))
            return false;
        if (!(prop = h.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_ONTHIS_P1, unit, nullptr, prop, nullptr, nullptr, &name,
                                    prop->getSpecialAbilities(), unit, nullptr, nullptr, nullptr)))
            return false;
    }

    // 10.-13. The props around the unit, and the unit about them.
    std::vector<Handle<Prop>> around;
    if (battleScape) battleScape->getAdjacentProps(self, around);
    sortUnique(around);
    for (Handle<Prop> h : around) {
        Prop* prop = h.get();
        if (!prop) continue;
        const std::string name = typeNameOf(*prop);
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_P2, unit, nullptr, prop, nullptr, nullptr, &name,
                                    prop->getSpecialAbilities(), nullptr, prop, nullptr, nullptr)))
            return false;
        if (!(prop = h.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BYTHIS_P1, unit, nullptr, prop, nullptr, nullptr, &name,
                                    prop->getSpecialAbilities(), unit, nullptr, nullptr, nullptr)))
            return false;
        if (!(prop = h.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BY_P2, unit, nullptr, prop, nullptr, nullptr, &name,
                                    own(), nullptr, prop, nullptr, nullptr)))
            return false;
        if (!(prop = h.get())) continue;
        if (!acted(triggerAbilities(SA_TRIGGER_E_MOV_BY_P1, unit, nullptr, prop, nullptr, nullptr, &name,
                                    own(), unit, nullptr, nullptr, nullptr)))
            return false;
    }
    return true;
}
