/*
 * Checks one step of the battle, Battle::update, by the order of the calls it makes. Queued test
 * states write into the same list as the recording hooks, so that list shows both interleaved. A
 * requested view level waits in viewLevel until neither a state nor a particle is busy, and is
 * then handed over and set back to -1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "support/world_fixture.h"
#include "world/battle_hooks.h"

using ::testing::ElementsAre;

namespace {

class BattleTest : public WorldTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        WorldTest::SetUp();
        newBattle();
        battle().currentFaction = addFaction(0);
        // During the set-up phase update does nothing, so the tests start while a faction acts.
        battle().phase = PHASE_FACTION_ACTS;
    }

    Battle& game() { return static_cast<Battle&>(battle()); }

    /// Queues a state that notes its updates among the hook calls and finishes after `lifetime`.
    void queue(const std::string& name, int lifetime = 1) {
        struct Noting : BattleState {
            Noting(std::string n, std::vector<std::string>& c, int l)
                : name(std::move(n)), calls(c), lifetime(l) {}
            bool update() override {
                calls.push_back(name);
                // True ends the state. With a lifetime of 2 the first update leaves 1 and answers
                // false, the second leaves 0 and answers true.
                return --lifetime <= 0;
            }
            std::string name;
            std::vector<std::string>& calls;
            int lifetime;
        };
        battle().addState(std::make_unique<Noting>(name, hooks.calls, lifetime));
    }
};

TEST_F(BattleTest, UpdateRunsParticlesStatesAmbienceThenTheView) {
    queue("walk");
    battle().viewLevel = 2;
    game().update();
    EXPECT_THAT(hooks.calls, ElementsAre("updateParticleEngines", "walk", "ambientUpdate", "setZView 2"));
    EXPECT_EQ(battle().viewLevel, -1);
}

TEST_F(BattleTest, BusyBattleHoldsTheViewUntilItIsIdle) {
    queue("fall", 2);
    hooks.holdParticles();
    battle().viewLevel = 1;
    game().update();
    game().update();
    // The state finished in the second step, but a particle still flies.
    EXPECT_THAT(hooks.calls, ElementsAre("updateParticleEngines", "fall", "ambientUpdate",
                                         "updateParticleEngines", "fall", "ambientUpdate"));
    EXPECT_EQ(battle().viewLevel, 1);
    hooks.releaseParticles();
    hooks.calls.clear();
    game().update();
    EXPECT_THAT(hooks.calls, ElementsAre("updateParticleEngines", "ambientUpdate", "setZView 1"));
}

TEST_F(BattleTest, NothingHappensDuringTheSetUp) {
    battle().phase = PHASE_SETUP;
    queue("walk");
    battle().viewLevel = 0;
    game().update();
    // Not even the particle hook is called, and the queued state is kept rather than dropped.
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(battle().getStateCount(), 1);
}

TEST_F(BattleTest, UninstalledHooksLeaveTheStepWorking) {
    resetBattleHooks();
    queue("walk");
    battle().viewLevel = 0;
    game().update();
    // The state writes to the list itself, so it shows up without hooks. The view request is
    // cleared though no hook takes it.
    EXPECT_THAT(hooks.calls, ElementsAre("walk"));
    EXPECT_EQ(battle().viewLevel, -1);
    EXPECT_EQ(battle().getStateCount(), 0);
}

}  // namespace
