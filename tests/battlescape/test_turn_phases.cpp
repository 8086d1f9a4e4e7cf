/*
 * Drives a battle one update at a time and checks which phase it reaches, which faction is current
 * and which hook calls were made on the way. A test first sets what it needs, such as gameMode,
 * autoRun or the roster callback, then calls setUpBattle and steps the battle with
 * game().update(). Between steps it may end the player's turn, raise a success or failure request,
 * or write battle fields directly. Calls pile up in hooks.calls across steps, so a test clears
 * that list just before the step it wants to inspect.
 */
#include <gmock/gmock.h>

#include "battle_fixture.h"
#include "support/battle_map.h"
#include "world/factions/faction_names.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// SetUp prepares the mode and the roster but does not build the battle. Each test calls
// setUpBattle itself, so it can still replace the roster or the mode first; soldiers, alien and
// civilian hold units only after that call.
class TurnPhaseTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        gameMode = GAME_SANDBOX;
        // Two soldiers, one alien, and a civilian who lies unconscious.
        roster = [this] {
            soldiers = {join(0, Pos3D(1, 1, 0)), join(0, Pos3D(2, 1, 0))};
            alien = join(1, Pos3D(5, 5, 0));
            civilian = join(6, Pos3D(7, 7, 0));
            civilian->setStun(civilian->getAttribCurrent(ATTRIB_HP) +
                              5);  // stays down through the new turn's recovery
        };
    }

    Faction& faction(int index) { return *battle().getFaction(index); }

    /// Update steps until the phase is reached (at most 100); false when it never is.
    bool runTo(int phase, int round = -1) {
        for (int i = 0; i < 100; ++i) {
            if (battle().phase == phase && (round < 0 || battle().round == round)) return true;
            game().update();
        }
        return false;
    }

    /// One line per faction turn: each update step as "from>to", the hook calls it made in
    /// braces, the actor after it in the acting phase; the player looks once, picks the next
    /// soldier and ends the turn.
    std::vector<std::string> traceRounds(int rounds) {
        std::vector<std::string> lines;
        // No real turn equals (-1, -1), so the first step is sure to open a line and lines.back()
        // below always has an element.
        std::pair<int, int> turn(-1, -1);
        for (int guard = 0; guard < 1000; ++guard) {
            // Read before the update because the step that hands over to the next faction changes
            // the index, and yet belongs to the turn that is ending: "9>3" closes the line of the
            // old faction.
            const int before = battle().phase, roundBefore = battle().round,
                      index = battle().currentFactionIndex;
            hooks.calls.clear();
            game().update();
            const int after = battle().phase;
            // The step out of PHASE_NEW_ROUND is the exception: it raises the round and begins
            // faction 0's turn, so it is filed under the round read after the update. With round 1
            // finished, that step goes to (2, 0) and not to (1, 10).
            const std::pair<int, int> now =
                before == PHASE_NEW_ROUND ? std::pair(battle().round, 0) : std::pair(roundBefore, index);
            if (now != turn) {
                turn = now;
                lines.push_back("r" + std::to_string(now.first) + " f" + std::to_string(now.second) + " " +
                                factionNames[faction(now.second).getKind()] + ":");
            }
            std::string& line = lines.back();
            line += " " + std::to_string(before) + ">" + std::to_string(after);
            std::string calls;
            // These two calls are left out of the trace, which would otherwise repeat them without
            // telling one phase from another.
            for (const std::string& call : hooks.calls)
                if (call != "updateParticleEngines" && call != "ambientUpdate")
                    calls += (calls.empty() ? "" : ";") + call;
            if (!calls.empty()) line += "{" + calls + "}";
            Faction& acting = *battle().currentFaction;
            if (after == PHASE_FACTION_ACTS) line += "@" + std::to_string(acting.getActorIndex());
            // Needs a step that both began and ended in the acting phase, so the player gets one
            // plain "6>6" update before the turn is ended. endTurn changes the phase outside
            // update, which is why the next entry starts with 7 although the last one ended with
            // 6.
            if (before == PHASE_FACTION_ACTS && after == PHASE_FACTION_ACTS && !acting.isAIControlled()) {
                acting.selectNextActor(true);
                line += " next@" + std::to_string(acting.getActorIndex()) + " endTurn";
                battle().endTurn();
            }
            if (after == PHASE_NEW_ROUND && battle().round == rounds) break;
        }
        return lines;
    }

    std::vector<Handle<Entity>> soldiers;
    Handle<Entity> alien, civilian;
};

