#include <gmock/gmock.h>

#include <algorithm>

#include "unit_records.h"
#include "world/ai/faction_ai_driver.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

class AIDriverTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        kind = entity("Sectoid", "Sectoid", race("Grey", 1, 9, 0, {}));
        aliens = addFaction(1, true);
        battle().currentFaction = aliens;
        battle().phase = PHASE_FACTION_ACTS;
    }

    Handle<Entity> member() {
        Entity& unit = newUnit(kind);
        aliens->addMember(unit.getHandle(), true);
        return unit.getHandle();
    }
    FactionAIDriver& driver() { return *aliens->getAIDriver(); }

    /// One driver step; the faction's actor index after it.
    int step() {
        driver().update();
        return aliens->getActorIndex();
    }
    /// Steps until the turn ends (at most 40); the actor index after each step.
    std::vector<int> finishTurn() {
        std::vector<int> actors;
        while (battle().phase == PHASE_FACTION_ACTS && actors.size() < 40) actors.push_back(step());
        return actors;
    }
    int orderPlace(Handle<Entity> h) const {
        const auto& members = aliens->getMembers();
        return static_cast<int>(std::find(members.begin(), members.end(), h) - members.begin());
    }

    EntityData* kind = nullptr;
    Handle<Faction> aliens;
};

// Reading the first entry of the turn order used to index an empty list when the faction had no
// members left.
TEST_F(AIDriverTest, EmptyFactionEndsItsTurnWithoutReadingPastItsOrder) {
    EXPECT_EQ(step(), -1);
    EXPECT_EQ(battle().phase, PHASE_END_TURN);
    EXPECT_EQ(driver().getStep(), 0);
    EXPECT_THAT(driver().getOrder(), IsEmpty());
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
}

TEST_F(AIDriverTest, MembersActOneAfterAnotherInAShuffledOrder) {
    const std::vector<Handle<Entity>> members = {member(), member(), member()};
    const std::vector<int> actors = finishTurn();
    const std::vector<Handle<Entity>> order = driver().getOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_THAT(order, UnorderedElementsAreArray(members));
    // Each member's AI ends its turn at once: one step makes it the actor and runs it, the next
    // moves on.
    EXPECT_THAT(actors, ElementsAre(orderPlace(order[0]), orderPlace(order[0]), orderPlace(order[1]),
                                    orderPlace(order[1]), orderPlace(order[2]), -1));
    EXPECT_EQ(battle().phase, PHASE_END_TURN);
    EXPECT_EQ(driver().getStep(), 0);

    // The order follows the runtime generator, not the map seed.
    resetCrtRand();
    randomGen.seed(1);
    battle().phase = PHASE_FACTION_ACTS;
    finishTurn();
    const std::vector<Handle<Entity>> first = driver().getOrder();
    resetCrtRand();
    randomGen.seed(999);
    battle().phase = PHASE_FACTION_ACTS;
    finishTurn();
    EXPECT_EQ(driver().getOrder(), first);
}

TEST_F(AIDriverTest, AUnitJoiningMidTurnActsInTheSameTurn) {
    const Handle<Entity> first = member();
    EXPECT_EQ(step(), 0);
    const Handle<Entity> joined = member();
    EXPECT_THAT(finishTurn(), ElementsAre(0, 1, -1));
    EXPECT_THAT(driver().getOrder(), ElementsAre(first, joined));
    EXPECT_EQ(battle().phase, PHASE_END_TURN);
}

TEST_F(AIDriverTest, TwoMembersDyingDuringTheTurnAreSkipped) {
    for (int i = 0; i < 3; ++i) member();
    step();
    const std::vector<Handle<Entity>> order = driver().getOrder();
    for (size_t i : {1u, 2u}) {
        aliens->removeMember(order[i]);
        entityManager.remove(order[i], true);
    }
    EXPECT_THAT(finishTurn(), ElementsAre(0, -1, -1, -1, -1));
    EXPECT_EQ(battle().phase, PHASE_END_TURN);
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
    EXPECT_THAT(aliens->getMembers(), ElementsAre(order[0]));
}

TEST_F(AIDriverTest, AFactionWithoutDriverIsThePlayers) {
    const Handle<Faction> player = addFaction(0);
    EXPECT_FALSE(player->isAIControlled());
    player->runAITurn();
    EXPECT_EQ(battle().phase, PHASE_FACTION_ACTS);
    EXPECT_TRUE(aliens->isAIControlled());
    EXPECT_EQ(driver().getFaction(), aliens);
}
