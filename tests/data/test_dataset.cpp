/*
 * Checks the lowest layer of data loading: how a line is cut into fields, how fields become
 * numbers, codes, names and ranges, and how a file hands out its records with their line numbers.
 * splitDataValues does the cutting and notes control bytes found in the texts; DatasetFile skips
 * lines without fields, and its checks of counts and numbers name the file and line in their
 * messages. The log, the noted bytes and the strict number switch are shared state that tests
 * reset or compare against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data_fixture.h"
#include "unit_fixture.h"

namespace {

// Takes the line by value because splitDataValues rewrites the string it is given; the caller's
// text stays as it was.
std::vector<std::string> split(std::string line) {
    std::vector<std::string> fields;
    splitDataValues(line, fields);
    return fields;
}

}  // namespace

TEST(SplitDataValues, TableOfLines) {
    using V = std::vector<std::string>;
    const struct {
        const char* name;
        const char* line;
        V fields;
    } rows[] = {
        {"empty", "", {}},
        {"blanks and comment", "   // nothing here", {}},
        {"tab only", "\t", {}},
        {"block comment only", " /* x */ ", {}},
        {"blank runs and tabs", "a  b\tc", {"a", "b", "c"}},
        {"leading and trailing blanks", "  a b  ", {"a", "b"}},
        {"one word", "word", {"word"}},
        {"quoted run", "\"x y\" z", {"x y", "z"}},
        {"empty quotes", "a \"\" b", {"a", "", "b"}},
        {"quote inside a word", "ab\"c d\"e f", {"abc de", "f"}},
        {"unclosed quote", "a \"b c  d", {"a", "b c  d"}},
        {"escaped quotes", "a \\\"b\\\" c", {"a", "\"b\"", "c"}},
        {"escaped quote in quotes", "\"say \\\"hi\\\" now\" x", {"say \"hi\" now", "x"}},
        {"line comment in quotes", "\"a // b\" c", {"a"}},
        {"block comment between words", "a /* x */ b", {"a", "b"}},
        {"block comment inside a word", "a/* x */b", {"ab"}},
        {"unclosed block comment", "a /* b", {"a", "/*", "b"}},
        {"backslash n", "one\\ntwo x", {"one\ntwo", "x"}},
        {"none, list, continuation", "+ - a|b|c ||", {"+", "-", "a|b|c", "||"}},
        {"trailing line feed", "a b\n", {"a", "b"}},
    };
    for (const auto& row : rows) EXPECT_EQ(split(row.line), row.fields) << row.name;
}

TEST(SplitDataValues, LeavesTheLineAsMessagesQuoteIt) {
    std::string line = "a\tb // c";
    std::vector<std::string> fields;
    splitDataValues(line, fields);
    // The tab has become a blank and the comment is gone, but the blank before it stays.
    EXPECT_EQ(line, "a b ");
}

// A saved log line made of the data's texts may hold a control byte only the data hold: the
// reader notes each control byte of a line's text (a "\n" pair is a line break; a tab is a blank
// and a comment no text), and forgets them for new data.
TEST(SplitDataValues, NotesTheControlBytesOfTheDataTexts) {
    // The notes outlive a single test, so leftovers of other tests are dropped first.
    forgetDataTextBytes();
    split("a\tb // \x1B c /* \x07 */");
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, '\t'));
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, 0x1B));
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, 0x07));
    split("NAME \"Zo\x7F\" one\\ntwo");
    EXPECT_TRUE(dataTextsHold(DataTexts::Any, 0x7F));
    EXPECT_TRUE(dataTextsHold(DataTexts::Any, '\n'));
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, 0x1B));
    forgetDataTextBytes();
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, 0x7F));
    EXPECT_FALSE(dataTextsHold(DataTexts::Any, '\n'));
}

class DataTextsTest : public UnitDataTest {};

