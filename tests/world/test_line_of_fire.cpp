// Lines and paths of fire on small maps, and the game's line against the literal one on random
// maps.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/literal_line_of_fire.h"
#include "toolkit/random.h"
#include "world/fire_fixture.h"

namespace {

struct LineCase {
    const char* name;
    std::vector<std::vector<std::string>> layers;
    Pos3D shooter, target;
    std::vector<Pos3D> friends, foes;  ///< foes are spotted
    bool lenient = true;
    bool friendAtEndOK = false;
    bool verdict = true;
    std::string blockers;           ///< empty: not checked
    Pos3D aim = Pos3D(-1, -1, -1);  ///< unset: not checked
    bool bigFoes = false;
};

const std::vector<std::string> kOpenRow = {"........"};

}  // namespace

class LineOfFireTest : public FireTest {};

TEST_F(LineOfFireTest, LinesAsATable) {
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
        battle().lenientLOF = c.lenient;
        const Handle<Entity> shooter = unitAt(us, c.shooter);
        for (const Pos3D& p : c.friends) unitAt(us, p);
        for (const Pos3D& p : c.foes) spottedFoe(p, c.bigFoes ? big : soldier);
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        Pos3D aim;
        const bool verdict = battle().getLOF(shooter, c.target, cells, blockers, steps, &aim, nullptr,
                                             TARGET_CLASSIFY, true, true, c.friendAtEndOK);
        EXPECT_EQ(verdict, c.verdict);
        if (!c.blockers.empty()) {
            EXPECT_EQ(blockerText(blockers), c.blockers);
        }
        if (!c.aim.isNegative()) {
            EXPECT_EQ(aim, c.aim);
        }
        EXPECT_EQ(cells.front(), shooter->getClosestCellTo(c.target));
        EXPECT_EQ(cells.back(), c.target);
        const LiteralLine literal =
            literalLOF(battle(), *shooter, c.target, nullptr, TARGET_CLASSIFY, true, true, c.friendAtEndOK);
        EXPECT_EQ(cells, literal.cells);
        EXPECT_EQ(blockers, literal.blockers);
        EXPECT_EQ(steps, literal.counts);
        if (c.name == std::string("own cell")) {
            EXPECT_EQ(steps, (std::vector<int>{8}));
        }
    }
}

TEST_F(LineOfFireTest, TheFloorStopsALineWhereItCrosses) {
    // Climbing: the slab entered from below holds the stop. Descending: the cell left above
    // holds it.
    build({{"......"}, {"======"}});
    const Handle<Entity> low = unitAt(us, {1, 0, 0});
    const Handle<Entity> high = unitAt(us, {1, 0, 1});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    battle().getLOF(low, {4, 0, 1}, cells, blockers, steps, nullptr, nullptr, TARGET_CLASSIFY, true, true,
                    false);
    for (size_t i = 0; i < cells.size(); ++i)
        if (blockers[i] == LOF_SOLID) {
            EXPECT_EQ(cells[i].z, 1);
        }
    cells.clear(), blockers.clear(), steps.clear();
    battle().getLOF(high, {4, 0, 0}, cells, blockers, steps, nullptr, nullptr, TARGET_CLASSIFY, true, true,
                    false);
    bool stopped = false;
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
        const bool verdict = row.path ? battle().getPOF(shooter, row.target, cells, blockers, steps, nullptr,
                                                        segments, nullptr, false)
                                      : battle().getLOF(shooter, row.target, cells, blockers, steps, nullptr,
                                                        nullptr, TARGET_CLASSIFY, true, true, false);
        EXPECT_EQ(verdict, row.verdict);
        ASSERT_GE(cells.size(), 2u);
        EXPECT_EQ(cells[0], Pos3D(1, 0, 1));
        EXPECT_EQ(cells[1].z, row.target.z) << "the line leaves the start cell at the target's level";
        EXPECT_EQ(blockers[0] == LOF_SOLID, !row.verdict);
        const LiteralLine literal = literalLOF(battle(), *shooter, row.target, row.path ? &cells[0] : nullptr,
                                               row.path ? TARGET_FLOOR : TARGET_CLASSIFY, true, true, false);
        EXPECT_EQ(literal.verdict, row.verdict);
        shooter->destroy();
    }
}

