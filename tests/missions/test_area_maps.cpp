// The area maps of ARRP and Exodus: the slot grids over many seeds (pool counts, roads, the
// evacuation end, complexes, facings), copying then turning an area, and the damaged files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "missions/maps/area_maps.h"
#include "missions/maps/map_loading.h"
#include "support/log_capture.h"
#include "support/sanitized.h"
#include "support/scratch_files.h"
#include "support/world_fixture.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

// The coverage checks after each seed loop must hold for the smaller count too, so cutting it
// further can fail a test although every single map is right.
constexpr int kSeeds = kSanitized ? 1000 : 10000;

// Both generators restart before each map, so a seed named in a failure gives the same map alone
// as it did in the middle of the loop.
void seedBoth(int seed) {
    randomGen.seed(seed);
    resetCrtRand();
}

TEST(AreaSlotsTest, ArrpPoolCountsRoadsAndFacingsOverSeeds) {
    // Both bounds are indexed by area type. The entries for types 4 and 5 are not read, since
    // those counts depend on the road and are checked by their sum.
    const int least[12] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1};
    const int most[12] = {20, 2, 2, 2, 4, 4, 1, 1, 4, 1, 1, 1};
    bool roadOnEdge[2] = {false, false}, noRoad = false;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        seedBoth(seed);
        AreaSlots s;
        ASSERT_TRUE(chooseArrpAreas(s));
        int count[12] = {};
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) {
                const int t = s.types.at(x, y);
                // The range is asserted before the count, because t indexes an array of 12. An
                // EXPECT here would go on and write outside it.
                ASSERT_TRUE(t >= 0 && t < 12) << "seed " << seed << ": slot " << x << "," << y << " is " << t;
                ++count[t];
                const int f = s.facings.at(x, y);
                ASSERT_EQ(f % 90, 0) << "seed " << seed;
                if (t == 8) {
                    if (s.roadRow >= 0) {
                        // A type 8 area looks at the road: with roadRow 1, slot (2,3) below it
                        // faces 0 and slot (2,0) above it faces 180.
                        EXPECT_EQ(f, y > s.roadRow ? 0 : 180) << "seed " << seed;
                    } else if (s.roadColumn >= 0) {
                        // The same rule for a road running down a column: slots west of it face
                        // 90, slots east of it 270.
                        EXPECT_EQ(f, x < s.roadColumn ? 90 : 270) << "seed " << seed;
                    } else if (y < 3) {
                        EXPECT_EQ(f, 180) << "seed " << seed;
                    } else {
                        // Without a road the bottom row may not look off the map, so 180 is out
                        // there, as is 270 in the west corner and 90 in the east one. Slot (0,3)
                        // is left with 0 or 90.
                        EXPECT_TRUE(f != 180 && !(x == 0 && f == 270) && !(x == 3 && f == 90))
                            << "seed " << seed;
                    }
                } else if (t != 1 && t != 2 && t != 3 && t != 6 && t != 7) {
                    // Types 1, 2, 3, 6 and 7 may take any quarter turn; the remaining ones, road
                    // pieces included, stay as drawn.
                    EXPECT_EQ(f, 180) << "seed " << seed;
                }
            }
        // Negative when the map has neither a road row nor a road column.
        const int road = s.roadRow >= 0 ? s.roadRow : s.roadColumn;
        if (road >= 0) {
            // The road fills its whole line of four slots, with type 4 along a row and type 5 down
            // a column.
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(s.roadRow >= 0 ? s.types.at(k, road) : s.types.at(road, k), s.roadRow >= 0 ? 4 : 5);
            if (road == 0) roadOnEdge[0] = true;
            if (road == 3) roadOnEdge[1] = true;
        } else {
            noRoad = true;
        }
        for (int t = 0; t < 12; ++t) {
            if (t == 4 || t == 5) continue;
            EXPECT_GE(count[t], least[t]) << "seed " << seed << " type " << t;
            EXPECT_LE(count[t], most[t]) << "seed " << seed << " type " << t;
        }
        // Together with the line check above, this rules out a stray road piece elsewhere: the
        // four on the line are all there are.
        EXPECT_EQ(count[4] + count[5], road >= 0 ? 4 : 0) << "seed " << seed;
    }
    EXPECT_TRUE(roadOnEdge[0] && roadOnEdge[1] && noRoad) << "the seeds should reach every road case";
}

