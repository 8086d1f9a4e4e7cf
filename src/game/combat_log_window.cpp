/*
 * Shows the combat log in a window that is kept and reused, with a list of message lines that
 * scrolls. openCombatLog shows the idle window, and named triggers then open the list and reveal
 * the buttons; closing empties the list first and hides the buttons at the end. The list is a view
 * onto combatLog: lines_ runs from the top line to the bottom one, and lastIndex_ is the message
 * on the bottom row. Scrolling moves both together, while the window fades a copy of a line that
 * leaves.
 */
#include "game/combat_log_window.h"

#include <algorithm>
#include <vector>

#include "engine/command.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/message_log.h"
#include "interface/window_services.h"
#include "toolkit/log.h"

CCombatLog* combatLogWindow = nullptr;
CCombatLogMsgs* combatLogMsgsConsole = nullptr;

namespace {

/// The key list of the combat log's keys.
constexpr int kCombatLogKeyGroup = 4;
constexpr int kWheelLines = 3;

}  // namespace

// ---- The list.

CCombatLogMsgs::CCombatLogMsgs(XConsole* window) : Console(window, combatLogMsgsRect, 0, true, -1) {
    combatLogMsgsConsole = this;
}

CCombatLogMsgs::~CCombatLogMsgs() {
    if (combatLogMsgsConsole == this) combatLogMsgsConsole = nullptr;
}

// The row within the list, the same measure setPos takes, got from the two absolute positions.
int CCombatLogMsgs::rowOf(const CLogMsg& line) const {
    return line.getAbsPos().y - getAbsPos().y;
}

CLogMsg* CCombatLogMsgs::makeLine(int index, int row) {
    return new CLogMsg(this, row, &combatLog.at(static_cast<size_t>(index)));
}

// Takes a line that has just scrolled out and gives it a new message and row; a new line is made
// only when none is spare. The index must lie within the log, as in makeLine.
CLogMsg* CCombatLogMsgs::reuseLine(std::vector<CLogMsg*>& spare, int index, int row) {
    if (spare.empty()) return makeLine(index, row);
    CLogMsg* line = spare.back();
    spare.pop_back();
    line->setMessage(&combatLog.at(static_cast<size_t>(index)));
    line->setPos(Pos2D(0, row));
    return line;
}

void CCombatLogMsgs::removeLine(CLogMsg* line) {
    removeChild(line);
}

void CCombatLogMsgs::open(int lastIndex) {
    XTreeHold hold;
    state_ = CONSOLE_OPENING;
    hidden_ = false;
    clear();
    for (CLogMsg* line : lines_) removeLine(line);
    lines_.clear();
    // -1 opens at the newest line; an empty log opens empty (the index stays -1).
    lastIndex_ = lastIndex == -1 ? static_cast<int>(combatLog.size()) - 1 : lastIndex;
    if (lastIndex_ < -1 || (lastIndex_ >= 0 && static_cast<size_t>(lastIndex_) >= combatLog.size())) {
        logFatal("lastMessage index (" + std::to_string(lastIndex_) + ") out of bounds",
                 "CCombatLogMsgs::open()");
        lastIndex_ = -1;
        return;
    }
    // Fills from the bottom row upwards, so a short log leaves the upper rows blank: 4 messages in
    // 10 rows stand on rows 6 to 9. Pushing to the front keeps lines_ in order from top to bottom.
    for (int i = lastIndex_, row = getHeight() - 1; i >= 0 && row >= 0; --i, --row)
        lines_.push_front(makeLine(i, row));
    for (CLogMsg* line : lines_) line->spawnOpenParticle();
}

void CCombatLogMsgs::close() {
    XTreeHold hold;
    // The idle state is what lets the next LOG_TRIGGER_OPEN_MESSAGES open the list again.
    state_ = CONSOLE_IDLE;
    hidden_ = true;
    for (CLogMsg* line : lines_) removeLine(line);
    lines_.clear();
}

