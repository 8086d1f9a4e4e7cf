// The combat log window: which log lines stand on which rows after each scroll, the fading
// copies of lines that leave, the lines that arrive while it is open, and its reopening.

#include <gtest/gtest.h>

#include "game/combat_log_window.h"
#include "interface/message_log.h"
#include "toolkit/text.h"
#include "unit_windows_fixture.h"

namespace {

class CombatLogWindowTest : public UnitWindowTest {
protected:
    void SetUp() override {
        UnitWindowTest::SetUp();
        combatLog.clear();
        window = new CCombatLog(&root());
    }
    void TearDown() override {
        root().removeChild(window);
        step();
        combatLog.clear();
        minilogLog.clear();
        UnitWindowTest::TearDown();
    }
    static void addLines(int from, int to) {
        for (int i = from; i < to; ++i) combatLog.add(makeRawMessage("line " + std::to_string(i)));
    }
    void openWindow() {
        openCombatLog();
        ASSERT_TRUE(settle(*window));
    }
    /// "first-last" of the shown log lines, checked to stand on consecutive rows down to the
    /// bottom row and to be the log's lines in order.
    std::string shown() const {
        const auto& lines = window->getMessages()->getLines();
        if (lines.empty()) return "none";
        const int last = window->getMessages()->getLastIndex();
        const int first = last - static_cast<int>(lines.size()) + 1;
        const int h = combatLogMsgsRect.h;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int index = first + static_cast<int>(i);
            const int row = h - static_cast<int>(lines.size()) + static_cast<int>(i);
            if (window->getMessages()->rowOf(*lines[i]) != row)
                return "line " + std::to_string(index) + " off its row";
            if (lines[i]->getMessage() != &combatLog.at(static_cast<size_t>(index)))
                return "row " + std::to_string(row) + " not line " + std::to_string(index);
        }
        return std::to_string(first) + "-" + std::to_string(last);
    }
    /// The text a mark holds, trimmed; "" without a mark.
    std::string markText(bool top) const {
        const Console* mark = window->getMark(top);
        if (!mark) return "";
        std::string text = consoleText(*mark);
        return text.substr(0, text.find_last_not_of(" \n") + 1);
    }

    CCombatLog* window = nullptr;
};

TEST_F(CombatLogWindowTest, ScrollsByLinesWheelAndPagesStoppingAtEitherEnd) {
    addLines(0, 100);
    openWindow();
    EXPECT_EQ(shown(), "54-99");
    struct Step {
        int command;
        const char* shown;
        const char* topMark;     ///< the line that left over the top ("" none)
        const char* bottomMark;  ///< ... under the bottom
    };
    const Step steps[] = {
        {CMD_LOG_DOWN, "54-99", "", ""},  // at the newest: nothing, no mark
        {CMD_LOG_SCROLLDN, "54-99", "", ""},
        {CMD_LOG_PGDN, "54-99", "", ""},
        {CMD_LOG_PGUP, "8-53", "", "line 99"},
        {CMD_LOG_PGUP, "0-45", "", "line 53"},  // only 8 lines move
        {CMD_LOG_PGUP, "0-45", "", "line 53"},  // nothing moves, the old mark stays
        {CMD_LOG_UP, "0-45", "", "line 53"},
        {CMD_LOG_SCROLLDN, "3-48", "line 0", "line 53"},
        {CMD_LOG_UP, "2-47", "line 0", "line 48"},
        {CMD_LOG_SCROLLUP, "0-45", "line 0", "line 47"},  // the wheel: two lines left
        {CMD_LOG_PGDN, "46-91", "line 0", "line 47"},
        {CMD_LOG_DOWN, "47-92", "line 46", "line 47"},
        {CMD_LOG_PGDN, "54-99", "line 47", "line 47"},  // seven lines to the newest
        {CMD_LOG_SCROLLDN, "54-99", "line 47", "line 47"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(command(s.command)) << s.command;  // every scroll counts as handled
        EXPECT_EQ(shown(), s.shown) << "after " << s.command << " to " << s.shown;
        EXPECT_EQ(markText(true), s.topMark) << "after " << s.command << " to " << s.shown;
        EXPECT_EQ(markText(false), s.bottomMark) << "after " << s.command << " to " << s.shown;
    }
}

TEST_F(CombatLogWindowTest, TheNewestLinesStandOnTheBottomRowsAfterEachOpening) {
    addLines(0, 60);
    openWindow();
    EXPECT_EQ(shown(), "14-59");
    const Rect list(combatLogRect.x + combatLogMsgsRect.x, combatLogRect.y + combatLogMsgsRect.y, 7, 1);
    EXPECT_EQ(screenText(Rect(list.x, list.y + combatLogMsgsRect.h - 1, 7, 1)), "line 59\n");
    EXPECT_EQ(screenText(list), "line 14\n");
    command(CMD_LOG_PGUP);
    EXPECT_EQ(shown(), "0-45");
    EXPECT_TRUE(command(CMD_LOG_CLOSE));
    stepPastFade();
    EXPECT_EQ(window->getState(), CONSOLE_IDLE);
    EXPECT_EQ(window->getMark(false), nullptr) << "the marks go with the closing";
    addLines(60, 62);
    openWindow();
    EXPECT_EQ(shown(), "16-61");
}

TEST_F(CombatLogWindowTest, AShortLogFillsTheBottomRowsAndCannotScrollOlder) {
    addLines(0, 5);
    openWindow();
    EXPECT_EQ(shown(), "0-4");
    EXPECT_TRUE(command(CMD_LOG_PGUP));
    EXPECT_TRUE(command(CMD_LOG_UP));
    EXPECT_EQ(shown(), "0-4");
    EXPECT_EQ(window->getMark(false), nullptr);
}

// An empty log (a save whose log held no line) used to end the game when the window opened:
// open(-1) took -1 as an index out of bounds and logged a FATAL entry.
TEST_F(CombatLogWindowTest, AnEmptyLogOpensEmptyAndScrollsNowhere) {
    openWindow();
    EXPECT_EQ(shown(), "none");
    EXPECT_EQ(window->getMessages()->getLastIndex(), -1);
    for (int id : {CMD_LOG_UP, CMD_LOG_PGUP, CMD_LOG_DOWN, CMD_LOG_SCROLLDN}) EXPECT_TRUE(command(id));
    EXPECT_EQ(shown(), "none");
    addLines(0, 2);  // lines arriving later scroll in
    EXPECT_TRUE(command(CMD_LOG_DOWN));
    EXPECT_TRUE(command(CMD_LOG_DOWN));
    EXPECT_EQ(shown(), "0-1");
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());
}

