#pragma once
// Generic helpers on vectors: search, erase, insert, move, destroy and random picks. Searches
// are linear and the first equal element wins; indices are the caller's to keep in range.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "toolkit/random.h"

template <typename T, typename V>
bool vectorContains(const std::vector<T>& v, const V& value) {
    return std::find(v.begin(), v.end(), value) != v.end();
}

/// Index of the first equal element, or -1.
template <typename T, typename V>
int vectorIndexOf(const std::vector<T>& v, const V& value) {
    auto it = std::find(v.begin(), v.end(), value);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

inline int vectorSum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

/// The smallest element of a non-empty vector; the first of equal values wins.
inline int vectorMin(const std::vector<int>& v) { return *std::min_element(v.begin(), v.end()); }

/// Erases the first equal element, if any.
template <typename T, typename V>
void vectorErase(std::vector<T>& v, const V& value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}

template <typename T, typename V>
void vectorEraseAll(std::vector<T>& v, const V& value) {
    std::erase(v, value);
}

template <typename T>
void eraseAt(std::vector<T>& v, int index) {
    v.erase(v.begin() + index);
}

/// eraseAt, then one step back, so that an ascending loop visits the element that moved up.
template <typename T>
void eraseAtStepBack(std::vector<T>& v, int& index) {
    eraseAt(v, index--);
}

/// Erases first to last, both included.
template <typename T>
void eraseRange(std::vector<T>& v, int first, int last) {
    v.erase(v.begin() + first, v.begin() + last + 1);
}

/// Inserts before index; index equal to the size appends.
template <typename T, typename V>
void vectorInsertAt(std::vector<T>& v, int index, V&& value) {
    v.insert(v.begin() + index, std::forward<V>(value));
}

template <typename T>
void vectorAppend(std::vector<T>& a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
}

/// Appends, in b's order, each element that a does not hold at that moment.
template <typename T>
void vectorAppendUnique(std::vector<T>& a, const std::vector<T>& b) {
    for (const T& x : b)
        if (!vectorContains(a, x)) a.push_back(x);
}

/// Moves the element at from to index to; the elements between shift towards from.
template <typename T>
void vectorMoveElement(std::vector<T>& v, int from, int to) {
    if (from < to) std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else if (from > to) std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

// Owned elements. Vectors of std::unique_ptr destroy what they erase by themselves; these
// are for vectors of plain pointers whose elements the vector's owner deletes explicitly.

/// Destroys every set element and leaves the entries in place; returns the size.
template <typename T>
int deleteElements(std::vector<T*>& v) {
    for (T*& p : v) {
        delete p;
        p = nullptr;
    }
    return static_cast<int>(v.size());
}

template <typename T>
void deleteAll(std::vector<T*>& v) {
    deleteElements(v);
    v.clear();
}

template <typename T>
void deleteAt(std::vector<T*>& v, int index) {
    delete v[index];
    eraseAt(v, index);
}

template <typename T>
void deleteAtStepBack(std::vector<T*>& v, int& index) {
    deleteAt(v, index--);
}

template <typename T>
void deleteBack(std::vector<T*>& v) {
    delete v.back();
    v.pop_back();
}

/// Destroys first to last, both included, then erases them.
template <typename T>
void deleteRange(std::vector<T*>& v, int first, int last) {
    for (int i = first; i <= last; ++i) delete v[i];
    eraseRange(v, first, last);
}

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
        for (uint64_t range = kCrtRandMax; range < bound && range != ~uint64_t(0); range = range << 15 | kCrtRandMax)
            r = r << 15 | static_cast<uint64_t>(crtRand());
        swap(v[static_cast<size_t>(first + i)], v[static_cast<size_t>(first) + r % bound]);
    }
}

template <typename T>
void shuffleVector(std::vector<T>& v) {
    shuffleVector(v, 0, static_cast<int>(v.size()));
}
