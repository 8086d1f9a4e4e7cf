// The game modes' round events at the start of a faction's turn, with recording spawners that
// make real units, a fake particle engine and the 2-D particles recorded by name and column.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "battlescape/scenario_settings.h"
#include "data/links.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/ai/entity_ai.h"
#include "world/factions/faction.h"
#include "world/world_objects.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests set a battle to a chosen round and faction with turnOf, run the round events, and
// compare what the hooks recorded with what the mode must do. The spawner hooks put real units
// into faction 1, so landings can be checked both by the recorded calls and by the faction's
// members. Most tests call runRoundEvents directly: true pauses the step, and the next pass then
// goes on. A mode must be set up before stand or turnOf, since both work on its battle. Calls and
// spawns add up until resetCalls, so a test that checks several rounds clears them between.
constexpr int kTeleport = 7, kFlash = 8, kNukeFlight = 9;

class RoundEventTest : public BattleLayerTest {
protected:
    // The base fixture is set up first, because the hooks installed here record into its lists and
    // use its unit kinds.
    void SetUp() override {
        BattleLayerTest::SetUp();
        // The two known tags get distinct numbers, so spawnsOf can tell the kinds apart by index
        // alone. Any other tag gives -1, which neither constant matches.
        datasetLinks.particle3DIndex = [](const std::string& tag) {
            return tag == "Teleport" ? kTeleport : tag == "OG_Flash" ? kFlash : -1;
        };
        // The spawners make real units on free cells of level 0, in the side they belong to.
        battleHooks.spawnAlienARRP = [this](Handle<Entity>& out) {
            hooks.calls.push_back("spawnAlienARRP");
            out = stand(1);
        };
        // The recorded text ends in " bound" when a leader's handle was passed, so a test can see
        // from the string alone which units were tied to a leader. A class 3 unit with a leader
        // reads "spawnAlienArea51 3 bound".
        battleHooks.spawnAlienArea51 = [this](Handle<Entity>& out, int unitClass, Handle<Entity> leader) {
            hooks.calls.push_back("spawnAlienArea51 " + std::to_string(unitClass) +
                                  (leader.notNull() ? " bound" : ""));
            out = stand(1);
        };
        battleHooks.spawnAlienExodus = [this](Handle<Entity>& out, int unitClass) {
            hooks.calls.push_back("spawnAlienExodus " + std::to_string(unitClass));
            out = stand(1);
        };
    }
    void TearDown() override {
        // The links are global and outlive the fixture, so they go back to their defaults before
        // the next test runs.
        datasetLinks = DatasetLinks();
        BattleLayerTest::TearDown();
    }

    /// A 60 by 60 battle of the mode (the modes' fixed boxes and areas need it).
    void setUpMode(int mode) {
        // The mode and, for Cataclysm, the scenario file must be in place before the battle is set
        // up, because the set-up reads both. The set-up's own hook calls are then dropped, so a
        // test sees the events' calls alone.
        gameMode = mode;
        if (mode == GAME_CATACLYSM) data.write("maps/cataclysm_scenario.xt", kLeastScenario);
        ASSERT_TRUE(setUpBattle(Pos3D(60, 60, 2)));
        resetCalls();
    }
    // hooks.combat is not cleared here, so combat log messages keep adding up across a reset.
    void resetCalls() {
        hooks.calls.clear();
        hooks.spawns.clear();
        hooks.liveParticles = 0;
    }
    /// The start of the turn of the faction at that index in the round.
    void turnOf(int factionIndex, int round) {
        // The index and the pointer are set together so that they agree. The phase is left as it
        // was; a test that goes through update must set PHASE_FACTION_BEGIN itself.
        battle().round = round;
        battle().currentFactionIndex = factionIndex;
        battle().currentFaction = battle().getFaction(factionIndex);
    }
    /// A unit standing on the next free cell of level 0 (or at the position) in the faction.
    Handle<Entity> stand(int factionIndex, Pos3D at = Pos3D(), const EntityData* kind = nullptr) {
        // A negative x means that no position was given, and the default argument relies on this.
        if (at.x < 0) {
            // Cells are handed out row by row: unit 0 stands at (0,0), unit 59 at (59,0) and unit
            // 60 at (0,1). Nothing checks whether the cell is taken, so positions given by hand
            // must lie beyond the rows the counter reaches. (5,5) would be number 305.
            at = Pos3D(nextFree % 60, nextFree / 60, 0);
            ++nextFree;
        }
        Entity& unit = newUnit(kind ? kind : greyKind);
        unit.changePos(at, false);
        battle().getFaction(factionIndex)->addMember(unit.getHandle(), true);
        return unit.getHandle();
    }
    /// The hook calls that begin with the text.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : hooks.calls)
            if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
        return out;
    }
    // Counts the 3-D particles, which are recorded as structures in hooks.spawns. The 2-D ones
    // arrive as text in hooks.calls and are read by columnsOf.
    int spawnsOf(int particle) const {
        return static_cast<int>(
            std::count_if(hooks.spawns.begin(), hooks.spawns.end(),
                          [&](const FakeHooks::ParticleSpawn& s) { return s.templateIndex == particle; }));
    }
    /// The 2-D particles of the name, as "(x,y)".
    std::vector<std::string> columnsOf(const std::string& name) const {
        // An entry is the hook's name, the particle's name and the column, parted by blanks, so
        // the text after the last blank is the column. The blank after the particle's name in the
        // prefix keeps a longer name with the same beginning from matching.
        std::vector<std::string> out;
        for (const std::string& call : callsOf("spawnMapParticle2D " + name + " "))
            out.push_back(call.substr(call.rfind(' ') + 1));
        return out;
    }
    // The columns run down y within each x, and the order matters because the tests compare whole
    // vectors. squareOf(48, 12, 12) begins (48,12), (48,13) and ends at (59,23) after 144 entries.
    static std::vector<std::string> squareOf(int x0, int y0, int side) {
        std::vector<std::string> out;
        for (int x = x0; x < x0 + side; ++x)
            for (int y = y0; y < y0 + side; ++y) out.push_back(coordText(x, y));
        return out;
    }
    int members(int factionIndex) {
        return static_cast<int>(battle().getFaction(factionIndex)->getMembers().size());
    }

    // Counts the filled slots of the entity manager whatever side a unit is on. A unit left
    // standing nowhere, in no faction, is therefore still counted, which a faction's member list
    // would not show.
    static size_t unitCount() {
        size_t n = 0;
        for (size_t slot = 0; slot < entityManager.getSlotCount(); ++slot)
            if (entityManager.getInSlot(slot)) ++n;
        return n;
    }

    // The number of units placed without a given position. It starts at 0 in each test, since the
    // framework builds a new fixture object for each.
    int nextFree = 0;
};

