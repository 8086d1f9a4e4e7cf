// The Cataclysm area file (its fields, the "ATTACH" parts, the damaged files and their exact
// entries) and the blueprint file stamped into the key grids and turned with each slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cataclysm_fixture.h"
#include "toolkit/grid.h"

namespace {

using CataclysmAreaFileTest = CataclysmTest;

TEST_F(CataclysmAreaFileTest, FieldsDashesListsAndAttachPartsTakeTheirFirstLine) {
    const std::string text = roadLines() +
                             "// a comment line takes no id\n\n"
                             "Farm 2X1_W 1 2 - 7 a|b 1 ALWAYS NEVER 1 farm g2|g3 RANDOM 1 2 3 4 5 6 0\n"
                             // Fields 10 to 12 of a part are replaced by its first line's.
                             "Farm_E ATTACH 0 0 - 0 - 0 NONE NONE 0 other g9 RANDOM 6 5 4 3 2 1 0\n"
                             "Barn 1X1 0 3 2 -4 - 0 NONE NONE 0 farm - CORE 0 0 0 0 0 0 1\n";
    areaPath = scratch.write("cataclysm_areas.xt", text);
    ASSERT_TRUE(loadCataclysmAreas(areaPath)) << lastEntry();
    ASSERT_EQ(cataclysmAreas.size(), 10u);
    const CataclysmArea& farm = *cataclysmAreas[7];
    EXPECT_EQ(farm.id, 7);
    EXPECT_EQ(farm.sizeType, AREA_2X1_W);
    EXPECT_EQ(farm.minCount, 1);
    EXPECT_EQ(farm.maxCount, 2);
    EXPECT_EQ(farm.forcePhase, 0);
    EXPECT_EQ(farm.weight, 7);
    EXPECT_EQ(farm.exclusionTags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(farm.needsRoad);
    EXPECT_EQ(farm.cornerPreference, PREFER_ALWAYS);
    EXPECT_EQ(farm.edgePreference, PREFER_NEVER);
    EXPECT_TRUE(farm.isCoreOf("farm"));
    EXPECT_EQ(farm.repels, (std::vector<std::string>{"g2", "g3"}));
    EXPECT_EQ(farm.spawnWeights, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    const CataclysmArea& part = *cataclysmAreas[8];
    EXPECT_EQ(part.id, 8);
    EXPECT_TRUE(part.isCoreOf("farm"));
    EXPECT_EQ(part.repels, farm.repels);
    EXPECT_EQ(part.spawnWeights, (std::array<int, 6>{6, 5, 4, 3, 2, 1}));
    const CataclysmArea& barn = *cataclysmAreas[9];
    EXPECT_EQ(barn.forcePhase, 2);
    EXPECT_EQ(barn.weight, -4);
    EXPECT_TRUE(barn.exclusionTags.empty());
    EXPECT_TRUE(barn.repels.empty());
    EXPECT_EQ(barn.group, "farm");
    EXPECT_FALSE(barn.isGroupCore);
    EXPECT_TRUE(barn.isBackup);
    EXPECT_TRUE(cataclysmAreas[0]->group.empty());
    EXPECT_NE(logText().find("...10 Cataclysm areas loaded | GM::loadDataset()"), std::string::npos);
}

TEST_F(CataclysmAreaFileTest, AGroupWhoseCoreComesLaterLoads) {
    load({{.tag = "Member", .group = "g"}, {.tag = "Core", .core = "1", .group = "g"}});
    EXPECT_EQ(cataclysmAreas.size(), 9u);
}

// Every entry names the file and the line: the tag alone named neither the file (the game's or a
// mod's) nor which of the lines bearing it.
TEST_F(CataclysmAreaFileTest, DamagedAreaFilesEndWithTheirEntry) {
    const std::string roads = roadLines();
    const auto line = [](AreaLine l) { return l.text(); };
    // The path is the same for every case; the entry is cut after 400 bytes, the path included.
    const std::string cutAfter =
        scratch.write("cataclysm_areas.xt", "") + " line 8: A specifies unknown corner preference type: ";
    struct Case {
        std::string text;
        /// "@" stands for the file's path.
        std::string fatal;
    };
    const std::vector<Case> cases = {
        {roads + "A 1X1 0 1 - 1 - 0 NONE NONE 0 - - NONE 0 0 0 0 0 0\n",
         "@ line 8: incorrect cataclysm area data count, 20 fields where 21 are needed: \"A 1X1 0 1 - 1 - 0 "
         "NONE NONE 0 - - NONE 0 0 0 0 0 0\""},
        {roads + "A 1X1 0 1 - 1 - 0 NONE NONE 0 - - NONE 0 0 0 0 0 0 0 0\n",
         "@ line 8: incorrect cataclysm area data count, 22 fields where 21 are needed: \"A 1X1 0 1 - 1 - 0 "
         "NONE NONE 0 - - NONE 0 0 0 0 0 0 0 0\""},
        {roads + line({.size = "4X4"}), "@ line 8: A specifies unknown area size type: 4X4"},
        {roads + line({.rotation = "SIDEWAYS"}),
         "@ line 8: A specifies unknown area rotation type: SIDEWAYS"},
        {roads + line({.size = "2X2_SW", .group = "g", .rotation = "CORE"}),
         "@ line 8: A specifies CORE rotation, incompatible with 3X3/2X2/2X1 areas"},
        {roads + line({.corner = "SOMETIMES"}),
         "@ line 8: A specifies unknown corner preference type: SOMETIMES"},
        {roads + line({.edge = "MAYBE"}), "@ line 8: A specifies unknown edge preference type: MAYBE"},
        // The file's bytes used to reach the log as they were.
        {roads + line({.corner = "SO\x01ME\xFF"}),
         "@ line 8: A specifies unknown corner preference type: SO\\x01ME\\xFF"},
        {roads + line({.tag = "\x1B[2J", .edge = "MAYBE"}),
         "@ line 8: \\x1B[2J specifies unknown edge preference type: MAYBE"},
        {roads + line({.corner = std::string(500, 'C')}),
         cutAfter + std::string(400 - cutAfter.size(), 'C') + "... (" +
             std::to_string(cutAfter.size() + 500) + " bytes)"},
        {roads + line({.core = "1"}),
         "@ line 8: A is marked as a group core, but does not belong to a group"},
        {roads + line({.core = "1", .group = "g", .rotation = "CORE"}),
         "@ line 8: A is marked as a group core, but also specifies CORE rotation"},
        {roads + line({.rotation = "CORE"}),
         "@ line 8: A specifies CORE rotation, but is not a member of any group"},
        // A part is checked on its own fields before it takes its first line's group.
        {roads + line({.tag = "W", .size = "2X1_W", .core = "1", .group = "g"}) +
             line({.tag = "E", .size = "ATTACH", .rotation = "CORE"}),
         "@ line 9: E specifies CORE rotation, but is not a member of any group"},
        {roads + line({.group = "g", .repels = "h|g"}), "@ line 8: A repels its own group (pointless)"},
        // At the group's first member; the core of another group does not count.
        {roads + line({.tag = "N", .core = "1", .group = "barn"}) + line({.tag = "M", .group = "farm"}) +
             line({.tag = "O", .group = "farm"}),
         "@ line 9: No core found for Cataclysm area group \"farm\""},
    };
    for (const Case& c : cases) {
        const std::string fatal = loadFatal(c.text);
        std::string expected = c.fatal;
        if (expected[0] == '@') expected.replace(0, 1, areaPath);
        EXPECT_EQ(fatal, expected + " | GM::loadDataset()") << c.text;
    }
    std::filesystem::remove(areaPath);
    EXPECT_EQ(fatalOf([&] { loadCataclysmAreas(areaPath); }),
              "Unable to open " + areaPath + " | GM::loadDataset()");
}

// A wrong number of "ATTACH" lines gave codes naming foreign records or blueprint columns past
// the line, a number field that was no number had no defined value, and fewer than the seven
// road pieces let road codes index past the records.
TEST_F(CataclysmAreaFileTest, MiscountedPartsNonNumbersAndMissingRoadPiecesAreRefused) {
    const std::string roads = roadLines();
    const auto line = [](AreaLine l) { return l.text(); };
    const struct {
        std::string text;
        /// "@" stands for the file's path.
        std::string fatal;
    } cases[] = {
        // Parts: exactly 1, 1, 3 or 8 "ATTACH" lines after a first line of 2X1_W, 2X1_S, 2X2_SW,
        // 3X3_SW; none after any other line.
        {line({.size = "ATTACH"}) + roads, "@ line 1: \"ATTACH\" line before the first line of any area"},
        {roads + line({.tag = "One"}) + line({.tag = "Two", .size = "ATTACH"}),
         "@ line 9: one \"ATTACH\" line too many for One (1X1 takes 0)"},
        {roads + line({.tag = "P", .size = "2X1_S"}) + line({.size = "ATTACH"}) + line({.size = "ATTACH"}),
         "@ line 10: one \"ATTACH\" line too many for P (2X1_S takes 1)"},
        {roads + line({.tag = "B", .size = "2X2_SW"}) + line({.size = "ATTACH"}) + line({.tag = "C"}),
         "@ line 8: B (2X2_SW) needs 3 \"ATTACH\" lines, has 1"},
        {roads + line({.tag = "W", .size = "2X1_W"}), "@ line 8: W (2X1_W) needs 1 \"ATTACH\" line, has 0"},
        {roads + line({.tag = "S", .size = "3X3_SW"}) +
             [&] {
                 std::string parts;
                 for (int k = 0; k < 7; ++k) parts += line({.size = "ATTACH"});
                 return parts;
             }(),
         "@ line 8: S (3X3_SW) needs 8 \"ATTACH\" lines, has 7"},
        // Numbers that are no numbers, with the line and the field.
        {roads + line({.min = "x"}), "@ line 8: field 2 is not a number: \"x\""},
        {roads + line({.weight = "-"}), "@ line 8: field 5 is not a number: \"-\""},
        {roads + line({.phase = "1st"}), "@ line 8: field 4 is not a number: \"1st\""},
        {roads + line({.weights = "0 0 1.5 0 0 0"}), "@ line 8: field 16 is not a number: \"1.5\""},
        {roads + line({.road = "y"}), "@ line 8: field 7 is not a number: \"y\""},
        {roads + line({.core = "1-"}), "@ line 8: field 10 is not a number: \"1-\""},
        {roads + line({.backup = "yes"}), "@ line 8: field 20 is not a number: \"yes\""},
        // Digits past 32 bits are a number, out of range.
        {roads + line({.backup = "-99999999999"}),
         "@ line 8: field 20 outside -2147483648 to 2147483647: \"-99999999999\""},
        // Every road code needs its record.
        {line({}) + line({}) + line({}), "@ holds 3 areas, fewer than the 7 road pieces"},
    };
    for (const auto& c : cases) {
        const std::string fatal = loadFatal(c.text);
        std::string expected = c.fatal;
        expected.replace(0, 1, areaPath);
        EXPECT_EQ(fatal, expected + " | GM::loadDataset()") << c.text;
    }
}

// Counts and force phases up to 2^31 - 1 became that many pool entries or phases (a 1X1 area
// with a least count of 2,000,000,000 asked for 8 GB, a phase of 2^31 - 1 looped for ever), and
// weights summed in an int overflowed; a spawn weight of every slot drew past the 32-bit range.
// Each is refused at load now, with the line and the field; what loads lays out a whole map.
TEST_F(CataclysmAreaFileTest, CountsPhasesAndWeightsBeyondAMapAreRefusedAtLoad) {
    const char* const kValues[] = {"0",           "-1",         "36",  "37",         "2147483647",
                                   "-2147483648", "2000000000", "1e3", "99999999999"};
    // The counts and the phase lie within 0 to 36.
    const std::vector<std::string> counted = {
        "", "-1", "", "37", "2147483647", "-2147483648", "2000000000", "1e3", "99999999999"};
    const struct {
        const char* name;
        int field;
        /// Per value of kValues: "" loads, "1e3" is no number, "sum" passes the weights' total, "int"
        /// the 32-bit range, else the value outside the field's range.
        std::vector<std::string> outcome;
    } fields[] = {
        {"least count", 2, counted},
        {"most count", 3, counted},
        {"force phase", 4, counted},
        {"weight", 5, {"", "", "", "", "sum", "", "", "1e3", "int"}},
        {"spawn weight",
         14,
         {"", "", "", "", "2147483647", "-2147483648", "2000000000", "1e3", "99999999999"}},
    };
    const std::string roads = roadLines();
    for (const auto& f : fields)
        for (size_t v = 0; v < std::size(kValues); ++v) {
            const std::string value = kValues[v];
            // Counts and phases on a 3 x 3 block (its pools took every copy), weights on a 1 x 1
            // area (the random fill summed them).
            AreaLine spoiled{
                .tag = "Spoiled", .size = f.field == 5 || f.field == 14 ? "1X1" : "3X3_SW", .max = "36"};
            std::string* slot = f.field == 2   ? &spoiled.min
                                : f.field == 3 ? &spoiled.max
                                : f.field == 4 ? &spoiled.phase
                                : f.field == 5 ? &spoiled.weight
                                               : &spoiled.weights;
            *slot = f.field == 14 ? value + " 0 0 0 0 0" : value;
            // Areas of weight 1 beside it: a weight of 2^31 - 1 overflowed the sums of the draws.
            std::string text = roads;
            for (const AreaLine& l : withParts(spoiled)) text += l.text();
            text += AreaLine{.tag = "Other", .max = "36"}.text() +
                    AreaLine{.tag = "Backup", .max = "0", .backup = "1"}.text();
            const std::string fatal = loadFatal(text);
            const std::string& outcome = f.outcome[v];
            const std::string at = f.name + std::string(" ") + value;
            // Whatever loads is laid out: that is where the huge values did their harm.
            if (fatal.empty()) {
                ASSERT_TRUE(layOutCataclysmMap(map, {0, 0, 0}, {0, 0, 0, 0, 1})) << at;
            }
            if (outcome.empty()) {
                EXPECT_EQ(fatal, "") << at;
                continue;
            }
            const std::string line = areaPath + " line 8: ";
            const std::string field = "field " + std::to_string(f.field);
            std::string expected;
            if (outcome == "1e3")
                expected = line + field + " is not a number: \"1e3\"";
            else if (outcome == "int")
                expected = line + field + " outside -2147483648 to 2147483647: \"" + value + "\"";
            else if (outcome == "sum")
                expected = line + "the weights (field 5) sum past 2147483520, more than a draw takes: \"" +
                           value + "\"";
            else if (f.field == 14)
                expected =
                    line + field + " (spawn weight) outside -59652320 to 59652320: \"" + outcome + "\"";
            else
                expected = line + field + " (" + f.name + ") outside 0 to 36: \"" + outcome + "\"";
            EXPECT_EQ(fatal, expected + " | GM::loadDataset()") << at;
        }
}

TEST_F(CataclysmAreaFileTest, WeightsSummingPastWhatADrawTakesAreRefusedAtTheLineThatPassesIt) {
    const std::string text = roadLines() + AreaLine{.tag = "A", .weight = "2000000000"}.text() +
                             AreaLine{.tag = "Minus", .weight = "-2147483648"}.text() +
                             AreaLine{.tag = "B", .weight = "147483520"}.text() +
                             AreaLine{.tag = "C", .weight = "1"}.text();
    const std::string fatal = loadFatal(text);
    EXPECT_EQ(fatal, areaPath +
                         " line 11: the weights (field 5) sum past 2147483520, more than a draw takes: "
                         "\"1\" | GM::loadDataset()");
}

/// A blueprint sheet of `areas` blueprints: every character tells its line and column apart
/// from its neighbours.
std::vector<std::string> blueprintLines(int areas) {
    std::vector<std::string> lines;
    for (int line = 0; line < 40; ++line) {
        std::string text;
        for (int column = 0; column < 20 * areas; ++column)
            text += static_cast<char>(33 + (column * 7 + line * 13) % 90);
        lines.push_back(text);
    }
    return lines;
}

std::string sheetText(const std::vector<std::string>& lines) {
    std::string text = "blueprints\n";
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class CataclysmStampTest : public CataclysmTest {
protected:
    void SetUp() override {
        CataclysmTest::SetUp();
        std::vector<AreaLine> lines(6);
        load(lines);
        start();
        fillAllBut({});
        cells.create(60, 60, 4);
        props.create(60, 60, 4);
    }
    bool stamp(const std::string& text) {
        sheetPath = scratch.write("cataclysm_blueprints.xm", text);
        return stampCataclysmBlueprints(sheetPath, map, cells, props);
    }
    Matrix3D<int> cells, props;
    std::string sheetPath;
};

TEST_F(CataclysmStampTest, SlotTakesItsBlueprintColumnsThenTurnsWithItsFacing) {
    const std::vector<std::string> lines = blueprintLines(13);
    // Where the blueprint's cell (a, b) ends inside the slot for each facing.
    const struct {
        int facing;
        int (*x)(int a, int b);
        int (*y)(int a, int b);
    } turns[] = {
        {180, [](int a, int) { return a; }, [](int, int b) { return b; }},
        {270, [](int, int b) { return 9 - b; }, [](int a, int) { return a; }},
        {0, [](int a, int) { return 9 - a; }, [](int, int b) { return 9 - b; }},
        {90, [](int, int b) { return b; }, [](int a, int) { return 9 - a; }},
    };
    for (const auto& t : turns) {
        fill({{2, 3}}, 12, t.facing);
        ASSERT_TRUE(stamp(sheetText(lines)));
        for (int z = 0; z < 4; ++z)
            for (int b = 0; b < 10; ++b)
                for (int a = 0; a < 10; ++a) {
                    const std::string& line = lines[static_cast<size_t>(10 * z + b)];
                    const int x = 20 + t.x(a, b), y = 30 + t.y(a, b);
                    ASSERT_EQ(cells.at(x, y, z), line[static_cast<size_t>(240 + a)]) << t.facing;
                    ASSERT_EQ(props.at(x, y, z), line[static_cast<size_t>(250 + a)]) << t.facing;
                }
        // The neighbour in slot (2, 2) holds blueprint 7 as stored.
        EXPECT_EQ(cells.at(20, 29, 0), lines[9][140]);
    }
}

TEST_F(CataclysmStampTest, UnknownFacingLogsAndLeavesTheSlotUnturned) {
    const std::vector<std::string> lines = blueprintLines(13);
    fill({{0, 0}}, 8, 45);
    ASSERT_TRUE(stamp(sheetText(lines)));
    EXPECT_EQ(cells.at(0, 0, 0), lines[0][160]);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Unrecognized areaFacing (45) | BS::loadMapChars_Cataclysm()"});
}

TEST_F(CataclysmStampTest, DamagedBlueprintFilesEndWithTheirEntry) {
    std::vector<std::string> lines = blueprintLines(13);
    std::vector<std::string> fewer(lines.begin(), lines.end() - 1);
    std::vector<std::string> half(lines.begin(), lines.begin() + 20);
    std::vector<std::string> lastEmpty = lines;
    lastEmpty.back().clear();
    const struct {
        std::string text, fatal;
    } cases[] = {
        // At the first line the file lacks (it named line 41 wherever the file ended).
        {sheetText(fewer),
         "@ ends before line 41: found fewer blueprint lines than expected (40 after the heading)"},
        {sheetText(half),
         "@ ends before line 22: found fewer blueprint lines than expected (40 after the heading)"},
        {"", "@ ends before line 1: found fewer blueprint lines than expected (40 after the heading)"},
        // An empty last line is there and short, as any other line (the file did not end before it).
        {sheetText(lastEmpty), "@ line 41: needs 260 characters, has 0"},
        {sheetText(lastEmpty) + sheetText(lines), "@ line 41: needs 260 characters, has 0"},
    };
    for (const auto& c : cases) {
        const std::string fatal = fatalOf([&] { stamp(c.text); });
        std::string expected = c.fatal;
        expected.replace(expected.find('@'), 1, sheetPath);
        EXPECT_EQ(fatal, expected + " | BS::loadMapChars_Cataclysm()");
    }
    std::filesystem::remove(sheetPath);
    EXPECT_EQ(fatalOf([&] { stampCataclysmBlueprints(sheetPath, map, cells, props); }),
              "Unable to open " + sheetPath + " | BS::loadMapChars_Cataclysm()");
}

// A blueprint line holds at least 20 characters per area: a shorter one was read past its end,
// and a longer one was refused where what follows the last area's columns belongs to no area.
TEST_F(CataclysmStampTest, BlueprintLinesHoldAtLeastTwentyCharactersAnArea) {
    const std::vector<std::string> exact = blueprintLines(13);
    fill({{2, 3}}, 12, 180);
    ASSERT_TRUE(stamp(sheetText(exact)));
    const Matrix3D<int> exactCells(cells), exactProps(props);
    const struct {
        const char* name;
        int change;         ///< characters added to (or, below 0, taken from) line 6
        const char* fatal;  ///< "" when the sheet is stamped
    } rows[] = {
        {"one short", -1, " line 6: needs 260 characters, has 259"},
        {"exact", 0, ""},
        {"one more", 1, ""},
        {"a whole area more", 20, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> lines = exact;
        if (row.change < 0)
            lines[4].resize(lines[4].size() - static_cast<size_t>(-row.change));
        else
            lines[4] += std::string(static_cast<size_t>(row.change), '#');
        cells.fill(0), props.fill(0);
        const std::string fatal = fatalOf([&] { stamp(sheetText(lines)); });
        if (*row.fatal) {
            EXPECT_EQ(fatal, sheetPath + row.fatal + " | BS::loadMapChars_Cataclysm()");
            continue;
        }
        EXPECT_EQ(fatal, "");
        // The characters past the last area's columns are not read.
        int differing = 0;
        for (int x = 0; x < cells.getSizeX(); ++x)
            for (int y = 0; y < cells.getSizeY(); ++y)
                for (int z = 0; z < cells.getSizeZ(); ++z)
                    differing += cells.at(x, y, z) != exactCells.at(x, y, z) ||
                                 props.at(x, y, z) != exactProps.at(x, y, z);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
