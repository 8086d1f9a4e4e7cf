/*
 * Feeds small inputs with known results to the text helpers: number parsing, distances, editing,
 * splitting, binary strings, random draws and escaping for display. The table-driven tests stream
 * the row's text or name into a failed check, which tells the failing row apart inside the loop.
 * Several helpers change a string or vector passed to them, so later checks in a test can depend
 * on what earlier calls left there. The random draws advance a shared generator, which has to be
 * reset before fixed numbers can be expected.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

TEST(TextConversion, IntegersReadLikeAStream) {
    const struct {
        const char* text;
        int value;
    } rows[] = {
        {"42", 42},
        {"  17 ", 17},
        {"-8", -8},
        {"+5", 5},
        {"12abc", 12},
        {"0x1F", 0},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"\t3", 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(stringToInt(row.text), row.value) << '"' << row.text << '"';
        // Out of range exactly where the number is dropped for being too large.
        const bool tooLarge = row.value == 0 && std::string(row.text).find_first_of("123456789") == 0;
        // A zero row counts as too large when a digit from 1 to 9 stands at index 0: "2147483648"
        // matches there, while "0x1F" has its first such digit at index 2. The formula does not
        // recognise a sign or a leading blank, so those texts are asserted after the loop.
        EXPECT_EQ(intOutOfRange(row.text), tooLarge) << '"' << row.text << '"';
    }
    EXPECT_TRUE(intOutOfRange("-2147483649"));
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits, so the range has to be judged before the
    // value is narrowed. The blank, the sign and the trailing letter do not hide the overflow.
    EXPECT_TRUE(intOutOfRange(" +4294967296x"));
    EXPECT_FALSE(intOutOfRange("-0"));
    EXPECT_EQ(stringToUnsigned("4294967295"), 4294967295u);
    // One past the largest 32-bit value gives 0, as for the signed parser, and is not clamped to
    // the maximum.
    EXPECT_EQ(stringToUnsigned("4294967296"), 0u);
}

TEST(TextConversion, FloatsAndSignedText) {
    EXPECT_FLOAT_EQ(stringToFloat(" 1.5e2x"), 150.0f);
    EXPECT_FLOAT_EQ(stringToFloat("-0.25"), -0.25f);
    EXPECT_FLOAT_EQ(stringToFloat("+3."), 3.0f);
    // An exponent mark with no digits after it is left out, and the number before it still counts.
    EXPECT_FLOAT_EQ(stringToFloat("2e"), 2.0f);
    EXPECT_FLOAT_EQ(stringToFloat(".5"), 0.5f);
    EXPECT_FLOAT_EQ(stringToFloat("nope"), 0.0f);
    EXPECT_EQ(intToString(-123), "-123");
}

TEST(TextArithmetic, DistancesBearingsAndCounts) {
    EXPECT_EQ(distance2D(0, 0, 0, 0), 0);
    EXPECT_EQ(distance2D(0, 0, 3, 4), 5);
    // Distances round up: the root of 5 is about 2.24 and gives 3, where rounding to nearest would
    // give 2.
    EXPECT_EQ(distance2D(0, 0, 1, 2), 3);
    EXPECT_EQ(distance2D(0, 0, 1, 1), 2);
    EXPECT_EQ(distance3D(0, 0, 0, 1, 1, 1), 2);
    // Bearings run clockwise from smaller y: a target at lower y is 0, at higher x 90, at higher y
    // 180 and at lower x 270.
    EXPECT_FLOAT_EQ(bearingDegrees(5, 5, 5, 0), 0.0f);
    EXPECT_FLOAT_EQ(bearingDegrees(5, 5, 5, 9), 180.0f);
    EXPECT_FLOAT_EQ(bearingDegrees(5, 5, 9, 5), 90.0f);
    EXPECT_FLOAT_EQ(bearingDegrees(5, 5, 1, 5), 270.0f);
    // Two equal points have no direction; the result is fixed at 180, not 0.
    EXPECT_FLOAT_EQ(bearingDegrees(5, 5, 5, 5), 180.0f);
    EXPECT_NEAR(bearingDegrees(0, 0, 1, -1), 45.0f, 1e-4);
    EXPECT_NEAR(bearingDegrees(0, 0, -1, -1), 315.0f, 1e-4);
}

TEST(TextEditing, CountReplacePadRemove) {
    // Overlapping matches count here: "aa" starts at indices 0, 1 and 2.
    EXPECT_EQ(countSubstring("aaaa", "aa", 0), 3);
    // The last argument is not a start index, since from index 2 just one match would remain. The
    // result 2 fits matches at 0 and 2, without overlap.
    EXPECT_EQ(countSubstring("aaaa", "aa", 2), 2);
    EXPECT_EQ(countSubstring("abc", "", 0), 0);

    std::string html = "<b><i>";
    replaceAll(html, "<", "&lt;");
    EXPECT_EQ(html, "&lt;b>&lt;i>");
    std::string grow = "aXa";
    replaceAll(grow, "a", "aa");  // the replacement holds the pattern: one pass only
    EXPECT_EQ(grow, "aaXaa");
    std::string same = "abc";
    // An empty pattern would match at every position, so it has to leave the text alone.
    replaceAll(same, "", "z");
    EXPECT_EQ(same, "abc");
    std::string first = "x-x-x";
    replaceFirst(first, "x", "y");
    EXPECT_EQ(first, "y-x-x");

    std::string name = "[[Bob] [x";
    removeCharRuns(name, '[');
    EXPECT_EQ(name, "Bob] x");
    std::string padded = "5";
    padLeft(padded, 3, '0');
    EXPECT_EQ(padded, "005");
    // The text is already three characters long; a smaller width must not shorten it.
    padLeft(padded, 2, '0');
    EXPECT_EQ(padded, "005");
    std::string chars = "a.b.c";
    replaceChar(chars, '.', '_');
    EXPECT_EQ(chars, "a_b_c");
    EXPECT_EQ(coordText(1, -2), "(1,-2)");
    // A third coordinate of 0 is still printed, so it differs from leaving the argument out.
    EXPECT_EQ(coordText(12, 3, 0), "(12,3,0)");
}

TEST(TextSplitting, SplitStringSkipsEmptyRuns) {
    std::vector<std::string> out;
    splitString("|||", '|', out);
    EXPECT_TRUE(out.empty());
    splitString("", '|', out);
    EXPECT_TRUE(out.empty());
    // Results are appended and the vector is not cleared, so "whole" is still in front of the
    // fields from the next call.
    splitString("whole", '|', out);
    splitString("|a||b|", '|', out);
    EXPECT_EQ(out, (std::vector<std::string>{"whole", "a", "b"}));
}

TEST(TextSplitting, SplitQuotedCases) {
    const struct {
        const char* name;
        const char* text;
        bool escapes;
        std::vector<std::string> fields;
    } rows[] = {
        {"plain", "  a  b c ", false, {"a", "b", "c"}},
        {"quoted run", "x \"two words\" y", false, {"x", "two words", "y"}},
        {"empty quotes", "a \"\" b", false, {"a", "", "b"}},
        {"quote in word", "ab\"cd", false, {"abcd"}},
        {"unclosed quote", "a \"b c", false, {"a", "b c"}},
        {"only blanks", "   ", false, {""}},
        {"escaped quote", "\"say \\\"hi\\\"\"", true, {"say \"hi\""}},
        {"no escapes", "\"say \\\"hi\"", false, {"say \\hi"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> out;
        // Without escapes a backslash is plain text and the quote after it closes the run. In the
        // last row "hi" then joins the same field unquoted, and the final quote opens a run that
        // adds nothing, giving say \hi.
        splitQuoted(row.text, ' ', '"', out, row.escapes);
        EXPECT_EQ(out, row.fields) << row.name;
    }
    std::vector<std::string> none;
    // Empty text gives no field at all, unlike the row of blanks above, which gives one empty
    // field.
    splitQuoted("", ' ', '"', none, true);
    EXPECT_TRUE(none.empty());
}

TEST(TextSplitting, StripComments) {
    const struct {
        const char* text;
        const char* stripped;
    } rows[] = {
        {"a /* b */ c // d", "a  c "},
        {"a /* unclosed", "a /* unclosed"},
        {"x/**/y/* z */w", "xyw"},
        {"\"quoted // still a comment\"", "\"quoted "},
        {"a /*/ b */ c", "a  c"},
        {"/* // */ tail", "/* "},  // "//" goes first and leaves an unclosed block
    };
    for (const auto& row : rows) {
        std::string text = row.text;
        stripComments(text);
        EXPECT_EQ(text, row.stripped) << row.text;
    }
}

