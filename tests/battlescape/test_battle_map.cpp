// The text-layer maps of the tests under the battle layer's own battle.

#include <gtest/gtest.h>

#include "battlescape/battle.h"
#include "support/battle_map.h"
#include "support/world_fixture.h"

namespace {

class BattleMapTest : public WorldTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }
};

TEST_F(BattleMapTest, LevelsDumpAsTheyWereDrawn) {
    newBattle();
    TestBattleMap map;
    // A row's index is y and a character's place in it is x, so the plus in row 1, place 3 of the
    // ground is the closed door expected at (3,1,0). The blank in the upper level gives an empty
    // cell at (2,1,1).
    const std::vector<std::string> ground = {"#####", "#..+#", "#####"}, upper = {".....", ".   .", "....."};
    // Levels are passed from 0 upward; the size of 5 by 3 by 2 comes from the text alone.
    map.build({ground, upper});
    EXPECT_EQ(cellMap.getSizeX(), 5);
    EXPECT_EQ(cellMap.getSizeY(), 3);
    EXPECT_EQ(cellMap.getSizeZ(), 2);
    EXPECT_EQ(TestBattleMap::dumpLevel(0), "#####\n#..+#\n#####\n");
    EXPECT_EQ(TestBattleMap::dumpLevel(1), ".....\n.   .\n.....\n");
    EXPECT_TRUE(TestBattleMap::cellAt(3, 1, 0).hasClosedDoor());
    EXPECT_EQ(TestBattleMap::cellAt(3, 1, 0).getPos(), Pos3D(3, 1, 0));
    EXPECT_EQ(TestBattleMap::propAt(3, 1, 0)->getPos(), Pos3D(3, 1, 0));
    EXPECT_TRUE(TestBattleMap::cellAt(2, 1, 1).isEmpty());
}

}  // namespace
