#include "data/dataset.h"

#include <array>
#include <charconv>
#include <cstring>

#include "data/dataset_file.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

const char* const asciiGlyphNames[kAsciiGlyphCount] = {
    "LSNS", "LSEW",   "LSNESW", "LSNSW", "LSNEW",  "LSNES",  "LSESW",  "LSNE",   "LSES",  "LSSW",
    "LSNW", "LSBLCK", "LSDOT",  "LDNS",  "LDEW",   "LDNESW", "LDNSW",  "LDNEW",  "LDNES", "LDESW",
    "LDNE", "LDES",   "LDSW",   "LDNW",  "LDBLCK", "BLOCK1", "BLOCK2", "BLOCK3", "RADIO", "RADIOF",
};

const char* const asciiSpecialTypeNames[ASCII_SPECIAL_COUNT] = {"WALL1", "WALL2",  "WINDOW",
                                                                "SPACE", "VLINE1", "VLINE2"};
const int asciiSpecialTypeCodes[ASCII_SPECIAL_COUNT] = {-20, -21, -10, 32, 128, 141};

namespace {

bool strictNumbers = false;

/// "column 17", or "a numeric column" when the column is not known.
std::string columnText(int column) {
    return column >= 0 ? "column " + std::to_string(column) : std::string("a numeric column");
}

void reportNumber(const std::string& problem, const std::string& field, int column) {
    const std::string text = problem + " in " + columnText(column) + " (" + field + ")";
    if (const DatasetFile* file = DatasetFile::current())
        file->warn(text);
    else
        logWarning(datasetMessage(text), "parseIntOrNone()");
}

}  // namespace

void checkWholeNumber(const std::string& field, int column) {
    if (!strictNumbers) return;
    if (!isWholeNumber(field))
        reportNumber("not a number", field, column);
    else if (intOutOfRange(field))
        reportNumber("number out of range", field, column);
}

namespace {

/// The control bytes the data's texts held, by kind (dataTextsHold).
std::array<std::array<bool, 0x80>, kDataTextKinds> controlBytesRead{};

void noteControlBytes(DataTexts kind, const std::string& text) {
    for (const char c : text)
        if (const auto byte = static_cast<unsigned char>(c); isControlByte(byte))
            controlBytesRead[static_cast<size_t>(kind)][byte] = true;
}

}  // namespace

bool isWholeNumber(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool isRealNumber(const std::string& text) {
    const char* begin = text.data() + ((!text.empty() && text[0] == '+') ? 1 : 0);
    const char* end = text.data() + text.size();
    float value;
    auto result = std::from_chars(begin, end, value);
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

void noteDataText(DataTexts kind, const std::string& text) {
    noteControlBytes(kind, text);
    if (kind != DataTexts::Any) noteControlBytes(DataTexts::Any, text);
}

bool dataTextsHold(DataTexts kind, unsigned char byte) {
    const auto& held = controlBytesRead[static_cast<size_t>(kind)];
    return byte < held.size() && held[byte];
}

void forgetDataTextBytes() {
    for (auto& held : controlBytesRead) held.fill(false);
}

void setStrictNumberCheck(bool on) {
    strictNumbers = on;
}
bool strictNumberCheck() {
    return strictNumbers;
}

void splitDataValues(std::string& text, std::vector<std::string>& fields) {
    if (text.empty()) return;
    stripComments(text);
    replaceChar(text, '\t', ' ');
    removeCharRuns(text, '\n');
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
    checkWholeNumber(field, column);
    return stringToInt(field);
}

float parseFloatOrNone(const std::string& field) {
    if (field == "-") return 0.0f;
    if (strictNumbers && !isRealNumber(field)) reportNumber("not a number", field, -1);
    return stringToFloat(field);
}

int decodeMapKey(const std::string& field) {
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
    if (glyph >= 0) return 128 + glyph;
    int special = lookupEnum(asciiSpecialTypeNames, ASCII_SPECIAL_COUNT, field);
    if (special >= 0) return asciiSpecialTypeCodes[special];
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
    text.erase(open);
    return true;
}

bool parseSAValue(std::string text, IntRange& range) {
    if (text == "ADJ") {
        range = IntRange(-1, -1);
        return true;
    }
    if (text == "ADJ_SELF") {
        range = IntRange(-2, -2);
        return true;
    }
    if (text.find('-') != std::string::npos) return range.parse(text);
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
