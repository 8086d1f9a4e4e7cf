#pragma once
// The only way new units, items, props and factions enter the battle: each factory builds the
// object, registers it with its manager and hands the new handle to the object and the
// caller. Objects read from a save are rebuilt by the managers instead. Each factory is
// defined beside its class; the game manager inherits them.

#include <memory>

#include "toolkit/handles.h"

class Entity;
class Faction;
class Item;
class Prop;
struct EntityData;
struct ItemData;
struct PropData;

struct WorldFactories {
    /// The unit, registered, then equipped (its items are registered after it). Null data:
    /// ERROR and the null handle.
    static Handle<Entity> createEntity(const EntityData* data);
    /// The item, registered, with its abilities; in no place. Null data: ERROR, null handle.
    static Handle<Item> createItem(const ItemData* data);
    /// The prop, registered, with its abilities; on no cell until the caller places it. Null
    /// data: ERROR and the null handle.
    static Handle<Prop> createProp(const PropData* data);
    /// The constructed faction, registered; it keeps the new handle.
    static Handle<Faction> registerFaction(std::unique_ptr<Faction> faction);
};