// Scrolling towards newer lines by more lines than were shown (they arrived while the window was
// open) used to remove lines past the end of the list.
TEST_F(CombatLogWindowTest, LinesArrivingWhileOpenScrollInWithoutRemovingPastTheList) {
    addLines(0, 10);
    openWindow();
    EXPECT_EQ(shown(), "0-9");
    addLines(10, 50);
    EXPECT_TRUE(command(CMD_LOG_PGDN));
    EXPECT_EQ(shown(), "4-49");
    EXPECT_EQ(markText(true), "line 0");
    EXPECT_TRUE(command(CMD_LOG_PGUP));
    EXPECT_EQ(shown(), "0-45");

    // One line at a time grows a short list without losing its top line.
    combatLog.clear();
    addLines(0, 3);
    command(CMD_LOG_CLOSE);
    stepPastFade();
    openWindow();
    addLines(3, 4);
    command(CMD_LOG_DOWN);
    EXPECT_EQ(shown(), "0-3");
    EXPECT_EQ(window->getMark(true), nullptr) << "no line left";
}

TEST_F(CombatLogWindowTest, AMarkFadesAndIsDeleted) {
    addLines(0, 50);
    openWindow();
    command(CMD_LOG_UP);
    const Console* mark = window->getMark(false);
    ASSERT_NE(mark, nullptr);
    const Rect at = mark->getRect();
    EXPECT_EQ(at.y, combatLogRect.y + combatLogBottomRowRect.y);
    EXPECT_EQ(at.w, combatLogBottomRowRect.w);
    EXPECT_EQ(markText(false), "line 49");
    step(5);
    EXPECT_EQ(window->getMark(false), nullptr);
}

// A fade begun while the window opened let its frame open the list during the fade; the list
// stayed open under the hidden window, and the next opening logged "open_messages already
// triggered (console active)" and showed the old lines.
TEST_F(CombatLogWindowTest, AFadeBegunWhileItOpensLeavesTheListClosed) {
    // As in the game, the frame opens the list some steps into the opening.
    loadEditedParticles(std::string(VANGUARD_FIXTURES_DIR) + "/interface/unit_windows_particles2D.xt",
                        [](std::string& text) {
                            for (const char* frame : {"CCombatLog_Border", "CCombatLog_Content"})
                                replaceAll(text, std::string(frame) + " GEN NONE CONST 20",
                                           std::string(frame) + " GEN NONE CONST 80");
                            replaceAll(text, "BIRTH 0 open_messages", "TIME 40 open_messages");
                        });
    addLines(0, 3);
    openCombatLog();
    step();
    ASSERT_EQ(window->getMessages()->getState(), CONSOLE_IDLE);
    window->close();
    stepPastFade();
    ASSERT_EQ(window->getState(), CONSOLE_IDLE);
    EXPECT_EQ(window->getMessages()->getState(), CONSOLE_IDLE);
    EXPECT_TRUE(window->getMessages()->getLines().empty());
    addLines(3, 5);
    openWindow();
    EXPECT_EQ(shown(), "0-4");
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

TEST_F(CombatLogWindowTest, TheCloseButtonWaitsForTheCommandsWindowAndTriggersAreChecked) {
    addLines(0, 3);
    openWindow();
    Console* other = new Console(&root(), 1, 1, 0, 0);
    commandsConsole = other;
    // The "X" stands on the bottom border row.
    for (int dx = 0; dx < combatLogRect.w; ++dx)
        click(Pos2D(combatLogRect.x + dx, combatLogRect.y + combatLogRect.h - 1));
    step();
    EXPECT_EQ(window->getState(), CONSOLE_SHOWN);
    commandsConsole = nullptr;

    window->trigger("open_messages");
    EXPECT_EQ(lastEntry(), "open_messages already triggered (console active) | CCombatLog::trigger()");
    EXPECT_EQ(shown(), "0-2");
    window->trigger("spin");
    EXPECT_EQ(lastEntry(), "Unrecognized triggerName: spin | CCombatLog::trigger()");
    root().removeChild(other);
}

}  // namespace
