// A golden mismatch points at the first line that differs, on both sides, in the file to review;
// each line shows where it ends.
#include <gtest/gtest.h>

#include <string>

#include "support/golden_files.h"

namespace {

// One pair of texts with the pieces its report must contain. The pieces are matched as substrings,
// so each holds enough of its surroundings to fix where the window starts or ends.
struct GoldenReportCase {
    const char* name;
    std::string expected;
    std::string actual;
    // Counted from 1; for texts that differ only in length it is the first line that one side
    // lacks.
    int line;
    std::string expectedShows;  // the window of the golden side, from its first line
    std::string actualShows;
};

const std::string kEightLines = "a\nb\nc\nd\ne\nf\ng\nh\n";

}  // namespace

TEST(GoldenReport, NamesTheFileAndTheFirstDifferingLineWithItsNeighbours) {
    const GoldenReportCase cases[] = {
        {"a middle line", kEightLines, "a\nb\nc\nd\nE\nf\ng\nh\n", 5,
         "expected (the golden file):\n  2| b|\n  3| c|\n  4| d|\n> 5| e|\n  6| f|\n  7| g|\n  8| "
         "h|\nactual:\n",
         "actual:\n  2| b|\n  3| c|\n  4| d|\n> 5| E|\n  6| f|\n  7| g|\n  8| h|\nto accept"},
        {"the first line, the window cut at the top", "one\ntwo\n", "One\ntwo\n", 1,
         "expected (the golden file):\n> 1| one|\n  2| two|\n     (end of text)\nactual:\n",
         "actual:\n> 1| One|\n  2| two|\n     (end of text)\nto accept"},
        {"a line more than the golden", "x\ny\n", "x\ny\nz\n", 3,
         "expected (the golden file):\n  1| x|\n  2| y|\n>    (end of text)\nactual:\n",
         "actual:\n  1| x|\n  2| y|\n> 3| z|\n     (end of text)\nto accept"},
        {"only the last newline missing", "x\ny\n", "x\ny", 2,
         "expected (the golden file):\n  1| x|\n> 2| y|\n     (end of text)\nactual:\n",
         "actual:\n  1| x|\n> 2| y| [no newline at end]\n     (end of text)\nto accept"},
        {"numbers of two widths, right-aligned", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
         "1\n2\n3\n4\n5\n6\n7\nVIII\n9\n10\n11\n12\n", 8,
         "expected (the golden file):\n   5| 5|\n   6| 6|\n   7| 7|\n>  8| 8|\n   9| 9|\n  10| 10|\n  11| "
         "11|\nactual:\n",
         "actual:\n   5| 5|\n   6| 6|\n   7| 7|\n>  8| VIII|\n   9| 9|\n  10| 10|\n  11| 11|\nto accept"},
        {"an empty text", "x\n", "", 1, "expected (the golden file):\n> 1| x|\n",
         "actual:\n>    (end of text)\nto accept"},
        // Two lines that differ only by a trailing blank used to be shown alike.
        {"a trailing blank", "x\ny\n", "x\ny \n", 2, "expected (the golden file):\n  1| x|\n> 2| y|\n",
         "actual:\n  1| x|\n> 2| y |\n"},
    };
    for (const GoldenReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = goldenMismatchReport("golden/screen.txt", c.expected, c.actual);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the report begins with this line.
        EXPECT_EQ(report.rfind(
                      "golden/screen.txt differs from the text at line " + std::to_string(c.line) + "\n", 0),
                  0u)
            << report;
        EXPECT_NE(report.find(c.expectedShows), std::string::npos) << report;
        // Most of these pieces run on into "to accept", which also proves that no further text
        // line follows the window.
        EXPECT_NE(report.find(c.actualShows), std::string::npos) << report;
        EXPECT_NE(report.find("tools/update-goldens"), std::string::npos) << report;
    }
}
