#pragma once
// Helpers for the saved-form tests: hex texts of byte strings and two small saved types.

#include <sstream>
#include <string>

#include "toolkit/savestream.h"

/// Bytes as upper-case hex pairs; blanks in an expected text are ignored by squash.
inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string squash(std::string hex) {
    std::erase(hex, ' ');
    return hex;
}

inline std::string unhex(const std::string& text) {
    std::string hex = squash(text), out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

template <typename F>
std::string bytesOf(F write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

/// An owned object with a text, so that a damaged length inside it fails its constructor.
struct Thing {
    int value = 0;
    std::string name;
    Thing(int v, std::string n) : value(v), name(std::move(n)) {}
    explicit Thing(std::istream& in) {
        readBinary(in, value);
        readString(in, name);
    }
    void serialize(std::ostream& out) const {
        writeBinary(out, value);
        writeString(out, name);
    }
};

/// A fixed-array element with write / read of its own.
struct Trio {
    int a = 0, b = 0, c = 0;
    void write(std::ostream& out) const {
        writeBinary(out, a);
        writeBinary(out, b);
        writeBinary(out, c);
    }
    void read(std::istream& in) {
        readBinary(in, a);
        readBinary(in, b);
        readBinary(in, c);
    }
    bool operator==(const Trio&) const = default;
};

struct DataRecord {
    int id;
    std::string tag;
};