// ---- ARRP.

TEST_F(RoundEventTest, ArrpThirtyAliensAttemptNoTeleport) {
    setUpMode(GAME_ARRP);
    for (int i = 0; i < 30; ++i) stand(1);
    turnOf(1, 2);
    // A single quiet pass would prove little, as a teleport is a matter of chance. At about 40
    // percent a pass, 40 passes without one would happen by luck about once in a billion runs.
    for (int pass = 0; pass < 40; ++pass) EXPECT_FALSE(game().runRoundEvents());
    EXPECT_THAT(callsOf("spawnAlienARRP"), IsEmpty());
    EXPECT_FALSE(game().arrpTeleportLatch);
}

// This test goes through update rather than calling the events directly, to show that the paused
// phase holds until the particles are gone and that the turn then goes on without a second
// teleport.
TEST_F(RoundEventTest, ArrpTeleportPausesPhaseFourUntilItsParticlesEnd) {
    setUpMode(GAME_ARRP);
    stand(1);
    // A seed whose first draw lets the teleport happen.
    for (int seed = 1;; ++seed) {
        randomGen.seed(seed);
        // The first draw is tried out here, then the generator is seeded again so that the event
        // gets the same draw. This holds as long as the teleport's chance is the first thing drawn
        // after the seeding; a new draw in between would make the test depend on luck.
        if (!randomGen.percent(40)) continue;
        randomGen.seed(seed);
        break;
    }
    turnOf(1, 2);
    battle().phase = PHASE_FACTION_BEGIN;
    step(3);
    game().update();
    const int landed = static_cast<int>(callsOf("spawnAlienARRP").size());
    ASSERT_GE(landed, 1);
    ASSERT_LE(landed, 2);
    // One alien was placed by the test itself, and the newcomers are added to it.
    EXPECT_EQ(members(1), 1 + landed);
    EXPECT_EQ(spawnsOf(kTeleport), landed) << "one particle on each one-cell alien";
    // Member 0 is the alien placed by the test, so member 1 is the first newcomer, and the first
    // particle must sit on it.
    EXPECT_EQ(hooks.spawns[0].cell, battle().getFaction(1)->getMembers()[1]->getOrigin());
    EXPECT_EQ(hooks.spawns[0].sub, battle().getFaction(1)->getMembers()[1]->getEyeOffset());
    EXPECT_EQ(battle().teleportBannerTime, gameTime);
    EXPECT_EQ(battle().phase, PHASE_FACTION_BEGIN);
    // The view is set once even when two aliens land.
    EXPECT_THAT(callsOf("setZView"), ElementsAre("setZView 0")) << "the view follows a visible newcomer";

    for (int i = 0; i < 3; ++i) game().update();
    EXPECT_EQ(battle().phase, PHASE_FACTION_BEGIN) << "waiting for the particles";
    // From here on the fake engine has no live particles, the condition the phase was waiting for.
    hooks.releaseParticles();
    game().update();
    EXPECT_NE(battle().phase, PHASE_FACTION_BEGIN) << "the latch lets the turn go on";
    // The count has not grown, so the pass that went on did not draw another teleport.
    EXPECT_EQ(static_cast<int>(callsOf("spawnAlienARRP").size()), landed);
    EXPECT_FALSE(game().arrpTeleportLatch);
}

