// A unit's time units and stamina: what an action may spend, the time held back for an attack,
// and the start and end of the unit's turn (fire, bleeding, smoke, stun, time and stamina
// restored, an action in progress carried on), the healing of a wound and the panic roll.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/math.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/damage_roll.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/units/multiturn_action.h"

namespace {

/// The faction kind of the player's organisation.
constexpr int kVanguardKind = 0;

// Saturates instead of wrapping: 3,000,000,000 comes out as 2,147,483,647.
int clampToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// value - max × penalty, never below 0: what a wounded body takes off a new turn's TU or stamina.
int afterPenalty(int value, int max, int penalty) {
    // The product is taken in 64 bits, so a large penalty cannot overflow before the floor at 0
    // applies.
    return clampToInt(std::max<int64_t>(int64_t{value} - int64_t{max} * penalty, 0));
}

}  // namespace

// Time held back counts as already spent: with 50 TU and 20 reserved, a cost of 30 passes and 31
// fails.
bool Entity::hasEnoughTime(int cost) const {
    return int64_t{attributes[ATTRIB_TU].current} >= int64_t{cost} + reservedTU;
}

// Checks the cost against all current TU, not against what the reserve leaves, so a caller that
// must respect the reserve asks hasEnoughTime() first. A cost too high is logged and nothing is
// taken. With 50 TU and 20 reserved, a cost of 35 leaves 15 and so cancels the reservation.
void Entity::deductTime(int cost) {
    if (battleScape && battleScape->isUnlimitedTU()) return;
    int32_t& tu = attributes[ATTRIB_TU].current;
    if (cost > tu) {
        logError("TU (" + intToString(tu) + ") insufficient to deduct " + intToString(cost),
                 "Entity::deductTime()");
        return;
    }
    tu -= cost;
    // The action ate into the time held back: the reserved attack can no longer be paid.
    if (tu < reservedTU) reservedTU = 0;
}

// Stamina has no reserve, and the unlimited TU setting exempts it as well. A cost too high is
// logged and takes nothing.
void Entity::deductStamina(int cost) {
    if (battleScape && battleScape->isUnlimitedTU()) return;
    int32_t& en = attributes[ATTRIB_EN].current;
    if (cost > en) {
        logError("EN (" + intToString(en) + ") insufficient to deduct " + intToString(cost),
                 "Entity::deductStamina()");
        return;
    }
    en -= cost;
}

// Both go together, so no reservation outlives the time that would pay for it.
void Entity::zeroTime() {
    attributes[ATTRIB_TU].current = 0;
    reservedTU = 0;
}

// The outputs are written only when the result is true. A reserve of 0 is what marks "no
// reservation"; the stored mode and weapon may still be left from an earlier attempt.
bool Entity::getTimeReservation(int& tu, int& mode, Handle<Item>& weapon) const {
    if (reservedTU == 0) return false;
    tu = reservedTU;
    mode = reservationMode;
    weapon = reservationWeapon;
    return true;
}

// A quarter of the maximum, rounded down: 50 gives 12. Load and wounds lower only the current
// value, so they leave this cost alone.
int Entity::getThrowCost() const {
    return static_cast<int>(static_cast<double>(attributes[ATTRIB_TU].max) * 0.25);
}

// 100 leaves damage unchanged. Worn armour with a material replaces the race's percentage rather
// than combining with it. The range check comes first because the type indexes both tables.
int Entity::getDamagePercent(int damageType) const {
    if (damageType < 0 || damageType >= kRaceDamageTypes) return 100;
    const size_t t = static_cast<size_t>(damageType);
    if (const Item* worn = wornArmor())
        if (const ArmorData* armour = worn->getData()->armor; armour && armour->material)
            return armour->material->damageTypePercent[t];
    const RaceData* race = getRace();
    return race ? race->damagePercent[t] : 100;
}

