/*
 * Checks the loader for object profiles, which reads six blocks into profiles 1 to 6, each a
 * header line followed by nine grid rows. Profile 0 does not come from the file. From each grid
 * the loader works out four extreme points, and the tests compare these with cells they filled
 * themselves. Since the loader accepts short or missing rows without a message, several tests pin
 * down what such input turns into.
 */
#include <gtest/gtest.h>

#include "data/object_profiles.h"
#include "data_fixture.h"

namespace {

/// A nine-row grid with the given sub-cells filled.
std::string grid(std::initializer_list<std::pair<int, int>> filled) {
    // Rows are indexed first, so a cell is rows[y][x]. Each row is ten characters with its
    // newline, which is why tests use substr(10) to drop the first row.
    std::vector<std::string> rows(9, "000000000");
    for (auto [x, y] : filled) rows[y][x] = '1';
    std::string text;
    for (const auto& r : rows) text += r + "\n";
    return text;
}

std::vector<Pos2D> points(int profile) {
    const auto& p = objectProfiles[profile].extremePoints;
    return {p.begin(), p.end()};
}

}  // namespace

class ProfilesTest : public DataTest {};

TEST_F(ProfilesTest, BlocksAndExtremePoints) {
    // Lines starting with "/" are skipped before a block, but the next line is taken as the header
    // whatever it holds: the third block's header is the blank line after "/ c". In the fourth
    // block the characters past the ninth are ignored.
    std::string text = "/ one\n/ two\nSQ3X3\n" +
                       grid({{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}}) +
                       "SQ5X5 no comment\n" + grid({{6, 2}}) + "/ c\n\n" +
                       grid({{4, 0}, {0, 4}, {8, 4}, {4, 8}}) + "H\n111111111xx1\n" + grid({}).substr(10) +
                       "H\n" + grid({}) + "H\n" + grid({{0, 0}}) + "trailing lines are not read\n";
    ASSERT_TRUE(load(DataLoaders::loadProfiles, text));
    // Profile 0 has no grid, which shows as a greatest x of -1, and its points are the corners of
    // the nine by nine area.
    EXPECT_EQ(points(0), (std::vector<Pos2D>{{0, 0}, {8, 0}, {8, 8}, {0, 8}}));
    EXPECT_EQ(objectProfiles[0].grid.getMaxX(), -1);
    // The order is greatest y, smallest x, smallest y, greatest x. On a square each side ties, and
    // the picks are (3,5), (3,3), (5,3) and (5,5), so the four corners come out once each.
    EXPECT_EQ(points(1), (std::vector<Pos2D>{{3, 5}, {3, 3}, {5, 3}, {5, 5}}));
    EXPECT_EQ(points(2), (std::vector<Pos2D>(4, Pos2D(6, 2))));
    EXPECT_EQ(points(3), (std::vector<Pos2D>{{4, 8}, {0, 4}, {4, 0}, {8, 4}}));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(objectProfiles[4].grid.at(x, 0), 1) << x;
    EXPECT_EQ(objectProfiles[4].grid.at(0, 1), 0);
    // An empty grid falls back to the centre cell (4,4) for all four points.
    EXPECT_EQ(points(5), (std::vector<Pos2D>(4, Pos2D(4, 4))));
    EXPECT_EQ(points(6), (std::vector<Pos2D>(4, Pos2D(0, 0))));
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
    EXPECT_EQ(entriesAt(LOG_INFO),
              (std::vector<std::string>{"Loading Profiles...", "[File: " + filePath + "] "}));
}

TEST_F(ProfilesTest, ShortGridLinesLeaveTheRestEmpty) {
    std::string text;
    for (int p = 1; p <= 6; ++p) text += "H\n11\n" + grid({}).substr(10);
    ASSERT_TRUE(load(DataLoaders::loadProfiles, text));
    EXPECT_EQ(objectProfiles[1].grid.at(1, 0), 1);
    EXPECT_EQ(objectProfiles[1].grid.at(2, 0), 0);
    // Cells (0,0) and (1,0) tie for the greatest y, and the smaller x wins.
    EXPECT_EQ(points(1)[0], Pos2D(0, 0));
}

// The comment skip had no end-of-file test: a file ending in a comment looped for ever, and a
// short file filled the missing rows with its last line again. What is missing reads as empty,
// without a message: the loader checks nothing in the file.
TEST_F(ProfilesTest, FileEndingEarlyReadsTheRestAsEmpty) {
    ASSERT_TRUE(load(DataLoaders::loadProfiles,
                     "H\n" + grid({{1, 1}}) + "H\n111111111\n111111111\n/ comment at the end"));
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
    EXPECT_EQ(points(1), (std::vector<Pos2D>(4, Pos2D(1, 1))));
    EXPECT_EQ(objectProfiles[2].grid.at(0, 1), 1);
    EXPECT_EQ(objectProfiles[2].grid.at(0, 2), 0);  // not the last line again
    for (int p = 3; p <= 6; ++p) EXPECT_EQ(points(p), (std::vector<Pos2D>(4, Pos2D(4, 4)))) << p;

    // Profile 1 still holds (1,1) from the first load. Clearing it means the centre points below
    // come from the second file.
    DataLoaders::clearDatasets();
    ASSERT_TRUE(load(DataLoaders::loadProfiles, "/ only a comment\n/ and another"));
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(points(p), (std::vector<Pos2D>(4, Pos2D(4, 4)))) << p;
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
}

TEST_F(ProfilesTest, MissingFileIsFatal) {
    // This file is never written, and the loader is called directly because the load helper works
    // from given text.
    std::string path = (scratch_.path() / "none.xt").string();
    EXPECT_EQ(fatalOf([&] { DataLoaders::loadProfiles(path); }),
              "Unable to open " + path + " | GM::loadDataset()");
}
