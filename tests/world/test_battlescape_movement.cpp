// The battle map's movement queries: the price of a walk, the places where units, props and
// items may be put, the ring around a unit and the significant ability effects.

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "data/positions.h"
#include "movement_fixture.h"
#include "world/movement/movement_rules.h"
#include "world/traits/ability_types.h"
#include "world/trigger_context.h"

namespace {

class BattleMovementTest : public MovementTest {
protected:
    /// The price of walking the path as the unit stands: turns and steps, stamina per part.
    static void priceOf(const Entity& unit, const std::vector<Pos3D>& path, int& tu, int& stamina) {
        tu = unit.isKneeling() ? 8 : 0;
        stamina = 0;
        int facing = unit.getFacing();
        for (size_t i = 1; i < path.size(); ++i) {
            const int turns = shortestFacingChange(path[i - 1], facing, path[i], &facing);
            int step = 0;
            EXPECT_TRUE(entityMovementCallback.checkStep(path[i - 1], path[i], &unit, &step));
            tu += turns + step;
            stamina += unit.getStaminaCost(turns) + unit.getStaminaCost(step);
        }
    }
};

// One cell east while facing north: two turns and the step; kneeling adds 8 for standing up,
// which costs no stamina; stamina is charged per turn count and per step, never on the sum.
TEST_F(BattleMovementTest, FindPathPricesTurnsStandingAndSteps) {
    cellType("Mud", 'm', 5);
    build({{"..m", "..."}});
    struct Row {
        const char* name;
        int facing;
        bool kneeling;
        int exponent;
        Pos3D to;
        int tu, stamina;
    };
    const Row rows[] = {
        {"east facing north", 0, false, 0, Pos3D(1, 0, 0), 2 + 4, 6},
        {"east facing north, kneeling", 0, true, 0, Pos3D(1, 0, 0), 8 + 2 + 4, 6},
        {"into mud facing south-west", 5, false, 2, Pos3D(2, 0, 0), 3 + 5 + 4, 0 + 1 + 1},
    };
    for (const Row& row : rows) {
        EntityData* type = kind(1, 9, 5);
        type->staminaExponent = row.exponent;
        Entity& unit = place(type, Pos3D(0, 0, 0), row.facing);
        WorldTestAccess::setKneeling(unit, row.kneeling);
        std::vector<Pos3D> path;
        int tu = -1, stamina = -1;
        ASSERT_TRUE(battle().findPath(Pos3D(0, 0, 0), row.to, &unit, path, tu, stamina)) << row.name;
        EXPECT_EQ(tu, row.tu) << row.name;
        EXPECT_EQ(stamina, row.stamina) << row.name;
        EXPECT_EQ(path.front(), Pos3D(0, 0, 0)) << row.name;
        EXPECT_EQ(path.back(), row.to) << row.name;
        unit.changePos(Pos3D(0, 1, 0), true);  // out of the next row's way
    }
}

// The straight line meets a wall: the search's path is priced on its own, not added to what the
// abandoned line had already counted.
TEST_F(BattleMovementTest, FindPathAroundAWallPricesTheSearchedPathAlone) {
    build({{".....", "..#..", "....."}});
    Entity& unit = place(kind(), Pos3D(0, 1, 0), 2);
    std::vector<Pos3D> path;
    int tu = 0, stamina = 0;
    ASSERT_TRUE(battle().findPath(Pos3D(0, 1, 0), Pos3D(4, 1, 0), &unit, path, tu, stamina));
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(std::count(path.begin(), path.end(), Pos3D(2, 1, 0)), 0);
    int expectedTU = 0, expectedStamina = 0;
    priceOf(unit, path, expectedTU, expectedStamina);
    EXPECT_EQ(tu, expectedTU);
    EXPECT_EQ(stamina, expectedStamina);
    int steps = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        int step = 0;
        entityMovementCallback.checkStep(path[i - 1], path[i], &unit, &step);
        steps += step;
    }
    EXPECT_EQ(steps, 4 + 4 + 6 + 6) << "two straight steps and two diagonals around the wall";
}

// A caller that reused its vector used to get the old route in front of the new one.
TEST_F(BattleMovementTest, FindPathEmptiesAReusedPath) {
    build({{"....."}});
    Entity& unit = place(kind(), Pos3D(0, 0, 0), 2);
    std::vector<Pos3D> path = {Pos3D(7, 7, 7), Pos3D(8, 8, 8)};
    int tu = 0, stamina = 0;
    ASSERT_TRUE(battle().findPath(Pos3D(0, 0, 0), Pos3D(3, 0, 0), &unit, path, tu, stamina));
    EXPECT_EQ(path, (std::vector<Pos3D>{Pos3D(0, 0, 0), Pos3D(1, 0, 0), Pos3D(2, 0, 0), Pos3D(3, 0, 0)}));
    EXPECT_EQ(tu, 12);

    // Start equal to goal: nothing is touched.
    EXPECT_FALSE(battle().findPath(Pos3D(0, 0, 0), Pos3D(0, 0, 0), &unit, path, tu, stamina));
    EXPECT_EQ(path.size(), 4u);
    EXPECT_EQ(tu, 12);
}

