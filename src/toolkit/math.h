#pragma once
// Small helpers on numbers with fixed tie and argument-order rules: ties go to the first
// argument.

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
constexpr T addCapped(T& v, T add, T cap) { return v = (v + add >= cap) ? cap : v + add; }

template <typename T>
constexpr T subtractFloored(T& v, T sub, T floor) { return v = (floor + sub >= v) ? floor : v - sub; }