TEST(AreaSlotsTest, ExodusRoadEvacuationComplexAndFacingsOverSeeds) {
    bool complexSouth = false, complexNorth = false;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        seedBoth(seed);
        AreaSlots s;
        Pos2D evac;
        std::vector<Pos3D> cells;
        // A 60 x 60 map of 5 x 5 slots gives slots of 12 cells, which is where the divisions by 12
        // and the 12 evacuation cells below come from.
        ASSERT_TRUE(chooseExodusAreas(s, evac, cells, 60, 60));
        const bool row = s.roadRow >= 0;
        const int r = row ? s.roadRow : s.roadColumn;
        // Unlike the ARRP road, this one keeps off the outer rows and columns, and there is one on
        // every map.
        ASSERT_TRUE(r >= 1 && r <= 3) << "seed " << seed;
        ASSERT_TRUE(row != (s.roadColumn >= 0));
        for (int k = 0; k < 5; ++k) ASSERT_EQ(row ? s.types.at(k, r) : s.types.at(r, k), row ? 3 : 4);
        // The evacuation is the first or last slot of the road, its cells the border there.
        EXPECT_TRUE(row ? (evac.y == r && (evac.x == 0 || evac.x == 4))
                        : (evac.x == r && (evac.y == 0 || evac.y == 4)));
        ASSERT_EQ(cells.size(), 12u);
        for (const Pos3D& c : cells) {
            EXPECT_EQ(c.z, 0);
            // Since the road is never on an outer line, the border test can only be met at the
            // road's end. With a road row 2 and the evacuation at (4,2), the cells have x 59 and y
            // 24 to 35: 59 / 12 is 4, and 24 / 12 and 35 / 12 are both 2.
            EXPECT_TRUE(c.x == 0 || c.x == 59 || c.y == 0 || c.y == 59) << "seed " << seed;
            EXPECT_EQ((row ? c.y : c.x) / 12, r);
            EXPECT_EQ((row ? c.x : c.y) / 12, row ? evac.x : evac.y);
        }
        int count[19] = {};
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                const int t = s.types.at(x, y), f = s.facings.at(x, y);
                ASSERT_TRUE(t >= 0 && t < 19) << "seed " << seed;
                ++count[t];
                if (t >= 5 && t <= 10) {
                    EXPECT_FALSE(areaFacesOutward(x, y, f, 5))
                        << "seed " << seed << " slot " << x << "," << y;
                    // Only slots right beside the road must face it. Those farther off just may
                    // not look off the map.
                    if (row && (y - r == 1 || r - y == 1)) {
                        EXPECT_EQ(f, y > r ? 0 : 180);
                    }
                    if (!row && (x - r == 1 || r - x == 1)) {
                        EXPECT_EQ(f, x < r ? 90 : 270);
                    }
                }
                // The first quarter (north-west as drawn) of a complex: the block faces the road.
                if (t == 11 || t == 15) {
                    // The first quarter moves to another corner as the block turns: north-west at
                    // 180, north-east at 270, south-east at 0, south-west at 90. The offset leads
                    // back to the block's north-west slot, so a first quarter at (3,3) facing 0
                    // belongs to the block at (2,2).
                    int dx = 0, dy = 0;  // from the first quarter to the block's corner
                    if (f == 0) dx = dy = -1;
                    if (f == 90) dy = -1;
                    if (f == 270) dx = -1;
                    const int px = x + dx, py = y + dy;
                    EXPECT_EQ(f, row ? (py > r ? 0 : 180) : (px < r ? 90 : 270)) << "seed " << seed;
                    if (row && f == 0) {
                        complexSouth = true;
                        // Turned with the block: type b ends at the south-east slot.
                        EXPECT_EQ(s.types.at(px + 1, py + 1), t);
                        EXPECT_EQ(s.types.at(px, py), t + 3);
                    }
                    if (row && f == 180) {
                        complexNorth = true;
                        EXPECT_EQ(s.types.at(px, py), t);
                        EXPECT_EQ(s.types.at(px + 1, py + 1), t + 3);
                    }
                }
            }
        // Upper limits by type. Types 3 and 4 are the road pieces, so their 5 is the length of the
        // road.
        const int mostOf[19] = {2, 2, 2, 5, 5, 5, 5, 5, 5, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
        for (int t = 0; t < 19; ++t) EXPECT_LE(count[t], mostOf[t]) << "seed " << seed << " type " << t;
        // The first and last quarter of a complex come as a pair, and a map holds at most one
        // complex of either kind.
        EXPECT_EQ(count[11], count[14]);
        EXPECT_EQ(count[15], count[18]);
        EXPECT_LE(count[11] + count[15], 1);
    }
    // Both flags are set only on maps with a road row, so this asks the seeds for a complex on
    // each side of such a road.
    EXPECT_TRUE(complexSouth && complexNorth);
}

