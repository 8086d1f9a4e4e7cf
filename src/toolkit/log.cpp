/*
 * Formats diagnostic entries, writes them to one file and keeps them in memory for lookup. Apart
 * from logVerbose(), the logging functions end in JLog::log(), which filters by level, honours
 * mutes, opens the file for the first entry that gets through, writes the line, stores the entry
 * and finally runs the callback. Settings, stream, block depth and entries share one LogState; the
 * mute count stands outside it. A file name or first line set after the file has opened has no
 * effect until a reset, which also forgets it.
 */
#include "toolkit/log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "toolkit/text.h"

namespace {

// Indexed by level, as are the prefixes below, so both must keep the order of logLevel.
const char* const kLevelNames[] = {"VERBOSE", "INFO", "NOTICE", "WARNING", "ERROR", "FATAL ERROR"};
const char* const kLevelPrefixes[] = {"V=", "I=", "N=", "W=", "E=", "F="};
const char* const kCloseWords[] = {"DONE", "DONE", "DONE"};

uint32_t steadyTicks() {
    // Time zero is the first call, and this static outlives JLog::reset(), so stamps go on
    // counting in the next log.
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

/// Entries begin with their line break, so the file's last line gets its own when the file
/// closes (at exit or reset).
struct EndFile {
    void operator()(std::ofstream* file) const {
        if (file && file->is_open()) *file << "\n";
        delete file;
    }
};

struct LogState {
    std::string fileName = "run.log";
    int minLevel = LOG_ERROR;
    std::string firstLine = "Log Initialized";
    JLog::Callback callback = nullptr;
    JLog::TickSource tickSource = steadyTicks;
    bool fatalShowsMessage = false;
    std::unique_ptr<std::ofstream, EndFile> stream;
    int depth = 0;
    std::vector<JLogEntry> entries;
};

// Built on first use, so code that logs during static initialization finds it ready.
LogState& state() {
    static LogState s;
    return s;
}

/// The JLog::Mute guards alive; kept apart from the state that a reset forgets, so that a guard
/// never lifts another's mute.
int openMutes = 0;

void openFile(LogState& s) {
    // A plain ofstream shares the file with other handles on POSIX, so the crash report can
    // append to it while it is open. A file that can't be created leaves a stream that
    // writes nothing; entries are still kept, and standard error says where the log is not.
    errno = 0;
    // Truncation discards an earlier log of the same name. A failed open still leaves a non-null
    // stream, so log() neither retries nor repeats the message for each entry.
    s.stream.reset(new std::ofstream(s.fileName, std::ios::out | std::ios::trunc | std::ios::binary));
    if (!s.stream->is_open()) {
        // Saved before fprintf can change errno; 0 means no reason was given, and the message then
        // omits it.
        const int error = errno;
        std::fprintf(stderr, "Unable to open the log file \"%s\"%s%s: entries are not written\n",
                     s.fileName.c_str(), error ? ": " : "", error ? std::strerror(error) : "");
        return;
    }
    *s.stream << s.firstLine << "\n";
}

bool validLevel(int level) {
    return level >= LOG_VERBOSE && level <= LOG_FATAL;
}

}  // namespace

void JLog::setFileName(const std::string& name) {
    state().fileName = name;
}
void JLog::setMinLevel(int level) {
    state().minLevel = level;
}
void JLog::setFirstLine(const std::string& line) {
    state().firstLine = line;
}
void JLog::setCallback(Callback callback) {
    state().callback = callback;
}
void JLog::setFatalShowsMessage(bool show) {
    state().fatalShowsMessage = show;
}
bool JLog::getFatalShowsMessage() {
    return state().fatalShowsMessage;
}
void JLog::setTickSource(TickSource source) {
    state().tickSource = source ? source : steadyTicks;
}
JLog::Mute::Mute() {
    ++openMutes;
}

JLog::Mute::~Mute() {
    --openMutes;
}

int JLog::log(int level, int closeKind, int delta, const std::string& text) {
    LogState& s = state();
    // Blocks open and close at LOG_INFO, so a higher minimum drops both and the depth stays put.
    // Changing the minimum across LOG_INFO while a block is open breaks that pairing.
    if (level < s.minLevel) return 0;
    // The level indexes the name and prefix tables, so one outside them is logged as an error.
    if (!validLevel(level)) level = LOG_ERROR;
    if (closeKind > 2) closeKind = 2;
    if (openMutes > 0) {
        // The floor of 0 means that a muted close with no open block passes without an error
        // entry.
        s.depth = std::max(s.depth + delta, 0);
        return 0;
    }
    if (!s.stream) openFile(s);
    // error() passes closeKind -1, so the nested call can't enter this branch again.
    if (closeKind >= 0 && s.depth == 0)
        return error(
            "JLog::closeBlock | Tried to close a block, but it was never opened in the first place.");

    // The depth is taken before delta applies, so an opening entry lines up with its surroundings
    // and its contents sit one level deeper.
    JLogEntry entry{text, s.tickSource(), closeKind, level, s.depth};

    std::string line = "\n";
    line += kLevelPrefixes[level];
    std::string ticks = intToString(static_cast<int32_t>(entry.ticks));
    padLeft(ticks, 7, '0');
    line += ticks;
    line += ' ';
    // At depth 2 an ordinary entry gets two bars, while a close gets one bar and then the corner
    // that ends the inner block.
    for (int i = 0; i < s.depth; ++i) line += (i == s.depth - 1 && closeKind >= 0) ? "\\---" : "|   ";
    line += closeKind >= 0 ? kCloseWords[closeKind] : text;
    *s.stream << line;
    // Flushing each entry hands it to the system at once, so it survives if the program then
    // crashes.
    s.stream->flush();
    // Without a log file a FATAL entry would end the program with no word anywhere.
    if (level == LOG_FATAL && !isFileOpen())
        std::fprintf(stderr, "%s: %s\n", kLevelNames[LOG_FATAL], text.c_str());

    s.depth += delta;
    if (s.depth < 0) s.depth = 0;
    s.entries.push_back(std::move(entry));
    int index = static_cast<int>(s.entries.size()) - 1;
    // Runs after the entry is stored, since throwOnFatal() reads it back, and after the depth is
    // updated, since a callback may throw. The index is already fixed in case the callback logs
    // more.
    if (s.callback) s.callback(level);
    return index;
}

std::string JLog::get(int index) {
    LogState& s = state();
    if (index == -1 && s.entries.empty()) return "No messages logged.";
    if (index < -1 || index >= static_cast<int>(s.entries.size())) {
        // This error becomes the last entry, so a bad index normally returns the complaint about
        // itself. If it is muted or below the minimum level, the previous last entry is returned
        // instead.
        error("JLog::get | Tried to retrieve a message with index " + intToString(index) +
              ", but index does not exist.");
        if (s.entries.empty()) return "No messages logged.";  // the error itself was dropped
        index = -1;
    }
    const JLogEntry& e = index == -1 ? s.entries.back() : s.entries[index];
    return std::string(kLevelNames[e.level]) + ": " + e.text;
}

bool JLog::isFileOpen() {
    const LogState& s = state();
    return s.stream && s.stream->is_open() && s.stream->good();
}

bool JLog::lastIsFatal() {
    const LogState& s = state();
    return !s.entries.empty() && s.entries.back().level == LOG_FATAL;
}

int JLog::entryCount() {
    return static_cast<int>(state().entries.size());
}

const JLogEntry& JLog::entry(int index) {
    const LogState& s = state();
    // A negative index needs at least one entry; one past the end throws std::out_of_range. The
    // reference holds only until the next entry is stored or the log is reset, as either can free
    // the storage.
    return index < 0 ? s.entries.back() : s.entries.at(index);
}

void JLog::reset() {
    // Replacing the state destroys the old stream, which writes the closing line break through
    // EndFile.
    state() = LogState();
}

void logVerbose(const std::string&) {}
void logInfo(const std::string& text) {
    JLog::info(text);
}
void logInfo(const std::string& message, const std::string& place) {
    JLog::info(message + " | " + place);
}
void logNotice(const std::string& text) {
    JLog::notice(text);
}
void logNotice(const std::string& message, const std::string& place) {
    JLog::notice(message + " | " + place);
}
void logWarning(const std::string& message, const std::string& place) {
    JLog::warning(message + " | " + place);
}
void logError(const std::string& message, const std::string& place) {
    JLog::error(message + " | " + place);
}
void logFatal(const std::string& message, const std::string& place) {
    JLog::fatal(message + " | " + place);
}
void logOpenBlock(const std::string& text) {
    JLog::openBlock(text);
}
void logOpenBlock(const std::string& message, const std::string& place) {
    JLog::openBlock(message + " | " + place);
}

void throwOnFatal(int level) {
    if (level == LOG_FATAL) throw FatalLogError(JLog::entry(-1).text);
}
