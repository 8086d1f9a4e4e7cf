#pragma once
// Text from a file as a message may show it: bytes outside printable ASCII become "\xNN", so that
// a damaged or binary file cannot put control characters or broken UTF-8 into the log or a screen,
// and a long text is cut, so that a line of a binary file does not fill the log or the fatal screen.

#include <cstddef>
#include <cstdio>
#include <string>

/// How much of a file's text a message quotes: enough to find the place in the file.
inline constexpr size_t kPrintableQuoteLimit = 100;
/// How long a whole message built from a file's texts may grow; the readers' own words stay well
/// below it, so only a message that quotes a long text is cut.
inline constexpr size_t kPrintableMessageLimit = 400;

/// The text with every byte below 0x20, 0x7F and above written as "\xNN" (and "\" as "\\").
/// A text longer than `limit` bytes keeps its first `limit` bytes, followed by "..." and its
/// length ("... (200000 bytes)").
inline std::string printableText(const std::string& text, size_t limit = kPrintableQuoteLimit) {
    std::string out;
    const size_t kept = text.size() > limit ? limit : text.size();
    out.reserve(kept + 24);
    for (size_t i = 0; i < kept; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (kept < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

/// Where the first control byte (below 0x20, or 0x7F) of a text lies, or npos: a line break, an
/// escape or a NUL splits or cuts the lines that show it.
inline size_t firstControlByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return i;
    }
    return std::string::npos;
}

/// A byte as a message names it: "0x0A".
inline std::string byteText(unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return hex;
}
