#include <gtest/gtest.h>

#include <vector>

#include "engine/console.h"
#include "engine/engine.h"
#include "support/console_text.h"
#include "support/log_capture.h"

namespace {

class ConsoleTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        // The named colours must be built before the next line takes three of them into the list.
        // From then on index 0 is red5, 1 is green5 and 2 is blue5.
        buildNamedColors();
        inlineColors = {red5, green5, blue5};
    }
    void TearDown() override {
        inlineColors.clear();
        LogCapture::TearDown();
    }

    // Blank cells come back as spaces, so the result spans the full width: "ab" in a console 10
    // wide reads as "ab" plus eight spaces.
    static std::string row(const XConsole& c, int y) {
        std::string s;
        for (int x = 0; x < c.getWidth(); ++x) s += glyphText(c.getGlyph(x, y));
        return s;
    }
};

// Ends every row, the last one included, with a line break, which is the form consoleText returns.
std::string joinRows(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

}  // namespace

TEST_F(ConsoleTest, WrappedAlignedAndColouredTextMatchesTheGoldenDump) {
    XConsole con(nullptr, 20, 7, 0, 0);
    con.print(0, 0, "Hello");
    // With right alignment x is the column of the last letter, so "end" fills columns 17 to 19.
    con.print(19, 0, ALIGN_RIGHT, "end");
    // The box is 12 wide. "The quick brown" would need 15 columns, so the line breaks after
    // "quick"; "brown fox jumps" needs 15 as well, which gives three lines.
    EXPECT_EQ(con.printWrapped(0, 1, 12, 3, "The quick brown fox jumps over"), 3);
    // Codes take up no columns: six letters stay visible, and centring them on column 10 starts
    // them at 10 - 6 / 2 = 7.
    con.print(10, 5, ALIGN_CENTER, "\\f1\\mid\\x\\dle");
    con.print(0, 6, "a\\b0\\b\\x\\c");
    EXPECT_EQ(consoleText(con), joinRows({
                                    "Hello            end",
                                    "The quick           ",
                                    "brown fox           ",
                                    "jumps over          ",
                                    "                    ",
                                    "       middle       ",
                                    "abc                 ",
                                }));
    // A digit in the expected map is an index into this list, so 0 is white and 1 is green5; dots
    // stand where the row is blank.
    const std::vector<XColor> legend = {white, green5};
    EXPECT_EQ(consoleForeColors(con, legend), joinRows({
                                                  "00000............000",
                                                  "000.00000...........",
                                                  "00000.000...........",
                                                  "00000.0000..........",
                                                  "....................",
                                                  ".......111000.......",
                                                  "000.................",
                                              }));
    EXPECT_EQ(con.getBackColor(0, 6), black);
    EXPECT_EQ(con.getBackColor(1, 6), red5);
    EXPECT_EQ(con.getBackColor(2, 6), black);
    EXPECT_EQ(con.getForeColor(), white) << "the last code restored the console's colours";
}