// Pins the exact order of phases and hook calls, so a changed step shows up as a differing line.
// In the entries 1 is PHASE_NEW_ROUND and 6 is PHASE_FACTION_ACTS; the number after @ is the
// actor's index within its faction.
TEST_F(TurnPhaseTest, GoldenTraceOfTwoRoundsWithElevenFactions) {
    ASSERT_TRUE(setUpBattle());
    std::vector<std::string> expected;
    for (int r = 1; r <= 2; ++r) {
        const std::string round = "r" + std::to_string(r) + " ";
        // The player's soldiers act until the player ends the turn; the view follows the actor.
        expected.push_back(round +
                           "f0 VANGUARD: 1>5{setFocusFaction;setZView 0} "
                           "5>6{ambientSetFocusEntity;showMapLabels 0 on 0}@0 " +
                           "6>6@0 next@1 endTurn 7>9{ambientStopAll;hideMapLabels 5;hideMapLabels 5} 9>3");
        // The alien's AI is done at once; its driver ends the turn.
        expected.push_back(round + "f1 Alien: 3>5 5>6@0 6>6@0 6>7 7>9{hideMapLabels 5} 9>3");
        // Factions with nobody able to act, the unconscious civilian's among them, sit out.
        const char* const idle[] = {"Reinforcements", "Area 51",   "Onigumo", "National Guard",
                                    "Civilian",       "Criminals", "Gang",    "Terrorist"};
        // The names start at faction 2, hence f - 2: faction 6 reads idle[4], "Civilian". Faction
        // 10 is written apart because it is the last one, and its final step leads to a new round
        // (9>1) instead of another faction (9>3).
        for (int f = 2; f <= 9; ++f)
            expected.push_back(round + "f" + std::to_string(f) + " " + idle[f - 2] +
                               ": 3>7 7>9{hideMapLabels 5} 9>3");
        expected.push_back(round + "f10 Police: 3>7 7>9{hideMapLabels 5} 9>1");
    }
    EXPECT_THAT(traceRounds(2), ElementsAreArray(expected));
    EXPECT_EQ(battle().getRound(), 2);
    EXPECT_EQ(battle().getPhase(), PHASE_NEW_ROUND);
    EXPECT_EQ(faction(6).getDoneFlags(), std::vector<int32_t>{1}) << "the unconscious civilian is done";
    EXPECT_TRUE(battle().panicCandidates.empty()) << "a player faction's members were all tested for panic";
}

// The last row sets all three requests and still expects defeat. One update must turn the requests
// into a phase and clear them, and the update after that closes the battle with 1 for a victory or
// 0 for a defeat.
TEST_F(TurnPhaseTest, AFailureRequestBeatsASuccessRequest) {
    const struct {
        bool scenarioSuccess, missionSuccess, missionFailure;
        int phase, closeRequest;
    } cases[] = {
        {true, false, false, PHASE_VICTORY, 1},
        {false, true, false, PHASE_VICTORY, 1},
        {false, false, true, PHASE_DEFEAT, 0},
        {true, true, true, PHASE_DEFEAT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scenarioSuccess) + std::to_string(c.missionSuccess) +
                     std::to_string(c.missionFailure));
        // A new battle for each row, since the previous one has already ended in victory or
        // defeat.
        ASSERT_TRUE(setUpBattle());
        ASSERT_TRUE(runTo(PHASE_FACTION_ACTS));
        scenarioSuccessRequest = c.scenarioSuccess;
        missionSuccessRequest = c.missionSuccess;
        missionFailureRequest = c.missionFailure;
        game().update();
        EXPECT_EQ(battle().phase, c.phase);
        EXPECT_FALSE(scenarioSuccessRequest || missionSuccessRequest || missionFailureRequest);
        // Drops the calls of the deciding step, so the list below holds just those of the closing
        // step.
        hooks.calls.clear();
        game().update();
        EXPECT_THAT(hooks.calls, ElementsAre("updateParticleEngines", "ambientUpdate", "ambientStopAll",
                                             "closeWithRequest " + std::to_string(c.closeRequest)));
    }
}

