// Lines and paths of fire on small maps, and the game's line against the literal one on random
// maps.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/literal_line_of_fire.h"
#include "toolkit/random.h"
#include "world/fire_fixture.h"

namespace {

// One row of the table test below. Layers run from the ground up, a level is a list of rows along
// y, and a character's place in its row is x. In the corner rows the wall in "....#." is therefore
// at (4, 4, 0).
struct LineCase {
    const char* name;
    std::vector<std::vector<std::string>> layers;
    Pos3D shooter, target;
    std::vector<Pos3D> friends, foes;  ///< foes are spotted
    bool lenient = true;
    bool friendAtEndOK = false;
    bool verdict = true;
    // One digit per cell of the line, in order. The rows expect 0 for a clear cell, 2 for a
    // friend, 3 for the crate and 4 for the wall, so "00300" is five cells with the crate in the
    // third.
    std::string blockers;           ///< empty: not checked
    // A real aim point has no negative part, so this default can stand for a row that gives none.
    Pos3D aim = Pos3D(-1, -1, -1);  ///< unset: not checked
    bool bigFoes = false;
};

// Eight floor cells at y 0. Written as {kOpenRow} it becomes a map of a single level.
const std::vector<std::string> kOpenRow = {"........"};

}  // namespace

class LineOfFireTest : public FireTest {};

// Each row is traced twice, by the game and by the literal tracer with the same options. The table
// fixes the expected result, and the comparison also covers cells and step counts that the rows do
// not spell out.
TEST_F(LineOfFireTest, LinesAsATable) {
    // Rows are filled by position, so the order of the fields in LineCase matters. The two lists
    // after the target are friends, then foes: the same cell (2, 0, 0) blocks the line as a friend
    // ("00200") and lets it pass as a foe ("00000"). The two corner rows share map and units and
    // differ in the lenient flag, which turns the verdict and moves the aim from the cell's corner
    // to its middle.
    const std::vector<LineCase> cases = {
        {"own cell", {kOpenRow}, {1, 0, 0}, {1, 0, 0}, {}, {}, true, false, true, "0", {4, 4, 0}},
        {"open row", {kOpenRow}, {1, 0, 0}, {5, 0, 0}, {}, {}, true, false, true, "00000", {4, 4, 0}},
        {"slim post beside the line", {{"..p..."}}, {0, 0, 0}, {4, 0, 0}, {}, {}, true, false, true, "00000"},
        {"crate in the way", {{"..c..."}}, {0, 0, 0}, {4, 0, 0}, {}, {}, true, false, false, "00300"},
        {"wall in the way", {{"..#..."}}, {0, 0, 0}, {4, 0, 0}, {}, {}, true, false, false, "00400"},
        {"friend mid-line", {kOpenRow}, {0, 0, 0}, {4, 0, 0}, {{2, 0, 0}}, {}, true, false, false, "00200"},
        {"hostile mid-line", {kOpenRow}, {0, 0, 0}, {4, 0, 0}, {}, {{2, 0, 0}}, true, false, true, "00000"},
        {"friend at the end", {kOpenRow}, {0, 0, 0}, {4, 0, 0}, {{4, 0, 0}}, {}, true, false, false, "00002"},
        {"friend at the end, accepted",
         {kOpenRow},
         {0, 0, 0},
         {4, 0, 0},
         {{4, 0, 0}},
         {},
         true,
         true,
         true,
         "00000"},
        {"corner, lenient",
         {{"......", "......", "......", "......", "....#."}},
         {1, 1, 0},
         {5, 4, 0},
         {},
         {{5, 4, 0}},
         true,
         false,
         true,
         "",
         {0, 0, 5},
         true},
        {"corner, strict",
         {{"......", "......", "......", "......", "....#."}},
         {1, 1, 0},
         {5, 4, 0},
         {},
         {{5, 4, 0}},
         false,
         false,
         false,
         "",
         {4, 4, 5},
         true},
        {"climbing through grates",
         {{"......"}, {"::::::"}},
         {1, 0, 0},
         {4, 0, 1},
         {},
         {},
         true,
         false,
         true,
         ""},
        {"climbing into a slab",
         {{"......"}, {"======"}},
         {1, 0, 0},
         {4, 0, 1},
         {},
         {},
         true,
         false,
         false,
         ""},
        {"descending over grates",
         {{"......"}, {"::::::"}},
         {1, 0, 1},
         {4, 0, 0},
         {},
         {},
         true,
         false,
         true,
         ""},
        {"descending under a slab",
         {{"......"}, {"::===="}},
         {1, 0, 1},
         {4, 0, 0},
         {},
         {},
         true,
         false,
         false,
         ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.layers);
        // Set from the row every time, because getLOF reads it from the battle and not from its
        // options.
        battle().lenientLOF = c.lenient;
        const Handle<Entity> shooter = unitAt(us, c.shooter);
        for (const Pos3D& p : c.friends) unitAt(us, p);
        for (const Pos3D& p : c.foes) spottedFoe(p, c.bigFoes ? big : soldier);
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        Pos3D aim;
        // The three vectors come back side by side: blockers[i] and steps[i] belong to cells[i].
        const bool verdict =
            battle().getLOF(shooter, c.target, cells, blockers, steps, &aim,
                            {.fromIncluded = true, .endLenient = true, .friendAtEndOK = c.friendAtEndOK});
        EXPECT_EQ(verdict, c.verdict);
        if (!c.blockers.empty()) {
            EXPECT_EQ(blockerText(blockers), c.blockers);
        }
        if (!c.aim.isNegative()) {
            EXPECT_EQ(aim, c.aim);
        }
        // The line starts at whichever of the shooter's cells is closest to the target, which
        // matters for a unit that covers more than one.
        EXPECT_EQ(cells.front(), shooter->getClosestCellTo(c.target));
        EXPECT_EQ(cells.back(), c.target);
        // The literal tracer has to get the same options as the game, or the two would differ for
        // reasons that have nothing to do with the tracing.
        const LiteralLine literal =
            literalLOF(battle(), *shooter, c.target,
                       {.fromIncluded = true, .endLenient = true, .friendAtEndOK = c.friendAtEndOK});
        EXPECT_EQ(cells, literal.cells);
        EXPECT_EQ(blockers, literal.blockers);
        EXPECT_EQ(steps, literal.counts);
        // With shooter and target in one cell the whole line stays there, so a single entry holds
        // the count of 8.
        if (c.name == std::string("own cell")) {
            EXPECT_EQ(steps, (std::vector<int>{8}));
        }
    }
}