// Returns 0 when time is reserved, 1 when the unit cannot use items (tested for throwing only), 2
// when no weapon suits and 3 when time is short. The old reserve is dropped first, or
// hasEnoughTime() would count it against the new one; a failure therefore leaves no reservation.
int Entity::updateTimeReservation(int handFilter, int mode) {
    reservedTU = 0;
    reservationMode = mode;
    auto passes = [handFilter](const InvSlotData* slot) {
        return handFilter == 0 || (slot && slot->manipulable == handFilter);
    };

    if (mode == ATTACK_MODE_THROW) {
        if (cannotUseItems()) return 1;
        // The first throw-from slot decides, even when it is empty.
        reservationWeapon = Handle<Item>();
        for (const InvSlotData* slot : inventorySlots)
            if (slot->canThrow && passes(slot)) {
                reservationWeapon = getItemInSlot(slot);
                break;
            }
        if (reservationWeapon.isNull()) return 2;
        const int cost = getThrowCost();
        if (!hasEnoughTime(cost)) return 3;
        reservedTU = cost;
        return 0;
    }

    struct Candidate {
        Handle<Item> weapon;
        int cost;
    };
    std::vector<Candidate> candidates;
    for (Handle<Item> h : items) {
        const Item* item = h.get();
        if (!item || !item->isReadyInHand() || item->getAttackModeAccuracy(mode) == 0 ||
            !passes(item->getSlot()))
            continue;
        // The mode's cost is a percentage of maximum TU, turned into units here so it can be
        // compared and reserved.
        candidates.push_back({h, getPercentOfMaxTU(item->getAttackModeCost(mode))});
    }
    if (candidates.empty()) return 2;
    // Filtering by time only after collecting is what tells result 3 from result 2.
    std::erase_if(candidates, [this](const Candidate& c) { return !hasEnoughTime(c.cost); });
    if (candidates.empty()) return 3;
    // The dearest mode is the one worth holding time for; the first carried wins a tie.
    const Candidate* best = &candidates.front();
    for (const Candidate& c : candidates)
        if (c.cost > best->cost) best = &c;
    reservationWeapon = best->weapon;
    reservedTU = best->cost;
    return 0;
}

// Returns 0 when the unit can act, 1 when it lies unconscious and 2 when it died. Fire comes
// first, then bleeding, smoke and waking, and only a unit that gets through them all has time and
// stamina restored.
int Entity::newTurn() {
    int32_t& hp = attributes[ATTRIB_HP].current;
    if (hp == 0) logError("Dead Entity (" + name + ") should not get a new turn", "Entity::newTurn()");

    // Cleared before any early return, so a turn spent unconscious also uses up the lost turn.
    const bool losesTurn = losesNextTurn;
    losesNextTurn = false;
    motion = 0;

    // A unit lying down still feels the fire and the smoke of the cells its body lies in, and
    // bleeds there.
    const std::vector<Pos3D> cells = getWhereabouts();
    const int firePercent = getDamagePercent(DAMAGE_IN);
    bool burnPosted = false;
    if (fireLevel != 0) {
        const int damage = randomGen.randInt(5, 10) * firePercent / 100;
        if (damage > 0) {
            subtractFloored(hp, damage, 0);
            COMBAT_MSG(kCombatMsgBurns, "", "", "", this);
            burnPosted = true;
        }
        --fireLevel;
    }
    for (const Pos3D& p : cells) {
        const Cell* cell = mapCellAt(p);
        if (!cell || cell->getFireLevel() == 0) continue;
        const MaterialData* material = cell->getMaterial();
        const int fuel = material ? material->burnFuel : 0;
        // The percentage is applied after the minimum of 1 and rounds down: a roll of 1 at 50
        // percent does no harm, a roll of 6 does 3.
        const int damage =
            std::max(1, randomGen.randInt(1, static_cast<float>(2 * fuel))) * firePercent / 100;
        if (damage > 0) {
            subtractFloored(hp, damage, 0);
            if (!burnPosted) COMBAT_MSG(kCombatMsgBurns, "", "", "", this);
            burnPosted = true;
        }
        // Rolled for each burning cell until one sets the unit alight. The unit's own fire was
        // handled above, so the new level first burns next turn.
        if (fireLevel == 0 && randomGen.percent(33)) {
            fireLevel += randomGen.randInt(1, 5);
            COMBAT_MSG(kCombatMsgCatchesFire, "", "", "", this);
        }
    }
    if (isDead()) {
        COMBAT_MSG(kCombatMsgBurnsToDeath, "", "", "", this);
        die(DAMAGE_IN);
        return 2;
    }

    if (const int woundCount = getWoundCount(); woundCount > 0) {
        for (const Pos3D& p : cells) {
            // A count of 3 gives each cell a 75 percent chance of blood; from 4 on it is certain.
            if (!randomGen.percent(25 * woundCount)) continue;
            // The blood runs down through open air to the first floor, and no deeper than the
            // bottom level of the map.
            Pos3D at = p;
            Cell* cell = mapCellAt(at);
            while (cell && cell->isEmpty() && at.z > 0) {
                --at.z;
                cell = mapCellAt(at);
            }
            if (cell && cell->isPassable()) cell->setBlood(getRace());
        }
        int64_t loss = 0;
        // Each wound bleeds: a part with bleeding 2 and 3 wounds costs 6 health.
        for (size_t i = 0; i < bodyParts.size() && i < wounds.size(); ++i)
            if (wounds[i] > 0) loss += int64_t{bodyParts[i]->bleeding} * wounds[i];
        if (loss > 0) {
            const int amount = clampToInt(loss);
            subtractFloored(hp, amount, 0);
            const Faction* side = faction.get();
            if (side && side->getKind() == kVanguardKind)
                scorekeeper.addScore(SCORE_BLOODLOSS_DAMAGE, amount, "");
        }
        if (isDead()) {
            COMBAT_MSG(kCombatMsgBleedsOut, "", "", "", this);
            die(DAMAGE_NA);
            return 2;
        }
    }

    if (stun > 0) --stun;
    for (const Pos3D& p : cells) {
        const Cell* cell = mapCellAt(p);
        const int smoke = cell ? cell->getSmokeLevel() : 0;
        if (smoke == 0) continue;
        // Smoke of 12 rolls 1 to 4; below 3 the division gives 0, so the top is held at 1.
        const int base = randomGen.randInt(1, static_cast<float>(std::max(1, smoke / 3)));
        stun += rollDamage(base, DAMAGE_SM, DAMAGE_ROLL_FIXED, getDamagePercent(DAMAGE_SM));
    }

    if (isUnconscious()) {
        // Body items already on the map mean the unit fell earlier and must not fall again.
        if (bodyItems.empty()) {
            COMBAT_MSG(kCombatMsgPassesOut, "", "", "", this);
            fallUnconscious();
        }
        return 1;
    }
    if (!bodyItems.empty() && !revive()) {
        // No room to rise: the unit stays down until a later turn.
        stun = hp;
        return 1;
    }

    // A lost turn skips restoreTime(), so an action in progress does not advance either; stamina
    // still recovers.
    if (losesTurn)
        zeroTime();
    else
        restoreTime();
    recoverStamina();
    return 0;
}

