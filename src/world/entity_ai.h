#pragma once
// The computer's control of one unit: its behaviour type, its state from turn to turn, where
// it is going, whom it attacks or follows and where it guards. The unit owns it.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;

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

    Handle<Entity> getUnit() const { return unit; }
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
};
