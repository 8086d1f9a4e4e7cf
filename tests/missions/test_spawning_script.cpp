// The spawning script's top level: conditions, global lists, areas and targets, the commands,
// the slots and map coordinates of the blocks, and the FATAL lines.

#include <gmock/gmock.h>

#include <filesystem>

#include "script_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// The value of each "[ITEM]" line that ran, in order.
std::vector<std::string> itemsRun(const RecordingBlocks& blocks) {
    std::vector<std::string> out;
    for (const std::string& line : blocks.trace) out.push_back(line.substr(0, line.find(" area")));
    return out;
}

TEST_F(ScriptTest, EachElseInvertsTheLineAboveAndABlankLineEndsAnIfChain) {
    ASSERT_TRUE(
        run("~MAP\n"                                                      // 1
            "<0%>[ITEM]a\n<ELSE>[ITEM]b\n<ELSE>[ITEM]c\n<ELSE>[ITEM]d\n"  // 2-5
            "<0%>[ITEM]e\n<IF>[ITEM]f\n<IF>[ITEM]g\n\n<IF>[ITEM]h\n"      // 6-10
            "<0%>[ITEM]i\n// a comment\n<ELSE>[ITEM]j\n<IF>[ITEM]k\n"     // 11-14
            "<100%>[ITEM]l\n<IF>[ITEM]m\n<ELSE>[ITEM]n\n"));              // 15-17
    EXPECT_THAT(itemsRun(*blocks), ElementsAre("[ITEM] line 3", "[ITEM] line 5", "[ITEM] line 10",
                                               "[ITEM] line 15", "[ITEM] line 16"));
}

TEST_F(ScriptTest, AChanceOfAHundredAlwaysRunsAndOfZeroNever) {
    std::string script = "~MAP\n";
    for (int i = 0; i < 200; ++i) script += "<100%>[ITEM]yes\n<0%>[ITEM]no\n<50x%>[ITEM]half\n";
    ASSERT_TRUE(run(script));
    int yes = 0, half = 0;
    for (const std::string& line : blocks->trace) {
        // "[ITEM] line " is 12 characters long, so the rest begins with the line number.
        const int n = stringToInt(line.substr(12));
        (n % 3 == 2 ? yes : half)++;
        EXPECT_NE(n % 3, 0) << line;
    }
    EXPECT_EQ(yes, 200);
    // About 100 of 200 are expected with a standard deviation near 7, so the bounds lie more than
    // five deviations out and a random failure is very unlikely.
    EXPECT_GT(half, 60);
    EXPECT_LT(half, 140);
}

TEST_F(ScriptTest, GlobalListsGatherEntriesWhateverTheTargetAndEndWithTheRun) {
    ASSERT_TRUE(
        run("[GLIST_GUNS]\"Rifle|AUTO\"\n"
            "[GLIST_SQUAD_A][ENTITY]Guard  [FACTION]\"National Guard\" // two\n"
            "<IF>[GLIST_GUNS]Knife\n"
            "<0%>[GLIST_GUNS]Never\n"
            "~MAP\n[PROP]1\n"
            "[GLIST_SQUAD_A] [ENTITY]Cop\n[PROP]2\n"));
    // One snapshot is taken per [PROP] that ran. Entries written before "~MAP" are already in the
    // first, and Cop appears only in the second. The trailing comment is cut but the space before
    // it stays, as does the text after the list's name; the quotes around the whole rifle entry
    // are dropped.
    EXPECT_THAT(
        blocks->lists,
        ElementsAre(
            "GUNS=Rifle|AUTO|Knife SQUAD_A=[ENTITY]Guard  [FACTION]\"National Guard\" ",
            "GUNS=Rifle|AUTO|Knife SQUAD_A=[ENTITY]Guard  [FACTION]\"National Guard\" | [ENTITY]Cop"));
    // The lists live in the battle's state during the run, so the end of the run has to empty
    // them.
    EXPECT_THAT(battle().spawnScriptLists.names, IsEmpty());
    EXPECT_THAT(battle().spawnScriptLists.entries, IsEmpty());
}

TEST_F(ScriptTest, CommandsWithoutAPlacedAreaOrTargetAreSkippedSilently) {
    const int park = area("Park");
    // This area gets no slot on purpose: its "?Lost" line is legal but selects nothing to work on.
    area("Lost");
    place(park, 2, 3);
    ASSERT_TRUE(
        run("[ITEM]before\n[NO_SUCH]1\nnonsense\n"
            "?Lost\n[ENTITY]lost\n[BOGUS]x\n"
            "?Park\n[ENTITY]park\n"));
    // Even the unknown [BOGUS] passes without a word while no target is active; under a placed
    // area an unknown command is fatal, as the test of the top-level faults shows.
    EXPECT_THAT(blocks->trace, ElementsAre("[ENTITY] line 8 area 0 target 0 slot (2,3)"));
    EXPECT_THAT(entriesAt(LOG_ERROR), IsEmpty());
    EXPECT_THAT(entriesAt(LOG_WARNING), IsEmpty());
}

