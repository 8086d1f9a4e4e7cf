// The layout of the Cataclysm slot grid: roads and junctions by the scenario's chances, the
// forced phases, the counts of 3 x 3 and 2 x 2 blocks, the required areas, the random and
// backup fills with their entries, and the turning of area positions and facings by slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cataclysm_fixture.h"
#include "support/world_fixture.h"
#include "world/battlescape.h"

namespace {

using CataclysmRoadTest = CataclysmTest;
using CataclysmLayoutTest = CataclysmTest;

// The road pieces are the first seven records of a loaded file, so codes 0 to 6 are roads and the
// first area a test adds gets code 7. A slot that no road covers has to compare at or above
// kRoadPieceCount, or the zero count of the roadless case below would fail.
bool isRoad(const CataclysmMap& map, int x, int y) {
    return map.slots.at(x, y) < kRoadPieceCount;
}

int roadSlots(const CataclysmMap& map) {
    int n = 0;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) n += isRoad(map, x, y);
    return n;
}

// Each seed lays four road sets, and the flags collect which random shapes turned up. The checks
// inside the branches run only when their shape occurs, so the last expectation requires that the
// 400 seeds reached every flagged one.
TEST_F(CataclysmRoadTest, RoadsByTheScenarioChances) {
    load({});
    bool partialBeside3 = false, partialBeside2 = false, crossing = false, thirdFailed = false,
         thirdMade = false;
    for (int seed = 1; seed <= 400; ++seed) {
        // Seeding once per round makes a failure repeatable from its seed; the four layouts of a
        // round then draw on from the same sequence, so reordering them changes what each one
        // gets.
        randomGen.seed(seed);
        // No first road: nothing else either.
        start();
        // The first chance gates the others: 100 for the second and third road lays nothing when
        // the first is 0.
        layCataclysmRoads(map, {0, 100, 100});
        ASSERT_EQ(map.roadCount, 0);
        ASSERT_EQ(roadSlots(map), 0);
        // One full road on a row or column 1 to 4.
        start();
        layCataclysmRoads(map, {100, 0, 0});
        ASSERT_EQ(map.roadCount, 1);
        ASSERT_EQ(roadSlots(map), 6);
        // A single road is either a row or a column, so exactly one of the two lists holds its
        // index. Along a column each slot has code 0, along a row code 1.
        const int r = map.roadRows.empty() ? map.roadColumns[0] : map.roadRows[0];
        ASSERT_TRUE(r >= 1 && r <= 4);
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(map.roadRows.empty() ? map.slots.at(r, k) : map.slots.at(k, r),
                      map.roadRows.empty() ? 0 : 1);
        // Two roads.
        start();
        layCataclysmRoads(map, {100, 100, 0});
        ASSERT_EQ(map.roadCount, 2);
        if (map.roadRows.size() == 2) {
            // Parallel roads keep at least one slot between them: rows 1 and 3 may occur together,
            // rows 1 and 2 may not.
            ASSERT_GE(std::abs(map.roadRows[0] - map.roadRows[1]), 2) << seed;
        }
        if (map.roadColumns.size() == 2) {
            ASSERT_GE(std::abs(map.roadColumns[0] - map.roadColumns[1]), 2) << seed;
        }
        if (map.roadColumns.size() == 1 && map.roadRows.size() == 1) {
            const int c = map.roadColumns[0], row = map.roadRows[0];
            int length = 0;
            // The row's length tells a full road from one that stops at the column. A length of 6
            // alone does not prove a crossing, because the column may be the road that stops, so
            // both of its ends are checked for code 0 as well.
            for (int x = 0; x < 6; ++x) length += isRoad(map, x, row);
            const bool columnFirst = map.slots.at(c, 0) == 0 && map.slots.at(c, 5) == 0;
            if (length == 6 && columnFirst) {
                // Two full roads cross; the slots on the grid's edge keep their straight codes.
                crossing = true;
                EXPECT_EQ(map.slots.at(c, row), 6);
                EXPECT_EQ(map.slots.at(0, row), 1);
                EXPECT_EQ(map.slots.at(5, row), 1);
            } else if (length < 6 && c == 3) {
                // The partial row keeps the side with more slots. Beside column 3 that is x 0 to
                // 2, three slots against two, and the junction gets code 4; beside column 2 it is
                // x 3 to 5, with code 2. Rows that stop at column 1 or 4 are not checked here.
                partialBeside3 = true;
                for (int x = 0; x < 6; ++x) EXPECT_EQ(isRoad(map, x, row), x <= 3) << seed;
                EXPECT_EQ(map.slots.at(3, row), 4);
            } else if (length < 6 && c == 2) {
                partialBeside2 = true;
                for (int x = 0; x < 6; ++x) EXPECT_EQ(isRoad(map, x, row), x >= 2) << seed;
                EXPECT_EQ(map.slots.at(2, row), 2);
            }
        }
        // The third chance always counts; the third road is made half of the time.
        start();
        layCataclysmRoads(map, {100, 100, 100});
        // roadCount is not the number of roads on the grid: it reads 3 even when the two lists
        // together hold only two. The block counts of the next test depend on roadCount, so the
        // two must not be swapped.
        ASSERT_EQ(map.roadCount, 3);
        const size_t roads = map.roadRows.size() + map.roadColumns.size();
        ASSERT_TRUE(roads == 2 || roads == 3);
        (roads == 2 ? thirdFailed : thirdMade) = true;
    }
    EXPECT_TRUE(partialBeside3 && partialBeside2 && crossing && thirdFailed && thirdMade);
}