// The pool shuffle's generator is not restarted by seeding randomGen: a second map of the same
// seed in one run came out different until the seeding restarted it too.
TEST(AreaSlotsTest, SameSeedTwiceInOneRunGivesTheSameSlots) {
    // Both maps are drawn after a single seeding, so the Exodus slots also depend on how many
    // numbers the ARRP choice used up.
    const auto slotsOf = [](int seed) {
        seedBoth(seed);
        AreaSlots s;
        Pos2D evac;
        std::vector<Pos3D> cells;
        chooseArrpAreas(s);
        AreaSlots e;
        chooseExodusAreas(e, evac, cells, 60, 60);
        std::vector<int> all;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) all.insert(all.end(), {s.types.at(x, y), s.facings.at(x, y)});
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) all.insert(all.end(), {e.types.at(x, y), e.facings.at(x, y)});
        return all;
    };
    const std::vector<int> first = slotsOf(42);
    // Moves the second generator well away from where the first call left it, so equal slots can
    // only come from restarting it.
    for (int k = 0; k < 1000; ++k) crtRand();
    EXPECT_EQ(slotsOf(42), first);
}

class AreaFileTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        data.open("areamaps");
        std::filesystem::create_directories(data.path() / "maps");
        savedDataFolder = dataFolder;
        dataFolder = data.path().string();
        addRecord(cellCompendium, "Dirt");
        addRecord(cellCompendium, "Earth");
        addRecord(cellCompendium, "Concrete");
    }
    void TearDown() override {
        cellCompendium.clear();
        // These point at cell records, so they are reset along with the compendium rather than
        // left pointing at cleared ones.
        groundCellRecord = earthCellRecord = nullptr;
        dataFolder = savedDataFolder;
        resetSettings();
        data.close();
        LogCapture::TearDown();
    }
    ScratchFolder data;
    std::string savedDataFolder;
};

TEST_F(AreaFileTest, AreasAreCopiedFromTheirColumnsThenTurned) {
    // Two types of side 2 on one level: type 0 cells "ab"/"cd" props "AB"/"CD", type 1 "ef"/"gh".
    std::string text = "header\nabABefEF\ncdCDghGH\n";
    // Index 7 is the first character after "header\n", the cell key at row 0, column 0 of type 0.
    // As a signed char 0xB0 is 176 - 256 = -80, so the test also covers keys above 127.
    text[7] = static_cast<char>(0xB0);
    data.write("maps/tiny.xt", text);
    AreaSlots s;
    s.types.create(2, 2, 0);
    s.facings.create(2, 2, 180);
    s.facings.at(0, 0) = 0;    // two turns
    s.types.at(1, 0) = 1;      // as drawn
    s.facings.at(0, 1) = 270;  // one turn
    s.facings.at(1, 1) = 45;   // unknown: left as drawn
    Matrix3D<int> cells(4, 4, 1), props(4, 4, 1);
    // The battle keeps where each key stands, for the refusal of an unknown one.
    auto battle = std::make_unique<Battle>();
    battleScape = battle.get();
    const std::string path = (data.path() / "maps/tiny.xt").string();
    const bool copied = copyAreas(path, 2, 2, s, cells, props, "place");
    // Reset before the assertion, which may leave the test early and destroy the battle while the
    // global still points at it.
    battleScape = nullptr;
    ASSERT_TRUE(copied);
    // Each key's line follows it through its area's turn (line 2 holds row 0, line 3 row 1).
    EXPECT_EQ(battle->mapKeyFile, path);
    for (const auto& [x, y, line] : {std::array<int, 3>{1, 1, 2},
                                     {0, 0, 3},
                                     {2, 0, 2},
                                     {3, 1, 3},
                                     {1, 2, 2},
                                     {0, 2, 3},
                                     {2, 2, 2},
                                     {3, 3, 3}})
        EXPECT_EQ(battle->mapKeyLines.at(x, y, 0), line) << x << "," << y;
    // The file's row 0, column 0 of an area facing 0 ends at the slot's south-east corner.
    EXPECT_EQ(cells.at(1, 1, 0), -80) << "the byte 0xB0 is the key -80";
    // A half turn moves (a, b) to (1 - a, 1 - b), so 'd' from (1,1) lands on (0,0), and the props
    // turn along with the cells.
    EXPECT_EQ(cells.at(0, 0, 0), 'd');
    EXPECT_EQ(props.at(1, 1, 0), 'A');
    EXPECT_EQ(cells.at(2, 0, 0), 'e');
    EXPECT_EQ(cells.at(3, 1, 0), 'h');
    EXPECT_EQ(props.at(3, 0, 0), 'F');
    // One turn: (a, b) moves to (n - 1 - b, a).
    EXPECT_EQ(cells.at(1, 2, 0), -80);
    // 'c' stands at (0,1) in the file's area, so it moves to (2 - 1 - 1, 0) = (0,0), which is
    // (0,2) on the map for slot (0,1).
    EXPECT_EQ(cells.at(0, 2, 0), 'c');
    EXPECT_EQ(cells.at(2, 2, 0), -80);
    // The unknown facing is logged once but does not fail the copy, and nothing else may reach the
    // log as an error.
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{"Unrecognized areaFacing (45) | place"});
}

