#include <gtest/gtest.h>

#include <string>

#include "toolkit/handles.h"
#include "toolkit/vectors.h"

namespace {
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};
}  // namespace

TEST(Vectors, SearchEraseAndInsert) {
    std::vector<std::string> v{"a", "b", "a", "c"};
    EXPECT_TRUE(vectorContains(v, "c"));
    EXPECT_EQ(vectorIndexOf(v, "a"), 0);
    EXPECT_EQ(vectorIndexOf(v, "z"), -1);
    vectorErase(v, "z");
    EXPECT_EQ(v.size(), 4u);
    vectorErase(v, "a");
    EXPECT_EQ(v, (std::vector<std::string>{"b", "a", "c"}));
    vectorInsertAt(v, 3, "d");
    vectorInsertAt(v, 0, "a");
    vectorEraseAll(v, "a");
    EXPECT_EQ(v, (std::vector<std::string>{"b", "c", "d"}));
    eraseRange(v, 0, 1);
    EXPECT_EQ(v, std::vector<std::string>{"d"});

    std::vector<int> n{4, 1, 7, 1};
    EXPECT_EQ(vectorSum(n), 13);
    EXPECT_EQ(vectorMin(n), 1);
    std::vector<Pos3D> points{Pos3D(1, 2, 3)};
    EXPECT_TRUE(vectorContains(points, Pos3D(1, 2, 3)));
    EXPECT_FALSE(vectorContains(points, Pos3D(1, 2, 4)));
}

TEST(Vectors, EraseAtStepBackVisitsEveryElement) {
    std::vector<int> v{1, 2, 2, 3, 2, 2};
    int visited = 0;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        ++visited;
        if (v[i] == 2) eraseAtStepBack(v, i);
    }
    EXPECT_EQ(v, (std::vector<int>{1, 3}));
    EXPECT_EQ(visited, 6);
}

TEST(Vectors, MoveElementAndAppendUnique) {
    std::vector<char> v{'a', 'b', 'c', 'd'};
    vectorMoveElement(v, 0, 2);
    EXPECT_EQ(v, (std::vector<char>{'b', 'c', 'a', 'd'}));
    v = {'a', 'b', 'c', 'd'};
    vectorMoveElement(v, 3, 1);
    EXPECT_EQ(v, (std::vector<char>{'a', 'd', 'b', 'c'}));
    vectorMoveElement(v, 2, 2);
    EXPECT_EQ(v, (std::vector<char>{'a', 'd', 'b', 'c'}));

    Handle<int> h1, h2;
    h1.assign(1);
    h2.assign(2);
    std::vector<Handle<int>> a{h2};
    vectorAppendUnique(a, std::vector<Handle<int>>{h1, h1, h2});
    EXPECT_EQ(a, (std::vector<Handle<int>>{h2, h1}));
    vectorAppend(a, std::vector<Handle<int>>{h2});
    EXPECT_EQ(a.size(), 3u);
}

TEST(Vectors, DeletingPointerVectors) {
    std::vector<Tracked*> v;
    for (int i = 0; i < 6; ++i) v.push_back(new Tracked);
    v.push_back(nullptr);
    deleteAt(v, 0);
    deleteBack(v);
    deleteBack(v);
    EXPECT_EQ(Tracked::alive, 4);
    deleteRange(v, 1, 2);
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(v.size(), 2u);
    int i = 1;
    deleteAtStepBack(v, i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(deleteElements(v), 1);
    EXPECT_EQ(v[0], nullptr);
    EXPECT_EQ(Tracked::alive, 0);
    v.push_back(new Tracked);
    deleteAll(v);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(Tracked::alive, 0);
}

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