TEST_F(CataclysmLayoutTest, BlockCountsFollowTheChancesAndTheRoadCount) {
    // Field may fill all 36 slots and is also the backup, so the slots beside the blocks can be
    // filled and only the number of blocks varies.
    load(joined({{{.tag = "Field", .max = "36", .backup = "1"}},
                 withParts({.tag = "Stadium", .size = "3X3_SW", .min = "1", .max = "1"}),
                 withParts({.tag = "Yard", .size = "2X2_SW", .max = "9"})}));
    // A block adds one placement however many slots it covers, so this counts blocks. The layout
    // is run again and again without start(), and the counts hold only because each run begins
    // with fresh placements.
    const auto placedBy = [&](CataclysmPlacedBy by) {
        return std::count_if(map.placements.begin(), map.placements.end(),
                             [by](const CataclysmPlacement& p) { return p.by == by; });
    };
    // Two 2 x 2 blocks with no road or one, one with two or three; one more with 25 % when the
    // road count is odd, 50 % when it is even. These roads always leave room for three.
    std::set<long> noRoads, oneRoad, twoRoads;
    for (int seed = 1; seed <= 60; ++seed) {
        randomGen.seed(seed);
        // All 3 x 3 chances 0 (the default): none, although the record asks for one.
        ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {0, 0, 0, 0, 0}));
        EXPECT_EQ(placedBy(PLACED_BY_3X3), 0);
        noRoads.insert(placedBy(PLACED_BY_2X2));
        // The only entry above 0 is at index 1, and one block is expected for every seed although
        // the value is 5, not 100: the position gives the count and the value is a share of the
        // total.
        ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {0, 5, 0, 0, 0}));
        EXPECT_EQ(placedBy(PLACED_BY_3X3), 1);
        ASSERT_TRUE(layOutCataclysmMap(map, {100, 0, 0}, {}));
        oneRoad.insert(placedBy(PLACED_BY_2X2));
        ASSERT_TRUE(layOutCataclysmMap(map, {100, 100, 0}, {}));
        twoRoads.insert(placedBy(PLACED_BY_2X2));
    }
    // Comparing whole sets demands that both counts occur within the 60 seeds and that no other
    // does. No road counts as even, so a third block comes half of the time; one road is odd and
    // gives it a quarter of the time.
    EXPECT_EQ(noRoads, (std::set<long>{2, 3}));
    EXPECT_EQ(oneRoad, (std::set<long>{2, 3}));
    EXPECT_EQ(twoRoads, (std::set<long>{1, 2}));
}

