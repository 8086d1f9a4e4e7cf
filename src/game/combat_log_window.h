#pragma once
// The combat log window: the lines of the combat log in a framed list of 46 rows that the
// player scrolls a line, three lines or a page at a time. It lives for the whole run, hidden
// until the map view's "combat_log" order opens it; each opening starts at the newest line. A
// line that scrolls out leaves a copy in the row beyond the list that fades and is deleted.

#include <deque>
#include <vector>

#include "interface/widgets.h"
#include "interface/window.h"

/// The list of shown lines, top to bottom; the lowest shows the log line at the last index.
class CCombatLogMsgs : public Console {
public:
    explicit CCombatLogMsgs(XConsole* window);
    ~CCombatLogMsgs() override;

    /// Fills the list so that log line lastIndex stands on the bottom row; -1 the newest.
    void open(int lastIndex);
    void close() override;
    void update() override;
    /// The scroll commands; every one counts as handled, also when nothing moved.
    bool input(const Command& command) override;

    int getLastIndex() const { return lastIndex_; }
    const std::deque<CLogMsg*>& getLines() const { return lines_; }
    /// The row a line of the list stands on.
    int rowOf(const CLogMsg& line) const;

private:
    /// Towards newer (positive) or older (negative) lines by up to `step` lines.
    void scrollNewer(int step);
    void scrollOlder(int step);
    /// A console beyond the list's top or bottom row holding a copy of the line that leaves.
    void markLeaving(bool top);
    void removeLine(CLogMsg* line);
    CLogMsg* makeLine(int index, int row);
    /// A line that left the list shows another log line on another row; a new line without one.
    CLogMsg* reuseLine(std::vector<CLogMsg*>& spare, int index, int row);

    int lastIndex_ = -1;
    std::deque<CLogMsg*> lines_;
};

/// The combat log's class name: its opening particles are this + "_Border" and + "_Content".
inline constexpr const char* kCombatLogClass = "CCombatLog";
/// What the opening particles make the combat log do, each once per opening.
enum combatLogTrigger {
    LOG_TRIGGER_OPEN_MESSAGES = 0,
    LOG_TRIGGER_COMMANDS_BUTTON,
    LOG_TRIGGER_CLOSE_BUTTON
};
inline constexpr std::array<const char*, 3> combatLogTriggers = {"open_messages", "commands_button",
                                                                 "close_button"};

class CCombatLog : public CWindow {
public:
    explicit CCombatLog(XConsole* parent);
    ~CCombatLog() override;

    void update() override;
    /// Nothing while closing: a closing window opens none of its parts.
    void trigger(const std::string& name) override;

    CCombatLogMsgs* getMessages() const { return messages_; }
    /// The fading copy of the line that left over the top or under the bottom; null when none.
    Console* getMark(bool top) const { return top ? topMark_ : bottomMark_; }
    /// Replaces the mark on that side by a new one over the row beyond the list.
    Console* newMark(bool top);

protected:
    bool windowCommand(const Command& command) override;
    void closingStarted() override;
    void closingEnded() override;

private:
    void dropMark(Console*& mark);

    CCombatLogMsgs* messages_ = nullptr;
    CCommandsButton* commandsButton_ = nullptr;
    CCloseButton* closeButton_ = nullptr;
    Console* topMark_ = nullptr;
    Console* bottomMark_ = nullptr;
};

/// The map view's "combat_log" order: opens the window while it exists and is closed.
void openCombatLog();

extern CCombatLog* combatLogWindow;
extern CCombatLogMsgs* combatLogMsgsConsole;
