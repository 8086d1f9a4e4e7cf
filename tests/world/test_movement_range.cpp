// The movement-range cache against a plain Dijkstra search over the same movement rules, and
// when it floods again.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <queue>
#include <random>

#include "movement_fixture.h"
#include "world/movement/movement_range.h"
#include "world/movement/movement_rules.h"

namespace {

namespace range = dijkstraEntityMovementData;

class MovementRangeTest : public MovementTest {
protected:
    int indexOf(const Pos3D& p) const { return (p.x * cellMap.getSizeY() + p.y) * cellMap.getSizeZ() + p.z; }

    /// The cheapest cost of every cell from the origin over the movement rules, INT_MAX where no
    /// route within the limit exists: a textbook Dijkstra over the 26 neighbours.
    std::vector<int> cheapestCosts(const Entity& unit, const Pos3D& origin, int limit) const {
        const int n = cellMap.getSizeX() * cellMap.getSizeY() * cellMap.getSizeZ();
        std::vector<int> cost(static_cast<size_t>(n), INT_MAX);
        using Entry = std::pair<int, int>;  // cost, index
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        std::vector<Pos3D> position(static_cast<size_t>(n));
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z)
                    position[static_cast<size_t>(indexOf(Pos3D(x, y, z)))] = Pos3D(x, y, z);
        cost[static_cast<size_t>(indexOf(origin))] = 0;
        open.push({0, indexOf(origin)});
        while (!open.empty()) {
            const auto [c, i] = open.top();
            open.pop();
            if (c != cost[static_cast<size_t>(i)]) continue;
            const Pos3D p = position[static_cast<size_t>(i)];
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const Pos3D q(p, dx, dy, dz);
                        if ((dx == 0 && dy == 0 && dz == 0) || !cellMap.inBounds(q)) continue;
                        int step = 0;
                        if (!entityMovementCallback.checkStep(p, q, &unit, &step)) continue;
                        const int next = c + step;
                        int& best = cost[static_cast<size_t>(indexOf(q))];
                        if (next <= limit && next < best) {
                            best = next;
                            open.push({next, indexOf(q)});
                        }
                    }
        }
        return cost;
    }
};

// On 200 random 20 × 20 × 4 maps of floors, rough ground, slopes, shafts, fences a smashing unit
// breaks through, doors, walls and open air, for units of every size and height, walking and
// flying, the range holds exactly the cells a plain search reaches within the free time units
// whose cost the unit's stamina pays, at their cheapest cost, and never the start.
TEST_F(MovementRangeTest, MatchesAPlainSearchOnRandomMaps) {
    cellType("Rough", 'r', 6);
    cellType("Slope", 's', 5, ZMOVE_SLOPE);
    cellType("Shaft", 'v', 4, ZMOVE_VERT);
    CellData& fence = addTestCellType("Fence", 'f', false, map->stone);
    fence.smashThreshold = 30;
    map->define('f', &fence);

    std::mt19937 rng(20240611);
    auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const ground = "........rrssvf#+";
    const char* const upper = "      ....ssv#";
    int compared = 0, reachedCells = 0;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::vector<std::string>> layers(4, std::vector<std::string>(20, std::string(20, ' ')));
        for (int z = 0; z < 4; ++z)
            for (auto& row : layers[static_cast<size_t>(z)])
                for (char& c : row) c = z == 0 ? ground[roll(16)] : upper[roll(14)];
        build(layers);

        const int size = roll(10) < 7 ? 1 : roll(2) == 0 ? 2 : 3;
        EntityData* type = kind(size, roll(2) == 0 ? 9 : 17, 5, roll(10) == 0);
        type->staminaExponent = roll(3);
        Entity& unit = newUnit(type);
        side->addMember(unit.getHandle(), true);
        Pos3D origin;
        for (int tries = 0; tries < 2000 && origin.x < 0; ++tries) {
            const Pos3D p(roll(20), roll(20), roll(4));
            WorldTestAccess::place(unit, p);
            if (entityMovementCallback.canStandAt(p, &unit)) origin = p;
        }
        if (origin.x < 0) continue;
        unit.changePos(origin, false);
        setTU(unit, 20 + roll(61));
        WorldTestAccess::reserve(unit, roll(11), 1);
        setStamina(unit, roll(81));
        WorldTestAccess::setSmashing(unit, roll(2) == 0);

        range::update(unit.getHandle());
        const int freeTU = unit.getAttribCurrent(ATTRIB_TU) - unit.getReservedTU();
        const std::vector<int> cheapest = cheapestCosts(unit, origin, freeTU);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                for (int z = 0; z < 4; ++z) {
                    const Pos3D p(x, y, z);
                    const int c = cheapest[static_cast<size_t>(indexOf(p))];
                    const bool reached = p != origin && c != INT_MAX &&
                                         unit.getAttribCurrent(ATTRIB_EN) >= unit.getStaminaCost(c);
                    ASSERT_EQ(range::isInRange(x, y, z), reached)
                        << "trial " << trial << " at " << toString(p);
                    if (!reached) continue;
                    ++reachedCells;
                    ASSERT_EQ(range::rangeGrid.at(p), range::runBase + c)
                        << "trial " << trial << " at " << toString(p);
                    ASSERT_TRUE(range::rangeBox.contains(p)) << "trial " << trial;
                }
        ++compared;
    }
    EXPECT_GT(compared, 190);
    EXPECT_GT(reachedCells, 10000);
}