TEST_F(RoundEventTest, ArrpTeleportsOneOrTwoInAboutFortyPercent) {
    setUpMode(GAME_ARRP);
    stand(1);
    turnOf(1, 2);
    int teleports = 0;
    std::set<size_t> sizes;
    for (int turn = 0; turn < 200; ++turn) {
        // The calls add up over all the turns, so the size of one landing is the difference
        // between the counts before and after it.
        const size_t before = callsOf("spawnAlienARRP").size();
        if (!game().runRoundEvents()) continue;
        ++teleports;
        sizes.insert(callsOf("spawnAlienARRP").size() - before);
        // This second pass also uses up the latch, so the next turn of the loop starts with a
        // fresh draw.
        EXPECT_FALSE(game().runRoundEvents()) << "the pass after a teleport goes on";
        // Back to one alien, so the count stays below 30.
        for (Handle<Entity> h : std::vector(battle().getFaction(1)->getMembers().begin() + 1,
                                            battle().getFaction(1)->getMembers().end()))
            h->destroy();
    }
    // At 40 percent, 200 turns give 80 teleports on average with a spread of about 7, so the
    // bounds lie some four spreads away on both sides.
    EXPECT_GT(teleports, 50);
    EXPECT_LT(teleports, 110);
    // Comparing the whole set shows both that each size occurs and that no other does.
    EXPECT_EQ(sizes, (std::set<size_t>{1, 2}));
}

// The tank changes sides when two conditions hold together: the player has spotted it, and it is
// the player's turn. The first two passes each lack one of them, and the third has both.
TEST_F(RoundEventTest, ArrpTankJoinsOnceSpotted) {
    setUpMode(GAME_ARRP);
    const Handle<Entity> tank = stand(2, Pos3D(5, 5, 0));
    battle().arrpTank = tank;
    turnOf(0, 1);
    game().runRoundEvents();
    EXPECT_EQ(tank->getFaction(), battle().getFaction(2)) << "not spotted yet";
    step();
    // Spotting goes by cell, so the tank must already stand at (5,5,0) for this to find it.
    battle().getFaction(0)->spotEntityInCell(*cellMap.at(5, 5, 0));
    turnOf(1, 1);
    game().runRoundEvents();
    EXPECT_EQ(tank->getFaction(), battle().getFaction(2)) << "only at the player's turn";
    turnOf(0, 2);
    game().runRoundEvents();
    EXPECT_EQ(tank->getFaction(), battle().getFaction(0));
    EXPECT_EQ(battle().tankBannerTime, gameTime);
    // The handle is emptied once the tank has joined, so a later turn has nothing left to hand
    // over.
    EXPECT_TRUE(battle().arrpTank.isNull());
}

// ---- Area 51.

TEST_F(RoundEventTest, Area51MachineJoinsAndTheWaveLands) {
    setUpMode(GAME_AREA51);
    // The position is far from the first rows, which the landing units fill through nextFree.
    const Handle<Entity> machine = stand(3, Pos3D(5, 5, 0));
    battle().area51Machine = machine;
    battle().getFaction(0)->spotEntityInCell(*cellMap.at(5, 5, 0));
    turnOf(0, 3);
    step();
    // Unlike the ARRP teleport, this landing does not pause the step, though it makes particles
    // too.
    EXPECT_FALSE(game().runRoundEvents());
    EXPECT_EQ(machine->getFaction(), battle().getFaction(0));
    EXPECT_EQ(battle().linkBannerTime, gameTime);
    EXPECT_TRUE(battle().area51Machine.isNull());
    const std::vector<std::string> calls = callsOf("spawnAlienArea51");
    // The least wave is one unit of class 2, two of class 3, four of class 1 and fourteen of class
    // 0, 21 in all. The largest has seven and eighteen of the last two, 28 in all.
    ASSERT_GE(calls.size(), 1u + 2 + 4 + 14);
    ASSERT_LE(calls.size(), 1u + 2 + 7 + 18);
    // The class 2 unit is made first and without a leader. The class 3 units carry a leader's
    // handle, so they can follow only once there is a unit to point to.
    EXPECT_EQ(calls[0], "spawnAlienArea51 2");
    EXPECT_EQ(calls[1], "spawnAlienArea51 3 bound");
    EXPECT_EQ(calls[2], "spawnAlienArea51 3 bound");
    const auto terror = std::count(calls.begin(), calls.end(), "spawnAlienArea51 1");
    const auto soldiers = std::count(calls.begin(), calls.end(), "spawnAlienArea51 0");
    EXPECT_GE(terror, 4);
    EXPECT_LE(terror, 7);
    EXPECT_GE(soldiers, 14);
    EXPECT_LE(soldiers, 18);
    // In falling order "spawnAlienArea51 1" stands before "spawnAlienArea51 0", so a sorted tail
    // means that no class 0 unit came before the last of class 1. The first three calls are left
    // out because they follow their own order.
    EXPECT_TRUE(std::is_sorted(calls.begin() + 3, calls.end(), std::greater<>())) << "terror units first";
    EXPECT_EQ(spawnsOf(kTeleport), static_cast<int>(calls.size()))
        << "one-cell units, handlers at their origin";
    // Once is enough.
    resetCalls();
    // The turn is the same as before, but the machine's handle is now null, so there is no joining
    // to set off the wave.
    game().runRoundEvents();
    EXPECT_THAT(callsOf("spawnAlienArea51"), IsEmpty());
}

