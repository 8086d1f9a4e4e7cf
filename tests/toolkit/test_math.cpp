/*
 * Checks that adding stops at a cap and subtracting at a floor.
 */
#include <gtest/gtest.h>

#include "toolkit/math.h"

TEST(MathHelpers, CappedAndFlooredUpdates) {
    int v = 8;
    EXPECT_EQ(addCapped(v, 5, 10), 10);
    EXPECT_EQ(v, 10);
    v = 3;
    EXPECT_EQ(addCapped(v, 5, 10), 8);
    v = 5;
    // 5 - 7 is -2, so the floor 0 comes back.
    EXPECT_EQ(subtractFloored(v, 7, 0), 0);
    v = 9;
    EXPECT_EQ(subtractFloored(v, 4, 0), 5);
}