TEST_F(CataclysmLayoutTest, ForcedPhasesSkipWithTheirEntries) {
    // Nowhere fits no slot, since a corner always lies on the edge it must avoid. Phase 1
    // therefore has a candidate that fails, an error, while phase 2 has no candidate at all, a
    // notice.
    load({{.tag = "Field", .max = "36", .backup = "1"},
          {.tag = "Nowhere", .phase = "1", .corner = "ALWAYS", .edge = "NEVER"},
          {.tag = "Lz", .phase = "3", .edge = "ALWAYS"}});
    ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{
                  "Skipping force phase 1 (unable to place any areas) | BS::loadMapChars_Cataclysm()"});
    ASSERT_FALSE(entriesAt(LOG_NOTICE).empty());
    EXPECT_EQ(entriesAt(LOG_NOTICE)[0],
              "Skipping force phase 2 (no matching areas) | BS::loadMapChars_Cataclysm()");
    ASSERT_FALSE(map.placements.empty());
    // Ids follow the seven road pieces: Field 7, Nowhere 8, Lz 9. Lz comes first because the
    // phases run before the random fill and a failed try leaves no placement.
    EXPECT_EQ(map.placements[0].area, 9);
    EXPECT_EQ(map.placements[0].by, PLACED_BY_PHASE);
}

TEST_F(CataclysmLayoutTest, RedrawAfterAFailedPickCanPassEveryCandidateLeft) {
    load({{.tag = "Field", .max = "36", .backup = "1"},
          {.tag = "Nowhere", .phase = "1", .weight = "5", .corner = "ALWAYS", .edge = "NEVER"},
          {.tag = "Lz", .phase = "1", .weight = "1"}});
    bool quit = false, placed = false;
    // Either outcome can come first, so seeds are tried until both were seen. The log restarts
    // each time, or the errors of an earlier seed would be taken for this one's.
    for (int seed = 1; seed <= 60 && !(quit && placed); ++seed) {
        restartLog();
        randomGen.seed(seed);
        ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
        const bool lz = !map.placements.empty() && map.placements[0].area == 9;
        if (entriesAt(LOG_ERROR).empty()) {
            EXPECT_TRUE(lz);
            placed = true;
            continue;
        }
        // The total of the phase stays 6 after Nowhere fails: a draw above 1 passes Lz.
        EXPECT_EQ(entriesAt(LOG_ERROR),
                  (std::vector<std::string>{
                      "Quitting force phase 1 (randomization problem) | BS::loadMapChars_Cataclysm()",
                      "Skipping force phase 1 (unable to place any areas) | BS::loadMapChars_Cataclysm()"}));
        EXPECT_FALSE(lz);
        quit = true;
    }
    EXPECT_TRUE(quit && placed);
}

// A phase or random pool whose weights summed below 1 drew randInt(1, S) with S below 1.
TEST_F(CataclysmLayoutTest, WeightsSummingBelowOneDrawNothing) {
    // The phase sums to 0 and the random pool to -3 + 0 = -3, so neither can draw. Backup has
    // weight 0 and a most count of 0 and still covers all 36 slots, as neither value limits the
    // backup fill.
    load({{.tag = "Backup", .max = "0", .weight = "0", .backup = "1"},
          {.tag = "Forced", .phase = "1", .weight = "0"},
          {.tag = "Minus", .max = "36", .weight = "-3"},
          {.tag = "Zero", .max = "36", .weight = "0"}});
    ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{
                  "Quitting force phase 1 (randomization problem) | BS::loadMapChars_Cataclysm()",
                  "Skipping force phase 1 (unable to place any areas) | BS::loadMapChars_Cataclysm()",
                  "Random area pool emptied before map could be filled | BS::loadMapChars_Cataclysm()"}));
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(map.slots.at(x, y), 7);
            EXPECT_EQ(map.rotations.at(x, y), 180);
        }
}

TEST_F(CataclysmLayoutTest, UnplaceablePoolRunsItsTriesThenTheBackupsFill) {
    // Corner may be placed 36 times but only four slots suit it, so the pool never empties and the
    // limit on tries has to end the fill.
    load({{.tag = "Backup", .max = "0", .weight = "0", .rotation = "RANDOM", .backup = "1"},
          {.tag = "Corner", .max = "36", .corner = "ALWAYS", .rotation = "ERROR"}});
    ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Possible infinite loop detected during random placement, or too many "
                                       "restrictions on placement (unable to fill map normally) | "
                                       "BS::loadMapChars_Cataclysm()"});
    // 3,000 tries: 4 placed the corners, every other found no place.
    EXPECT_EQ(entriesAt(LOG_WARNING).size(), 2996u);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) {
            const bool corner = (x == 0 || x == 5) && (y == 0 || y == 5);
            EXPECT_EQ(map.slots.at(x, y), corner ? 8 : 7);
            // Facings are chosen last: "ERROR" gets 180, the backup one of the four.
            if (corner) {
                EXPECT_EQ(map.rotations.at(x, y), 180);
            }
            EXPECT_EQ(map.rotations.at(x, y) % 90, 0);
        }
}

