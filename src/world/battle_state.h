#pragma once
// A battle action that takes visible time: a walk, a fall, an attack, a panic, a falling prop,
// a spreading explosion. Whoever starts one creates it and hands it to BattleScape::addState;
// from then on the battle owns it, calls update once per update step (newest state first) and
// deletes it once update reports it finished. While any state is queued the turn-phase machine
// stands still and orders are refused. States are never saved: a game is saved only while the
// queue is empty.

#include <cstdint>
#include <memory>

/// The kind numbers getType returns.
enum BattleStateKind {
    STATE_BASE = 0,
    STATE_ENTITY_MOVE = 1,
    STATE_ENTITY_FALL = 2,
    STATE_ENTITY_SHOOT = 3,
    STATE_ENTITY_PANIC = 4,
    STATE_PROP_FALL = 5,
    STATE_EXPLOSION_EXPAND = 6,
};

class BattleState;

/// What a holder keeps of a state that waits for it (a projectile in flight, a spreading
/// explosion): it reads null once the state is gone, so an arrival after the state has ended
/// touches nothing.
class StateLink {
public:
    StateLink() = default;
    BattleState* get() const { return target_ ? *target_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    /// Sets the state's step when the state still exists.
    void resume(int32_t step) const;
    /// Lets go of the state.
    void clear() { target_.reset(); }

private:
    friend class BattleState;
    explicit StateLink(std::shared_ptr<BattleState*> target) : target_(std::move(target)) {}
    std::shared_ptr<BattleState*> target_;
};

class BattleState {
public:
    BattleState() = default;
    /// Detaches every link handed out.
    virtual ~BattleState();
    BattleState(const BattleState&) = delete;
    BattleState& operator=(const BattleState&) = delete;

    virtual int getType() const { return STATE_BASE; }
    /// One update step; true once the action has finished and the state may be deleted. A
    /// state paces itself: it adds frameStep to `elapsed` and performs one step of its action
    /// for every full delay collected.
    virtual bool update() { return true; }
    /// Draws the state over the map view's units, once a render, in queue order; a state that
    /// shows more than its units and particles do draws it here.
    virtual void render() {}
    /// The handle of the falling unit (kind 2) or prop (kind 5); 0 for the other kinds.
    virtual uint32_t fallingObject() const { return 0; }
    /// Whether the player sees what the state does next; while no state is seen, the window's
    /// loop may run the battle's steps ahead of the clock. A kind that cannot tell says yes.
    virtual bool isSeen() const { return true; }

    /// A link to this state for a holder that must not outlive it.
    StateLink link();

    int32_t state = 0;    ///< the step the action has reached; its values are the kind's own
    int32_t elapsed = 0;  ///< game time collected towards the next step, in ms

private:
    std::shared_ptr<BattleState*> self_;
};