TEST(BinaryStrings, RoundTripAndGoldenBytes) {
    std::ostringstream out;
    writeString(out, "");
    writeString(out, "ab");
    writeStringVector(out, {"x", ""});
    // The explicit length is needed because the literal holds zero bytes. It adds up as 4 for the
    // empty string, 4 + 2 for "ab", 4 for the vector's count, 4 + 1 for "x" and 4 for its empty
    // second element. Lengths are stored lowest byte first.
    EXPECT_EQ(out.str(), std::string("\0\0\0\0"
                                     "\x02\0\0\0"
                                     "ab"
                                     "\x02\0\0\0"
                                     "\x01\0\0\0"
                                     "x"
                                     "\0\0\0\0",
                                     23));

    std::istringstream in(out.str());
    std::string empty, ab;
    EXPECT_TRUE(readString(in, empty));
    EXPECT_TRUE(readString(in, ab));
    EXPECT_EQ(empty, "");
    EXPECT_EQ(ab, "ab");
}

// A damaged length used to be trusted: 0xFFFFFFFF made a 4 GB allocation before the read.
TEST(BinaryStrings, DamagedOrShortInputIsRefused) {
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"huge length, 3 bytes", std::string("\xFF\xFF\xFF\xFF"
                                             "abc",
                                             7)},
        {"length past the end", std::string("\x05\0\0\0"
                                            "abc",
                                            7)},
        {"length cut short", std::string("\x05\0", 2)},
        {"empty stream", std::string()},
        {"just over the limit", std::string("\x01\0\0\x01", 4)},
    };
    for (const auto& row : rows) {
        std::istringstream in(row.bytes);
        std::string text = "before";
        EXPECT_FALSE(readString(in, text)) << row.name;
        // A refused read must leave the caller's string as it was, so the result may be stored
        // only once the whole text has been read.
        EXPECT_EQ(text, "before") << row.name;
        // The stream's fail state makes later reads fail too, instead of continuing from the wrong
        // position.
        EXPECT_TRUE(in.fail()) << row.name;
    }
}

