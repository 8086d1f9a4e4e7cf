#pragma once
// How a world event reaches the abilities: the abilities of one holder that the event's
// trigger type fires and whose trigger conditions pass are collected, each use counted, and
// run on the event's targets.

#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/trigger_context.h"

class Entity;
class Item;
class Prop;
class SpecialAbilities;
class SpecialAbility;

/// What an event gives the collection.
struct TriggerEvent {
    Handle<Entity> actor;
    Handle<Entity> entity;
    Handle<Prop> prop;
    Handle<Item> item;
    const Pos3D* pos = nullptr;
    std::string messageText;  ///< copied into every record
};

/// Appends to `list` the holder's abilities of the trigger type whose trigger conditions pass,
/// in the holder's order, and counts a use of each (on behalf of the event's entity when the
/// type needs one, else of the actor). With `usedInstances` the instances are listed there
/// instead of being marked used; with `failureFlags` every ability of the type is collected,
/// with 1 (failed) or 0 (passed) appended for each. An event that lacks what the type needs
/// logs an ERROR and adds nothing.
void loadSpecialAbilities(SpecialAbilities& holder, int triggerType, const TriggerEvent& event,
                          TriggeredAbilityList& list, std::vector<SpecialAbility*>* usedInstances = nullptr,
                          std::vector<int>* failureFlags = nullptr);
/// The same for several trigger types, grouped in their order on the one list.
void loadSpecialAbilities(SpecialAbilities& holder, const std::vector<int>& triggerTypes,
                          const TriggerEvent& event, TriggeredAbilityList& list,
                          std::vector<SpecialAbility*>* usedInstances = nullptr,
                          std::vector<int>* failureFlags = nullptr);

/// Collects from the holder and runs what was collected on the targets; false when the holder
/// is null or nothing was collected, else what the run answers.
bool triggerHeldAbilities(SpecialAbilities* holder, int triggerType, const TriggerEvent& event,
                          Handle<Entity> targetEntity, Handle<Prop> targetProp, Handle<Item> targetItem,
                          const Pos3D* targetPos);

/// Fills the battle hooks' entries for events: triggerAbilities, checkTriggers and the list
/// form of the collection.
void installTriggerHooks();
