#include <gtest/gtest.h>

#include <cmath>

#include "support/log_capture.h"
#include "toolkit/game_time.h"
#include "toolkit/noise.h"
#include "toolkit/random.h"

TEST(SimplexNoise, DrawsItsSetUpFromRandomGenOnly) {
    // 256 gradients of two values, then 255 swaps: the draw after them must be the same.
    randomGen.seed(77);
    for (int i = 0; i < 512; ++i) randomGen.randFloat(-0.5f, 0.5f);
    for (int i = 0; i < 255; ++i) randomGen.randInt(0.0f, 255.0f);
    const int expected = randomGen.randInt(0.0f, 1000000.0f);

    randomGen.seed(77);
    SimplexNoise noise(2);
    EXPECT_EQ(randomGen.randInt(0.0f, 1000000.0f), expected);
}

TEST(SimplexNoise, IsSmoothBoundedAndRepeatable) {
    randomGen.seed(5);
    SimplexNoise a(2);
    randomGen.seed(5);
    SimplexNoise b(2);
    randomGen.seed(6);
    SimplexNoise other(2);
    float low = 0, high = 0;
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        const float p[2] = {static_cast<float>(i % 200) * 0.173f - 17.0f,
                            static_cast<float>(i / 200) * 0.291f - 9.0f};
        const float q[2] = {p[0] + 0.001f, p[1] - 0.001f};
        const float v = a.get(p);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_EQ(v, b.get(p));
        ASSERT_NEAR(v, a.get(q), 0.02f);  // no jumps between close points
        low = std::min(low, v), high = std::max(high, v);
        differ += v != other.get(p);
    }
    EXPECT_LT(low, -0.5f);  // the field uses most of its range both ways
    EXPECT_GT(high, 0.5f);
    EXPECT_GT(differ, 19000);
    const float lattice[2] = {0.0f, 0.0f};
    EXPECT_EQ(a.get(lattice), 0.0f);  // simplex noise is 0 on its lattice points
}

class AnimatedNoiseTest : public LogCapture {};

TEST_F(AnimatedNoiseTest, ChangesOncePerIntervalOfGameTime) {
    gameTime = 1000;
    randomGen.seed(3);
    AnimatedNoise once, twice, still;
    for (AnimatedNoise* n : {&once, &twice, &still}) {
        randomGen.seed(3);
        resetCrtRand();
        n->init(2, 0.01f, 30);
    }
    const Pos2D p(7, 11);
    const float before = still.sample(p);
    EXPECT_EQ(still.sample(p), before);  // same point, no change in between
    EXPECT_EQ(once.sample(p), before);

    once.advance();
    twice.advance();
    gameTime = 1029;
    twice.advance();  // within the interval: no second change
    EXPECT_NE(once.sample(p), before);
    EXPECT_EQ(twice.sample(p), once.sample(p));

    gameTime = 100000;  // after a long gap it moves one step only
    once.advance();
    twice.advance();
    twice.advance();
    EXPECT_EQ(twice.sample(p), once.sample(p));
    gameTime = 1;
}

TEST_F(AnimatedNoiseTest, SamplesAreNeverNegativeAndOffsetsRepeatEveryRun) {
    resetCrtRand();
    randomGen.seed(9);
    AnimatedNoise first, second;
    first.init(2, 0.01f, 30);
    second.init(2, 0.01f, 30);

    resetCrtRand();  // a new run: same offsets in the same order
    randomGen.seed(9);
    AnimatedNoise firstAgain, secondAgain;
    firstAgain.init(2, 0.01f, 30);
    secondAgain.init(2, 0.01f, 30);
    for (int x = -30; x < 30; ++x)
        for (int y = -30; y < 30; ++y) {
            const Pos2D p(x, y);
            ASSERT_GE(first.sample(p), 0.0f);
            ASSERT_LE(first.sample(p), 1.0f);
            ASSERT_EQ(first.sample(p), firstAgain.sample(p));
            ASSERT_EQ(second.sample(p), secondAgain.sample(p));
        }
}

// Before init, and with fewer than two dimensions, a sample read a missing noise object or
// wrote past its coordinate array.
TEST_F(AnimatedNoiseTest, SamplesBeforeInitAndOddDimensionsAreSafe) {
    AnimatedNoise noise;
    EXPECT_EQ(noise.sample(Pos2D(1, 2)), 0.0f);
    noise.advance();

    noise.init(1, 0.01f, 30);
    EXPECT_GE(noise.sample(Pos2D(1, 2)), 0.0f);
    noise.init(0, 0.01f, 30);
    EXPECT_EQ(lastEntry(), "Invalid noise dimensions 0, using 2 | AnimatedNoise::init()");
    EXPECT_GE(noise.sample(Pos2D(1, 2)), 0.0f);
    noise.release();
    EXPECT_EQ(noise.sample(Pos2D(1, 2)), 0.0f);
}
