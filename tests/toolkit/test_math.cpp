#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/math.h"

TEST(MathHelpers, TiesGoToTheFirstArgument) {
    EXPECT_EQ(maximum(3, 3), 3);
    EXPECT_TRUE(std::signbit(maximum(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(minimum(0.0f, -0.0f)));
    EXPECT_EQ(maximum(2, 5), 5);
    EXPECT_EQ(minimum(2.5f, 1.5f), 1.5f);
}

TEST(MathHelpers, ClampTestsTheLowerBoundFirst) {
    EXPECT_EQ(clamp(0, -5, 10), 0);
    EXPECT_EQ(clamp(0, 15, 10), 10);
    EXPECT_EQ(clamp(10, 5, 0), 10);
    EXPECT_EQ(clamp(10, 15, 0), 0);
    int v = 15;
    clampInPlace(0, v, 10);
    EXPECT_EQ(v, 10);
}

TEST(MathHelpers, CappedAndFlooredUpdates) {
    int v = 8;
    EXPECT_EQ(addCapped(v, 5, 10), 10);
    EXPECT_EQ(v, 10);
    v = 3;
    EXPECT_EQ(addCapped(v, 5, 10), 8);
    v = 5;
    EXPECT_EQ(subtractFloored(v, 7, 0), 0);
    v = 9;
    EXPECT_EQ(subtractFloored(v, 4, 0), 5);
}
