// The spawning script's item and prop blocks on a real battle: where "[ITEM]", "[SPAWN_ITEMS]"
// and "[PROP]" put things, how many, what they refuse and what they report.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "script_block_fixture.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// Every loose item: its cell and how many lie there.
std::map<std::string, int> looseItems() {
    // Cells without items are left out, so a test can compare the result with a short literal and
    // thereby also prove that nothing lies anywhere else.
    std::map<std::string, int> out;
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                if (const size_t n = cellMap.at(x, y, z)->getItems().size())
                    out[toString(Pos3D(x, y, z))] = static_cast<int>(n);
    return out;
}
// Adds up the items, not the cells, so several items in one cell all count.
int itemCount() {
    int n = 0;
    for (const auto& cell : looseItems()) n += cell.second;
    return n;
}
/// The cells holding a prop of the tag.
std::vector<Pos3D> propsTagged(const std::string& tag) {
    // Filled level by level, then by y, then by x. Expected lists with more than one cell have to
    // follow that order.
    std::vector<Pos3D> out;
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                if (const Prop* p = cellMap.at(x, y, z)->getProp().get(); p && p->getData()->tag == tag)
                    out.emplace_back(x, y, z);
    return out;
}

// Adds the one prop type the scripts here may place, and a helper for counting log entries by
// their beginning.
class ScriptItemTest : public ScriptBlockTest {
protected:
    // The base class has to go first, because the prop type below takes its material from the map
    // that it sets up.
    void SetUp() override {
        ScriptBlockTest::SetUp();
        // Crate is the name that exists; Anvil is deliberately never registered, which the tests
        // for unknown props depend on.
        addTestPropType("Crate", 'c', map->stone);
    }
    static size_t entriesStarting(const std::string& text) {
        size_t n = 0;
        // rfind with start 0 can match only at the very beginning of the entry, so this is a
        // prefix test, and the resulting bool adds 0 or 1.
        for (const std::string& e : errors()) n += e.rfind(text, 0) == 0;
        return n;
    }
};

// The first line gives both a position and a cube, and the position wins. It is used as written,
// without the cell test that a cube draw applies, so the wall at (4,3,0) does not stop the item.
TEST_F(ScriptItemTest, APositionPlacesTheItemEvenInsideAWall) {
    layers[0][3][4] = '#';
    place(yard, 0, 0);
    ASSERT_TRUE(
        runBlocks("?Yard\n[ITEM]Knife [POS](4,3,0) [CUBE](0,0,0)-(1,1,0)\n[ITEM]Rifle|AUTO [POS](5,5,1)\n"));
    EXPECT_EQ(looseItems(), (std::map<std::string, int>{{"(4,3,0)", 1}, {"(5,5,1)", 1}}));
    EXPECT_THAT(errors(), IsEmpty());
}

// A draw that hits the wall fails without a log entry; one that hits (1,0,0) passes the cell test
// and then logs that Ghost does not exist. The number of entries thus depends on chance, and only
// its limits are checked.
TEST_F(ScriptItemTest, AMissingItemCostsOneNotFoundPerPassingDrawThenTheCubeIsGivenUp) {
    layers[0][0][0] = '#';  // the cube's other cell fails the item cell test
    place(yard, 0, 0);
    // This copy has no wall in its cube, so it would add entries of its own if the script went on
    // to it.
    place(yard, 1, 0);
    ASSERT_TRUE(runBlocks("?Yard\n[ITEM]Ghost [CUBE](0,0,0)-(1,0,0)\n"));
    const std::vector<std::string> all = errors();
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // logged.
    ASSERT_FALSE(all.empty());
    const size_t notFound = entriesStarting("Item not found: Ghost | ADD_ITEM()");
    EXPECT_GT(notFound, 0u);
    // Reaching 100 would mean that the wall cell had passed the test as well.
    EXPECT_LT(notFound, 100u);
    // All entries but one are failed lookups, and that one is the final notice. A second copy that
    // was tried and given up would add another notice.
    EXPECT_EQ(notFound + 1, all.size()) << "the second copy is not served";
    EXPECT_EQ(
        all.back(),
        "@ indicates invalid cube for spawning item in line 2 (couldn't find valid spawn pos, giving up) | "
        "cataclysmScriptSpawnItem()");
}