TEST_F(ScriptTest, PositionsCubesAndFacingsTurnWithEachSlotOfTheArea) {
    // Takes index 0, so that the shop's index 1 in the trace cannot be mistaken for a default.
    area("Road");
    const int shop = area("Shop");
    place(shop, 1, 0, 0);
    place(shop, 1, 2, 90);
    place(shop, 3, 1, 180);
    place(shop, 4, 4, 270);
    ASSERT_TRUE(
        run("?Shop\n[ENTITY]Guard [POS](0,0,1) [FACING]7 [CUBE](1,2,0)-(3,4,1)\n"
            "~MAP\n[ENTITY]Guard [POS](0,0,1) [FACING]7 [CUBE](1,2,0)-(3,4,1)\n"));
    // A slot covers 10 by 10 cells, and a turn of 180 leaves coordinates as written: (1,2) in slot
    // (3,1) gives (31,12). Turn 0 mirrors both axes: (1,2) in slot (1,0) gives (10+9-1, 9-2) =
    // (18,7). Turn 90 gives (10+2, 20+9-1) = (12,28) in slot (1,2), and 270 gives (40+9-2, 40+1) =
    // (47,41) in slot (4,4). Facing 7 moves by 4, 6, 0 and 2 steps modulo 8 for turns 0, 90, 180
    // and 270.
    EXPECT_THAT(
        blocks->trace,
        ElementsAre(
            "[ENTITY] line 2 area 1 target 0 slot (1,0) pos (19,9,1) cube (18,7,0)-(16,5,1) facing 3",
            "[ENTITY] line 2 area 1 target 0 slot (1,2) pos (10,29,1) cube (12,28,0)-(14,26,1) facing 5",
            "[ENTITY] line 2 area 1 target 0 slot (3,1) pos (30,10,1) cube (31,12,0)-(33,14,1) facing 7",
            "[ENTITY] line 2 area 1 target 0 slot (4,4) pos (49,40,1) cube (47,41,0)-(45,43,1) facing 1",
            // The whole map: map coordinates as written; slot (0, 0) holds no turn.
            "[ENTITY] line 4 area 1 target 1 slot (0,0) pos (0,0,1) cube (1,2,0)-(3,4,1) facing 7"));
}

TEST_F(ScriptTest, WeightedTargetsDrawSlotsByTheirAreasWeights) {
    const int bank = area("Bank", {0, 1, 0, 0, 0, 0});
    const int yard = area("Yard", {0, 3, 0, 0, 5, 0});
    place(bank, 0, 5);
    place(yard, 2, 1);
    place(yard, 5, 0);
    std::string script = "?Bank\n~WEIGHT2\n";
    for (int i = 0; i < 700; ++i) script += "[PROP]1\n";
    script += "~WEIGHT3\n[PROP]1\n[ITEM]1\n[ENTITY]1\n[SPAWN_ITEMS]1\n[SPAWN_ENTITIES]1\n";
    ASSERT_TRUE(run(script));
    // An area's weight counts once per slot: the second total is 1 + 3 + 3 = 7 and the fifth 5 + 5
    // = 10. A total without any weight comes out as 1, not 0.
    EXPECT_THAT(std::vector<int>(areaWeightTotals, areaWeightTotals + 6), ElementsAre(1, 7, 1, 1, 10, 1));
    std::map<std::string, int> picks;
    for (int i = 0; i < 700; ++i) {
        const std::string& line = blocks->trace[static_cast<size_t>(i)];
        // The bare [PROP]1 has no position, so the text from "slot" to the end is just the slot
        // and serves as the key.
        picks[line.substr(line.find("slot"))]++;
    }
    ASSERT_EQ(picks.size(), 3u) << "only the weighted slots";
    // With a total of 7, 700 draws give about 700 * 1/7 = 100 for the bank and 700 * 3/7 = 300 for
    // each yard slot. The tolerances are more than four standard deviations wide.
    EXPECT_NEAR(picks["slot (0,5)"], 100, 40);
    EXPECT_NEAR(picks["slot (2,1)"], 300, 60);
    EXPECT_NEAR(picks["slot (5,0)"], 300, 60);
    const std::vector<std::string> rest(blocks->trace.begin() + 700, blocks->trace.end());
    EXPECT_THAT(rest, ElementsAre("[PROP] line 704 area 0 target 4 unable to load target",
                                  "[ITEM] line 705 area 0 target 4 unable to load target",
                                  "[ENTITY] line 706 area 0 target 4 unable to load target",
                                  "[SPAWN_ITEMS] line 707 area 0 target 4 unable to load target",
                                  "[SPAWN_ENTITIES] line 708 area 0 target 4 unable to load target"));
}

