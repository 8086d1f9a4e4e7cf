// The game modes' end checks at the end of a faction's turn, the Cataclysm scenario's own
// scores at the end of the battle, and the strike's state across a save.

#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "battlescape/saved_game.h"
#include "battlescape/scenario_settings.h"
#include "toolkit/game_time.h"
#include "world/ai/entity_ai.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/terrain/prop.h"
#include "world/world_objects.h"

using ::testing::IsEmpty;

namespace {

// Puts a battle directly at the end of a chosen faction's turn, with units placed by hand, so that
// the end checks can be called without playing the rounds before. Tests call setUpMode first, then
// place units, then call turnOf just before the check.
class EndCheckTest : public BattleLayerTest {
protected:
    // The scenario text is written before set-up so that it is there to be read. A test's own
    // lines come first and the least scenario follows them. The map is 60 by 60 so that the
    // evacuation zones and the cells around them fit on it.
    void setUpMode(int mode, const std::string& scenario = "// nothing\n") {
        gameMode = mode;
        data.write("maps/cataclysm_scenario.xt", scenario + kLeastScenario);
        ASSERT_TRUE(setUpBattle(Pos3D(60, 60, 2)));
    }
    // The faction's index and its handle are separate fields and must be changed together, or the
    // checks would see two different factions in turn.
    void turnOf(int factionIndex, int round) {
        battle().round = round;
        battle().currentFactionIndex = factionIndex;
        battle().currentFaction = battle().getFaction(factionIndex);
        battle().phase = PHASE_FACTION_END;
    }
    Handle<Entity> stand(int factionIndex, const Pos3D& at) {
        Entity& unit = newUnit(greyKind);
        unit.changePos(at, false);
        battle().getFaction(factionIndex)->addMember(unit.getHandle(), true);
        return unit.getHandle();
    }
    /// Lying unconscious, its body on the ground at the position.
    Handle<Entity> lying(int factionIndex, const Pos3D& body) {
        Entity& unit = newUnit(greyKind);
        battle().getFaction(factionIndex)->addMember(unit.getHandle(), true);
        // Stun is set 5 above the current hit points, which knocks the unit out: with 10 hit
        // points it gets 15.
        unit.setStun(unit.getAttribCurrent(ATTRIB_HP) + 5);
        Item& corpse = newItem(item("Body", ITEM_BO));
        WorldTestAccess::lay(corpse, body);
        // The unit is given no position of its own. Its place is that of the body item linked
        // here, so a check that counts it has to find it through that item.
        WorldTestAccess::bodyItems(unit).push_back(corpse.getHandle());
        return unit.getHandle();
    }
    static void giveTrait(Handle<Entity> unit, const std::string& tag) {
        // A record already in the compendium is used when there is one; otherwise the fixture
        // supplies it. The index is negative when the tag isn't found, so it has to be tested
        // before the cast.
        int index = getCompendiumIndex(traitCompendium, tag);
        const TraitData* record = index >= 0 ? traitCompendium[static_cast<size_t>(index)].get() : trait(tag);
        unit->addTrait(std::make_unique<Trait>(Trait{record, 1}));
    }
};

TEST_F(EndCheckTest, AnAlienInsideThePerimeterTurnsTheTurncoats) {
    setUpMode(GAME_AREA51);
    const Handle<Entity> a = stand(3, Pos3D(2, 2, 0)), b = stand(3, Pos3D(3, 2, 0));
    // The turncoats are named by hand, so the test knows which two units must change sides.
    battle().breachTurncoatA = a;
    battle().breachTurncoatB = b;
    const Handle<Entity> alien = stand(1, Pos3D(19, 31, 1));
    turnOf(0, 3);
    // The breach is judged at the aliens' turn end. Their check at round 3 finds the alien at x
    // 19, one cell short of the perimeter, and breachRound keeps its -1.
    EXPECT_FALSE(game().runEndChecks());
    turnOf(1, 3);
    EXPECT_FALSE(game().runEndChecks());
    EXPECT_EQ(battle().breachRound, -1) << "just outside";

    alien->changePos(Pos3D(20, 31, 1), true);
    step();
    turnOf(1, 4);
    // The breach changes sides but doesn't decide the battle, so the result is still false.
    EXPECT_FALSE(game().runEndChecks()) << "the caller goes on to the next faction";
    EXPECT_EQ(battle().breachRound, 4);
    EXPECT_EQ(battle().breachBannerTime, gameTime);
    for (Handle<Entity> turned : {a, b}) {
        EXPECT_EQ(turned->getFaction(), battle().getFaction(1));
        ASSERT_NE(turned->getAI(), nullptr);
        EXPECT_EQ(turned->getAI()->getType(), AI_AGG);
    }
    // Once only.
    turnOf(1, 6);
    // The alien is still inside at round 6, but breachRound keeps the 4 of the first breach.
    game().runEndChecks();
    EXPECT_EQ(battle().breachRound, 4);
}

TEST_F(EndCheckTest, TheEvacuationZoneIncludesItsFarEdges) {
    // A zone's first cell is its index times its side, and the far edge is that plus the side,
    // inclusive. With index 2, a side of 12 gives 24 to 36 and a side of 10 gives 20 to 30. The
    // rows step one cell over the edges, and one round before the zone counts.
    const struct {
        int mode;
        int round;
        int x;
        bool evacuateTrigger;
        int phase;  // PHASE_FACTION_END: not decided
    } cases[] = {
        // Exodus zone (2,1): x 24 to 36.
        {GAME_EXODUS, 15, 36, false, PHASE_VICTORY},
        {GAME_EXODUS, 15, 37, false, PHASE_FACTION_END},
        {GAME_EXODUS, 15, 24, false, PHASE_VICTORY},
        {GAME_EXODUS, 15, 23, false, PHASE_FACTION_END},
        {GAME_EXODUS, 14, 30, false, PHASE_FACTION_END},
        // Cataclysm zone (2,1): x 20 to 30, judged from the second zone's round with EVACUATE.
        {GAME_CATACLYSM, 8, 30, true, PHASE_VICTORY},
        {GAME_CATACLYSM, 8, 31, true, PHASE_FACTION_END},
        {GAME_CATACLYSM, 7, 30, true, PHASE_FACTION_END},
        {GAME_CATACLYSM, 9, 30, false, PHASE_FACTION_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " round " + std::to_string(c.round) + " x " +
                     std::to_string(c.x));
        setUpMode(c.mode);
        // Set after set-up, so that these values replace what set-up and the scenario file left.
        evacBTurn = 8;
        successTriggers[OBJECTIVE_EVACUATE] = c.evacuateTrigger;
        battle().exodusEvacArea = battle().cataclysmEvacArea = Pos2D(2, 1);
        // The y value is the far edge too: zone row 1 ends at 24 for a side of 12 and at 20 for a
        // side of 10.
        stand(0, Pos3D(c.x, c.mode == GAME_EXODUS ? 24 : 20, 0));
        turnOf(0, c.round);
        // The result is true just when the phase has moved on to a decision, so the two
        // expectations must agree.
        EXPECT_EQ(game().runEndChecks(), c.phase != PHASE_FACTION_END);
        EXPECT_EQ(battle().phase, c.phase);
    }
}

TEST_F(EndCheckTest, ThePlayerWithoutMembersLoses) {
    for (int mode : {GAME_EXODUS, GAME_CATACLYSM}) {
        // No unit is placed, so faction 0 has no members when its turn ends.
        setUpMode(mode);
        turnOf(0, 2);
        EXPECT_TRUE(game().runEndChecks());
        EXPECT_EQ(battle().phase, PHASE_DEFEAT);
    }
    setUpMode(GAME_ARRP);
    turnOf(0, 2);
    EXPECT_FALSE(game().runEndChecks()) << "other modes decide elsewhere";
}

TEST_F(EndCheckTest, TheEvacuationCountsSoldiersAndCivilians) {
    const struct {
        int mode;
        int side;  // of the zone
        int32_t mia, survived, saved, abandoned;
    } cases[] = {
        {GAME_EXODUS, 12, 1, 0, 1, 1},  // "Soldiers Survived" is no Exodus score
        {GAME_CATACLYSM, 10, 1, 3, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The scores are global and would add up over the two cases.
        scorekeeper.reset();
        setUpMode(c.mode,
                  "[SUCCESS_TRIGGER]EVACUATE\n[EVAC_B_TURN]3\n[SCORE]\"Soldiers MIA\" [MULTIPLIER]-100\n"
                  "[SCORE]\"Soldiers Survived\" [MULTIPLIER]500\n[SCORE]\"Civilians Saved\" [MULTIPLIER]30\n"
                  "[SCORE]\"Civilians Abandoned\" [MULTIPLIER]-25\n");
        battle().exodusEvacArea = battle().cataclysmEvacArea = Pos2D(1, 1);
        const int s = c.side;
        // For Exodus the zone runs from 12 to 24 and its centre is 18. Civilians are saved up to
        // one side's length from the centre: the one at x 30 is saved and the one at 31 is
        // abandoned. The unit at 35 has no "Civ" trait and counts as neither. In Cataclysm the
        // same steps give a centre of 15 and x values of 25, 26 and 30.
        const Pos3D centre(s + s / 2, s + s / 2, 0);
        stand(0, Pos3D(s, s, 0));
        lying(0, Pos3D(s + 1, s + 1, 0));  // inside: carried out
        lying(0, Pos3D(s - 1, s, 0));      // outside: missing
        stand(0, Pos3D(2 * s, 2 * s, 0));  // the far corner
        for (const auto& [at, civ] : {std::pair(Pos3D(centre.x + s, centre.y, 0), true),
                                      std::pair(Pos3D(centre.x + s + 1, centre.y, 0), true),
                                      std::pair(Pos3D(centre.x + s + 5, centre.y, 0), false)})
            if (civ)
                giveTrait(stand(6, at), "Civ");
            else
                stand(6, at);
        // Round 16 is late enough for both modes: Exodus judges from round 15, and the scenario
        // sets its second zone to round 3.
        turnOf(0, 16);
        EXPECT_TRUE(game().runEndChecks());
        EXPECT_EQ(battle().phase, PHASE_VICTORY);
        EXPECT_EQ(scorekeeper.getScore(SCORE_SOLDIERS_MIA), c.mia);
        EXPECT_EQ(scorekeeper.getScore(SCORE_SOLDIERS_SURVIVED), c.survived);
        EXPECT_EQ(scorekeeper.getScore(SCORE_CIVILIANS_SAVED), c.saved);
        EXPECT_EQ(scorekeeper.getScore(SCORE_CIVILIANS_ABANDONED), c.abandoned);
    }
}

TEST_F(EndCheckTest, ScenarioScoresCountSurvivorsAndListedProps) {
    setUpMode(GAME_CATACLYSM);
    // The first index picks the player's survivors (0) or the others and props (1). The second is
    // the slot added to the base score id, so "Medic" in slot 2 is counted under
    // SCORE_DYNAMIC_VSURVIVED + 2.
    scoreTraitTags[0][2] = "Medic";
    scoreTraitTags[1][0] = "Guard";
    scoreTraitTags[1][4] = "Relic";
    // The scores are enabled for both modes, so the zeros expected in GAME_ARRP come from the mode
    // itself and not from a disabled score.
    for (int mode : {GAME_ARRP, GAME_CATACLYSM})
        for (int id : {SCORE_DYNAMIC_VSURVIVED + 2, SCORE_DYNAMIC_SURVIVED + 0, SCORE_DYNAMIC_SURVIVED + 4})
            scoreEnabled[static_cast<size_t>(id)][static_cast<size_t>(mode)] = 1;
    giveTrait(stand(0, Pos3D(1, 1, 0)), "Medic");
    giveTrait(lying(0, Pos3D(2, 1, 0)), "Medic");  // unconscious: not counted
    stand(0, Pos3D(3, 1, 0));
    giveTrait(stand(0, Pos3D(4, 1, 0)), "Guard");  // the player's own guard is no survivor
    giveTrait(stand(6, Pos3D(5, 1, 0)), "Guard");
    giveTrait(stand(1, Pos3D(6, 1, 0)), "Guard");
    giveTrait(lying(10, Pos3D(7, 1, 0)), "Guard");
    PropData& relic = addTestPropType("Relic", 'R', map->stone);
    relic.traits = {Trait{trait("Relic"), 1}};
    PropData& crate = addTestPropType("Crate", 'C', map->stone);
    // Two relics and one crate are added straight to the battle's prop list. The crate has no
    // listed trait, so the relic score comes to 2.
    for (PropData* type : {&relic, &relic, &crate})
        battle().saProps.push_back(WorldFactories::createProp(type));

    gameMode = GAME_ARRP;
    game().scoreScenario();
    for (int id = 0; id < kScoreCount; ++id)
        EXPECT_EQ(scorekeeper.getScore(id), 0) << "nothing outside Cataclysm";

    gameMode = GAME_CATACLYSM;
    game().scoreScenario();
    EXPECT_EQ(scorekeeper.getScore(SCORE_DYNAMIC_VSURVIVED + 2), 1);
    // Two guards count, one in faction 6 and one in faction 1. The player's guard and the
    // unconscious one in faction 10 don't.
    EXPECT_EQ(scorekeeper.getScore(SCORE_DYNAMIC_SURVIVED), 2);
    EXPECT_EQ(scorekeeper.getScore(SCORE_DYNAMIC_SURVIVED + 4), 2);
}

// Adds a row of three destructible spores, one for each stage of the test: before the strike,
// after it, and after loading. The prop type and the keys are prepared in SetUp because the map is
// built from them later, in setUpMode.
class NukeSaveTest : public EndCheckTest {
protected:
    void SetUp() override {
        EndCheckTest::SetUp();
        PropData& spore = addTestPropType("Necrospore", 'N', map->stone);
        spore.traits = {Trait{trait("Necrospore"), 1}};
        // One point of integrity means that the 5 damage in killSpore destroys the prop in one
        // hit.
        spore.integrity = 1;
        propKeys = {{"NNN"}};
    }
    void killSpore(int x) {
        Prop* spore = TestBattleMap::propAt(x, 0, 0);
        ASSERT_NE(spore, nullptr);
        spore->takeDamage(5, DAMAGE_HE, true, true, 0);
    }
    int32_t sporesKilled() const { return scorekeeper.getScore(SCORE_NECROSPORES_KILLED); }
};

TEST_F(NukeSaveTest, ALoadedBattleAfterTheStrikeScoresAsItWouldUnsaved) {
    setUpMode(GAME_CATACLYSM, "[NUKE]3\n[SCORE]\"Necrospores Killed\" [MULTIPLIER]5\n");
    turnOf(0, 2);
    killSpore(0);
    EXPECT_EQ(sporesKilled(), 1);
    turnOf(0, 3);
    EXPECT_TRUE(game().runRoundEvents());
    ASSERT_TRUE(battle().isNukeLaunched());
    killSpore(1);
    EXPECT_EQ(sporesKilled(), 1) << "what the strike destroys is no kill";

    turnOf(0, 4);
    battle().phase = PHASE_FACTION_ACTS;
    std::ostringstream out;
    serializeBattleGame(out);
    // The global pointer is cleared before the battle it points to is destroyed, then the world
    // objects and the scores go. Whatever is read after loading can thus come only from the saved
    // text.
    battleScape = nullptr;
    battle_.reset();
    clearWorldObjects();
    scorekeeper.reset();
    std::istringstream in(out.str());
    ASSERT_TRUE(unserializeBattleGame(in));
    EXPECT_TRUE(battleScape->isNukeLaunched());
    killSpore(2);
    // The 1 was restored from the save, since the scores had been reset. The third spore adds
    // nothing because the loaded battle knows that the strike has happened.
    EXPECT_EQ(sporesKilled(), 1);
    EXPECT_FALSE(currentBattle()->runRoundEvents()) << "no second strike";
}

TEST_F(NukeSaveTest, ALoadedBattleBeforeTheStrikeHasNotLaunchedIt) {
    const struct {
        int mode;
        int round;
        std::string scenario;
        bool launched;
    } cases[] = {
        {GAME_CATACLYSM, 3, "[NUKE]3\n", true},
        {GAME_CATACLYSM, 2, "[NUKE]3\n", false},
        {GAME_CATACLYSM, 9, "// no strike\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario + std::to_string(c.round));
        // Clears the strike round of the case before, which the scenario without a strike would
        // otherwise inherit.
        resetScenarioSettings();
        setUpMode(c.mode, c.scenario);
        battle().round = c.round;
        battle().phase = PHASE_FACTION_ACTS;
        std::ostringstream out;
        serializeBattleGame(out);
        battleScape = nullptr;
        battle_.reset();
        clearWorldObjects();
        std::istringstream in(out.str());
        ASSERT_TRUE(unserializeBattleGame(in)) << lastEntry();
        EXPECT_EQ(battleScape->isNukeLaunched(), c.launched);
        // The loaded battle is held by the global pointer and not by the fixture's battle_, so it
        // is deleted here and the pointer cleared before the next set-up.
        delete battleScape;
        battleScape = nullptr;
        // The loaded objects go with their battle: the next case's save must not hold them.
        clearWorldObjects();
    }
}

}  // namespace
