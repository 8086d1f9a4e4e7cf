#pragma once
// What a projectile particle carries through its flight: what was fired and by whom, the
// way-points of its path, the abilities its hits set off, and the attack waiting for it to
// arrive. The battle's particle engine reads it on arrival.

#include <memory>
#include <vector>

#include "data/name_tables.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"
#include "world/trigger_context.h"

class Entity;
class Item;
struct ItemData;

/// The step an attack resumes at when its projectile has arrived (firing the next shot).
inline constexpr int kProjectileArrivedStep = 6;

struct ParticleSpecialData {
    /// The shot's data (the loaded ammunition's or the weapon's own); null for a throw.
    const ItemData* shotData = nullptr;
    Handle<Entity> shooter;
    int attackMode = ATTACK_MODE_NA;
    /// The weapon of a melee blow.
    Handle<Item> meleeWeapon;
    Handle<Item> thrownItem;
    /// The attack waiting for this projectile: its step becomes 6 on arrival.
    StateLink resume;
    /// The path still ahead, a (cell, aim point) pair per way-point.
    std::vector<Cube> waypoints;
    /// A round lobbed along a path: it comes down at the point its last leg is aimed at, where
    /// a shot fired straight flies on past its aim point.
    bool lobbed = false;
    std::unique_ptr<TriggeredAbilityList> abilities;
};