// "ab" at x = 3 lands on columns 2 and 3 both right-aligned (3 - 2 + 1 = 2) and centred (3 - 2 / 2
// = 2), so those two rows look the same. Right-aligned "abcd" at x = 1 would start at column -2,
// which cuts off "ab" and leaves "cd". An empty text still counts as one line, and a trailing
// break adds an empty second one.
TEST_F(ConsoleTest, PlacementByAlignmentAndLineCounts) {
    struct {
        const char* name;
        int x, alignment;
        const char* text;
        int lines;
        const char* row0;
        const char* row1;
    } table[] = {
        {"left", 3, ALIGN_LEFT, "ab", 1, "   ab     ", "          "},
        {"right", 3, ALIGN_RIGHT, "ab", 1, "  ab      ", "          "},
        {"centred", 3, ALIGN_CENTER, "ab", 1, "  ab      ", "          "},
        {"line break", 0, ALIGN_LEFT, "a\nb", 2, "a         ", "b         "},
        {"trailing break", 0, ALIGN_LEFT, "ab\n", 2, "ab        ", "          "},
        {"empty", 0, ALIGN_LEFT, "", 1, "          ", "          "},
        {"clipped on the right", 7, ALIGN_LEFT, "abcdef", 1, "       abc", "          "},
        {"right-aligned past the left edge", 1, ALIGN_RIGHT, "abcd", 1, "cd        ", "          "},
    };
    for (const auto& t : table) {
        XConsole con(nullptr, 10, 3, 0, 0);
        EXPECT_EQ(con.print(t.x, 0, t.alignment, t.text), t.lines) << t.name;
        EXPECT_EQ(row(con, 0), t.row0) << t.name;
        EXPECT_EQ(row(con, 1), t.row1) << t.name;
    }
    XConsole con(nullptr, 10, 3, 0, 0);
    // A start at x equal to the width or y equal to the height is already outside and returns 0,
    // unlike an empty text inside, which returns 1.
    EXPECT_EQ(con.print(10, 0, "x"), 0) << "start right of the console";
    EXPECT_EQ(con.print(0, 3, "x"), 0) << "start below the console";
}

TEST_F(ConsoleTest, WrappingBreaksAtBlanksOrCutsLongWords) {
    XConsole con(nullptr, 12, 4, 0, 0);
    // There is no blank to break at, so the 14 letters are cut at the box width of 10 and the
    // other four go to the next row.
    EXPECT_EQ(con.printWrapped(0, 0, 10, 0, "abcdefghijklmn"), 2);
    EXPECT_EQ(row(con, 0), "abcdefghij  ");
    EXPECT_EQ(row(con, 1), "klmn        ");
    // Each case needs an empty grid: "abcdefg" is shorter than the row before it, and leftover
    // letters behind it would spoil the comparison.
    con.clear();
    // The whole text needs 15 columns, so it breaks at the blank, and that blank is dropped rather
    // than carried to the start of the second row.
    EXPECT_EQ(con.printWrapped(0, 0, 10, 0, "abcdefg hijklmn"), 2);
    EXPECT_EQ(row(con, 0), "abcdefg     ");
    EXPECT_EQ(row(con, 1), "hijklmn     ");
    con.clear();
    // The last row of the box is never wrapped; more lines than rows return the height + 1.
    EXPECT_EQ(con.printWrapped(0, 0, 10, 2, "one two three four\nfive"), 3);
    EXPECT_EQ(row(con, 0), "one two     ");
    EXPECT_EQ(row(con, 1), "three four  ");
    EXPECT_EQ(row(con, 2), "            ");
    con.clear();
    EXPECT_EQ(con.measureText(0, 0, 10, 0, "abcdefg hijklmn"), 2);
    EXPECT_EQ(row(con, 0), "            ") << "measuring draws nothing";
}

TEST_F(ConsoleTest, InlineCodesChangeTheConsoleColours) {
    XConsole con(nullptr, 10, 2, 0, 0);
    // The mode is passed here for this one call; the console's own mode stays none, which is why
    // the print below leaves the yellow alone.
    con.setBackColor(0, 0, yellow5, BLEND_SET);
    con.print(0, 0, "a");
    EXPECT_EQ(con.getBackColor(0, 0), yellow5) << "blend mode 0 leaves the back colour";
    con.print(0, 1, "\\b2\\xy");
    EXPECT_EQ(con.getBackColor(0, 1), blue5);
    EXPECT_EQ(con.getBackColor(), blue5) << "the console keeps the colour without \\x\\";
    EXPECT_EQ(con.getBackBlendMode(), BLEND_SET);

    XConsole measured(nullptr, 10, 2, 0, 0);
    measured.measureText(0, 0, 10, 1, "\\f0\\abc");
    EXPECT_EQ(measured.getForeColor(), red5) << "codes take effect while measuring";

    XConsole skipped(nullptr, 10, 2, 0, 0);
    skipped.print(-5, 0, "\\f1\\abc\ndef");
    EXPECT_EQ(skipped.getForeColor(), white) << "a line wholly left of the box is skipped with its codes";
    EXPECT_EQ(row(skipped, 1), "          ");
}

