// The placement operations of the Cataclysm map: the rules an area is tested against at a slot
// or block (road, corner, edge, group core, repelled groups), the facings of each rotation type,
// the four sizes written into the grid, and the exclusion of areas sharing a tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cataclysm_fixture.h"

namespace {

using CataclysmPlacementTest = CataclysmTest;

bool has(const std::vector<Pos2D>& slots, int x, int y) {
    return std::find(slots.begin(), slots.end(), Pos2D(x, y)) != slots.end();
}

TEST_F(CataclysmPlacementTest, CornerEdgeAndRoadRulesPickTheBlocksTheyAllow) {
    load(joined({withParts({.tag = "Corner3", .size = "3X3_SW", .corner = "ALWAYS"}),
                 withParts({.tag = "Inner3", .size = "3X3_SW", .edge = "NEVER"}),
                 {{.tag = "Roadside", .road = "1"}}}));
    start();
    EXPECT_EQ(fitting(7, 3), (std::vector<Pos2D>{{0, 0}, {0, 3}, {3, 0}, {3, 3}}));
    EXPECT_EQ(fitting(16, 3), (std::vector<Pos2D>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    // Without roads the needs-road rule is not applied.
    EXPECT_EQ(fitting(25, 1).size(), 36u);
    map.roadCount = 1;
    fill({{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}});
    const std::vector<Pos2D> roadside = fitting(25, 1);
    EXPECT_EQ(roadside.size(), 12u);
    for (const Pos2D& s : roadside) EXPECT_TRUE(s.x == 2 || s.x == 4);
}

TEST_F(CataclysmPlacementTest, ABlockTouchingARoadOnlyAtTheThirdSlotOfASideHasNoRoad) {
    load(withParts({.tag = "Big", .size = "3X3_SW", .road = "1"}));
    start();
    map.roadCount = 1;
    // North of the block at (1, 1): only (3, 0), the third slot along its north side.
    fill({{3, 0}});
    EXPECT_FALSE(cataclysmTestBorderSlots(map, 1, 1, 3));
    EXPECT_FALSE(has(fitting(7, 3), 1, 1));
    fill({{2, 0}});
    EXPECT_TRUE(cataclysmTestBorderSlots(map, 1, 1, 3));
    // A 2 x 2 block looks at both slots of each side.
    EXPECT_TRUE(cataclysmTestBorderSlots(map, 2, 1, 2));
}

TEST_F(CataclysmPlacementTest, GroupMembersNeedTheirCoreAndRepelledGroupsStayApart) {
    load({{.tag = "Core1", .core = "1", .group = "g1"},
          {.tag = "Member1", .group = "g1"},
          {.tag = "Core2", .core = "1", .group = "g2", .repels = "g1"},
          {.tag = "Loner", .repels = "g1|g2"}});
    start();
    // A member is refused everywhere until its core stands beside it; a core needs no one.
    EXPECT_TRUE(fitting(8, 1).empty());
    EXPECT_EQ(fitting(7, 1).size(), 36u);
    fill({{2, 2}}, 7);
    EXPECT_EQ(fitting(8, 1), (std::vector<Pos2D>{{1, 2}, {2, 1}, {2, 3}, {3, 2}}));
    // Core2 repels g1: it is refused beside the g1 core ...
    const std::vector<Pos2D> core2 = fitting(9, 1);
    for (const Pos2D& s : {Pos2D(1, 2), Pos2D(2, 1), Pos2D(2, 3), Pos2D(3, 2)})
        EXPECT_FALSE(has(core2, s.x, s.y));
    EXPECT_TRUE(has(core2, 4, 2));
    // ... and a g1 part is refused beside Core2.
    fill({{4, 2}}, 9);
    EXPECT_FALSE(has(fitting(8, 1), 3, 2));
    EXPECT_TRUE(has(fitting(8, 1), 2, 1));
    // An area without a group stands beside anything that repels groups.
    EXPECT_TRUE(has(fitting(10, 1), 3, 2));
    EXPECT_TRUE(has(fitting(10, 1), 5, 2));
}

TEST_F(CataclysmPlacementTest, FacingsByRotationType) {
    load({{.tag = "Fixed", .rotation = "NONE"},
          {.tag = "Free", .rotation = "RANDOM"},
          {.tag = "Street", .rotation = "ROAD"},
          {.tag = "Broken", .rotation = "ERROR"},
          {.tag = "Middle", .rotation = "CENTER"},
          {.tag = "Core", .core = "1", .group = "g"},
          {.tag = "Faces", .group = "g", .rotation = "CORE"}});
    start();
    std::vector<int> f;
    const auto facings = [&](int area, int x, int y) {
        cataclysmGetFacings(map, area, x, y, f);
        std::sort(f.begin(), f.end());
        return f;
    };
    EXPECT_EQ(facings(7, 2, 2), (std::vector<int>{180}));
    EXPECT_EQ(facings(8, 2, 2), (std::vector<int>{0, 90, 180, 270}));
    // "ROAD" without roads turns as it likes.
    EXPECT_EQ(facings(9, 2, 2), (std::vector<int>{0, 90, 180, 270}));
    EXPECT_TRUE(facings(10, 2, 2).empty());
    EXPECT_EQ(facings(11, 1, 1), (std::vector<int>{90, 180}));
    EXPECT_EQ(facings(11, 4, 1), (std::vector<int>{180, 270}));
    map.roadCount = 1;
    // Roads at equal distance north and south: either facing.
    fill({{2, 1}, {2, 3}});
    EXPECT_EQ(facings(9, 2, 2), (std::vector<int>{0, 180}));
    // North stops looking at row 1: the road at (4, 0) is never seen, the one two columns
    // west is.
    fill({{4, 0}});
    EXPECT_EQ(facings(9, 4, 1), (std::vector<int>{270}));
    // A one-slot "CORE" area bordered by its core to the north and to the east.
    fill({{3, 3}, {4, 4}}, 12);
    EXPECT_EQ(facings(13, 3, 4), (std::vector<int>{0, 90}));
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    EXPECT_EQ(facings(13, 0, 5), (std::vector<int>{0, 90, 180, 270}));
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        std::vector<std::string>{"No valid CORE facings, rotating randomly | BS::cataclysmGetFacings()"});
}

TEST_F(CataclysmPlacementTest, BlocksWriteTheirPartsTurnedWithOneFacing) {
    load({{.tag = "Yard", .size = "2X2_SW", .rotation = "CENTER"},
          {.size = "ATTACH"},
          {.size = "ATTACH"},
          {.size = "ATTACH"}});
    // A "CENTER" block at (0, 0) faces east or south (room 0, 5, 5, 0).
    std::set<int> seen;
    for (int seed = 1; seed <= 40; ++seed) {
        randomGen.seed(seed);
        start();
        fillAllBut({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        ASSERT_TRUE(cataclysmFindAndPlace2X2(map, 7));
        const int facing = map.rotations.at(0, 0);
        seen.insert(facing);
        for (const Pos2D& s : {Pos2D(1, 0), Pos2D(0, 1), Pos2D(1, 1)})
            EXPECT_EQ(map.rotations.at(s.x, s.y), facing);
        // The south-west part stays at the south-west facing 180; three quarter turns (facing 90)
        // take it to the south-east and the north-west part to the south-west.
        if (facing == 180) {
            EXPECT_EQ(map.slots.at(0, 1), 7);
            EXPECT_EQ(map.slots.at(1, 1), 8);
            EXPECT_EQ(map.slots.at(0, 0), 9);
            EXPECT_EQ(map.slots.at(1, 0), 10);
        } else {
            EXPECT_EQ(map.slots.at(1, 1), 7);
            EXPECT_EQ(map.slots.at(1, 0), 8);
            EXPECT_EQ(map.slots.at(0, 1), 9);
            EXPECT_EQ(map.slots.at(0, 0), 10);
        }
    }
    EXPECT_EQ(seen, (std::set<int>{90, 180}));
    // No place: a notice, the grid unchanged.
    start();
    fillAllBut({{0, 0}});
    const size_t placed = map.placements.size();
    EXPECT_FALSE(cataclysmFindAndPlace2X2(map, 7));
    EXPECT_EQ(lastEntry(), "No validLocs for 2X2 | BS::cataclysmFindAndPlace2X2()");
    EXPECT_EQ(map.slots.at(0, 0), kEmptyAreaSlot);
    EXPECT_EQ(map.placements.size(), placed);
}

// A 2 x 2 or 3 x 3 block of rotation "ERROR" drew its facing from an empty list.
TEST_F(CataclysmPlacementTest, ErrorRotationBlockStaysAsStored) {
    load(joined({withParts({.tag = "Broken2", .size = "2X2_SW", .rotation = "ERROR"}),
                 withParts({.tag = "Broken3", .size = "3X3_SW", .rotation = "ERROR"})}));
    start();
    ASSERT_TRUE(cataclysmFindAndPlace2X2(map, 7));
    ASSERT_TRUE(cataclysmFindAndPlace3X3(map, 11));
    for (const CataclysmPlacement& p : map.placements) {
        const int n = p.size;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) EXPECT_EQ(map.rotations.at(p.x + a, p.y + b), 180);
        // The south-west part at the south-west, as stored.
        EXPECT_EQ(map.slots.at(p.x, p.y + n - 1), p.area);
    }
}

TEST_F(CataclysmPlacementTest, PairsFindASecondFreeSlotOnTheGrid) {
    load({{.tag = "Wide", .size = "2X1_W", .edge = "ALWAYS", .rotation = "RANDOM"},
          {.tag = "Wide_E", .size = "ATTACH"},
          {.tag = "Tall", .size = "2X1_S", .rotation = "NONE"},
          {.tag = "Tall_N", .size = "ATTACH"}});
    // At (5, 2) a west part cannot face 180 (its east part would leave the grid); facing 0
    // puts the second part at (4, 2). (4, 2) is no edge slot, so only (5, 2) is tested.
    for (int seed = 1; seed <= 20; ++seed) {
        randomGen.seed(seed);
        start();
        fillAllBut({{5, 2}, {4, 2}});
        ASSERT_TRUE(cataclysmFindAndPlace2X1(map, 7));
        EXPECT_EQ(map.slots.at(5, 2), 7);
        EXPECT_EQ(map.slots.at(4, 2), 8);
        EXPECT_EQ(map.rotations.at(5, 2), 0);
        EXPECT_EQ(map.rotations.at(4, 2), 0);
    }
    // A south part facing 180 has its north part above it.
    start();
    fillAllBut({{3, 3}, {3, 2}});
    ASSERT_TRUE(cataclysmFindAndPlace2X1(map, 9));
    EXPECT_EQ(map.slots.at(3, 3), 9);
    EXPECT_EQ(map.slots.at(3, 2), 10);
    start();
    fillAllBut({{3, 3}, {4, 3}});
    EXPECT_FALSE(cataclysmFindAndPlace2X1(map, 9));
    EXPECT_EQ(lastEntry(), "All validLocs for 2X1 were invalidated | BS::cataclysmFindAndPlace2X1()");
    EXPECT_FALSE(cataclysmFindAndPlace2X1(map, 0));
    EXPECT_EQ(lastEntry(), "unknown 2X1 size type: 0 | BS::cataclysmFindAndPlace2X1()");
    fillAllBut({});
    EXPECT_FALSE(cataclysmFindAndPlace1X1(map, 0));
    EXPECT_EQ(lastEntry(), "All validLocs for 1X1 were invalidated | BS::cataclysmFindAndPlace1X1()");
}

TEST_F(CataclysmPlacementTest, SharedExclusionTagsExcludeTheOthersAndEmptyPoolsOfThem) {
    load({{.tag = "Pump", .exclusion = "fuel"},
          {.tag = "Depot", .exclusion = "x|fuel"},
          {.tag = "Plain"},
          {.tag = "Tank", .exclusion = "fuel"}});
    std::vector<int> excluded{8}, pool{7, 8, 9, 10, 10, 8};
    cataclysmExcludeByTags(7, excluded, &pool);
    EXPECT_EQ(excluded, (std::vector<int>{8, 10}));
    EXPECT_EQ(pool, (std::vector<int>{7, 9}));
    // No tags: nothing is excluded.
    cataclysmExcludeByTags(9, excluded, nullptr);
    EXPECT_EQ(excluded, (std::vector<int>{8, 10}));
}

}  // namespace
