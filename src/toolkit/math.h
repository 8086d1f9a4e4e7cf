#pragma once
// In-place updates of a number that stop at a cap or a floor.

template <typename T>
constexpr T addCapped(T& v, T add, T cap) {
    return v = (v + add >= cap) ? cap : v + add;
}

template <typename T>
constexpr T subtractFloored(T& v, T sub, T floor) {
    return v = (floor + sub >= v) ? floor : v - sub;
}
