// The chance that a shot hits where it is aimed, that a throw lands where it is aimed, and the
// cell where an item let go of comes to rest.

#include <cstdlib>

#include "data/name_tables.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/movement/landing.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

/// The value at x of the line through (x1, y1) and (x2, y2), in single precision.
float linePoint(float x, float x1, float y1, float x2, float y2) {
    const float slope = (y2 - y1) / (x2 - x1);
    const float intercept = y1 - slope * x1;
    return x * slope + intercept;
}

/// Each negative step halves the chance, each positive step leaves a third of it.
float applyModifierSteps(float chance, int steps) {
    for (; steps < 0; ++steps) chance *= 0.5f;
    for (; steps > 0; --steps) chance *= 0.33f;
    return chance;
}

bool isOpenAir(const Pos3D& p) {
    const Cell* cell = mapCellAt(p);
    return cell && cell->isEmpty();
}

}  // namespace

float BattleScape::getHitChance(Handle<Entity> shooterHandle, Handle<Item> item, int attackMode,
                                const Pos3D& target, int modifierSteps, float givenAccuracy) const {
    const Entity* shooter = shooterHandle.get();
    if (!shooter) return 0.0f;
    float accuracy = givenAccuracy;
    if (attackMode != ATTACK_MODE_USE) {
        if (shooter->occupies(target)) return 1.0f;
        if (const Item* weapon = item.get(); weapon && weapon->hasTargetingValue()) return 1.0f;
        accuracy = shooter->getBaseAccuracy(item, attackMode);
    }
    if (attackMode == ATTACK_MODE_MELEE) {
        const Cell* cell = mapCellAt(target);
        return cell && cell->getEntity().get() ? accuracy : 0.995f;
    }
    const float d = static_cast<float>(distance(shooter->getClosestCellTo(target), target));
    float chance;
    if (d >= 40)
        chance = accuracy * 0.9f;
    else if (d <= 5)
        chance = linePoint(d, 1, 0.995f, 5, accuracy * 1.33f);
    else if (d <= 20)
        chance = linePoint(d, 5, accuracy * 1.33f, 20, accuracy);
    else
        chance = linePoint(d, 20, accuracy, 40, accuracy * 0.9f);
    return applyModifierSteps(chance, modifierSteps);
}

float BattleScape::getThrowChance(Handle<Entity> throwerHandle, Handle<Item> item, int modifierSteps,
                                  const Pos3D& target) const {
    const Entity* thrower = throwerHandle.get();
    if (!thrower) return 0.0f;
    const Pos3D from = thrower->getClosestCellTo(target);
    const int reach = distance(Pos2D(from.x, from.y), Pos2D(target.x, target.y)) +
                      std::abs(target.z - thrower->getTopLevel());
    if (reach <= 3) return 1.0f;
    return applyModifierSteps(thrower->getBaseThrowingAccuracy(item), modifierSteps);
}

float BattleScape::getAttackChance(Handle<Entity> attacker, Handle<Item> item, int attackMode,
                                   const Pos3D& target, int modifierSteps) const {
    if (perfectAccuracy) return 1.0f;
    return attackMode == ATTACK_MODE_THROW
               ? getThrowChance(attacker, item, modifierSteps, target)
               : getHitChance(attacker, item, attackMode, target, modifierSteps, 0.0f);
}

Pos3D BattleScape::findItemLandingPos(const Pos3D& pos) const {
    const Cell* cell = mapCellAt(pos);
    if (!cell) return pos;
    if (cell->isPassableWithProp() && !cell->isEmpty()) return pos;
    Pos3D origin = pos;
    for (;;) {
        Pos3D chosen = findLandingPos(origin, 1, 1, false);
        if (chosen.isNegative()) {
            // Nowhere to land from here: the item drops straight down through the open air,
            // never below the lowest level.
            chosen = origin;
            do {
                --chosen.z;
            } while (chosen.z > 0 && isOpenAir(chosen));
            chosen.z = std::max(chosen.z, 0);
            return chosen;
        }
        // The map's lowest level keeps what lands on it, floor or not.
        if (!isOpenAir(chosen) || chosen.z == 0) return chosen;
        --origin.z;
    }
}