// Routes that change level come from the search: on random maps they exist exactly when a
// plain search finds the goal, and their steps cost what its cheapest route costs.
TEST_F(BattleMovementTest, SearchedRoutesAreCheapest) {
    cellType("Slope", 's', 5, ZMOVE_SLOPE);
    cellType("Rough", 'r', 7);
    std::mt19937 rng(77);
    auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int found = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<std::vector<std::string>> layers(3, std::vector<std::string>(12, std::string(12, ' ')));
        for (int z = 0; z < 3; ++z)
            for (auto& row : layers[static_cast<size_t>(z)])
                for (char& c : row) c = (z == 0 ? "....rrss#" : "   ..ss#")[roll(z == 0 ? 9 : 8)];
        build(layers);
        Entity& unit = place(kind(), Pos3D(0, 0, 0));
        Pos3D from, to;
        for (int tries = 0; tries < 500 && (from.x < 0 || to.x < 0 || from.z == to.z); ++tries) {
            const Pos3D p(roll(12), roll(12), roll(3));
            if (!entityMovementCallback.canStandAt(p, &unit)) continue;
            (from.x < 0 ? from : to) = p;
            if (to.x >= 0 && to.z == from.z) to = Pos3D();
        }
        if (from.x < 0 || to.x < 0) continue;
        unit.changePos(from, true);

        // The cheapest step costs by a plain relaxation to a fixed point.
        std::vector<int> best(12 * 12 * 3, INT_MAX);
        auto at = [](const Pos3D& p) { return static_cast<size_t>((p.x * 12 + p.y) * 3 + p.z); };
        best[at(from)] = 0;
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < 12 * 12 * 3; ++i) {
                const Pos3D p(i / 36, i / 3 % 12, i % 3);
                if (best[at(p)] == INT_MAX) continue;
                for (int d = 0; d < 27; ++d) {
                    const Pos3D q(p, d / 9 - 1, d / 3 % 3 - 1, d % 3 - 1);
                    int step = 0;
                    if (q == p || !cellMap.inBounds(q) ||
                        !entityMovementCallback.checkStep(p, q, &unit, &step))
                        continue;
                    if (best[at(p)] + step < best[at(q)]) best[at(q)] = best[at(p)] + step, changed = true;
                }
            }
        }
        std::vector<Pos3D> path;
        int tu = 0, stamina = 0;
        const bool ok = battle().findPath(from, to, &unit, path, tu, stamina);
        ASSERT_EQ(ok, best[at(to)] != INT_MAX) << "trial " << trial;
        if (!ok) continue;
        ++found;
        int steps = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            int step = 0;
            ASSERT_TRUE(entityMovementCallback.checkStep(path[i - 1], path[i], &unit, &step));
            steps += step;
        }
        EXPECT_EQ(steps, best[at(to)]) << "trial " << trial;
    }
    EXPECT_GT(found, 10);
}

