/*
 * Checks random numbers from the raw 32-bit Mersenne Twister output up to the int, float and
 * percent draws of randomGen. The generator state is shared by its instances, so seeding through
 * one object sets what another draws next, and tests seed before they draw. The conversion from a
 * draw to a float takes the draw as an argument, so the extreme draws can be tested directly
 * instead of searching for a seed that yields them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "support/log_capture.h"
#include "toolkit/random.h"

TEST(MersenneTwister, MatchesTheReferenceGenerator) {
    MTRand_int32 mt;
    mt.seed(5489u);
    EXPECT_EQ(mt.next(), 3499211612u);  // first output of the reference for seed 5489
    // Starts at 2 because one output is already taken; the loop discards numbers 2 to 9,999.
    for (int i = 2; i < 10000; ++i) mt.next();
    EXPECT_EQ(mt.next(), 4123659995u);  // its 10,000th output
}

TEST(MersenneTwister, StateIsSharedByEveryInstance) {
    MTRand_int32 a;
    a.seed(1);
    uint32_t first = a.next();
    a.seed(1);
    MTRand_int32 b;  // a later construction leaves the seeded state alone
    EXPECT_EQ(b.next(), first);
}

TEST(MersenneTwister, OpenIntervalNeverHitsItsEnds) {
    MTRand_open open;
    open.seed(3);
    for (int i = 0; i < 100000; ++i) {
        double u = open.next();
        // ASSERT ends the test at the first miss instead of printing up to 100,000 failures.
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(RandomGen, RandIntCoversBothEndsInEitherOrder) {
    randomGen.seed(12345);
    const struct {
        float a, b;
        int lo, hi;
    } rows[] = {{3, 3, 3, 3}, {6, 2, 2, 6}, {-5, 5, -5, 5}, {0, 1, 0, 1}, {-3, -1, -3, -1}};
    for (const auto& row : rows) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int r = randomGen.randInt(row.a, row.b);
            ASSERT_GE(r, row.lo);
            ASSERT_LE(r, row.hi);
            seen.insert(r);
        }
        // With each draw already held within lo and hi, this many distinct values means none was
        // skipped: 6 and 2 must give all five of 2 to 6.
        EXPECT_EQ(static_cast<int>(seen.size()), row.hi - row.lo + 1) << row.a << ".." << row.b;
    }
}

TEST(RandomGen, PercentAndFloats) {
    randomGen.seed(9);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(randomGen.percent(0));
        ASSERT_TRUE(randomGen.percent(100));
        float f = randomGen.randFloat(0, 10);
        ASSERT_GT(f, 0.0f);
        ASSERT_LE(f, 10.0f);
    }
    EXPECT_EQ(randomGen.randFloat(1, 1), 1.0f);
}

// The pick was made in double and rounded to a float: the top 410 of the 2^32 draws from 2.5 to
// 5 gave 5 itself, and a Human's psi skill of maximum 20 came out 100 where 50 to 99 are made.
TEST(RandomGen, AFloatIsDrawnStrictlyBetweenItsEndsWhateverTheDraw) {
    constexpr uint32_t kTop = std::numeric_limits<uint32_t>::max();
    const struct {
        float a, b;
    } ranges[] = {{2.5f, 5.0f}, {0.0f, 1.0f}, {-0.5f, 0.5f}, {5.0f, 2.5f}, {100.0f, 100.00002f}};
    // The last range is the tightest: floats near 100 lie 2^-17 apart, so 100.00002f is three
    // steps above 100 and just two floats fit between.
    for (const auto& r : ranges) {
        const float lo = std::min(r.a, r.b), hi = std::max(r.a, r.b);
        // kTop - 409 is the last of the top 410 draws and kTop - 410 the first below them, so both
        // sides of that edge are tried.
        for (const uint32_t draw : {kTop, kTop - 1, kTop - 409, kTop - 410, 1000000000u, 1u, 0u}) {
            const float f = Random::floatFromDraw(draw, r.a, r.b);
            EXPECT_GT(f, lo) << r.a << ".." << r.b << " draw " << draw;
            EXPECT_LT(f, hi) << r.a << ".." << r.b << " draw " << draw;
        }
    }
    EXPECT_EQ(Random::floatFromDraw(kTop, 2.5f, 5.0f), std::nextafter(5.0f, 0.0f));
    EXPECT_EQ(Random::floatFromDraw(kTop - 410, 2.5f, 5.0f), std::nextafter(5.0f, 0.0f))
        << "below the top 410";
    // The largest float below 5, times 20, lands just under 100 and truncates to 99.
    EXPECT_EQ(static_cast<int>(Random::floatFromDraw(kTop, 2.5f, 5.0f) * 20.0f), 99);
    EXPECT_EQ(static_cast<int>(Random::floatFromDraw(0u, 2.5f, 5.0f) * 20.0f), 50);
    // Nothing lies between two neighbouring floats, nor between a float and itself.
    EXPECT_EQ(Random::floatFromDraw(kTop, 1.0f, std::nextafter(1.0f, 2.0f)), 1.0f);
    EXPECT_EQ(Random::floatFromDraw(kTop, 1.0f, 1.0f), 1.0f);

    // Every other draw gives what it always gave, one 32-bit draw a call.
    MTRand_int32 draws;
    randomGen.seed(31);
    std::vector<uint32_t> taken;
    // draws has no seed call of its own; it reads the state that randomGen.seed set. Seeding again
    // replays the same numbers through randFloat, and the comparison falls out of step if a call
    // uses more or less than one draw.
    for (int i = 0; i < 1000; ++i) taken.push_back(draws.next());
    randomGen.seed(31);
    for (const uint32_t draw : taken) {
        const double old = 2.5f + (5.0f - 2.5f) * MTRand_open::fromDraw(draw);
        ASSERT_EQ(randomGen.randFloat(2.5f, 5.0f), static_cast<float>(old));
    }
}

TEST(RandomGen, SameSeedSameSequence) {
    auto draw = [] {
        std::vector<float> v;
        for (int i = 0; i < 100; ++i) {
            // The three kinds of draw are interleaved and stored as floats, so one vector
            // comparison covers their values and their order; -10 to 10 are exact in a float.
            v.push_back(static_cast<float>(randomGen.randInt(-10, 10)));
            v.push_back(randomGen.randFloat(0, 1));
            v.push_back(randomGen.percent(50) ? 1.0f : 0.0f);
        }
        return v;
    };
    EXPECT_EQ(randomGen.seed(2024), 2024);
    auto first = draw();
    randomGen.seed(2024);
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(randomGen.getSeed(), 2024);
}

// A range past the 32-bit int drew through a float-to-int conversion that overflowed (undefined
// behaviour: INT_MIN, garbage or a sanitizer report); such a range is now refused with an ERROR.
class RandIntRangeTest : public LogCapture {};

TEST_F(RandIntRangeTest, RangesAnIntCannotHoldAreRefusedWithTheirLowEnd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A range is drawn only if its width stays below 2^31: -2^31 to -1 is 2^31 - 1 wide and
    // passes, -2^31 to 0 is refused. A refusal returns the low end, held at INT_MIN when it lies
    // lower; a NaN bound gives way to the other one, and two NaNs give 0. refusedWith is not used
    // for drawn rows.
    const struct {
        const char* name;
        float a, b;
        bool drawn;
        int refusedWith;
    } rows[] = {
        {"zero", 0, 0, true, 0},
        {"minus one to zero", -1, 0, true, 0},
        {"largest float below 2^31", 0, 2147483520.0f, true, 0},
        {"two billion", 1, 2e9f, true, 0},
        {"from -2^31 to -1", -2147483648.0f, -1, true, 0},
        {"2^31 - 1 rounds to 2^31", 0, static_cast<float>(std::numeric_limits<int>::max()), false, 0},
        {"minus 2^31 to zero is 2^31 wide", -2147483648.0f, 0, false, std::numeric_limits<int>::min()},
        {"minus to plus two billion", -2e9f, 2e9f, false, -2000000000},
        {"below -2^31", -3e9f, 0, false, std::numeric_limits<int>::min()},
        {"no number", nan, 5, false, 5},
        {"no number at all", nan, nan, false, 0},
        {"infinity", 1, std::numeric_limits<float>::infinity(), false, 1},
    };
    randomGen.seed(7);
    for (const auto& row : rows) {
        // The captured entries add up over the rows, so each row counts its own increase: one
        // ERROR for each of the 200 refused calls.
        const size_t before = entriesAt(LOG_ERROR).size();
        int wrong = 0;
        for (int i = 0; i < 200; ++i) {
            const int r = randomGen.randInt(row.a, row.b);
            // Compared in double because a float cannot hold every int near 2^31.
            const bool inRange = static_cast<double>(r) >= std::min<double>(row.a, row.b) &&
                                 static_cast<double>(r) <= std::max<double>(row.a, row.b);
            wrong += row.drawn ? !inRange : r != row.refusedWith;
        }
        EXPECT_EQ(wrong, 0) << row.name;
        EXPECT_EQ(entriesAt(LOG_ERROR).size() - before, row.drawn ? 0u : 200u) << row.name;
    }
    // This is the message of the table's last row, so a refused row added after it changes the
    // expected text.
    EXPECT_EQ(lastEntry(), "Cannot draw an integer between 1.000000 and inf | Random::randInt()");
}
