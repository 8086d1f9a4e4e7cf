// The movement rules: passing between levels, standing places of every footprint, the price of
// one step and the climb of a large unit.

#include <gtest/gtest.h>

#include "movement_fixture.h"
#include "world/movement/movement_rules.h"

namespace {

class MovementRulesTest : public MovementTest {};

TEST_F(MovementRulesTest, ZMoveOKByTheCellLeft) {
    CellData& none = cellType("None", 'n', 4, ZMOVE_NONE);
    CellData& vert = cellType("Vert", 'v', 4, ZMOVE_VERT);
    CellData& vertBlock = cellType("VertBlock", 'V', 4, ZMOVE_VERT);
    vertBlock.blocksUpperBody = true;
    CellData& slope = cellType("Slope", 's', 4, ZMOVE_SLOPE);
    CellData& levelA = cellType("LevelA", 'a', 4, ZMOVE_SLOPE_LEVEL);
    CellData& levelB = cellType("LevelB", 'b', 4, ZMOVE_SLOPE_LEVEL);
    Handle<Entity> unit = newUnit(kind()).getHandle();

    struct Row {
        const char* name;
        const CellData* from;
        int fromZ;
        const CellData* to;
        int toZ;
        bool withUnit;
        bool expected;
    };
    const Row rows[] = {
        {"NONE leaves nowhere", &none, 0, &vert, 1, true, false},
        {"nothing enters NONE", &vert, 0, &none, 1, false, false},
        {"VERT up into a free cell", &vert, 0, &vert, 1, true, true},
        {"VERT up into an obstacle", &vert, 0, &vertBlock, 1, true, false},
        {"VERT up into an obstacle, no unit", &vert, 0, &vertBlock, 1, false, true},
        {"VERT down out of a free cell", &vert, 1, &vertBlock, 0, true, true},
        {"VERT down out of an obstacle", &vertBlock, 1, &vert, 0, true, false},
        {"VERT on one level", &vert, 0, &vert, 0, true, false},
        {"VERT on one level, no unit", &vert, 0, &vert, 0, false, true},
        {"VERT into a slope", &vert, 0, &slope, 1, true, true},
        {"SLOPE into SLOPE", &slope, 0, &slope, 1, true, true},
        {"SLOPE into SLOPE=", &slope, 0, &levelA, 1, true, false},
        {"SLOPE into VERT", &slope, 0, &vert, 1, false, false},
        {"SLOPE= into the same type", &levelA, 0, &levelA, 1, true, true},
        {"SLOPE= into another SLOPE= type", &levelA, 0, &levelB, 1, true, false},
        {"SLOPE= into SLOPE", &levelA, 0, &slope, 1, false, false},
    };
    for (const Row& row : rows) {
        Cell from(row.from), to(row.to);
        from.setPos(0, 0, row.fromZ);
        to.setPos(1, 0, row.toZ);
        EXPECT_EQ(BattleScape::zMoveOK(&from, &to, row.withUnit ? unit : Handle<Entity>()), row.expected)
            << row.name;
    }

    CellData& broken = cellType("Broken", 'x', 4, 7);
    Cell from(&broken), to(&vert);
    EXPECT_EQ(fatalOf([&] { BattleScape::zMoveOK(&from, &to, unit); }),
              "Unknown zMoveType: 7 | BattleScape::zMoveOK()");
}

// Step prices on a slope of cost 5: diagonal 7, a sideways climb 9, a diagonal climb 13; a flyer
// rising straight up and any step down 8, whatever the level rules say; a closed door adds its
// opening cost (three times diagonally).
TEST_F(MovementRulesTest, StepPrices) {
    cellType("Slope", 'S', 5, ZMOVE_SLOPE);
    build({{"SSS+", "SSS.", "SSS."}, {"    ", "  S ", "  S "}});
    Entity& walker = place(kind(), Pos3D(1, 1, 0));
    Entity& flyer = place(kind(1, 9, 5, true), Pos3D(0, 2, 0));
    Entity& high = place(kind(), Pos3D(2, 1, 1));

    struct Row {
        const char* name;
        const Entity* unit;
        Pos3D from, to;
        bool allowed;
        int cost;
    };
    const Row rows[] = {
        {"straight on one level", &walker, Pos3D(1, 1, 0), Pos3D(0, 1, 0), true, 5},
        {"diagonal on one level", &walker, Pos3D(1, 1, 0), Pos3D(0, 0, 0), true, 7},
        {"sideways up the slope", &walker, Pos3D(1, 1, 0), Pos3D(2, 1, 1), true, 9},
        {"diagonally up the slope", &walker, Pos3D(1, 1, 0), Pos3D(2, 2, 1), true, 13},
        {"straight up into open air", &walker, Pos3D(1, 1, 0), Pos3D(1, 1, 1), false, 0},
        {"flyer straight up into open air", &flyer, Pos3D(0, 2, 0), Pos3D(0, 2, 1), true, 8},
        {"straight down", &high, Pos3D(2, 1, 1), Pos3D(2, 1, 0), true, 8},
        {"diagonally down", &high, Pos3D(2, 1, 1), Pos3D(1, 0, 0), true, 8},
        {"into a closed door", &walker, Pos3D(2, 0, 0), Pos3D(3, 0, 0), true, 4 + 2 + 12},
        {"diagonally into a closed door", &walker, Pos3D(2, 1, 0), Pos3D(3, 0, 0), true, 9 + 36},
    };
    for (const Row& row : rows) {
        int cost = 0;
        EXPECT_EQ(entityMovementCallback.checkStep(row.from, row.to, row.unit, &cost), row.allowed)
            << row.name;
        if (row.allowed) {
            EXPECT_EQ(cost, row.cost) << row.name;
        }
    }
}

// A unit stands where its footprint finds a floor: one cell of one, one of four for a 2 × 2
// unit, one of nine for a 3 × 3; none at all only when it flies.
TEST_F(MovementRulesTest, StandingNeedsHalfTheBaseRoundedDown) {
    build({{"       ", "  .    ", "       ", "       "}, {"       ", "       ", "       ", "       "}});
    struct Row {
        int size;
        bool flies;
        Pos3D origin;
        bool stands;
    };
    const Row rows[] = {
        {1, false, Pos3D(2, 1, 0), true},  {1, false, Pos3D(1, 1, 0), false},
        {1, true, Pos3D(1, 1, 0), true},   {2, false, Pos3D(1, 0, 0), true},
        {2, false, Pos3D(2, 1, 0), true},  {2, false, Pos3D(3, 2, 0), false},
        {2, true, Pos3D(3, 2, 0), true},   {3, false, Pos3D(0, 0, 0), true},
        {3, false, Pos3D(2, 1, 0), true},  {3, false, Pos3D(4, 0, 0), false},
        {3, false, Pos3D(0, 0, 1), false}, {3, true, Pos3D(0, 0, 1), true},
    };
    for (const Row& row : rows) {
        Entity& unit = newUnit(kind(row.size, 9, 5, row.flies));
        side->addMember(unit.getHandle(), true);
        EXPECT_EQ(entityMovementCallback.canStandAt(row.origin, &unit), row.stands)
            << "size " << row.size << (row.flies ? " flying" : "") << " at " << toString(row.origin);
    }
    // A footprint reaching past the map's far side is no standing place.
    Entity& large = newUnit(kind(2, 9, 5, true));
    side->addMember(large.getHandle(), true);
    EXPECT_FALSE(entityMovementCallback.canStandAt(Pos3D(6, 0, 0), &large));
}

// A 2 × 2 unit climbing south-west makes the climb from any one of the three cells of its
// south and west sides; due west from either western cell; never from its north-east cell.
TEST_F(MovementRulesTest, LargeUnitClimbsFromAnyLeadingEdgeCell) {
    cellType("Ramp", 'R', 4, ZMOVE_SLOPE);
    struct Row {
        const char* name;
        Pos3D direction;
        Pos3D edgeCell;  ///< the one base cell (z 0) whose climb the level rule allows
        bool climbs;
    };
    const Row rows[] = {
        {"south-west, north-west cell", Pos3D(-1, 1, 1), Pos3D(1, 1, 0), true},
        {"south-west, corner cell", Pos3D(-1, 1, 1), Pos3D(1, 2, 0), true},
        {"south-west, south-east cell", Pos3D(-1, 1, 1), Pos3D(2, 2, 0), true},
        {"south-west, north-east cell", Pos3D(-1, 1, 1), Pos3D(2, 1, 0), false},
        {"west, north-west cell", Pos3D(-1, 0, 1), Pos3D(1, 1, 0), true},
        {"west, south-west cell", Pos3D(-1, 0, 1), Pos3D(1, 2, 0), true},
        {"west, south-east cell", Pos3D(-1, 0, 1), Pos3D(2, 2, 0), false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> ground = {"....", "....", "....", "...."};
        std::vector<std::string> upper = {"....", "....", "....", "...."};
        const Pos3D above = row.edgeCell + row.direction;
        ground[static_cast<size_t>(row.edgeCell.y)][static_cast<size_t>(row.edgeCell.x)] = 'R';
        upper[static_cast<size_t>(above.y)][static_cast<size_t>(above.x)] = 'R';
        build({ground, upper});
        Entity& unit = place(kind(2), Pos3D(1, 1, 0));
        int cost = 0;
        const Pos3D to = Pos3D(1, 1, 0) + row.direction;
        EXPECT_EQ(entityMovementCallback.checkStep(Pos3D(1, 1, 0), to, &unit, &cost), row.climbs) << row.name;
        // Every base cell pays the floor's 4 and 4 for climbing; a diagonal half as much again.
        if (row.climbs) {
            EXPECT_EQ(cost, row.direction.y != 0 ? 12 : 8) << row.name;
        }
    }
}

TEST_F(MovementRulesTest, NoStepIntoACellTheSideHasNotSeen) {
    build({{"...."}});
    Handle<Faction> scouts =
        WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), false, 0, true));
    Entity& unit = newUnit(kind());
    unit.changePos(Pos3D(1, 0, 0), false);
    scouts->addMember(unit.getHandle(), true);
    scouts->getExploredMap()->at(2, 0, 0) = 1;
    EXPECT_TRUE(entityMovementCallback.checkStep(Pos3D(1, 0, 0), Pos3D(2, 0, 0), &unit, nullptr));
    EXPECT_FALSE(entityMovementCallback.checkStep(Pos3D(1, 0, 0), Pos3D(0, 0, 0), &unit, nullptr));
}

TEST_F(MovementRulesTest, NegativeStepCostIsFatal) {
    cellType("Broken", 'b', -3);
    build({{".b"}});
    Entity& unit = place(kind(), Pos3D(0, 0, 0));
    EXPECT_EQ(
        fatalOf([&] { entityMovementCallback.checkStep(Pos3D(0, 0, 0), Pos3D(1, 0, 0), &unit, nullptr); }),
        "Walker loaded a negative move cost (-3) | EntityMovementCallback::getMoveCostCell()");
}

}  // namespace