// A saved text may hold a control byte only where the texts that make it do: each loader notes
// its records' texts as the kind of text they make (and as texts of the data at all), and as no
// other kind. A unit's name holding a byte that only an item's name held loaded once any name held
// a control byte; an armour's texts were judged against every text of the data.
TEST_F(DataTextsTest, EachLoaderNotesItsRecordsTextsAsTheKindTheyMake) {
    loadThroughArmors();
    const auto fields = [](const char* file, const char* tag) { return fixtureFields(objects(file), tag); };
    // These rows serve as templates: a case gives its copy a new tag, so it adds a record instead
    // of repeating one.
    const std::vector<std::string> rifle = fields("items.xt", "Rifle"), vestItem = fields("items.xt", "Vest"),
                                   vest = fields("armor.xt", "Vest"), human = fields("races.xt", "Human"),
                                   soldier = fields("entities.xt", "Soldier"),
                                   air = fields("cells.xt", "Empty");
    const DataTexts kinds[] = {DataTexts::Any,       DataTexts::UnitNames,        DataTexts::RaceAndItemNames,
                               DataTexts::CellNames, DataTexts::ScoreEffectNames, DataTexts::ArmorTexts};
    using Kinds = std::vector<DataTexts>;
    // Each case brings its own byte, 0x01 to 0x06 or a line break, so a hit can be traced to one
    // case and the notes need not be forgotten in between.
    const struct {
        const char* name;
        std::function<void()> load;
        unsigned char byte;
        Kinds kinds;  ///< the kinds that hold it besides Any
    } rows[] = {
        {"an item's name",
         [&] {
             // The name is written in two pieces because a hex escape takes in all hex digits that
             // follow: with b right after \x01, the two would be read as one larger number.
             ASSERT_TRUE(load(DataLoaders::loadItems, line(rifle, {{0, "Carbine"},
                                                                   {1,
                                                                    "Car\x01"
                                                                    "bine"}})));
         },
         0x01, Kinds{DataTexts::RaceAndItemNames}},
        {"a race's name",
         [&] {
             ASSERT_TRUE(load(DataLoaders::loadRaces, line(human, {{0, "Elf"}, {1, "E\x02lf"}})));
         },
         0x02, Kinds{DataTexts::RaceAndItemNames}},
        {"an armour item's name",
         [&] {
             ASSERT_TRUE(load(DataLoaders::loadItems, line(vestItem, {{0, "Coat"},
                                                                      {1,
                                                                       "Co\x03"
                                                                       "at"}})));
             // The armour row must follow its item, which it finds by tag. Coat's name then
             // belongs to two kinds, the item names and the armour texts.
             ASSERT_TRUE(load(DataLoaders::loadArmors, line(vest, {{0, "Coat"}})));
         },
         0x03, Kinds{DataTexts::RaceAndItemNames, DataTexts::ArmorTexts}},
        {"an armour's text",
         [&] {
             ASSERT_TRUE(load(DataLoaders::loadItems, line(vestItem, {{0, "Cape"}, {1, "Cape"}})));
             // The item's name is plain here, so the byte comes in through column 30 of the armour
             // row alone.
             ASSERT_TRUE(load(DataLoaders::loadArmors, line(vest, {{0, "Cape"}, {30, "drops\x04the cape"}})));
         },
         0x04, Kinds{DataTexts::ArmorTexts}},
        {"a unit kind's name",
         [&] {
             ASSERT_TRUE(load(DataLoaders::loadEntities, line(soldier, {{0, "Scout"}, {1, "Sc\x05out"}})));
         },
         0x05, Kinds{DataTexts::UnitNames}},
        {"a name set's name, a line break written in it",
         [&] { ASSERT_TRUE(load(DataLoaders::loadNamesets, "[Set]\nM Ada\nL Love\\nlace\n")); }, '\n',
         Kinds{DataTexts::UnitNames}},
        {"a cell's name",
         [&] {
             ASSERT_TRUE(load(DataLoaders::loadCells, line(air, {{0, "Mist"}, {1, "Mi\x06st"}})));
         },
         0x06, Kinds{DataTexts::CellNames}},
    };
    // Checked before anything is added: a byte the fixture already held would let the later checks
    // pass without the loader noting it.
    for (const DataTexts kind : kinds)
        for (const auto& row : rows)
            ASSERT_FALSE(dataTextsHold(kind, row.byte)) << "the fixture's texts hold " << int{row.byte};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An ASSERT inside a lambda leaves just the lambda, so the macro is needed to end the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(row.load());
        for (const DataTexts kind : kinds) {
            const bool held = kind == DataTexts::Any ||
                              std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end();
            EXPECT_EQ(dataTextsHold(kind, row.byte), held) << "kind " << static_cast<int>(kind);
        }
    }
}

