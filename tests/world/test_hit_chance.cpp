// Hit and throw chances, and where items and falling objects land.

#include <gtest/gtest.h>

#include "data/cell_data.h"
#include "toolkit/random.h"
#include "world/fire_fixture.h"
#include "world/items/item.h"
#include "world/movement/landing.h"

class ChanceTest : public FireTest {
protected:
    /// A one-handed gun of the accuracy in every mode, carried in the right hand.
    Handle<Item> gunFor(Entity& unit, int accuracy, int targeting = -1) {
        ItemData* data = item("Gun" + std::to_string(accuracy), ITEM_WE, -1);
        data->accuracy.fill(accuracy);
        data->weaponWieldType = 0;
        data->targetingValue = targeting;
        Item& gun = newItem(data);
        WorldTestAccess::carryDirectly(unit, gun, hands.rightHand);
        return gun.getHandle();
    }
    Entity& marksman(const Pos3D& at, int skill) {
        Entity& unit = *unitAt(us, at, shooterKind);
        WorldTestAccess::attributes(unit)[ATTRIB_FA].current = skill;
        WorldTestAccess::attributes(unit)[ATTRIB_TA].current = skill;
        return unit;
    }
    void SetUp() override {
        FireTest::SetUp();
        hands = biped("Gunner", 8, 6);
        shooterKind = entity("Gunner", "Gunner", hands.race);
    }
    Biped hands{};
    EntityData* shooterKind = nullptr;
};

TEST_F(ChanceTest, TheRangeCurve) {
    build({{std::string(62, '.')}});
    Entity& unit = marksman({0, 0, 0}, 100);
    const Handle<Item> gun = gunFor(unit, 50);
    const struct {
        int distance;
        float chance;
    } cases[] = {{1, 0.995f}, {5, 0.665f}, {20, 0.5f}, {40, 0.45f}, {60, 0.45f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(
            battle().getHitChance(unit.getHandle(), gun, ATTACK_MODE_SNAP, {c.distance, 0, 0}, 0, 0.0f),
            c.chance, 1e-5);
    }
    // Between the marks the curve is straight: halfway from 5 to 20 lies halfway between.
    EXPECT_NEAR(battle().getHitChance(unit.getHandle(), gun, ATTACK_MODE_AIMED, {30, 0, 0}, 0, 0.0f), 0.475f,
                1e-5);
}

TEST_F(ChanceTest, ModifierStepsAndSureHits) {
    build({{std::string(30, '.')}});
    Entity& unit = marksman({0, 0, 0}, 100);
    const Handle<Entity> h = unit.getHandle();
    const Handle<Item> gun = gunFor(unit, 80);
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_SNAP, {20, 0, 0}, 0, 0), 0.8f, 1e-5);
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_SNAP, {20, 0, 0}, -1, 0), 0.4f, 1e-5);
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_SNAP, {20, 0, 0}, 1, 0), 0.264f, 1e-5);
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_SNAP, {20, 0, 0}, -2, 0), 0.2f, 1e-5);
    // Melee: the base, or nearly sure at an empty cell; distance never counts.
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_MELEE, {1, 0, 0}, 3, 0), 0.995f, 1e-6);
    unitAt(them, {1, 0, 0});
    WorldTestAccess::attributes(unit)[ATTRIB_ME].current = 100;
    EXPECT_NEAR(battle().getHitChance(h, gun, ATTACK_MODE_MELEE, {1, 0, 0}, 3, 0), 0.8f, 1e-6);
    // The own cell and a targeting weapon are sure; a use takes the accuracy it is given.
    EXPECT_EQ(battle().getHitChance(h, gun, ATTACK_MODE_SNAP, {0, 0, 0}, 3, 0), 1.0f);
    EXPECT_EQ(battle().getHitChance(h, gunFor(unit, 10, 2), ATTACK_MODE_SNAP, {25, 0, 0}, 3, 0), 1.0f);
    EXPECT_NEAR(battle().getHitChance(h, Handle<Item>(), ATTACK_MODE_USE, {20, 0, 0}, -1, 0.6f), 0.3f, 1e-5);
}

TEST_F(ChanceTest, AThrowWithinThreeIsSure) {
    build({{"......"}, {"......"}});
    Entity& unit = marksman({0, 0, 0}, 50);
    const Handle<Item> rock = gunFor(unit, 0);
    EXPECT_EQ(battle().getThrowChance(unit.getHandle(), rock, 2, {2, 0, 1}), 1.0f);
    EXPECT_NEAR(battle().getThrowChance(unit.getHandle(), rock, 0, {3, 0, 1}), 0.5f, 1e-6);
    EXPECT_NEAR(battle().getThrowChance(unit.getHandle(), rock, -1, {3, 0, 1}), 0.25f, 1e-6);
}

// ---- Landing.

