// The unit AI's turn: one piece of work per call, the step kept in `step`, and the five states
// that decide what the unit does.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/positions.h"
#include "data/race_data.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/ai/entity_panic.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

constexpr int kStepStart = 0;
constexpr int kStepFirstDecision = 1;
constexpr int kStepDecide = 2;
constexpr int kStepWaitForAction = 3;
constexpr int kStepEndTurn = 4;
constexpr int kStepDone = 5;

constexpr int kScoreCiviliansRescued = 8;
/// Even a turn under the cheat with a unit of no time units pays for one walk.
constexpr int kMinBudgetStep = 1;
/// Cells of a decision's reach flood settled in one update step.
constexpr int kReachCellsPerStep = 3000;

bool isGuard(int type) {
    return type == AI_GUARD || type == AI_DGUARD;
}

int turnRoundNow() {
    return battleScape ? battleScape->getRound() : 0;
}

int countUsableModes(const Item& item) {
    int n = 0;
    for (int m = 0; m < kItemAttackModes; ++m)
        if (item.getAttackModeAccuracy(m) != 0) ++n;
    return n;
}

}  // namespace

bool Entity::runAI() {
    return ai ? ai->takeTurn() : true;
}

bool EntityAI::cheatActive() const {
    return battleScape && battleScape->isUnlimitedTU();
}

bool EntityAI::takeTurn() {
    Entity* self = unit.get();
    if (!self) return true;
    // Every call is one decision: the reachability of the last one may be out of date.
    reachFresh = false;
    if (step == kStepStart) {
        reachPending = false;
        if (self->isUnconscious() || self->liesDown()) return true;
        moveInterrupted = false;
        cheatBudget = std::max(self->getAttribCurrent(ATTRIB_TU), kMinBudgetStep);
        step = kStepFirstDecision;
    }
    if (step == kStepFirstDecision) {
        if (!beginTurn(*self)) return true;
        step = kStepDecide;
    }
    switch (step) {
        case kStepDecide:
            // A decision that may look for a goal or walk floods the unit's reach first, a
            // share of the map per update step, so that no step of the battle waits on a
            // whole flood; nothing moves while the side's unit is deciding.
            if (mayWalk(*self)) {
                if (!reachPending) {
                    reachMap.forget();
                    reachPending = true;
                }
                if (!reachMap.floodInParts(*self, kReachCellsPerStep)) return false;
                reachPending = false;
                reachFresh = true;
            }
            return decide(*self);
        case kStepWaitForAction:
            if (!battleScape || !battleScape->isBusyOrReacting()) step = kStepDecide;
            return false;
        case kStepEndTurn:
            if (!runPendingMutations(*self)) return true;
            if (!battleScape || !battleScape->isBusyOrReacting()) step = kStepDone;
            return false;
        case kStepDone:
            step = kStepStart;
            return true;
        default:
            step = kStepStart;
            return true;
    }
}

bool EntityAI::beginTurn(Entity& self) {
    const Handle<Entity> me = unit;
    if (aiState == AI_STATE_NONE)
        aiState = isGuard(aiType) ? AI_STATE_GUARD : AI_STATE_ROAM;
    else if (isGuard(aiType) && aiState != AI_STATE_GUARD)
        // The guard state keeps its round stamp in `counter`; other states start it afresh.
        counter = 0;

    if (self.rollPanic() && battleScape) {
        battleScape->addState(std::make_unique<SEntityPanic>(me));
        // The next turn starts from the beginning again.
        step = kStepStart;
        return false;
    }

    SpecialAbilities* abilities = self.getSpecialAbilities();
    const Faction* side = self.getFaction().get();
    if (abilities && side && abilities->hasTriggerType(SA_TRIGGER_SPOT_ENT)) {
        const std::vector<Handle<Entity>> spotted = side->getSpotted();
        for (Handle<Entity> seen : spotted) {
            Entity* other = seen.get();
            if (!other || !self.canSee(seen)) continue;
            triggerAbilities(SA_TRIGGER_SPOT_ENT, &self, other, nullptr, nullptr, nullptr, nullptr,
                             self.getSpecialAbilities(), &self, nullptr, nullptr, nullptr);
            // The abilities may have removed the unit or given it another AI.
            if (me.get() != &self || self.getAI() != this) return false;
        }
    }

    if (aiState == AI_STATE_ROAM && !findNearestVisibleHostile() &&
        randomGen.percent(aiReservationChances[aiType])) {
        const RaceData* race = self.getRace();
        if (!(race && race->prefersBurst && self.updateTimeReservation(0, ATTACK_MODE_BURST) == 0))
            self.updateTimeReservation(0, ATTACK_MODE_SNAP);
    }

    if (gameMode == GAME_CATACLYSM && self.getTraitDegreeByTag("Civ") > 0 &&
        self.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY))
        takeWeaponFromSoldier(self);
    if (me.get() != &self || self.getAI() != this) return false;
    return true;
}

