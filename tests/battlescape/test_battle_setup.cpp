/*
 * Runs a new battle through its whole set-up and checks the state it leaves: grids, factions,
 * alliances, AI drivers, options, log lines and seeds. Tests first set globals such as the game
 * mode or fixture hooks such as the roster, then call the fixture's set-up, then read the battle
 * through its getters and fields. The hooks push their names to a shared call list, which lets a
 * test check the order of steps inside set-up. Options have to be in place before set-up, because
 * it reads them while it runs. Several tests set up again in a loop, so each pass must leave
 * nothing behind that changes the next.
 */
#include <gmock/gmock.h>

#include <set>

#include "battle_fixture.h"
#include "engine/color.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"
#include "world/ai/faction_ai_driver.h"
#include "world/factions/faction_names.h"
#include "world/scorekeeper.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using SetUpTest = BattleLayerTest;

TEST_F(SetUpTest, LeavesANewBattleReadyForItsFirstRound) {
    gameMode = GAME_SANDBOX;
    // This runs in the middle of set-up, when the battle is half built. The recorded text carries
    // the faction count at that moment, so "loadFactions 11" in the final call list shows that the
    // factions exist before the units are placed.
    battleHooks.loadFactions = [this] {
        hooks.calls.push_back("loadFactions " + std::to_string(battle().getFactions().size()));
        EXPECT_TRUE(battle().arrpTank.isNull());
        EXPECT_TRUE(battle().currentFaction.isNull()) << "the turn order is set after the roster";
    };
    ASSERT_TRUE(setUpBattle(Pos3D(12, 10, 2)));
    const BattleScape& b = battle();

    EXPECT_EQ(b.phase, PHASE_NEW_ROUND);
    EXPECT_EQ(b.round, 0);
    EXPECT_EQ(b.viewLevel, -1);
    EXPECT_EQ(b.hourOfDay, 12);
    EXPECT_EQ(b.renderMode, 1);
    EXPECT_EQ(b.secondaryViewMode, 0);
    EXPECT_EQ(b.currentFactionIndex, 0);
    EXPECT_EQ(b.currentFaction, b.getFaction(0));
    EXPECT_EQ(b.breachRound, -1);
    EXPECT_EQ(b.distressCallsSent, 0);
    // The flags are joined with ||, so a single one left on fails the check. The next check joins
    // with && for the opposite reason: each of those rules has to start switched on.
    EXPECT_FALSE(b.nukeLaunched || b.evacAnnounced || b.sightDirty || b.staticLightDirty ||
                 b.reactionShotFailed);
    EXPECT_TRUE(b.gravityOn && b.explosions3D && b.lenientLOF && b.knockbackOn && b.smashingAllowed &&
                b.primedTimersRun && b.panicOn);

    // Every grid at the map's size: the cells built from the mode's keys, noon's daylight
    // everywhere, no marks taken.
    const Pos3D max(11, 9, 1);
    // A map of 12 by 10 by 2 has its last cell at (11, 9, 1), since positions count from zero.
    EXPECT_EQ(cellMap.getMaxPos(), max);
    EXPECT_EQ(mapCharsSize, max);
    for (const Matrix3D<int32_t>* grid : {&b.staticLight, &b.entityLight, &b.fireLight, &b.lightMap,
                                          &b.areaMarks, &b.fireSpreadGrid, &b.propFireSpreadGrid})
        EXPECT_EQ(grid->getMaxPos(), max);
    EXPECT_EQ(b.lightMap.at(11, 9, 1), 255);
    EXPECT_EQ(b.areaMarkStamp, 0);
    // The map has a floor at level 0 and nothing above it, yet the upper cell must still exist as
    // an empty cell. The null check is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(cellMap.at(5, 5, 1), nullptr);
    EXPECT_TRUE(cellMap.at(5, 5, 1)->isEmpty());
    EXPECT_EQ(cellMap.at(5, 5, 0)->getData(), map->floor);
    EXPECT_EQ(cartographer3D.getWidth(), 12);
    EXPECT_EQ(cartographer3D.getHeight(), 10);
    EXPECT_EQ(cartographer3D.getDepth(), 2);
    EXPECT_EQ(cartographer2D.getWidth(), 12);
    EXPECT_EQ(cartographer2D.getHeight(), 10);
    // The per-faction view counts are sized along with the battle's own grids, and faction 3
    // stands in for the rest here.
    EXPECT_EQ(b.getFaction(3)->getViewCounts().getMaxPos(), max);

    // The combat log is reset, the forces placed, the ambience reset and the labels removed, in
    // this order.
    EXPECT_THAT(hooks.calls, ElementsAre("resetMessageLogs", "loadMapChars", "loadFactions 11",
                                         "ambientReset", "hideMapLabels 5"));
}