// Used to go wrong: a code naming a colour past the end of inlineColors read outside the list.
TEST_F(ConsoleTest, InlineColourCodeOutOfRangeKeepsTheColour) {
    XConsole con(nullptr, 10, 1, 0, 0);
    // A colour other than the default white, so a bad code that fell back to the default would be
    // noticed.
    con.setForeColor(amber5);
    // The list has three entries, so 7, -1 and 9999 all miss it. The codes are still taken out of
    // the text, and the bad back code leaves the blend mode at none.
    con.print(0, 0, "\\f7\\a\\b-1\\b\\f9999\\c");
    EXPECT_EQ(row(con, 0), "abc       ");
    EXPECT_EQ(con.getForeColor(0, 0), amber5);
    EXPECT_EQ(con.getForeColor(2, 0), amber5);
    EXPECT_EQ(con.getBackColor(1, 0), black);
    EXPECT_EQ(con.getBackBlendMode(), BLEND_NONE);
}

// Used to go wrong: a log entry holding a backslash (a Windows path) was read as colour codes
// when shown as the status text; such texts are printed with codes off.
TEST_F(ConsoleTest, PrintingWithCodesOffShowsBackslashes) {
    XConsole con(nullptr, 12, 1, 0, 0);
    EXPECT_EQ(con.printText("C:\\f0\\x", 0, 0, 0, 0, ALIGN_LEFT, false, false, false), 1);
    EXPECT_EQ(row(con, 0), "C:\\f0\\x     ");
    EXPECT_EQ(con.getForeColor(), white);
}

TEST_F(ConsoleTest, RowsRectanglesAndClearing) {
    XConsole con(nullptr, 4, 3, 0, 0);
    con.setGlyphRow(0, 0, 4, '#', red5);
    con.setBackColorRect(1, 0, 2, 3, blue5);
    // Clears only the last cell of the top row, so the dump shows three of the four '#' signs.
    con.clearRect(3, 0, 1, 1);
    EXPECT_EQ(consoleText(con), "### \n    \n    \n");
    EXPECT_EQ(con.getBackColor(2, 2), blue5);
    // Resets back colours only; the glyphs' red fore colour has to survive it.
    con.clearBackColors();
    EXPECT_EQ(con.getBackColor(2, 2), black);
    EXPECT_EQ(con.getForeColor(0, 0), red5);
    con.fillBackColor();
    EXPECT_EQ(con.getBackColor(3, 2), keyColor);
    con.clear();
    EXPECT_EQ(con.getCell(0, 0).code, 32);
    EXPECT_EQ(con.getBackColor(0, 0), black);

    XConsole tiny(nullptr, 2, 2, 0, 0);
    tiny.setGlyphRow(0, 0, 2, 'x', white);
    tiny.setGlyphRow(0, 1, 2, 'x', white);
    // A 2 by 2 console is all border and has no interior, so nothing may be cleared.
    tiny.clearInterior();
    EXPECT_EQ(consoleText(tiny), "xx\nxx\n");

    XConsole blend(nullptr, 1, 1, 0, 0);
    blend.setBackColor(0, 0, gray5, BLEND_SET);
    blend.setBackColor(0, 0, red5, BLEND_DEFAULT);
    EXPECT_EQ(blend.getBackColor(0, 0), gray5) << "mode 12 uses the console's mode (none)";
    blend.setBackColor(0, 0, XColor(10, 10, 10), BLEND_ADD);
    // The sum is 128 + 10 in each channel, which also shows that the call with the default mode
    // left gray5 untouched.
    EXPECT_EQ(blend.getBackColor(0, 0), XColor(138, 138, 138));
}

