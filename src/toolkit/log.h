#pragma once
// The program's only diagnostic channel: numbered levels of entries written to "run.log",
// kept in memory for the rest of the run, indented inside nested blocks.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

enum logLevel { LOG_VERBOSE = 0, LOG_INFO, LOG_NOTICE, LOG_WARNING, LOG_ERROR, LOG_FATAL };

struct JLogEntry {
    std::string text;  ///< empty for a block close
    uint32_t ticks;    ///< milliseconds on the tick source when written
    int closeKind;     ///< -1 for an ordinary entry, 0..2 for a block close
    int level;
    int depth;  ///< block depth before this entry changed it
};

class JLog {
public:
    using Callback = void (*)(int level);
    using TickSource = uint32_t (*)();

    JLog() = delete;

    static void setFileName(const std::string& name);
    static void setMinLevel(int level);
    static void setFirstLine(const std::string& line);
    static void setCallback(Callback callback);
    static void setFatalShowsMessage(bool show);
    static bool getFatalShowsMessage();
    /// Where time stamps come from: the engine sets SDL's ticks; tools and tests keep the
    /// default, a steady clock counted from the first use of the log.
    static void setTickSource(TickSource source);
    /// While one lives, entries are neither written nor kept nor passed to the callback, but the
    /// blocks they open and close still count, so the entries after are indented as before. For a
    /// tool that goes on past a FATAL entry where the game stops: what the game would never have
    /// logged is not logged. They nest: the log speaks again when the last one has ended, and a
    /// reset leaves the open ones muting.
    class Mute {
    public:
        Mute();
        ~Mute();
        Mute(const Mute&) = delete;
        Mute& operator=(const Mute&) = delete;
    };

    /// The single writer; returns the new entry's index, or 0 when the level is dropped.
    static int log(int level, int closeKind, int delta, const std::string& text);
    static int info(const std::string& text) { return log(LOG_INFO, -1, 0, text); }
    static int notice(const std::string& text) { return log(LOG_NOTICE, -1, 0, text); }
    static int warning(const std::string& text) { return log(LOG_WARNING, -1, 0, text); }
    static int error(const std::string& text) { return log(LOG_ERROR, -1, 0, text); }
    static int fatal(const std::string& text) { return log(LOG_FATAL, -1, 0, text); }
    static int openBlock(const std::string& text) { return log(LOG_INFO, -1, +1, text); }
    static int closeBlock(int closeKind) { return log(LOG_INFO, closeKind, -1, std::string()); }

    /// Level name, ": " and the entry's text; index -1 is the last entry.
    static std::string get(int index);
    static bool lastIsFatal();
    /// True while the log file is open and its writes succeed; otherwise FATAL entries also go
    /// to standard error.
    static bool isFileOpen();
    static int entryCount();
    static const JLogEntry& entry(int index);

    /// Closes the file and forgets every entry and setting, as at program start. For tests
    /// and tools that run several logs in one process.
    static void reset();
};

void logVerbose(const std::string& text);
void logInfo(const std::string& text);
void logInfo(const std::string& message, const std::string& place);
void logNotice(const std::string& text);
void logNotice(const std::string& message, const std::string& place);
void logWarning(const std::string& message, const std::string& place);
void logError(const std::string& message, const std::string& place);
void logFatal(const std::string& message, const std::string& place);
void logOpenBlock(const std::string& text);
void logOpenBlock(const std::string& message, const std::string& place);

/// What a FATAL ERROR entry raises where the log's fatal handler is `throwOnFatal` (tests):
/// what() is the entry's text, exactly as written.
class FatalLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Fatal handler for tests: throws FatalLogError with the last entry's text.
void throwOnFatal(int level);