TEST_F(ScriptTest, TheTargetsListsFillAndEmpty) {
    const int park = area("Park");
    place(park, 0, 0);
    ASSERT_TRUE(
        run("?Park\n[CUBE_ADD](0,0,0)-(1,1,0)\n[CUBE_ADD]x(8,8,0)(9,9,0)\n"
            "[ITEM_ADD]Rifle|AUTO\n<IF>[ENTITY_ADD]Guard [FACTION]Police\n[SPAWN_ITEMS]1\n"
            "[SPAWN_ENTITIES]1\n"
            "[CUBES_CLEAR]1\n[SPAWN_ITEMS]2\n[ITEMS_CLEAR]x\n[CUBE_ADD](5,5,0)(5,5,0)\n[SPAWN_ITEMS]3\n"
            "~MAP\n[SPAWN_ITEMS]4\n[SPAWN_ENTITIES]2\n"));
    EXPECT_THAT(
        blocks->trace,
        ElementsAre("[SPAWN_ITEMS] line 6 area 0 target 0 slot (0,0) cubes (0,0,0)-(1,1,0) "
                    "(8,8,0)-(9,9,0) items Rifle|AUTO",
                    "[SPAWN_ENTITIES] line 7 area 0 target 0 slot (0,0) {<IF>[ENTITY]Guard [FACTION]Police}",
                    "[SPAWN_ITEMS] line 9 area 0 target 0 slot (0,0) cubes items Rifle|AUTO",
                    "[SPAWN_ITEMS] line 12 area 0 target 0 slot (0,0) cubes (5,5,0)-(5,5,0) items",
                    "[SPAWN_ITEMS] line 14 area 0 target 1 slot (0,0) cubes items",
                    "[SPAWN_ENTITIES] line 15 area 0 target 1 slot (0,0)"));
}