TEST_F(SetUpTest, ElevenFactionsWithTheirKindsColoursAndMorale) {
    // The named colours are filled in before set-up, so that the factions' colours and the table
    // below are compared against built values.
    buildNamedColors();
    ignoreMoraleAliens = true;
    ASSERT_TRUE(setUpBattle());
    const struct {
        const char* name;
        // A reference, so the row names the global colour itself and keeps no copy of its own.
        const XColor& colour;
        bool ignoresMorale;
        int killMoraleType;
        // True where the faction keeps an explored map. Factions 0, 3, 4 and 5 do; for the others
        // the pointer must be null.
        bool explored;
    } expected[] = {
        {"VANGUARD", azure5, false, 2, true},
        {"Alien", cyan5, true, 1, false},
        {"Reinforcements", azure5, true, 2, false},
        {"Area 51", green2, false, 2, true},
        {"Onigumo", yellow3, false, 2, true},
        {"National Guard", green2, false, 2, true},
        {"Civilian", gray9, true, 0, false},
        {"Criminals", gray9, true, 0, false},
        {"Gang", gray9, true, 0, false},
        {"Terrorist", gray9, true, 0, false},
        {"Police", gray9, true, 0, false},
    };
    ASSERT_EQ(battle().getFactions().size(), 11u);
    for (int id = 0; id < 11; ++id) {
        SCOPED_TRACE(id);
        const Faction& f = *battle().getFaction(id);
        EXPECT_EQ(f.getId(), id);
        // The id is the place in the turn order, while the kind is a separate number that indexes
        // the name table. Looking a faction up by its kind must lead back to the same handle, so
        // no two of the eleven may share a kind.
        EXPECT_STREQ(factionNames[f.getKind()], expected[id].name);
        EXPECT_EQ(f.getColor(), expected[id].colour);
        EXPECT_EQ(f.ignoresMorale(), expected[id].ignoresMorale);
        EXPECT_EQ(f.getKillMoraleType(), expected[id].killMoraleType);
        EXPECT_EQ(f.getExploredMap() != nullptr, expected[id].explored);
        EXPECT_EQ(f.getHandle(), battle().getFaction(id));
        EXPECT_EQ(battle().findFaction(f.getKind()), f.getHandle()) << "data name factions by kind";
    }
}

TEST_F(SetUpTest, AllianceTableIsSymmetricAndAsDesigned) {
    ASSERT_TRUE(setUpBattle());
    // "x" hostile, "." not hostile; rows and columns are turn-order indices.
    const std::vector<std::string> rows = {
        ".x......xx.", "x..xxxxxxxx", "........xx.", ".x......xx.", ".x......xx.", ".x......xx.",
        ".x......xx.", ".x......xxx", "xxxxxxxx.xx", "xxxxxxxxx.x", ".x.....xxx.",
    };
    ASSERT_EQ(battle().alliances.getSizeX(), 11);
    ASSERT_EQ(battle().alliances.getSizeY(), 11);
    for (int a = 0; a < 11; ++a)
        for (int b = 0; b < 11; ++b) {
            SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
            // A hostile pair is stored as 0 and a pair that is not hostile as 2. For factions 7
            // and 10, rows[7][10] is 'x', so 0 is expected, and rows[10][7] gives the same. The
            // diagonal is all dots: no faction is hostile to itself.
            EXPECT_EQ(battle().getAlliance(a, b), rows[a][b] == 'x' ? 0 : 2);
            EXPECT_EQ(battle().getAlliance(a, b), battle().getAlliance(b, a));
        }
    // The faction's own query must agree with the table: row 2 has '.' in column 1 and 'x' in
    // column 8.
    EXPECT_FALSE(battle().getFaction(2)->isHostileTo(battle().getFaction(1)));
    EXPECT_TRUE(battle().getFaction(2)->isHostileTo(battle().getFaction(8)));
}

