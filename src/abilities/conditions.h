#pragma once
// The 83 condition types of the abilities: which object each one examines, when abilities are
// collected for an event (trigger conditions) and when an effect is about to run (effect
// conditions), and what it measures. The comparison itself is SpecialAbilityCondition's.

#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class Item;
class Prop;
class SpecialAbilities;
class SpecialAbility;
class SpecialAbilityData;
class SpecialAbilityEffect;
struct SpecialAbilityCondition;

/// An event as the collector received it, with the instance being collected.
struct ConditionEvent {
    int triggerType = 0;                       ///< saTriggerType
    const SpecialAbilities* holder = nullptr;  ///< the list holding the instance
    const SpecialAbility* instance = nullptr;
    Handle<Entity> actor;
    Handle<Entity> entity;
    Handle<Prop> prop;
    Handle<Item> item;
    const Pos3D* pos = nullptr;  ///< none when the event names no position
};

/// The objects an effect runs on.
struct EffectObjects {
    Handle<Entity> entity;
    Handle<Prop> prop;
    Handle<Item> item;
    const Pos3D* pos = nullptr;
};

/// The item targets of one effect's conditions (of one weight-group member): the first item
/// condition gathers them, every item condition keeps only the items that pass it, and while
/// `set` holds the effect's item effects act on what is left. The caller owns it, so neither a
/// nested run nor another member of a weight group can change what this effect acts on.
struct ConditionItemTargets {
    bool set = false;
    std::vector<Handle<Item>> items;
};

/// One trigger condition. A type outside 0 to 82 is FATAL.
bool checkTriggerCondition(const SpecialAbilityCondition& condition, const ConditionEvent& event);
/// The ability's trigger conditions under its bracket groups; none pass.
bool checkTriggerConditions(const SpecialAbilityData& ability, const ConditionEvent& event);

/// One effect condition; item conditions narrow `targets`. Types 1 to 9, 23 and any outside
/// 0 to 82 log an ERROR and fail.
bool checkEffectCondition(const SpecialAbilityCondition& condition, const EffectObjects& objects,
                          ConditionItemTargets& targets);
/// The effect's conditions under its bracket groups, on targets emptied first.
bool checkEffectConditions(const SpecialAbilityEffect& effect, const EffectObjects& objects,
                           ConditionItemTargets& targets);

/// Appends the items an effect acts on when its conditions picked none: the event's item; else
/// the items in the entity's two hands, primary first; else the items lying in the cell at the
/// prop's position, else at the position, else at (0, 0, 0). Handles that no longer resolve are
/// left out.
void saGatherItemTargets(Handle<Entity> entity, Handle<Prop> prop, Handle<Item> item, const Pos3D* pos,
                         std::vector<Handle<Item>>& out);
/// Where an effect finds a unit: at its first body item while it lies unconscious, else at its
/// origin.
Pos3D saEntityPosition(const Entity& entity);
/// The centre of the unit's footprint placed at saEntityPosition.
Pos3D saEntityCentre(const Entity& entity);
