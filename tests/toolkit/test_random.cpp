#include <gtest/gtest.h>

#include <set>

#include "toolkit/random.h"

TEST(MersenneTwister, MatchesTheReferenceGenerator) {
    MTRand_int32 mt;
    mt.seed(5489u);
    EXPECT_EQ(mt.next(), 3499211612u);  // first output of the reference for seed 5489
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

TEST(RandomGen, SameSeedSameSequence) {
    auto draw = [] {
        std::vector<float> v;
        for (int i = 0; i < 100; ++i) {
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
