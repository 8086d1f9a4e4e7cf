// Fire and smoke levels of cells and props, and what they and props take from a view ray.

#include <gtest/gtest.h>

#include "world_map_fixture.h"

class LevelsTest : public WorldMapTest {};

TEST_F(LevelsTest, DenseSmokeComingOrGoingChangesSight) {
    struct Case {
        int from, delta, to;
        bool sight;
    };
    // Sight changes only when the level crosses 3, in either direction: 2 to 3 and 3 to 2 set the
    // flag, 3 to 15 does not. Levels are held between 0 and 15, so 15 + 5 stays 15 and 1 - 4 ends
    // at 0.
    const Case cases[] = {
        {2, 1, 3, true}, {3, 12, 15, false}, {15, 5, 15, false}, {3, -1, 2, true}, {1, -4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.delta);
        Cell cell(map->floor);
        cell.modSmokeLevel(c.from);
        // Reaching the starting level may already have set the flag, as with 3, so it is cleared
        // before the change under test.
        battle().sightDirty = false;
        cell.modSmokeLevel(c.delta);
        EXPECT_EQ(cell.getSmokeLevel(), c.to);
        EXPECT_EQ(battle().sightDirty, c.sight);
    }
    Cell cell(map->floor);
    cell.modSmokeLevel(3);
    battle().sightDirty = false;
    cell.clearSmoke();
    EXPECT_EQ(cell.getSmokeLevel(), 0);
    EXPECT_TRUE(battle().sightDirty);
}

TEST_F(LevelsTest, FireNeverGoesBelowZeroAndStartingClearsSmoke) {
    Cell cell(map->floor);
    cell.modFireLevel(3);
    // Smoke is added after the fire, since a fire that starts would clear it.
    cell.modSmokeLevel(6);
    battle().fireLightDirty = false;
    cell.modFireLevel(-10);
    EXPECT_EQ(cell.getFireLevel(), 0);
    EXPECT_TRUE(battle().fireLightDirty);
    // Putting a fire out leaves the smoke alone; only a start removes it.
    EXPECT_EQ(cell.getSmokeLevel(), 6);

    battle().fireLightDirty = battle().sightDirty = false;
    cell.modFireLevel(2);
    EXPECT_TRUE(battle().fireLightDirty);
    EXPECT_EQ(cell.getSmokeLevel(), 0);
    EXPECT_TRUE(battle().sightDirty);  // the dense smoke went with it

    battle().fireLightDirty = false;
    cell.modFireLevel(1);  // still burning: the fire light stays as it is
    EXPECT_FALSE(battle().fireLightDirty);
    cell.extinguish();
    EXPECT_EQ(cell.getFireLevel(), 0);
    EXPECT_TRUE(battle().fireLightDirty);
    battle().fireLightDirty = false;
    cell.extinguish();
    // With no fire to put out, the fire light needs no new calculation.
    EXPECT_FALSE(battle().fireLightDirty);
}

TEST_F(LevelsTest, BurningAndTheFireLoopCountTheCellAndItsProp) {
    map->build({{"+"}});
    Cell& cell = TestBattleMap::cellAt(0, 0, 0);
    Prop* door = TestBattleMap::propAt(0, 0, 0);
    EXPECT_FALSE(cell.isBurning());
    door->modFireLevel(3);
    // The cell itself has no fire yet; the burning door is enough.
    EXPECT_TRUE(cell.isBurning());
    cell.modFireLevel(2);
    // Both fires are added and multiplied by the argument: (2 + 3) x 4 = 20. Once the door's fire
    // is cut to 0, 2 x 4 = 8 remains.
    EXPECT_EQ(cell.getFireSoundWeight(4), 20);
    door->modFireLevel(-5);
    EXPECT_EQ(door->getFireLevel(), 0);
    EXPECT_EQ(cell.getFireSoundWeight(4), 8);
}

TEST_F(LevelsTest, ViewRaysLoseToDenseSmokeAndToPropsNotLookedOver) {
    PropData& hedge = addTestPropType("Hedge", 'h', map->stone);
    hedge.height = 4;
    hedge.viewAttenuation = 10;
    map->define('h', map->floor, &hedge);
    map->build({{".h+"}});
    struct Case {
        const char* name;
        int x, smoke, eyeHeight, eyeLevel, cellLevel;
        float w;
        int left;  ///< of a budget of 100
    };
    // Smoke costs a third of its level, rounded down: 9 takes 3 and 2 takes nothing. A prop costs
    // its attenuation times `w`, unless the eye is higher than the prop and the cell is not on a
    // level above the eye. The cut applies to what is left: 100 - 10 x 1.45 = 85.5 becomes 85.
    // Smoke 6 and the hedge together take 2 + 10.
    const Case cases[] = {
        {"smoke 9", 0, 9, 6, 0, 0, 1.0f, 97},
        {"smoke 2", 0, 2, 6, 0, 0, 1.0f, 100},
        {"over a low prop on its level", 1, 0, 6, 0, 0, 1.0f, 100},
        {"over a low prop below", 1, 0, 6, 1, 0, 1.0f, 100},
        {"a low prop on a higher level", 1, 0, 6, 0, 1, 1.0f, 90},
        {"an eye no higher than the prop", 1, 0, 4, 0, 0, 1.0f, 90},
        {"a long step, cut towards zero", 1, 0, 2, 0, 0, 1.45f, 85},
        {"smoke and prop", 1, 6, 2, 0, 0, 1.0f, 88},
        {"a closed door", 2, 0, 2, 0, 0, 0.5f, 85},
    };
    map->door->viewAttenuation = 30;
    map->door->height = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cell& cell = TestBattleMap::cellAt(c.x, 0, 0);
        // Rows share cells, so smoke from an earlier row has to go first.
        cell.clearSmoke();
        cell.modSmokeLevel(c.smoke);
        int budget = 100;
        cell.attenuateView(budget, c.w, c.eyeHeight, c.eyeLevel, c.cellLevel);
        EXPECT_EQ(budget, c.left);
    }
    TestBattleMap::propAt(2, 0, 0)->setOpenLook();
    int budget = 100;
    TestBattleMap::cellAt(2, 0, 0).attenuateView(budget, 1.0f, 2, 0, 0);
    // The same door cost 15 at half the step length when closed; with its open look it costs
    // nothing.
    EXPECT_EQ(budget, 100);
}