TEST_F(BattleMovementTest, EntitySpawnPositions) {
    build({{"....", "... ", "  ..", "#..."}, {"....", "....", "....", "...."}});
    EntityData* one = kind(1, 9, 5);
    EntityData* tall = kind(1, 17, 9);
    EntityData* two = kind(2, 9, 5);
    EntityData* twoTall = kind(2, 17, 9);
    place(one, Pos3D(3, 3, 1));
    struct Row {
        const char* name;
        const EntityData* type;
        Pos3D pos;
        bool needSupport;
        bool valid;
    };
    const Row rows[] = {
        {"one cell on a floor", one, Pos3D(0, 0, 0), true, true},
        {"one cell in open air", one, Pos3D(3, 1, 0), true, false},
        {"one cell in open air, no support needed", one, Pos3D(3, 1, 0), false, true},
        {"one cell in a wall", one, Pos3D(0, 3, 0), false, false},
        {"one cell beside a wall: its own cell only", one, Pos3D(1, 3, 0), true, true},
        {"one cell where a unit stands", one, Pos3D(3, 3, 1), false, false},
        {"2 x 2 with its far corner off the map", two, Pos3D(3, 0, 0), false, false},
        {"2 x 2 over one floored cell", two, Pos3D(2, 1, 0), true, true},
        {"2 x 2 over open air", two, Pos3D(0, 1, 0), true, true},
        {"2 x 2 over a wall", two, Pos3D(0, 2, 0), false, false},
        {"2 x 2, two levels, into the top level", twoTall, Pos3D(0, 0, 1), false, false},
        {"one cell, two levels, on the ground", tall, Pos3D(0, 0, 0), true, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(battle().isValidEntitySpawnPos(row.pos, row.type, row.needSupport), row.valid) << row.name;
}

// A unit two levels tall used to pass on the map's top level and was then placed below it.
TEST_F(BattleMovementTest, SpawnPosOfATallUnitOnTheTopLevel) {
    build({{"..."}, {"..."}});
    EntityData* tall = kind(1, 17, 9);
    EXPECT_TRUE(battle().isValidEntitySpawnPos(Pos3D(1, 0, 0), tall, true));
    EXPECT_FALSE(battle().isValidEntitySpawnPos(Pos3D(1, 0, 1), tall, false));
    EXPECT_TRUE(battle().isValidEntitySpawnPos(Pos3D(1, 0, 1), kind(1, 9, 5), false));
}

TEST_F(BattleMovementTest, PropAndItemSpawnPositions) {
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    crate.passable = false;
    PropData& rug = addTestPropType("Rug", 'u', map->stone);
    map->define('o', map->floor, map->door, true);
    build({{". #+o", "     "}});
    place(kind(), Pos3D(0, 0, 0));
    EXPECT_TRUE(battle().isValidPropSpawnPos(Pos3D(0, 0, 0), map->door, true)) << "a door beside a unit";
    EXPECT_TRUE(battle().isValidPropSpawnPos(Pos3D(0, 0, 0), &rug, true)) << "a passable prop";
    EXPECT_FALSE(battle().isValidPropSpawnPos(Pos3D(0, 0, 0), &crate, true)) << "a crate onto a unit";
    EXPECT_TRUE(battle().isValidPropSpawnPos(Pos3D(1, 0, 0), &crate, false));
    EXPECT_FALSE(battle().isValidPropSpawnPos(Pos3D(1, 0, 0), &crate, true)) << "no floor";
    EXPECT_FALSE(battle().isValidPropSpawnPos(Pos3D(2, 0, 0), &rug, false)) << "a wall";
    EXPECT_FALSE(battle().isValidPropSpawnPos(Pos3D(3, 0, 0), &rug, false)) << "a prop there";
    EXPECT_FALSE(battle().isValidPropSpawnPos(Pos3D(9, 0, 0), &rug, false)) << "off the map";

    EXPECT_TRUE(battle().isValidItemSpawnPos(Pos3D(0, 0, 0), nullptr, true));
    EXPECT_FALSE(battle().isValidItemSpawnPos(Pos3D(1, 0, 0), nullptr, true)) << "no floor";
    EXPECT_TRUE(battle().isValidItemSpawnPos(Pos3D(1, 0, 0), nullptr, false));
    EXPECT_FALSE(battle().isValidItemSpawnPos(Pos3D(2, 0, 0), nullptr, false)) << "a wall";
    EXPECT_FALSE(battle().isValidItemSpawnPos(Pos3D(3, 0, 0), nullptr, false)) << "a closed door";
    EXPECT_TRUE(battle().isValidItemSpawnPos(Pos3D(4, 0, 0), nullptr, false)) << "an open door";
}

// The ring: rows north and south with their corners, then the columns west and east, level by
// level; nothing off the map, and a large neighbour once per cell it touches the ring with.
TEST_F(BattleMovementTest, RingAroundAUnit) {
    build({{"....", "....", "....", "...."}, {"....", "....", "....", "...."}});
    Entity& unit = place(kind(1, 17, 9), Pos3D(0, 1, 0));
    Entity& north = place(kind(), Pos3D(1, 0, 0));
    Entity& large = place(kind(2), Pos3D(1, 1, 0));
    Entity& upper = place(kind(), Pos3D(0, 2, 1));
    place(kind(), Pos3D(3, 3, 0));
    std::vector<Handle<Entity>> around;
    battle().getAdjacentEntities(unit.getHandle(), around);
    EXPECT_EQ(around, (std::vector<Handle<Entity>>{north.getHandle(), large.getHandle(), large.getHandle(),
                                                   upper.getHandle()}));

    for (int x = 0; x < 4; ++x) TestBattleMap::cellAt(x, 0, 0).setProp(addProp(map->door));
    std::vector<Handle<Prop>> props;
    battle().getAdjacentProps(unit.getHandle(), props);
    EXPECT_EQ(props.size(), 2u) << "the north row from x - 1, off the map, to x + 1";
}

TEST_F(BattleMovementTest, SignificantEffects) {
    struct Row {
        std::vector<int> applied;
        bool significant;
    };
    const Row rows[] = {
        {{}, false},
        {{SA_EFFECT_FLUFF, SA_EFFECT_SCORE, SA_EFFECT_DAMAGE_CELL}, false},
        {{SA_EFFECT_MOD_ENT}, true},
        {{SA_EFFECT_SCORE, SA_EFFECT_EXPLODE}, true},
        {{SA_EFFECT_TELEPORT_PROP, SA_EFFECT_TELEPORT_ENT}, true},
    };
    for (const Row& row : rows) {
        appliedEffectTypes = row.applied;
        EXPECT_EQ(hasSignificantAbilityEffect(), row.significant) << row.applied.size();
    }
    EXPECT_EQ(std::count(significantEffectTypes.begin(), significantEffectTypes.end(), true), 29);
}

}  // namespace
