// Which update steps show the player nothing, so that the window's loop may run them ahead of
// the clock: a computer side's turn whose walks, falls, shots and particles are all out of view.

#include <gtest/gtest.h>

#include <functional>

#include "movement_fixture.h"
#include "world/battle_hooks.h"
#include "world/combat/entity_shoot.h"
#include "world/movement/entity_move.h"

namespace {

// One level, 20 by 3 cells, with the computer side's unit at x = 10 and the player's at x = 1. The
// view belongs to side and lists just soldier as visible, so alien starts unseen while its faction
// is the one acting.
class HiddenStepsTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        build({{std::string(20, '.'), std::string(20, '.'), std::string(20, '.')}});
        aliens = addFaction(1, true);
        alien = &place(kind(), Pos3D(10, 1, 0));
        // The unit has to leave side before it joins aliens, or it would be counted with the
        // viewing player's units as well.
        side->removeMember(alien->getHandle());
        aliens->addMember(alien->getHandle(), true);
        soldier = &place(kind(), Pos3D(1, 1, 0));
        hooks.focus = side.get();
        hooks.seesAll = false;
        hooks.visibleEntities = {soldier};
        battle().currentFaction = aliens;
        battle().phase = PHASE_FACTION_ACTS;
    }

    // Queues a walk of one cell along x without running it; the question is asked while the state
    // still waits.
    void walk(const Entity& unit) {
        battle().addState(std::make_unique<SEntityMove>(unit.getHandle(), unit.getOrigin() + Pos3D(1, 0, 0),
                                                        nullptr, nullptr, false));
    }

    Handle<Faction> aliens;
    Entity* alien = nullptr;
    Entity* soldier = nullptr;
};

TEST_F(HiddenStepsTest, AComputerSidesTurnIsHiddenOnlyWhileNothingOfItIsInView) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool hidden;
    };
    // The arrange functions run later, one per pass of the loop, and each bends the set-up in one
    // or two places. A single mover in view is enough to show the step, even beside an unseen one.
    const Case cases[] = {
        {"a computer side deciding", [] {}, true},
        {"an unseen walk", [this] { walk(*alien); }, true},
        {"a walk in view", [this] { hooks.visibleEntities.push_back(alien), walk(*alien); }, false},
        {"an unseen walk beside one in view", [this] { walk(*alien), walk(*soldier); }, false},
        {"the side in view at the keys", [this] { battle().currentFaction = side; }, false},
        {"a side of the player's own", [this] { setAIControlled(aliens, false); }, false},
        {"a computer side in view", [this] { hooks.focus = aliens.get(); }, false},
        {"the battle won", [this] { battle().phase = PHASE_VICTORY; }, false},
        {"a particle out of view",
         [this] {
             // Held particles count as live. Whether they are seen is asked of
             // battleParticlesSeen, and with no such function set the step counts as shown.
             hooks.holdParticles();
             battleHooks.battleParticlesSeen = [] { return false; };
         },
         true},
        {"a particle in view",
         [this] {
             hooks.holdParticles();
             battleHooks.battleParticlesSeen = [] { return true; };
         },
         false},
        {"a particle nobody can place", [this] { hooks.holdParticles(); }, false},
        {"an unseen shot at an unseen cell",
         [this] {
             battle().addState(std::make_unique<SEntityShoot>(alien->getHandle(), Handle<Item>(), 0,
                                                              Pos3D(15, 1, 0), Pos3D(), std::vector<Cube>(),
                                                              0, nullptr, 3));
         },
         true},
        {"an unseen shot at a cell in view",
         [this] {
             // The shooter is as unseen as in the row before; only the target cell being in view
             // turns the answer.
             hooks.visiblePositions.push_back(Pos3D(2, 1, 0));
             battle().addState(std::make_unique<SEntityShoot>(alien->getHandle(), Handle<Item>(), 0,
                                                              Pos3D(2, 1, 0), Pos3D(), std::vector<Cube>(), 0,
                                                              nullptr, 3));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(battle().isStepHidden(), c.hidden);
        // Back to the set-up for the next case.
        battle().states.clear();
        // Whatever an arrange function may touch must be restored here. Live particles left over
        // from "a particle nobody can place", for example, would spoil the unseen shot that
        // follows and expects a hidden step.
        battle().currentFaction = aliens;
        battle().phase = PHASE_FACTION_ACTS;
        setAIControlled(aliens, true);
        hooks.focus = side.get();
        hooks.visibleEntities = {soldier};
        hooks.visiblePositions.clear();
        hooks.liveParticles = 0;
        battleHooks.battleParticlesSeen = nullptr;
    }
}

}  // namespace