// The same slab is crossed both ways, from (1, 0, 0) up to (4, 0, 1) and from (1, 0, 1) down to
// (4, 0, 0). In both directions the stop belongs to a cell on level 1, the level whose floor the
// slab is.
TEST_F(LineOfFireTest, TheFloorStopsALineWhereItCrosses) {
    // Climbing: the slab entered from below holds the stop. Descending: the cell left above
    // holds it.
    build({{"......"}, {"======"}});
    const Handle<Entity> low = unitAt(us, {1, 0, 0});
    const Handle<Entity> high = unitAt(us, {1, 0, 1});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    battle().getLOF(low, {4, 0, 1}, cells, blockers, steps, nullptr, LineOfFireOptions::lenientEnds());
    for (size_t i = 0; i < cells.size(); ++i)
        if (blockers[i] == LOF_SOLID) {
            EXPECT_EQ(cells[i].z, 1);
        }
    // The vectors are used again, so the entries of the climbing line are dropped before the
    // descending one is traced.
    cells.clear(), blockers.clear(), steps.clear();
    battle().getLOF(high, {4, 0, 0}, cells, blockers, steps, nullptr, LineOfFireOptions::lenientEnds());
    // Without this flag the loop would pass on a line that met no solid cell.
    bool stopped = false;
    // The bound leaves room for cells[i + 1], and adding on the left avoids the wrap that size() -
    // 1 would give on an empty vector.
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        if (blockers[i] == LOF_SOLID) {
            EXPECT_EQ(cells[i].z, 1);
            EXPECT_EQ(cells[i + 1].z, 0);
            stopped = true;
        }
    EXPECT_TRUE(stopped);
}

