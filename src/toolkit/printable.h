#pragma once
// Text from a file as a message may show it: bytes outside printable ASCII become "\xNN", so that
// a damaged or binary file cannot put control characters or broken UTF-8 into the log or a screen.

#include <cstdio>
#include <string>

/// The text with every byte below 0x20, 0x7F and above written as "\xNN" (and "\" as "\\").
inline std::string printableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}
