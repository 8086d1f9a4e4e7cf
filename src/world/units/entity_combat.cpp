// The figures a unit brings to a fight: its accuracy with a weapon and a throw, the time of
// throwing and priming, its throw range, its reaction score and reaction weapon, the chance of
// its psionic attacks and its health status for labels.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/body_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/units/entity.h"

namespace {

/// The psionic base by the kind of attack.
constexpr int kPsiBase[2] = {25, 45};

float healthFraction(const Attribute& hp) {
    return hp.max == 0 ? 0.0f : static_cast<float>(hp.current) / static_cast<float>(hp.max);
}

/// The horizontal distance rounded up.
int planarDistance(const Pos3D& a, const Pos3D& b) {
    return distance(Pos2D(a.x, a.y), Pos2D(b.x, b.y));
}

/// The cell of the target nearest to the point by exact distance; the first on ties.
Pos3D nearestCellOf(const Entity& target, const Pos3D& to) {
    const std::vector<Pos3D>& cells = target.getOccupied();
    if (cells.empty()) return target.getOrigin();
    Pos3D best = cells.front();
    float bestDistance = distanceExact(best, to);
    for (const Pos3D& c : cells)
        if (const float d = distanceExact(c, to); d < bestDistance) best = c, bestDistance = d;
    return best;
}

}  // namespace

/// The accuracy penalty of the wounded parts: a hand part counts for an item held in one hand
/// only when the item sits in one of its own slots.
static float woundPenalty(const Entity& unit, const Item& item, bool handRule, const char* place) {
    const std::vector<const BodyPartData*>& parts = unit.getBodyParts();
    const std::vector<int32_t>& wounds = unit.getWounds();
    int penalty = 0;
    for (size_t i = 0; i < parts.size() && i < wounds.size(); ++i) {
        const BodyPartData* part = parts[i];
        if (wounds[i] < 1 || !part || part->accuracyPenalty == 0) continue;
        if (!part->handSpecific || !handRule) {
            penalty += part->accuracyPenalty;
            continue;
        }
        if (!item.getSlot()) {
            logFatal("Slot is invalid for " + item.getName(), place);
            return 0.0f;
        }
        if (std::find(part->slots.begin(), part->slots.end(), item.getSlot()) != part->slots.end())
            penalty += part->accuracyPenalty;
    }
    return static_cast<float>(penalty);
}

static float applyWoundPenalty(float accuracy, float penalty) {
    return penalty != 0.0f ? accuracy * (1.0f - std::min(penalty, 0.9f)) : accuracy;
}

float Entity::getBaseAccuracy(Handle<Item> weaponHandle, int attackMode) const {
    const Item* weapon = weaponHandle.get();
    if (!weapon) return 0.0f;
    const bool melee = attackMode == ATTACK_MODE_MELEE;
    float a = static_cast<float>(getAttribCurrent(melee ? ATTRIB_ME : ATTRIB_FA)) / 100.0f;
    a *= static_cast<float>(weapon->getAttackModeAccuracy(attackMode)) / 100.0f;
    a *= healthFraction(attributes[ATTRIB_HP]);
    if (kneeling) a *= melee ? 0.85f : 1.15f;
    const bool twoHanded = weapon->getWieldType() == 1;
    if (twoHanded && !getFreeSlotOfType(SLOT_USE_H)) a *= 0.8f;
    return applyWoundPenalty(a, woundPenalty(*this, *weapon, !twoHanded, "Entity::getBaseAccuracy()"));
}

float Entity::getBaseThrowingAccuracy(Handle<Item> itemHandle) const {
    const Item* item = itemHandle.get();
    if (!item) return 0.0f;
    float a =
        static_cast<float>(getAttribCurrent(ATTRIB_TA)) / 100.0f * healthFraction(attributes[ATTRIB_HP]);
    return applyWoundPenalty(a, woundPenalty(*this, *item, true, "Entity::getBaseThrowingAccuracy()"));
}

int Entity::getPrimeCost() const {
    return static_cast<int>(static_cast<double>(attributes[ATTRIB_TU].max) * 0.5);
}

int Entity::getQuarterTU() const {
    return static_cast<int>(static_cast<double>(attributes[ATTRIB_TU].max) * 0.25);
}

int Entity::getThrowRange(Handle<Item> itemHandle) const {
    const Item* item = itemHandle.get();
    const int weight = item ? item->getWeight() : 0;
    return getAttribCurrent(ATTRIB_ST) * 2 / std::max(3, weight) + 2;
}