// Two rounds on either side of the twelfth are run as well, so a wave that came early, late or
// repeatedly would show.
TEST_F(RoundEventTest, Area51SecondWaveComesInRoundTwelveOnly) {
    setUpMode(GAME_AREA51);
    for (int round = 10; round <= 14; ++round) {
        SCOPED_TRACE(round);
        // Each round starts with empty records; otherwise the wave of round 12 would still be
        // counted in rounds 13 and 14.
        resetCalls();
        turnOf(1, round);
        game().runRoundEvents();
        const std::vector<std::string> calls = callsOf("spawnAlienArea51");
        if (round != 12) {
            EXPECT_THAT(calls, IsEmpty());
            continue;
        }
        const auto terror = std::count(calls.begin(), calls.end(), "spawnAlienArea51 1");
        const auto soldiers = std::count(calls.begin(), calls.end(), "spawnAlienArea51 0");
        EXPECT_GE(terror, 3);
        EXPECT_LE(terror, 5);
        EXPECT_GE(soldiers, 10);
        EXPECT_LE(soldiers, 18);
        // The two classes make up the whole list, so no other class and no leader's handle comes
        // with this wave.
        EXPECT_EQ(static_cast<size_t>(terror + soldiers), calls.size());
        EXPECT_EQ(spawnsOf(kTeleport), static_cast<int>(calls.size()));
    }
}

// Adds the two kinds of unit the clan is made of. The battle is not set up here, because one test
// must change the map's cells before that.
class ClanLandingTest : public RoundEventTest {
protected:
    void SetUp() override {
        RoundEventTest::SetUp();
        // One level tall, as the map has only two.
        entity("Onigumo Soldier", "Onigumo Soldier", race("Onigumo", 1, 9, 6, {}));
        // The 2 in the race, against the soldier's 1, gives the leader a footprint of two by two
        // cells. That is what keeps it out of the narrow landing box.
        entity("Onigumo Shogun", "Onigumo Shogun", race("Giant", 2, 9, 6, {}));
    }
    /// Level 1 of the landing box with a wall on every odd column: one-cell units fit, the
    /// leader's two-by-two footprint nowhere.
    void narrowLandingBox() {
        // Rows are strings of 60 blanks, indexed by y first and then x.
        std::vector<std::string> level1(60, std::string(60, ' '));
        // Walls stand at x 35, 37, 39, 41, 43 and 45, so the free columns are one cell wide and
        // closed in on both sides. They leave 5 times 11, or 55 cells, plenty for four soldiers.
        for (int y = 37; y <= 47; ++y)
            for (int x = 35; x <= 45; x += 2) level1[y][x] = '#';
        // The first level stays empty and the second gets the walls. The set-up takes its cells
        // from here, so this must run before setUpMode.
        cellKeys = {{}, level1};
    }
    // The list is returned by value, so one taken before a later event does not change with the
    // faction.
    std::vector<Handle<Entity>> clan() { return battle().getFaction(4)->getMembers(); }
};

TEST_F(ClanLandingTest, TheClanLandsFourRoundsAfterTheBreach) {
    setUpMode(GAME_AREA51);
    // The landing is due at 5 + 4 = round 9. Rounds 5 to 8 on the clan's own turn, and round 9 on
    // another side's, must all pass without one.
    battle().breachRound = 5;
    for (int round : {5, 6, 7, 8}) {
        turnOf(4, round);
        game().runRoundEvents();
    }
    turnOf(3, 9);
    game().runRoundEvents();
    EXPECT_THAT(clan(), IsEmpty()) << "only at the start of the clan's turn, in round 9";
    turnOf(4, 9);
    step();
    game().runRoundEvents();
    const std::vector<Handle<Entity>> landed = clan();
    ASSERT_EQ(landed.size(), 5u);
    // The landing box on level 1: x from 35 to 45 and y from 37 to 47, ends included.
    const Cube landing(35, 37, 1, 45, 47, 1);
    for (size_t i = 0; i < landed.size(); ++i) {
        SCOPED_TRACE(i);
        // Members are listed in the order they landed, the four soldiers first, so the last one is
        // the leader.
        EXPECT_EQ(landed[i]->getData()->tag, i < 4 ? "Onigumo Soldier" : "Onigumo Shogun");
        EXPECT_TRUE(landing.contains(landed[i]->getOrigin()));
        ASSERT_NE(landed[i]->getAI(), nullptr);
        EXPECT_EQ(landed[i]->getAI()->getGoalArea().min, Pos3D(21, 32, 1));
        EXPECT_EQ(landed[i]->getAI()->getGoalArea().max, Pos3D(58, 58, 1));
    }
    EXPECT_EQ(spawnsOf(kFlash), 5);
    EXPECT_EQ(hooks.spawns.back().cell, landed.back()->getOrigin());
    // The view is set once for the whole clan, to the top level of the unit that landed last.
    EXPECT_THAT(callsOf("setZView"), ElementsAre("setZView " + std::to_string(landed.back()->getTopLevel())));
    EXPECT_EQ(battle().clanBannerTime, gameTime);
    // No breach, no clan.
    resetCalls();
    // A round of -1 means that there was no breach. Round 3 is chosen because -1 + 4 = 3: if the
    // negative value were used in the sum, a second clan would land here.
    battle().breachRound = -1;
    turnOf(4, 3);
    game().runRoundEvents();
    EXPECT_EQ(clan().size(), 5u);
}

