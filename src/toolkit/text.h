#pragma once
// Text and number utilities: conversions, small integer and angle arithmetic, in-place text
// editing, the splitting and comment rules of the data files, and binary strings.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

std::string intToString(int v);
/// Reads a leading decimal int as a text stream would (blanks, sign, digits up to the first
/// other character). A text with no number at its start, or one out of range, gives 0.
int stringToInt(const std::string& text);
/// True when the number at the start of text (as stringToInt reads it) lies outside the 32-bit
/// range, so that stringToInt gives 0 for it.
bool intOutOfRange(const std::string& text);
unsigned int stringToUnsigned(const std::string& text);
float stringToFloat(const std::string& text);

/// Euclidean distance rounded up (a fraction below 0.0001 is dropped).
int distance2D(int x1, int y1, int x2, int y2);
int distance3D(int x1, int y1, int z1, int x2, int y2, int z2);
/// Compass bearing: 0 is up (smaller y), clockwise in degrees.
float bearingDegrees(int x1, int y1, int x2, int y2);
/// A float between a and b from the classic unseeded runtime generator (animated noise only).
float randomFloatCRT(float a, float b);

void eraseFirstChar(std::string& text);
void eraseLastChar(std::string& text);
/// Overlapping occurrences of pattern; stops at limit (0 or less: no limit).
int countSubstring(const std::string& text, const std::string& pattern, int limit);
std::string coordText(int x, int y);
std::string coordText(int x, int y, int z);
void replaceFirst(std::string& text, const std::string& pattern, const std::string& replacement);
void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
void padLeft(std::string& text, int width, char fill);
void removeCharRuns(std::string& text, char c);
void replaceChar(std::string& text, char from, char to);

/// Appends each maximal run of non-delimiter characters.
void splitString(const std::string& text, char delimiter, std::vector<std::string>& out);
/// Appends fields separated by runs of the delimiter, keeping quoted runs together.
void splitQuoted(const std::string& text, char delimiter, char quote, std::vector<std::string>& out,
                 bool escapes);
/// Removes "//" to the end and every closed "/* ... */".
void stripComments(std::string& text);

/// Longest string a binary stream may hold; anything longer is a damaged file.
constexpr uint32_t kMaxStoredStringLength = 1u << 24;

void writeString(std::ostream& out, const std::string& text);
/// Appends a stored string to text. False (and the stream failed) when the stream ends early,
/// or the stored length is beyond kMaxStoredStringLength; nothing large is allocated up front.
bool readString(std::istream& in, std::string& text);
/// The same with a limit of the caller's: a longer stored length is refused as "FIELD of N
/// bytes, at most LIMIT".
bool readString(std::istream& in, std::string& text, uint32_t limit, const std::string& field);

void writeStringVector(std::ostream& out, const std::vector<std::string>& list);
