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

namespace printable_detail {

/// Appends the byte as "\xNN".
inline void appendEscaped(std::string& out, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

/// Appends a byte below 0x80: a control byte escaped, "\" doubled, any other as it is.
inline void appendAscii(std::string& out, unsigned char byte) {
    if (byte == '\\')
        out += "\\\\";
    else if (byte < 0x20 || byte == 0x7F)
        appendEscaped(out, byte);
    else
        out += static_cast<char>(byte);
}

/// The length of the well-formed UTF-8 sequence of two to four bytes that starts at `at`, or 0:
/// no overlong form, no surrogate, nothing past U+10FFFF.
inline size_t utf8SequenceLength(const std::string& text, size_t at) {
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || at + length > text.size()) return 0;
    if (byteAt(at + 1) < low || byteAt(at + 1) > high) return 0;
    for (size_t i = at + 2; i < at + length; ++i)
        if (byteAt(i) < 0x80 || byteAt(i) > 0xBF) return 0;
    return length;
}

}  // namespace printable_detail

/// The text with every byte below 0x20, 0x7F and above written as "\xNN" (and "\" as "\\").
/// A text longer than `limit` bytes keeps its first `limit` bytes, followed by "..." and its
/// length ("... (200000 bytes)").
inline std::string printableText(const std::string& text, size_t limit = kPrintableQuoteLimit) {
    std::string out;
    const size_t kept = text.size() > limit ? limit : text.size();
    out.reserve(kept + 24);
    for (size_t i = 0; i < kept; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80)
            printable_detail::appendEscaped(out, byte);
        else
            printable_detail::appendAscii(out, byte);
    }
    if (kept < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

/// The whole text as a terminal or a file shown on one may hold it: well-formed UTF-8 of
/// printable characters is kept ("é", "ł"); control bytes, 0x7F, the C1 controls U+0080 to U+009F
/// (0xC2 0x9B is a terminal's escape sequence opener, as ESC [ is) and every byte of no
/// well-formed sequence are written as "\xNN", byte by byte, and "\" as "\\".
inline std::string printableUtf8Text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            printable_detail::appendAscii(out, byte);
            ++i;
            continue;
        }
        const size_t length = printable_detail::utf8SequenceLength(text, i);
        const bool c1Control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (length != 0 && !c1Control) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        // A C1 control whole; of a broken sequence its first byte alone, the next judged anew.
        const size_t escaped = length == 0 ? 1 : length;
        for (size_t k = 0; k < escaped; ++k)
            printable_detail::appendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += escaped;
    }
    return out;
}

/// A control byte: below 0x20, or 0x7F.
inline bool isControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

/// Where the first control byte of a text lies, or npos: a line break, an escape or a NUL splits
/// or cuts the lines that show it.
inline size_t firstControlByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (isControlByte(static_cast<unsigned char>(text[i]))) return i;
    return std::string::npos;
}

/// A byte as a message names it: "0x0A".
inline std::string byteText(unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return hex;
}
