#include <string>
#include <vector>

#include "destruction_fixture.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "world/traits/ability_types.h"

class SupportTest : public DestructionTest {
protected:
    void SetUp() override {
        DestructionTest::SetUp();
        // Walls hold up only the cell straight above them.
        brick->verticalSupport = 1;
        map->define('C', map->empty, crate);
    }
    /// The map, its links recorded and counted as the map builder does.
    void build(const std::vector<std::vector<std::string>>& layers) {
        map->build(layers);
        TestBattleMap::linkSupport();
    }
    static std::string tag(int x, int y, int z) { return TestBattleMap::cellAt(x, y, z).getTag(); }
    /// The first draw of randInt(1, s) after seeding.
    static int firstRoll(int seed, int s) {
        randomGen.seed(seed);
        return randomGen.randInt(1.0f, static_cast<float>(s));
    }
};

TEST_F(SupportTest, AFloorHeldOnlyByTheWallBelowCollapsesWithIt) {
    brick->sideSupport = 0;
    map->floor->sideSupport = 0;
    build({{"b"}, {"."}});
    TestBattleMap::cellAt(0, 0, 0).takeDamage(0, DAMAGE_IM, true, false, 1);
    EXPECT_EQ(tag(0, 0, 0), "Ground");
    EXPECT_EQ(tag(0, 0, 1), "Empty");
}

TEST_F(SupportTest, ACellStandingOnTheCellBelowNeverCollapsesByChance) {
    // The middle floor of the upper level stands on a wall and has four sideways supporters.
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        randomGen.seed(seed);
        build({{" b ", "bbb", " b "}, {" . ", "...", " . "}});
        TestBattleMap::cellAt(0, 1, 1).takeDamage(0, DAMAGE_IM, true, false, 1);
        EXPECT_EQ(tag(1, 1, 1), "Floor");
    }
}

TEST_F(SupportTest, ALooseCellRollsAgainstItsStrengthThenNeedsARouteWithinItsReach) {
    // The middle floor hangs between four floors that stand on walls; one of them goes. With
    // S 100 it falls on a roll of at most (4 - 3) * 25, else the floor east of it holds it.
    map->floor->stability = 100;
    int fell = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const bool rollFails = firstRoll(seed, 100) <= 25;
        randomGen.seed(seed);
        build({{" b ", "b b", " b "}, {" . ", "...", " . "}});
        TestBattleMap::cellAt(0, 1, 1).takeDamage(0, DAMAGE_IM, true, false, 1);
        EXPECT_EQ(tag(1, 1, 1), rollFails ? "Empty" : "Floor");
        fell += rollFails;
    }
    EXPECT_GT(fell, 0);
    EXPECT_LT(fell, 12);
}

TEST_F(SupportTest, TheSidewaysRouteMustFitTheReach) {
    // The floor at (2, 1, 1) hangs between four floors; the one west of it is struck away. It
    // survives the roll, and a wall stands under a floor of its row east of it.
    struct Case {
        int strength;
        const char* row;    // level 1, y 1
        const char* under;  // level 0, y 1
        bool collapses;
    };
    const std::vector<Case> cases = {
        {49, "....", "b  b", true},     // R 1: the route to x 3 has 2 points
        {50, "....", "b  b", false},    // R 2: 2 points will do
        {50, ".....", "b   b", true},   // R 2: the route to x 4 has 3 points
        {75, ".....", "b   b", false},  // R 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strength) + " " + c.row);
        map->floor->stability = c.strength;
        int seed = 1;
        while (firstRoll(seed, c.strength) <= 25) ++seed;
        randomGen.seed(seed);
        build({{"     ", c.under, "     "}, {"  .  ", c.row, "  .  "}});
        TestBattleMap::cellAt(1, 1, 1).takeDamage(0, DAMAGE_IM, true, false, 1);
        EXPECT_EQ(tag(2, 1, 1), c.collapses ? "Empty" : "Floor");
    }
}

TEST_F(SupportTest, NothingCollapsesOnLevelZeroOrWithoutGravity) {
    build({{"..."}});
    TestBattleMap::cellAt(0, 0, 0).takeDamage(0, DAMAGE_IM, true, false, 1);
    EXPECT_EQ(TestBattleMap::dumpLevel(0), "g..\n");

    battle().gravityOn = false;
    build({{"b.."}, {"..."}});
    TestBattleMap::cellAt(0, 0, 0).takeDamage(0, DAMAGE_IM, true, false, 1);
    EXPECT_EQ(tag(0, 0, 1), "Floor");
    // A prop over a floor shot away keeps hanging.
    build({{"..."}, {".c."}});
    TestBattleMap::cellAt(1, 0, 1).takeDamage(0, DAMAGE_IM, true, false, 1);
    EXPECT_EQ(tag(1, 0, 1), "Empty");
    EXPECT_NE(TestBattleMap::propAt(1, 0, 1), nullptr);
    EXPECT_FALSE(battle().hasStateOfKind(STATE_PROP_FALL));
}