int Entity::getReactionScore() const {
    const Attribute& tu = attributes[ATTRIB_TU];
    // A unit without time units has no reactions to speak of.
    if (tu.max == 0) return 0;
    return static_cast<int>(int64_t{getAttribCurrent(ATTRIB_RE)} * tu.current / tu.max);
}

Handle<Item> Entity::getReactionWeapon(Handle<Entity> targetHandle, int* attackModeOut) const {
    if (!hasEnoughTime(5)) return Handle<Item>();
    const Entity* target = targetHandle.get();
    if (!target) return Handle<Item>();
    const Pos3D c = getClosestCellTo(target->getOrigin());
    const Pos3D t =
        target->getOccupied().size() == 1 ? target->getOccupied().front() : nearestCellOf(*target, c);
    const int reach = planarDistance(c, t);

    struct Candidate {
        Handle<Item> weapon;
        int mode;
        int cost;
    };
    std::vector<Candidate> candidates;
    const RaceData* race = getRace();
    for (Handle<Item> h : items) {
        const Item* item = h.get();
        if (!item || !item->getSlot() || item->getSlot()->manipulable == 0 || item->getRange() < reach)
            continue;
        int mode = -1;
        if (race && race->prefersBurst && item->getAttackModeAccuracy(ATTACK_MODE_BURST) > 0 &&
            item->hasEnoughAmmo(ATTACK_MODE_BURST))
            mode = ATTACK_MODE_BURST;
        else if (item->getAttackModeAccuracy(ATTACK_MODE_SNAP) > 0 && item->hasEnoughAmmo(ATTACK_MODE_SNAP))
            mode = ATTACK_MODE_SNAP;
        else if (item->getAttackModeAccuracy(ATTACK_MODE_MELEE) > 0 && isAdjacentToPoint(t))
            mode = ATTACK_MODE_MELEE;
        if (mode >= 0) candidates.push_back({h, mode, item->getAttackModeCost(mode)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost > b.cost; });
    // The weapon fired last stays in hand for the reaction, unless it costs nothing.
    const auto last = std::find_if(candidates.begin(), candidates.end(),
                                   [this](const Candidate& c) { return c.weapon == lastWeapon; });
    if (last != candidates.end() && last->cost != 0) std::rotate(candidates.begin(), last, last + 1);

    for (const Candidate& c : candidates) {
        if (!hasEnoughTime(getPercentOfMaxTU(c.cost))) continue;
        if (c.weapon.isNull() || !c.weapon.get()) {
            logError("Weapon missing", "Entity::getReactionWeapon()");
            return Handle<Item>();
        }
        if (attackModeOut) *attackModeOut = c.mode;
        return c.weapon;
    }
    return Handle<Item>();
}

int Entity::getPsiChance(Handle<Entity> targetHandle, int kind) const {
    const Entity* target = targetHandle.get();
    if (!target || kind < 0 || kind > 1) return 0;
    Pos3D mine, theirs;
    getCenter(mine);
    target->getCenter(theirs);
    const int ps = getAttribCurrent(ATTRIB_PS), pk = getAttribCurrent(ATTRIB_PK);
    const int sum = ps * pk / 50 + kPsiBase[kind] -
                    (target->getAttribCurrent(ATTRIB_PS) + target->getAttribCurrent(ATTRIB_PK) / 5) -
                    planarDistance(mine, theirs);
    // The factor is 25 / 14 in single precision, and so is the product: 14 gives 25, not the
    // 24 a double product of the rounded factor would.
    return static_cast<int>(static_cast<float>(sum) * 1.7857142686843872f);
}

int Entity::getHealthStatus() const {
    if (isUnconscious()) return 0;
    const int p = getAttribPercent(ATTRIB_HP);
    const int w = getWoundCount();
    if (p <= 30 || w >= 3) return 1;
    if (p <= 50 || w >= 2) return 2;
    if (p <= 80 || w >= 1) return 3;
    return 4;
}

void Entity::turnToAttacker(Handle<Entity> attackerHandle, bool mayTurn) {
    const Entity* attacker = attackerHandle.get();
    if (!mayTurn || !attacker || !hasEnoughTime(1) || !isHostileTo(attacker->getFaction())) return;
    if (battleScape && battleScape->getCurrentFaction() == faction) return;
    const RaceData* race = getRace();
    if (!race || !race->turnsToAttacker) return;
    const Pos3D from = attacker->getOrigin();
    if (distance(getOrigin(), from) > getViewRange()) return;
    faceTowards(Pos2D(from.x, from.y), true, true, false);
}
