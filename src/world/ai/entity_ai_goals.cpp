// Where the unit AI walks: its goals, the walk itself and who can see it.

#include <memory>
#include <vector>

#include "data/positions.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/movement/entity_move.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

constexpr int kRoamTries = 50;
constexpr int kHideTries = 50;
constexpr int kFollowTries = 25;
// actRoam and closeIn test the same distance to the leader with a literal 3, so the values have to
// agree.
constexpr int kFollowRange = 3;
/// What the side's nearest-hostile search reports when it found none.
constexpr int kNoHostile = 9999;

int roundNow() {
    return battleScape ? battleScape->getRound() : 0;
}

const Cell* cellIn(const Pos3D& p) {
    return cellMap.inBounds(p) ? cellMap.at(p).get() : nullptr;
}

bool enterable(const Pos3D& p, Handle<Entity> unit) {
    const Cell* cell = cellIn(p);
    return cell && cell->isPassableFor(unit);
}

}  // namespace

// takeTurn clears reachFresh on each call, so a flood serves one decision only. If none was
// prepared in parts, the whole map is flooded here at once.
ReachMap& EntityAI::reach(Entity& self) {
    if (!reachFresh || !reachMap.isFlooded()) {
        reachMap.flood(self);
        reachFresh = true;
    }
    return reachMap;
}

// True means a walk was queued and the caller has to wait for it; walkOrEnd ends the turn on
// false.
bool EntityAI::moveToGoal() {
    Entity* self = unit.get();
    // The queued walk holds this flag's address. A raised flag refuses one attempt and is cleared,
    // while the goal stays for the next.
    if (moveInterrupted) {
        moveInterrupted = false;
        return false;
    }
    if (goal.x == -1 || !self || !battleScape) return false;
    // Under the cheat walks cost nothing: the turn's time units bound them instead.
    if (cheatActive() && cheatBudget <= 0) return false;
    const Pos3D origin = self->getOrigin();
    auto path = std::make_unique<std::vector<Pos3D>>();
    int tu = 0, stamina = 0;
    // A goal chosen in this decision was chosen on a flood from here, which holds its route.
    const bool found = reachFresh && reachMap.isFlooded()
                           ? findPathFromReach(reachMap, goal, self, *path, tu, stamina)
                           : battleScape->findPath(origin, goal, self, *path, tu, stamina);
    // Forgetting an unreachable goal makes the roam and goal states choose a new one instead of
    // retrying it.
    if (!found) {
        goal.x = -1;
        return false;
    }
    // closeIn sets the target's own cell as the goal, so a unit already beside it stops here.
    if (isAdjacent(origin, goal)) {
        const Cell* cell = cellIn(goal);
        const Entity* other = cell ? cell->getEntity().get() : nullptr;
        if (other && other != self) return false;
    }
    moveInterrupted = false;
    queueFlagged(std::make_unique<SEntityMove>(unit, goal, std::move(path), &moveInterrupted, false));
    // The last walk may overdraw the budget: with 5 left, a walk of 12 leaves -7 and the next is
    // refused. Charging at least 1 keeps free walks from going on forever.
    if (cheatActive()) cheatBudget -= std::max(tu, 1);
    return true;
}

// An assigned goal overrides the unit's own choice until the unit stands on it, and is taken
// without asking whether it can be reached.
bool EntityAI::takeAssignedGoal(Entity& self) {
    if (assignedGoal.x == -1) return false;
    if (self.getOrigin() == assignedGoal) {
        assignedGoal.x = -1;
        return false;
    }
    goal = assignedGoal;
    return true;
}

bool EntityAI::chooseGoal() {
    Entity* self = unit.get();
    if (!self) return false;
    return chooseGoalFrom(*self);
}