TEST_F(SetUpTest, DriversForFactionsOneToTenUnlessNoAI) {
    for (bool withoutAI : {false, true}) {
        SCOPED_TRACE(withoutAI ? "-noAI" : "with AI");
        noAI = withoutAI;
        ASSERT_TRUE(setUpBattle());
        for (int id = 0; id < 11; ++id) {
            const Faction& f = *battle().getFaction(id);
            // Faction 0 has no driver in either pass. The other ten have one unless the option is
            // on, and each driver must point back to the faction that holds it.
            EXPECT_EQ(f.isAIControlled(), !withoutAI && id != 0) << id;
            if (f.isAIControlled()) {
                EXPECT_EQ(f.getAIDriver()->getFaction(), f.getHandle());
            }
        }
    }
}

TEST_F(SetUpTest, RuleAndCheatTogglesFollowTheOptions) {
    // All four combinations are tried to show that the two options don't affect each other. The
    // cheat option switches three rules at once, the panic option works inverted, and gravity,
    // knockback and lenient line of fire stay on throughout.
    const struct {
        bool cheat, noPanic;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cheat ? "-cheat " : "") + (c.noPanic ? "-noPanic" : ""));
        cheatMode = c.cheat;
        noPanic = c.noPanic;
        ASSERT_TRUE(setUpBattle());
        EXPECT_EQ(battle().isUnlimitedTU(), c.cheat);
        EXPECT_EQ(battle().isUnlimitedAmmo(), c.cheat);
        EXPECT_EQ(battle().isPerfectAccuracy(), c.cheat);
        EXPECT_EQ(battle().isPanicOn(), !c.noPanic);
        EXPECT_TRUE(battle().isGravityOn() && battle().isKnockbackOn() && battle().isLenientLOF());
    }
}

