#pragma once
// What every ability applied by somebody has in common: the player's casts and uses, the
// manipulations and the area abilities that units, props and items apply around them between
// turns. The time a use costs, the two target tests (their answers are the interface messages
// that explain a refusal, -1 when the target is fine), one target per large unit, and the
// application of an ability to one target.

#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/trigger_context.h"

class Entity;
class Item;
class Prop;
class SpecialAbilityData;

/// What a manual or area trigger type acts on.
enum saTargetKind : int { SA_TARGET_ENTITY, SA_TARGET_PROP, SA_TARGET_ITEM, SA_TARGET_CELL, SA_TARGET_NONE };

/// The target kind of the trigger type; SA_TARGET_NONE for the types that take no map target.
int saTargetKindOf(int triggerType);

/// Whether the user may see the cell for the visibility value: -1, or 94 to 96.
int checkSaTargetValidity1(int x, int y, int z, Handle<Entity> user, int visibility);
/// Whether the cell holds what the ability acts on and passes its self and relation tests: -1,
/// else the message index of the refusal (46, 49 to 55, 97 to 99).
int checkSaTargetValidity2(int x, int y, int z, Handle<Entity> user, const SpecialAbilityData& ability);
/// For abilities acting on units, keeps the first target of each unit larger than one cell.
void removeDuplicateValidTargets(const SpecialAbilityData& ability, std::vector<Pos3D>& targets);

/// Charges the user (unless noCharge) and runs the list on the target cell's object of the
/// ability's kind; noCharge also keeps the run quiet. `item` is the item acted on for the item
/// kind (else the first lying in the cell); `itemInUse`, the item the player is using, may end
/// the scenario in success.
void applySpecialAbility(const SpecialAbilityData& ability, Handle<Entity> user, TriggeredAbilityList& list,
                         const Pos3D& target, int noCharge, Handle<Item> item,
                         Handle<Item> itemInUse = Handle<Item>());

/// Sets the scenario's success request when the item in use is the scenario's success item.
void checkScenarioSuccessItem(Handle<Item> itemInUse);
/// Sets the scenario's success request when the manipulated prop is the scenario's success prop.
void checkScenarioSuccessProp(Handle<Prop> manipulated);

/// Fills the battle hooks' area entries: the area of an ability and its targets, and their
/// application.
void installAreaHooks();
