#pragma once
// Hand edits of saved bytes, as a player with a hex editor makes them: a saved number is found
// as the first byte where two saves differ that were made before and after the number was
// raised by one (a little-endian number's lowest byte always changes), then overwritten.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace saved_bytes {

/// The first byte where the two saves differ; both must have the same length.
inline size_t firstDifference(const std::string& before, const std::string& after) {
    EXPECT_EQ(before.size(), after.size()) << "the change moved the bytes after it";
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    EXPECT_LT(at, before.size()) << "the change left the save as it was";
    return at;
}

/// Writes the 32-bit little-endian value at the offset.
inline void patch32(std::string& bytes, size_t at, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4 && at + static_cast<size_t>(i) < bytes.size(); ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace saved_bytes