class LandingTest : public FireTest {
protected:
    void SetUp() override {
        FireTest::SetUp();
        ladder = &addTestCellType("Ladder", 'H', true, map->stone);
        ladder->zMove = ZMOVE_VERT;
        map->define('H', ladder);
        autoDoor = &addTestPropType("AutoDoor", 'a', map->stone);
        autoDoor->doorOpenCost = 4;
        autoDoor->autoClose = true;
        autoDoor->passable = false;
        map->define('a', map->floor, autoDoor);
    }
    CellData* ladder = nullptr;
    PropData* autoDoor = nullptr;
};

TEST_F(LandingTest, CellCosts) {
    build({{".#H+ac "}});
    const int costs[] = {0, kLandingImpossible, kLandingImpossible, 11, 10, 120, 0};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(landingCellCost({x, 0, 0}), costs[x]) << x;
    EXPECT_EQ(landingCellCost({9, 0, 0}), kLandingImpossible);
    // The two doors, and two cells off the map.
    EXPECT_EQ(footprintLandingCost({3, 0, 0}, 2, 1), 11 + 10 + 2 * kLandingImpossible);
}

TEST_F(LandingTest, ItemsComeToRestOnAFloor) {
    build({{"#####", "#...#", "#.#.#", "#...#", "#####"},
           {"     ", "     ", "     ", "     ", "     "},
           {"     ", "     ", "     ", "     ", "     "}});
    // A floored cell keeps it; open air lets it down to the first floor below.
    EXPECT_EQ(battle().findItemLandingPos({1, 1, 0}), Pos3D(1, 1, 0));
    EXPECT_EQ(battle().findItemLandingPos({1, 1, 2}), Pos3D(1, 1, 0));
    // Over a wall it slides to one of the floors around it, one level lower.
    for (int i = 0; i < 20; ++i) {
        const Pos3D p = battle().findItemLandingPos({2, 2, 1});
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(std::max(std::abs(p.x - 2), std::abs(p.y - 2)), 1);
    }
}

TEST_F(LandingTest, TiesAreDrawnUniformly) {
    build({{"...", ".#.", "..."}, {"   ", "   ", "   "}});
    int counts[8] = {};
    for (int i = 0; i < 100000; ++i) {
        const Pos3D p = findLandingPos({1, 1, 1}, 1, 1, false);
        ASSERT_EQ(p.z, 0);
        for (int d = 0; d < 8; ++d)
            if (p.x == 1 + facingVectors[d].x && p.y == 1 + facingVectors[d].y) ++counts[d];
    }
    double chi2 = 0;
    for (int c : counts) chi2 += (c - 12500.0) * (c - 12500.0) / 12500.0;
    EXPECT_LT(chi2, 24.32);  // 7 degrees of freedom, p = 0.001
}

TEST_F(LandingTest, TheCheapestAroundWinsAndWaysUpOrDownNever) {
    build({{"H+#", "##a", "H#H"}, {"   ", "   ", "   "}});
    // Below is a wall; of the ring, the auto-closing door is the cheapest spot.
    EXPECT_EQ(findLandingPos({1, 1, 1}, 1, 1, false), Pos3D(2, 1, 0));
    map->build({{"H#H", "###", "H#H"}, {"   ", "   ", "   "}});
    EXPECT_TRUE(findLandingPos({1, 1, 1}, 1, 1, false).isNegative());
    // With acceptHere a free spot is its own answer; on level 0 the cell itself or nothing.
    EXPECT_EQ(findLandingPos({0, 0, 1}, 1, 1, true), Pos3D(0, 0, 1));
    EXPECT_TRUE(findLandingPos({0, 0, 0}, 1, 1, false).isNegative());
    EXPECT_EQ(findLandingPos({1, 1, 0}, 1, 1, false).isNegative(), true);
}

TEST_F(LandingTest, ALargeFootprintTriesTheWiderRing) {
    build({{"....#", "....#", "..##.", "..##.", "#...."}, {"     ", "     ", "     ", "     ", "     "}});
    // A 2 by 2 body over the walls: no spot of radius 1 has four floors, radius 2 does.
    const Pos3D p = findLandingPos({2, 2, 1}, 2, 1, false);
    ASSERT_FALSE(p.isNegative());
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(footprintLandingCost(p, 2, 1), 0);
    EXPECT_EQ(std::max(std::abs(p.x - 2), std::abs(p.y - 2)), 2);
}

// Used to lower its search below level 0 when the lowest level had no floor, reading cells off
// the map.
TEST_F(LandingTest, ItemLandingStopsAtTheLowestLevel) {
    build({{"   ", "   ", "   "}, {"   ", "   ", "   "}});
    EXPECT_EQ(battle().findItemLandingPos({1, 1, 1}).z, 0);
    const Pos3D p = battle().findItemLandingPos({1, 1, 0});
    EXPECT_EQ(p, Pos3D(1, 1, 0));
    map->build({{"###", "###", "###"}, {"   ", "   ", "   "}});
    EXPECT_EQ(battle().findItemLandingPos({1, 1, 1}), Pos3D(1, 1, 0));
}
