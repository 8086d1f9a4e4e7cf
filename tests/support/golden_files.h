#pragma once
// Goldens kept as files in tests/fixtures/golden/: a text compared with its file, or written to
// it when the test binary runs with "--update-goldens" (the rewrite is then reviewed in the diff).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

/// Set by the test binary's main from its "--update-goldens" argument.
inline bool updateGoldens = false;

/// Removes "--update-goldens" from the arguments and remembers it.
inline void takeUpdateGoldensArgument(int& argc, char** argv) {
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--update-goldens")
            updateGoldens = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

/// The text equals the golden file `name` (or rewrites it when goldens are being updated).
inline ::testing::AssertionResult matchesGoldenFile(const std::string& name, const std::string& text) {
    const std::string path = std::string(VANGUARD_FIXTURES_DIR) + "/golden/" + name;
    if (updateGoldens) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "no golden " << path << " (run with --update-goldens)";
    std::ostringstream golden;
    golden << in.rdbuf();
    if (golden.str() == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " differs from its golden; the text is:\n" << text;
}
