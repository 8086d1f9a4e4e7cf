/*
 * Turns dataset lines into fields and fields into numbers, glyph codes and ranges, and remembers
 * what the data's texts contained. splitDataValues and the record readers report each text to
 * noteDataText, which keeps the control bytes seen and the greatest length per kind.
 * savedTextAsWritten later measures texts from saved games against those notes, so they must be
 * cleared before a new loading and filled before a saved game is checked. The number readers share
 * one strict switch that adds warnings but leaves the values as they are.
 */
#include "data/dataset.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "data/dataset_file.h"
#include "data/entity_data.h"
#include "data/nameset_data.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"

// The position is part of the glyph code, 128 + index, so reordering changes what the data draw:
// "LSNS" is 128 and "RADIOF", the last, 157.
const char* const asciiGlyphNames[kAsciiGlyphCount] = {
    "LSNS", "LSEW",   "LSNESW", "LSNSW", "LSNEW",  "LSNES",  "LSESW",  "LSNE",   "LSES",  "LSSW",
    "LSNW", "LSBLCK", "LSDOT",  "LDNS",  "LDEW",   "LDNESW", "LDNSW",  "LDNEW",  "LDNES", "LDESW",
    "LDNE", "LDES",   "LDSW",   "LDNW",  "LDBLCK", "BLOCK1", "BLOCK2", "BLOCK3", "RADIO", "RADIOF",
};

const char* const asciiSpecialTypeNames[ASCII_SPECIAL_COUNT] = {"WALL1", "WALL2",  "WINDOW",
                                                                "SPACE", "VLINE1", "VLINE2"};
// Parallel to asciiSpecialTypeNames. The two VLINE codes coincide with named glyphs: 128 is "LSNS"
// and 141 is "LDNS", index 13.
const int asciiSpecialTypeCodes[ASCII_SPECIAL_COUNT] = {-20, -21, -10, 32, 128, 141};

namespace {

bool strictNumbers = false;

/// "column 17", or "a numeric column" when the column is not known.
std::string columnText(int column) {
    return column >= 0 ? "column " + std::to_string(column) : std::string("a numeric column");
}

void reportNumber(const std::string& problem, const std::string& field, int column) {
    const std::string text = problem + " in " + columnText(column) + " (" + field + ")";
    // The innermost open dataset file supplies path and line number; with none open, the warning
    // names the parsing function instead.
    if (const DatasetFile* file = DatasetFile::current())
        file->warn(text);
    else
        logWarning(datasetMessage(text), "parseIntOrNone()");
}

}  // namespace

void checkWholeNumber(const std::string& field, int column) {
    if (!strictNumbers) return;
    // The form is tested first, so the range check sees only a sign and digits, and a field gets
    // at most one warning.
    if (!isWholeNumber(field))
        reportNumber("not a number", field, column);
    else if (intOutOfRange(field))
        reportNumber("number out of range", field, column);
}

namespace {

/// The control bytes the data's texts held, by kind (dataTextsHold).
std::array<std::array<bool, 0x80>, kDataTextKinds> controlBytesRead{};
/// The longest of the data's texts, by kind (longestTextMade).
std::array<size_t, kDataTextKinds> longestRead{};

// The byte indexes an array of 0x80 entries, so this relies on isControlByte accepting nothing
// above 0x7F.
void noteTextOfKind(DataTexts kind, const std::string& text) {
    const auto k = static_cast<size_t>(kind);
    for (const char c : text)
        if (const auto byte = static_cast<unsigned char>(c); isControlByte(byte))
            controlBytesRead[k][byte] = true;
    longestRead[k] = std::max(longestRead[k], text.size());
}

/// The longest name the loaded unit kinds and name sets give a unit: a kind's name, or a set's
/// longest first name, the blank and its longest last name.
size_t longestUnitName() {
    // Starting from the fixed minimum means that the data can raise the limit but not lower it.
    size_t longest = kMaxSavedNameLength;
    for (const auto& record : entityCompendium)
        if (record) longest = std::max(longest, record->name.size());
    for (const auto& set : namesetCompendium) {
        if (!set) continue;
        size_t first = 0, last = 0;
        for (const std::vector<std::string>& names : set->firstNames)
            for (const std::string& n : names) first = std::max(first, n.size());
        for (const std::string& n : set->lastNames) last = std::max(last, n.size());
        // Adds the two maxima even if they come from different lists: a first name of 150 bytes
        // and a last name of 120 give 271, above the minimum of 256.
        longest = std::max(longest, first + 1 + last);
    }
    return longest;
}

}  // namespace