void CCombatLogMsgs::update() {
    if (hidden_) return;
    XTreeHold hold;
    // The list's own particles are updated only during the opening; once they end, it counts as
    // shown.
    if (state_ == CONSOLE_OPENING && !particles().update()) state_ = CONSOLE_SHOWN;
    updateChildren();
}

bool CCombatLogMsgs::input(const Command& command) {
    if (hidden_) return false;
    XTreeHold hold;
    if (inputChildren(command)) return true;
    switch (command.id) {
        case CMD_LOG_DOWN:
            scrollNewer(1);
            return true;
        case CMD_LOG_SCROLLDN:
            scrollNewer(kWheelLines);
            return true;
        case CMD_LOG_PGDN:
            scrollNewer(getHeight());
            return true;
        case CMD_LOG_UP:
            scrollOlder(1);
            return true;
        case CMD_LOG_SCROLLUP:
            scrollOlder(kWheelLines);
            return true;
        case CMD_LOG_PGUP:
            scrollOlder(getHeight());
            return true;
        default:
            return false;
    }
}

// Must run before the scroll changes lines_, because it copies the line still at the edge. Only
// that one line fades, even when a whole page leaves.
void CCombatLogMsgs::markLeaving(bool top) {
    if (lines_.empty() || !combatLogWindow) return;
    if (Console* mark = combatLogWindow->newMark(top)) {
        (top ? lines_.front() : lines_.back())->blitTo(mark, Pos2D(0, 0));
        mark->spawnNamedParticle("A_BlockFadePure");
    }
}

void CCombatLogMsgs::scrollNewer(int step) {
    const int count = static_cast<int>(combatLog.size());
    if (lastIndex_ >= count - 1) return;
    const int h = getHeight();
    // Stops at the newest message: with 25 messages, lastIndex_ 19 and step 10, n is 24 - 19 = 5.
    // In 10 full rows 5 lines then leave, the others move from rows 5-9 to 0-4, and messages 20-24
    // fill rows 5-9.
    const int n = std::min(lastIndex_ + step, count - 1) - lastIndex_;
    const int shown = static_cast<int>(lines_.size());
    // The lines stand on the bottom rows: only what no longer fits above the n new lines
    // leaves (lines that arrived while the window was open may outnumber the lines shown).
    const int leaving = std::min(shown, std::max(0, shown + n - h));
    if (leaving > 0) markLeaving(true);
    // The lines that leave come back on the bottom rows with the new lines' messages.
    std::vector<CLogMsg*> spare;
    for (int i = 0; i < leaving; ++i) {
        spare.push_back(lines_.front());
        lines_.pop_front();
    }
    for (CLogMsg* line : lines_) line->setPos(Pos2D(0, rowOf(*line) - n));
    for (int i = 0; i < n; ++i) {
        CLogMsg* line = reuseLine(spare, lastIndex_ + 1 + i, h - n + i);
        lines_.push_back(line);
        line->spawnOpenParticle();
    }
    for (CLogMsg* line : spare) removeLine(line);
    lastIndex_ += n;
}

void CCombatLogMsgs::scrollOlder(int step) {
    const int h = getHeight();
    // Nothing older is hidden: the top row already shows message 0, or the log doesn't fill the
    // rows.
    if (lastIndex_ - h < 0) return;
    // The number of messages above the top row. With lastIndex_ 24 and 10 rows the top one is 15,
    // so 15 are above; step 3 then brings 14, 13 and 12 onto rows 2, 1 and 0, and lastIndex_
    // becomes 21.
    const int above = lastIndex_ - h + 1;
    const int s = std::min(step, above);
    const int shown = static_cast<int>(lines_.size());
    markLeaving(false);
    const int leaving = std::min(s, shown);
    std::vector<CLogMsg*> spare;
    for (int i = 0; i < leaving; ++i) {
        spare.push_back(lines_.back());
        lines_.pop_back();
    }
    for (CLogMsg* line : lines_) line->setPos(Pos2D(0, rowOf(*line) + s));
    // After a full page no line is left to measure from, so filling starts at the bottom row.
    int row = lines_.empty() ? h - 1 : rowOf(*lines_.front()) - 1;
    for (int i = 0; i < s; ++i, --row) {
        CLogMsg* line = reuseLine(spare, above - 1 - i, row);
        lines_.push_front(line);
        line->spawnOpenParticle();
    }
    for (CLogMsg* line : spare) removeLine(line);
    lastIndex_ -= s;
}