void EntityAI::takeWeaponFromSoldier(Entity& self) {
    const Handle<Entity> me = unit;
    const Handle<Faction> soldiers = battleScape ? battleScape->findFaction(0) : Handle<Faction>();
    const Faction* side = soldiers.get();
    if (!side) return;
    const InvSlotData* hand = self.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY);
    Handle<Item> own = self.getItemInSlot(hand);
    const Pos3D origin = self.getOrigin();
    const std::vector<Handle<Entity>> members = side->getMembers();
    for (Handle<Entity> h : members) {
        Entity* member = h.get();
        if (!member || !isAdjacent(origin, member->getOrigin()) || member->getOrigin().z != origin.z)
            continue;
        const Handle<Item> offered = member->getHeldItem(SLOT_MANIPULABLE_SECONDARY);
        Item* w = offered.get();
        if (!w || w->getItemType() != ITEM_WE || w->getData()->slotUseType != SLOT_USE_H) continue;
        const Item* held = own.get();
        if (held && !w->sortsBefore(*held)) continue;
        if (!w->hasAmmo() && !w->getData()->compatibleAmmo.empty()) continue;
        if (held && countUsableModes(*held) > 1 && countUsableModes(*w) <= 1) continue;
        if (const Item* clip = w->getAmmo().get())
            if (w->getAmmoCount() < 0.3 * clip->getData()->count) continue;
        self.dropHeldItems(false);
        if (me.get() != &self) return;
        if (!w->moveToSlot(me, hand, false)) continue;
        self.deductTime(std::min(self.getAttribCurrent(ATTRIB_TU), 10));
        COMBAT_MSG(kCombatMsgTakesWeapon, w->getName(), "", "", &self, member);
        // Later soldiers are compared with the weapon just taken, not the one dropped.
        own = offered;
    }
}

bool EntityAI::mayWalk(const Entity& self) const {
    if (aiType == AI_STATIC || self.isUnconscious()) return false;
    return aiState == AI_STATE_ROAM || aiState == AI_STATE_GOAL || aiState == AI_STATE_ATTACK;
}

bool EntityAI::decide(Entity& self) {
    step = kStepDecide;
    if ((gameMode == GAME_EXODUS || gameMode == GAME_CATACLYSM) && self.getTraitDegreeByTag("Civ") > 0 &&
        battleScape) {
        const Pos3D origin = self.getOrigin();
        const bool rescued = gameMode == GAME_EXODUS ? battleScape->isInExodusEvacZone(origin)
                                                     : battleScape->isInCataclysmEvacZone(origin);
        if (rescued) {
            scorekeeper.addScore(kScoreCiviliansRescued, 1, "");
            self.clearTraits();
            step = kStepStart;
            // The unit, and this AI with it, is deleted here: nothing of either may be touched.
            self.destroy();
            return true;
        }
        // Before the first evacuation zone is called there is no area to head for (the area's
        // coordinates are still the map's corner, and a goal was asked of no cells at all).
        if (gameMode == GAME_CATACLYSM && assignedGoal.x == -1 && !battleScape->cataclysmEvacCells.empty() &&
            battleScape->isInCataclysmEvacArea(origin))
            reset(battleScape->getCataclysmEvacTarget());
    }
    if (self.isUnconscious() || self.liesDown()) {
        step = kStepStart;
        aiState = AI_STATE_NONE;
        return false;
    }
    switch (aiState) {
        case AI_STATE_ROAM:
            actRoam(self);
            break;
        case AI_STATE_GOAL:
            actGoToGoal(self);
            break;
        case AI_STATE_WAIT:
            actWait(self);
            break;
        case AI_STATE_ATTACK:
            actAttack(self);
            break;
        case AI_STATE_GUARD:
            actGuard(self);
            break;
        default:
            break;
    }
    return false;
}

void EntityAI::walkOrEnd() {
    step = moveToGoal() ? kStepWaitForAction : kStepEndTurn;
}

void EntityAI::actRoam(Entity& self) {
    if (aiType == AI_STATIC) {
        step = kStepEndTurn;
        return;
    }
    const Pos3D origin = self.getOrigin();
    const Entity* followed = followTarget.get();
    if (followed && distance(origin, followed->getOrigin()) > 3) {
        if (goal.x == -1 || distance(goal, followed->getOrigin()) > 3) chooseGoal();
    } else if (findNearestVisibleHostile()) {
        switch (aiType) {
            case AI_NORM:
                counter = randomGen.randInt(1, 2);
                aiState = AI_STATE_ATTACK;
                return;
            case AI_AGG:
                counter = -1;
                aiState = AI_STATE_ATTACK;
                return;
            case AI_SCOUT:
                aiState = AI_STATE_GOAL;
                chooseHidingGoal();
                break;
            default:
                break;
        }
    } else {
        if (aiType == AI_AGG && attackedFrom.x != -1) {
            self.faceTowards(Pos2D(attackedFrom.x, attackedFrom.y), true, false, true);
            attackedFrom.x = -1;
            return;
        }
        if (goal.x == -1 || origin == goal)
            chooseGoal();
        else if (aiType == AI_SCOUT && randomGen.percent(5))
            self.changeFacing(randomGen.randInt(0, 7), true, false, true);
    }
    walkOrEnd();
}