bool isWholeNumber(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // Refuses an empty text and a sign without digits, such as "-".
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool isRealNumber(const std::string& text) {
    // std::from_chars does not accept a leading "+", so it is skipped by hand.
    const char* begin = text.data() + ((!text.empty() && text[0] == '+') ? 1 : 0);
    const char* end = text.data() + text.size();
    float value;
    auto result = std::from_chars(begin, end, value);
    // Comparing ptr with end refuses trailing characters: "1.5x" stops at the "x".
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

void noteDataText(DataTexts kind, const std::string& text) {
    noteTextOfKind(kind, text);
    // Each specific kind counts towards Any as well; the test keeps a text of kind Any from being
    // noted twice.
    if (kind != DataTexts::Any) noteTextOfKind(DataTexts::Any, text);
}

bool dataTextsHold(DataTexts kind, unsigned char byte) {
    const auto& held = controlBytesRead[static_cast<size_t>(kind)];
    // The size test comes first because bytes from 0x80 up have no entry in the array.
    return byte < held.size() && held[byte];
}

void forgetDataTextBytes() {
    for (auto& held : controlBytesRead) held.fill(false);
    longestRead.fill(0);
}

uint32_t longestTextMade(DataTexts kind) {
    const size_t longest = longestRead[static_cast<size_t>(kind)];
    size_t made = kMaxStoredStringLength;
    switch (kind) {
        case DataTexts::Any:
            break;
        case DataTexts::UnitNames:
            made = longestUnitName();
            break;
        case DataTexts::RaceAndItemNames:
            // At least 1, so that the text "1" passes even when no race or item name has been
            // noted.
            made = std::max<size_t>(longest, 1);
            break;
        case DataTexts::CellNames:
            made = longest + kSlopedCellNameEnding.size();
            break;
        case DataTexts::ScoreEffectNames:
        case DataTexts::ArmorTexts:
            made = longest;
            break;
    }
    // Caps whatever the data produced at the general limit for stored strings.
    return static_cast<uint32_t>(std::min<size_t>(made, kMaxStoredStringLength));
}

bool savedTextAsWritten(std::istream& in, const std::string& field, const std::string& text, DataTexts kind) {
    if (TrustedSavedGame::active()) return true;
    if (const uint32_t most = longestTextMade(kind); text.size() > most)
        return refuseSaved(in, field + " is too long: a text of " + std::to_string(text.size()) +
                                   " bytes, at most " + std::to_string(most));
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Data texts may hold line breaks, because splitDataValues makes them from "\n" pairs, so
        // Any needs its own test to refuse them in a message line.
        if (isControlByte(byte) && (!dataTextsHold(kind, byte) || (kind == DataTexts::Any && byte == '\n')))
            return refuseSaved(in, field + " holding the control byte " + byteText(byte) + " at byte " +
                                       std::to_string(at) + ", " +
                                       (kind == DataTexts::UnitNames ? "which no name of the data holds"
                                                                     : "which the game never writes"));
    }
    return true;
}

void setStrictNumberCheck(bool on) {
    strictNumbers = on;
}
bool strictNumberCheck() {
    return strictNumbers;
}

// Appends to fields without clearing them, so the caller must empty the list first; nextRecord
// does, and takes an empty list as a line to skip.
void splitDataValues(std::string& text, std::vector<std::string>& fields) {
    if (text.empty()) return;
    stripComments(text);
    replaceChar(text, '\t', ' ');
    removeCharRuns(text, '\n');
    // Comes after the pass over real line breaks, so the breaks a text asks for are not touched by
    // it, and before the noting below, so they are recorded as held.
    replaceAll(text, "\\n", "\n");
    noteDataText(DataTexts::Any, text);
    if (text.find_first_not_of(' ') == std::string::npos) return;
    splitQuoted(text, ' ', '"', fields, true);
}

int parseIntOrNone(const std::string& field, int column) {
    if (field == "-") return 0;
    return parseDataInt(field, column);
}

int parseDataInt(const std::string& field, int column) {
    // Only warns; the field is converted in the same way whatever the check finds.
    checkWholeNumber(field, column);
    return stringToInt(field);
}

float parseFloatOrNone(const std::string& field) {
    if (field == "-") return 0.0f;
    if (strictNumbers && !isRealNumber(field)) reportNumber("not a number", field, -1);
    return stringToFloat(field);
}

int decodeMapKey(const std::string& field) {
    // Tested before the words, so a digit is a character here and not a number: "7" gives 55.
    // Bytes from 0x80 up turn negative: 0xE9 gives -23.
    if (field.size() == 1) return static_cast<signed char>(field[0]);
    if (field == "NONE") return 0;
    if (field == asciiSpecialTypeNames[ASCII_SPACE]) return ' ';
    logWarning(datasetMessage("Unrecognized map key: " + field), "decodeMapKey()");
    return 0;
}

int decodeAsciiType(const std::string& field) {
    if (field.size() == 1) return static_cast<signed char>(field[0]);
    if (field == "NONE") return 0;
    int glyph = lookupEnum(asciiGlyphNames, kAsciiGlyphCount, field);
    // "BLOCK1" is entry 25 and so gives 153.
    if (glyph >= 0) return 128 + glyph;
    int special = lookupEnum(asciiSpecialTypeNames, ASCII_SPECIAL_COUNT, field);
    if (special >= 0) return asciiSpecialTypeCodes[special];
    // Loading goes on after this error, with a blank as the glyph.
    logError(datasetMessage("Unrecognized ascii value: " + field), "decodeAsciiType()");
    return ' ';
}

bool splitNameAndDegree(std::string& text, std::string& degree) {
    size_t open = text.find('(');
    if (open == std::string::npos) return true;
    size_t close = text.find(')');
    // A ")" that comes before the "(" is as broken as a missing one.
    if (close == std::string::npos || close < open) return false;
    degree = text.substr(open + 1, close - open - 1);
    // Erases from the "(" to the end, so anything behind the ")" is dropped too. For "TAG(3)",
    // open is 3 and close is 5, which leaves "TAG" and a degree of "3".
    text.erase(open);
    return true;
}

bool parseSAValue(std::string text, IntRange& range) {
    // The words hold no '-', so without these tests they would fall through to stringToInt and
    // read as 0.
    if (text == "ADJ") {
        range = IntRange(-1, -1);
        return true;
    }
    if (text == "ADJ_SELF") {
        range = IntRange(-2, -2);
        return true;
    }
    if (text.find('-') != std::string::npos) return range.parse(text);
    // "5" becomes 0 to 5 here, but 1 to 5 in parseSAExactValue.
    range = IntRange(0, stringToInt(text));
    return true;
}

bool parseSAExactValue(std::string text, IntRange& range) {
    if (text == "ADJ" || text == "ADJ_SELF") return false;
    if (text.find('-') == std::string::npos) {
        range = IntRange(1, stringToInt(text));
        return true;
    }
    return range.parse(text);
}
