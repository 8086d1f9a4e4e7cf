/*
 * Checks the small geometry and timing helpers: nearest position, adjacency, neighbours, facings,
 * slot counts, centring and a value that swings between two ends. Facings run from 0 to 7
 * clockwise in steps of 45 degrees, with 0 towards smaller y. Most helpers depend on their
 * arguments alone, but the swing reads the global gameTime, which its test sets by hand. Messages
 * and fatal errors are caught by the log capture fixture.
 */
#include "data/positions.h"

#include "data/inventory_slots.h"
#include "engine/clock.h"
#include "support/log_capture.h"

namespace {

class PositionsTest : public LogCapture {};

TEST_F(PositionsTest, ClosestPositionTakesTheEarlierOnTies) {
    // Both candidates are 2 away, so the first in the list is kept.
    EXPECT_EQ(toString(findClosestPos(Pos3D(0, 0, 0), {Pos3D(2, 0, 0), Pos3D(0, 2, 0)})), "(2,0,0)");
    EXPECT_EQ(toString(findClosestPos(Pos3D(0, 0, 0), {Pos3D(5, 5, 5), Pos3D(1, 1, 0)})), "(1,1,0)");
    // An empty list has no answer to give, so the log entry is what is checked and the result is
    // ignored.
    findClosestPos(Pos3D(0, 0, 0), {});
    EXPECT_EQ(lastEntry(), "Pos vector empty | findClosestPos()");
}

TEST_F(PositionsTest, Adjacency) {
    // Diagonal steps count, also across levels, but a position is not adjacent to itself.
    EXPECT_TRUE(isAdjacent(Pos3D(1, 1, 1), Pos3D(2, 2, 2)));
    EXPECT_FALSE(isAdjacent(Pos3D(1, 1, 1), Pos3D(1, 1, 1)));
    EXPECT_FALSE(isAdjacent(Pos3D(1, 1, 1), Pos3D(3, 1, 1)));
}

TEST_F(PositionsTest, PlanarNeighboursStayInTheGrid) {
    std::vector<Pos3D> out;
    // The second argument is the grid size. A corner has three neighbours on its own level, listed
    // with x in the outer loop and y in the inner: (0,1), (1,0), (1,1).
    getPlanarNeighbours(Pos3D(0, 0, 1), Pos3D(4, 4, 2), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(toString(out[0]), "(0,1,1)");
    EXPECT_EQ(toString(out[2]), "(1,1,1)");
    out.clear();
    getPlanarNeighbours(Pos3D(2, 2, 0), Pos3D(4, 4, 2), out);
    EXPECT_EQ(out.size(), 8u);
    EXPECT_EQ(toString(out[0]), "(1,1,0)");
    EXPECT_EQ(toString(out[1]), "(1,2,0)");
}

TEST_F(PositionsTest, FacingTowards) {
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(5, 0)), 0);
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(10, 5)), 2);
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(5, 10)), 4);
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(0, 5)), 6);
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(6, 4)), 1);
    EXPECT_EQ(facingTowards(Pos2D(5, 5), Pos2D(4, 4)), 7);
}

TEST_F(PositionsTest, ShortestFacingChangeEveryPair) {
    // Every current facing against every target: half turns go clockwise.
    const Pos3D from(5, 5, 0);
    const int steps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (int current = 0; current < 8; ++current) {
        for (int target = 0; target < 8; ++target) {
            // Starts at a value that is no facing, so a call that fails to write it is noticed.
            int out = -1;
            int turns = shortestFacingChange(from, current,
                                             Pos3D(5 + steps[target][0], 5 + steps[target][1], 0), &out);
            // Adding 8 keeps the remainder from going negative. From 6 to 1 this gives 3 clockwise
            // steps; from 0 to 5 it gives 5, so the shorter way is 3. The returned count has no
            // sign and does not tell the direction.
            int clockwise = (target - current + 8) % 8;
            int expected = clockwise <= 4 ? clockwise : 8 - clockwise;
            EXPECT_EQ(turns, expected) << current << "->" << target;
            EXPECT_EQ(out, target);
        }
    }
    int out = 3;
    // A target straight above gives no direction to turn to, so the count is 0 and the facing
    // stays 3.
    EXPECT_EQ(shortestFacingChange(from, 3, Pos3D(5, 5, 1), &out), 0);
    EXPECT_EQ(out, 3);
    EXPECT_THROW(shortestFacingChange(from, 0, Pos3D(7, 5, 0)), FatalLogError);
    EXPECT_EQ(lastEntry(), "Expected adjacent points (got (5,5,0) and (7,5,0)) | shortestFacingChange()");
}

TEST_F(PositionsTest, SmallHelpers) {
    InvSlotData primary, secondary, other;
    primary.manipulable = 1, secondary.manipulable = 2;
    std::vector<const InvSlotData*> slots = {&primary, &other, &secondary, &primary};
    // List entries are counted, not distinct slots, so primary counts twice.
    EXPECT_EQ(countManipulableSlots(slots, 1), 2);
    EXPECT_EQ(countManipulableSlots(slots, 2), 1);
    EXPECT_EQ(centerOffset(3, 10), 3);
    // Half of 3 - 10 is -3.5, which becomes -3 and not -4.
    EXPECT_EQ(centerOffset(10, 3), -3) << "truncated towards zero";
    struct Swing {
        const char* name;
        int32_t time;
        float lo, hi;
        int phase;
        float value;
    };
    // With a period of 1000 the value reaches hi at 500 and is back at lo at 1000. The phase is
    // added to the time: 100 + 150 acts like 250 and gives 5. A sum below zero mirrors the swing,
    // so 100 - 350 = -250 gives 5 too.
    const Swing swings[] = {
        {"a quarter up", 250, 0.0f, 10.0f, 0, 5.0f},
        {"the top at half", 500, 0.0f, 10.0f, 0, 10.0f},
        {"a quarter down", 750, 0.0f, 10.0f, 0, 5.0f},
        {"back at the start", 1000, 0.0f, 10.0f, 0, 0.0f},
        {"the phase shifts the swing", 100, 0.0f, 10.0f, 150, 5.0f},
        // The path pulse's phases are negative; taken unsigned, the sum wrapped early in a battle.
        {"a negative phase before its own length of game time", 100, 0.0f, 10.0f, -350, 5.0f},
        {"a falling swing", 250, 10.0f, 0.0f, 0, 5.0f},
        {"a falling swing starts at its first value", 0, 10.0f, 0.0f, 0, 10.0f},
    };
    for (const Swing& swing : swings) {
        gameTime = swing.time;
        EXPECT_FLOAT_EQ(pingPong(swing.lo, swing.hi, 1000, swing.phase), swing.value) << swing.name;
    }
    // A period of 0 returns the first value and must not be divided by.
    EXPECT_FLOAT_EQ(pingPong(3.0f, 10.0f, 0, 0), 3.0f) << "no period";
    // gameTime is global and outlives this test, so it is put back to zero for whatever runs next.
    gameTime = 0;
}

}  // namespace