TEST_F(TurnPhaseTest, AutoRunSkipsFactionZerosNewTurn) {
    autoRun = true;
    ASSERT_TRUE(setUpBattle());
    Faction& player = faction(0);
    // Marks the first soldier as done before any update. The flags {1, 0} checked below can
    // survive only if faction 0's new turn is skipped; a new turn would have reset the first one.
    ASSERT_TRUE(player.selectNextActor(true));
    hooks.calls.clear();
    game().update();
    EXPECT_EQ(battle().phase, PHASE_END_TURN);
    EXPECT_EQ(player.getDoneFlags(), (std::vector<int32_t>{1, 0})) << "no new turn cleared the done flag";
    EXPECT_THAT(hooks.calls, ElementsAre("updateParticleEngines", "ambientUpdate", "setFocusFaction"));
    ASSERT_TRUE(runTo(PHASE_FACTION_ACTS));
    EXPECT_EQ(battle().currentFactionIndex, 1) << "the battle goes on with the computer's turns";
}

// Under -autoRun a squad with nobody left, or nobody left conscious, ended its turns for ever: its
// defeat was found only at a new turn, which the squad never gets (nor a wounded soldier's waking).
TEST_F(TurnPhaseTest, AutoRunLosesOnceTheSquadIsGone) {
    for (const bool unconscious : {false, true}) {
        SCOPED_TRACE(unconscious ? "all unconscious" : "all gone");
        autoRun = true;
        ASSERT_TRUE(setUpBattle());
        Faction& player = faction(0);
        // Loops over a copy of the member list, because removeMember shrinks the original while
        // the loop is running.
        for (const Handle<Entity> unit : std::vector<Handle<Entity>>(player.getMembers())) {
            if (unconscious)
                unit->fallUnconscious();
            else
                player.removeMember(unit);
        }
        // Keeps the two cases apart: unconscious soldiers are still members, so the defeat there
        // cannot come from an empty list.
        ASSERT_EQ(player.getMembers().empty(), !unconscious);
        game().update();
        EXPECT_EQ(battle().phase, PHASE_DEFEAT);
    }
}

// Plays up to the start of one faction's turn and checks whether having nobody able to act there
// ends the battle. No row adds an alien, so faction 1 is always empty; noSoldiers empties faction
// 0 as well, and the defeat then comes in the very first step.
TEST_F(TurnPhaseTest, NobodyAbleToActDecidesByKind) {
    const struct {
        const char* name;
        int mode;
        bool aliensDeadTrigger;
        bool noSoldiers;
        int blockingDegree;  // a prop with a round trigger and the trait BLOCK_SUCCESS, -1 none
        int factionIndex, phase;
    } cases[] = {
        {"the player's organisation is beaten", GAME_SANDBOX, false, true, -1, 0, PHASE_DEFEAT},
        {"the aliens are beaten", GAME_SANDBOX, false, false, -1, 1, PHASE_VICTORY},
        {"a Cataclysm without ALIENS_DEAD goes on", GAME_CATACLYSM, false, false, -1, 1, PHASE_END_TURN},
        {"a Cataclysm with ALIENS_DEAD is won", GAME_CATACLYSM, true, false, -1, 1, PHASE_VICTORY},
        {"a prop that blocks success holds a Cataclysm", GAME_CATACLYSM, true, false, 1, 1, PHASE_END_TURN},
        {"a prop whose blocking trait is spent does not", GAME_CATACLYSM, true, false, 0, 1, PHASE_VICTORY},
        {"blocking props mean nothing outside the Cataclysm", GAME_SANDBOX, false, false, 1, 1,
         PHASE_VICTORY},
    };
    PropData& beacon = addTestPropType("Beacon", 'B', &addTestMaterial("Metal"));
    const TraitData* blocking = trait("BLOCK_SUCCESS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gameMode = c.mode;
        successTriggers[OBJECTIVE_ALIENS_DEAD] = c.aliensDeadTrigger;
        roster = [this, &c, &beacon, blocking] {
            if (!c.noSoldiers) join(0, Pos3D(1, 1, 0));
            if (c.blockingDegree < 0) return;
            const Handle<Prop> prop = WorldFactories::createProp(&beacon);
            // The trait is present in both blocking rows; only its degree differs. Degree 1 holds
            // back the victory and degree 0 does not, so the mere presence of the trait must not
            // count.
            prop->addTrait(std::make_unique<Trait>(Trait{blocking, c.blockingDegree}));
            battle().saProps.push_back(prop);
        };
        ASSERT_TRUE(setUpBattle());
        // Up to the step in which that faction's turn starts; the player ends every turn at once.
        for (int i = 0; i < 50; ++i) {
            if (battle().phase == PHASE_FACTION_ACTS) battle().endTurn();
            const int before = battle().phase;
            game().update();
            // Tests the phase from before the update, because the step that moves the index to
            // faction 1 comes earlier than the step that starts its turn. Stopping on the index
            // alone would read the phase one step too soon.
            if ((before == PHASE_NEW_ROUND || before == PHASE_FACTION_START) &&
                battle().currentFactionIndex == c.factionIndex)
                break;
        }
        EXPECT_EQ(battle().currentFactionIndex, c.factionIndex);
        EXPECT_EQ(battle().phase, c.phase);
    }
}

