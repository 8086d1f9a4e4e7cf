/*
 * Checks integer line walkers against fixed tables and random lines. A walker is given both ends
 * first, and then each step moves it one unit along the line's longest axis; the 3D step returns
 * the new position, while the plain 2D one is read back through getPos. The sub-cell walkers count
 * in points, cell times sub-cells per cell plus sub-cell, and split the current point into two
 * output arguments on every step. The 2D walkers carry on beyond their end, so a caller has to
 * count steps itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "support/log_capture.h"
#include "toolkit/line_stepper.h"

TEST(Bresenham2DStepper, WalksTheLinesOfTheTable) {
    const struct {
        const char* name;
        int x2, y2;
        std::vector<Pos2D> points;  // after each step, including steps past the end
    } rows[] = {
        {"shallow, then past the end", 4, 2, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        {"steep", 2, 4, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"flat", 5, 1, {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
        {"westward", -4, 2, {{-1, 1}, {-2, 1}, {-3, 2}, {-4, 2}}},
        {"diagonal", 3, -3, {{1, -1}, {2, -2}, {3, -3}}},
        {"no length", 0, 0, {{0, 0}, {0, 0}}},
    };
    for (const auto& row : rows) {
        Bresenham2DStepper s;
        s.init(0, 0, row.x2, row.y2);
        EXPECT_EQ(s.getDelta(), Pos2D(row.x2, row.y2)) << row.name;
        for (const Pos2D& expected : row.points) {
            s.step();
            EXPECT_EQ(s.getPos(), expected) << row.name;
        }
    }
}

// The two shorter axes round independently: on the way to (4, 2, 1), y reaches its half at x = 1
// and z reaches its own at x = 2, so they advance on different steps.
TEST(Bresenham3DStepper, WalksTheLinesOfTheTable) {
    const struct {
        const char* name;
        Pos3D end;
        std::vector<Pos3D> points;
    } rows[] = {
        {"long x", {4, 2, 1}, {{1, 1, 0}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}}},
        {"full diagonal", {3, 3, 3}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
        {"straight up", {0, 0, 2}, {{0, 0, 1}, {0, 0, 2}}},
        {"no length", {0, 0, 0}, {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& row : rows) {
        Bresenham3DStepper s;
        s.init(Pos3D(0, 0, 0), row.end);
        EXPECT_EQ(s.getDelta(), row.end) << row.name;
        for (const Pos3D& expected : row.points) EXPECT_EQ(s.step(), expected) << row.name;
    }
}

// Every step moves the longest axis (ties: x, then y, then z) by exactly 1 towards the end and
// the others by at most 1, and the end is reached after as many steps as that axis is long.
TEST(Bresenham3DStepper, DrivingAxisMovesOnEveryStepOnRandomLines) {
    std::mt19937 rng(11);
    // Gives -70 to 70. The cast comes before the subtraction because the generator's result is
    // unsigned and would wrap below zero.
    auto coordinate = [&] { return static_cast<int>(rng() % 141) - 70; };
    for (int round = 0; round < 2000; ++round) {
        const Pos3D a(coordinate(), coordinate(), coordinate()), b(coordinate(), coordinate(), coordinate());
        const int len[3] = {std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(b.z - a.z)};
        // Lengths 3, 5, 5 pick y (1), since the tie with z goes to the earlier axis.
        const int drive = len[0] >= len[1] && len[0] >= len[2] ? 0 : (len[1] >= len[2] ? 1 : 2);
        Bresenham3DStepper s;
        s.init(a, b);
        Pos3D p = a;
        // Takes exactly as many steps as the longest axis is long, so the comparison with b
        // afterwards also proves the step count. If a equals b, the loop is skipped and p is
        // already b.
        for (int i = 0; i < len[drive]; ++i) {
            const Pos3D next = s.step();
            const int moved[3] = {std::abs(next.x - p.x), std::abs(next.y - p.y), std::abs(next.z - p.z)};
            // An axis fails if it jumps by more than 1, or if it is the driving one and did not
            // move by exactly 1.
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_EQ(moved[axis] > 1 || (axis == drive && moved[axis] != 1), false)
                    << toString(a) << " to " << toString(b) << " step " << i;
            p = next;
        }
        ASSERT_EQ(p, b) << toString(a) << " to " << toString(b);
    }
}

TEST(Bresenham2DStepper, DrivingAxisMovesOnEveryStepOnRandomLines) {
    std::mt19937 rng(12);
    auto coordinate = [&] { return static_cast<int>(rng() % 141) - 70; };
    for (int round = 0; round < 2000; ++round) {
        const Pos2D a(coordinate(), coordinate()), b(coordinate(), coordinate());
        const int lx = std::abs(b.x - a.x), ly = std::abs(b.y - a.y);
        Bresenham2DStepper s;
        s.init(a.x, a.y, b.x, b.y);
        Pos2D p = a;
        for (int i = 0; i < std::max(lx, ly); ++i) {
            s.step();
            const Pos2D next = s.getPos();
            const int mx = std::abs(next.x - p.x), my = std::abs(next.y - p.y);
            // On equal lengths x counts as the driving axis, so y is only held to at most 1 here;
            // the final comparison with b shows that it kept up.
            ASSERT_TRUE(lx >= ly ? mx == 1 && my <= 1 : my == 1 && mx <= 1) << "round " << round;
            p = next;
        }
        ASSERT_EQ(p, b) << "round " << round;
    }
}

TEST(BresenhamSubcellStepper, SplitsPointsIntoCellAndSubcellTruncatingTowardZero) {
    // From the point (13, 13, 13) (cell 1, sub-cell 4, nine per cell) west along x to -10.
    Bresenham3DStepperSubcell s(Pos3D(1, 1, 1), Pos3D(4, 4, 4), Pos3D(-2, 1, 1), Pos3D(8, 4, 4), 9);
    // Measured in sub-cells: the end is -2 * 9 + 8 = -10 and the start is 13, so x changes by -23.
    EXPECT_EQ(s.getDelta(), Pos3D(-23, 0, 0));
    Pos3D cell, sub;
    // Truncation makes cell 0 cover points -8 to 8, so the cell alone can't tell the two sides of
    // zero apart. Point -1 gives cell 0, sub-cell -1, where flooring would give cell -1, sub-cell
    // 8. The flag is true in the rows with a negative sub-cell, and false at -9, which divides
    // evenly.
    const struct {
        int x;
        Pos3D cell, sub;
        bool below;
    } rows[] = {{12, {1, 1, 1}, {3, 4, 4}, false},
                {0, {0, 1, 1}, {0, 4, 4}, false},
                {-1, {0, 1, 1}, {-1, 4, 4}, true},
                {-9, {-1, 1, 1}, {0, 4, 4}, false},
                {-10, {-1, 1, 1}, {-1, 4, 4}, true}};
    int x = 13;
    for (const auto& row : rows) {
        // The walker keeps its place between rows, so their x values must descend; below holds the
        // answer of the last step only.
        bool below = false;
        while (x > row.x) below = s.step(cell, sub), --x;
        EXPECT_EQ(cell, row.cell) << row.x;
        EXPECT_EQ(sub, row.sub) << row.x;
        EXPECT_EQ(below, row.below) << row.x;
    }

    Bresenham2DStepperSubcell s2;
    s2.init(Pos2D(1, 1), Pos2D(4, 4), Pos2D(1, 0), Pos2D(4, 4), 9);
    Pos2D cell2, sub2;
    // y starts at 13 and the line ends at 0 * 9 + 4 = 4, so these 13 steps run four past the end,
    // to y = 0.
    for (int i = 0; i < 13; ++i) s2.step(cell2, sub2);
    EXPECT_EQ(cell2, Pos2D(1, 0));
    EXPECT_EQ(sub2, Pos2D(4, 0));
    EXPECT_TRUE(s2.step(cell2, sub2));  // the point's y is -1 now
    EXPECT_EQ(cell2, Pos2D(1, 0));
    EXPECT_EQ(sub2, Pos2D(4, -1));
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F to share a suite name.
class BresenhamSubcellLog : public LogCapture {};

// A sub-cell count of 0 divided by zero on the first step.
TEST_F(BresenhamSubcellLog, ZeroSubcellsPerCellIsAnErrorAndWalksWholeCells) {
    // With the count replaced by 1, a point equals its cell and the sub-cell is 0, so a single
    // step lands on cell 1.
    Bresenham3DStepperSubcell s(Pos3D(0, 0, 0), Pos3D(0, 0, 0), Pos3D(3, 0, 0), Pos3D(0, 0, 0), 0);
    EXPECT_EQ(lastEntry(), "Invalid sub-cell count 0, using 1 | Bresenham3DStepperSubcell::init()");
    Pos3D cell, sub;
    s.step(cell, sub);
    EXPECT_EQ(cell, Pos3D(1, 0, 0));
    EXPECT_EQ(sub, Pos3D(0, 0, 0));
}
