#pragma once
// The computer's control of one unit: its behaviour type, its state from turn to turn, where
// it is going, whom it attacks or follows and where it guards. The unit owns it.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"
#include "world/movement/reach_map.h"

class Entity;
class Item;

/// The states of a unit's AI from turn to turn.
enum aiStateType {
    AI_STATE_NONE,
    AI_STATE_ROAM,
    AI_STATE_GOAL,
    AI_STATE_WAIT,
    AI_STATE_ATTACK,
    AI_STATE_GUARD
};
/// Where the turn routine stands; steps and states run 0 to this minus one.
inline constexpr int kAIStepCount = 6;
inline constexpr int kAIStateCount = 6;

/// Upper draw (1 to 100) of each aiType when a type is picked at random: NORM to 50, AGG to 80,
/// SCOUT to 100.
extern const int aiTypeRandomThresholds[6];
/// Percent chance, by aiType, that a roaming unit reserves time for a shot.
extern const int aiReservationChances[6];

class EntityAI {
public:
    /// The type: the unit's data type when it has one (not 6) and force is not set; else a
    /// random one when aiType is 6; else aiType. Home and home facing are the unit's.
    explicit EntityAI(Handle<Entity> unit, int aiType = 6, bool force = false);
    /// The saved form; a damaged one (a type, step or state that cannot be) fails the stream.
    explicit EntityAI(std::istream& in);
    /// A walk or attack still queued no longer reports its failure here.
    ~EntityAI();
    EntityAI(const EntityAI&) = delete;
    EntityAI& operator=(const EntityAI&) = delete;
    void serialize(std::ostream& out) const;

    /// A goal from outside and a new guard post with a random facing.
    void reset(const Pos3D& position);
    /// Stays near the unit from now on; the current goal is dropped.
    void setFollowTarget(Handle<Entity> entity);
    Handle<Entity> getFollowTarget() const { return followTarget; }
    /// The box roaming goals are drawn from (min x -1: the whole map).
    void setGoal(const Cube& area) { goalArea = area; }
    void setAttackedFrom(const Pos3D& position) { attackedFrom = position; }
    /// The followed unit exists and stands with the player's organisation (faction kind 0).
    bool isFollowingPlayerUnit() const;
    /// "AI: TYPE=t STATE=s GOAL=(x,y,z) C=c" for the map view's debug display.
    std::string getDebugText() const;

    /// One piece of the unit's turn; true when the turn is over. Called once per update step
    /// while nothing is busy; an action it starts is waited for in later calls.
    bool takeTurn();
    /// Starts a walk to `goal`; false when none was started (the last walk failed, no goal, no
    /// route, the goal taken by a unit next to it).
    bool moveToGoal();
    /// A roaming goal: the assigned one, a reachable cell of the goal area, or a place near the
    /// followed unit. False when none was found.
    bool chooseGoal();
    /// A goal out of sight of the hostiles: a member of the side, a random cell, else a roaming
    /// goal.
    bool chooseHidingGoal();
    /// No hostile the side listed in the last two turns sees the unit (or, when given, the
    /// position).
    bool isUnseenByHostiles(Handle<Entity> who, const Pos3D* position) const;
    /// `target` := the nearest hostile the unit sees; false when it sees none.
    bool findNearestVisibleHostile();
    /// 0 no usable weapon or mode, 1 not enough time units (or a free clip), 2 no attack now,
    /// 3 an attack started, 4 a walk towards the target started, 5 the empty weapon loaded with a
    /// clip the unit carries (it decides again).
    int fireAtTarget();

    Handle<Entity> getUnit() const { return unit; }
    Handle<Entity> getTarget() const { return target; }
    int getCounter() const { return counter; }
    int getType() const { return aiType; }
    int getState() const { return aiState; }
    int getStep() const { return step; }
    const Pos3D& getGoal() const { return goal; }
    const Pos3D& getAssignedGoal() const { return assignedGoal; }
    const Cube& getGoalArea() const { return goalArea; }
    const Pos3D& getHome() const { return home; }
    int getHomeFacing() const { return homeFacing; }
    const Pos3D& getAttackedFrom() const { return attackedFrom; }

private:
    friend struct EntityAITestAccess;

    /// The first decision of the turn (state, panic, spotting abilities, reservation, the
    /// Cataclysm hand-over); false when the turn ends here.
    bool beginTurn(Entity& self);
    /// Takes a better weapon from a soldier next to a civilian (Cataclysm).
    void takeWeaponFromSoldier(Entity& self);
    /// One decision; true when the unit left the battle.
    bool decide(Entity& self);
    void actRoam(Entity& self);
    void actGoToGoal(Entity& self);
    void actWait(Entity& self);
    void actAttack(Entity& self);
    void actGuard(Entity& self);
    /// The delayed mutations of this unit carried out; false when the unit is gone or no
    /// longer driven by this AI.
    bool runPendingMutations(Entity& self);
    /// `step` := 3 when a walk to the goal started, else 4.
    void walkOrEnd();
    /// Up to three free random turns, stopping at one that spotted a hostile; true when one did.
    bool lookAround(Entity& self);
    bool chooseGoalFrom(Entity& self);
    bool takeAssignedGoal(Entity& self);
    /// Queues a walk or attack that was handed moveInterrupted or attackFailed, keeping a link
    /// to it: the unit and its AI may go (a death, a change of side) while it still runs.
    void queueFlagged(std::unique_ptr<BattleState> action);
    /// The reachability of this decision, flooded on first use.
    ReachMap& reach(Entity& self);
    /// The decision in the unit's present state may choose a goal or walk.
    bool mayWalk(const Entity& self) const;
    /// Under the unlimited-TU cheat: the time units of this turn not yet spent on walks and
    /// attacks. Actions stop when they are used up, as they would without the cheat.
    bool cheatActive() const;

    // The steps of fireAtTarget, in its order.
    /// Throws the first primed grenade the unit holds when the target is in its range and the
    /// throw is paid for and has a path; true when the throw was queued.
    bool throwPrimedGrenade(Entity* self, const Pos3D& aimCell, int range, int freeTU);
    /// The weapons ready in hand; with none and the primary hand empty, the first weapon carried
    /// is drawn into it.
    std::vector<Handle<Item>> weaponsToFire(Entity* self);
    /// Queues the attack when its line of fire (or its throw's path) reaches the target; true
    /// when it was queued.
    bool shootWhenClear(Entity* self, const Handle<Item>& weaponHandle, int mode, const Pos3D& aimCell,
                        int cost);
    /// The target beyond the attack: a walk towards it, unless the unit follows one whose goal
    /// lies elsewhere; fireAtTarget's result.
    int closeIn(const Pos3D& aimCell);

    Handle<Entity> unit;
    int32_t step = 0;
    int32_t aiType = 0;
    int32_t aiState = AI_STATE_NONE;
    int32_t arrivalRound = -1;
    Pos3D goal;
    Handle<Entity> target;
    int32_t counter = 0;
    bool moveInterrupted = false;
    bool attackFailed = false;
    Pos3D assignedGoal;
    Handle<Entity> followTarget;
    Cube goalArea;
    Pos3D home;
    int32_t homeFacing = 0;
    Pos3D attackedFrom;

    // Not saved: a battle is saved only between the computer's turns.
    int32_t cheatBudget = 0;
    ReachMap reachMap;
    bool reachFresh = false;
    /// The reach flood of the coming decision is under way.
    bool reachPending = false;
    std::vector<StateLink> flaggedActions;
};