// A line leaving its start cell downwards first marked the stop of the floor under it on the
// start entry, which the verdict skips: it said clear and the shot struck the floor.
TEST_F(LineOfFireTest, ALineDownThroughTheShootersOwnFloorIsStopped) {
    const struct {
        const char* name;
        const char* upper;  ///< the upper level the shooter stands on, at (1, 0, 1)
        Pos3D target;
        // The straight-down rows go through getPOF and the others through getLOF, since both have
        // to treat the shooter's own floor alike.
        bool path;  ///< a path of fire, else a line
        bool verdict;
    } rows[] = {
        {"steep line through a slab", "====", {2, 0, 0}, false, false},
        {"straight-down path through a slab", "====", {1, 0, 0}, true, false},
        {"steep line through a grate", "::::", {2, 0, 0}, false, true},
        {"straight-down path through a grate", "::::", {1, 0, 0}, true, true},
        {"level line on the slab", "====", {3, 0, 1}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build({{"...."}, {row.upper}});
        const Handle<Entity> shooter = unitAt(us, {1, 0, 1});
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        // Both calls fill the same vectors, so the checks below hold for a line and for a path
        // without a case of their own.
        const bool verdict = row.path ? battle().getPOF(shooter, row.target, cells, blockers, steps, nullptr,
                                                        segments, nullptr, false)
                                      : battle().getLOF(shooter, row.target, cells, blockers, steps, nullptr,
                                                        LineOfFireOptions::lenientEnds());
        EXPECT_EQ(verdict, row.verdict);
        // An assertion that ends the test, because cells[1] is read next.
        ASSERT_GE(cells.size(), 2u);
        EXPECT_EQ(cells[0], Pos3D(1, 0, 1));
        EXPECT_EQ(cells[1].z, row.target.z) << "the line leaves the start cell at the target's level";
        // The stop has to sit on the start entry exactly when the verdict is blocked. On the slab
        // the steep line has it there and fails, while the level line to (3, 0, 1) leaves the
        // entry free and passes.
        EXPECT_EQ(blockers[0] == LOF_SOLID, !row.verdict);
        // For a path the literal line gets its start cell and the floor as its target kind. For a
        // line it is left to find both itself. The start is passed as a pointer into cells, which
        // must stay unchanged until the call returns.
        const LiteralLine literal = literalLOF(battle(), *shooter, row.target,
                                               {.from = row.path ? &cells[0] : nullptr,
                                                .kind = row.path ? TARGET_FLOOR : TARGET_CLASSIFY,
                                                .fromIncluded = true,
                                                .endLenient = true});
        EXPECT_EQ(literal.verdict, row.verdict);
        shooter->destroy();
    }
}

// One cell in mid-line is first hidden and then taken by a friend, so each obstacle is tested
// alone.
TEST_F(LineOfFireTest, AnUnseenCellStopsTheLineAndHasClearLOFIgnoresFriends) {
    build({kOpenRow}, true);
    // A reference and not a copy: the writes below have to reach the map that the side itself
    // consults.
    Matrix3D<uint8_t>& explored = *us->getExploredMap();
    explored.fill(1);
    explored.at(2, 0, 0) = 0;
    const Handle<Entity> shooter = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    EXPECT_FALSE(battle().getLOF(shooter, {4, 0, 0}, cells, blockers, steps, nullptr,
                                 LineOfFireOptions::lenientEnds()));
    // Only (2, 0, 0) was hidden, hence the 1 in the third place.
    EXPECT_EQ(blockerText(blockers), "00100");
    EXPECT_FALSE(battle().hasClearLOF(shooter, {0, 0, 0}, {4, 0, 0}));
    // The cell is made visible again before the friend steps in, so the friend is the one thing
    // left that could block. In the table test a friend in this place stops getLOF.
    explored.at(2, 0, 0) = 1;
    unitAt(us, {2, 0, 0});
    EXPECT_TRUE(battle().hasClearLOF(shooter, {0, 0, 0}, {4, 0, 0}));
}

// The six characters of the map give one cell of each sort along x: the viewer, a spotted foe on
// the floor, a post, bare floor, a wall and open air.
TEST_F(LineOfFireTest, TargetKinds) {
    build({{"..p.# "}});
    const Handle<Entity> viewer = unitAt(us, {0, 0, 0});
    spottedFoe({1, 0, 0});
    // Indexed by x. The viewer's own cell counts as floor although a unit stands in it.
    const int kinds[] = {TARGET_FLOOR, TARGET_UNIT, TARGET_PROP, TARGET_FLOOR, TARGET_SOLID, TARGET_AIR};
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(battle().classifyTarget(viewer, {x, 0, 0}), kinds[x]);
        Pos3D aim;
        // TARGET_CLASSIFY leaves it to the call to work out the kind of the cell.
        battle().getTargetKindAndHeight(viewer, {x, 0, 0}, &aim, TARGET_CLASSIFY);
        // Also indexed by x. The division is in whole numbers, so the foe gives 8 / 2 + 1 = 5 and
        // the post 9 / 2 + 1 = 5 as well. Floors are aimed at height 0, the wall and the air at
        // mid-height 4.
        const int heights[] = {0, 8 / 2 + 1, 9 / 2 + 1, 0, 4, 4};
        EXPECT_EQ(aim, Pos3D(4, 4, heights[x]));
    }
    // The two functions part on bare floor: classifyTarget calls this cell TARGET_FLOOR,
    // getTargetType calls it TARGET_AIR. One cannot stand in for the other.
    EXPECT_EQ(battle().getTargetType(viewer, {3, 0, 0}), TARGET_AIR);
}

