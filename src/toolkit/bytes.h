#pragma once
// Little-endian byte images of fixed-size values over binary streams. Every read reports
// whether all of its bytes arrived; a short read leaves the stream failed.

#include <cstdint>
#include <istream>
#include <ostream>

inline void writeLE32(std::ostream& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.write(b, 4);
}

inline bool readLE32(std::istream& in, uint32_t& v) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

inline void writeLE32(std::ostream& out, int32_t v) {
    writeLE32(out, static_cast<uint32_t>(v));
}

inline bool readLE32(std::istream& in, int32_t& v) {
    uint32_t u;
    if (!readLE32(in, u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}
