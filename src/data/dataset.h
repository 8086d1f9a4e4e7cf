#pragma once
// The line format shared by every dataset file (".xt"): the tokenizer that turns a line into
// fields and the readers of the field kinds several datasets use.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/points.h"

/// Turns one dataset line into fields: comments removed, tabs as blanks, "\n" pairs as line
/// breaks, fields split at runs of blanks with double-quoted runs kept whole. The text is left
/// as the line's error messages quote it. A blank or comment-only line appends nothing.
void splitDataValues(std::string& text, std::vector<std::string>& fields);

/// The texts of the data a saved text is made of, by the records that hold them: a saved text may
/// hold a control byte only where the texts that make it do, and be no longer than the longest
/// text they make.
enum class DataTexts {
    /// Every text of the data files (splitDataValues reads them: the datasets, the message
    /// templates, the scenario and the map scripts), of which a message line is made.
    Any,
    /// The unit kinds' names and the name sets' names: a unit's name.
    UnitNames,
    /// The races' and the items' names: a score's text.
    RaceAndItemNames,
    /// The cells' names: a cell's own name.
    CellNames,
    /// The names the special abilities' SCORE effects give: a statistic's name.
    ScoreEffectNames,
    /// The armours' six combat texts and their items' names: the texts of an armour action.
    ArmorTexts,
};
inline constexpr int kDataTextKinds = static_cast<int>(DataTexts::ArmorTexts) + 1;

/// Notes the control bytes and the length of a record's text of that kind (and so of the data's
/// texts at all); each reader of such a text notes it as it reads it.
void noteDataText(DataTexts kind, const std::string& text);
/// Whether a text of that kind read since the datasets' loading last began held the control
/// byte: what the data can put into a text the game makes of theirs.
bool dataTextsHold(DataTexts kind, unsigned char byte);
/// Forgets the control bytes and the lengths of the data read so far; the datasets' loading
/// begins with it.
void forgetDataTextBytes();

/// What the map puts after the name of a cell on a slope.
inline constexpr std::string_view kSlopedCellNameEnding = ", sloped";
/// No unit's name needs more than this, whatever names the data hold (ours: twenty letters at
/// most); a longer one of theirs raises it.
inline constexpr uint32_t kMaxSavedNameLength = 256;

/// The longest text the game makes of the loaded data's texts of that kind: a unit's name a kind's
/// name or a name set's first name, a blank and last name (at least kMaxSavedNameLength); a
/// score's text a race's or an item's name, or the "1" of a corpse; a cell's name its record's
/// with kSlopedCellNameEnding; a statistic's name and an armour action's texts theirs as they
/// are. A message line is made of many texts and a log bounds it itself: Any bounds nothing
/// short of kMaxStoredStringLength.
uint32_t longestTextMade(DataTexts kind);

/// A saved text that the game made of the loaded data's texts of that kind, and that the screen,
/// the log, a record or a terminal shows, passes when it is no longer than longestTextMade and
/// holds no control byte (below 0x20, or 0x7F) those texts lack; a message line (Any) never holds a
/// line break, where the log breaks its lines. Otherwise it is refused through refuseSaved, naming
/// the field and what is wrong: "cell (3,4,0): name is too long: a text of 65536 bytes, at most
/// 28", "combat log line 4 holding the control byte 0x1B at byte 3, which the game never writes"
/// (a unit's name: "which no name of the data holds"). While a TrustedSavedGame lives every text
/// passes.
bool savedTextAsWritten(std::istream& in, const std::string& field, const std::string& text, DataTexts kind);

/// "-" is 0; anything else reads as stringToInt does (a number past the 32-bit range as 0),
/// with the strict check of checkWholeNumber. `column`, when known, names the column in its
/// warnings (the loaders pass it through DatasetFile::intOrNone).
int parseIntOrNone(const std::string& field, int column = -1);
/// "-" is 0.0; anything else reads as stringToFloat does.
float parseFloatOrNone(const std::string& field);
/// A number column that has no "-" form: stringToInt, with the strict check.
int parseDataInt(const std::string& field, int column = -1);
/// Under the strict check, a WARNING for a text that is no whole number ("not a number") or
/// one past the 32-bit range ("number out of range"), naming the column when it is known.
void checkWholeNumber(const std::string& field, int column = -1);

/// The character by which a map file marks a prop or a cell: one character gives its code as
/// a signed byte, "NONE" 0, "SPACE" the blank; anything else warns and gives 0.
int decodeMapKey(const std::string& field);
/// A glyph code: one character gives its code as a signed byte (so "-" is the hyphen),
/// "NONE" 0, a named glyph 128 + its index, a special word its code; anything else is an
/// ERROR and the blank.
int decodeAsciiType(const std::string& field);

/// Cuts "TAG(3)" into "TAG" and "3". No "(" leaves both unchanged; a "(" without a ")" is false.
bool splitNameAndDegree(std::string& text, std::string& degree);

/// A range of trigger data: "ADJ" (-1, -1), "ADJ_SELF" (-2, -2), "a-b" or "-b" as IntRange
/// reads them, a plain number n from 0 to n.
bool parseSAValue(std::string text, IntRange& range);
/// A range of effect data: a plain number n from 1 to n, "a-b" or "-b" as IntRange reads them;
/// the adjacency words are refused.
bool parseSAExactValue(std::string text, IntRange& range);

/// Named glyphs above the printable characters; glyph code 128 + index.
inline constexpr int kAsciiGlyphCount = 30;
extern const char* const asciiGlyphNames[kAsciiGlyphCount];

enum asciiSpecialType {
    ASCII_WALL1,
    ASCII_WALL2,
    ASCII_WINDOW,
    ASCII_SPACE,
    ASCII_VLINE1,
    ASCII_VLINE2,
    ASCII_SPECIAL_COUNT
};
extern const char* const asciiSpecialTypeNames[ASCII_SPECIAL_COUNT];
/// The glyph code of each special word; the negative ones are oriented by the map.
extern const int asciiSpecialTypeCodes[ASCII_SPECIAL_COUNT];

/// A variable of the particle files: a name between double underscores and its text.
struct GlobalVariable {
    std::string name;
    std::string value;
};

/// Whether number columns must hold a number and nothing else. The game reads them leniently
/// (a text that is no number reads as 0); the data checker's strict mode turns this on and
/// every such field becomes a WARNING naming its file and line.
void setStrictNumberCheck(bool on);
bool strictNumberCheck();

/// What the strict check accepts as a whole number: an optional sign and digits, nothing else
/// (the range is checked apart: stringToInt reads an out-of-range one as 0).
bool isWholeNumber(const std::string& text);
/// What the strict check accepts as a real number: the whole text read as a float, after an
/// optional "+" (a "+" alone, an empty text or trailing characters are refused).
bool isRealNumber(const std::string& text);