void EntityAI::actGoToGoal(Entity& self) {
    if (self.getOrigin() == goal) {
        aiState = AI_STATE_WAIT;
        arrivalRound = turnRoundNow();
        counter = randomGen.randInt(1, 3);
        return;
    }
    if (goal.x == -1) chooseHidingGoal();
    walkOrEnd();
}

void EntityAI::actWait(Entity&) {
    if (counter != 0 && (turnRoundNow() == arrivalRound || isUnseenByHostiles(unit, nullptr))) {
        --counter;
        step = kStepEndTurn;
        return;
    }
    aiState = AI_STATE_ROAM;
}

void EntityAI::actAttack(Entity&) {
    const bool seen = findNearestVisibleHostile();
    if (aiType == AI_NORM && counter == 0 && !followTarget.get()) {
        if (seen) {
            aiState = AI_STATE_GOAL;
            counter = randomGen.randInt(1, 2);
            chooseHidingGoal();
        } else {
            aiState = AI_STATE_ROAM;
        }
        return;
    }
    if (!seen) {
        aiState = isGuard(aiType) ? AI_STATE_GUARD : AI_STATE_ROAM;
        return;
    }
    switch (fireAtTarget()) {
        case 0:
            if (followTarget.get()) {
                step = kStepEndTurn;
            } else {
                aiState = AI_STATE_GOAL;
                chooseHidingGoal();
            }
            break;
        case 3:
            moveInterrupted = false;
            --counter;
            step = kStepWaitForAction;
            break;
        case 4:
            step = kStepWaitForAction;
            break;
        case 5:
            // Reloaded from its kit: the next call decides again.
            break;
        default:
            step = kStepEndTurn;
            break;
    }
}

bool EntityAI::lookAround(Entity& self) {
    for (int i = 0; i < 3; ++i)
        if (self.changeFacing(randomGen.randInt(0, 7), true, false, true) == TURN_STOP_SPOTTED) return true;
    return false;
}

void EntityAI::actGuard(Entity& self) {
    if (findNearestVisibleHostile()) {
        aiState = AI_STATE_ATTACK;
        return;
    }
    if (aiType == AI_GUARD && self.getOrigin() != home) {
        goal = home;
        walkOrEnd();
        return;
    }
    if (aiType == AI_GUARD && self.getFacing() != homeFacing) {
        self.changeFacing(homeFacing, true, false, true);
        // A turn stopped by a hostile spotted on the way leaves the guard off its facing: it
        // attacks next, and a guard that cannot turn at all stands as it is.
        if (self.getFacing() != homeFacing && !findNearestVisibleHostile()) step = kStepEndTurn;
        return;
    }
    const int round = turnRoundNow();
    if (round < counter + 2) {
        step = kStepEndTurn;
        return;
    }
    counter = round;
    const int facing = self.getFacing();
    if (gameMode == GAME_EXODUS && self.getName() == "Nat.Guard M1A1") {
        self.changeFacing(facing, true, false, true);
        return;
    }
    if (!lookAround(self)) self.changeFacing(facing, true, false, true);
}

bool EntityAI::runPendingMutations(Entity& self) {
    const Handle<Entity> me = unit;
    auto matches = [&](const TriggeredAbility& record) {
        return record.actor == me && record.mutationTarget.get() && record.data &&
               battleHooks.abilityFirstEffectType &&
               battleHooks.abilityFirstEffectType(*record.data) == SA_EFFECT_MUTATE_DELAYED;
    };
    // A death carries out the mutation and erases records from the list: collect first, and
    // find each record again before its unit dies.
    std::vector<std::pair<const SpecialAbilityData*, Handle<Entity>>> due;
    for (const auto& record : saPendingMutations)
        if (record && matches(*record)) due.emplace_back(record->data, record->mutationTarget);
    for (const auto& entry : due) {
        const SpecialAbilityData* data = entry.first;
        const Handle<Entity> victim = entry.second;
        const bool stillPending =
            std::any_of(saPendingMutations.begin(), saPendingMutations.end(), [&](const auto& r) {
                return r && r->data == data && r->mutationTarget == victim && matches(*r);
            });
        Entity* dying = victim.get();
        if (!stillPending || !dying) continue;
        dying->die(DAMAGE_NA);
        if (me.get() != &self || self.getAI() != this) return false;
    }
    return true;
}