TEST_F(LineOfFireTest, GameAndLiteralLinesAgreeOnRandomMaps) {
    // A fixed seed makes a failure repeatable. Every draw comes from this one generator, so
    // adding, dropping or moving one changes the maps and lines that follow.
    randomGen.seed(99);
    int lines = 0, clear = 0;
    for (int m = 0; m < 12; ++m) {
        // Repeats set the odds: four of the ten keys are floor, and each of the others comes up
        // about once in ten cells. randInt includes both its bounds, so 0 to 9 covers the array.
        const char keys[] = {'.', '.', '.', '.', ' ', ':', '=', '#', 'p', 'c'};
        std::vector<std::vector<std::string>> layers(3, std::vector<std::string>(10, std::string(10, '.')));
        for (auto& level : layers)
            for (auto& row : level)
                for (char& ch : row) ch = keys[randomGen.randInt(0, 9)];
        build(layers, true);
        Matrix3D<uint8_t>& explored = *us->getExploredMap();
        // About one cell in ten stays unseen.
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 3; ++z) explored.at(x, y, z) = randomGen.randInt(0, 9) > 0;
        std::vector<Handle<Entity>> shooters;
        // Fourteen tries, fewer units, as a taken cell is skipped. The index decides the role: 0,
        // 3, 6, 9 and 12 are spotted foes, of which 3 and 9 are big; 2, 4, 8 and 10 join us and
        // become shooters; 1, 5, 7, 11 and 13 are enemies placed without being spotted.
        for (int i = 0; i < 14; ++i) {
            const Pos3D p(randomGen.randInt(0, 9), randomGen.randInt(0, 9), randomGen.randInt(0, 2));
            if (cellMap.at(p)->getEntity().notNull()) continue;
            if (i % 3 == 0) {
                spottedFoe(p, i % 2 ? big : soldier);
            } else {
                const Handle<Entity> h = unitAt(i % 2 ? them : us, p);
                if (i % 2 == 0) shooters.push_back(h);
            }
        }
        // A map where none of the shooters found a free cell is passed over, since the draw below
        // needs at least one to choose from.
        for (int k = 0; k < 150 && !shooters.empty(); ++k) {
            const Entity& shooter =
                *shooters[static_cast<size_t>(randomGen.randInt(0, int(shooters.size()) - 1))];
            const Pos3D target(randomGen.randInt(0, 9), randomGen.randInt(0, 9), randomGen.randInt(0, 2));
            battle().lenientLOF = randomGen.randInt(0, 1);
            const bool withFrom = randomGen.randInt(0, 2) == 0;
            const Pos3D from(randomGen.randInt(0, 9), randomGen.randInt(0, 9), randomGen.randInt(0, 2));
            // Drawn without a look at the target cell, so both tracers must follow the kind they
            // are given and not the one the cell would suggest.
            const int kind = randomGen.randInt(0, 4);
            // Without a given start the line is an ordinary shot, and these two flags keep the
            // values it is tested with in the table. Only a line with its own start varies them.
            const bool fromIncluded = withFrom ? randomGen.randInt(0, 1) : true;
            const bool endLenient = withFrom ? randomGen.randInt(0, 1) : true;
            const bool friendOK = randomGen.randInt(0, 1);
            // A later leg of an arc: from a bend's point, the last one having to land.
            const bool fromBend = withFrom && randomGen.randInt(0, 1);
            // A point inside the cell, from 0 to 8 on each axis with 4 in the middle. The bends
            // getPOF makes lie at (4, 4, 4); drawing the full span also tests starts away from the
            // middle.
            const Pos3D bend(randomGen.randInt(0, 8), randomGen.randInt(0, 8), randomGen.randInt(0, 8));
            const bool landing = withFrom && randomGen.randInt(0, 1);
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            Pos3D aim;
            // The options hold pointers to from and bend, which therefore have to outlive both
            // calls below.
            const LineOfFireOptions options{.from = withFrom ? &from : nullptr,
                                            .fromSub = fromBend ? &bend : nullptr,
                                            .kind = kind,
                                            .fromIncluded = fromIncluded,
                                            .endLenient = endLenient,
                                            .friendAtEndOK = friendOK,
                                            .landing = landing};
            const bool verdict =
                battle().getLOF(shooter.getHandle(), target, cells, blockers, steps, &aim, options);
            const LiteralLine literal = literalLOF(battle(), shooter, target, options);
            // The first difference ends the test. Cells are compared before the verdict, so the
            // failure shows where the two lines part and not merely that they end differently.
            ASSERT_EQ(cells, literal.cells) << toString(target);
            ASSERT_EQ(blockers, literal.blockers) << toString(target);
            ASSERT_EQ(steps, literal.counts);
            ASSERT_EQ(aim, literal.aim);
            ASSERT_EQ(verdict, literal.verdict);
            ++lines;
            clear += verdict;
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(lines, 1000);
    // Guards against maps so full or so empty that the verdicts agree by default. With all 1800
    // lines traced, 12 maps of 150 each, between 181 and 1619 of them have to be clear.
    EXPECT_GT(clear, lines / 10);
    EXPECT_LT(clear, lines * 9 / 10);
}

// ---- Paths of fire.

TEST_F(LineOfFireTest, APathArcsOverAWallTwoCellsAway) {
    build({{".#."}, {"   "}, {"   "}});
    const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    Pos3D aim;
    // Starts at a value that no successful path is expected to report, so a call that left it
    // alone would show.
    int apex = -1;
    ASSERT_TRUE(battle().getPOF(thrower, {2, 0, 0}, cells, blockers, steps, &aim, segments, &apex, false));
    // In a segment, min is the cell where the leg ends and max is the point inside that cell it is
    // aimed at.
    EXPECT_EQ(segments.back().min, Pos3D(2, 0, 0));
    EXPECT_EQ(cells.front(), Pos3D(0, 0, 0));
    EXPECT_EQ(cells.back(), Pos3D(2, 0, 0));
    // The wall's own cell must not appear among the cells crossed.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), Pos3D(1, 0, 0)), 0);
    for (int b : blockers) EXPECT_EQ(b, LOF_CLEAR);
    // The flat arc meets the wall, and so does the arc one level up: its last leg, leaving the
    // bend at mid-height, drops into the wall's cell. Two levels up the path rises in the
    // thrower's column, peaks over the wall and comes down in the target's (the base is the
    // thrower's level).
    EXPECT_EQ(apex, 2);
    std::vector<Pos3D> way;
    // The legs' end cells in order. The thrower's cell is where the first leg starts, so it is not
    // among them.
    for (const Cube& s : segments) way.push_back(s.min);
    EXPECT_EQ(way, (std::vector<Pos3D>{{0, 0, 1}, {1, 0, 2}, {2, 0, 1}, {2, 0, 0}}));
}

// The preview traced every leg of an arc after the first from the shooter's eye height, where
// the round leaves each bend from the point the leg before was aimed at: it showed, and passed
// as clear, cells the round did not cross.
TEST_F(LineOfFireTest, EachLegOfAPathLeavesFromThePointTheLegBeforeWasAimedAt) {
    // This test rebuilds the path by hand from the segments getPOF returns, one literal line per
    // leg, and expects the same cells and the same verdict.
    randomGen.seed(7);
    int paths = 0, bends = 0;
    for (int m = 0; m < 12; ++m) {
        const char keys[] = {'.', '.', '.', '.', '.', ' ', ' ', ':', '=', '#', 'p', 'c'};
        std::vector<std::vector<std::string>> layers(4, std::vector<std::string>(12, std::string(12, '.')));
        // Level 0 keeps its plain floor; only the three levels above it are filled at random.
        for (size_t z = 1; z < layers.size(); ++z)
            for (auto& row : layers[z])
                for (char& ch : row) ch = keys[randomGen.randInt(0, 11)];
        build(layers);
        std::vector<Handle<Entity>> shooters;
        for (int i = 0; i < 8; ++i) {
            // Shooters stay below the top level, so there is at least one level above each of them
            // for an arc to use.
            const Pos3D p(randomGen.randInt(0, 11), randomGen.randInt(0, 11), randomGen.randInt(0, 2));
            if (cellMap.at(p)->getEntity().isNull()) shooters.push_back(unitAt(us, p));
        }
        for (int k = 0; k < 60 && !shooters.empty(); ++k) {
            const Entity& shooter =
                *shooters[static_cast<size_t>(randomGen.randInt(0, int(shooters.size()) - 1))];
            const Pos3D target(randomGen.randInt(0, 11), randomGen.randInt(0, 11), randomGen.randInt(0, 3));
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> segments;
            const bool verdict = battle().getPOF(shooter.getHandle(), target, cells, blockers, steps, nullptr,
                                                 segments, nullptr, false);
            // Flat and straight up or down paths have no bend and so no later leg to check.
            if (segments.size() < 2) continue;
            // Each leg written out from where the one before was aimed, the first from the eye.
            const int landing = battle().classifyTarget(shooter.getHandle(), target) == TARGET_UNIT
                                    ? TARGET_UNIT
                                    : TARGET_FLOOR;
            std::vector<Pos3D> legs;
            bool legsClear = true;
            Pos3D from = shooter.getClosestCellTo(target);
            // Null for the first leg, which makes it start from the eye.
            const Pos3D* fromSub = nullptr;
            for (size_t i = 0; i < segments.size(); ++i) {
                const bool last = i + 1 == segments.size();
                // Only the first leg counts its start cell, and only the last one lands and is
                // lenient at its end. The legs between are aimed at TARGET_AIR, the mid-height of
                // their bend.
                const LiteralLine leg = literalLOF(battle(), shooter, segments[i].min,
                                                   {.from = &from,
                                                    .fromSub = fromSub,
                                                    .kind = last ? landing : TARGET_AIR,
                                                    .fromIncluded = i == 0,
                                                    .endLenient = last,
                                                    .landing = last});
                // Two legs meet in the cell of the bend, so a cell equal to the last one listed is
                // left out.
                for (const Pos3D& c : leg.cells)
                    if (legs.empty() || legs.back() != c) legs.push_back(c);
                legsClear = legsClear && leg.verdict;
                from = segments[i].min;
                // Points into segments, which must not change while the legs are traced.
                fromSub = &segments[i].max;
            }
            // Removes repeats that stand next to each other, the same rule by which legs was
            // joined. A cell the path comes back to later is kept on both sides.
            cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
            ASSERT_EQ(cells, legs) << toString(shooter.getClosestCellTo(target)) << " to "
                                   << toString(target);
            ASSERT_EQ(verdict, legsClear) << toString(target);
            ++paths;
            // A path of four segments has three bends.
            bends += static_cast<int>(segments.size()) - 1;
        }
    }
    EXPECT_GT(paths, 200);
    // Asks for more than two bends per path on average, so that legs starting and ending at a bend
    // are well represented.
    EXPECT_GT(bends, 2 * paths);
}

// The wall stands on all three levels, so neither the flat arc nor a raised one gets by.
TEST_F(LineOfFireTest, WithNothingPassingThePathShowsTheFirstApex) {
    build({{".#."}, {".#."}, {".#."}});
    const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    int apex = -1;
    EXPECT_FALSE(
        battle().getPOF(thrower, {2, 0, 0}, cells, blockers, steps, nullptr, segments, &apex, false));
    // At two cells' distance the first try is the flat arc, straight through the wall: thrower,
    // wall, target, which reads "040".
    EXPECT_EQ(cells, (std::vector<Pos3D>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(blockerText(blockers), "040");
    EXPECT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments.front().min, Pos3D(1, 0, 0));
}

// Nothing told which apex is tried after a blocked one: the level above it before the one below.
TEST_F(LineOfFireTest, APathTriesTheApexAboveBeforeTheOneBelow) {
    // Five cells: the first apex, one level up, meets the wall; two up and the flat line both pass.
    build({{"....."}, {"  #  "}, {"     "}});
    const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    int apex = 0;
    ASSERT_TRUE(battle().getPOF(thrower, {4, 0, 0}, cells, blockers, steps, nullptr, segments, &apex, false));
    // The apex is counted from the first one tried. At four cells' distance that is one level up,
    // so the next one above it reports 1 and peaks on level 2. At two cells' distance the first
    // try is flat, and the same peak reports 2.
    EXPECT_EQ(apex, 1);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[1].min, Pos3D(2, 0, 2)) << "the peak two levels up";
}

TEST_F(LineOfFireTest, TwoCellPaths) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> layers;
        Pos3D target;
        bool verdict;
        // Empty where the path is a single flat line without segments.
        std::vector<Pos3D> way;  ///< the segment ends
    };
    // In the walled row the wall is the target itself, so it ends the path without blocking it.
    // The slab in the fourth row lies over the thrower, where the first leg has to rise, and
    // blocks the path.
    const std::vector<Case> cases = {
        {"same level: the flat line", {{".."}, {"  "}}, {1, 0, 0}, true, {}},
        {"same level, walled", {{".#"}, {"  "}}, {1, 0, 0}, true, {}},
        {"one up: over the thrower", {{".."}, {"  "}}, {1, 0, 1}, true, {{0, 0, 1}, {1, 0, 1}}},
        {"one up under a slab", {{".."}, {"= "}}, {1, 0, 1}, false, {{0, 0, 1}, {1, 0, 1}}},
        {"one down: over the target", {{".."}, {".."}}, {1, 0, 0}, true, {{1, 0, 1}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.layers);
        // The start is derived from the row: a ground target with two legs means a throw from one
        // level up, at (0, 0, 1). The same-level rows have a ground target but no legs, and the
        // one-up rows a target on level 1, so they start at (0, 0, 0). A new row has to fit this
        // rule.
        const Handle<Entity> thrower =
            unitAt(us, c.target.z == 0 && c.way.size() == 2 ? Pos3D(0, 0, 1) : Pos3D(0, 0, 0));
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        int apex = -1;
        EXPECT_EQ(battle().getPOF(thrower, c.target, cells, blockers, steps, nullptr, segments, &apex, false),
                  c.verdict);
        // Expected on the blocked row too, so the apex is written whatever the verdict.
        EXPECT_EQ(apex, 0);
        std::vector<Pos3D> way;
        for (const Cube& s : segments) way.push_back(s.min);
        EXPECT_EQ(way, c.way);
    }
}