TEST(CrtRandom, ClassicSequenceAndRange) {
    resetCrtRand();
    // The classic runtime's first draws after seed 1.
    EXPECT_EQ(crtRand(), 41);
    EXPECT_EQ(crtRand(), 18467);
    EXPECT_EQ(crtRand(), 6334);
    // Restarting the sequence makes the loop draw the same thousand values on each run.
    resetCrtRand();
    for (int i = 0; i < 1000; ++i) {
        // The bounds are passed high first, and the result must still lie between them.
        float f = randomFloatCRT(5.0f, -5.0f);
        EXPECT_GE(f, -5.0f);
        EXPECT_LE(f, 5.0f);
    }
}

TEST(TextPrintable, EscapesUnprintableBytesAndCutsLongTexts) {
    const std::string hundred(100, 'a');
    const struct {
        const char* name;
        std::string text;
        size_t limit;
        std::string shown;
    } rows[] = {
        {"plain", "[QUARROW_RELEASE]1.0", kPrintableQuoteLimit, "[QUARROW_RELEASE]1.0"},
        {"byte-order mark", "\xFF\xFE[Q", kPrintableQuoteLimit, "\\xFF\\xFE[Q"},
        {"controls and delete", std::string("a\0b\tc\x7F", 6), kPrintableQuoteLimit, "a\\x00b\\x09c\\x7F"},
        {"backslash", "a\\b", kPrintableQuoteLimit, "a\\\\b"},
        {"at the limit", hundred, kPrintableQuoteLimit, hundred},
        {"past the limit", hundred + "bc", kPrintableQuoteLimit, hundred + "... (102 bytes)"},
        // The cut falls between bytes of the text, never inside an escape.
        {"escape at the cut", "ab\x01\x02", 3, "ab\\x01... (4 bytes)"},
        {"long binary line", std::string(200000, '\x01'), 2, "\\x01\\x01... (200000 bytes)"},
    };
    // The limit counts bytes of the source, not characters shown: with limit 3, "ab" and one
    // escape appear, six characters in all. The rows built from `hundred` assume that
    // kPrintableQuoteLimit is 100, so changing the constant means changing them.
    for (const auto& row : rows) EXPECT_EQ(printableText(row.text, row.limit), row.shown) << row.name;
}

// The battle tool printed a unit's name as the save held it: a name holding 0xC2 0x9B (the 8-bit
// opener of a terminal's escape sequence) or bytes of no UTF-8 reached the terminal and the event
// file raw. Letters of other scripts stay as they are; every control and broken byte is escaped.
TEST(TextPrintable, Utf8TextKeepsItsLettersAndEscapesControlsAndBrokenBytes) {
    // Some literals are split after a hex escape because the escape would otherwise take in the
    // digits that follow, such as the 3 of "31m".
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain", "Smith#12", "Smith#12"},
        {"letters of two bytes", "Zo\xC3\xA9 \xC5\x82ukasz", "Zo\xC3\xA9 \xC5\x82ukasz"},
        {"letters of three and four bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"the first printable past the C1 controls", "\xC2\xA0", "\xC2\xA0"},
        {"controls and delete", std::string("a\0b\tc\x7F\x1B[2J", 10), "a\\x00b\\x09c\\x7F\\x1B[2J"},
        {"backslash", "a\\b", "a\\\\b"},
        {"the 8-bit CSI",
         "A\xC2\x9B"
         "31mB",
         "A\\xC2\\x9B31mB"},
        {"the first C1 control", "\xC2\x80", "\\xC2\\x80"},
        {"a lone CSI byte",
         "A\x9B"
         "31m",
         "A\\x9B31m"},
        {"a sequence cut short", "A\xC3", "A\\xC3"},
        {"a lead byte before a letter", "\xC3Z", "\\xC3Z"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"an overlong of three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"no lead byte", "\xF8\xFF", "\\xF8\\xFF"},
    };
    // Being well formed by length is not enough: C0 AF would decode to a slash, ED A0 80 to U+D800
    // and F4 90 80 80 to U+110000, and each of their bytes is escaped. A bad lead byte must not
    // swallow its neighbour, so the Z after C3 is kept.
    for (const auto& row : rows) EXPECT_EQ(printableUtf8Text(row.text), row.shown) << row.name;
}
