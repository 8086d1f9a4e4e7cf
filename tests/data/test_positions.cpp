#include "data/positions.h"

#include "data/inventory_slots.h"
#include "engine/clock.h"
#include "support/log_capture.h"

namespace {

class PositionsTest : public LogCapture {};

TEST_F(PositionsTest, ClosestPositionTakesTheEarlierOnTies) {
    EXPECT_EQ(toString(findClosestPos(Pos3D(0, 0, 0), {Pos3D(2, 0, 0), Pos3D(0, 2, 0)})), "(2,0,0)");
    EXPECT_EQ(toString(findClosestPos(Pos3D(0, 0, 0), {Pos3D(5, 5, 5), Pos3D(1, 1, 0)})), "(1,1,0)");
    findClosestPos(Pos3D(0, 0, 0), {});
    EXPECT_EQ(lastEntry(), "Pos vector empty | findClosestPos()");
}

TEST_F(PositionsTest, Adjacency) {
    EXPECT_TRUE(isAdjacent(Pos3D(1, 1, 1), Pos3D(2, 2, 2)));
    EXPECT_FALSE(isAdjacent(Pos3D(1, 1, 1), Pos3D(1, 1, 1)));
    EXPECT_FALSE(isAdjacent(Pos3D(1, 1, 1), Pos3D(3, 1, 1)));
}

TEST_F(PositionsTest, PlanarNeighboursStayInTheGrid) {
    std::vector<Pos3D> out;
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
            int out = -1;
            int turns = shortestFacingChange(from, current,
                                             Pos3D(5 + steps[target][0], 5 + steps[target][1], 0), &out);
            int clockwise = (target - current + 8) % 8;
            int expected = clockwise <= 4 ? clockwise : 8 - clockwise;
            EXPECT_EQ(turns, expected) << current << "->" << target;
            EXPECT_EQ(out, target);
        }
    }
    int out = 3;
    EXPECT_EQ(shortestFacingChange(from, 3, Pos3D(5, 5, 1), &out), 0);
    EXPECT_EQ(out, 3);
    EXPECT_THROW(shortestFacingChange(from, 0, Pos3D(7, 5, 0)), FatalLogError);
    EXPECT_EQ(lastEntry(), "Expected adjacent points (got (5,5,0) and (7,5,0)) | shortestFacingChange()");
}

TEST_F(PositionsTest, SmallHelpers) {
    InvSlotData primary, secondary, other;
    primary.manipulable = 1, secondary.manipulable = 2;
    std::vector<const InvSlotData*> slots = {&primary, &other, &secondary, &primary};
    EXPECT_EQ(countManipulableSlots(slots, 1), 2);
    EXPECT_EQ(countManipulableSlots(slots, 2), 1);
    EXPECT_EQ(centerOffset(3, 10), 3);
    EXPECT_EQ(centerOffset(10, 3), -3) << "truncated towards zero";
    const std::pair<int32_t, float> swings[] = {{250, 5.0f}, {500, 10.0f}, {750, 5.0f}, {0, 0.0f}};
    for (const auto& [time, value] : swings) {
        gameTime = time;
        EXPECT_FLOAT_EQ(pingPong(0.0f, 10.0f, 1000, 0), value) << time;
    }
    gameTime = 0;
}

}  // namespace
