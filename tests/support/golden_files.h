#pragma once
// Goldens kept as files in tests/fixtures/golden/: a text compared with its file, or written to
// it when the test binary runs with "--update-goldens" (tools/update-goldens runs every binary so;
// the rewrite is then reviewed in the diff).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

/// What a golden mismatch shows: the golden file to review, the first line that differs with a few
/// lines around it from both sides, and how to accept the new text. Each shown line ends in "|",
/// so that lines differing only by trailing blanks look different. The script goldens' compare
/// (tests/support/golden_compare.cmake) reports in the same form.
inline std::string goldenMismatchReport(const std::string& path, const std::string& expected,
                                        const std::string& actual) {
    const std::size_t same =
        std::mismatch(expected.begin(), expected.begin() + std::min(expected.size(), actual.size()),
                      actual.begin())
            .first -
        expected.begin();
    const int line = 1 + static_cast<int>(std::count(expected.begin(), expected.begin() + same, '\n'));
    const int first = std::max(1, line - 3);
    const auto window = [&](const std::string& text) {
        // Each line keeps its newline, so that a text lacking only the last one still differs.
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
            lines.push_back(text.substr(start, end + 1 - start));
            start = end + 1;
        }
        // The numbers right-aligned, so that the lines start in one column.
        const std::size_t width = std::to_string(line + 3).size();
        std::string shown;
        for (int n = first; n <= line + 3; ++n) {
            shown += n == line ? "> " : "  ";
            if (n > static_cast<int>(lines.size())) {
                shown += std::string(width + 2, ' ') + "(end of text)\n";
                break;
            }
            const std::string number = std::to_string(n);
            const std::string& text_line = lines[n - 1];
            const bool ended = text_line.back() == '\n';
            shown += std::string(width - number.size(), ' ') + number + "| " +
                     text_line.substr(0, text_line.size() - (ended ? 1 : 0)) +
                     (ended ? "|\n" : "| [no newline at end]\n");
        }
        return shown;
    };
    return path + " differs from the text at line " + std::to_string(line) +
           "\nexpected (the golden file):\n" + window(expected) + "actual:\n" + window(actual) +
           "to accept the text: tools/update-goldens [BUILD], then review the diff\n";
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
    if (!in) return ::testing::AssertionFailure() << "no golden " << path << " (run tools/update-goldens)";
    std::ostringstream golden;
    golden << in.rdbuf();
    if (golden.str() == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << goldenMismatchReport(path, golden.str(), text);
}