// No alien joins, so the battle is won once the player's turn is over and the aliens' turn starts.
// The two Grey Corpses with a count of 1 make 2 specimens; Plasma Rifle, Blaster Bomb, Stun Bomb
// and Small Launcher make 4 artefacts. Human Corpse, Tank Wreck and Rifle must add nothing.
TEST_F(TurnPhaseTest, AVictoryCountsSpecimensAndArtefactsLyingOnTheMap) {
    gameMode = GAME_ARRP;
    roster = [this] { join(0, Pos3D(1, 1, 0)); };
    ASSERT_TRUE(setUpBattle());
    CellData& floor = addTestCellType("Floor", '.', true, &addTestMaterial("Stone"));
    const auto lay = [&](const Pos3D& at, const std::string& name, int type, int count) {
        // A reference to the map's own pointer, so a cell created here stays in the map. Several
        // items share a position, and the later ones must find the cell that the first one made.
        std::unique_ptr<Cell>& cell = cellMap.at(at);
        if (!cell) {
            cell = std::make_unique<Cell>(&floor);
            cell->setPos(at.x, at.y, at.z);
        }
        // this-> is needed because the new variable item already hides the fixture's item() inside
        // its own initialiser.
        Item& item = newItem(this->item(name, type));
        WorldTestAccess::setCount(item, count);
        WorldTestAccess::lay(item, at);
        cell->addItem(item.getHandle());
    };
    lay(Pos3D(0, 0, 0), "Grey Corpse", ITEM_BO, 1);
    lay(Pos3D(0, 0, 0), "Grey Corpse", ITEM_BO, 0);  // no specimen left to recover
    lay(Pos3D(11, 9, 1), "Grey Corpse", ITEM_BO, 1);
    lay(Pos3D(5, 5, 1), "Human Corpse", ITEM_BO, 1);
    lay(Pos3D(5, 5, 1), "Tank Wreck", ITEM_BO, 1);
    lay(Pos3D(3, 2, 0), "Plasma Rifle", ITEM_WE, 1);
    lay(Pos3D(3, 2, 0), "Blaster Bomb", ITEM_GR, 1);
    lay(Pos3D(3, 3, 0), "Stun Bomb", ITEM_GR, 1);
    lay(Pos3D(3, 4, 1), "Small Launcher", ITEM_WE, 1);
    lay(Pos3D(3, 4, 1), "Rifle", ITEM_WE, 1);
    ASSERT_TRUE(runTo(PHASE_FACTION_ACTS));
    EXPECT_EQ(scorekeeper.getScore(SCORE_SPECIMENS_RECOVERED), 0) << "counted only on victory";
    battle().endTurn();
    ASSERT_TRUE(runTo(PHASE_VICTORY));
    EXPECT_EQ(scorekeeper.getScore(SCORE_SPECIMENS_RECOVERED), 2);
    EXPECT_EQ(scorekeeper.getScore(SCORE_ARTIFACTS_RECOVERED), 4);
}

