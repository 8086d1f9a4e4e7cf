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
struct EntityData;
struct ItemData;

struct WorldFactories {
    /// The unit, registered, then equipped (its items are registered after it). Null data:
    /// ERROR and the null handle.
    static Handle<Entity> createEntity(const EntityData* data);
    /// The item, registered, with its abilities; in no place. Null data: ERROR, null handle.
    static Handle<Item> createItem(const ItemData* data);
    /// The constructed faction, registered; it keeps the new handle.
    static Handle<Faction> registerFaction(std::unique_ptr<Faction> faction);
};