// A door opening, a wall falling or another unit moving left the drawn range stale: it flooded
// again only when the selected unit's own figures changed.
TEST_F(MovementRangeTest, FloodsAgainOnlyWhenWhatBoundsItChanged) {
    build({{"..+#..", "......", "......"}});
    Entity& unit = place(kind(), Pos3D(1, 1, 0));
    Entity& other = place(kind(), Pos3D(4, 1, 0));
    setTU(unit, 30);
    setTU(other, 30);
    int runs = 0, lastBase = -2;
    auto update = [&](Entity& who) {
        range::update(who.getHandle());
        if (range::runBase != lastBase) ++runs;
        lastBase = range::runBase;
    };

    update(unit);
    EXPECT_EQ(runs, 1);
    update(unit);
    unit.setFacing(4);
    battle().hourOfDay = 0;
    update(unit);
    EXPECT_EQ(runs, 1) << "nothing that bounds the range changed";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"another unit", [&] { update(other); }},
        {"back to the first", [&] { update(unit); }},
        {"a step", [&] { unit.changePos(Pos3D(2, 1, 0), true), update(unit); }},
        {"time spent", [&] { setTU(unit, 26), update(unit); }},
        {"time reserved", [&] { WorldTestAccess::reserve(unit, 5, 1), update(unit); }},
        {"stamina lost", [&] { setStamina(unit, 40), update(unit); }},
        {"smashing switched", [&] { unit.setSmashing(true), update(unit); }},
        {"invalidated", [&] { range::invalidate(), update(unit); }},
        {"a door opened", [&] { TestBattleMap::cellAt(2, 0, 0).openDoor(), update(unit); }},
        {"a door closed", [&] { TestBattleMap::cellAt(2, 0, 0).closeDoor(), update(unit); }},
        {"a wall fell", [&] { TestBattleMap::cellAt(3, 0, 0).changeType(map->floor->id), update(unit); }},
        {"another unit stepped", [&] { other.changePos(Pos3D(4, 2, 0), true), update(unit); }},
        {"another unit left", [&] { other.destroy(), update(unit); }},
    };
    for (const auto& [name, change] : changes) {
        const int before = runs;
        change();
        EXPECT_EQ(runs, before + 1) << name;
    }
}

TEST_F(MovementRangeTest, ResetLeavesNoCellInRange) {
    build({{"....", "...."}, {"....", "...."}});
    Entity& unit = place(kind(), Pos3D(0, 0, 0));
    range::update(unit.getHandle());
    ASSERT_TRUE(range::isInRange(1, 0, 0));
    range::reset();
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) {
                EXPECT_LT(range::rangeGrid.at(x, y, z), 0);
                EXPECT_FALSE(range::isInRange(x, y, z));
            }
}

// The run counter used to start again from 0 past 1,000,000 with the cells of the earliest runs
// still holding small values, which then read as reachable in the new run.
TEST_F(MovementRangeTest, CounterRestartForgetsEarlierRuns) {
    build({{"....................", "...................."}});
    Entity& unit = place(kind(), Pos3D(0, 0, 0));
    setTU(unit, 30);
    range::update(unit.getHandle());
    ASSERT_TRUE(range::isInRange(3, 0, 0));

    range::runTop = 999999;  // as after a great many runs
    unit.changePos(Pos3D(19, 0, 0), true);
    setTU(unit, 8);
    range::update(unit.getHandle());
    range::invalidate();
    range::update(unit.getHandle());
    ASSERT_EQ(range::runBase, 0) << "the counter started again";
    EXPECT_TRUE(range::isInRange(18, 0, 0));
    for (int x = 0; x < 12; ++x) EXPECT_FALSE(range::isInRange(x, 0, 0)) << x;
}

}  // namespace