// A clan unit with no free place used to stay in the battle standing nowhere, on no side, and the
// view followed it.
TEST_F(ClanLandingTest, AClanUnitWithNoFreePlaceIsRemoved) {
    // The walls must be in cellKeys before the battle is built, or the box would be open and the
    // leader would find room.
    narrowLandingBox();
    setUpMode(GAME_AREA51);
    battle().breachRound = 1;
    turnOf(4, 5);
    // Counted after the set-up and before the landing, so the difference is what the event alone
    // left behind.
    const size_t unitsBefore = unitCount();
    game().runRoundEvents();
    const std::vector<Handle<Entity>> landed = clan();
    ASSERT_EQ(landed.size(), 4u);
    for (Handle<Entity> h : landed) EXPECT_EQ(h->getData()->tag, "Onigumo Soldier");
    // A difference of five would mean that the leader was still in the entity manager although it
    // is on no side.
    EXPECT_EQ(unitCount(), unitsBefore + 4) << "the leader is gone";
    EXPECT_THAT(entriesAt(LOG_WARNING),
                Contains(::testing::HasSubstr("of the landing clan; it does not land")));
    EXPECT_THAT(callsOf("setZView"), ElementsAre("setZView " + std::to_string(landed.back()->getTopLevel())))
        << "the view follows the last unit placed";
    EXPECT_EQ(spawnsOf(kFlash), 4);
}

// ---- Exodus.

class ExodusEventTest : public RoundEventTest {
protected:
    void SetUp() override {
        RoundEventTest::SetUp();
        setUpMode(GAME_EXODUS);
        // An area is 12 by 12 cells here, so the map of 60 by 60 holds five by five of them. The
        // zone (4,1) covers the columns from (48,12) to (59,23).
        battle().exodusEvacArea = Pos2D(4, 1);
        battle().exodusAreaTypes.create(5, 5, 0);
        // The two types that a call may not come from are each given to one area away from the
        // zone, so that each rule is tested on its own.
        battle().exodusAreaTypes.at(0, 0) = 3;
        battle().exodusAreaTypes.at(1, 4) = 4;
    }
    /// The areas a call may come from: not next to the zone, of no type 3 or 4.
    std::set<std::string> allowedAreas() const {
        // The zone and its neighbours take x 3 to 4 and y 0 to 2, six areas. With the two of type
        // 3 and 4 gone as well, 17 of the 25 remain.
        std::set<std::string> out;
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                if (!(x >= 3 && y <= 2) && !(x == 0 && y == 0) && !(x == 1 && y == 4))
                    out.insert(coordText(x, y));
        return out;
    }
    std::vector<std::string> callAreas() const {
        std::vector<std::string> out;
        for (const std::string& call : callsOf("spawnCivilianExodus "))
            out.push_back(call.substr(call.rfind(' ') + 1));
        return out;
    }
};

// All twenty rounds are played, each first on the aliens' turn and then on the player's, so that
// an event in the wrong round or on the wrong side is caught.
TEST_F(ExodusEventTest, DistressCallsInRoundsSixAndTwelveAndTheRetreatInFifteen) {
    const std::set<std::string> allowed = allowedAreas();
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        resetCalls();
        step();
        turnOf(1, round);
        game().runRoundEvents();
        EXPECT_THAT(callAreas(), IsEmpty()) << "only at the player's turn";
        turnOf(0, round);
        EXPECT_FALSE(game().runRoundEvents());
        const std::vector<std::string> areas = callAreas();
        if (round == 6 || round == 12) {
            ASSERT_EQ(areas.size(), 10u);
            // The ten civilians of one call all come from the same area, so the area is drawn once
            // for the call.
            EXPECT_EQ(std::count(areas.begin(), areas.end(), areas[0]), 10);
            EXPECT_TRUE(allowed.count(areas[0])) << areas[0];
            // The area reads "(x,y)", so its digits stand at places 1 and 3. This works while both
            // numbers have one digit, as they do in a grid of five.
            const int ax = areas[0][1] - '0', ay = areas[0][3] - '0';
            EXPECT_EQ(columnsOf("Distress_Call"), squareOf(ax * 12, ay * 12, 12));
            EXPECT_EQ(battle().distressBannerTime, gameTime);
        } else if (round == 15) {
            EXPECT_THAT(areas, IsEmpty());
            EXPECT_EQ(columnsOf("Distress_Call"), squareOf(48, 12, 12)) << "the evacuation zone";
            EXPECT_EQ(battle().retreatBannerTime, gameTime);
        } else {
            EXPECT_THAT(areas, IsEmpty());
            EXPECT_THAT(columnsOf("Distress_Call"), IsEmpty());
        }
    }
    // The retreat in round 15 highlights its area with the same particle but does not count as a
    // call sent.
    EXPECT_EQ(battle().distressCallsSent, 2);
}