TEST_F(AreaFileTest, BadFilesGiveTheirLogLine) {
    const std::string arrp = (data.path() / "maps/arrp.xt").string();
    const std::string exodus = (data.path() / "maps/exodus.xt").string();
    // A row holds the cells and props of every type side by side: 12 types x 15 cells x 2 is 360
    // for ARRP, and 19 x 12 x 2 is 456 for Exodus.
    const std::string arrpRow(360, '.'), exodusRow(456, '.');
    std::string shortArrp = "header\n";
    for (int k = 0; k < 60; ++k) shortArrp += (k == 20 ? arrpRow.substr(0, 359) : arrpRow) + "\n";
    std::string earlyExodus = "header\n";
    for (int k = 0; k < 40; ++k) earlyExodus += exodusRow + "\n";
    std::string escapedRun;
    // The message shows the first 100 bytes of a long name, each escaped as four characters, and
    // then the full length.
    for (int k = 0; k < 100; ++k) escapedRun += "\\x02";
    struct Case {
        int mode;
        const char* file;
        std::string text;  // empty: no file
        std::string fatal;
    };
    // The order matters: files stay in the scratch folder between cases, so the missing arrp.xt
    // has to come before the case that writes it.
    const Case cases[] = {
        {GAME_ARRP, "", "", "Unable to open " + arrp + " | BS::loadMapChars_ARRP()"},
        {GAME_SANDBOX, "maps/sandbox.xt", "Dirtt\nEarth\n",
         "Ground cell record (Dirtt) not found among objects | BS::loadMapChars_Sandbox()"},
        // The map's own bytes reached the log as they were, however many.
        {GAME_SANDBOX, "maps/sandbox.xt", "Di\x01rt\xFF\nEarth\n",
         "Ground cell record (Di\\x01rt\\xFF) not found among objects | BS::loadMapChars_Sandbox()"},
        {GAME_SANDBOX, "maps/sandbox.xt", std::string(3000, '\x02') + "\nEarth\n",
         "Ground cell record (" + escapedRun +
             "... (3000 bytes)) not found among objects | BS::loadMapChars_Sandbox()"},
        {GAME_ARRP, "maps/arrp.xt", shortArrp,
         arrp + " line 22: needs 360 characters, has 359 | BS::loadMapChars_ARRP()"},
        {GAME_EXODUS, "maps/exodus.xt", earlyExodus,
         exodus + " ends before line 42 | BS::loadMapChars_Exodus()"},
        {7, "", "", "unrecognized GameMode: 7 | BS::loadMapChars()"},
    };
    for (const Case& c : cases) {
        gameMode = c.mode;
        if (!c.text.empty()) data.write(c.file, c.text);
        // Exodus maps have six levels, the others four. The matrices are new for each case, so no
        // keys carry over from the one before.
        Matrix3D<int> cells(60, 60, c.mode == GAME_EXODUS ? 6 : 4),
            props(60, 60, c.mode == GAME_EXODUS ? 6 : 4);
        EXPECT_EQ(fatalOf([&] { loadMapChars(cells, props); }), c.fatal);
    }
}

}  // namespace