TEST_F(LineOfFireTest, AnUnseenCellStopsTheLineAndHasClearLOFIgnoresFriends) {
    build({kOpenRow}, true);
    Matrix3D<uint8_t>& explored = *us->getExploredMap();
    explored.fill(1);
    explored.at(2, 0, 0) = 0;
    const Handle<Entity> shooter = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    EXPECT_FALSE(battle().getLOF(shooter, {4, 0, 0}, cells, blockers, steps, nullptr, nullptr,
                                 TARGET_CLASSIFY, true, true, false));
    EXPECT_EQ(blockerText(blockers), "00100");
    EXPECT_FALSE(battle().hasClearLOF(shooter, {0, 0, 0}, {4, 0, 0}));
    explored.at(2, 0, 0) = 1;
    unitAt(us, {2, 0, 0});
    EXPECT_TRUE(battle().hasClearLOF(shooter, {0, 0, 0}, {4, 0, 0}));
}

TEST_F(LineOfFireTest, TargetKinds) {
    build({{"..p.# "}});
    const Handle<Entity> viewer = unitAt(us, {0, 0, 0});
    spottedFoe({1, 0, 0});
    const int kinds[] = {TARGET_FLOOR, TARGET_UNIT, TARGET_PROP, TARGET_FLOOR, TARGET_SOLID, TARGET_AIR};
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(battle().classifyTarget(viewer, {x, 0, 0}), kinds[x]);
        Pos3D aim;
        battle().getTargetKindAndHeight(viewer, {x, 0, 0}, &aim, TARGET_CLASSIFY);
        const int heights[] = {0, 8 / 2 + 1, 9 / 2 + 1, 0, 4, 4};
        EXPECT_EQ(aim, Pos3D(4, 4, heights[x]));
    }
    EXPECT_EQ(battle().getTargetType(viewer, {3, 0, 0}), TARGET_AIR);
}

TEST_F(LineOfFireTest, GameAndLiteralLinesAgreeOnRandomMaps) {
    randomGen.seed(99);
    int lines = 0, clear = 0;
    for (int m = 0; m < 12; ++m) {
        const char keys[] = {'.', '.', '.', '.', ' ', ':', '=', '#', 'p', 'c'};
        std::vector<std::vector<std::string>> layers(3, std::vector<std::string>(10, std::string(10, '.')));
        for (auto& level : layers)
            for (auto& row : level)
                for (char& ch : row) ch = keys[randomGen.randInt(0, 9)];
        build(layers, true);
        Matrix3D<uint8_t>& explored = *us->getExploredMap();
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 3; ++z) explored.at(x, y, z) = randomGen.randInt(0, 9) > 0;
        std::vector<Handle<Entity>> shooters;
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
        for (int k = 0; k < 150 && !shooters.empty(); ++k) {
            const Entity& shooter =
                *shooters[static_cast<size_t>(randomGen.randInt(0, int(shooters.size()) - 1))];
            const Pos3D target(randomGen.randInt(0, 9), randomGen.randInt(0, 9), randomGen.randInt(0, 2));
            battle().lenientLOF = randomGen.randInt(0, 1);
            const bool withFrom = randomGen.randInt(0, 2) == 0;
            const Pos3D from(randomGen.randInt(0, 9), randomGen.randInt(0, 9), randomGen.randInt(0, 2));
            const int kind = randomGen.randInt(0, 4);
            const bool fromIncluded = withFrom ? randomGen.randInt(0, 1) : true;
            const bool endLenient = withFrom ? randomGen.randInt(0, 1) : true;
            const bool friendOK = randomGen.randInt(0, 1);
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            Pos3D aim;
            const bool verdict =
                battle().getLOF(shooter.getHandle(), target, cells, blockers, steps, &aim,
                                withFrom ? &from : nullptr, kind, fromIncluded, endLenient, friendOK);
            const LiteralLine literal = literalLOF(battle(), shooter, target, withFrom ? &from : nullptr,
                                                   kind, fromIncluded, endLenient, friendOK);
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
    int apex = -1;
    ASSERT_TRUE(battle().getPOF(thrower, {2, 0, 0}, cells, blockers, steps, &aim, segments, &apex, false));
    EXPECT_GE(apex, 0);
    EXPECT_EQ(segments.back().min, Pos3D(2, 0, 0));
    EXPECT_EQ(cells.front(), Pos3D(0, 0, 0));
    EXPECT_EQ(cells.back(), Pos3D(2, 0, 0));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), Pos3D(1, 0, 0)), 0);
    for (int b : blockers) EXPECT_EQ(b, LOF_CLEAR);
    // The segments run through the raised peak over the wall (the base is the thrower's level).
    EXPECT_GE(apex, 1);
    EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                            [&](const Cube& s) { return s.min == Pos3D(1, 0, apex); }));
}