// ---- The window.

CCombatLog::CCombatLog(XConsole* parent)
    : CWindow(parent, combatLogRect, 0, -1, kCombatLogClass, CMD_DOMAIN_COMBAT_LOG, HELP_COMBAT_LOG) {
    setTitle(new ConsoleTitle(this, "Combat Log", 1, TITLE_CENTRE));
    messages_ = new CCombatLogMsgs(this);
    commandsButton_ = new CCommandsButton(this, commandsButtonColor, kCombatLogKeyGroup);
    closeButton_ = new CCloseButton(this, closeButtonColor);
    combatLogWindow = this;
}

CCombatLog::~CCombatLog() {
    if (combatLogWindow == this) combatLogWindow = nullptr;
}

void openCombatLog() {
    // Opening, shown and closing windows are left as they are.
    if (combatLogWindow && combatLogWindow->getState() == CONSOLE_IDLE) combatLogWindow->show();
}

Console* CCombatLog::newMark(bool top) {
    // A reference to the member, so that a console made below is remembered and used again for the
    // next line to leave.
    Console*& mark = top ? topMark_ : bottomMark_;
    if (mark) {
        // The mark of the line that left before gives way to this one.
        mark->particles().killAll();
        mark->clear();
        return mark;
    }
    mark = new Console(this, top ? combatLogTopRowRect : combatLogBottomRowRect, 0, false, -1);
    return mark;
}

// Takes the pointer by reference to null the member itself; newMark then makes a new console
// instead of using the removed one.
void CCombatLog::dropMark(Console*& mark) {
    if (mark) removeChild(mark);
    mark = nullptr;
}

void CCombatLog::update() {
    XTreeHold hold;
    CWindow::update();
    if (getState() != CONSOLE_SHOWN) return;
    // A mark is of use only while its fade runs. Those left when the window starts to close are
    // dropped in closingEnded.
    for (Console** mark : {&topMark_, &bottomMark_})
        if (*mark && !(*mark)->particles().hasParticles()) dropMark(*mark);
}

void CCombatLog::trigger(const std::string& name) {
    // A fade begun while the window opened leaves its frame's animation running: the list it
    // would still open would stay open after the fade.
    if (getState() == CONSOLE_CLOSING) return;
    switch (handledTriggerIndex(combatLogTriggers, name)) {
        case LOG_TRIGGER_OPEN_MESSAGES:
            // A list that is already open would otherwise jump back to the newest message.
            if (messages_->getState() != CONSOLE_IDLE) {
                alreadyTriggered(name, false);
                return;
            }
            messages_->open(-1);
            break;
        case LOG_TRIGGER_COMMANDS_BUTTON:
            commandsButton_->setHidden(false);
            break;
        case LOG_TRIGGER_CLOSE_BUTTON:
            closeButton_->setHidden(false);
            break;
        default:
            unrecognizedTrigger(name);
            break;
    }
}

bool CCombatLog::windowCommand(const Command& command) {
    if (command.id != CMD_LOG_CLOSE) return false;
    close();
    return true;
}

void CCombatLog::closingStarted() {
    messages_->close();
}

void CCombatLog::closingEnded() {
    // The window itself stays with its parent, so everything a trigger reveals is hidden again for
    // the next opening.
    dropMark(topMark_);
    dropMark(bottomMark_);
    commandsButton_->setHidden(true);
    closeButton_->setHidden(true);
}
