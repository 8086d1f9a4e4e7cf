#pragma once
// The use limits of an ability instance (its definition's DESTROY_COUNT and REMOVE_COUNT),
// applied after each use the player makes. Uses that events trigger count towards them, but
// only the next use by hand applies them.

#include "toolkit/handles.h"

class Entity;
class Item;
class Prop;
class SpecialAbility;

/// The holder is the first of prop, entity and item that holds the instance. When DESTROY_COUNT
/// is reached the holder is destroyed (a prop crushed, leaving rubble unless NO_RUBBLE is set;
/// a unit removed from the battle; an item destroyed); otherwise, when REMOVE_COUNT is reached,
/// the instance leaves the holder, which loses its list with its last instance. Nothing happens
/// when neither limit is set or no holder holds the instance.
void applyUseLimits(const SpecialAbility& instance, Handle<Prop> prop, Handle<Entity> entity,
                    Handle<Item> item);
