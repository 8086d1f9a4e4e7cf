#include "interface/message_log.h"

#include <algorithm>
#include <string>

#include "toolkit/savestream.h"
#include "world/message_ids.h"

MessageLog combatLog(kCombatLogWidth);
MessageLog minilogLog(kMinilogWidth);

namespace {

MinilogObserver* minilogObserver = nullptr;

/// The logs as a refusal names them.
constexpr const char* kCombatLogName = "combat log";
constexpr const char* kMinilogName = "minilog";

/// The marker a repeat writes: " <x", a digit or "*", ">".
constexpr size_t kMarkerLength = 5;
constexpr const char* kFirstMarker = " <x2>";

/// Where a line's repeat marker begins, or npos. A marker only ever ends a line.
size_t markerAt(const std::string& line) {
    if (line.size() < kMarkerLength) return std::string::npos;
    const size_t at = line.size() - kMarkerLength;
    const char count = line[at + 3];
    if (line.compare(at, 3, " <x") != 0 || line.back() != '>' ||
        !(count == '*' || (count >= '0' && count <= '9')))
        return std::string::npos;
    return at;
}

/// A line that holds only a repeat marker: two blanks of indent, then "<x", the count, ">".
bool isMarkerLine(const std::string& line) {
    return line.size() == kMarkerLength + 1 && line[0] == ' ' && markerAt(line) == 1;
}

/// A saved log's lines, read into `lines` without touching any log; false, the stream failed, for
/// a damaged or short one, whose lines read so far are the caller's to drop.
bool readLines(std::istream& in, const std::string& name, std::vector<std::unique_ptr<Message>>& lines) {
    uint32_t count;
    if (!readLE32(in, count)) return failRead(in);
    if (count > kMaxSavedCount)
        return refuseSaved(in, "a message log of " + std::to_string(count) + " lines, at most " +
                                   std::to_string(kMaxSavedCount));
    // Grows as lines arrive: a damaged count costs nothing before the short read shows.
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Message> line = readMessage(in, name + " line " + std::to_string(i));
        if (!line) return failRead(in);
        lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace

void setMinilogObserver(MinilogObserver* observer) {
    minilogObserver = observer;
}

MinilogObserver* getMinilogObserver() {
    return minilogObserver;
}

MessageLog::MessageLog(int width) : width_(width) {}

std::vector<MessageLog::Span> MessageLog::split(const std::string& text) const {
    std::vector<Span> spans;
    const size_t n = text.size();
    if (static_cast<int>(n) <= width_ && text.find('\n') == std::string::npos) {
        spans.push_back({0, n});
        return spans;
    }
    size_t start = 0;
    for (bool firstLine = true;; firstLine = false) {
        // Every line takes at least one character, whatever the width, so splitting ends.
        const size_t room = static_cast<size_t>(std::max(1, firstLine ? width_ : width_ - 2));
        size_t j = start;
        for (size_t k = 0; j < n && k < room && text[j] != '\n'; ++j, ++k) {
        }
        size_t end = j;  // one past the line's last character
        size_t next = std::string::npos;
        if (j >= n) {
            end = n;
        } else if (text[j] == '\n') {
            next = j + 1;
        } else if (text[j] == ' ') {
            next = text.find_first_not_of(' ', j);
        } else {
            // The last blank of this line, sought no further back than its start: a search to
            // the start of the whole text made a long word quadratic in its length.
            size_t blank = j;
            while (blank > start && text[blank - 1] != ' ') --blank;
            if (blank > start) {
                end = blank - 1;
                next = blank;
            } else {
                next = j;  // a word longer than the room is cut
            }
        }
        spans.push_back({start, end});
        if (next == std::string::npos) break;
        start = next;
    }
    return spans;
}

int MessageLog::add(std::unique_ptr<Message> message, bool isCopy) {
    if (!message) return 0;
    if (!isCopy && this != &minilogLog) minilogLog.add(std::make_unique<Message>(*message), true);
    lastAdded_ = message->text;
    const std::string& text = message->text;
    const std::vector<Span> spans = split(text);
    if (text != " " && text != "\n" && repeatsLast(text, spans)) return countRepeat();
    message->sequence = lines_.empty() ? 0 : lines_.back()->sequence + 1;
    return appendLines(std::move(message), spans);
}

size_t MessageLog::firstLineOfLast() const {
    size_t first = lines_.size() - 1;
    const int sequence = lines_[first]->sequence;
    while (first > 0 && lines_[first - 1]->sequence == sequence) --first;
    return first;
}

bool MessageLog::repeatsLast(const std::string& text, const std::vector<Span>& spans) const {
    if (lines_.empty()) return false;
    const size_t first = firstLineOfLast();
    size_t last = lines_.size() - 1;
    size_t marker = markerAt(lines_[last]->text);
    // A marker that had no room beside the message stands on a line of its own after it.
    if (last > first && isMarkerLine(lines_[last]->text)) {
        --last;
        marker = std::string::npos;
    }
    // A repeat shows as the earlier message does: the same lines, up to the marker.
    if (spans.size() != last - first + 1) return false;
    for (size_t l = 0; l < spans.size(); ++l) {
        const std::string& line = lines_[first + l]->text;
        const size_t indent = l == 0 ? 0 : 2;
        const size_t end = first + l == last && marker != std::string::npos ? marker : line.size();
        const size_t length = spans[l].end - spans[l].start;
        if (end != indent + length || line.compare(0, indent, "  ", indent) != 0 ||
            line.compare(indent, length, text, spans[l].start, length) != 0)
            return false;
    }
    return true;
}

int MessageLog::countRepeat() {
    const size_t first = firstLineOfLast();
    Message& last = *lines_.back();
    const size_t marker = markerAt(last.text);
    if (marker != std::string::npos) {
        char& count = last.text[marker + 3];
        if (count == '9')
            count = '*';
        else if (count != '*')
            ++count;
    } else if (static_cast<int>(last.text.size() + kMarkerLength) <=
               (first == lines_.size() - 1 ? width_ : width_ - 2)) {
        last.text += kFirstMarker;
    } else {
        // No room beside the message: the marker goes on a continuation line of its own, and
        // later repeats count there.
        auto line = std::make_unique<Message>();
        line->messageTemplate = last.messageTemplate;
        line->sequence = last.sequence;
        line->text = std::string(" ") + kFirstMarker;
        lines_.push_back(std::move(line));
        return 1;
    }
    if (minilogObserver) minilogObserver->newestChanged();
    return 0;
}

int MessageLog::appendLines(std::unique_ptr<Message> message, const std::vector<Span>& spans) {
    if (spans.size() == 1 && spans[0].start == 0 && spans[0].end == message->text.size()) {
        lines_.push_back(std::move(message));
        return 1;
    }
    for (size_t l = 0; l < spans.size(); ++l) {
        auto line = std::make_unique<Message>();
        line->messageTemplate = message->messageTemplate;
        line->sequence = message->sequence;
        line->text =
            (l == 0 ? "" : "  ") + message->text.substr(spans[l].start, spans[l].end - spans[l].start);
        lines_.push_back(std::move(line));
    }
    return static_cast<int>(spans.size());
}

void MessageLog::initialize(int width, bool widthOnly) {
    width_ = width;
    if (widthOnly) return;
    while (minilogLog.size() < static_cast<size_t>(kMinilogLines)) minilogLog.add(makeRawMessage(" "), true);
    minilogLog.initialize(kMinilogWidth, true);
    add(makeCombatMessage(kCombatMsgBattleStart), false);
}

void MessageLog::serialize(std::ostream& out) const {
    writeLE32(out, static_cast<uint32_t>(lines_.size()));
    for (const auto& line : lines_) writeMessage(out, *line);
}

bool MessageLog::unserialize(std::istream& in, std::initializer_list<Section> sections) {
    // Every log is read before any line is appended: a damaged one leaves all of them as they were.
    std::vector<std::vector<std::unique_ptr<Message>>> read(sections.size());
    auto lines = read.begin();
    for (const Section& section : sections)
        if (!readLines(in, section.name, *lines++)) return false;
    lines = read.begin();
    for (const Section& section : sections) {
        std::vector<std::unique_ptr<Message>>& to = section.log.lines_;
        to.insert(to.end(), std::make_move_iterator(lines->begin()), std::make_move_iterator(lines->end()));
        ++lines;
    }
    return true;
}

void MessageLog::clear() {
    lines_.clear();
    lastAdded_.clear();
}

int MessageLog::trimTo(size_t keep) {
    if (lines_.size() <= keep) return 0;
    size_t removed = lines_.size() - keep;
    // The rest of a message cut there goes too: the oldest line kept starts a message (unless
    // one message fills every line kept).
    const int cut = lines_[removed - 1]->sequence;
    size_t whole = removed;
    while (whole < lines_.size() && lines_[whole]->sequence == cut) ++whole;
    if (whole < lines_.size()) removed = whole;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(removed));
    return static_cast<int>(removed);
}

void trimMinilogLog() {
    const int removed = minilogLog.trimTo(kMinilogLines);
    if (removed > 0 && minilogObserver) minilogObserver->trimmed(removed);
}

void deleteMessageLogs() {
    combatLog.clear();
    minilogLog.clear();
    if (minilogObserver) minilogObserver->cleared();
}

void serializeMessageLogs(std::ostream& out) {
    trimMinilogLog();
    combatLog.serialize(out);
    minilogLog.serialize(out);
}

bool unserializeMessageLogs(std::istream& in) {
    return MessageLog::unserialize(in, {{combatLog, kCombatLogName}, {minilogLog, kMinilogName}});
}