TEST_F(SetUpTest, HourOfDayByMode) {
    const struct {
        int mode;
        std::set<int> hours;
    } cases[] = {
        {GAME_SANDBOX, {12}},   {GAME_CATACLYSM, {0}},  {GAME_ARRP, {0, 12}},
        {GAME_AREA51, {0, 12}}, {GAME_EXODUS, {0, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        gameMode = c.mode;
        std::set<int> hours;
        // Modes with two possible hours draw one at random, so both have to turn up within these
        // 24 fixed seeds and no third may. The seed is set on each pass because set-up reseeds the
        // generator at its end. The map is tiny because this makes 120 set-ups in all.
        for (int seed = 1; seed <= 24; ++seed) {
            randomGen.seed(seed);
            ASSERT_TRUE(setUpBattle(Pos3D(4, 4, 1)));
            hours.insert(battle().getHourOfDay());
        }
        EXPECT_EQ(hours, c.hours);
    }
}

TEST_F(SetUpTest, OnlyTheModesOwnBannersAreCleared) {
    const struct {
        int mode;
        std::vector<int> cleared;  // teleport, tank, link, breach, clan, distress, retreat, message
    } cases[] = {
        {GAME_SANDBOX, {0, 0, 0, 0, 0, 0, 0, 0}},   {GAME_ARRP, {1, 1, 0, 0, 0, 0, 0, 0}},
        {GAME_AREA51, {0, 0, 1, 1, 1, 0, 0, 0}},    {GAME_EXODUS, {0, 0, 0, 0, 0, 1, 1, 0}},
        {GAME_CATACLYSM, {0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        gameMode = c.mode;
        // The battle is created and initialized in two steps here, since the banner times must be
        // overwritten between them.
        newBattle();
        BattleScape& b = battle();
        // The order must match the columns of the table's cleared list, as both are read with the
        // same index.
        int32_t* banners[] = {&b.teleportBannerTime, &b.tankBannerTime,   &b.linkBannerTime,
                              &b.breachBannerTime,   &b.clanBannerTime,   &b.distressBannerTime,
                              &b.retreatBannerTime,  &b.messageBannerTime};
        for (int32_t* t : banners) *t = 100;
        ASSERT_TRUE(game().initialize(4, 4, 1));
        // A cleared banner reads -4500, while one that belongs to another mode must still hold the
        // 100 written before.
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(*banners[i], c.cleared[i] ? -4500 : 100) << i;
    }
}

TEST_F(SetUpTest, LogLinesComeInTheirOrder) {
    const std::string seedFile = writeSeedFile("[MAP_SEED]99\n");
    ASSERT_TRUE(setUpBattle());
    std::vector<std::string> lines;
    for (int i = 0; i < JLog::entryCount(); ++i) {
        const JLogEntry& e = JLog::entry(i);
        // The entry that closes a log block is told apart by a closeKind of zero or more, and a
        // fixed marker takes its place in the comparison.
        lines.push_back(e.closeKind >= 0 ? "(block closed)" : e.text);
    }
    EXPECT_THAT(
        lines,
        ElementsAre(
            "Initializing BattleScape | BS::initialize()", "Loading Seed Settings... | BS::initialize()",
            "...seeding map generation with value: 99 (from " + seedFile + ") | BS::initialize()",
            "Loading map... | BS::initialize()", "...created 240 cells | BS::initialize()",
            "...adjusted slopes | BS::initialize()", "Loading props... | BS::initialize()",
            "...created 0 props | BS::initialize()", "...special cells/props modified | BS::initialize()",
            "...cell/prop support initialized | BS::initialize()", "Loading Factions... | BS::initialize()",
            "...11 Factions loaded | BS::initialize()", "Initializing lightmaps | BS::initialize()",
            "(block closed)"));
}

TEST_F(SetUpTest, AMapThatCannotBeBuiltFailsTheSetUp) {
    mapBuilds = false;
    EXPECT_FALSE(setUpBattle());
    // Set-up stops at the map: the phase never leaves PHASE_SETUP, no factions are made, and the
    // later hooks don't appear in the call list.
    EXPECT_EQ(battle().phase, PHASE_SETUP);
    EXPECT_THAT(battle().getFactions(), IsEmpty());
    EXPECT_THAT(hooks.calls, ElementsAre("resetMessageLogs", "loadMapChars"));
    ASSERT_GT(JLog::entryCount(), 0);
    EXPECT_EQ(JLog::entry(-1).closeKind, 2) << "the block is closed";
}

// A request left from an earlier game (a mission ended at a turn's end, then lost in an end
// check) used to end the next game at its first acting phase.
TEST_F(SetUpTest, RequestsLeftFromAnEarlierGameAreCleared) {
    roster = [this] { join(0, Pos3D(1, 1, 0)); };
    scenarioSuccessRequest = missionSuccessRequest = missionFailureRequest = true;
    ASSERT_TRUE(setUpBattle());
    EXPECT_FALSE(scenarioSuccessRequest || missionSuccessRequest || missionFailureRequest);
    // Four updates carry the battle from the new round to the first acting phase, and the round
    // goes from 0 to 1 on the way. A request still set would end the battle there instead.
    for (int i = 0; i < 4; ++i) game().update();
    EXPECT_EQ(battle().phase, PHASE_FACTION_ACTS);
    EXPECT_EQ(battle().getRound(), 1);
}

TEST_F(SetUpTest, TheGeneratorIsReseededThroughThePinnedClockAtTheEnd) {
    int asked = 0;
    clockSeedSource = [&] {
        ++asked;
        EXPECT_EQ(battle().phase, PHASE_SETUP) << "the reseed comes before the battle is ready";
        return 31337;
    };
    // This seed differs from the one the clock gives, so a missing reseed would leave the
    // generator on another sequence.
    randomGen.seed(5);
    ASSERT_TRUE(setUpBattle());
    EXPECT_EQ(asked, 1);
    // The first number drawn after set-up must equal the first one after seeding with 31337 by
    // hand. That holds when the reseed is the last use of the generator in set-up; one more draw
    // after it would shift the sequence.
    const int afterSetUp = randomGen.randInt(0, 1000000);
    randomGen.seed(31337);
    EXPECT_EQ(afterSetUp, randomGen.randInt(0, 1000000));
}

TEST_F(SetUpTest, ScoreNamesAndMapSizes) {
    // The names an earlier Cataclysm scenario gave go back; names without a default stay.
    scoreNames[SCORE_DYNAMIC_KILLED + 2] = "Guards_Killed";
    scoreNames[SCORE_SPECIES_IDENTIFIED] = "Kept";
    ASSERT_TRUE(setUpBattle());
    EXPECT_EQ(scoreNames[SCORE_DYNAMIC_KILLED + 2], scoreDefaultNames[SCORE_DYNAMIC_KILLED + 2]);
    // Without this check the comparison above could pass with two empty names.
    EXPECT_FALSE(scoreDefaultNames[SCORE_DYNAMIC_KILLED + 2].empty());
    EXPECT_EQ(scoreNames[SCORE_SPECIES_IDENTIFIED], "Kept");
    EXPECT_EQ(battleMapSize(GAME_SANDBOX), Pos3D(40, 40, 4));
    EXPECT_EQ(battleMapSize(GAME_EXODUS), Pos3D(60, 60, 6));
    for (int mode : {GAME_ARRP, GAME_AREA51, GAME_CATACLYSM})
        EXPECT_EQ(battleMapSize(mode), Pos3D(60, 60, 4));
}