TEST_F(LineOfFireTest, WithNothingPassingThePathShowsTheFirstApex) {
    build({{".#."}, {".#."}, {".#."}});
    const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    int apex = -1;
    EXPECT_FALSE(
        battle().getPOF(thrower, {2, 0, 0}, cells, blockers, steps, nullptr, segments, &apex, false));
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
        std::vector<Pos3D> way;  ///< the segment ends
    };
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
        const Handle<Entity> thrower =
            unitAt(us, c.target.z == 0 && c.way.size() == 2 ? Pos3D(0, 0, 1) : Pos3D(0, 0, 0));
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> segments;
        int apex = -1;
        EXPECT_EQ(battle().getPOF(thrower, c.target, cells, blockers, steps, nullptr, segments, &apex, false),
                  c.verdict);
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
        us->getExploredMap()->fill(1);
        const Pos3D target(row.distance, 0, 0);
        if (!row.seen) us->getExploredMap()->at(target.x, target.y, target.z) = 0;
        const Handle<Entity> thrower = unitAt(us, {0, 0, 0});
        if (row.foe) {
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
        for (size_t i = 0; i + 1 < segments.size(); ++i) EXPECT_EQ(segments[i].max, Pos3D(4, 4, 4));
        EXPECT_EQ(segments.back().min, target);
        EXPECT_EQ(segments.back().max, Pos3D(4, 4, row.aimHeight));
        EXPECT_EQ(aim, segments.back().max);
    }
}

TEST_F(LineOfFireTest, PathStraightDownOrUp) {
    build({{"."}, {"."}, {" "}});
    const Handle<Entity> thrower = unitAt(us, {0, 0, 1});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    int apex = -1;
    Pos3D aim;
    EXPECT_TRUE(battle().getPOF(thrower, {0, 0, 2}, cells, blockers, steps, &aim, segments, &apex, false));
    EXPECT_EQ(cells, (std::vector<Pos3D>{{0, 0, 1}}));
    EXPECT_EQ(aim, Pos3D(4, 4, 0));
    cells.clear(), blockers.clear(), steps.clear();
    // Its own floor is an ordinary floor: the line goes down into the cell below.
    EXPECT_TRUE(battle().getPOF(thrower, {0, 0, 0}, cells, blockers, steps, &aim, segments, &apex, false));
    EXPECT_EQ(cells.back(), Pos3D(0, 0, 0));
}

TEST_F(LineOfFireTest, ATargetOffTheMapIsFatal) {
    build({kOpenRow});
    const Handle<Entity> shooter = unitAt(us, {0, 0, 0});
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    EXPECT_EQ(fatalOf([&] {
                  battle().getLOF(shooter, {9, 9, 9}, cells, blockers, steps, nullptr, nullptr, 5, true, true,
                                  false);
              }),
              "Target outside map (9,9,9) | BS::getLOF()");
}