TEST(FieldReaders, Numbers) {
    // A lone dash means none and reads as 0, as does text without a number, while "-7" stays
    // negative.
    EXPECT_EQ(parseIntOrNone("-"), 0);
    EXPECT_EQ(parseIntOrNone("42"), 42);
    EXPECT_EQ(parseIntOrNone("-7"), -7);
    EXPECT_EQ(parseIntOrNone("x"), 0);
    EXPECT_FLOAT_EQ(parseFloatOrNone("-"), 0.0f);
    EXPECT_FLOAT_EQ(parseFloatOrNone("2.5"), 2.5f);
}

class FieldReaderLog : public DataTest {};

TEST_F(FieldReaderLog, AsciiTypes) {
    // One character stands for its own code, so "-" is 45 here and not none. Byte E9 is 233 and
    // comes back as a signed char, 233 - 256 = -23. Longer fields are looked up by name.
    const struct {
        const char* field;
        int code;
    } rows[] = {{"#", 35},       {"-", 45},      {"NONE", 0},    {"LSNS", 128},
                {"RADIOF", 157}, {"WALL1", -20}, {"WALL2", -21}, {"WINDOW", -10},
                {"VLINE2", 141}, {"SPACE", 32},  {"\xE9", -23}};
    for (const auto& row : rows) EXPECT_EQ(decodeAsciiType(row.field), row.code) << row.field;
    EXPECT_EQ(JLog::entryCount(), 0);
    EXPECT_EQ(decodeAsciiType("BRICK"), 32);
    EXPECT_EQ(lastEntry(), "Unrecognized ascii value: BRICK | decodeAsciiType()");
    EXPECT_EQ(JLog::entry(-1).level, LOG_ERROR);
}

TEST_F(FieldReaderLog, MapKeys) {
    EXPECT_EQ(decodeMapKey("SPACE"), 32);
    EXPECT_EQ(decodeMapKey("NONE"), 0);
    // The dash is a real key; NONE is the way to have no key. An unknown key gives 0 as well, but
    // with a warning.
    EXPECT_EQ(decodeMapKey("-"), '-');
    EXPECT_EQ(decodeMapKey("w"), 'w');
    EXPECT_EQ(JLog::entryCount(), 0);
    EXPECT_EQ(decodeMapKey("ab"), 0);
    EXPECT_EQ(lastEntry(), "Unrecognized map key: ab | decodeMapKey()");
    EXPECT_EQ(JLog::entry(-1).level, LOG_WARNING);
}

TEST(FieldReaders, NameAndDegree) {
    // The text goes in whole and comes back as the name; degree keeps "old" where nothing is
    // written to it. The first closing bracket must come after the opening one, so "TOUGH(3" and
    // "T)x(2)" are refused with the text unchanged. What follows the closing bracket is dropped,
    // as in "T(2)x".
    const struct {
        const char* text;
        bool ok;
        const char* name;
        const char* degree;
    } rows[] = {
        {"TOUGH(3)", true, "TOUGH", "3"},     {"TOUGH", true, "TOUGH", "old"},
        {"TOUGH(3", false, "TOUGH(3", "old"}, {"T(2)x", true, "T", "2"},
        {"T)x(2)", false, "T)x(2)", "old"},   {"T()", true, "T", ""},
    };
    for (const auto& row : rows) {
        std::string text = row.text, degree = "old";
        EXPECT_EQ(splitNameAndDegree(text, degree), row.ok) << row.text;
        EXPECT_EQ(text, row.name) << row.text;
        EXPECT_EQ(degree, row.degree) << row.text;
    }
}

TEST(FieldReaders, AbilityRanges) {
    // A single number is an upper limit: "5" gives 0 to 5, or 1 to 5 in the exact form, which also
    // reads "-4" as 1 to 4. ADJ and ADJ_SELF become the negative markers -1 and -2, and the exact
    // form refuses ADJ.
    const struct {
        const char* text;
        bool exact;
        bool ok;
        int min, max;
    } rows[] = {
        {"5", false, true, 0, 5},          {"5", true, true, 1, 5},    {"2-6", false, true, 2, 6},
        {"2-6", true, true, 2, 6},         {"-4", true, true, 1, 4},   {"ADJ", false, true, -1, -1},
        {"ADJ_SELF", false, true, -2, -2}, {"ADJ", true, false, 9, 9}, {"6-2", false, false, -99, -99},
    };
    for (const auto& row : rows) {
        // Starting from 9 to 9 shows that a refused ADJ leaves the range as it was.
        IntRange range(9, 9);
        bool ok = row.exact ? parseSAExactValue(row.text, range) : parseSAValue(row.text, range);
        EXPECT_EQ(ok, row.ok) << row.text << (row.exact ? " exact" : "");
        if (row.min != -99) {  // a reversed pair is refused; what it leaves is the range reader's
            EXPECT_EQ(range.min, row.min) << row.text;
            EXPECT_EQ(range.max, row.max) << row.text;
        }
    }
}