TEST_F(ExodusEventTest, AreasInViewAreAvoidedWhileOthersRemain) {
    // A view count above 0 means that the player sees the cell. One seen corner is enough to put a
    // whole area in view: for the area (0,1) the cell marked below is (11,12).
    Faction& player = *battle().getFaction(0);
    // Every allowed area but (2,3) has a corner in view.
    for (const std::string& area : allowedAreas())
        if (area != "(2,3)")
            player.getViewCounts().at((area[1] - '0') * 12 + 11, (area[3] - '0') * 12, 0) = 1;
    turnOf(0, 6);
    game().runRoundEvents();
    // With a single unseen area left the draw has no choice, so the result does not depend on the
    // seed.
    EXPECT_EQ(callAreas(), std::vector<std::string>(10, "(2,3)"));

    // All in view: the call comes from any allowed area all the same.
    player.getViewCounts().at(2 * 12, 3 * 12 + 11, 0) = 1;
    resetCalls();
    // Round 12 is when the second call is due; the first has already been sent.
    turnOf(0, 12);
    game().runRoundEvents();
    ASSERT_EQ(callAreas().size(), 10u);
    EXPECT_TRUE(allowedAreas().count(callAreas()[0]));
}

TEST_F(ExodusEventTest, NoAllowedAreaLogsAnErrorAndTriesAgainNextTurn) {
    // Type 3 on the whole map rules out each area, whatever its place or view.
    battle().exodusAreaTypes.fill(3);
    turnOf(0, 6);
    game().runRoundEvents();
    EXPECT_THAT(callAreas(), IsEmpty());
    EXPECT_THAT(entriesAt(LOG_ERROR), ElementsAre("Somehow absolutely no okay areas... | BS::update()"));
    EXPECT_EQ(battle().distressCallsSent, 0);
    battle().exodusAreaTypes.fill(0);
    // Round 7 has no call of its own. The call comes now because the one due since round 6 was
    // never counted as sent, so the counter, not the round number alone, decides.
    turnOf(0, 7);
    game().runRoundEvents();
    EXPECT_EQ(callAreas().size(), 10u);
    EXPECT_EQ(battle().distressCallsSent, 1);
}

TEST_F(ExodusEventTest, TheAlienWaveLandsAtTheAliensTurnInRoundFourteen) {
    // The rounds next to 14 are tried on the aliens' turn, and 14 itself on the player's; none of
    // the three may bring the wave.
    for (int round : {13, 15}) {
        turnOf(1, round);
        game().runRoundEvents();
    }
    turnOf(0, 14);
    game().runRoundEvents();
    EXPECT_THAT(callsOf("spawnAlienExodus"), IsEmpty());
    turnOf(1, 14);
    EXPECT_FALSE(game().runRoundEvents());
    std::vector<std::string> expected;
    // 12 units of class 0, then 8 of class 1, then 16 of class 2: 36 in all. The order counts, as
    // the whole list is compared.
    for (const auto& [unitClass, count] : {std::pair(0, 12), std::pair(1, 8), std::pair(2, 16)})
        expected.insert(expected.end(), count, "spawnAlienExodus " + std::to_string(unitClass));
    EXPECT_EQ(callsOf("spawnAlienExodus"), expected);
    EXPECT_EQ(spawnsOf(kTeleport), 36);
}

// ---- Cataclysm.

class CataclysmEventTest : public RoundEventTest {
protected:
    void SetUp() override {
        RoundEventTest::SetUp();
        setUpMode(GAME_CATACLYSM);
        // An area is ten by ten cells, six by six of them. The inner areas keep type 0, which
        // would do for a zone, so a draw that forgot to ask for the map's edge would pick one of
        // them.
        battle().cataclysmAreaTypes.create(6, 6, 0);
        // The edge areas a zone may lie in: (1,0) and (2,5); the others are of types above 6.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y)
                if ((x == 0 || y == 0 || x == 5 || y == 5) && !(x == 1 && y == 0) && !(x == 2 && y == 5))
                    battle().cataclysmAreaTypes.at(x, y) = 7;
        // The turns are set after the battle is built, because the set-up reads the scenario file
        // into these same settings.
        evacATurn = 4;
        evacBTurn = 8;
    }
    /// A police unit with an AI of its own; the sergeant bears the scenario's name.
    Handle<Entity> police(const Pos3D& at, bool sergeant) {
        // The sergeant is known by name alone, so it gets a record of its own with the scenario's
        // name and the race of the plain unit.
        const EntityData* kind = sergeant ? entity("Sarge", scenarioSergeantName, greyKind->race) : greyKind;
        const Handle<Entity> h = stand(10, at, kind);
        // The AI starts as AI_STATIC, so a later change to AI_AGG can only come from the event.
        h->setAI(std::make_unique<EntityAI>(h, AI_STATIC, true));
        return h;
    }
    // Three cells at each corner of a ten by ten zone, forming an angle. The order is fixed, since
    // the test compares the list as it stands.
    static std::vector<std::string> cornersOf(int x0, int y0) {
        std::vector<std::string> out;
        for (auto [dx, dy] : {std::pair(0, 0),
                              {1, 0},
                              {0, 1},
                              {8, 0},
                              {9, 0},
                              {9, 1},
                              {0, 8},
                              {0, 9},
                              {1, 9},
                              {8, 9},
                              {9, 9},
                              {9, 8}})
            out.push_back(coordText(x0 + dx, y0 + dy));
        return out;
    }
};