// The last leg was aimed at mid-height like the bends: a fired round flies on past its aim
// point, so where that leg ended level the round flew on over its target.
TEST_F(LineOfFireTest, APathBendsAtMidHeightAndComesDownWhereTheRoundIsToEnd) {
    const struct {
        const char* name;
        int distance;
        bool foe, spotted, seen;
        // 0 is the floor. For the spotted foe 8 / 2 + 1 gives 5, just above the middle of the
        // cell.
        int aimHeight;  ///< of the last leg
    } rows[] = {
        {"open floor, two cells", 2, false, false, true, 0},
        {"open floor, four cells", 4, false, false, true, 0},
        {"a spotted foe: its body's middle", 2, true, true, true, 8 / 2 + 1},
        {"a foe not spotted: the floor", 2, true, false, true, 0},
        {"a cell never seen: the floor", 2, false, false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build({{"......"}, {"      "}, {"      "}}, true);
        // The whole map is marked as seen first, so that in the unseen row the target is the one
        // hidden cell.
        us->getExploredMap()->fill(1);
        const Pos3D target(row.distance, 0, 0);
        if (!row.seen) us->getExploredMap()->at(target.x, target.y, target.z) = 0;
        const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
        if (row.foe) {
            // The same kind of target with and without spotting: an enemy that is merely placed
            // leaves the aim on the floor, as in an empty cell.
            if (row.spotted)
                spottedFoe(target);
            else
                unitAt(them, target);
        }
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        Pos3D aim;
        int apex = 0;
        ASSERT_TRUE(battle().getPOF(thrower, target, cells, blockers, steps, &aim, segments, &apex, false));
        ASSERT_GE(segments.size(), 2u);
        // Stops short of the last segment, which alone has a height of its own.
        for (size_t i = 0; i + 1 < segments.size(); ++i) EXPECT_EQ(segments[i].max, Pos3D(4, 4, 4));
        EXPECT_EQ(segments.back().min, target);
        EXPECT_EQ(segments.back().max, Pos3D(4, 4, row.aimHeight));
        // The aim handed back is that of the last leg and not of the first.
        EXPECT_EQ(aim, segments.back().max);
    }
}

// From under a roof, aimed at the roof a few cells away, every raised arc met the roof and the
// flat one ended rising into the target through its floor: the end was excused as the target's
// own, the path passed, and the round struck the roof from below and burst underneath.
TEST_F(LineOfFireTest, APathCannotComeUpIntoItsTargetThroughAFloorThatStopsRounds) {
    const struct {
        const char* name;
        const char* roof;
        bool verdict;
    } rows[] = {
        {"a slab roof", "=====", false},
        {"a grate roof", ":::::", true},
    };
    for (const auto& row : rows)
        for (int distance = 2; distance <= 4; ++distance) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(distance));
            build({{"....."}, {row.roof}, {"     "}});
            const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
            const Pos3D target(distance, 0, 1);
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> segments;
            EXPECT_EQ(
                battle().getPOF(thrower, target, cells, blockers, steps, nullptr, segments, nullptr, false),
                row.verdict);
            // A blocked path is still listed to its end, so the last cell is the target for the
            // slab as well.
            EXPECT_EQ(cells.back(), target);
            thrower->destroy();
        }
}