TEST_F(ConsoleTest, CellsDifferOnAnyField) {
    XCell a, b;
    EXPECT_FALSE(a.differs(b));
    b.setGlyph('A');
    EXPECT_TRUE(a.differs(b));
    // Starting again from a copy of a leaves exactly one differing field for each check.
    b = a;
    b.back = red5;
    EXPECT_TRUE(a.differs(b));
    b = a;
    b.font = 1;
    EXPECT_TRUE(a.differs(b));
}

TEST_F(ConsoleTest, PositionsOfNestedAndWideConsoles) {
    auto& types = engine.getFontTypes();
    types.assign(2, XFontType());
    // Consoles created with font 1 are now wide: each of their cells covers two screen columns.
    types[1].wide = true;
    {
        XConsole root(nullptr, 40, 20, 5, 5);
        EXPECT_EQ(root.getAbsPos(), Pos2D(0, 0)) << "a console without parent sits at (0, 0)";
        auto* wide = new XConsole(&root, 6, 3, 4, 2, 1);
        auto* inner = new XConsole(wide, 2, 1, 1, 1);
        EXPECT_TRUE(root.hasChildren());
        EXPECT_TRUE(wide->isWide());
        EXPECT_EQ(wide->getRect().w, 12);
        // The wide parent sits at (4, 2) and the child at (1, 1) inside it, so x is 4 + 1 * 2 = 6
        // and y is 2 + 1 = 3.
        EXPECT_EQ(inner->getAbsPos(), Pos2D(6, 3)) << "x doubled inside a wide parent";
        EXPECT_EQ(wide->toLocal(Pos2D(4, 2)), Pos2D(0, 0));
        EXPECT_EQ(wide->toLocal(Pos2D(5, 2)), Pos2D(0, 0));
        // Left of the console the halved distance rounds down, not towards zero: 3 - 4 = -1 gives
        // cell -1, and 1 - 4 = -3 gives -2. Plain integer division would turn the first into cell
        // 0, which lies inside.
        EXPECT_EQ(wide->toLocal(Pos2D(3, 2)), Pos2D(-1, 0));
        EXPECT_EQ(wide->toLocal(Pos2D(2, 2)), Pos2D(-1, 0));
        EXPECT_EQ(wide->toLocal(Pos2D(1, 2)), Pos2D(-2, 0));
        EXPECT_EQ(wide->toScreen(Pos2D(1, 0)), Pos2D(6, 2));
        // Twelve columns from x = 4 end at 15; column 16 is the first one outside.
        EXPECT_TRUE(wide->isInside(Pos2D(15, 4)));
        EXPECT_FALSE(wide->isInside(Pos2D(16, 4)));
        wide->setPos(Pos2D(0, 0));
        EXPECT_EQ(inner->getAbsPos(), Pos2D(2, 1)) << "the subtree follows";
        root.setHidden(true);
        EXPECT_FALSE(inner->isVisible());
    }
    // Done after the inner block, because the root's end also deletes its children, and the wide
    // one refers to entry 1 of this list.
    types.clear();
}

