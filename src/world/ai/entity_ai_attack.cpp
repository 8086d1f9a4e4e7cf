// The unit AI's attack on its target: a primed grenade now and then in the Cataclysm mode,
// else a weapon in hand and a mode it can pay for, the rounds for it and a line to the target;
// when the target is out of reach the unit walks towards it.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/positions.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/settings.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

constexpr int kGrenadeChance = 25;
/// A free clip in the Cataclysm mode only for clip types of at least this many rounds.
constexpr int kFreeClipRounds = 9;
constexpr int kAnnounceByMode = 3;

/// The weapons the unit can attack with: ready in a hand whose slot allows attacks.
std::vector<Handle<Item>> weaponsInHand(const Entity& unit) {
    std::vector<Handle<Item>> list;
    for (Handle<Item> h : unit.getItems()) {
        const Item* item = h.get();
        if (item && item->isReadyInHand() && item->getSlot()->canAttack) list.push_back(h);
    }
    return list;
}

/// A clip the unit carries that fits the empty weapon and that it has the time to load, or null.
Item* clipToLoad(const Entity& unit, const Handle<Item>& weapon) {
    for (Handle<Item> h : unit.getItems()) {
        Item* clip = h.get();
        if (!clip || clip->getItemType() != ITEM_AM || clip->getSlot() == chamberSlotRecord) continue;
        if (clip->getCount() > 0 && unit.getLoadAmmoValidity(h, weapon) == 0) return clip;
    }
    return nullptr;
}

/// The attack mode a weapon is fired in: the first in a random order that it has and the unit
/// can pay for (melee only for a weapon with no ranged mode); -1 for none.
struct AttackModeChoice {
    int mode = -1;
    int cost = 0;
    /// The weapon has some mode, paid for or not.
    bool anyMode = false;
};

AttackModeChoice chooseAttackMode(const Entity* self, const Item* weapon, int freeTU) {
    std::vector<int> modes;
    if (weapon->getAttackModeAccuracy(ATTACK_MODE_SNAP) == 0 &&
        weapon->getAttackModeAccuracy(ATTACK_MODE_BURST) == 0 &&
        weapon->getAttackModeAccuracy(ATTACK_MODE_AIMED) == 0)
        modes.push_back(ATTACK_MODE_MELEE);
    modes.insert(modes.end(), {ATTACK_MODE_SNAP, ATTACK_MODE_BURST, ATTACK_MODE_AIMED});
    shuffleVector(modes);
    AttackModeChoice choice;
    for (int m : modes) {
        if (weapon->getAttackModeAccuracy(m) == 0) continue;
        choice.anyMode = true;
        const int price = self->getPercentOfMaxTU(weapon->getAttackModeCost(m));
        if (price <= freeTU) {
            choice.mode = m;
            choice.cost = price;
            break;
        }
    }
    return choice;
}

/// An empty weapon loaded for nothing in the Cataclysm mode, with a new clip of its first
/// compatible type; fireAtTarget's result (1 loaded, the turn spent; 0 none).
int loadFreeClip(Entity* self, Item* weapon, const Handle<Item>& weaponHandle) {
    const std::vector<int>& clips = weapon->getData()->compatibleAmmo;
    const ItemData* clipType =
        clips.empty() || clips.front() < 0 || static_cast<size_t>(clips.front()) >= itemCompendium.size()
            ? nullptr
            : itemCompendium[static_cast<size_t>(clips.front())].get();
    if (gameMode != GAME_CATACLYSM || !clipType || clipType->count < kFreeClipRounds) return 0;
    const Handle<Item> clip = WorldFactories::createItem(clipType);
    Item* fresh = clip.get();
    if (!fresh) return 0;
    if (!fresh->moveToChamber(weaponHandle)) {
        // A weapon still holding a spent clip takes no other: the new one must not
        // stay in no place at all.
        fresh->destroy();
        return 0;
    }
    COMBAT_MSG(kCombatMsgLoads, weapon->getName(), fresh->getName(), "", self);
    self->zeroTime();
    return 1;
}

/// The rounds for a ranged mode: fireAtTarget's result when the weapon cannot fire now (too
/// few rounds, or empty: loaded from the unit's kit or for free, else given up), nothing when
/// it can.
std::optional<int> readyRounds(Entity* self, Item* weapon, const Handle<Item>& weaponHandle, int mode) {
    if (mode == ATTACK_MODE_MELEE || weapon->getAmmoCount() == -1) return std::nullopt;
    const int rounds = weapon->getAmmoCount();
    if (rounds > 0 && rounds < weapon->getData()->getShotsPerAttack(mode)) return 2;
    if (rounds > 0) return std::nullopt;
    // A clip from its own kit goes in as the inventory loads one, at the same time
    // units, and the unit decides again with the weapon loaded.
    if (Item* clip = clipToLoad(*self, weaponHandle)) {
        const int loadCost = slotMoveTU(clip->getSlot(), chamberSlotRecord);
        if (clip->moveToChamber(weaponHandle)) {
            self->deductTime(loadCost);
            COMBAT_MSG(kCombatMsgLoads, weapon->getName(), clip->getName(), "", self);
            return 5;
        }
    }
    return loadFreeClip(self, weapon, weaponHandle);
}

}  // namespace

