#pragma once
// Test support: a fresh log in a scratch file, FATAL entries thrown as FatalLogError, and a
// fixed tick source so written lines are byte-exact.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/log.h"

class LogCapture : public ::testing::Test {
protected:
    static inline uint32_t ticks = 0;
    static uint32_t fixedTicks() { return ticks; }

    void SetUp() override {
        path_ = logPathOf(::getpid());
        restartLog();
        ticks = 0;
        runLogBefore_ = std::filesystem::exists(kRunLog);
    }

    void TearDown() override {
        JLog::reset();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        // The game's own log in the working folder: a test that wrote it there would leave it in
        // the repository root when run from there, as the game's start from there writes it.
        if (!runLogBefore_ && std::filesystem::exists(kRunLog)) {
            ADD_FAILURE() << "the test wrote " << kRunLog << " in the working folder "
                          << std::filesystem::current_path()
                          << " (log through restartLog(), not JLog::reset())";
            std::filesystem::remove(kRunLog, ec);
        }
    }

    /// The scratch log of the running test in the process `pid`; the process id keeps the same test
    /// of several checkouts, or a death test's child, apart.
    static std::filesystem::path logPathOf(pid_t pid) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vanguard_log_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(pid) + ".log";
        // A parameterised test names itself with slashes, which would put its log in a folder that
        // does not exist: nothing was written and logText() read nothing.
        std::replace(name.begin(), name.end(), '/', '_');
        return std::filesystem::temp_directory_path() / name;
    }

    /// A fresh log for the next part of a test, still captured in the test's scratch file. A bare
    /// JLog::reset() falls back to "run.log" in the working folder, where a test ran from the
    /// repository root left the file that the game's own start there would write.
    void restartLog() const {
        JLog::reset();
        JLog::setFileName(path_.string());
        JLog::setMinLevel(LOG_VERBOSE);
        JLog::setCallback(throwOnFatal);
        JLog::setTickSource(fixedTicks);
    }

    /// Everything written to the log file so far.
    std::string logText() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /// Text of the last entry (message | place), or "" when nothing was logged.
    static std::string lastEntry() { return JLog::entryCount() ? JLog::entry(-1).text : std::string(); }

    /// Every entry of a level, in order, as "message | place".
    static std::vector<std::string> entriesAt(int level) {
        std::vector<std::string> out;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == level && JLog::entry(i).closeKind < 0)
                out.push_back(JLog::entry(i).text);
        return out;
    }

    /// Runs a call that should end in a FATAL entry and returns that entry's text ("" if none).
    template <class F>
    static std::string fatalOf(F&& call) {
        try {
            call();
        } catch (const FatalLogError& e) {
            return e.what();
        }
        return std::string();
    }

    /// An entry placed at a scratch file written " | @", so that expectations need not spell out
    /// the scratch folder; any other entry as it is.
    static std::string placedAt(std::string entry, const std::string& file) {
        const std::string place = " | " + file;
        if (!file.empty() && entry.size() >= place.size() &&
            entry.compare(entry.size() - place.size(), place.size(), place) == 0)
            entry.replace(entry.size() - place.size(), place.size(), " | @");
        return entry;
    }

    std::filesystem::path path_;

private:
    static constexpr const char* kRunLog = "run.log";
    bool runLogBefore_ = false;
};
