#pragma once
// Test support: a scratch folder of the running test, files written into it from text, and the
// whole folder removed at tear-down; the bytes a file holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

/// "<temp>/vanguard_<kind>_<pid>_<suite>_<test>": the process id keeps the same test of several
/// checkouts running at once apart. A fixture opens it in SetUp and closes it in TearDown.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { close(); }

    /// Makes the running test's folder; `kind` names the fixture in the folder's name.
    void open(const std::string& kind) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "vanguard_" + kind + "_" + std::to_string(::getpid()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        // A parameterised test's names hold '/': one folder, so that close() removes it whole.
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }

    /// Removes the folder with everything in it; a folder already gone is no failure.
    void close() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    const std::filesystem::path& path() const { return path_; }

    /// Writes text (bytes as given) to a file of the folder and returns the file's path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out << text;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

/// The bytes the file holds, "" when it cannot be read.
inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
