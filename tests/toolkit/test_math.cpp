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
    raiseTo(v, 12);
    EXPECT_EQ(v, 12);
    raiseTo(v, 3);
    EXPECT_EQ(v, 12);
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
    EXPECT_TRUE(inRange(1, 1, 3));
    EXPECT_FALSE(inRangeExclusive(1, 1, 3));
    EXPECT_NEAR(degToRad(180.0f), 3.14159274f, 1e-7);
}

TEST(MathHelpers, ArrayScans) {
    const int a[] = {4, 2, 2, 7};
    EXPECT_EQ(arrayMin(a, 4), 2);
    const int b[] = {7, 1, 7};
    EXPECT_EQ(arrayMax(b, 3), 7);
    const int c[] = {0, 3, 0, 5};
    EXPECT_EQ(countNonZero(c, 3), 1);
    EXPECT_EQ(arraySum(a, 4), 15);
    EXPECT_EQ(arrayIndexOf(a, 4, 2), 1);
    EXPECT_EQ(arrayIndexOf(a, 4, 9), -1);
    EXPECT_TRUE(arrayContains(a, 4, 7));
    int d[5];
    fillArray(d, 5, 9);
    int e[5] = {};
    copyArray(d, e, 3);
    EXPECT_EQ(e[2], 9);
    EXPECT_EQ(e[3], 0);
    unsigned char bytes[3];
    fillArray<unsigned char>(bytes, 3, 0xAB);
    EXPECT_EQ(bytes[2], 0xAB);
}
