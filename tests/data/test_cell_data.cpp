/*
 * Loads cell rows written as text and checks the records, the messages that stop a load and the
 * later step that ties the records together. A helper supplies a full row of plain ground, so a
 * test states just the columns it cares about. The setup first loads traits, materials and props
 * that rows refer to by name. Those names are resolved while loading, against what is already
 * there; processCells then goes over the finished compendium to find the empty cell, compare map
 * keys and fill in the cells that ability effects wait for.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/cell_data.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "data_fixture.h"

namespace {

/// A cell line: open passable ground with the given columns replaced.
std::string cell(const std::string& tag, const std::map<int, std::string>& columns = {}) {
    // There are 33 fields, columns 0 to 32, each at the index used as key by the tests. Column 24
    // makes the cell passable and column 25 gives it move cost 4.
    std::vector<std::string> c = {tag,  "-", "NONE", ".", "#", "gray5", "STONE", "0", "0", "0", "-1",
                                  "-1", "-", "-",    "0", "0", "1",     "0",     "0", "0", "0", "0",
                                  "0",  "0", "1",    "4", "0", "NONE",  "0",     "-", "0", "-", "-"};
    // The index is not checked, so a key must lie from 0 to 32. A text with a blank in it must
    // carry its own quotes, since the fields are joined by blanks.
    for (const auto& [col, text] : columns) c[col] = text;
    std::string line;
    for (const auto& f : c) line += (line.empty() ? "" : " ") + f;
    return line + "\n";
}

// Besides the tag one column varies, the one that says whether the prop can be walked through,
// because that decides if a cell may use it as rubble.
std::string propLine(const std::string& tag, bool passable) {
    return tag + " - NONE NONE ; ; ; ; gray5 - - 0 STONE 0 0 0 1 NONE 0 0 0 -1 -1 - 0 0 0 0 1 0 0 0 " +
           (passable ? "1" : "0") + " 4 0 0 0 0 - - 0 - - - - - -\n";
}

}  // namespace

class CellsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(load(DataLoaders::loadTraits, "SOLID\n", "traits.xt"));
        ASSERT_TRUE(load(DataLoaders::loadMaterials,
                         "STONE 0 0 0 100 100 100 100 100 100 100 100 100 100 100 100 - - - - - - -\n",
                         "m.xt"));
        ASSERT_TRUE(
            load(DataLoaders::loadProps, propLine("DEBRIS", true) + propLine("BOULDER", false), "props.xt"));
    }
};

TEST_F(CellsTest, LoadsEveryColumn) {
    SoundData* step = world.addSound("step");
    SoundData* crumble = world.addSound("crumble");
    // Nearly all values differ from the helper's defaults, so a column left unread would show.
    // Columns 6 and 30 keep the default.
    std::map<int, std::string> c = {{1, "\"Rock wall\""},
                                    {2, "R"},
                                    {3, "WALL2"},
                                    {4, "LDNS"},
                                    {5, "sepia3"},
                                    {7, "1"},
                                    {8, "2"},
                                    {9, "5"},
                                    {10, "120"},
                                    {11, "30"},
                                    {12, "Ground"},
                                    {13, "DEBRIS"},
                                    {14, "1"},
                                    {15, "80"},
                                    {16, "0"},
                                    {17, "1"},
                                    {18, "1"},
                                    {19, "1"},
                                    {20, "1"},
                                    {21, "1"},
                                    {22, "1"},
                                    {23, "1"},
                                    {24, "0"},
                                    {25, "6"},
                                    {26, "1"},
                                    {27, "VERT"},
                                    {28, "1"},
                                    {29, "SOLID(3)"},
                                    {30, "0"},
                                    {31, "step"},
                                    {32, "crumble"}};
    // Ground stands before Rock because column 12 is looked up among the rows already loaded. As
    // the second row it has index 1, which is what destroyedCell holds.
    ASSERT_TRUE(load(DataLoaders::loadCells,
                     cell("Empty", {{2, "SPACE"}}) + cell("Ground", {{2, "g"}}) + cell("Rock", c)));
    DataLoaders::processCells();
    ASSERT_EQ(cellCompendium.size(), 3u);
    const CellData& r = *cellCompendium[2];
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.name, "Rock wall");
    EXPECT_EQ(r.mapKey, 'R');
    EXPECT_EQ(r.ascii, -21);
    EXPECT_EQ(r.sideAscii, 141);
    EXPECT_EQ(r.color, sepia3);
    EXPECT_EQ(r.material, materialCompendium[0].get());
    EXPECT_EQ(r.verticalSupport, 1);
    EXPECT_EQ(r.sideSupport, 2);
    EXPECT_EQ(r.stability, 5);
    EXPECT_EQ(r.integrity, 120);
    EXPECT_EQ(r.smashThreshold, 30);
    EXPECT_EQ(r.destroyedCell, 1);
    EXPECT_EQ(r.rubble, 0);
    EXPECT_TRUE(r.announceDestruction);
    EXPECT_EQ(r.blastResistance, 80);
    EXPECT_FALSE(r.transparent);
    EXPECT_TRUE(r.floorTransparent && r.blocksProjectiles && r.floorBlocksProjectiles && r.blocksExplosions &&
                r.floorBlocksExplosions && r.blocksSmoke && r.floorBlocksSmoke);
    EXPECT_FALSE(r.passable);
    EXPECT_EQ(r.moveCost, 6);
    EXPECT_TRUE(r.blocksUpperBody);
    EXPECT_EQ(r.zMove, ZMOVE_VERT);
    EXPECT_TRUE(r.shaded);
    ASSERT_EQ(r.traits.size(), 1u);
    EXPECT_EQ(r.traits[0].degree, 3);
    EXPECT_FALSE(r.silent);
    EXPECT_EQ(r.footstep, step);
    EXPECT_EQ(r.destructionSound, crumble);
    EXPECT_EQ(emptyCellRecord, cellCompendium[0].get());
}

TEST_F(CellsTest, BadLines) {
    // Cutting the last three characters takes off the final " -" and the line feed, which leaves
    // 32 fields. The line feed is added back for the file but not for the text quoted in the
    // message.
    std::string thirtyTwo = cell("X");
    thirtyTwo.erase(thirtyTwo.size() - 3);
    // For 34 fields an extra "x" is put in as column 1; substr then starts after the tag and stops
    // before the line feed to rebuild the quoted line. A cell that names itself fails like an
    // unknown one, because its record cannot be found while its own row is being read.
    const struct {
        const char* name;
        std::string line;
        std::string fatal;
    } rows[] = {
        {"32 fields", thirtyTwo + "\n",
         "Incorrect data count, expected 33 elements in line: \"" + thirtyTwo + "\""},
        {"34 fields", cell("X").insert(2, "x "),
         "Incorrect data count, expected 33 elements in line: \"X x" +
             cell("X").substr(1, cell("X").size() - 2) + "\""},
        {"material", cell("X", {{6, "GLASS"}}), "X specifies unknown material type: GLASS"},
        {"destroyed cell of its own line", cell("X", {{12, "X"}}),
         "X specifies unknown destroyedCell type: X"},
        {"destroyed cell of a later line", cell("X", {{12, "Later"}}),
         "X specifies unknown destroyedCell type: Later"},
        {"rubble", cell("X", {{13, "PEBBLES"}}), "X specifies unknown rubble type: PEBBLES"},
        {"rubble that blocks", cell("X", {{13, "BOULDER"}}),
         "X specifies for its rubble a prop that blocks movement: BOULDER"},
        {"level change", cell("X", {{27, "UP"}}), "X specifies unknown zMoveType: UP"},
        {"trait", cell("X", {{29, "SOFT"}}), "X specifies unknown trait (SOFT)"},
        {"footstep", cell("X", {{31, "thud"}}), "X specifies unknown footstep: thud"},
        {"destruction sound", cell("X", {{32, "crash"}}), "X specifies unknown destruction sound: crash"},
        {"duplicate", cell("Ground"), "Duplicate tag found: \"Ground\""},
    };
    for (const auto& row : rows) {
        cellCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadCells, "// cells\n" + cell("Ground") + row.line),
                  at("Error in line 3: " + row.fatal))
            << row.name;
    }
}

TEST_F(CellsTest, SlopesUseTheDotGlyph) {
    EXPECT_EQ(fatalLoading(DataLoaders::loadCells, cell("S", {{3, "#"}, {27, "SLOPE"}})),
              "Cell \"S\" is slope-enabled but uses ASCII char other than '.' | GM::loadDataset()");
    cellCompendium.clear();
    EXPECT_EQ(fatalLoading(DataLoaders::loadCells, cell("S", {{3, "#"}, {27, "SLOPE="}})),
              "Cell \"S\" is slope-enabled but uses ASCII char other than '.' | GM::loadDataset()");
    cellCompendium.clear();
    // The '.' rule does not cover VERT, so '#' is accepted there. A field that starts with a dash
    // reads as none, so "-x" and "--" both give -1 and not an unknown name.
    EXPECT_TRUE(load(DataLoaders::loadCells, cell("S", {{27, "SLOPE"}}) +
                                                 cell("V", {{3, "#"}, {27, "VERT"}}) +
                                                 cell("N", {{12, "-x"}, {13, "--"}})));
    EXPECT_EQ(cellCompendium[2]->destroyedCell, -1);
    EXPECT_EQ(cellCompendium[2]->rubble, -1);
}

TEST_F(CellsTest, SilentFootstepLogsAndKeepsTheSound) {
    world.addSound("step");
    ASSERT_TRUE(load(DataLoaders::loadCells, cell("A", {{30, "1"}}) + cell("B", {{30, "1"}, {31, "step"}})));
    EXPECT_EQ(entriesAtFile(LOG_ERROR),
              std::vector<std::string>{at(
                  "Error in line 2: B specifies footstep but is also silent (sound will never be played)")});
    EXPECT_NE(cellCompendium[1]->footstep, nullptr);
}

TEST_F(CellsTest, ProcessStep) {
    // The replace call turns the last row's tag into a dash and four blanks, which still split as
    // one field. Neither that row nor the second sets a map key, and two cells without one do not
    // clash.
    ASSERT_TRUE(load(DataLoaders::loadCells, cell("Ground", {{2, "g"}}) + cell("Empty") +
                                                 cell("Rock", {{2, "r"}}) +
                                                 cell("Empty", {{1, "Second"}}).replace(0, 5, "-    ")));
    // The fourth line is tagged by its name ("Second"), so it is no second "Empty".
    DataLoaders::processCells();
    for (size_t i = 0; i < cellCompendium.size(); ++i) EXPECT_EQ(cellCompendium[i]->id, static_cast<int>(i));
    // Empty is the second row here, so the record is found by its tag and not by its place.
    EXPECT_EQ(emptyCellRecord, cellCompendium[1].get());

    SpecialAbilityData* ability = world.addAbility("DIG", SA_HOLDER_ENTITY);
    SpecialAbilityEffect effect;
    // The three lists run in parallel: one entry is a cell name, the ability to name in a message,
    // and the effect that receives the pointer.
    pendingEffectCellNames = {"Rock"};
    pendingEffectCellAbilities = {ability};
    pendingEffectCellEffects = {&effect};
    DataLoaders::processCells();
    EXPECT_EQ(effect.cell, cellCompendium[2].get());
    // Just the name changes; the ability set above is still in its list, so the message can name
    // DIG.
    pendingEffectCellNames = {"Lava"};
    EXPECT_EQ(fatalOf([] { DataLoaders::processCells(); }),
              "DIG specifies unknown effect cell (Lava) | GM::processCells()");
    pendingEffectCellNames = {"Empty"};
    EXPECT_EQ(fatalOf([] { DataLoaders::processCells(); }),
              "DIG not allowed to set EMPTY_CELL as target | GM::processCells()");
}

TEST_F(CellsTest, ProcessStepFailures) {
    ASSERT_TRUE(load(DataLoaders::loadCells, cell("Ground") + cell("Rock")));
    EXPECT_EQ(fatalOf([] { DataLoaders::processCells(); }),
              "Empty cell record not found among objects | GM::processCells()");
    cellCompendium.clear();
    ASSERT_TRUE(load(DataLoaders::loadCells, cell("Empty") + cell("A", {{2, "k"}}) + cell("B", {{2, "k"}})));
    EXPECT_EQ(fatalOf([] { DataLoaders::processCells(); }),
              "Mapkey for \"B\" same as \"A\" (no duplicates allowed) | GM::processCells()");
}