// When roaming fails, goal still holds the last cell tried; moveToGoal has to reject it, since the
// state code ignores this result.
bool EntityAI::chooseGoalFrom(Entity& self) {
    if (takeAssignedGoal(self)) return true;
    const Entity* followed = followTarget.get();
    if (!followed) {
        for (int tries = 0; tries < kRoamTries; ++tries) {
            if (goalArea.min.x == -1)
                goal = cellMap.randomPos();
            else
                goalArea.randomPos(goal);
            while (!enterable(goal, unit) && goal.z > 0) --goal.z;
            // The descent also stops at level 0, so the cell is tested again: from z 3 it may
            // settle on 1, or end on a blocked 0 and waste the try.
            if (enterable(goal, unit) && reach(self).reaches(goal)) return true;
        }
        return false;
    }

    const Pos3D origin = self.getOrigin();
    const Pos3D leader = followed->getOrigin();
    // In odd rounds a follower that has arrived near its leader looks around; in even rounds it
    // picks another cell.
    if (origin == goal && roundNow() % 2 == 1 && distance(origin, leader) <= kFollowRange && battleScape &&
        battleScape->hasClearLOF(unit, goal, leader)) {
        for (int i = 0; i < 3; ++i)
            if (self.changeFacing(randomGen.randInt(0, 7), true, false, true) == TURN_STOP_SPOTTED) break;
        return false;
    }
    Pos2D low, high;
    cellMap.clipRect(Pos2D(leader.x, leader.y), kFollowRange, low, high);
    for (int tries = 0; tries < kFollowTries; ++tries) {
        const int x = randomGen.randInt(low.x, high.x);
        const int y = randomGen.randInt(low.y, high.y);
        const Pos3D p(x, y, leader.z);
        const Cell* cell = cellIn(p);
        // The reach test comes last because it may have to flood the map.
        if (!cell || !enterable(p, unit) || cell->hasDoor() || !reach(self).reaches(p)) continue;
        if (battleScape && battleScape->hasClearLOF(unit, p, leader)) {
            goal = p;
            return true;
        }
    }
    // With the goal on its own cell, the unit chooses again at its next roaming decision.
    goal = origin;
    return false;
}

// Tries an unseen member of its side, then a random unseen cell, then an ordinary goal.
bool EntityAI::chooseHidingGoal() {
    Entity* self = unit.get();
    if (!self) return false;
    if (takeAssignedGoal(*self)) return true;
    if (const Faction* side = self->getFaction().get()) {
        // A copy is shuffled, so the side's own order is kept.
        std::vector<Handle<Entity>> members = side->getMembers();
        shuffleVector(members);
        for (Handle<Entity> h : members) {
            const Entity* member = h.get();
            if (!member || !isUnseenByHostiles(h, nullptr) || !reach(*self).reaches(member->getOrigin()))
                continue;
            goal = member->getOrigin();
            return true;
        }
    }
    for (int tries = 0; tries < kHideTries; ++tries) {
        const Pos3D p = cellMap.randomPos();
        if (!isUnseenByHostiles(Handle<Entity>(), &p) || !reach(*self).reaches(p)) continue;
        goal = p;
        return true;
    }
    return chooseGoalFrom(*self);
}

// When a position is given, `who` is ignored. Only hostiles the side has spotted count, so a
// watcher nobody noticed does not make a cell seen.
bool EntityAI::isUnseenByHostiles(Handle<Entity> who, const Pos3D* position) const {
    const Entity* self = unit.get();
    const Faction* side = self ? self->getFaction().get() : nullptr;
    if (!side) return true;
    const std::vector<Handle<Entity>>& spotted = side->getSpotted();
    const std::vector<int32_t>& ages = side->getSpottedCounters();
    for (size_t i = 0; i < spotted.size() && i < ages.size(); ++i) {
        const Entity* watcher = spotted[i].get();
        // Counters pair with spotted units by index; a sighting at 2 still counts, one at 3 does
        // not.
        if (ages[i] > 2 || !watcher || !self->isHostileTo(watcher->getFaction())) continue;
        if (position ? watcher->isPosInFOV(*position) : watcher->canSee(who)) return false;
    }
    return true;
}

bool EntityAI::findNearestVisibleHostile() {
    // Cleared first, so a failed search leaves no old target for fireAtTarget.
    target = Handle<Entity>();
    const Entity* self = unit.get();
    const Faction* side = self ? self->getFaction().get() : nullptr;
    if (!side) return false;
    return side->getNearestVisibleHostile(*self, &target) != kNoHostile;
}