int EntityAI::fireAtTarget() {
    Entity* self = unit.get();
    const Entity* aimed = target.get();
    if (!aimed || !self) {
        logWarning("No target", "EntityAI::fireAtTarget()");
        return 0;
    }
    if (attackFailed) {
        attackFailed = false;
        return 2;
    }
    const std::vector<Pos3D>& targetCells = aimed->getOccupied();
    const Pos3D from = self->getClosestCellTo(aimed->getOrigin());
    const Pos3D aimCell = targetCells.size() == 1 ? targetCells.front() : findClosestPos(from, targetCells);
    const int range = distance(from, aimCell);
    // Under the cheat attacks cost nothing: the turn's time units bound them instead. An attack
    // never asks more than the unit holds (the cheat may come on after time was spent).
    const int tuNow = self->getAttribCurrent(ATTRIB_TU);
    const int freeTU = cheatActive() ? std::min(cheatBudget, tuNow) : tuNow;

    if (gameMode == GAME_CATACLYSM && randomGen.percent(kGrenadeChance) &&
        throwPrimedGrenade(self, aimCell, range, freeTU))
        return 3;

    const std::vector<Handle<Item>> weapons = weaponsToFire(self);
    if (weapons.empty()) return 0;
    const Handle<Item> weaponHandle = randomElement(weapons);
    Item* weapon = weaponHandle.get();
    if (!weapon) return 0;

    const AttackModeChoice choice = chooseAttackMode(self, weapon, freeTU);
    const bool outOfReach =
        (choice.mode == ATTACK_MODE_MELEE && !self->isAdjacentToPoint(aimCell)) || range > weapon->getRange();
    if (!outOfReach) {
        if (choice.mode < 0) return choice.anyMode ? 1 : 0;
        if (const std::optional<int> notNow = readyRounds(self, weapon, weaponHandle, choice.mode))
            return *notNow;
        if (shootWhenClear(self, weaponHandle, choice.mode, aimCell, choice.cost)) return 3;
    }
    return closeIn(aimCell);
}

bool EntityAI::throwPrimedGrenade(Entity* self, const Pos3D& aimCell, int range, int freeTU) {
    for (Handle<Item> h : self->getItems()) {
        Item* item = h.get();
        if (!item || !item->getSlot() || item->getSlot()->manipulable == SLOT_MANIPULABLE_NO) continue;
        if (item->getGrenadeUseType() != GRENADE_USE_PRIME) continue;
        const int cost = self->getThrowCost();
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        Pos3D aim;
        int apex = 0;
        if (self->getThrowRange(h) >= range && self->hasEnoughTime(cost) && cost <= freeTU && battleScape &&
            battleScape->getPOF(unit, aimCell, cells, blockers, steps, &aim, segments, &apex, false)) {
            self->clearTimeReservation();
            attackFailed = false;
            item->primeGrenade(0);
            queueFlagged(std::make_unique<SEntityShoot>(unit, h, ATTACK_MODE_THROW, aimCell, aim, segments,
                                                        apex, &attackFailed, kAnnounceByMode));
            if (cheatActive()) cheatBudget -= std::max(cost, 1);
            return true;
        }
        // Only the first grenade carried is considered.
        break;
    }
    return false;
}

std::vector<Handle<Item>> EntityAI::weaponsToFire(Entity* self) {
    std::vector<Handle<Item>> weapons = weaponsInHand(*self);
    if (!weapons.empty()) return weapons;
    const InvSlotData* hand = self->getManipulableSlot(SLOT_MANIPULABLE_PRIMARY);
    if (hand && self->getItemInSlot(hand).isNull()) {
        for (Handle<Item> h : std::vector<Handle<Item>>(self->getItems())) {
            Item* item = h.get();
            if (!item || item->getItemType() != ITEM_WE) continue;
            COMBAT_MSG(kCombatMsgDrawsWeapon, item->getName(), "", "", self);
            if (item->moveToSlot(unit, hand, false)) weapons.push_back(h);
            break;
        }
    }
    return weapons;
}

bool EntityAI::shootWhenClear(Entity* self, const Handle<Item>& weaponHandle, int mode, const Pos3D& aimCell,
                              int cost) {
    const Item* weapon = weaponHandle.get();
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    Pos3D aim;
    int apex = 0;
    bool lineOK = false;
    if (battleScape) {
        if (mode == ATTACK_MODE_MELEE || weapon->getTargetingValue() != -1) {
            lineOK = battleScape->getLOF(unit, aimCell, cells, blockers, steps, &aim,
                                         LineOfFireOptions::lenientEnds()) ||
                     std::none_of(blockers.begin(), blockers.end(), [](int b) { return b == LOF_FRIEND; });
        } else {
            lineOK = battleScape->getPOF(unit, aimCell, cells, blockers, steps, &aim, segments, &apex, false);
        }
    }
    if (!lineOK) return false;
    self->clearTimeReservation();
    queueFlagged(std::make_unique<SEntityShoot>(unit, weaponHandle, mode, aimCell, aim, segments, apex,
                                                &attackFailed, kAnnounceByMode));
    if (cheatActive()) cheatBudget -= std::max(cost, 1);
    return true;
}

int EntityAI::closeIn(const Pos3D& aimCell) {
    goal = aimCell;
    const Entity* followed = followTarget.get();
    if (followed && distance(followed->getOrigin(), aimCell) > 3) {
        const EntityAI* other = followed->getAI();
        if (!other || other->getGoal() != aimCell) return 2;
    }
    return moveToGoal() ? 4 : 2;
}