// A prop made after the map was built counts no supporters; the roll divided by that count.
TEST_F(SupportTest, CollapseTestOfAPropCountedWithoutSupportersSkipsTheRoll) {
    PropData& beam = addTestPropType("Beam", 'm', map->stone);
    beam.sideSupport = 1;
    beam.integrity = 5;
    beam.stability = 100;
    map->define('m', map->floor, &beam);
    build({{"...", "..."}, {"mmm", "..."}});
    // The middle beam moves away and a new one takes its place: the beams beside it still link
    // to the cell, and the new one was never counted.
    TestBattleMap::propAt(1, 0, 1)->moveToCell(Pos3D(1, 1, 1));
    const Handle<Prop> late = WorldFactories::createProp(&beam);
    late->setPos(1, 0, 1);
    TestBattleMap::cellAt(1, 0, 1).setProp(late);
    ASSERT_EQ(late->getLinkedCount(), 0);
    TestBattleMap::propAt(0, 0, 1)->takeDamage(5, DAMAGE_AP, false, false, 1);
    // Nothing under it to reach: it comes down rather than dividing by zero.
    EXPECT_EQ(late.get(), nullptr);
}

TEST_F(SupportTest, APropFallsALevelEvery400MsWhenSeenAnd100WhenNot) {
    for (bool seen : {true, false}) {
        SCOPED_TRACE(seen);
        hooks.seesAll = seen;
        build({{"..."}, {"   "}, {" C "}});
        const Handle<Prop> crateHandle = TestBattleMap::cellAt(1, 0, 2).getProp();
        SPropFall fall(crateHandle);
        const int delay = seen ? 400 : 100;
        int updates = 0;
        while (crateHandle->getPos().z == 2 && updates < 100) {
            fall.update();
            ++updates;
        }
        EXPECT_EQ(updates, (delay + frameStep - 1) / frameStep);
        while (!fall.update()) ++updates;
        EXPECT_EQ(crateHandle->getPos(), Pos3D(1, 0, 0));
        EXPECT_EQ(fall.levels, 2);
    }
}

TEST_F(SupportTest, AFallingPropCrushesALighterOneAndIsCrushedByAHeavierOne) {
    PropData& anvil = addTestPropType("Anvil", 'a', map->stone);
    anvil.weight = 100;
    anvil.passable = false;
    anvil.integrity = -1;
    crate->weight = 10;
    map->define('a', map->empty, &anvil);
    map->define('A', map->floor, &anvil);
    // The prop below has no free neighbour: walls all round.
    build({{"###", "#c#", "###"}, {"###", "#a#", "###"}});
    EXPECT_TRUE(TestBattleMap::propAt(1, 1, 1)->fall(1));
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 0)->getTag(), "Anvil");
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 1), nullptr);

    build({{"###", "#A#", "###"}, {"###", "#C#", "###"}});
    EXPECT_TRUE(TestBattleMap::propAt(1, 1, 1)->fall(1));
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 0)->getTag(), "Anvil");
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 1), nullptr);
}

TEST_F(SupportTest, APropOnLevelZeroStopsFalling) {
    build({{".c."}});
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 0)->fall(1));
    const std::vector<std::string> notices = entriesAt(LOG_NOTICE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("should not be falling from ground"), std::string::npos);
    EXPECT_NE(TestBattleMap::propAt(1, 0, 0), nullptr);
}

// The fall went on with its prop after the PROP_FELL abilities, which may have crushed it.
TEST_F(SupportTest, APropCrushedByItsOwnLandingAbilityEndsItsFall) {
    crate->specialAbilities = {hooks.addAbility("Brittle", SA_TRIGGER_PROP_FELL)};
    build({{"..."}, {" C "}});
    onTrigger([](int type, Prop* prop, Item*) {
        if (type == SA_TRIGGER_PROP_FELL && prop) prop->crush(true, 0);
    });
    const Handle<Prop> falling = TestBattleMap::cellAt(1, 0, 1).getProp();
    EXPECT_TRUE(falling->fall(1));
    EXPECT_EQ(falling.get(), nullptr);
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 0).getProp().get(), nullptr);
}