// The nuke returns from the step; the second pass used to post the round's messages again and
// restart their banner.
TEST_F(CataclysmEventTest, MessagesArePostedOnceWhenTheNukeRepeatsTheStep) {
    item("Tactical Nuke", ITEM_WE)->projectileParticle = kNukeFlight;
    // Two messages belong to round 3, one of them with the banner flag, and one to round 4 without
    // it.
    scenarioMessages = {{3, true, "Incoming"}, {3, false, "Brace"}, {4, false, "Later"}};
    nukeTurn = 3;
    turnOf(0, 3);
    step();
    EXPECT_TRUE(game().runRoundEvents()) << "the strike pauses the step";
    // The time is kept here, so that later checks can tell whether the banner was started again.
    const int32_t banner = gameTime;
    ASSERT_EQ(hooks.combat.size(), 2u);
    EXPECT_EQ(hooks.combat[0].index, 121);
    EXPECT_EQ(hooks.combat[0].t1, "Incoming");
    EXPECT_EQ(hooks.combat[1].t1, "Brace");
    EXPECT_EQ(battle().messageBannerTime, banner);
    ASSERT_EQ(hooks.spawns.size(), 1u);
    const FakeHooks::ParticleSpawn& flight = hooks.spawns[0];
    EXPECT_EQ(flight.templateIndex, kNukeFlight);
    // The flight starts above the east edge, one level higher than this two-level map has, and
    // ends in the middle of the ground level.
    EXPECT_EQ(flight.cell, Pos3D(59, 30, 3));
    EXPECT_EQ(flight.endCell, Pos3D(30, 30, 0));
    EXPECT_EQ(flight.sub, Pos3D(4, 4, 4));
    EXPECT_EQ(flight.endSub, Pos3D(4, 4, 4));
    ASSERT_NE(flight.data, nullptr);
    EXPECT_EQ(flight.data->attackMode, ATTACK_MODE_AIMED);
    // The strike belongs to no unit, so whatever handles its particle must cope with a null
    // shooter.
    EXPECT_TRUE(flight.data->shooter.isNull());
    EXPECT_TRUE(battle().isNukeLaunched());

    // Time must move on here; otherwise a message posted a second time would give the same banner
    // time and go unseen.
    step(10);
    EXPECT_FALSE(game().runRoundEvents()) << "the pass after the strike goes on";
    EXPECT_EQ(hooks.combat.size(), 2u);
    EXPECT_EQ(battle().messageBannerTime, banner);
    EXPECT_EQ(hooks.spawns.size(), 1u) << "one strike";

    turnOf(0, 4);
    game().runRoundEvents();
    ASSERT_EQ(hooks.combat.size(), 3u);
    EXPECT_EQ(hooks.combat[2].t1, "Later");
    EXPECT_EQ(battle().messageBannerTime, banner) << "no banner without the flag";
}

// The item record is left out on purpose. The strike still counts as launched and still pauses the
// step, so the error is logged once instead of on each later pass.
TEST_F(CataclysmEventTest, WithoutTheNukeRecordThereIsNoStrike) {
    nukeTurn = 3;
    turnOf(0, 3);
    EXPECT_TRUE(game().runRoundEvents());
    EXPECT_TRUE(battle().isNukeLaunched());
    EXPECT_THAT(hooks.spawns, IsEmpty());
    EXPECT_THAT(entriesAt(LOG_ERROR), ElementsAre("Object not found: Tactical Nuke | getCompendiumObject()"));
}

TEST_F(CataclysmEventTest, TheTwoZonesDifferAndTheirCellsAddUp) {
    const Handle<Entity> constable = police(Pos3D(21, 20, 0), false);
    const Handle<Entity> sergeant = police(Pos3D(20, 20, 0), true);
    // The sergeant is picked out by this name, so the checks on its AI below mean something only
    // if the name is right.
    ASSERT_EQ(sergeant->getName(), scenarioSergeantName);
    turnOf(0, 4);
    EXPECT_FALSE(game().runRoundEvents());
    // Either candidate may be drawn. The rest of the test works from the one that was, so it needs
    // no fixed seed.
    const Pos2D first = battle().cataclysmEvacArea;
    ASSERT_TRUE(first == Pos2D(1, 0) || first == Pos2D(2, 5)) << first.x << "," << first.y;
    EXPECT_EQ(columnsOf("Distress_Call"), squareOf(first.x * 10, first.y * 10, 10));
    EXPECT_EQ(columnsOf("Evac_Highlight"), cornersOf(first.x * 10, first.y * 10));
    EXPECT_TRUE(battle().evacAnnounced);
    ASSERT_EQ(battle().cataclysmEvacCells.size(), 10u);
    // (1,0) lies on the north edge, (2,5) on the south edge.
    const int edgeY = first.y == 0 ? 0 : 59;
    for (const Pos3D& p : battle().cataclysmEvacCells) EXPECT_EQ(p.y, edgeY);
    EXPECT_EQ(sergeant->getAI()->getType(), AI_STATIC) << "the sergeant waits for the second zone";

    resetCalls();
    for (int round = 5; round < 8; ++round) {
        turnOf(0, round);
        game().runRoundEvents();
    }
    EXPECT_THAT(hooks.calls, IsEmpty()) << "nothing between the zones";

    turnOf(0, 8);
    game().runRoundEvents();
    const Pos2D second = battle().cataclysmEvacArea;
    // There are just two candidates, and the first zone's area is not taken again, so this must be
    // the other one.
    EXPECT_FALSE(second == first);
    EXPECT_EQ(battle().cataclysmEvacCells.size(), 20u) << "both zones' cells stay";
    // The first zone's highlight is removed before the new corners are drawn; its cells stay valid
    // all the same.
    EXPECT_THAT(callsOf("killMapParticleGroup"), ElementsAre("killMapParticleGroup evac"));
    EXPECT_EQ(columnsOf("Evac_Highlight"), cornersOf(second.x * 10, second.y * 10));
    ASSERT_NE(sergeant->getAI(), nullptr);
    EXPECT_EQ(sergeant->getAI()->getType(), AI_AGG);
    // The goal is the whole zone on the ground level. For (2,5) it runs from (20,50,0) to
    // (29,59,0).
    EXPECT_EQ(sergeant->getAI()->getGoalArea().min, Pos3D(second.x * 10, second.y * 10, 0));
    EXPECT_EQ(sergeant->getAI()->getGoalArea().max, Pos3D(second.x * 10 + 9, second.y * 10 + 9, 0));
    EXPECT_EQ(constable->getAI()->getType(), AI_STATIC);
}

