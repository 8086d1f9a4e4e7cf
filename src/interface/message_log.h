#pragma once
// A message log: display lines, oldest first. A message longer than the log's width is wrapped
// into lines (continuation lines indented by two blanks) that share its sequence number, and a
// message that would show just as the last one does only counts up that one's marker (" <x2>"
// to " <x9>", then " <x*>"); a marker with no room on the message's last line stands on a
// continuation line of its own ("  <x2>"). Every combat message added to the combat log is copied into the
// minilog's log, and both are part of the battle's saved form.

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "interface/message.h"

/// The combat log's and the minilog's wrap widths, and the minilog's height in lines.
inline constexpr int kCombatLogWidth = 68;
inline constexpr int kMinilogWidth = 38;  ///< the panel's width on the screen
inline constexpr int kMinilogLines = 15;

class MessageLog {
public:
    explicit MessageLog(int width);
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    /// Takes the message and adds it as one or more lines, or as a repeat of the last message;
    /// returns the number of lines added (0 for a repeat counted on a line already there). The
    /// first repeat of a message whose last line has no room for the marker adds the marker's
    /// continuation line (1). A message that is no copy is copied into the minilog's log first.
    int add(std::unique_ptr<Message> message, bool isCopy = false);
    /// Sets the width; without widthOnly also fills the minilog's log with blank lines up to its
    /// height and adds combat message 0 (the battle's start).
    void initialize(int width, bool widthOnly);

    /// Count, then each line in its saved form.
    void serialize(std::ostream& out) const;
    /// A saved log and the log its lines go to; `name` names it in a refusal ("combat log").
    struct Section {
        MessageLog& log;
        std::string name;
    };
    /// Reads saved logs in the order given and appends each one's lines to its log. A damaged or
    /// short one (count or text beyond their bounds, a sequence number that cannot be) appends
    /// nothing to any of the logs and fails the stream.
    static bool unserialize(std::istream& in, std::initializer_list<Section> sections);

    /// Deletes every line.
    void clear();
    /// Deletes the oldest lines beyond the newest `keep`, and the rest of a wrapped message cut
    /// there, so the log starts with a whole message; returns how many went.
    int trimTo(size_t keep);

    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const Message& at(size_t i) const { return *lines_[i]; }
    const Message& back() const { return *lines_.back(); }
    int getWidth() const { return width_; }
    /// The whole text of the message add() last took (a counted repeat's too), as it was built:
    /// its display lines cannot give it back once wrapped (the blanks at a break are dropped, a
    /// long word is cut). Empty before the first add and after clear().
    const std::string& lastAddedText() const { return lastAdded_; }

private:
    /// Where a text's display lines begin and end (continuation lines without their indent).
    struct Span {
        size_t start, end;
    };
    std::vector<Span> split(const std::string& text) const;
    /// The first line of the newest message.
    size_t firstLineOfLast() const;
    /// Whether a text of these spans shows as the newest message does (its marker aside).
    bool repeatsLast(const std::string& text, const std::vector<Span>& spans) const;
    /// Counts one more occurrence of the newest message on its marker; returns the lines added.
    int countRepeat();
    /// Appends the message as the lines of its spans.
    int appendLines(std::unique_ptr<Message> message, const std::vector<Span>& spans);

    std::vector<std::unique_ptr<Message>> lines_;
    std::string lastAdded_;
    int width_;
};

/// The battle's combat log (the combat log window shows it) and the minilog's own log.
extern MessageLog combatLog;
extern MessageLog minilogLog;

/// What the minilog's view is told of its log; it registers itself (null: no view).
class MinilogObserver {
public:
    virtual ~MinilogObserver() = default;
    /// The newest line changed in place (its repeat marker).
    virtual void newestChanged() = 0;
    /// The oldest lines were cut before a save.
    virtual void trimmed(int removed) = 0;
    /// Every line was deleted (the battle's end).
    virtual void cleared() = 0;
};
void setMinilogObserver(MinilogObserver* observer);
MinilogObserver* getMinilogObserver();

/// Cuts the minilog's log back to its height before it is saved, telling its view.
void trimMinilogLog();
/// Deletes the lines of both logs, telling the minilog's view.
void deleteMessageLogs();
/// Writes the combat log, then the minilog's log trimmed to its height.
void serializeMessageLogs(std::ostream& out);
/// Reads both logs in that order and appends them; a damaged section changes neither log and
/// fails the stream (the battle's load fails with it).
bool unserializeMessageLogs(std::istream& in);
