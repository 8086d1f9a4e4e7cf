/*
 * Checks the bookkeeping of a battle: the walk over its queued states, the questions asked about
 * that queue, the gate on player input, and the lists of lit items and of props with round
 * triggers. ScriptedState stands in for real states and leaves a trail of updates and deletions in
 * the fixture's log, which tests compare with an expected order. SetUp makes a battle on a fresh
 * world, queue() hands it states, and runStates() advances it by one step. Small separate rules
 * share one table, whose rows each get a rebuilt world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/prop_data.h"
#include "support/world_fixture.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

using ::testing::ElementsAre;

namespace {

/// A battle state that writes each update and its deletion into a log, finishes after
/// `lifetime` updates and may queue another state during its first update.
class ScriptedState : public BattleState {
public:
    ScriptedState(std::string name, std::vector<std::string>& log, int lifetime = 1, int kind = STATE_BASE,
                  uint32_t falling = 0)
        : name(std::move(name)), log(log), lifetime(lifetime), kind(kind), falling(falling) {}
    // The log is held by reference and written to even here, so the vector must outlive the states
    // that the battle still owns.
    ~ScriptedState() override { log.push_back(name + " deleted"); }

    int getType() const override { return kind; }
    uint32_t fallingObject() const override { return falling; }
    bool update() override {
        log.push_back(name);
        // The move leaves `spawn` empty, so a state that lives for several updates still queues
        // its follower only once.
        if (spawn) battleScape->addState(std::move(spawn));
        // The update is counted before the test: a lifetime of 2 returns false, then true. A
        // lifetime of 0 finishes on the first update, just as 1 does.
        return --lifetime <= 0;
    }

    std::string name;
    std::vector<std::string>& log;
    int lifetime;
    int kind;
    uint32_t falling;
    std::unique_ptr<BattleState> spawn;
};

class BattleRecordTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        newBattle();
    }

    // Passes ownership to the battle. The returned pointer serves to set `spawn` before the state
    // runs, and it dangles once the battle has deleted the state.
    ScriptedState* queue(const std::string& name, int lifetime = 1, int kind = STATE_BASE,
                         uint32_t falling = 0) {
        auto state = std::make_unique<ScriptedState>(name, log, lifetime, kind, falling);
        ScriptedState* raw = state.get();
        battle().addState(std::move(state));
        return raw;
    }

    std::vector<std::string> log;
};

TEST_F(BattleRecordTest, BareStateIsDeletedInItsFirstStep) {
    battle().addState(new BattleState());
    EXPECT_EQ(battle().getStateCount(), 1);
    battle().runStates();
    EXPECT_EQ(battle().getStateCount(), 0);
}

TEST_F(BattleRecordTest, QueueRunsNewestFirstAndDeletesWhatFinished) {
    queue("old", 2);
    queue("middle", 1);
    queue("new", 2);
    battle().runStates();
    // A finished state is deleted at once, before the next older one runs, and its removal must
    // not make the walk skip "old". Both states with a lifetime of 2 have one update left after
    // this step.
    EXPECT_THAT(log, ElementsAre("new", "middle", "middle deleted", "old"));
    EXPECT_EQ(battle().getStateCount(), 2);
    log.clear();
    battle().runStates();
    EXPECT_THAT(log, ElementsAre("new", "new deleted", "old", "old deleted"));
    EXPECT_EQ(battle().getStateCount(), 0);
}

TEST_F(BattleRecordTest, StateQueuedDuringTheWalkRunsFromTheNextStep) {
    ScriptedState* shot = queue("shot");
    shot->spawn = std::make_unique<ScriptedState>("explosion", log);
    battle().runStates();
    EXPECT_THAT(log, ElementsAre("shot", "shot deleted"));
    // The one state left is the explosion: it was added in the middle of the step, yet has not
    // written to the log.
    EXPECT_EQ(battle().getStateCount(), 1);
    battle().runStates();
    EXPECT_THAT(log, ElementsAre("shot", "shot deleted", "explosion", "explosion deleted"));
}

TEST_F(BattleRecordTest, FallingQueriesAnswerOnlyForTheFallingObject) {
    const Handle<Entity> faller = addUnit();
    const Handle<Entity> walker = addUnit();
    const Handle<Prop> crate = addProp();
    queue("walk", 1, STATE_ENTITY_MOVE);
    queue("shoot", 1, STATE_ENTITY_SHOOT);
    // The raw handle value is what ties a fall to its object. With a lifetime of 2 the fall
    // outlasts the first step, hence the two runs at the end of the test.
    queue("fall", 2, STATE_ENTITY_FALL, faller.getRaw());
    queue("crate", 2, STATE_PROP_FALL, crate.getRaw());

    EXPECT_TRUE(battle().isEntityFalling(faller));
    EXPECT_FALSE(battle().isEntityFalling(walker));
    EXPECT_TRUE(battle().isPropFalling(crate));
    // The prop's raw value asked as a unit's: a falling prop is no falling unit.
    std::stringstream raw;
    crate.serialize(raw);
    Handle<Entity> sameRaw;
    ASSERT_TRUE(sameRaw.unserialize(raw));
    // The number alone matches the queued crate state, so the answer has to depend on the kind of
    // the state as well.
    EXPECT_FALSE(battle().isEntityFalling(sameRaw));
    EXPECT_TRUE(battle().hasStateOfKind(STATE_ENTITY_SHOOT));
    EXPECT_FALSE(battle().hasStateOfKind(STATE_EXPLOSION_EXPAND));

    battle().runStates();
    battle().runStates();
    EXPECT_FALSE(battle().isEntityFalling(faller));
    EXPECT_FALSE(battle().isPropFalling(crate));
}

// The walk to drop is the oldest one queued, although runStates() begins with the newest. Other
// kinds of state stay where they are.
TEST_F(BattleRecordTest, InterruptMoveDropsThePlayersFirstWalk) {
    battle().currentFaction = addFaction(0);
    queue("shot", 1, STATE_ENTITY_SHOOT);
    queue("first walk", 1, STATE_ENTITY_MOVE);
    queue("second walk", 1, STATE_ENTITY_MOVE);
    EXPECT_TRUE(battle().interruptMove());
    // The bare name is missing from the log: the walk was deleted without getting another update.
    EXPECT_THAT(log, ElementsAre("first walk deleted"));
    ASSERT_EQ(hooks.direct.size(), 1u);
    EXPECT_EQ(hooks.direct[0].index, kMsgMoveStopped);
    EXPECT_EQ(battle().getStateCount(), 2);

    // The computer's walks are not the player's to stop.
    setAIControlled(battle().currentFaction, true);
    EXPECT_FALSE(battle().interruptMove());
    EXPECT_EQ(battle().getStateCount(), 2);
    setAIControlled(battle().currentFaction, false);
    // This takes "second walk". After it only the shot remains, so the next call finds no walk,
    // returns false and sends no message, which keeps the message count at 2.
    EXPECT_TRUE(battle().interruptMove());
    EXPECT_FALSE(battle().interruptMove());
    EXPECT_EQ(hooks.direct.size(), 2u);
}

// Each block switches on one obstacle, checks it and removes it again, so that a blocked result
// can be put down to that obstacle alone.
TEST_F(BattleRecordTest, InputIsTakenOnlyInThePlayersIdleActingPhase) {
    battle().currentFaction = addFaction(0);
    battle().phase = PHASE_FACTION_ACTS;
    EXPECT_FALSE(battle().isInputBlocked());

    queue("walk", 1, STATE_ENTITY_MOVE);
    EXPECT_TRUE(battle().isBusy());
    EXPECT_TRUE(battle().isInputBlocked());
    battle().runStates();
    EXPECT_FALSE(battle().isInputBlocked());

    // Particles on screen keep the battle busy even with an empty state queue.
    hooks.holdParticles();
    EXPECT_TRUE(battle().isBusy());
    EXPECT_TRUE(battle().isInputBlocked());
    hooks.releaseParticles();
    EXPECT_FALSE(battle().isBusy());

    battle().addPendingTriggerer(addUnit());
    // A waiting triggerer blocks input without making the battle busy, so isBusy() alone does not
    // tell whether the player may act.
    EXPECT_FALSE(battle().isBusy());
    EXPECT_TRUE(battle().isInputBlocked());
    battle().pendingTriggerers.clear();

    battle().phase = PHASE_MAP_LABELS;
    EXPECT_TRUE(battle().isInputBlocked());
    battle().phase = PHASE_FACTION_ACTS;
    setAIControlled(battle().currentFaction, true);
    EXPECT_TRUE(battle().isInputBlocked());
}

// A lit item leaving a unit or a chamber was never on the list of items lying on the map.
TEST_F(BattleRecordTest, RemoveLightItemNeverListedIsTolerated) {
    const Handle<Item> lamp = addItem(), torch = addItem();
    battle().addLightItem(lamp);
    // Cleared here so that the flag found set at the end must come from a removal and not from
    // adding the lamp.
    battle().staticLightDirty = false;
    battle().removeLightItem(torch);
    EXPECT_THAT(battle().getLightItems(), ElementsAre(lamp));
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    battle().removeLightItem(lamp);
    EXPECT_TRUE(battle().getLightItems().empty());
    EXPECT_TRUE(battle().staticLightDirty);
}

TEST_F(BattleRecordTest, EdgeCases) {
    // The rows capture the fixture by reference for its helpers, but take the battle as an
    // argument, because each row runs on a new one.
    const std::vector<std::pair<const char*, std::function<void(RecordingBattleScape&)>>> cases = {
        {"10001st area mark restarts at 1 on a cleared grid",
         [&](RecordingBattleScape& record) {
             record.areaMarks.create(3, 3, 2);
             record.areaMarks.clear();
             for (int i = 1; i <= 10000; ++i) {
                 // ASSERT_EQ returns from this lambda only, so a failure ends the row and leaves
                 // the others to run.
                 ASSERT_EQ(record.newAreaMark(), i);
                 // The three indices together repeat after 18 steps, the number of cells in the
                 // grid, so each cell is written. At the end the cells hold the marks 9983 to
                 // 10000.
                 record.areaMarks.at(i % 3, i / 3 % 3, i % 2) = i;
             }
             // Restarting the count is sound only if the grid is wiped with it: an old mark left
             // in a cell would later equal a newly issued one.
             EXPECT_EQ(record.newAreaMark(), 1);
             for (int x = 0; x < 3; ++x)
                 for (int y = 0; y < 3; ++y)
                     for (int z = 0; z < 2; ++z) EXPECT_EQ(record.areaMarks.at(x, y, z), 0);
         }},
        {"the hour wraps both ways and relights the static layer",
         [&](RecordingBattleScape& record) {
             record.hourOfDay = 23;
             record.nextHour();
             EXPECT_EQ(record.getHourOfDay(), 0);
             record.previousHour();
             EXPECT_EQ(record.getHourOfDay(), 23);
             // One recalculation for each change of hour, the step from 23 to 0 and the step back.
             EXPECT_EQ(record.staticLightRecalcs, 2);
         }},
        {"a sixth recent shot drops the oldest",
         [&](RecordingBattleScape&) {
             for (int i = 1; i <= 6; ++i) addRecentShot(ShotRecord{std::to_string(i), {}});
             // New shots go in at the front, so after six the list reads 6, 5, 4, 3, 2.
             ASSERT_EQ(recentShots.size(), 5u);
             EXPECT_EQ(recentShots.front().shooterName, "6");
             EXPECT_EQ(recentShots.back().shooterName, "2");
         }},
        {"findFaction misses a kind no faction has",
         [&](RecordingBattleScape& record) {
             addFaction(0);
             const Handle<Faction> aliens = addFaction(1);
             addFaction(1);
             // Two factions share kind 1, and the one added first is returned.
             EXPECT_EQ(record.findFaction(1), aliens);
             EXPECT_TRUE(record.findFaction(5).isNull());
         }},
        {"addSAProp lists a prop with a round trigger once, others never",
         [&](RecordingBattleScape& record) {
             const Handle<Prop> bare = addProp(), burning = addProp(), pulsing = addProp();
             burning->setSpecialAbilities(std::make_unique<SpecialAbilities>(
                 std::vector<SpecialAbilityData*>{hooks.addAbility("Smoulder", SA_TRIGGER_PROP_HIT)}));
             pulsing->setSpecialAbilities(std::make_unique<SpecialAbilities>(
                 std::vector<SpecialAbilityData*>{hooks.addAbility("Pulse", SA_TRIGGER_PROP_NEW_RND_E)}));
             record.addSAProp(bare.get());
             record.addSAProp(burning.get());
             record.addSAProp(pulsing.get());
             // Adding the same prop again must leave a single entry.
             record.addSAProp(pulsing.get());
             EXPECT_THAT(record.getSAProps(), ElementsAre(pulsing));
         }},
        {"the Cataclysm evacuation area is 11 cells a side",
         [&](RecordingBattleScape& record) {
             cellMap.create(60, 60, 4);
             // The area is given in blocks of ten cells: (2, 1) covers x from 20 to 30 and y from
             // 10 to 20, both ends included, which makes 11 cells a side.
             record.cataclysmEvacArea = Pos2D(2, 1);
             EXPECT_TRUE(record.isInCataclysmEvacArea(Pos3D(30, 10, 0)));
             EXPECT_TRUE(record.isInCataclysmEvacArea(Pos3D(20, 20, 3)));
             EXPECT_FALSE(record.isInCataclysmEvacArea(Pos3D(31, 10, 0)));
             EXPECT_FALSE(record.isInCataclysmEvacArea(Pos3D(19, 15, 0)));
             EXPECT_FALSE(record.isInCataclysmEvacArea(Pos3D(25, 21, 0)));
             // Inside the square, but the map has levels 0 to 3 only.
             EXPECT_FALSE(record.isInCataclysmEvacArea(Pos3D(25, 15, 4)));
         }},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        // Every row on a fresh battle and fresh globals.
        WorldTest::TearDown();
        // The base versions are named outright: this class's own SetUp would make a further
        // battle. The world of the last row is left for the regular TearDown.
        WorldTest::SetUp();
        check(static_cast<RecordingBattleScape&>(newBattle()));
    }
}

TEST_F(BattleRecordTest, CheckRemoveSAPropReportsAPropThatShouldHaveBeenListed) {
    PropData& pylon = addRecord(propCompendium, "PYLON", "Pylon");
    const Handle<Prop> prop = addProp(&pylon);
    prop->setSpecialAbilities(std::make_unique<SpecialAbilities>(
        std::vector<SpecialAbilityData*>{hooks.addAbility("Hum", SA_TRIGGER_PROP_NEW_ROUND)}));
    // The prop has a round trigger but was never added, so its absence counts as an error. Compare
    // removeLightItem(), which passes over an unlisted item in silence.
    battle().checkRemoveSAProp(prop.get());
    EXPECT_THAT(
        entriesAt(LOG_ERROR),
        ElementsAre("saProps doesn't contain prop \"Pylon\" (1), but should have | BS::checkRemoveSAProp()"));
    battle().addSAProp(prop.get());
    battle().checkRemoveSAProp(prop.get());
    EXPECT_TRUE(battle().getSAProps().empty());
    // Still the one entry from before: removing a listed prop logs nothing.
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 1u);
}

}  // namespace
