/*
 * Exercises the integer points, the box and the two range types: defaults, arithmetic, rotation,
 * saved bytes, text parsing and random draws. Tests that draw numbers seed the shared randomGen
 * first, so a run repeats exactly. Saved forms are built in memory, compared as hex and then read
 * back in the order they were written. The integer and the float range go through one table of
 * texts, so their parsers have to agree on results and on failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "save_test_support.h"
#include "toolkit/points.h"
#include "toolkit/random.h"

TEST(Points, DefaultsAreUnsetAndNegative) {
    EXPECT_TRUE(Pos2D().isNegative());
    // One coordinate below zero is enough, whatever the other holds.
    EXPECT_TRUE(Pos2D(3, -1).isNegative());
    EXPECT_FALSE(Pos2D(0).isNegative());
    EXPECT_TRUE(Pos3D().isNegative());
    EXPECT_TRUE(Pos3D(4, 4, -1).isNegative());
    EXPECT_FALSE(Pos3D(0, 0, 0).isNegative());
    EXPECT_EQ(Cube().min, Pos3D(-1));
    EXPECT_EQ(Rect().w, 0);
    EXPECT_EQ(IntRange().max, 0);
}

TEST(Points, ConstructionAndArithmetic) {
    EXPECT_EQ(Pos2D(Pos2D(1, 2), 3, 4), Pos2D(4, 6));
    EXPECT_EQ(Pos2D(Pos2D(1, 2), Pos2D(5, 5)), Pos2D(6, 7));
    Pos2D p(2, 3);
    p *= -2;
    p.offset(1, 1);
    EXPECT_TRUE(p.isAt(-3, -5));
    // An int after a Pos3D multiplies all three axes, while after a Pos2D, as in the next check,
    // it becomes z.
    EXPECT_EQ(Pos3D(Pos3D(1, 2, 3), 3), Pos3D(3, 6, 9));
    EXPECT_EQ(Pos3D(Pos2D(7, 8), 2), Pos3D(7, 8, 2));
    EXPECT_EQ(Pos3D(5, 5, 5) - Pos3D(1, 2, 3), Pos3D(4, 3, 2));
    Pos3D q(Pos3D(1, 1, 1), 1, 2, 3);
    q += Pos3D(1, 1, 1);
    EXPECT_EQ(q, Pos3D(3, 4, 5));
    EXPECT_NE(q, Pos3D(3, 4, 6));
    EXPECT_EQ(toString(Pos3D(12, 3, 0)), "(12,3,0)");
    EXPECT_EQ(toString(Pos3D()), "(-1,-1,-1)");
}

TEST(Points, ClampEachAxisOnItsOwn) {
    Pos3D p(5, 5, 9);
    p.clamp(0, 9, 0, 9, 0, 3);
    EXPECT_EQ(p, Pos3D(5, 5, 3));
    p.set(-2, 20, 1);
    p.clamp(0, 9, 0, 9, 0, 3);
    EXPECT_EQ(p, Pos3D(0, 9, 1));
    p.set(5, 5, 5);
    p.clamp(7, 2, 0, 9, 0, 9);  // a lower bound above the upper one wins
    EXPECT_EQ(p.x, 7);
}

TEST(Points, RotateCoord90TurnsAQuarterAndBack) {
    // Both checks fit x' = size - 1 - y and y' = x, with z kept: (9,0) in a square of 10 goes to
    // (9,9).
    EXPECT_EQ(rotateCoord90(Pos3D(0, 0, 2), 10), Pos3D(9, 0, 2));
    EXPECT_EQ(rotateCoord90(Pos3D(9, 0, 2), 10), Pos3D(9, 9, 2));
    for (int n = 1; n <= 8; ++n)
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                Pos3D p(x, y, 1);
                for (int i = 0; i < 4; ++i) p = rotateCoord90(p, n);
                EXPECT_EQ(p, Pos3D(x, y, 1));
            }
}

TEST(Points, Distances) {
    EXPECT_EQ(distance(Pos3D(4, 4, 4), Pos3D(4, 4, 4)), 0);
    // Whole distances round up: sqrt(3) = 1.73 gives 2 and sqrt(5) = 2.24 gives 3, while an exact
    // 5 stays 5.
    EXPECT_EQ(distance(Pos3D(0, 0, 0), Pos3D(1, 1, 1)), 2);
    EXPECT_EQ(distance(Pos3D(0, 0, 0), Pos3D(3, 4, 0)), 5);
    EXPECT_EQ(distance(Pos2D(0, 0), Pos2D(1, 2)), 3);
    EXPECT_FLOAT_EQ(distanceExact(Pos3D(0, 0, 0), Pos3D(1, 1, 1)), std::sqrt(3.0f));
}

TEST(Points, CubeContainsCentreAndInclude) {
    Cube box(0, 0, 0, 3, 3, 3);
    EXPECT_EQ(box.center(), Pos3D(1, 1, 1));
    // The centre rounds down, not towards zero: the middle of -3 and 0 is -1.5 and gives -2, where
    // plain int division would give -1.
    EXPECT_EQ(Cube(-3, 0, 0, 0, 0, 0).center(), Pos3D(-2, 0, 0));
    EXPECT_TRUE(box.contains(Pos3D(3, 0, 2)));
    EXPECT_FALSE(box.contains(Pos3D(4, 0, 2)));

    Cube grown;
    grown.include(5, 6, 7);
    EXPECT_EQ(grown.min, Pos3D(-1));  // the default min stays unless a smaller value comes
    EXPECT_EQ(grown.max, Pos3D(5, 6, 7));

    // Each include moves only the bounds the point lies outside: (4,1,2) lowers min y to 1 and
    // raises max x to 4, then (0,3,2) sets min x to 0 and max y to 3.
    Cube exact(Pos3D(2, 2, 2), Pos3D(2, 2, 2));
    exact.include(4, 1, 2);
    exact.include(0, 3, 2);
    EXPECT_EQ(exact.min, Pos3D(0, 1, 2));
    EXPECT_EQ(exact.max, Pos3D(4, 3, 2));
}

TEST(Points, CubeRandomPosDrawsZThenYThenX) {
    Cube box(1, 10, 100, 3, 12, 102);
    randomGen.seed(5);
    Pos3D p;
    box.randomPos(p);
    randomGen.seed(5);
    // Initialisers in one declaration run left to right, so these draws come in the order z, y, x.
    // Any other order in randomPos would give other positions for the same seed.
    int z = randomGen.randInt(100, 102), y = randomGen.randInt(10, 12), x = randomGen.randInt(1, 3);
    EXPECT_EQ(p, Pos3D(x, y, z));
    EXPECT_TRUE(box.contains(p));
}

TEST(Points, SavedFormsAndShortReads) {
    std::string bytes = bytesOf([](auto& o) {
        Pos2D(1, -1).write(o);
        Pos3D(2, 3, 4).write(o);
        Cube(0, 1, 2, 3, 4, 5).write(o);
    });
    EXPECT_EQ(hexOf(bytes),
              squash("01000000 FFFFFFFF  02000000 03000000 04000000  00000000 01000000 02000000 "
                     "03000000 04000000 05000000"));
    std::istringstream in(bytes);
    Pos2D a;
    Pos3D b;
    Cube c;
    ASSERT_TRUE(a.read(in) && b.read(in) && c.read(in));
    EXPECT_EQ(a, Pos2D(1, -1));
    EXPECT_EQ(c.max, Pos3D(3, 4, 5));

    // The cut leaves 20 of the cube's 24 bytes, so only the last int of max is missing.
    std::istringstream shortIn(bytes.substr(0, 8 + 12 + 20));
    ASSERT_TRUE(a.read(shortIn) && b.read(shortIn));
    EXPECT_FALSE(c.read(shortIn));
    EXPECT_EQ(c.max, Pos3D(3, 4, 5));  // unchanged
}

TEST(Ranges, ParseTheFourForms) {
    // A false result does not mean the range kept its values: "6-2" leaves 6 and 2, and
    // "-2147483648" leaves min at 1 with max still 9, while "3-" changes neither. A leading dash
    // means 1 up to the number, and in "-3-5" the text after the 3 has no effect.
    const struct {
        const char* text;
        bool ok;
        int min, max;
    } rows[] = {
        {"7", true, 7, 7},
        {"-4", true, 1, 4},
        {"2-6", true, 2, 6},
        {"6-2", false, 6, 2},
        {"3-", false, 9, 9},
        {"-3-5", true, 1, 3},
        {"0-0", true, 0, 0},
        {"x", true, 0, 0},
        // "-0" read as 1 to 0 and was accepted: a burst count or effect number drawn backwards;
        // "-2147483648" has no positive counterpart.
        {"-0", false, 1, 0},
        {"--2", false, 1, 0},
        {"-1", true, 1, 1},
        {"-2147483648", false, 1, 9},
    };
    for (const auto& row : rows) {
        IntRange r(9);
        EXPECT_EQ(r.parse(row.text), row.ok) << row.text;
        EXPECT_EQ(r.min, row.min) << row.text;
        EXPECT_EQ(r.max, row.max) << row.text;
        FloatRange f(9);
        EXPECT_EQ(f.parse(row.text), row.ok) << row.text;
        EXPECT_EQ(f.min, static_cast<float>(row.min)) << row.text;
        EXPECT_EQ(f.max, static_cast<float>(row.max)) << row.text;
    }
    // Bounds are read as whole numbers even for floats: 1.5 becomes 1 and 2.5 becomes 2.
    FloatRange f(0);
    EXPECT_TRUE(f.parse("1.5-2.5"));
    EXPECT_EQ(f.min, 1.0f);
    EXPECT_EQ(f.max, 2.0f);
    EXPECT_TRUE(f.parse("0.5"));
    EXPECT_EQ(f.max, 0.0f);
}

TEST(Ranges, RandomDrawsCoverTheirBounds) {
    randomGen.seed(3);
    std::set<int> ints, floats;
    IntRange r;
    r.parse("2-6");
    FloatRange f(2, 6);
    for (int i = 0; i < 2000; ++i) {
        ints.insert(r.random());
        floats.insert(f.random());
    }
    EXPECT_EQ(ints, (std::set<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(*floats.begin(), 2);
    EXPECT_LE(*floats.rbegin(), 6);
    EXPECT_GE(*floats.rbegin(), 5);
    IntRange reversed(6, 2);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(reversed.random() >= 2 && reversed.random() <= 6);
}

// A whole-number range drawn as a truncated float never gave its top: VALUE=2-3 always gave 2,
// 12-18 gave 12 to 17.
TEST(Ranges, AFloatRangeDrawsEveryWholeNumberFromItsBottomToItsTop) {
    randomGen.seed(5);
    const struct { float min, max; } rows[] = {{2, 3}, {12, 18}, {0, 1}, {7, 7}};
    for (const auto& row : rows) {
        const FloatRange f(row.min, row.max);
        std::set<int> drawn;
        for (int i = 0; i < 1000; ++i) drawn.insert(f.random());
        std::set<int> all;
        for (int v = static_cast<int>(row.min); v <= static_cast<int>(row.max); ++v) all.insert(v);
        // Comparing whole sets catches a value outside the range as well as one that never came
        // up.
        EXPECT_EQ(drawn, all) << row.min << "-" << row.max;
    }
}
