#pragma once
// A unit's statistic (time units, stamina, health, strength ...): the value rolled when the
// unit was made, its current value and its maximum.

#include <cstdint>
#include <istream>
#include <ostream>

struct Attribute {
    int32_t initial = 0;
    int32_t current = 0;
    int32_t max = 0;

    /// All three fields.
    void set(int32_t v) { initial = current = max = v; }
    /// current / max as a fraction; a maximum of 0 is FATAL.
    float getPercent() const;
    /// trunc(p × max / 100), the product taken as an integer first.
    int getPercentOfMax(int p) const;

    /// Three 4-byte values: initial, current, max.
    void write(std::ostream& out) const;
    /// False (stream failed, fields unchanged) on a short read.
    bool read(std::istream& in);
};
