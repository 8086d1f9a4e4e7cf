#pragma once
// The battle's rules over the record the world keeps: the per-step update with the state
// queue and the turn-phase machine, the set-up, light and vision, paths, lines of fire,
// explosions and the saved form.

#include "world/battlescape.h"

class Battle : public BattleScape {
public:
    Battle();
    ~Battle() override;

    /// One update step of 14 ms: particles, the state queue, light and vision, ambient sound,
    /// reaction fire and, when nothing is busy, the turn-phase machine.
    void update();

    void refreshLightAndVision() override;
    /// Lets the next reactor fire at the units that drew reaction fire; true when a reaction
    /// shot was queued (the phase machine then waits for it).
    bool reactionQueueProcess();

protected:
    void recalculateStaticLight() override;

private:
    /// One pass of the turn-phase machine.
    void runPhaseMachine();
};

/// The battle in progress as the battle layer sees it; null between games.
Battle* currentBattle();
