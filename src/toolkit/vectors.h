#pragma once
// Random picks and the seed-independent shuffle on vectors.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/random.h"

/// randInt(0, size - 1) on randomGen; the vector must not be empty.
template <typename T>
int randomIndex(const std::vector<T>& v) {
    return randomGen.randInt(0.0f, static_cast<float>(v.size()) - 1.0f);
}

template <typename T>
T randomElement(const std::vector<T>& v) {
    return v[static_cast<size_t>(randomIndex(v))];
}

/// Removes a random element and returns it.
template <typename T>
T takeRandomElement(std::vector<T>& v) {
    int i = randomIndex(v);
    T taken = std::move(v[static_cast<size_t>(i)]);
    v.erase(v.begin() + i);
    return taken;
}

/// Shuffles elements first to last - 1 with the classic runtime generator, never randomGen:
/// every run shuffles alike, whatever the game's seed. Element i swaps with r mod (i + 1),
/// r one 15-bit draw, widened by further draws only for ranges of 32,768 or more.
template <typename T>
void shuffleVector(std::vector<T>& v, int first, int last) {
    using std::swap;
    for (int i = 1; i < last - first; ++i) {
        const uint64_t bound = static_cast<uint64_t>(i) + 1;
        uint64_t r = static_cast<uint64_t>(crtRand());
        for (uint64_t range = kCrtRandMax; range < bound && range != ~uint64_t(0);
             range = range << 15 | kCrtRandMax)
            r = r << 15 | static_cast<uint64_t>(crtRand());
        swap(v[static_cast<size_t>(first + i)], v[static_cast<size_t>(first) + r % bound]);
    }
}

template <typename T>
void shuffleVector(std::vector<T>& v) {
    shuffleVector(v, 0, static_cast<int>(v.size()));
}
