// The map built from the mode's character grids, with its oriented glyphs and slopes.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "battle_fixture.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

/// The line-drawing pieces 128-152 as box-drawing characters, so a golden map reads as drawn.
const char* const kLinePieces[] = {"│", "─", "┼", "┤", "┴", "├", "┬", "└", "┌", "┐", "┘", "■", "·",
                                   "║", "═", "╬", "╣", "╩", "╠", "╦", "╚", "╔", "╗", "╝", "█"};

std::string glyphText(int g) {
    if (g >= 128 && g < 128 + static_cast<int>(std::size(kLinePieces))) return kLinePieces[g - 128];
    if (g >= 32 && g < 127) return std::string(1, static_cast<char>(g));
    return "?";
}

/// One level as drawn: a prop's glyph where one stands, else the cell's.
std::string drawnLevel(int z) {
    std::string out;
    for (int y = 0; y < cellMap.getSizeY(); ++y) {
        for (int x = 0; x < cellMap.getSizeX(); ++x) {
            const Cell* cell = cellMap.at(x, y, z).get();
            const Prop* prop = cell ? cell->getProp().get() : nullptr;
            out += !cell ? "?" : glyphText(prop ? prop->getAscii() : cell->getAscii());
        }
        out += '\n';
    }
    return out;
}

class MapBuilderTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        gameMode = GAME_SANDBOX;
        wall1 = &placeholderType("Wall1", 'w', -20);
        wall2 = &placeholderType("Wall2", 'W', -21);
        window = &placeholderType("Window", 'o', -10);
        rock = &addTestCellType("Rock", 'r', false, map->stone);
        ramp = &addTestCellType("Ramp", 's', true, map->stone);
        ramp->ascii = '^';
        ramp->zMove = ZMOVE_SLOPE;
        crate = &addTestPropType("Crate", 'c', map->stone);
        fence = &addTestPropType("Fence", 'f', map->stone);
        fence->ascii = -20;
        fence->openMapKey = 'F';
        fence->passable = false;
    }

    CellData& placeholderType(const std::string& tag, char key, int glyph) {
        CellData& c = addTestCellType(tag, key, false, map->stone);
        c.ascii = glyph;
        c.sideSupport = 1;
        return c;
    }

    CellData *wall1 = nullptr, *wall2 = nullptr, *window = nullptr, *rock = nullptr, *ramp = nullptr;
    PropData *crate = nullptr, *fence = nullptr;
};

TEST_F(MapBuilderTest, GoldenMapJoinsWallsWindowsAndSlopes) {
    // Walls joined by map key, towards doors and props, and by the impassable fallback (the
    // double wall among rocks); a window between floors and one in a wall; ramps leading east,
    // diagonally and in a stacked column; a door placed open by its open key.
    cellKeys = {{
                    "wwwww..r....",
                    "w...w.rWrs..",
                    "w......r.ss.",
                    "wwoww.......",
                    ".o.....ww...",
                    ".........ss.",
                    ".s...ss..s..",
                },
                {
                    "            ",
                    "          s ",
                    "            ",
                    "            ",
                    "            ",
                    "            ",
                    "  s   ss  s ",
                }};
    propKeys = {{
        "#####'######",
        "############",
        "####+#######",
        "##########ff",
        "############",
        "########c###",
        "############",
    }};
    ASSERT_TRUE(setUpBattle(Pos3D(12, 7, 2)));

    EXPECT_EQ(drawnLevel(0),
              "┌───┬/.r....\n"
              "│...│.r╬r-..\n"
              "│...+..r./|.\n"
              "└─-─┘.....──\n"
              ".|.....─┐...\n"
              "........c\\|.\n"
              ".-...--..-..\n");
    // The ramp above a ramp keeps its glyph: only the lower one of a column is sloped.
    EXPECT_EQ(drawnLevel(1),
              "            \n"
              "          / \n"
              "            \n"
              "            \n"
              "            \n"
              "            \n"
              "  -   ^-  \\ \n");
    EXPECT_EQ(TestBattleMap::cellAt(10, 6, 1).getName(), "Ramp, sloped");
    EXPECT_EQ(TestBattleMap::cellAt(6, 6, 1).getName(), "Ramp");
    EXPECT_TRUE(TestBattleMap::cellAt(5, 0, 0).hasOpenDoor());
    EXPECT_TRUE(TestBattleMap::cellAt(4, 2, 0).hasClosedDoor());
    EXPECT_EQ(TestBattleMap::propAt(4, 2, 0)->getPos(), Pos3D(4, 2, 0));
    EXPECT_THAT(entriesAt(LOG_INFO), Contains("...created 5 props | BS::initialize()"));
    // The support links are recorded and counted: the wall holds up its neighbour in the row.
    EXPECT_GT(TestBattleMap::cellAt(2, 0, 0).getLinkedCount(), 0);
}

TEST_F(MapBuilderTest, TheFirstOfTwoTypesSharingAKeyWinsAndAKeyOpenAndClosedPlacesItOpen) {
    CellData& second = addTestCellType("SecondFloor", '.', true, map->stone);
    PropData& hatch = addTestPropType("Hatch", 'h', map->stone);
    hatch.doorOpenCost = 4;
    propKeys = {{"h#", "##"}};
    ASSERT_TRUE(setUpBattle(Pos3D(2, 2, 1)));
    EXPECT_EQ(TestBattleMap::cellAt(1, 1, 0).getData(), map->floor);
    EXPECT_NE(TestBattleMap::cellAt(1, 1, 0).getData(), &second);
    EXPECT_TRUE(TestBattleMap::cellAt(0, 0, 0).hasOpenDoor()) << "map key and open key are one character";
}

