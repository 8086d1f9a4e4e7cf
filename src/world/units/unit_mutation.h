#pragma once
// A delayed mutation: a unit marked by an ability rises as another unit where it died. The
// abilities read the effect that marked it; the world raises the new unit from these values.

#include <vector>

#include "toolkit/handles.h"

class Entity;
class Item;
class SoundData;
struct EntityData;

/// What a mutation effect asks for, as plain values.
struct DelayedMutation {
    const EntityData* definition = nullptr;
    /// saRelativeFactionType: 0 the dead unit's side, 1 the actor's, 2 to 8 a side by kind.
    int relativeFaction = 0;
    /// 0 the dead unit's current time units, 1 none, anything else full.
    int tuMode = 0;
    /// The dead unit's armour wear carries over to the new unit's natural armour.
    bool keepArmor = false;
    /// 3-D particle template over the new unit's cells; -1 none.
    int particle = -1;
    /// Combat message naming the new definition; -1 none.
    int message = -1;
    const SoundData* sound = nullptr;
};

/// The side a relation names for the dead unit and the actor; null when the battle has none.
Handle<class Faction> mutationFaction(int relativeFaction, const Entity& dead, const Entity* actor);

/// Raises the new unit at the origin with the dead unit's facing; the dead unit's remains are
/// destroyed. The null handle when the battle made no unit.
Handle<Entity> raiseMutation(Entity& dead, Handle<Entity> actor, const DelayedMutation& mutation,
                             const std::vector<Handle<Item>>& remains, const Pos3D& origin);