class DatasetFileTest : public DataTest {};

TEST_F(DatasetFileTest, NumbersLinesAndSkipsEmptyOnes) {
    std::string path = writeFile("a.xt", "// header\r\n\r\none two\r\n\t\nthree \"4 5\"\r\nlast");
    DatasetFile file(path, "Things");
    ASSERT_TRUE(file.isOpen());
    std::vector<std::pair<int, std::vector<std::string>>> seen;
    while (file.nextRecord()) seen.emplace_back(file.lineNumber(), file.fields());
    using V = std::vector<std::string>;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(3, V{"one", "two"}));
    EXPECT_EQ(seen[1], std::make_pair(5, V{"three", "4 5"}));
    EXPECT_EQ(seen[2], std::make_pair(6, V{"last"}));
    EXPECT_EQ(entriesAt(LOG_INFO), (V{"Loading Things...", "[File: " + path + "] "}));
}

TEST_F(DatasetFileTest, CrlfReadsLikeLf) {
    std::string lf = writeFile("lf.xt", "a \"b c\"\n\nd // e\n");
    std::string crlf = writeFile("crlf.xt", "a \"b c\"\r\n\r\nd // e\r\n");
    auto read = [](const std::string& path) {
        DatasetFile file(path, "X");
        // Line numbers are compared along with the fields, so a line ending that added or hid a
        // line would show.
        std::vector<std::pair<int, std::vector<std::string>>> out;
        while (file.nextRecord()) out.emplace_back(file.lineNumber(), file.fields());
        return out;
    };
    EXPECT_EQ(read(lf), read(crlf));
}

TEST_F(DatasetFileTest, MissingFileIsFatal) {
    std::string path = (scratch_.path() / "none.xt").string();
    EXPECT_EQ(fatalOf([&] { DatasetFile file(path, "Things"); }),
              "Unable to open " + path + " | GM::loadDataset()");
}

TEST_F(DatasetFileTest, DataCountMessageQuotesTheTokenizedLine) {
    std::string path = writeFile("c.xt", "a b c d\n\na\tb // c\n");
    DatasetFile file(path, "X");
    ASSERT_TRUE(file.nextRecord());
    file.expectCount(4);
    ASSERT_TRUE(file.nextRecord());
    EXPECT_EQ(fatalOf([&] { file.expectCount(4); }),
              "Error in line 3: Incorrect data count, expected 4 elements in line: \"a b \" | " + path);
    EXPECT_EQ(
        fatalOf([&] { file.expectAtLeast(3); }),
        "Error in line 3: Incorrect data count, expected at least 3 elements in line: \"a b \" | " + path);
}

// A binary or overlong line reached the log byte for byte, the whole line quoted.
TEST_F(DatasetFileTest, MessagesShowTheFileEscapedAndCut) {
    // The head counts towards the length limit, so its size enters the sums below. A message is
    // cut at 400 bytes, counted before escaping, and its full length is added. For the long line
    // that is the head, "a " (2), 3000 letters and the closing quote (1), hence 3003.
    const std::string head = "Error in line 2: Incorrect data count, expected 4 elements in line: \"";
    const struct {
        const char* name;
        std::string line;
        std::string quoted;
    } rows[] = {
        {"byte-order mark and controls",
         "\xEF\xBB\xBF"
         "a\x1B[2J b\x7F",
         "\\xEF\\xBB\\xBFa\\x1B[2J b\\x7F\""},
        {"backslash", "a\\b c", "a\\\\b c\""},
        {"long line", "a " + std::string(3000, 'x'),
         "a " + std::string(400 - head.size() - 2, 'x') + "... (" + std::to_string(head.size() + 3003) +
             " bytes)"},
        {"long binary line", std::string(3000, '\x01'),
         [&] {
             // One byte shows as the four characters \x01 yet counts as one towards the 400, so
             // the text shown is longer than the limit.
             std::string shown;
             for (size_t i = head.size(); i < 400; ++i) shown += "\\x01";
             return shown + "... (" + std::to_string(head.size() + 3001) + " bytes)";
         }()},
    };
    for (const auto& row : rows) {
        const std::string path = writeFile("bytes.xt", "a b c d\n" + row.line + "\n");
        DatasetFile file(path, "X");
        ASSERT_TRUE(file.nextRecord());
        ASSERT_TRUE(file.nextRecord());
        EXPECT_EQ(fatalOf([&] { file.expectCount(4); }), head + row.quoted + " | " + path) << row.name;
    }
}

