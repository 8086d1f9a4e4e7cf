// Title placement by alignment on narrow and wide consoles, the corner places of the close and
// commands buttons, the cells right of a title in either font, and the small widgets' texts.

#include <gtest/gtest.h>

#include "effects/particle2d.h"
#include "interface/layout.h"
#include "interface/message.h"
#include "interface/message_data.h"
#include "interface/widgets.h"
#include "support/screen_harness.h"

namespace {

// The started engine gives the fonts their widths; the consoles here stand alone.
using TitleTest = ScreenTest;

// The two values a console takes as its font. A wide glyph covers two narrow cells, so "Test" in
// the wide font takes eight cells of a narrow console.
constexpr int kNarrow = 0, kWide = 1;

// Places are counted in cells of the console, not of the title. Centred on 20 narrow cells, "Test"
// stands at (20 - 4) / 2 = 8, or at (20 - 8) / 2 = 6 in the wide font. A console of 10 wide cells
// has room for 20 narrow letters, so 21 are refused. On the left the title stands at column 2,
// which leaves room for 18 letters on 20 cells.
TEST_F(TitleTest, TitlePlacementByAlignmentAndFont) {
    struct Case {
        const char* name;
        int consoleWidth, consoleFont;
        std::string text;
        int titleFont, alignment;
        int x;         ///< where the title stands
        bool tooLong;  ///< refused: logged and left at (0, 0)
    };
    const Case cases[] = {
        {"centre", 20, kNarrow, "Test", kNarrow, TITLE_CENTRE, 8, false},
        {"centre, odd width", 21, kNarrow, "Abc", kNarrow, TITLE_CENTRE, 9, false},
        {"centre, wide title", 20, kNarrow, "Test", kWide, TITLE_CENTRE, 6, false},
        {"centre, as wide as the console", 20, kNarrow, std::string(20, 'a'), kNarrow, TITLE_CENTRE, 0,
         false},
        {"centre, one cell wider", 20, kNarrow, std::string(21, 'a'), kNarrow, TITLE_CENTRE, 0, true},
        {"centre, wide title as wide", 20, kNarrow, std::string(10, 'a'), kWide, TITLE_CENTRE, 0, false},
        {"centre, wide title one wider", 21, kNarrow, std::string(11, 'a'), kWide, TITLE_CENTRE, 0, true},
        {"centre on a wide console", 10, kWide, "Test", kNarrow, TITLE_CENTRE, 3, false},
        {"centre, wide on wide", 10, kWide, "Test", kWide, TITLE_CENTRE, 1, false},
        {"centre on wide, one wider", 10, kWide, std::string(21, 'a'), kNarrow, TITLE_CENTRE, 0, true},
        {"left", 20, kNarrow, "Test", kNarrow, TITLE_LEFT, 2, false},
        {"left, room for the margins", 20, kNarrow, std::string(18, 'a'), kNarrow, TITLE_LEFT, 2, false},
        {"left, no room for the margins", 20, kNarrow, std::string(19, 'a'), kNarrow, TITLE_LEFT, 0, true},
        {"left on a wide console", 10, kWide, "Test", kNarrow, TITLE_LEFT, 1, false},
        {"right", 20, kNarrow, "Test", kNarrow, TITLE_RIGHT, 13, false},
        {"right, wide title", 20, kNarrow, "Test", kWide, TITLE_RIGHT, 13, false},
        {"right, no room for the margins", 20, kNarrow, std::string(10, 'a'), kWide, TITLE_RIGHT, 0, true},
        {"right on a wide console", 10, kWide, "Ab", kNarrow, TITLE_RIGHT, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console console(nullptr, c.consoleWidth, 3, 0, 0, c.consoleFont);
        auto* title = new ConsoleTitle(&console, c.text, c.titleFont, c.alignment);
        // Taken just before setTitle(), so that the difference below counts the errors of that
        // call alone.
        const int errors = static_cast<int>(entriesAt(LOG_ERROR).size());
        console.setTitle(title);
        // This holds for a refused title too: it stays the console's title and only its place
        // falls back to (0, 0).
        EXPECT_EQ(console.getTitle(), title);
        EXPECT_EQ(title->getPos(), Pos2D(c.x, 0));
        EXPECT_EQ(static_cast<int>(entriesAt(LOG_ERROR).size()) - errors, c.tooLong ? 1 : 0);
        if (c.tooLong) {
            EXPECT_EQ(lastEntry(), "Title too long: " + c.text + " | Console::setTitle()");
        }
    }
}

TEST_F(TitleTest, NewTitleReplacesAndDeletesTheOldOne) {
    Console console(nullptr, 20, 3, 0, 0);
    console.setTitle(new ConsoleTitle(&console, "Old", 0, TITLE_CENTRE));
    auto* title = new ConsoleTitle(&console, "New", 0, TITLE_LEFT);
    // The old title is deleted in this call, so a pointer to it must not be used afterwards.
    console.setTitle(title);
    EXPECT_EQ(console.getTitle(), title);
    // A title is a console of its own, just as wide as its text, so no blanks follow.
    EXPECT_EQ(consoleText(*title), "New\n");
    // With nullptr no child is spared. The console has to forget its title as well, or getTitle()
    // would return a deleted object.
    console.removeChildrenExcept(nullptr);
    EXPECT_EQ(console.getTitle(), nullptr);  // a title deleted with the other children is gone
}

TEST_F(TitleTest, CellRightOfTheTitleCountsInTheConsolesCells) {
    struct Case {
        int consoleFont, titleFont;
        Pos2D left, right;
    };
    // "Test" centred on 20 cells: narrow at 8, wide at 6 (eight cells); on a wide console of 20
    // (40 screen columns) narrow at 8, covering two of its cells.
    const Case cases[] = {
        {kNarrow, kNarrow, Pos2D(7, 0), Pos2D(12, 0)},
        {kNarrow, kWide, Pos2D(5, 0), Pos2D(14, 0)},
        {kWide, kNarrow, Pos2D(7, 0), Pos2D(10, 0)},
    };
    // The left cell is the title's column less one: 8 - 1 = 7. The right one adds the width in the
    // console's cells: 8 + 4 = 12, 6 + 8 = 14 for the wide title, and 8 + 2 = 10 on the wide
    // console.
    for (const Case& c : cases) {
        Console console(nullptr, 20, 3, 0, 0, c.consoleFont);
        console.setTitle(new ConsoleTitle(&console, "Test", c.titleFont, TITLE_CENTRE));
        EXPECT_EQ(console.getConsoleLoc(CONSOLE_LOC_TITLE_LEFT), c.left);
        EXPECT_EQ(console.getConsoleLoc(CONSOLE_LOC_TITLE_RIGHT), c.right);
    }
}

TEST_F(TitleTest, CloseAndCommandsButtonsSitOnTheBottomRowNearTheCorner) {
    struct Case {
        int width, height, font;
        Pos2D close, commands;
    };
    // On a narrow window the buttons stand 3 and 7 cells from the right end, so 20 cells give 17
    // and 13; on a wide one 2 and 4, so 10 give 8 and 6. The row is the height less one.
    const Case cases[] = {
        {20, 6, kNarrow, Pos2D(17, 5), Pos2D(13, 5)},
        {72, 50, kNarrow, Pos2D(69, 49), Pos2D(65, 49)},
        {10, 6, kWide, Pos2D(8, 5), Pos2D(6, 5)},
        {60, 60, kWide, Pos2D(58, 59), Pos2D(56, 59)},
    };
    for (const Case& c : cases) {
        Console window(nullptr, c.width, c.height, 0, 0, c.font);
        // The buttons find their place from the window's size and font in their constructors, so
        // the window must have both before they are made.
        auto* close = new CCloseButton(&window, closeButtonColor);
        auto* commands = new CCommandsButton(&window, commandsButtonColor, 3);
        EXPECT_EQ(close->getPos(), c.close) << c.width << "x" << c.height;
        EXPECT_EQ(commands->getPos(), c.commands) << c.width << "x" << c.height;
        // Hidden until the window reveals them; one wide glyph in the button colour.
        EXPECT_TRUE(close->isHidden() && commands->isHidden());
        EXPECT_TRUE(close->isWide());
        EXPECT_EQ(consoleText(*close) + consoleText(*commands), "X\n?\n");
        EXPECT_EQ(close->getForeColor(0, 0), closeButtonColor);
        EXPECT_EQ(commands->getCommandGroup(), 3);
    }
}

TEST_F(TitleTest, TextsAndButtonsPrintTheirTextWhereTheirWidthAndAlignmentSay) {
    Console window(nullptr, 30, 5, 0, 0);
    // Without a width the box is as wide as its text, so no blanks follow.
    EXPECT_EQ(consoleText(*new CText(&window, Pos2D(1, 1), "Hello", 0)), "Hello\n");
    // A box of one row cuts its text at the right edge.
    EXPECT_EQ(consoleText(*new CText(&window, Pos2D(1, 1), "Hello there", 0, 7)), "Hello t\n");
    // The button fills its whole width with blanks. Centred, the five spare cells split into two
    // on the left and three on the right.
    EXPECT_EQ(consoleText(*new CTextButton(&window, Pos2D(1, 2), 7, "OK", 0, ALIGN_LEFT)), "OK     \n");
    EXPECT_EQ(consoleText(*new CTextButton(&window, Pos2D(1, 2), 7, "OK", 0, ALIGN_CENTER)), "  OK   \n");
    EXPECT_EQ(consoleText(*new CTextButton(&window, Pos2D(1, 2), 7, "OK", 0, ALIGN_RIGHT)), "     OK\n");
}

TEST_F(TitleTest, LogLineShowsItsMessageAndOpensInItsStyle) {
    const Particle2D::ParticleData* glow = nullptr;
    const Particle2D::ParticleData* fade = nullptr;
    // The templates come from the data of the started engine; without them the comparisons below
    // would have nothing to tell apart.
    ASSERT_TRUE(getParticle2D("CCom_Command", glow));
    ASSERT_TRUE(getParticle2D("CCom_Header", fade));
    MessageStyle hit, fallback;
    hit.openParticle = glow;
    fallback.openParticle = fade;
    // The global points to a local style, so it has to be cleared before the test returns.
    defaultCombatStyle = &fallback;
    MessageTemplate hitTemplate(0, "HIT", 0, &hit, "[na] is hit.");
    const Message styled{&hitTemplate, "Rook is hit.", 0};
    // Without a template there is no style to take, so this message falls back to
    // defaultCombatStyle.
    const Message raw{nullptr, "Turn 2", 1};
    Console list(nullptr, 70, 3, 1, 2);
    for (const auto& [message, particle] : {std::pair{&styled, glow}, std::pair{&raw, fade}}) {
        auto* line = new CLogMsg(&list, 1, message);
        EXPECT_EQ(line->getWidth(), 70);
        // The place is relative to the list, so the list's own (1, 2) does not enter into it.
        EXPECT_EQ(line->getPos(), Pos2D(0, 1));
        // The line is 70 cells wide and padded, so only its beginning is compared. It shows the
        // finished text, not the template's "[na]".
        EXPECT_EQ(consoleText(*line).substr(0, message->text.size()), message->text);
        line->spawnOpenParticle();
        // An assertion, because activeAt(0) below needs a particle to be there.
        ASSERT_EQ(line->particles().activeCount(), 1u);
        EXPECT_EQ(line->particles().activeAt(0)->getTemplate(), particle);
        // Counted in the line's own cells, hence row 0 although the line stands on row 1.
        EXPECT_EQ(line->particles().activeAt(0)->getPosition(), Pos2D(0, 0));
    }
    defaultCombatStyle = nullptr;
}

}  // namespace