TEST_F(CataclysmEventTest, ZoneCellsLieOnTheOuterEdge) {
    // The corner areas show which edge wins when an area touches two: (0,0) gets its cells along x
    // = 0 and (5,5) along x = 59, so the west and east edges go before the north and south ones.
    const struct {
        Pos2D area;
        Pos3D first, last;
    } cases[] = {
        {Pos2D(0, 3), Pos3D(0, 30, 0), Pos3D(0, 39, 0)},   {Pos2D(0, 0), Pos3D(0, 0, 0), Pos3D(0, 9, 0)},
        {Pos2D(3, 0), Pos3D(30, 0, 0), Pos3D(39, 0, 0)},   {Pos2D(5, 2), Pos3D(59, 20, 0), Pos3D(59, 29, 0)},
        {Pos2D(5, 5), Pos3D(59, 50, 0), Pos3D(59, 59, 0)}, {Pos2D(2, 5), Pos3D(20, 59, 0), Pos3D(29, 59, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(coordText(c.area.x, c.area.y));
        // A single area qualifies in each case, with type 6, the highest type allowed, while the
        // others have 7. The draw is thus fixed, and the limit is tested with it.
        battle().cataclysmAreaTypes.fill(7);
        battle().cataclysmAreaTypes.at(c.area) = 6;
        // The cells of successive zones add up, so the last case's ten must go before the next ten
        // are counted.
        battle().cataclysmEvacCells.clear();
        turnOf(0, 4);
        game().runRoundEvents();
        ASSERT_EQ(battle().cataclysmEvacCells.size(), 10u);
        EXPECT_EQ(battle().cataclysmEvacCells.front(), c.first);
        EXPECT_EQ(battle().cataclysmEvacCells.back(), c.last);
    }
}

// With no candidate left the zone used to be drawn from an empty list.
TEST_F(CataclysmEventTest, NoEdgeAreaLeftLogsAnErrorAndSkipsTheZone) {
    const Handle<Entity> sergeant = police(Pos3D(20, 20, 0), true);
    battle().cataclysmAreaTypes.fill(9);
    turnOf(0, 4);
    game().runRoundEvents();
    // The default position stands for no zone at all.
    EXPECT_EQ(battle().cataclysmEvacArea, Pos2D());
    EXPECT_THAT(battle().cataclysmEvacCells, IsEmpty());
    EXPECT_THAT(hooks.calls, IsEmpty()) << "no particles, no highlight";
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("No edge area is left for the evacuation zone in round 4 | BS::update()"));

    // Only the first zone's area qualifies at the second: the first zone stays as it was.
    battle().cataclysmAreaTypes.at(1, 0) = 0;
    // The same turn is run again. The failed attempt did not use up the first zone, so it is set
    // now that an area qualifies.
    game().runRoundEvents();
    ASSERT_EQ(battle().cataclysmEvacArea, Pos2D(1, 0));
    resetCalls();
    turnOf(0, 8);
    game().runRoundEvents();
    EXPECT_EQ(battle().cataclysmEvacArea, Pos2D(1, 0));
    EXPECT_EQ(battle().cataclysmEvacCells.size(), 10u);
    EXPECT_THAT(hooks.calls, IsEmpty());
    EXPECT_TRUE(battle().evacAnnounced) << "the zone shown stays shown";
    EXPECT_EQ(sergeant->getAI()->getType(), AI_STATIC) << "no goal for the sergeant";
    // One error for each zone that could not be placed, in round 4 and in round 8.
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 2u);
}

TEST_F(CataclysmEventTest, OtherSidesTurnsHaveNoEvents) {
    scenarioMessages = {{4, true, "x"}};
    // Round 4 has both a message and the first zone due, so silence here comes from the side
    // alone.
    turnOf(1, 4);
    EXPECT_FALSE(game().runRoundEvents());
    EXPECT_THAT(hooks.calls, IsEmpty());
    EXPECT_THAT(hooks.combat, IsEmpty());
}

}  // namespace
