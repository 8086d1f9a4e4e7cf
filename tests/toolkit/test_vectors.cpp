#include <gtest/gtest.h>

#include "toolkit/vectors.h"

TEST(Vectors, RandomPicksDrawFromRandomGen) {
    std::vector<int> one{5};
    randomGen.seed(1);
    EXPECT_EQ(randomIndex(one), 0);
    int afterOne = randomGen.randInt(0, 1000);
    randomGen.seed(1);
    randomGen.randInt(0, 0);
    EXPECT_EQ(randomGen.randInt(0, 1000), afterOne);  // the one-element pick still drew once

    std::vector<int> v{10, 20, 30, 40};
    randomGen.seed(8);
    int i = randomIndex(v);
    randomGen.seed(8);
    EXPECT_EQ(randomElement(v), v[i]);
    randomGen.seed(8);
    EXPECT_EQ(takeRandomElement(v), (std::vector<int>{10, 20, 30, 40})[i]);
    EXPECT_EQ(v.size(), 3u);
}

// The expected orders are checked in: the test used to recompute them with the shuffle's own
// loop, so a fault in that loop could not show. They come from the classic runtime generator
// (seed 1), element i swapping with one draw mod (i + 1).
TEST(Vectors, ShuffleUsesTheClassicGeneratorOnly) {
    auto shuffled = [](int seed) {
        std::vector<int> v(10);
        for (int i = 0; i < 10; ++i) v[i] = i;
        resetCrtRand();
        randomGen.seed(seed);
        shuffleVector(v);
        return v;
    };
    const std::vector<int> a = shuffled(1);
    EXPECT_EQ(a, (std::vector<int>{8, 1, 9, 2, 0, 5, 7, 3, 4, 6}));
    EXPECT_EQ(shuffled(12345), a);  // the game's seed changes nothing

    // Only the range [2, 4) moves: its one step draws 41, odd, which keeps element 3 in place.
    std::vector<int> part{0, 1, 2, 3, 4, 5};
    resetCrtRand();
    shuffleVector(part, 2, 4);
    EXPECT_EQ(part, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(crtRand(), 18467) << "one draw taken";

    // Ranges of 32,768 or more widen the draw with a second call.
    std::vector<int> big(40000);
    for (int i = 0; i < 40000; ++i) big[i] = i;
    resetCrtRand();
    shuffleVector(big);
    EXPECT_EQ(std::vector<int>(big.begin(), big.begin() + 8),
              (std::vector<int>{37063, 11857, 34858, 23420, 13979, 9731, 32544, 10068}));
    EXPECT_EQ(std::vector<int>(big.begin() + 32766, big.begin() + 32770),
              (std::vector<int>{14213, 30511, 15960, 6412}));
    EXPECT_EQ(std::vector<int>(big.end() - 4, big.end()), (std::vector<int>{21642, 23542, 12493, 18148}));
}
