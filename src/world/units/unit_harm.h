#pragma once
// The rules of harm to units that several places share: what caused it, from which side and
// at which height a hit lands, where a critical wound goes, and the damage of a fall.

#include "toolkit/points.h"

class Entity;

/// What harmed a unit; it picks the no-damage and the death messages.
enum entityDamageCauseType {
    ENTITY_DAMAGE_NONE = 0,
    ENTITY_DAMAGE_ABILITY = 1,
    ENTITY_DAMAGE_MELEE = 2,
    ENTITY_DAMAGE_PROJECTILE = 3,
    ENTITY_DAMAGE_EXPLOSION = 4,
    ENTITY_DAMAGE_OWN_FALL = 5,
    ENTITY_DAMAGE_STRUCK_BY_FALL = 6,
};

/// Armour sides of a hit (4, under, is never one).
enum hitSideType { HIT_SIDE_FRONT, HIT_SIDE_LEFT, HIT_SIDE_RIGHT, HIT_SIDE_REAR };
enum hitLevelType { HIT_LEVEL_HIGH, HIT_LEVEL_MIDDLE, HIT_LEVEL_LOW };
/// A knock-back direction that was not given.
inline constexpr int kNoKnockbackDir = 8;

/// Percent chance of each bodypartOrientationType by hit level and side (column level × 4 + side).
extern const int criticalLocationTable[6][12];

/// The damage of a fall: with reduction -1 a draw in [perLevel × (levels - 1), perLevel × levels],
/// otherwise one in [perLevel × levels, perLevel × (levels + 1)] less the reduction.
int fallDamage(int perLevel, int levels, int reduction);

/// Where a hit coming from `from` lands on the unit. The bearing is taken from the exact centre
/// of the footprint; a hit from one of its own columns is taken on the rear.
struct HitGeometry {
    float bearing = 0.0f;  ///< from the unit's centre to `from`
    int side = HIT_SIDE_FRONT;
    int level = HIT_LEVEL_MIDDLE;
    int knockbackDir = 0;  ///< the facing that points away from `from`
};
HitGeometry hitGeometry(const Entity& unit, const Pos3D& from, bool explosion);
