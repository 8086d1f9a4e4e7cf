/*
 * Turns an event into a list of triggered abilities and passes that list to checkTriggers. The
 * event is first checked against what its trigger type requires; then the holder's matching
 * instances whose conditions pass each get a record, and are either marked used or returned to the
 * caller. Marking can destroy the instance or even the holder, so the walk checks both again
 * before each step. The hooks at the end offer the same functions to callers that have raw
 * pointers.
 */
#include "abilities/trigger_dispatch.h"

#include <algorithm>

#include "abilities/ability_run.h"
#include "abilities/ability_tables.h"
#include "abilities/conditions.h"
#include "abilities/special_ability.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

const char* const kLoadPlace = "SpecialAbilities::loadSpecialAbilities()";

template <typename T>
Handle<T> handleOf(T* object) {
    // A null pointer becomes an empty handle, which is how an event says that it lacks the object.
    return object ? object->getHandle() : Handle<T>();
}

/// Whether the event gives what the trigger type needs; logs what it lacks.
bool eventComplete(int type, const TriggerEvent& e) {
    // The type indexes the tables unchecked, so the caller must have tested its range.
    const char* const name = saTriggerTypeNames[type];
    if (triggerRow(type).actorRequired) {
        // An actor that was not given at all is a mistake of the caller and is logged, unlike one
        // that has since gone.
        if (e.actor.isNull()) {
            logError(std::string("This saTriggerType (") + name + ") must provide an actor", kLoadPlace);
            return false;
        }
        // A unit that died before its event reached the abilities has nothing left to do.
        if (!e.actor.get()) return false;
    }
    // For the entity, prop and item a handle that no longer resolves is logged just like one that
    // was not given.
    const unsigned char* needs = triggerRow(type).loadRequirements;
    if (needs[SA_OBJECT_ENTITY] && !e.entity.get()) {
        logError(std::string("This saTriggerType (") + name + ") must provide an entity", kLoadPlace);
        return false;
    }
    if (needs[SA_OBJECT_PROP] && !e.prop.get()) {
        logError(std::string("This saTriggerType (") + name + ") must provide a prop", kLoadPlace);
        return false;
    }
    if (needs[SA_OBJECT_ITEM] && !e.item.get()) {
        logError(std::string("This saTriggerType (") + name + ") must provide an item", kLoadPlace);
        return false;
    }
    if (needs[SA_OBJECT_POSITION] && !e.pos) {
        logError(std::string("This saTriggerType (") + name + ") must provide a pos", kLoadPlace);
        return false;
    }
    return true;
}

bool stillHeld(const SpecialAbilities& holder, const SpecialAbility* instance) {
    const auto& held = holder.getAbilities();
    // Compares addresses without following the instance pointer, which may already be dangling.
    return std::any_of(held.begin(), held.end(), [&](const auto& a) { return a.get() == instance; });
}

}  // namespace

void loadSpecialAbilities(SpecialAbilities& holder, int triggerType, const TriggerEvent& event,
                          TriggeredAbilityList& list, std::vector<SpecialAbility*>* usedInstances,
                          std::vector<int>* failureFlags) {
    // Must precede eventComplete, which indexes its tables with the type.
    if (triggerType < 0 || triggerType >= SA_TRIGGER_COUNT) return;
    if (!eventComplete(triggerType, event)) return;
    if (!holder.hasTriggerType(triggerType)) return;

    // A use can consume held items, and the consumed item can be the holder or carry it: the
    // walk goes over a copy of the instances and asks after every use whether the holder and
    // the next instance are still there.
    std::vector<SpecialAbility*> instances;
    for (const auto& a : holder.getAbilities())
        if (a->data && a->data->triggerType == triggerType) instances.push_back(a.get());
    // Read while the holder still exists; later checks need it together with the address to tell
    // whether the holder is live.
    const uint64_t serial = holder.getSerial();
    // The one who uses the ability: the event's entity for types that require one, else the actor.
    const Handle<Entity> user =
        triggerRow(triggerType).loadRequirements[SA_OBJECT_ENTITY] ? event.entity : event.actor;

    for (SpecialAbility* instance : instances) {
        // Has to come before stillHeld, which reads the holder. A lost holder ends the walk, while
        // a lost instance is merely skipped.
        if (!SpecialAbilities::isLive(&holder, serial)) return;
        if (!stillHeld(holder, instance)) continue;
        const ConditionEvent conditionEvent{triggerType,  &holder,    instance,   event.actor,
                                            event.entity, event.prop, event.item, event.pos};
        const bool passed = checkTriggerConditions(*instance->data, conditionEvent);
        if (failureFlags) failureFlags->push_back(passed ? 0 : 1);
        // With failureFlags a failed instance is recorded as well, so that flags and records stay
        // in step. For pass, fail, pass the flags are 0, 1, 0 with three records; without flags
        // there are two records. A caller that passes flags must consult them before running the
        // list.
        if (!passed && !failureFlags) continue;
        auto record = std::make_unique<TriggeredAbility>();
        // Points at the definition, not the instance, so the record does not depend on the
        // instance surviving its use.
        record->data = instance->data;
        record->actor = event.actor;
        record->messageText = event.messageText;
        list.push_back(std::move(record));
        // Marking comes last because it may destroy the instance or the holder, and neither is
        // touched again before the checks at the top of the loop. With usedInstances the marking
        // is left to the caller.
        if (usedInstances)
            usedInstances->push_back(instance);
        else
            instance->markUsed(user);
    }
}