TEST_F(CataclysmLayoutTest, WithoutBackupsTheFirstOneSlotAreaFills) {
    load({{.tag = "Corner", .max = "36", .corner = "ALWAYS"}});
    ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
    // Only the last error is compared, because the failed random fill logs its own before it. The
    // first 1X1 record is road piece 0, which is why the inner slot ends with code 0 although no
    // road was laid.
    EXPECT_EQ(entriesAt(LOG_ERROR).back(),
              "No backup areas found, automatically assigning first 1X1 | BS::loadMapChars_Cataclysm()");
    EXPECT_EQ(map.slots.at(2, 2), 0);
}

TEST_F(CataclysmLayoutTest, RequiredAreasGiveUpWithTheirWarnings) {
    // Three required 2X1_W areas meet a limit of two for that orientation, so the third is given
    // up with one warning. An unmet least count is not fatal: the layout still returns true.
    load(joined({{{.tag = "Field", .max = "36", .backup = "1"}},
                 withParts({.tag = "W1", .size = "2X1_W", .min = "1"}),
                 withParts({.tag = "W2", .size = "2X1_W", .min = "1"}),
                 withParts({.tag = "W3", .size = "2X1_W", .min = "1"}),
                 {{.tag = "Nowhere", .min = "1", .corner = "ALWAYS", .edge = "NEVER"}}}));
    ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {}));
    const std::vector<std::string> warnings = entriesAt(LOG_WARNING);
    EXPECT_EQ(std::count(
                  warnings.begin(), warnings.end(),
                  "Already reached max # 2X1 areas for desired orientation, even required areas disallowed | "
                  "BS::loadMapChars_Cataclysm()"),
              1);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "Taking too long to place required 1X1 areas (too many restrictions?), quitting | "
                         "BS::loadMapChars_Cataclysm()"),
              1);
    EXPECT_EQ(map.placed2X1W, 2);
}

TEST_F(CataclysmLayoutTest, AnAttachPartInAForcedPhaseIsFatal) {
    load(withParts({.tag = "W", .size = "2X1_W"}));
    // The last record is the part that follows W's first line. The phase is set on the loaded
    // record itself, so the error comes from the layout and not from the area file.
    cataclysmAreas.back()->forcePhase = 1;
    EXPECT_EQ(fatalOf([&] {
                  layOutCataclysmMap(map, {0, 0, 0}, {});
              }),
              "Unknown area size for force phase 1 | BS::loadMapChars_Cataclysm()");
}

using CataclysmTurnTest = WorldTest;

TEST_F(CataclysmTurnTest, PositionsAndFacingsTurnWithTheSlot) {
    BattleScape& b = newBattle();
    b.cataclysmAreaRotations.create(6, 6, 180);
    // 180 is the orientation as drawn and changes nothing. The corners match the turns of the
    // blueprint stamp, which keeps positions on their tiles. Unit facings count eight steps of 45
    // degrees: at 270 the slot is turned by 90, two steps, so 7 + 2 = 9 wraps to 1; at 0 it is
    // four steps, and 7 becomes 3.
    const struct {
        int facing;
        Pos3D corner;
        int unitFacing;
    } cases[] = {{0, {9, 9, 2}, 3}, {90, {0, 9, 2}, 5}, {270, {9, 0, 2}, 1}, {180, {0, 0, 2}, 7}};
    for (const auto& c : cases) {
        // Only slot (4, 1) changes while the others stay at 180, so reading the wrong slot, such
        // as (1, 4), would show up as an unturned result.
        b.cataclysmAreaRotations.at(4, 1) = c.facing;
        EXPECT_EQ(cataclysmRotateOffset(b, 4, 1, Pos3D(0, 0, 2)), c.corner) << c.facing;
        EXPECT_EQ(cataclysmRotateFacing(b, 4, 1, 7), c.unitFacing) << c.facing;
    }
}

}  // namespace