// Unspent time units stay; with the reserve gone, hasEnoughTime() measures against all of them.
void Entity::endTurn() {
    ++turnsInFaction;
    panicType = 0;
    reservedTU = 0;
}

void Entity::restoreTime() {
    Attribute& tu = attributes[ATTRIB_TU];
    tu.current = tu.max;
    // Only a load above strength slows the unit: strength 30 under weight 40 turns 60 TU into 45.
    // The test for 0 avoids a division by zero.
    if (const int weight = getCarriedWeight(); weight != 0) {
        const float r = static_cast<float>(attributes[ATTRIB_ST].current) / static_cast<float>(weight);
        if (r < 1.0f) tu.current = static_cast<int>(static_cast<float>(tu.current) * r);
    }
    int penalty = 0;
    // A wounded part counts once however many wounds it has, unlike in bleeding.
    for (size_t i = 0; i < bodyParts.size() && i < wounds.size(); ++i)
        if (wounds[i] > 0) penalty += bodyParts[i]->tuPenalty;
    if (penalty != 0) tu.current = afterPenalty(tu.current, tu.max, penalty);
    // Comes last, so the action is paid from what load and wounds have left.
    continueMultiturnAction();
}

// Pays the action off over turns: with 100 remaining and 45 TU a turn, 55 and then 10 are left,
// and the third turn finishes it with 35 TU to spare.
void Entity::continueMultiturnAction() {
    if (!multiturnAction) return;
    int32_t& tu = attributes[ATTRIB_TU].current;
    if (tu < multiturnAction->remainingTU) {
        multiturnAction->remainingTU -= tu;
        tu = 0;
        return;
    }
    tu -= multiturnAction->remainingTU;
    const MultiturnAction& done = *multiturnAction;
    if (done.completionMessage && battleHooks.combatMessageId)
        COMBAT_MSG(battleHooks.combatMessageId(*done.completionMessage), done.text1, done.text2, "", this);
    // Released only after the message, which reads its texts through the reference.
    multiturnAction.reset();
}

void Entity::recoverStamina() {
    Attribute& en = attributes[ATTRIB_EN];
    // Also cuts stamina above the maximum back to it. A negative regain drains, with no floor
    // here.
    en.current = std::min(en.current + staminaRegen, en.max);
    int penalty = 0;
    for (size_t i = 0; i < bodyParts.size() && i < wounds.size(); ++i)
        if (wounds[i] > 0) penalty += bodyParts[i]->staminaPenalty;
    if (penalty != 0) en.current = afterPenalty(en.current, en.max, penalty);
}

// The part is matched by address, so it must be the very object in bodyParts, not an equal copy.
// Healing more than the wounds present stops at 0.
void Entity::healCritical(const BodyPartData& part, int n) {
    for (size_t i = 0; i < bodyParts.size() && i < wounds.size(); ++i)
        if (bodyParts[i] == &part) {
            wounds[i] = std::max(wounds[i] - n, 0);
            return;
        }
    logError("Entity does not have specified bodypart (" + part.tag + ")", "Entity::healCritical()");
}

bool Entity::rollPanic() {
    const int morale = attributes[ATTRIB_MO].current;
    if (morale >= 50 || getLifeState() != 0) return false;
    if (battleScape && !battleScape->isPanicOn()) return false;
    // Morale 40 gives a 20 percent chance, 10 gives 80, and 0 makes it certain. This only rolls;
    // panicType is left to the caller.
    return randomGen.percent(100 - 2 * morale);
}