void loadSpecialAbilities(SpecialAbilities& holder, const std::vector<int>& triggerTypes,
                          const TriggerEvent& event, TriggeredAbilityList& list,
                          std::vector<SpecialAbility*>* usedInstances, std::vector<int>* failureFlags) {
    // The serial is taken before the first type, since the abilities of one type may use up the
    // holder before the next is reached. Records are appended in the order of the types given.
    const uint64_t serial = holder.getSerial();
    for (int type : triggerTypes) {
        if (!SpecialAbilities::isLive(&holder, serial)) return;
        loadSpecialAbilities(holder, type, event, list, usedInstances, failureFlags);
    }
}

bool triggerHeldAbilities(SpecialAbilities* holder, int triggerType, const TriggerEvent& event,
                          Handle<Entity> targetEntity, Handle<Prop> targetProp, Handle<Item> targetItem,
                          const Pos3D* targetPos) {
    if (!holder) return false;
    TriggeredAbilityList list;
    loadSpecialAbilities(*holder, triggerType, event, list);
    // When nothing was triggered, checkTriggers is not called and the answer is false.
    if (list.empty()) return false;
    return checkTriggers(list, triggerType, targetEntity, targetProp, targetItem, targetPos, 0);
}

void installTriggerHooks() {
    battleHooks.triggerAbilities = [](int type, Entity* actor, Entity* entity, Prop* prop, Item* item,
                                      const Pos3D* pos, const std::string* extra, SpecialAbilities& holder,
                                      Entity* targetEntity, Prop* targetProp, Item* targetItem,
                                      const Pos3D* targetPos) {
        // The event keeps the position as a pointer, so it must stay valid for the whole call; the
        // extra text is copied, and a null one becomes empty.
        const TriggerEvent event{handleOf(actor),
                                 handleOf(entity),
                                 handleOf(prop),
                                 handleOf(item),
                                 pos,
                                 extra ? *extra : std::string()};
        return triggerHeldAbilities(&holder, type, event, handleOf(targetEntity), handleOf(targetProp),
                                    handleOf(targetItem), targetPos);
    };
    battleHooks.checkTriggers = [](TriggeredAbilityList& list, int type, Entity* entity, Prop* prop,
                                   Item* item, const Pos3D* pos) {
        return checkTriggers(list, type, handleOf(entity), handleOf(prop), handleOf(item), pos, 0);
    };
    // Gathers without running: the caller gets the records in its list and can run them through
    // checkTriggers later. No usedInstances is passed, so the instances are marked used right
    // here.
    battleHooks.collectAbilities = [](SpecialAbilities& holder, const std::vector<int>& types, Entity* actor,
                                      Entity* entity, Prop* prop, Item* item, const Pos3D* pos,
                                      const std::string* extra, TriggeredAbilityList& list) {
        const TriggerEvent event{handleOf(actor),
                                 handleOf(entity),
                                 handleOf(prop),
                                 handleOf(item),
                                 pos,
                                 extra ? *extra : std::string()};
        loadSpecialAbilities(holder, types, event, list);
    };
}
