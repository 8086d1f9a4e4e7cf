#pragma once
// A unit walking along a path, one cell per step, at a pace the player can follow: 300 ms a
// step while the map view shows it, 20 ms while not, and every walk waits 300 ms after the last
// step sound. Each step turns the unit, stands it up if it kneels and makes the step; what the
// step reports decides whether the walk goes on. Units in the way are walked around. A panic
// run turns and steps for free, draws reaction fire only on its last step and ends after 30
// steps with the unit's time spent. A walk that would detour twice from one cell goes in circles
// (under unlimited time units it would never end): it stops there.

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"

class Entity;

class SEntityMove : public BattleState {
public:
    /// Without a path the first update searches one (the target must then be next to the unit).
    /// `failFlag`, when given, becomes true when the walk fails; it is never reset.
    SEntityMove(Handle<Entity> entity, const Pos3D& target, std::unique_ptr<std::vector<Pos3D>> path,
                bool* failFlag, bool panic);

    int getType() const override { return STATE_ENTITY_MOVE; }
    bool update() override;
    /// The walker is in the player's view (a walker gone ends its walk unseen).
    bool isSeen() const override;

    Handle<Entity> entity;
    Pos3D target;
    /// Element 0 the cell the walk starts from, the last `target`; a detour rewrites it.
    std::unique_ptr<std::vector<Pos3D>> path;
    int32_t pathIndex = 0;  ///< the path element the unit stands on
    bool* failFlag = nullptr;
    bool panic = false;
    bool smashingSwitchedOn = false;  ///< this walk switched smashing on and switches it off
    int32_t steps = 0;                ///< steps attempted
    /// The cells detours started from: a second detour from one of them means the walk goes in
    /// circles (nothing else moves while it walks), and it ends there with the unit standing.
    std::vector<Pos3D> detourStarts;

private:
    /// Ends the walk; a panic run leaves its unit without time and smashing as it found it.
    bool finish(Entity& unit);
    void fail();
    /// Shows the message, fails and ends the walk.
    bool failWith(Entity& unit, int message);
    /// Reroutes around the units near the walker to the first free later point of the path;
    /// false when there is none or no route reaches it.
    bool detour(Entity& unit);
    /// The price of a step into open air on the same level: the dearest cell of the footprint
    /// entered, half as much again diagonally.
    int openAirPrice(const Entity& unit, const Pos3D& from, const Pos3D& to) const;

    // The steps of update, in its order. A step's result is update's when the walk ends there,
    // nothing when it goes on.
    /// Searches the path to the target; false when there is none and no open air to step into.
    bool findRoute(Entity* unit, const Pos3D& origin);
    /// One step along the path: the way checked (a detour around a unit in it), the turn, the
    /// standing up, the step.
    std::optional<bool> takeStep(Entity* unit);
    std::optional<bool> turnTowards(Entity* unit, const Pos3D& from, const Pos3D& to);
    /// A kneeling walker stands up before it steps.
    std::optional<bool> standUp(Entity* unit);
    std::optional<bool> stepTo(Entity* unit, const Pos3D& from, const Pos3D& to);
};
