/*
 * Checks the colour type's arithmetic, its text, packed and stream forms, and the named palette
 * against literal channel values. Most tests build a table of inputs and wanted colours, then walk
 * it in one loop whose failure message names the row. The fixture fills the palette before a test
 * body runs, since the names in texts and the palette entries depend on it. Text reading is
 * checked through two outlets: a fault becomes one log entry, or goes into a ColorTextFault the
 * caller passes, and then the log stays empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/color.h"
#include "support/log_capture.h"

namespace {

// Both colours are held by value, so the expression under test runs while the table is being
// built, before the loop compares anything.
struct ColorCase {
    const char* name;
    XColor got;
    XColor want;
};

// Channels are compared one by one as int, so a mismatch names the channel and prints as a number
// instead of a character.
void expectColor(const XColor& got, int r, int g, int b, const std::string& what) {
    EXPECT_EQ(int(got.r), r) << what;
    EXPECT_EQ(int(got.g), g) << what;
    EXPECT_EQ(int(got.b), b) << what;
}

// Builds on the log capture because the text tests count entries and read the last one.
class ColorTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        buildNamedColors();
    }
};

}  // namespace

// The rows hold references to the palette's own objects, not copies. Shade 5 is the pure hue for
// red (255,0,0), shade 0 its dark end (64,0,0) and shade 9 a pale tint, while the gray and sepia
// families run from black to white.
TEST_F(ColorTest, PaletteHasTheTellingEntries) {
    struct {
        const XColor& c;
        int r, g, b;
        const char* name;
    } table[] = {
        {red0, 64, 0, 0, "red0"},
        {red5, 255, 0, 0, "red5"},
        {amber5, 255, 191, 0, "amber5"},
        {crimson9, 255, 204, 217, "crimson9"},
        {fuchsia5, 255, 0, 255, "fuchsia5"},
        {fuchsia9, 255, 204, 255, "fuchsia9"},
        {gray5, 128, 128, 128, "gray5"},
        {sepia5, 128, 102, 64, "sepia5"},
        {sepia9, 255, 255, 255, "sepia9"},
        {gray9, 255, 255, 255, "gray9"},
        {gray0, 0, 0, 0, "gray0"},
        {sepia0, 0, 0, 0, "sepia0"},
        {keyColor, 255, 0, 255, "keyColor"},
        {black, 0, 0, 0, "black"},
        {white, 255, 255, 255, "white"},
    };
    for (const auto& row : table) expectColor(row.c, row.r, row.g, row.b, row.name);
    // The addresses are compared, not the values: the name must refer to that slot of the palette.
    // Ten shades per family put shade 5 of the family starting at 170 at index 175.
    EXPECT_EQ(&fuchsia5, &colorPalette[175]);
    // The key colour is the same object as fuchsia5, so a change to one changes the other.
    EXPECT_EQ(&keyColor, &fuchsia5);
    // The gray family fills indexes 210 to 219. Its steps are uneven (26, 51, 77, then 158, 191,
    // 222), so the values are listed rather than computed.
    const int grays[10] = {0, 26, 51, 77, 102, 128, 158, 191, 222, 255};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int(colorPalette[210 + i].r), grays[i]) << "gray" << i;
}

// Hue is taken modulo 360: -30 becomes 330, and 725 loses two turns to become 5. With saturation 0
// the hue drops out and value 0.5 gives 127.5, which rounds up to 128 in each channel.
TEST_F(ColorTest, HsvWrapsHueAndTreatsZeroSaturationAsGrey) {
    XColor a, b;
    a.setHSV(-30, 1, 1);
    b.setHSV(330, 1, 1);
    EXPECT_EQ(a, b);
    a.setHSV(725, 1, 1);
    b.setHSV(5, 1, 1);
    EXPECT_EQ(a, b);
    a.setHSV(123, 0, 0.5f);
    expectColor(a, 128, 128, 128, "grey at any hue");
}

// Red sits in the lowest byte: 0x7F030201 reads as red 1, green 2, blue 3, and packed() gives the
// same number back without the top byte. The stream form is three raw bytes in the order red,
// green, blue.
TEST_F(ColorTest, PackedAndStreamForms) {
    XColor c(0x7F030201);
    expectColor(c, 1, 2, 3, "packed ignores the top byte");
    EXPECT_EQ(c.packed(), 0x030201);
    std::stringstream s;
    XColor(10, 20, 30).write(s);
    EXPECT_EQ(s.str(), std::string("\x0a\x14\x1e", 3));
    XColor back;
    ASSERT_TRUE(back.read(s));
    expectColor(back, 10, 20, 30, "round trip");
    // Two bytes are one too few. The read must fail without storing the two it got, so the colour
    // from the round trip survives.
    std::stringstream shortStream(std::string("\x01\x02", 2));
    EXPECT_FALSE(back.read(shortStream));
    expectColor(back, 10, 20, 30, "short read leaves the colour");
    // The cast selects the constructor that copies one value to all channels; a plain int 77 would
    // be read as a packed colour with only red set.
    expectColor(XColor(static_cast<unsigned char>(77)), 77, 77, 77, "grey");
}

// Numbers in braces keep their low 8 bits instead of being clamped: 300 is 256 + 44 and gives 44,
// and -1 gives 255. At the ends of the int range, 2147483647 gives 255 and -2147483648 gives 0.
TEST_F(ColorTest, TextFormsGiveTheirColours) {
    const ColorCase table[] = {
        {"braces", XColor(std::string("{255,128,0}")), XColor(255, 128, 0)},
        {"braces keep low bits", XColor(std::string("{300,-1,0}")), XColor(44, 255, 0)},
        {"the ends of the int range", XColor(std::string("{2147483647,-2147483648,0}")), XColor(255, 0, 0)},
        {"braces ignore a tail", XColor(std::string("{1,2,3}xyz")), XColor(1, 2, 3)},
        {"family and shade", XColor(std::string("red5")), XColor(255, 0, 0)},
        {"blank between", XColor(std::string("red 5")), XColor(255, 0, 0)},
        {"underscore between", XColor(std::string("red_5")), XColor(255, 0, 0)},
        {"gray9", XColor(std::string("gray9")), XColor(255, 255, 255)},
        {"black", XColor(std::string("black")), XColor(0, 0, 0)},
        {"white", XColor(std::string("white")), XColor(255, 255, 255)},
        {"hsv in brackets", XColor(std::string("[0,100,100]")), XColor(255, 0, 0)},
        {"signs and blanks around channels", XColor(std::string("{ 0,+28 , -1}")), XColor(0, 28, 255)},
        {"empty sets nothing", XColor(std::string("")), XColor(0, 0, 0)},
    };
    for (const auto& row : table) EXPECT_EQ(row.got, row.want) << row.name;
    // The rows were all parsed while the table was built, so one check after the loop covers them:
    // none may log, not even the empty text or the one with a tail.
    EXPECT_EQ(JLog::entryCount(), 0) << lastEntry();
}

// The fallback depends on what failed. A known family with a bad shade gives its shade 5, and an
// unknown family gives (255,204,255), the fuchsia9 colour. Family names are case-sensitive, and
// the message quotes the text less its last two characters, so "Black" is reported as "Bla".
// Broken braces keep the channels that could be read and leave the others 0: "{255,128}" gives
// (255,128,0), and 1.5 counts as 1.
TEST_F(ColorTest, BadTextsWarnAndFallBack) {
    struct {
        const char* text;
        XColor want;
        const char* entry;
    } table[] = {
        {"red5x", XColor(255, 0, 0), "Invalid shade specified in \"red5x\" | XColor(string&)"},
        {"red", XColor(255, 204, 255), "Color \"r\" not found | XColor(string&)"},
        {"Black", XColor(255, 204, 255), "Color \"Bla\" not found | XColor(string&)"},
        {"x", XColor(255, 204, 255), "Color \"x\" not found | XColor(string&)"},
        {"{255,128}", XColor(255, 128, 0), "Incorrect RGB format found: {255,128} | XColor(string&)"},
        {"{7", XColor(7, 0, 0), "Incorrect RGB format found: {7 | XColor(string&)"},
        {"[10,20", XColor(0, 0, 0), "Incorrect RGB format found: [10,20 | XColor(string&)"},
        // A channel that is no whole number read as 0, or as the number it begins with, unsaid.
        {"{0,x,10}", XColor(0, 0, 10), "Incorrect RGB format found: {0,x,10} | XColor(string&)"},
        {"{0,28,1.5}", XColor(0, 28, 1), "Incorrect RGB format found: {0,28,1.5} | XColor(string&)"},
        {"{,28,10}", XColor(0, 28, 10), "Incorrect RGB format found: {,28,10} | XColor(string&)"},
        {"[0,0,x]", XColor(0, 0, 0), "Incorrect RGB format found: [0,0,x] | XColor(string&)"},
        // A channel past the int range read as 0, unsaid; one just inside it keeps its low 8 bits.
        {"{0,99999999999,10}", XColor(0, 0, 10),
         "Incorrect RGB format found: {0,99999999999,10} | XColor(string&)"},
        {"{0,2147483648,10}", XColor(0, 0, 10),
         "Incorrect RGB format found: {0,2147483648,10} | XColor(string&)"},
        {"{-2147483649,0,0}", XColor(0, 0, 0),
         "Incorrect RGB format found: {-2147483649,0,0} | XColor(string&)"},
        {"[0,0,99999999999]", XColor(0, 0, 0),
         "Incorrect RGB format found: [0,0,99999999999] | XColor(string&)"},
        // No family and shade: these read silently as shade 9 or 5 of the family.
        {"chartreuse99", XColor(128, 255, 0),
         "Invalid shade specified in \"chartreuse99\" | XColor(string&)"},
        {"red55", XColor(255, 0, 0), "Invalid shade specified in \"red55\" | XColor(string&)"},
        {"gray19", XColor(128, 128, 128), "Invalid shade specified in \"gray19\" | XColor(string&)"},
        {"redx5", XColor(255, 0, 0), "Invalid shade specified in \"redx5\" | XColor(string&)"},
    };
    for (const auto& row : table) {
        // Entries pile up over the rows, so the count is taken afresh for each one; exactly one
        // more may appear, however many channels are bad.
        const int before = JLog::entryCount();
        EXPECT_EQ(XColor(std::string(row.text)), row.want) << row.text;
        EXPECT_EQ(JLog::entryCount(), before + 1) << row.text;
        EXPECT_EQ(lastEntry(), row.entry);
    }
}

// A reader that names its own place (a data file's line) gets the first fault instead of an
// entry at the text reading's place; a whole text leaves it empty.
TEST_F(ColorTest, AFaultGivenToTheReadingIsNotLogged) {
    // The colour is the same as without a fault object. The error flag tells malformed braces
    // (true) from an unknown name or shade (false).
    const struct {
        const char* text;
        XColor want;
        const char* message;
        bool error;
    } table[] = {
        {"green6", XColor(51, 255, 51), "", false},
        {"chartreuse99", XColor(128, 255, 0), "Invalid shade specified in \"chartreuse99\"", false},
        {"Black", XColor(255, 204, 255), "Color \"Bla\" not found", false},
        {"{7", XColor(7, 0, 0), "Incorrect RGB format found: {7", true},
        {"{0,x,10}", XColor(0, 0, 10), "Incorrect RGB format found: {0,x,10}", true},
    };
    for (const auto& row : table) {
        // A new object for each row, so that no message from an earlier row can pass for this
        // one's.
        ColorTextFault fault;
        EXPECT_EQ(XColor(std::string(row.text), &fault), row.want) << row.text;
        EXPECT_EQ(fault.message, row.message);
        EXPECT_EQ(fault.error, row.error) << row.text;
    }
    EXPECT_EQ(JLog::entryCount(), 0) << lastEntry();
}

// Sums and differences are clamped to 0..255, products are divided by 255 and truncated: 200 * 100
// / 255 = 78. The lerp is the exception, as it keeps the low 8 bits: from 200 to 255 at 2.0 gives
// 310, which wraps to 54. Callers that need a clamped result must keep the fraction within 0..1.
TEST_F(ColorTest, ChannelOperatorsFollowTheirFormulas) {
    const XColor c(200, 100, 0), a(100, 200, 255);
    // Dodge divides the second colour by the inverse of the first: 50 * 255 / (255 - 100) = 82. A
    // first channel of 255 would divide by zero and gives 255. Burn divides the inverse of the
    // first by the second: 255 - 5 * 255 / 10 gives 128, and a zero divisor gives 0. Overlay picks
    // its branch by the second colour: at 128 it is 2 * 100 * 128 / 255 = 100, at 129 it is 255 -
    // 2 * 155 * 126 / 255, about 102.
    const ColorCase table[] = {
        {"add", c + a, XColor(255, 255, 255)},
        {"subtract", c - a, XColor(100, 0, 0)},
        {"multiply", c * a, XColor(78, 78, 0)},
        {"scale", c * 1.5f, XColor(255, 150, 0)},
        {"scale negative", c * -2.0f, XColor(0, 0, 0)},
        {"scale huge", c * 1e30f, XColor(255, 255, 0)},
        {"scaled leaves the colour", c.scaled(0.5f), XColor(100, 50, 0)},
        {"lerp half", colorLerp(c, a, 0.5f), XColor(150, 150, 127)},
        {"lerp past the end wraps", colorLerp(XColor(200, 200, 200), XColor(255, 255, 255), 2.0f),
         XColor(54, 54, 54)},
        {"add scaled caps", colorAddScaled(c, a, 0.5f), XColor(250, 200, 127)},
        {"add scaled never exceeds 255", colorAddScaled(c, a, 100.0f), XColor(255, 255, 255)},
        {"screen", colorScreen(c, a), XColor(222, 222, 255)},
        {"dodge at 255", colorDodge(XColor(255, 255, 255), XColor(0, 7, 255)), XColor(255, 255, 255)},
        {"dodge", colorDodge(XColor(100, 0, 200), XColor(50, 40, 30)), XColor(82, 40, 139)},
        {"burn by zero", colorBurn(XColor(200, 5, 255), XColor(0, 0, 0)), XColor(0, 0, 0)},
        {"burn", colorBurn(XColor(200, 100, 250), XColor(255, 128, 10)), XColor(200, 0, 128)},
        {"linear burn", colorLinearBurn(c, a), XColor(45, 45, 0)},
        {"overlay at 128 multiplies", colorOverlay(XColor(100, 100, 100), XColor(128, 128, 128)),
         XColor(100, 100, 100)},
        {"overlay at 129 screens", colorOverlay(XColor(100, 100, 100), XColor(129, 129, 129)),
         XColor(102, 102, 102)},
    };
    for (const auto& row : table) EXPECT_EQ(row.got, row.want) << row.name;
}

TEST_F(ColorTest, BlendModesOnABackColour) {
    const XColor c(200, 100, 0), a(100, 200, 255);
    struct {
        const char* name;
        int mode;
        XColor want;
    } table[] = {
        {"none", 0, c},
        {"set", 1, a},
        {"add", 2, c + a},
        {"subtract", 3, c - a},
        {"multiply", 4, c * a},
        {"lerp full", 5 | 255 << 8, a},
        {"lerp without fraction", 5, c},
        {"lerp half", blendMode(BLEND_LERP, 0.5f), colorLerp(c, a, 127 / 255.0f)},
        {"add scaled", 6 | 255 << 8, c + a},
        {"screen", 7, colorScreen(c, a)},
        {"dodge", 8, colorDodge(c, a)},
        {"burn", 9, colorBurn(c, a)},
        {"linear burn", 10, colorLinearBurn(c, a)},
        {"overlay", 11, colorOverlay(c, a)},
        {"console's own mode", 12, c},
        {"13 is none", 13, c},
        {"255 is none", 255, c},
    };
    for (const auto& row : table) {
        // blend() changes the colour in place, so each row starts from a fresh copy of the back
        // colour.
        XColor got = c;
        got.blend(a, row.mode);
        EXPECT_EQ(got, row.want) << row.name;
    }
}