// The cell writers trusted their positions: a write one past an edge landed in the next row's
// cell or outside the grid's memory. Each writer at each edge and one past it: inside exactly
// that cell changes, outside nothing does (the sanitizer build catches a stray write too).
TEST_F(ConsoleTest, WritersIgnoreCellsOutsideTheConsole) {
    // Lambdas without captures convert to plain function pointers, so one loop can drive all the
    // writers. Each entry must alter its cell visibly against a yellow fore colour, a blank glyph,
    // a black back colour and font 0, or the count of changed cells below would be 0.
    const struct {
        const char* name;
        void (*write)(XConsole&, int x, int y);
    } writers[] = {
        {"setGlyph", [](XConsole& c, int x, int y) { c.setGlyph(x, y, 'a'); }},
        {"setGlyph with colour", [](XConsole& c, int x, int y) { c.setGlyph(x, y, 'b', red5); }},
        {"setForeColor", [](XConsole& c, int x, int y) { c.setForeColor(x, y, green5); }},
        {"setBackColor", [](XConsole& c, int x, int y) { c.setBackColor(x, y, blue5, BLEND_SET); }},
        {"putChar", [](XConsole& c, int x, int y) { c.putChar(x, y, 'c'); }},
        {"setCell", [](XConsole& c, int x, int y) { c.setCell(x, y, XCell(1)); }},
        {"clearRect", [](XConsole& c, int x, int y) { c.clearRect(x, y, 1, 1); }},
        {"setGlyphRow", [](XConsole& c, int x, int y) { c.setGlyphRow(x, y, 1, 'd', red5); }},
        {"setForeColorRow", [](XConsole& c, int x, int y) { c.setForeColorRow(x, y, 1, red5); }},
        {"setForeColorRect", [](XConsole& c, int x, int y) { c.setForeColorRect(x, y, 1, 1, red5); }},
        {"setBackColorRow", [](XConsole& c, int x, int y) { c.setBackColorRow(x, y, 1, red5); }},
        {"setBackColorRect", [](XConsole& c, int x, int y) { c.setBackColorRect(x, y, 1, 1, red5); }},
    };
    constexpr int W = 5, H = 3;
    const Pos2D inside[] = {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}};
    // Some of these would still fall inside the memory of a grid stored row by row: (-1, H) gives
    // 3 * 5 - 1 = 14, the last cell. Only comparing the cells reveals such a write.
    const Pos2D outside[] = {{-1, 0}, {0, -1}, {W, 0}, {W - 1, -1}, {0, H}, {W, H - 1}, {-1, H}, {W, H}};
    for (const auto& w : writers) {
        for (const Pos2D& p : outside) {
            XConsole con(nullptr, W, H, 0, 0);
            con.fillForeColor(yellow5);  // so that a clear shows too
            // An untouched twin prepared in the same way, so that any difference comes from the
            // writer alone.
            XConsole before(nullptr, W, H, 0, 0);
            before.fillForeColor(yellow5);
            w.write(con, p.x, p.y);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    EXPECT_FALSE(con.getCell(x, y).differs(before.getCell(x, y)))
                        << w.name << " at (" << p.x << "," << p.y << ") changed cell (" << x << "," << y
                        << ")";
        }
        for (const Pos2D& p : inside) {
            XConsole con(nullptr, W, H, 0, 0);
            con.fillForeColor(yellow5);
            w.write(con, p.x, p.y);
            // Each cell adds at most 1, however many of its fields changed.
            int changed = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    changed += con.getForeColor(x, y) != yellow5 || con.getGlyph(x, y) != ' ' ||
                               con.getBackColor(x, y) != black || con.getCell(x, y).font != 0;
            EXPECT_EQ(changed, 1) << w.name << " at (" << p.x << "," << p.y << ")";
        }
    }
    // Rows and rectangles that reach past the edges are clipped, however far they reach.
    XConsole con(nullptr, W, H, 0, 0);
    con.setBackColorRect(-3, -2, 2147483647, 2147483647, red5);
    // The row starts at column 3, and 3 + 2147483647 does not fit in an int, so the clipping must
    // not depend on that plain sum. Two columns remain, giving "zz".
    con.setGlyphRow(W - 2, 1, 2147483647, 'z', red5);
    // Starts ten columns left of the grid and still covers the whole bottom row, wiping the red
    // laid there by the rectangle.
    con.clearRect(-10, 2, 2147483647, 1);
    EXPECT_EQ(row(con, 0), "     ");
    EXPECT_EQ(row(con, 1), "   zz");
    EXPECT_EQ(con.getBackColor(0, 0), red5);
    EXPECT_EQ(con.getBackColor(W - 1, H - 1), black) << "the cleared part of the rectangle";
    // Reads outside the grid give a default cell.
    EXPECT_EQ(con.getGlyph(W, 0), ' ');
    EXPECT_EQ(con.getBackColor(-1, -1), black);
}
