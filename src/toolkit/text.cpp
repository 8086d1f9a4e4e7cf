/*
 * Converts between numbers and text, measures distances and bearings between integer positions,
 * edits and splits strings, and stores strings in binary streams. The integer readers share one
 * scanner and differ in the range they accept and in how they treat a minus sign; text they cannot
 * use gives 0 rather than an error. The editing functions change their argument in place, while
 * the splitters append to the caller's vector without clearing it. A stored string is a 32-bit
 * length followed by its raw bytes, and reading touches the target only once the whole text has
 * arrived.
 */
#include "toolkit/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "toolkit/bytes.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"

std::string intToString(int v) {
    return std::to_string(v);
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Skips leading white space and reads an optional sign and a run of digits, as a text
/// stream does. Returns false when no digit follows.
bool scanInteger(const std::string& text, bool& negative, uint64_t& magnitude, bool& overflow) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Returning here leaves magnitude and overflow unset, so callers must test the result before
    // they look at either.
    if (i >= text.size() || !isDigit(text[i])) return false;
    magnitude = 0;
    overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Past 32 bits the value is pinned at 2^32, so the next step is at most 2^32 * 10 + 9 and
        // cannot wrap 64 bits. It also stays too large, whatever digits follow.
        if (magnitude > 0xFFFFFFFFull) overflow = true, magnitude = 0xFFFFFFFFull + 1;
    }
    return true;
}

}  // namespace

int stringToInt(const std::string& text) {
    bool negative, overflow;
    uint64_t magnitude;
    if (!scanInteger(text, negative, magnitude, overflow) || overflow) return 0;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not. Negating
    // in 64 bits keeps that lowest value from overflowing an int.
    if (negative) return magnitude <= 0x80000000ull ? static_cast<int>(-static_cast<int64_t>(magnitude)) : 0;
    return magnitude <= 0x7FFFFFFFull ? static_cast<int>(magnitude) : 0;
}

bool intOutOfRange(const std::string& text) {
    bool negative, overflow;
    uint64_t magnitude;
    // A text without a number is not out of range, although stringToInt gives 0 for it as well.
    if (!scanInteger(text, negative, magnitude, overflow)) return false;
    return overflow || magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull);
}

unsigned int stringToUnsigned(const std::string& text) {
    bool negative, overflow;
    uint64_t magnitude;
    if (!scanInteger(text, negative, magnitude, overflow) || overflow) return 0;
    // A stream reads a minus sign before an unsigned value by wrapping it around.
    return negative ? static_cast<unsigned>(-static_cast<uint32_t>(magnitude))
                    : static_cast<unsigned>(magnitude);
}

// Measures the span of a valid number first and hands only that to from_chars, so trailing text is
// ignored and words such as "inf" give 0.
float stringToFloat(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together: ".5" and "5." pass, "." and "-" do not.
    if (digits == 0) return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent belongs to the number only when a digit follows, so "2e+" reads as 2.
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    const char* first = text.data() + start;
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(first, text.data() + i, value);
    (void)ptr;
    return ec == std::errc() ? value : 0.0f;
}

namespace {
// Adding 0.9999 before truncating rounds up but leaves whole roots alone: 9 gives 3.9999 and so 3,
// while 2 gives about 2.4141 and so 2. The callers sum the squares as int, so the sum must stay
// below 2^31.
int roundedUpRoot(int sumOfSquares) {
    return static_cast<int>(std::sqrt(static_cast<float>(sumOfSquares)) + 0.9999f);
}
}  // namespace

int distance2D(int x1, int y1, int x2, int y2) {
    int dx = x2 - x1, dy = y2 - y1;
    return roundedUpRoot(dx * dx + dy * dy);
}

int distance3D(int x1, int y1, int z1, int x2, int y2, int z2) {
    int dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    return roundedUpRoot(dx * dx + dy * dy + dz * dz);
}

float bearingDegrees(int x1, int y1, int x2, int y2) {
    float dx = static_cast<float>(x2 - x1);
    // Subtracted the other way round from dx, because y grows downwards and the bearing needs up
    // as positive.
    float dy = static_cast<float>(y1 - y2);
    // Keeps the division below from meeting a zero dx. Two equal positions also end here and give
    // 180.
    if (dx == 0.0f) return dy > 0.0f ? 0.0f : 180.0f;
    if (dy == 0.0f) return dx > 0.0f ? 90.0f : 270.0f;
    const float radToDeg = 57.2957763671875f;
    // atan covers only half a circle, so the sign of dx picks the half. From (0,0) to (1,-1) it is
    // 90 - 45 = 45; to (-1,-1) it is 270 + 45 = 315.
    return (dx > 0.0f ? 90.0f : 270.0f) - std::atan(dy / dx) * radToDeg;
}

float randomFloatCRT(float a, float b) {
    float lo = a < b ? a : b, hi = a < b ? b : a;
    // A draw of 0 gives the lower bound and 32767 the upper, so both ends can occur.
    return lo + (hi - lo) * static_cast<float>(crtRand()) / 32767.0f;
}

