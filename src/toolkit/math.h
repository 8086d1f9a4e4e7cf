#pragma once
// Small helpers on numbers and plain arrays with fixed tie and argument-order rules: ties go
// to the first argument or the first element.

#include <cstddef>

template <typename T>
constexpr T sqr(T a) { return a * a; }

inline float degToRad(float degrees) { return static_cast<float>(degrees * 3.1415927410125732 / 180.0); }

template <typename T>
constexpr T maximum(T a, T b) { return b > a ? b : a; }

template <typename T>
constexpr T minimum(T a, T b) { return b < a ? b : a; }

/// lo when v < lo, else hi when v > hi, else v (lo is tested first).
template <typename T>
constexpr T clamp(T lo, T v, T hi) { return v < lo ? lo : (v > hi ? hi : v); }

template <typename T>
constexpr void clampInPlace(T lo, T& v, T hi) { v = clamp(lo, v, hi); }

template <typename T>
constexpr void raiseTo(T& v, T x) {
    if (x > v) v = x;
}

template <typename T>
constexpr T addCapped(T& v, T add, T cap) { return v = (v + add >= cap) ? cap : v + add; }

template <typename T>
constexpr T subtractFloored(T& v, T sub, T floor) { return v = (floor + sub >= v) ? floor : v - sub; }

template <typename T>
constexpr bool inRange(T lo, T v, T hi) { return lo <= v && v <= hi; }

template <typename T>
constexpr bool inRangeExclusive(T lo, T v, T hi) { return lo < v && v < hi; }

template <typename T>
void fillArray(T* array, int count, T value) {
    for (int i = 0; i < count; ++i) array[i] = value;
}

template <typename T>
void copyArray(const T* source, T* destination, int count) {
    for (int i = 0; i < count; ++i) destination[i] = source[i];
}

template <typename T>
int arrayIndexOf(const T* array, int count, T value) {
    for (int i = 0; i < count; ++i)
        if (array[i] == value) return i;
    return -1;
}

template <typename T>
bool arrayContains(const T* array, int count, T value) { return arrayIndexOf(array, count, value) >= 0; }

/// Smallest of count >= 1 entries; the first of equal values wins.
template <typename T>
T arrayMin(const T* array, int count) {
    T best = array[0];
    for (int i = 1; i < count; ++i)
        if (array[i] < best) best = array[i];
    return best;
}

template <typename T>
T arrayMax(const T* array, int count) {
    T best = array[0];
    for (int i = 1; i < count; ++i)
        if (array[i] > best) best = array[i];
    return best;
}

template <typename T>
T arraySum(const T* array, int count) {
    T sum = 0;
    for (int i = 0; i < count; ++i) sum += array[i];
    return sum;
}

template <typename T>
int countNonZero(const T* array, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (array[i] != 0) ++count;
    return count;
}