TEST_F(MapBuilderTest, AMapWithoutPropsRunsEveryStep) {
    gameMode = GAME_ARRP;
    propKeys = {{"  ##", "#  #"}};
    ASSERT_TRUE(setUpBattle(Pos3D(60, 60, 4)));
    const std::vector<std::string> info = entriesAt(LOG_INFO);
    for (const char* line :
         {"...created 14400 cells", "...adjusted slopes", "Loading props...", "...created 0 props",
          "...special cells/props modified", "...cell/prop support initialized"})
        EXPECT_THAT(info, Contains(std::string(line) + " | BS::initialize()"));
    int cells = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            for (int z = 0; z < 4; ++z) cells += cellMap.at(x, y, z) != nullptr;
    EXPECT_EQ(cells, 14400) << "no cell is null";
    EXPECT_EQ(propManager.getSlotCount(), 0u);
}

// A key no type has used to name the Cataclysm area at (x / 10, y / 10) of a grid that only the
// Cataclysm mode fills, reading past an empty grid in every other mode.
TEST_F(MapBuilderTest, UnknownKeyNamesTheModeWhereNoAreaGridCoversIt) {
    battleHooks.cataclysmAreaName = [](int index) { return "Area" + std::to_string(index); };
    const struct {
        const char* name;
        int mode;
        int areaGridSide;
        bool propKey;
        std::string fatal;
        std::string file = "";  // where the loader says the key stands
        int line = 0;
    } cases[] = {
        {"another mode", GAME_EXODUS, 0, false, "Read unknown map Cell key from area EXODUS, floor 1: 'Q'"},
        {"a grid that covers", GAME_CATACLYSM, 2, false,
         "Read unknown map Cell key from area Area7, floor 1: 'Q'"},
        {"a grid too small", GAME_CATACLYSM, 1, false,
         "Read unknown map Cell key from area CATACLYSM, floor 1: 'Q'"},
        {"a prop key", GAME_ARRP, 0, true,
         "Read unknown map Prop key from area ARRP 2011 MODE, floor 1: 'Q'"},
        // Used to name no file nor line, leaving the key to be hunted through every area.
        {"the file and line the loader noted", GAME_ARRP, 0, false,
         "Read unknown map Cell key from area ARRP 2011 MODE, floor 1: 'Q' (data/maps/arrp.xt, line 17)",
         "data/maps/arrp.xt", 17},
        {"a prop key of a file with no line noted there", GAME_SANDBOX, 0, true,
         "Read unknown map Prop key from area SANDBOX, floor 1: 'Q'", "data/maps/sandbox.xt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gameMode = c.mode;
        // The area grid as the mode's generator would leave it, before the set-up builds cells.
        battleHooks.loadMapChars = [&](Matrix3D<int>& cells, Matrix3D<int>& props) {
            battle().cataclysmAreaTypes.create(c.areaGridSide, c.areaGridSide, 7);
            fillKeys(cells, {}, [](int z) { return z == 0 ? '.' : ' '; });
            fillKeys(props, {}, [](int) { return '#'; });
            (c.propKey ? props : cells).at(12, 3, 1) = 'Q';
            battle().mapKeyFile = c.file;
            battle().mapKeyLines = Matrix3D<int32_t>(14, 5, 2, 0);
            battle().mapKeyLines.at(12, 3, 1) = c.line;
            return true;
        };
        newBattle();
        EXPECT_EQ(fatalOf([&] { game().initialize(14, 5, 2); }), c.fatal + " | BS::initialize()");
    }
}

TEST_F(MapBuilderTest, AGlyphAlreadyResolvedOrUnknownIsLeftAlone) {
    ASSERT_TRUE(setUpBattle(Pos3D(3, 3, 1)));
    Cell& cell = TestBattleMap::cellAt(1, 1, 0);
    cell.setAscii(130);
    game().setOrientedAsciiCell(1, 1, 0);
    EXPECT_EQ(cell.getAscii(), 130);
    cell.setAscii(-7);
    game().setOrientedAsciiCell(1, 1, 0);
    EXPECT_EQ(cell.getAscii(), -7);
    EXPECT_EQ(lastEntry(), "Unknown ASCII_ORIENT_ value (-7) | BS::setOrientedAsciiCell()");
}

TEST_F(MapBuilderTest, ALoneWallAndAWallBetweenItsOwnKind) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        int glyph;
    } cases[] = {
        {"alone on open floor", {"...", ".w.", "..."}, 139},
        {"between walls north and south", {".w.", ".w.", ".w."}, 128},
        {"a double wall among rocks", {".r.", "rWr", ".r."}, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cellKeys = {c.rows};
        ASSERT_TRUE(setUpBattle(Pos3D(3, 3, 1)));
        EXPECT_EQ(TestBattleMap::cellAt(1, 1, 0).getAscii(), c.glyph);
    }
}

}  // namespace