void eraseFirstChar(std::string& text) {
    if (!text.empty()) text.erase(0, 1);
}

void eraseLastChar(std::string& text) {
    if (!text.empty()) text.pop_back();
}

int countSubstring(const std::string& text, const std::string& pattern, int limit) {
    if (pattern.empty()) return 0;
    int count = 0;
    // Moving on by one character, not by the pattern's length, finds overlaps: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        ++count;
        if (limit > 0 && count == limit) break;
    }
    return count;
}

std::string coordText(int x, int y) {
    return "(" + intToString(x) + "," + intToString(y) + ")";
}

std::string coordText(int x, int y, int z) {
    return "(" + intToString(x) + "," + intToString(y) + "," + intToString(z) + ")";
}

void replaceFirst(std::string& text, const std::string& pattern, const std::string& replacement) {
    if (pattern.empty()) return;
    size_t at = text.find(pattern);
    if (at != std::string::npos) text.replace(at, pattern.size(), replacement);
}

void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (pattern.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern,
    // such as "a" to "aa", is not replaced again.
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

void padLeft(std::string& text, int width, char fill) {
    // The size is compared as an int so that a negative width means no padding instead of a huge
    // unsigned one.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), fill);
}

// Drops every occurrence of c, single ones too: "a--b-c" becomes "abc". Kept characters move down
// within the same string, as out never passes the reading position.
void removeCharRuns(std::string& text, char c) {
    size_t out = 0;
    for (char ch : text)
        if (ch != c) text[out++] = ch;
    text.resize(out);
}

void replaceChar(std::string& text, char from, char to) {
    for (char& ch : text)
        if (ch == from) ch = to;
}

void splitString(const std::string& text, char delimiter, std::vector<std::string>& out) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == delimiter) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != delimiter) ++i;
        // Trailing delimiters leave an empty run, which is not added: ",a,,b," gives "a" and "b".
        if (i > start) out.push_back(text.substr(start, i - start));
    }
}

void splitQuoted(const std::string& text, char delimiter, char quote, std::vector<std::string>& out,
                 bool escapes) {
    if (text.empty()) return;
    size_t first = text.find_first_not_of(delimiter);
    // Any non-empty text yields at least one field, so one made only of delimiters gives a single
    // empty field, unlike splitString.
    out.emplace_back();
    if (first == std::string::npos) return;
    size_t last = text.find_last_not_of(delimiter);
    bool inQuote = false;
    for (size_t i = first; i <= last; ++i) {
        char c = text[i];
        // Taken afresh for each character, since emplace_back may move the fields.
        std::string& field = out.back();
        if (c == quote) {
            if (escapes && i > 0 && text[i - 1] == '\\') {
                // The backslash was already added as an ordinary character and is taken back
                // before the quote goes in.
                if (!field.empty()) field.pop_back();
                field += c;
            } else {
                inQuote = !inQuote;
            }
        } else if (c == delimiter && !inQuote) {
            out.emplace_back();
            while (i + 1 <= last && text[i + 1] == delimiter) ++i;
        } else {
            field += c;
        }
    }
}

void stripComments(std::string& text) {
    size_t line = text.find("//");
    if (line != std::string::npos) text.erase(line);
    for (;;) {
        size_t open = text.find("/*");
        if (open == std::string::npos) return;
        size_t close = text.find("*/", open + 2);
        if (close == std::string::npos) return;
        text.erase(open, close + 2 - open);
    }
}

void writeString(std::ostream& out, const std::string& text) {
    writeLE32(out, static_cast<uint32_t>(text.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool readString(std::istream& in, std::string& text) {
    return readString(in, text, kMaxStoredStringLength, "a text");
}

bool readString(std::istream& in, std::string& text, uint32_t limit, const std::string& field) {
    uint32_t length;
    if (!readLE32(in, length)) return false;
    // The caller's limit can lower the general ceiling but not raise it.
    if (length > std::min(limit, kMaxStoredStringLength))
        return refuseSaved(in, field + " of " + std::to_string(length) + " bytes, at most " +
                                   std::to_string(std::min(limit, kMaxStoredStringLength)));
    // Read in bounded chunks: a damaged length costs at most one chunk before the short read
    // shows, never an allocation of the stored size.
    constexpr uint32_t kChunk = 64 * 1024;
    // Collected apart from text, so a read that fails half way leaves text unchanged.
    std::string scratch;
    char buffer[4096];
    while (scratch.size() < length) {
        // The buffer is the smallest bound for long texts: 10000 bytes arrive as 4096, 4096 and
        // 1808.
        uint32_t want = std::min<uint32_t>(
            {length - static_cast<uint32_t>(scratch.size()), kChunk, static_cast<uint32_t>(sizeof buffer)});
        if (!in.read(buffer, want)) return false;
        scratch.append(buffer, want);
    }
    text += scratch;
    return true;
}

void writeStringVector(std::ostream& out, const std::vector<std::string>& list) {
    writeLE32(out, static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) writeString(out, s);
}