TEST_F(DatasetFileTest, FatalWithoutAHandlerStopsTheLoader) {
    JLog::setCallback(nullptr);
    std::string path = writeFile("d.xt", "a\nb c\nd\n");
    DatasetFile file(path, "X");
    int records = 0;
    bool finished = file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(1);
            ++records;
        }
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(JLog::lastIsFatal());
}

TEST_F(DatasetFileTest, StrictNumbersWarnWithTheLine) {
    std::string path = writeFile("n.xt", "x 12 1x -\n");
    DatasetFile file(path, "X");
    ASSERT_TRUE(file.nextRecord());
    // parseIntOrNone is given just the text, so the line and file in its warning come from the
    // record last read.
    setStrictNumberCheck(true);
    EXPECT_EQ(parseIntOrNone(file.field(1)), 12);
    EXPECT_EQ(parseIntOrNone(file.field(3)), 0);
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
    // The leading digits are still used, so 1x reads as 1; the check adds a warning and does not
    // change the value.
    EXPECT_EQ(parseIntOrNone(file.field(2)), 1);
    setStrictNumberCheck(false);
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"Warning in line 1: not a number in a numeric column (1x) | " + path});
    EXPECT_EQ(parseIntOrNone("2y"), 2);
    EXPECT_EQ(entriesAt(LOG_WARNING).size(), 1u);
}

// A number past the 32-bit range read as 0 and passed the strict check as a whole number. It
// still reads as 0 (the Part's reading), but the strict check names it with its column.
TEST_F(DatasetFileTest, StrictNumbersNameTheColumnAndNumbersOutOfRange) {
    // Column 4 is above the largest 32-bit value, column 5 is one below the smallest (-2147483648)
    // and column 6 is exactly the largest.
    std::string path = writeFile("n.xt", "x 12 1x - 99999999999 -2147483649 2147483647 T(4294967296)\n");
    DatasetFile file(path, "X");
    ASSERT_TRUE(file.nextRecord());
    // The readers take a column index, which is how a warning can name it. intIn also gets a text
    // from inside that field, here the number between the brackets.
    const struct {
        const char* name;
        int (*read)(const DatasetFile&);
        int value;
        const char* warning;  // under the strict check, or null
    } rows[] = {
        {"number", [](const DatasetFile& f) { return f.intOrNone(1); }, 12, nullptr},
        {"none", [](const DatasetFile& f) { return f.intOrNone(3); }, 0, nullptr},
        {"text", [](const DatasetFile& f) { return f.intOrNone(2); }, 1, "not a number in column 2 (1x)"},
        {"too large", [](const DatasetFile& f) { return f.intOrNone(4); }, 0,
         "number out of range in column 4 (99999999999)"},
        {"too small", [](const DatasetFile& f) { return f.intField(5); }, 0,
         "number out of range in column 5 (-2147483649)"},
        {"largest", [](const DatasetFile& f) { return f.intField(6); }, 2147483647, nullptr},
        {"inside a field", [](const DatasetFile& f) { return f.intIn(7, "4294967296"); }, 0,
         "number out of range in column 7 (4294967296)"},
    };
    // The values must be the same with and without the check; the difference lies in the log.
    for (bool strict : {false, true}) {
        setStrictNumberCheck(strict);
        for (const auto& row : rows) {
            // Entries add up over the rows, so the check compares with the count before the read.
            const int before = static_cast<int>(entriesAt(LOG_WARNING).size());
            EXPECT_EQ(row.read(file), row.value) << row.name;
            const std::vector<std::string> warnings = entriesAt(LOG_WARNING);
            if (strict && row.warning) {
                ASSERT_EQ(static_cast<int>(warnings.size()), before + 1) << row.name;
                EXPECT_EQ(warnings.back(), std::string("Warning in line 1: ") + row.warning + " | " + path);
            } else {
                EXPECT_EQ(static_cast<int>(warnings.size()), before) << row.name << (strict ? " strict" : "");
            }
        }
    }
    // The switch is not tied to the file object, so it is turned off by hand for whatever runs
    // next.
    setStrictNumberCheck(false);
}
