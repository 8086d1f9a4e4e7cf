#pragma once
// Test support: a fresh log in a scratch file, FATAL entries thrown as FatalLogError, and a
// fixed tick source so written lines are byte-exact.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/log.h"

class LogCapture : public ::testing::Test {
protected:
    static inline uint32_t ticks = 0;
    static uint32_t fixedTicks() { return ticks; }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps the same test of several checkouts running at once apart.
        path_ = std::filesystem::temp_directory_path() /
                (std::string("vanguard_log_") + info->test_suite_name() + "_" + info->name() + "_" +
                 std::to_string(::getpid()) + ".log");
        JLog::reset();
        JLog::setFileName(path_.string());
        JLog::setMinLevel(LOG_VERBOSE);
        JLog::setCallback(throwOnFatal);
        JLog::setTickSource(fixedTicks);
        ticks = 0;
    }

    void TearDown() override {
        JLog::reset();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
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

    std::filesystem::path path_;
};