// A path to the cell straight above listed the shooter's own cell alone and passed: a roof
// overhead let nothing through, and the round struck it from below.
TEST_F(LineOfFireTest, PathStraightDownOrUp) {
    const struct {
        const char* name;
        const char* above;  ///< the level over the thrower, who stands at (0, 0, 1)
        Pos3D target;
        bool verdict;
        std::vector<Pos3D> cells;
    } rows[] = {
        {"up into open air", " ", {0, 0, 2}, true, {{0, 0, 1}, {0, 0, 2}}},
        {"up through a grate", ":", {0, 0, 2}, true, {{0, 0, 1}, {0, 0, 2}}},
        {"up into a slab roof", "=", {0, 0, 2}, false, {{0, 0, 1}, {0, 0, 2}}},
        // Its own floor is an ordinary floor: the line goes down into the cell below.
        {"down through its own floor", " ", {0, 0, 0}, true, {{0, 0, 1}, {0, 0, 0}}},
        {"its own cell", "=", {0, 0, 1}, true, {{0, 0, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A single column of three levels with the thrower in the middle. The level above him
        // changes from row to row, the ordinary floor he stands on does not.
        build({{"."}, {"."}, {row.above}});
        const Handle<Entity> thrower = unitAt(us, {0, 0, 1});
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        int apex = -1;
        Pos3D aim;
        EXPECT_EQ(battle().getPOF(thrower, row.target, cells, blockers, steps, &aim, segments, &apex, false),
                  row.verdict);
        EXPECT_EQ(cells, row.cells);
        // The aim is the middle of the target's floor even when the path goes up.
        EXPECT_EQ(aim, Pos3D(4, 4, 0));
        EXPECT_EQ(apex, 0);
        // A path within one column has no arc, so it leaves no segments and reports apex 0.
        EXPECT_TRUE(segments.empty());
        thrower->destroy();
    }
}

TEST_F(LineOfFireTest, ATargetOffTheMapIsFatal) {
    build({kOpenRow});
    const Handle<Entity> shooter = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    // The map has eight cells along x and one along y and z, so (9, 9, 9) is outside on every
    // axis. The message is compared word for word, with the coordinates and the name of the
    // reporting function.
    EXPECT_EQ(fatalOf([&] {
                  battle().getLOF(shooter, {9, 9, 9}, cells, blockers, steps, nullptr,
                                  LineOfFireOptions::lenientEnds());
              }),
              "Target outside map (9,9,9) | BS::getLOF()");
}