TEST_F(ScriptTest, TopLevelFaultsEndTheRunWithTheirExactLine) {
    const int park = area("Park");
    place(park, 0, 0);
    const std::string file = "data/maps/cataclysm_spawning.xt";
    // From here on this local hides the fixture's `place()`, so the area must have its slot before
    // this line.
    const std::string place = " | BS::loadFactions()";
    // The quoted text is the line after clean-up: the tab has become a space and the comment is
    // gone. Some faults quote only the token or value at fault, and the tail names the step that
    // raised it.
    const struct {
        const char* script;
        std::string fatal;
    } cases[] = {
        {"\n// one\n<%>[ITEM]x\n",
         file + " uses incorrect percentage syntax in line 3: \"<%>[ITEM]x\"" + place},
        {"<MAYBE>[ITEM]x\n",
         file + " uses unrecognized conditional syntax in line 1: \"<MAYBE>[ITEM]x\"" + place},
        {"<IF>[GLIST_GUNS\n", file + " uses incorrect global list syntax in line 1: \"[GLIST_GUNS\"" + place},
        {"[GLIST_GUNS]\n", file + " contains undecipherable script command in line 1: \"[GLIST_GUNS]\" | "
                                  "cataclysmBreakScriptVar()"},
        {"?Park\n\t?Nowhere  [X]1 // gone\n",
         file + " references unknown area \"Nowhere\" in line 2: \" ?Nowhere  [X]1 \"" + place},
        {"~WEIGHT7\n", file + " contains unrecognized script command beginning line 1: \"~WEIGHT7\"" + place},
        {"?Park\n[SPAWN_UNITS]3 [POS](1,1,0)\n",
         file + " contains unrecognized script command beginning line 2: \"[SPAWN_UNITS]3\"" + place},
        {"?Park\n[CUBES_CLEAR]\n", file + " contains undecipherable script command in line 2: "
                                          "\"[CUBES_CLEAR]\" | cataclysmBreakScriptVar()"},
        {"?Park\n[CUBE_ADD](1,1,1)\n",
         file + " contains incorrect cube syntax in line 2: \"(1,1,1)\" | cataclysmReadCubeVar()"},
        // A prefix that fills the whole first token leaves an empty one.
        {"?Park\n<IF> [ITEM]x\n",
         file + " contains undecipherable script command in line 2: \"\" | cataclysmBreakScriptVar()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(fatalOfScript(c.script), c.fatal);
        // A run cut short by a FATAL must leave no list names behind either.
        EXPECT_THAT(battle().spawnScriptLists.names, IsEmpty());
    }
    // Without a target the line with the empty token is never read.
    EXPECT_TRUE(run("<IF> [ITEM]x\n"));
}

// A chance that did not begin with a number gave no defined value.
TEST_F(ScriptTest, ChanceThatDoesNotBeginWithANumberIsRefused) {
    // None of these has a digit right after "<" or after its sign, unlike "<50x%>", which is
    // accepted because it starts with one.
    for (const char* token : {"<x50%>[ITEM]a", "<-%>[ITEM]a", "<+%>[ITEM]a"}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(fatalOfScript(std::string("~MAP\n") + token + "\n"),
                  "data/maps/cataclysm_spawning.xt uses incorrect percentage syntax in line 2: \"" +
                      std::string(token) + "\" | BS::loadFactions()");
    }
    // A "%" in the command after the prefix is no chance.
    ASSERT_TRUE(run("~MAP\n<IF>[ITEM]Tag%\n"));
    EXPECT_THAT(itemsRun(*blocks), ElementsAre("[ITEM] line 2"));
}

TEST_F(ScriptTest, TheScriptFileIsReadFromTheDataFolderAndLogged) {
    RecordingBlocks recording(battle());
    // The first run has to fail on a missing file, so the working directory must not hold a real
    // one.
    ASSERT_FALSE(std::filesystem::exists("data/maps/cataclysm_spawning.xt"));
    EXPECT_EQ(fatalOf([&] { runCataclysmSpawningScript(battle(), recording); }),
              "Unable to open data/maps/cataclysm_spawning.xt | GM::loadDataset()");

    // The process id keeps test binaries running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vanguard_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "maps");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // script is read. The CRLF endings check that a carriage return does not upset the parsing.
    std::ofstream(folder / "maps" / "cataclysm_spawning.xt") << "~MAP\r\n[PROP]Crate [POS](3,4,0)\r\n";
    const std::string savedFolder = dataFolder;
    dataFolder = folder.string();
    const bool ran = runCataclysmSpawningScript(battle(), recording);
    // Restored before the assertion, which would otherwise leave the global folder pointing at a
    // deleted path for later tests.
    dataFolder = savedFolder;
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(ran);
    // Without any "?" line the area stays at 999999.
    EXPECT_THAT(recording.trace, ElementsAre("[PROP] line 2 area 999999 target 1 slot (0,0) pos (3,4,0)"));
    // The first "Loading" line comes from the run that failed to open its file; it never reached
    // the completion line.
    EXPECT_THAT(entriesAt(LOG_INFO), ElementsAre("Loading Cataclysm Spawn Data... | BS::loadFactions()",
                                                 "Loading Cataclysm Spawn Data... | BS::loadFactions()",
                                                 "...Cataclysm spawning complete | BS::loadFactions()"));
}

// An empty script (or one of lists only) used to begin a battle without a unit, lost in its first
// round with no word of why.
TEST_F(ScriptTest, AScriptFileWithoutASectionIsRefused) {
    RecordingBlocks recording(battle());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vanguard_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "maps");
    const std::string savedFolder = dataFolder;
    dataFolder = folder.string();
    const std::string path = dataFolder + "/maps/cataclysm_spawning.xt";
    for (const char* text : {"", "// nothing\n\n", "[GLIST_ARMS]Pistol\n<50%>[GLIST_ARMS]Rifle\n"}) {
        std::ofstream(path, std::ios::trunc) << text;
        EXPECT_EQ(fatalOf([&] { runCataclysmSpawningScript(battle(), recording); }),
                  path +
                      " holds no section (a line beginning with \"?\" or \"~\"): the script places nothing | "
                      "GM::loadDataset()")
            << text;
    }
    // A section line counts even behind a condition prefix, so this run ends without a FATAL and
    // `fatalOf` gives an empty string.
    std::ofstream(path, std::ios::trunc) << "<IF>~MAP\n";
    EXPECT_EQ(fatalOf([&] { runCataclysmSpawningScript(battle(), recording); }), "");
    dataFolder = savedFolder;
    std::filesystem::remove_all(folder);
    // One recorder served all four runs, so this covers the refused scripts as well as the last
    // one.
    EXPECT_TRUE(recording.trace.empty());
}

}  // namespace