// Items stop at a hundred without an ERROR, unlike units, where a count of 150 gives 150. A
// negative count draws from 0 to its size, as it does for units.
TEST_F(ScriptItemTest, SpawnItemsPlacesAtMostAHundredAndANegativeCountUpToItsSize) {
    place(yard, 0, 0);
    ASSERT_TRUE(runBlocks("~MAP\n[CUBE_ADD](0,0,0)-(19,19,0)\n[ITEM_ADD]Knife\n[SPAWN_ITEMS]150\n"));
    EXPECT_EQ(itemCount(), 100);
    std::set<int> counts;
    for (int seed = 1; seed <= 40; ++seed) {
        randomGen.seed(seed);
        // Items from earlier scripts stay on the map, so each run is measured by what it adds.
        const int before = itemCount();
        ASSERT_TRUE(runBlocks("~MAP\n[CUBE_ADD](0,0,0)-(19,19,0)\n[ITEM_ADD]Flare\n[SPAWN_ITEMS]-4\n"));
        counts.insert(itemCount() - before);
    }
    EXPECT_EQ(counts, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_THAT(errors(), IsEmpty());
}

// Both copies ask for five items from a list of three. The sign of [REMOVE] decides whether the
// second copy finds the list emptied by the first or restored.
TEST_F(ScriptItemTest, RemoveTakesEntriesForGoodOrOnlyForTheSlot) {
    place(yard, 0, 0);
    place(yard, 1, 1);
    const std::string list =
        "?Yard\n[CUBE_ADD](0,0,0)-(9,9,0)\n[ITEM_ADD]Knife\n[ITEM_ADD]Rope\n[ITEM_ADD]Lamp\n";
    ASSERT_TRUE(runBlocks(list + "[SPAWN_ITEMS]5 [REMOVE]1\n"));
    // The first copy takes all three entries and the second gets none.
    EXPECT_EQ(itemCount(), 3) << "three entries for both copies";
    ASSERT_TRUE(runBlocks(list + "[SPAWN_ITEMS]5 [REMOVE]-1\n"));
    // The three items of the first script still lie there; the second script adds three for each
    // of the two copies.
    EXPECT_EQ(itemCount(), 3 + 6) << "each copy starts from the whole list";
    EXPECT_THAT(errors(), IsEmpty());
}

// The cube has four cells and ten items are asked for, so the line must fill each cell once and
// then stop short of its count.
TEST_F(ScriptItemTest, OverlapZeroNeverPutsTwoItemsInOneCell) {
    place(yard, 0, 0);
    ASSERT_TRUE(runBlocks("?Yard\n[CUBE_ADD](2,2,0)-(3,3,0)\n[ITEM_ADD]Knife\n[SPAWN_ITEMS]10 [OVERLAP]0\n"));
    EXPECT_EQ(looseItems(),
              (std::map<std::string, int>{{"(2,2,0)", 1}, {"(2,3,0)", 1}, {"(3,2,0)", 1}, {"(3,3,0)", 1}}));
    // Uses a different cell from the first script, whose items are still on the map.
    ASSERT_TRUE(runBlocks("?Yard\n[CUBE_ADD](5,5,0)-(5,5,0)\n[ITEM_ADD]Knife\n[SPAWN_ITEMS]3\n"));
    // Indexing the returned map gives 0 for a cell without items, so a missing cell shows as a
    // wrong count and not as a crash.
    EXPECT_EQ(looseItems()["(5,5,0)"], 3) << "overlap is allowed by default";
}

// The lack of a [CUBE_ADD] is noticed once for each copy of the area, not once for each of the
// three items, and the script still runs to its end.
TEST_F(ScriptItemTest, NoCubesIsReportedOncePerSlot) {
    place(yard, 0, 0);
    place(yard, 1, 0);
    ASSERT_TRUE(runBlocks("?Yard\n[ITEM_ADD]Knife\n[SPAWN_ITEMS]3\n"));
    EXPECT_THAT(errors(), ElementsAre("no spawnAreas loaded | cataclysmSpawnItems()",
                                      "no spawnAreas loaded | cataclysmSpawnItems()"));
}

// [REMOVE]1 makes the outcome certain: two draws from two entries take each exactly once. Ghost
// uses up one of the two, so a single Knife is left to place. With replacement, Ghost could come
// up twice or not at all.
TEST_F(ScriptItemTest, AMissingItemOfAListIsReportedAndStillCounted) {
    place(yard, 0, 0);
    ASSERT_TRUE(
        runBlocks("?Yard\n[CUBE_ADD](0,0,0)-(9,9,0)\n[ITEM_ADD]Ghost\n[ITEM_ADD]Knife\n"
                  "[SPAWN_ITEMS]2 [REMOVE]1\n"));
    EXPECT_EQ(itemCount(), 1);
    EXPECT_THAT(errors(), ElementsAre("unable to spawn item Ghost (does not exist) | cataclysmSpawnItems()"));
}

// A row for a prop line without a cube: how the slot is turned, whether its one cell is free, and
// where the prop should stand.
struct PropCase {
    const char* name;
    // 180 leaves the area as designed and 0 turns it by half.
    int rotation;
    bool blocked;  // the one cell the prop may take holds a wall
    // Empty when the cell is blocked, which proves that the prop was not moved to a neighbouring
    // cell.
    std::vector<Pos3D> props;
};

// Has to stay in the same namespace as PropCase for gtest to find it.
void PrintTo(const PropCase& c, std::ostream* os) {
    *os << c.name;
}

// Built on ScriptItemTest and not on the plain script fixture, because the script needs the Crate
// type registered there.
class PropWithoutCubeTest : public ScriptItemTest, public ::testing::WithParamInterface<PropCase> {};

// Without a cube a prop tries only the cell that area cell (0,0,0) becomes in its slot.
TEST_P(PropWithoutCubeTest, TriesOnlyAreaCellZero) {
    const PropCase& c = GetParam();
    // Slot (1,0) covers x 10 to 19 and y 0 to 9.
    place(yard, 1, 0, c.rotation);
    // Puts the wall where area cell (0,0,0) ends up: map cell (10,0) as designed, or (19,9) after
    // the half turn. The rest of the slot stays open, so a wider search would find a place and
    // fail the test.
    if (c.blocked) layers[0][c.rotation == 0 ? 9 : 0][c.rotation == 0 ? 19 : 10] = '#';
    ASSERT_TRUE(runBlocks("?Yard\n[PROP]Crate\n"));
    EXPECT_EQ(propsTagged("Crate"), c.props);
    // Failing to place a prop is a WARNING and not an ERROR or FATAL entry, so the script itself
    // still succeeds.
    if (c.blocked)
        EXPECT_THAT(entriesAt(LOG_WARNING),
                    ElementsAre(kScriptPath +
                                " line 2: failed to place prop \"Crate\" | cataclysmScriptSpawnProp()"));
    else
        EXPECT_THAT(entriesAt(LOG_WARNING), IsEmpty());
}

// Two turns, each with a free and a blocked cell. The turned rows show that the cell is taken in
// area coordinates and not as the slot's lowest map cell.
INSTANTIATE_TEST_SUITE_P(Cells, PropWithoutCubeTest,
                         ::testing::Values(PropCase{"AsDesigned", 180, false, {Pos3D(10, 0, 0)}},
                                           PropCase{"Turned", 0, false, {Pos3D(19, 9, 0)}},
                                           PropCase{"Blocked", 180, true, {}},
                                           PropCase{"TurnedAndBlocked", 0, true, {}}),
                         [](const ::testing::TestParamInfo<PropCase>& info) {
                             return std::string(info.param.name);
                         });

// Level 2 has floor only where x is below 5, so only those cells of level 1 are roofed. A cube
// across several levels may use level 1 only there and level 2 nowhere; a cube on a single level
// skips the roof test.
TEST_F(ScriptItemTest, PropsAboveTheGroundNeedARoofUnlessTheCubeLiesOnOneLevel) {
    layers = {std::vector<std::string>(20, std::string(20, '.')),
              std::vector<std::string>(20, std::string(20, '.')), std::vector<std::string>(20)};
    // Five floor cells and fifteen open ones in each row, which splits level 1 into a roofed strip
    // and an open part.
    for (std::string& row : layers[2]) row = std::string(5, '.') + std::string(15, ' ');
    std::string script = "~MAP\n";
    // Enough crates that some should land in the roofed strip. It has 100 of the 500 cells this
    // cube may use, so with even draws the chance that all sixty miss it is about one in a
    // million.
    for (int i = 0; i < 60; ++i) script += "[PROP]Crate [CUBE](0,0,0)-(19,19,2)\n";
    // This cube begins at x 10, well clear of the roofed strip, so all ten of its crates stand in
    // the open.
    for (int i = 0; i < 10; ++i) script += "[PROP]Crate [CUBE](10,0,1)-(19,19,1)\n";
    ASSERT_TRUE(runBlocks(script));
    int onOne = 0, onOneOpen = 0;
    for (const Pos3D& p : propsTagged("Crate")) {
        EXPECT_NE(p.z, 2) << toString(p);
        // The split at x 5 follows the edge of the floor on level 2.
        if (p.z == 1) (p.x < 5 ? onOne : onOneOpen)++;
    }
    // Exactly ten also proves that none of the sixty crates from the cube across several levels
    // stood under open sky on level 1, since each would raise this number.
    EXPECT_EQ(onOneOpen, 10) << "a cube on one level takes open-roofed cells";
    EXPECT_GT(onOne, 0);
    // A prop that finds no place logs a WARNING, so an empty list means that no line gave up.
    EXPECT_THAT(entriesAt(LOG_WARNING), IsEmpty());
}

// A row for a script that must be refused: the faulty part of the script and the complete FATAL
// entry it causes.
struct BadLine {
    const char* name;
    std::string script;
    std::string fatal;
};

void PrintTo(const BadLine& c, std::ostream* os) {
    *os << c.name;
}

class BadItemLineTest : public ScriptItemTest, public ::testing::WithParamInterface<BadLine> {};

// Each row runs under the same header, with one list named KIT and one named PROPS, each holding a
// single entry.
TEST_P(BadItemLineTest, EndsTheScript) {
    place(yard, 0, 0);
    // The two lists and the area line come before the row's text. Adding a line here would shift
    // the line number in every expected entry.
    EXPECT_EQ(fatalOfBlocks("[GLIST_KIT]Knife\n[GLIST_PROPS]Crate\n?Yard\n" + GetParam().script),
              GetParam().fatal);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadItemLineTest,
    ::testing::Values(
        // Used to draw from a list that an earlier line had emptied: past the list's end.
        BadLine{
            "ItemFromAnEmptiedList",
            "[CUBE_ADD](0,0,0)-(9,9,0)\n[SPAWN_ITEMS]5 [GLIST]KIT [REMOVE]1\n[ITEM][GLIST_KIT] "
            "[POS](1,1,0)\n",
            kScriptPath + " draws from an empty global list in line 6: \"KIT\" | cataclysmScriptSpawnItem()"},
        BadLine{"PropFromAnEmptiedList",
                "[CUBE_ADD](0,0,0)-(9,9,0)\n[SPAWN_ITEMS]5 [GLIST]PROPS [REMOVE]1\n[PROP][GLIST_PROPS]\n",
                kScriptPath +
                    " draws from an empty global list in line 6: \"PROPS\" | cataclysmScriptSpawnProp()"},
        // Used to give counts and flags no defined value.
        BadLine{"CountNoNumber", "[SPAWN_ITEMS]lots\n",
                kScriptPath + " contains undecipherable script command in line 4: \"[SPAWN_ITEMS]lots\" | "
                              "cataclysmScriptSpawnItems()"},
        BadLine{"OverlapNoNumber", "[SPAWN_ITEMS]1 [OVERLAP]no\n",
                kScriptPath + " contains undecipherable script command in line 4: \"[OVERLAP]no\" | "
                              "cataclysmScriptSpawnItems()"},
        BadLine{"RemoveNoNumber", "[SPAWN_ITEMS]1 [REMOVE]x\n",
                kScriptPath + " contains undecipherable script command in line 4: \"[REMOVE]x\" | "
                              "cataclysmScriptSpawnItems()"},
        BadLine{
            "ItemListWithoutBracket", "[ITEM][GLIST_KIT [POS](1,1,0)\n",
            kScriptPath +
                " uses incorrect global list syntax in line 4: \"[GLIST_KIT\" | cataclysmScriptSpawnItem()"},
        BadLine{"ItemUnknownList", "[ITEM][GLIST_BAG] [POS](1,1,0)\n",
                kScriptPath + " contains unrecognized global list name in line 4: \"[GLIST_BAG]\" | "
                              "cataclysmScriptSpawnItem()"},
        BadLine{"ItemUnknownKey", "[ITEM]Knife [AT](1,1,0)\n",
                kScriptPath +
                    " contains unrecognized script command in line 4: \"[AT]\" | cataclysmScriptSpawnItem()"},
        BadLine{"ItemNeitherPosNorCube", "[ITEM]Knife\n",
                kScriptPath + " contains neither pos nor cube in line 4 | cataclysmScriptSpawnItem()"},
        BadLine{
            "ItemsUnknownList", "[SPAWN_ITEMS]1 [GLIST]BAG\n",
            kScriptPath +
                " contains unrecognized global list name in line 4: \"BAG\" | cataclysmScriptSpawnItems()"},
        BadLine{
            "PropUnknown", "[PROP]Anvil\n",
            kScriptPath + " contains non-existent prop in line 4: \"Anvil\" | cataclysmScriptSpawnProp()"},
        BadLine{
            "PropUnknownKey", "[PROP]Crate [POS](1,1,0)\n",
            kScriptPath +
                " contains unrecognized script command in line 4: \"[POS]\" | cataclysmScriptSpawnProp()"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

// The error appears only when Anvil is the name drawn; a draw of Crate lets the script run and
// returns an empty text. The message says "(random)", which sets it apart from a prop named
// directly.
TEST_F(ScriptItemTest, ARandomPropThatDoesNotExistEndsTheScript) {
    place(yard, 0, 0);
    std::string fatal;
    // Tries further seeds until one draws Anvil. With two names and even draws, twenty seeds in a
    // row would miss it about once in a million.
    for (int seed = 1; seed <= 20 && fatal.empty(); ++seed) {
        randomGen.seed(seed);
        fatal =
            fatalOfBlocks("[GLIST_P]Anvil\n[GLIST_P]Crate\n?Yard\n[PROP][GLIST_P] [CUBE](0,0,0)-(9,9,0)\n");
    }
    // If no seed drew Anvil the text is still empty and this fails, so the test cannot pass
    // without having seen the refusal.
    EXPECT_EQ(fatal,
              kScriptPath +
                  " contains non-existent (random) prop in line 4: \"Anvil\" | cataclysmScriptSpawnProp()");
}

}  // namespace
