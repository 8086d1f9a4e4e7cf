#pragma once
// The minilog: the last 15 lines of the combat messages in the lower part of the head-up
// display, the newest at the bottom, scrolling up as lines arrive. Its lines come from the
// minilog's log (the interface copies every combat message there); each visible line is a small
// console of its own, coloured by the message's style.

#include <string>
#include <vector>

#include "interface/console.h"
#include "interface/message_log.h"
#include "interface/window_services.h"

class MessageTemplate;

/// One line of the minilog: a copy of its message's text, printed at the line's left end.
class CMinilogMsg : public Console {
public:
    CMinilogMsg(XConsole* minilog, int row, const Message& message);
    /// The text printed again (a repeat marker counted up), then the style's colour.
    void setText(const std::string& text);
    /// Every cell in the colour of the message's style: the colour effect of the open
    /// particle's first child's first child; green, shade 3 when the style lacks that chain.
    void applyStyleColor();
    const std::string& getText() const { return text_; }
    int getRow() const { return getPos().y; }

private:
    const MessageTemplate* messageTemplate_;
    std::string text_;
};

class CMinilog : public Console, public MinilogObserver {
public:
    /// At minilogRect of the panel, hidden; it registers itself to hear of its log.
    explicit CMinilog(XConsole* panel);
    ~CMinilog() override;

    /// Shows the log's lines up to lastIndex (-1: the newest) on the bottom rows.
    void open(int lastIndex);
    void update() override;
    void close() override;
    /// Prints the bottom line again after the newest message changed in place.
    void showNewest();

    int getLastShown() const { return lastShown_; }
    /// The line consoles, top to bottom.
    const std::vector<CMinilogMsg*>& getLines() const { return lines_; }

    void newestChanged() override { showNewest(); }
    void trimmed(int removed) override;
    void cleared() override;

private:
    void removeLines();
    /// The lines that arrived since the last step shown, and the log cut back to the rows.
    void showArrivals();
    CMinilogMsg* addLine(int row, const Message& message);
    /// A coloured line console, its row still to be set.
    CMinilogMsg* makeLine(const Message& message);

    int lastShown_ = 0;
    std::vector<CMinilogMsg*> lines_;  ///< children of this console
    WindowGlobal<CMinilog> global_;
};

/// The minilog, while it exists (the head-up display makes it).
extern CMinilog* minilogConsole;
