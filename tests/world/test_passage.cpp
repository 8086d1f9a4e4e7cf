// Whether and at what cost a unit enters a cell, with or without a prop in it.

#include <gtest/gtest.h>

#include "world_map_fixture.h"

namespace {

struct PassageCase {
    const char* name;
    char key;  ///< the legend character of the one cell
    bool smashing;
    int strength;
    bool pathBlocked;
    bool passes;
    int cellCost;  ///< checked only when the cell passes
    int propCost;  ///< the prop's own share; -1 without a prop
};

// Rock: an impassable cell of move cost 6 that breaks at ST 30. Crate: a closed prop of move cost
// 3 on a floor (move cost 4) that breaks at ST 30. The door is closed.
const PassageCase kPassage[] = {
    {"closed door passes", '+', false, 0, false, true, 4 + 2, 2},
    {"open floor", '.', false, 0, false, true, 4, -1},
    {"floor marked by a walk", '.', false, 0, true, false, 0, -1},
    {"rock, walking", 'R', false, 250, false, false, 0, -1},
    {"rock, smashing ST 29", 'R', true, 29, false, false, 0, -1},
    {"rock, smashing ST 30", 'R', true, 30, false, true, 6 + 15, -1},
    {"rock, smashing ST 80", 'R', true, 80, false, true, 6 + 10, -1},
    {"rock, smashing ST 250", 'R', true, 250, false, true, 6, -1},
    {"unbreakable rock, smashing ST 1000", 'N', true, 1000, false, false, 0, -1},
    {"crate, walking", 'C', false, 250, false, false, 0, -1},
    {"crate, smashing ST 29", 'C', true, 29, false, false, 0, -1},
    {"crate, smashing at the threshold", 'C', true, 30, false, true, 4 + 3 + 15, 3 + 15},
    {"crate, smashing 9 above", 'C', true, 39, false, true, 4 + 3 + 15, 3 + 15},
    {"crate, smashing 10 above", 'C', true, 40, false, true, 4 + 3 + 14, 3 + 14},
    {"crate, smashing 150 above", 'C', true, 180, false, true, 4 + 3, 3},
    {"unbreakable crate, smashing ST 1000", 'K', true, 1000, false, false, 0, -1},
};

}  // namespace

class PassageTest : public WorldMapTest {
protected:
    void SetUp() override {
        WorldMapTest::SetUp();
        CellData& rock = addTestCellType("Rock", 'R', false, map->stone);
        rock.moveCost = 6;
        rock.smashThreshold = 30;
        CellData& hardRock = addTestCellType("Hard rock", 'N', false, map->stone);
        hardRock.smashThreshold = -1;
        PropData& crate = addTestPropType("Crate", 'c', map->stone);
        crate.passable = false;
        crate.moveCost = 3;
        crate.smashThreshold = 30;
        PropData& safe = addTestPropType("Safe", 'k', map->stone);
        safe.passable = false;
        safe.smashThreshold = -1;
        map->define('R', &rock);
        map->define('N', &hardRock);
        map->define('C', map->floor, &crate);
        map->define('K', map->floor, &safe);
    }
};

TEST_F(PassageTest, CellsAndPropsAsOneTable) {
    for (const PassageCase& c : kPassage) {
        SCOPED_TRACE(c.name);
        map->build({{std::string(1, c.key)}});
        Cell& cell = TestBattleMap::cellAt(0, 0, 0);
        if (c.pathBlocked) cell.setPathBlocked();
        const PassingUnit unit{c.smashing, c.strength};
        EXPECT_EQ(cell.isPassableFor(unit), c.passes);
        if (c.passes) {
            EXPECT_EQ(cell.getMoveCostFor(unit), c.cellCost);
        }
        if (const Prop* prop = cell.getProp().get()) {
            EXPECT_EQ(prop->isPassableFor(unit), c.passes);
            if (c.passes) {
                EXPECT_EQ(prop->getMoveCostFor(unit), c.propCost);
            }
        }
        cell.clearPathBlocked();
        clearWorldObjects();
    }
}

TEST_F(PassageTest, ObstacleFlagAndFreeSpots) {
    map->build({{"R.+CN"}});
    CellData& ledge = addTestCellType("Ledge", 'L', true, map->stone);
    ledge.blocksUpperBody = true;
    ledge.smashThreshold = 30;
    Cell cell(&ledge);
    EXPECT_TRUE(cell.blocksEntity(PassingUnit{false, 100}));
    EXPECT_TRUE(cell.blocksEntity(PassingUnit{true, 29}));
    EXPECT_FALSE(cell.blocksEntity(PassingUnit{true, 30}));
    EXPECT_FALSE(TestBattleMap::cellAt(1, 0, 0).blocksEntity(PassingUnit{false, 0}));

    // A free spot: passable with its prop (a closed door counts), no unit, not open air.
    const bool spots[] = {false, true, true, false, false};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(TestBattleMap::cellAt(x, 0, 0).isFreeSpot(false), spots[x]) << x;
    Cell air(map->empty);
    EXPECT_FALSE(air.isFreeSpot(false));
    EXPECT_TRUE(air.isFreeSpot(true));
}
