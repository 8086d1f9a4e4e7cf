#pragma once
// A unit whose morale broke, as one battle state: it decides once whether the unit freezes,
// flees or goes berserk, announces it, and plays it out; the moves and shots it needs are
// further states it queues. Every ending gives the unit 15 morale back.

#include <cstdint>

#include "toolkit/handles.h"
#include "world/battle_state.h"

class Entity;
class Item;

enum panicType { PANIC_NONE = 0, PANIC_FREEZE = 1, PANIC_FLEE = 2, PANIC_BERSERK = 3 };
extern const char* const panicTypeNames[4];

class SEntityPanic : public BattleState {
public:
    enum Step {
        STATE_INITIAL = 0,
        STATE_PANIC_FROZEN = 8,
        STATE_PANIC_BERSERK = 9,
        STATE_BERSERK_SHOOTING = 10,
        STATE_BERSERK_TURNING = 11,
    };

    /// Draws the kind (1-34 freeze, 35-67 flee, 68-100 berserk) and records it on the unit; a
    /// unit without an AI also loses its next turn.
    explicit SEntityPanic(Handle<Entity> unit);

    int getType() const override { return STATE_ENTITY_PANIC; }
    bool update() override;

    Handle<Entity> unit;
    int32_t panicType = PANIC_NONE;
    bool outOfWeapons = false;  ///< the berserk unit was found without a usable weapon
    int32_t shotsFired = 0;
    int32_t idleTurns = 0;  ///< random turns since the berserk unit last had something to shoot at
    /// Under the unlimited-TU cheat shots cost nothing: the time units the berserk unit's
    /// attacks would still have had without it, so that the episode ends as it would.
    int32_t cheatBudget = 0;

private:
    bool flee(Entity& panicking);
    bool berserk(Entity& panicking);
    /// 15 morale back; the episode is over.
    bool finish(Entity& panicking);
    /// The weapon and mode of the berserk unit's next attack at the cell; null when none.
    /// `usable` is set when some weapon could pay for a mode.
    Handle<Item> chooseWeapon(Entity& panicking, const Pos3D& aimCell, int& mode, bool& usable) const;
};