// The victory falls at faction 1's turn, before the civilians of faction 6 have had a turn, and
// all three must be counted anyway.
TEST_F(TurnPhaseTest, ExodusVictoryCountsTheCiviliansSaved) {
    gameMode = GAME_EXODUS;
    roster = [this] {
        join(0, Pos3D(1, 1, 0));
        for (int i = 0; i < 3; ++i) join(6, Pos3D(3 + i, 3, 0));
    };
    ASSERT_TRUE(setUpBattle());
    ASSERT_TRUE(runTo(PHASE_FACTION_ACTS));
    battle().endTurn();
    ASSERT_TRUE(runTo(PHASE_VICTORY));
    EXPECT_EQ(battle().currentFactionIndex, 1);
    EXPECT_EQ(scorekeeper.getScore(SCORE_CIVILIANS_SAVED), 3);
}

// Tries each phase with all eight combinations of busy, reacting and computer-controlled. Exactly
// one combination leaves input open: PHASE_FACTION_ACTS with none of the three set. The state is
// written directly and no update runs, so the phases need not be reachable in this order.
TEST_F(TurnPhaseTest, InputIsBlockedUnlessThePlayerMayGiveOrders) {
    ASSERT_TRUE(setUpBattle());
    const Handle<Faction> player = battle().getFaction(0);
    for (int phase = PHASE_SETUP; phase <= PHASE_DEFEAT; ++phase)
        for (int bits = 0; bits < 8; ++bits) {
            const bool busy = bits & 1, reacting = bits & 2, computer = bits & 4;
            SCOPED_TRACE("phase " + std::to_string(phase) + (busy ? " busy" : "") +
                         (reacting ? " reacting" : "") + (computer ? " computer" : ""));
            battle().phase = phase;
            busy ? hooks.holdParticles() : hooks.releaseParticles();
            battle().triggerers.clear();
            if (reacting) battle().triggerers.push_back(soldiers[0]);
            setAIControlled(player, computer);
            EXPECT_EQ(battle().isInputBlocked(),
                      !(phase == PHASE_FACTION_ACTS && !busy && !reacting && !computer));
        }
}

// Held particles make the battle busy. Three updates must then leave both phase and round alone,
// and the first update after the release goes on from the same place.
TEST_F(TurnPhaseTest, NothingMovesWhileTheBattleIsBusy) {
    ASSERT_TRUE(setUpBattle());
    hooks.holdParticles();
    for (int i = 0; i < 3; ++i) game().update();
    EXPECT_EQ(battle().phase, PHASE_NEW_ROUND);
    EXPECT_EQ(battle().round, 0);
    hooks.releaseParticles();
    game().update();
    EXPECT_EQ(battle().phase, PHASE_MAP_LABELS);
}

TEST_F(TurnPhaseTest, TheViewFollowsUnitsOfTheFocusFaction) {
    ASSERT_TRUE(setUpBattle());
    Entity& high = *soldiers[0];
    WorldTestAccess::place(high, Pos3D(1, 1, 1));
    // A viewLevel of -1 means that no level has been asked for. The unit stands on level 1, so a
    // granted request gives 1 and a refused one leaves -1; the last row starts with 0 pending and
    // must keep it.
    const struct {
        const char* name;
        Faction* focus;
        int pending, level;
    } cases[] = {
        {"no focus faction: any unit", nullptr, -1, 1},
        {"a unit of the focus faction", &faction(0), -1, 1},
        {"a unit of another faction", &faction(1), -1, -1},
        {"a level asked for already", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.focus = c.focus;
        battle().viewLevel = c.pending;
        battle().requestViewLevel(high);
        EXPECT_EQ(battle().viewLevel, c.level);
    }
}
