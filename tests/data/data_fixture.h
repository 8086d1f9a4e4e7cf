#pragma once
// Test support for the dataset loaders: a fresh log (fatal entries thrown) and scratch dataset
// files written from text, removed after the test.

#include <filesystem>
#include <fstream>
#include <string>

#include "support/log_capture.h"

class DataTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanguard_data_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        LogCapture::TearDown();
    }

    /// Writes text (bytes as given) to a scratch file and returns its path.
    std::string writeFile(const std::string& name, const std::string& text) const {
        std::filesystem::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary);
        out << text;
        return p.string();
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

    /// Every entry of a level, in order, as "message | place".
    static std::vector<std::string> entriesAt(int level) {
        std::vector<std::string> out;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == level && JLog::entry(i).closeKind < 0) out.push_back(JLog::entry(i).text);
        return out;
    }

    std::filesystem::path dir_;
};

inline std::string fixturePath(const std::string& relative) {
    return std::string(VANGUARD_FIXTURES_DIR) + "/" + relative;
}
