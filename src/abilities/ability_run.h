#pragma once
// Running the abilities an event triggered: the objects checked, each ability announced, its
// effects walked with their contingencies, conditions and weight groups, and the effects that
// go ahead handed to the effect dispatch.

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/trigger_context.h"

class Entity;
class Item;
class Prop;

/// Runs nested deeper than this (data that triggers itself through its own effects) are
/// refused with an ERROR.
inline constexpr int kMaxAbilityRunDepth = 32;

/// Runs the listed abilities of the trigger type on the objects (quiet: no announcement). The
/// performed effect types go to appliedEffectTypes after what enclosing runs performed; true
/// when this run, with the runs nested in it, performed any.
bool checkTriggers(TriggeredAbilityList& list, int triggerType, Handle<Entity> entity, Handle<Prop> prop,
                   Handle<Item> item, const Pos3D* pos, int quiet = 0);

/// How many runs are under way (0 outside any run).
int abilityRunDepth();
