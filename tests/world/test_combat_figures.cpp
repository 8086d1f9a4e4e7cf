// A unit's combat figures: accuracy, throws, prices, reaction score and weapon, psionic chance
// and health status.

#include <gtest/gtest.h>

#include "world/fire_fixture.h"
#include "world/items/item.h"

// Fixture for units whose right arm and leg spoil their aim when wounded. SetUp completes the
// anatomy first, then the tests place units and set attributes and wounds directly.
class CombatFiguresTest : public FireTest {
protected:
    void SetUp() override {
        FireTest::SetUp();
        leg = bodyPart("Leg", {});
        leg->accuracyPenalty = 1;
        body = biped("Fighter", 8, 6);
        armR = const_cast<BodyPartData*>(body.race->anatomy->bodyParts[2]);
        armR->accuracyPenalty = 1;
        armR->handSpecific = true;
        // The leg becomes body part 4, after the right arm at 2. It has to be in the anatomy
        // before a unit is created, because the tests index the unit's wounds by these positions
        // and expect five of them.
        const_cast<AnatomyData*>(body.race->anatomy)->bodyParts.push_back(leg);
        kind = entity("Fighter", "Fighter", body.race);
        build({{"......"}});
    }

    Entity& fighter(const Pos3D& at = {0, 0, 0}) { return *unitAt(us, at, kind); }

    // Both arrays are indexed by attack mode: melee first, then snap, then burst. Costs are
    // percentages of the unit's maximum TU, not TU.
    ItemData* weapon(const std::string& tag, int wield, std::array<int, 4> accuracy, std::array<int, 4> cost,
                     int range = 10) {
        ItemData* d = item(tag, ITEM_WE, -1, 2);
        d->weaponWieldType = wield;
        d->accuracy = accuracy;
        d->tuCost = cost;
        d->range = range;
        return d;
    }
    Handle<Item> held(Entity& unit, ItemData* data, const InvSlotData* slot) {
        Item& it = newItem(data);
        WorldTestAccess::carry(unit, it, slot);
        return it.getHandle();
    }
    // Leaving out `max` keeps the present maximum, which lets a test drain a unit without changing
    // figures that depend on the maximum.
    static void set(Entity& unit, int attribute, int current, int max = -1) {
        auto& a = WorldTestAccess::attributes(unit)[static_cast<size_t>(attribute)];
        a.current = current;
        if (max >= 0) a.max = max;
    }

    Biped body{};
    BodyPartData* leg = nullptr;
    BodyPartData* armR = nullptr;
    EntityData* kind = nullptr;
};

TEST_F(CombatFiguresTest, BaseAccuracy) {
    Entity& unit = fighter();
    set(unit, ATTRIB_FA, 60);
    set(unit, ATTRIB_HP, 50, 50);
    const Handle<Item> gun = held(unit, weapon("Pistol", 0, {0, 80, 0, 0}, {0, 20, 0, 0}), body.rightHand);
    // 60 % skill times 80 % weapon accuracy gives 0.48 at full health. Kneeling multiplies that by
    // 1.15, giving 0.552, and health at 25 of 50 halves it to 0.24.
    EXPECT_NEAR(unit.getBaseAccuracy(gun, ATTACK_MODE_SNAP), 0.48f, 1e-6);
    WorldTestAccess::setKneeling(unit, true);
    EXPECT_NEAR(unit.getBaseAccuracy(gun, ATTACK_MODE_SNAP), 0.552f, 1e-6);
    WorldTestAccess::setKneeling(unit, false);
    set(unit, ATTRIB_HP, 25);
    EXPECT_NEAR(unit.getBaseAccuracy(gun, ATTACK_MODE_SNAP), 0.24f, 1e-6);
    set(unit, ATTRIB_HP, 50);

    // A wounded right arm counts for a one-handed gun only in its own hand; a leg always.
    auto& wounds = WorldTestAccess::wounds(unit);
    // Stops the test before the fixed indices 2 and 4 below could reach past the end.
    ASSERT_EQ(wounds.size(), 5u);
    wounds[2] = 1;
    // The wound brings 0.48 down to a tenth. Two wounds in the leg later give the same 0.048.
    EXPECT_NEAR(unit.getBaseAccuracy(gun, ATTACK_MODE_SNAP), 0.048f, 1e-6);
    const Handle<Item> left = held(unit, weapon("Pistol2", 0, {0, 80, 0, 0}, {0, 20, 0, 0}), body.leftHand);
    EXPECT_NEAR(unit.getBaseAccuracy(left, ATTACK_MODE_SNAP), 0.48f, 1e-6);
    wounds[2] = 0;
    wounds[4] = 2;
    EXPECT_NEAR(unit.getBaseAccuracy(left, ATTACK_MODE_SNAP), 0.048f, 1e-6);
    wounds[4] = 0;

    // A two-handed rifle with both hands full loses a fifth.
    Item* pistol = gun.get();
    // Frees the right hand for the rifle while the second pistol stays in the left, so the rifle
    // is first measured with both hands full: 0.48 x 0.8 = 0.384.
    pistol->removeFromSlot(0);
    const Handle<Item> rifle = held(unit, weapon("Rifle", 1, {0, 80, 0, 0}, {0, 35, 0, 0}), body.rightHand);
    EXPECT_NEAR(unit.getBaseAccuracy(rifle, ATTACK_MODE_SNAP), 0.48f * 0.8f, 1e-6);
    left->removeFromSlot(0);
    EXPECT_NEAR(unit.getBaseAccuracy(rifle, ATTACK_MODE_SNAP), 0.48f, 1e-6);
    // The wounded right arm counts for a two-handed weapon wherever it is held.
    wounds[2] = 1;
    EXPECT_NEAR(unit.getBaseAccuracy(rifle, ATTACK_MODE_SNAP), 0.048f, 1e-6);
}

TEST_F(CombatFiguresTest, ThrowsAndPrices) {
    Entity& unit = fighter();
    set(unit, ATTRIB_ST, 40);
    set(unit, ATTRIB_TA, 70);
    set(unit, ATTRIB_TU, 55, 55);
    const Handle<Item> light = held(unit, item("Can", ITEM_GE, 0, 2), body.rightHand);
    const Handle<Item> heavy = held(unit, item("Block", ITEM_GE, 0, 10), body.leftHand);
    EXPECT_EQ(unit.getThrowRange(light), 28);
    EXPECT_EQ(unit.getThrowRange(heavy), 10);
    // Fractions are dropped: a quarter of 55 TU is 13.75 and gives 13, and half of it, the price
    // of priming, is 27.5 and gives 27.
    EXPECT_EQ(unit.getThrowCost(), 13);
    EXPECT_EQ(unit.getPrimeCost(), 27);
    EXPECT_EQ(unit.getQuarterTU(), 13);
    EXPECT_NEAR(unit.getBaseThrowingAccuracy(light), 0.7f, 1e-6);
    // Kneeling does not change a throw.
    WorldTestAccess::setKneeling(unit, true);
    EXPECT_NEAR(unit.getBaseThrowingAccuracy(light), 0.7f, 1e-6);
}

TEST_F(CombatFiguresTest, ReactionWeaponChoices) {
    Entity& unit = fighter({0, 0, 0});
    const Handle<Entity> far = unitAt(them, {4, 0, 0});
    const Handle<Entity> near = unitAt(them, {1, 0, 0});
    set(unit, ATTRIB_TU, 50, 50);
    const Handle<Item> pistol = held(unit, weapon("Pistol", 0, {0, 60, 0, 0}, {0, 20, 0, 0}), body.rightHand);
    const Handle<Item> rifle = held(unit, weapon("Rifle", 0, {0, 60, 0, 0}, {0, 35, 0, 0}), body.leftHand);
    int mode = -1;
    // Both guns are equally accurate and affordable here, and the rifle is the choice until a last
    // used weapon is set. Then that weapon is preferred.
    EXPECT_EQ(unit.getReactionWeapon(far, &mode), rifle);
    EXPECT_EQ(mode, ATTACK_MODE_SNAP);
    unit.setLastWeapon(pistol);
    EXPECT_EQ(unit.getReactionWeapon(far, &mode), pistol);
    // Only what the unit can pay for: 12 TU buy the pistol (10), not the rifle (17).
    unit.setLastWeapon(Handle<Item>());
    set(unit, ATTRIB_TU, 12);
    EXPECT_EQ(unit.getReactionWeapon(far, &mode), pistol);
    set(unit, ATTRIB_TU, 4);
    // The maximum is still 50, so the pistol still costs 10. With 4 TU there is no weapon to react
    // with, and the result is a null handle.
    EXPECT_TRUE(unit.getReactionWeapon(far, &mode).isNull());

    // A melee-only weapon reacts against a neighbour only; a burst race bursts.
    set(unit, ATTRIB_TU, 50);
    pistol->removeFromSlot(0);
    rifle->removeFromSlot(0);
    const Handle<Item> knife = held(unit, weapon("Knife", 0, {70, 0, 0, 0}, {15, 0, 0, 0}), body.rightHand);
    EXPECT_TRUE(unit.getReactionWeapon(far, &mode).isNull());
    // The knife costs 15 % of 50 TU, so price is no obstacle in either call; only the distance, 4
    // cells against 1, decides.
    EXPECT_EQ(unit.getReactionWeapon(near, &mode), knife);
    EXPECT_EQ(mode, ATTACK_MODE_MELEE);
    ItemData* smg = weapon("Smg", 0, {0, 50, 40, 0}, {0, 20, 30, 0});
    smg->burstCount = IntRange(3, 3);
    const Handle<Item> burst = held(unit, smg, body.leftHand);
    // A snap shot with this gun would be cheaper and more accurate, 50 against 40, so the burst
    // comes from the race's preference.
    body.race->prefersBurst = true;
    EXPECT_EQ(unit.getReactionWeapon(far, &mode), burst);
    EXPECT_EQ(mode, ATTACK_MODE_BURST);
    // Out of reach: the range falls short of the distance.
    smg->range = 3;
    EXPECT_TRUE(unit.getReactionWeapon(far, &mode).isNull());
}

TEST_F(CombatFiguresTest, ReactionScoreAndHealth) {
    Entity& unit = fighter();
    set(unit, ATTRIB_RE, 60);
    set(unit, ATTRIB_TU, 30, 40);
    // Reactions are scaled by the share of TU left: 60 x 30 / 40 = 45.
    EXPECT_EQ(unit.getReactionScore(), 45);
    set(unit, ATTRIB_HP, 31, 100);
    // The border lies between 30 and 31 percent of full health: 31 gives 2 and 30 gives 1.
    EXPECT_EQ(unit.getHealthStatus(), 2);
    set(unit, ATTRIB_HP, 30);
    EXPECT_EQ(unit.getHealthStatus(), 1);
    set(unit, ATTRIB_HP, 90);
    EXPECT_EQ(unit.getHealthStatus(), 4);
    auto& wounds = WorldTestAccess::wounds(unit);
    wounds[0] = 1;
    // Wounds lower the status at unchanged health: at 90 of 100, one wound turns 4 into 3 and
    // three wounds turn it into 1.
    EXPECT_EQ(unit.getHealthStatus(), 3);
    wounds[0] = 3;
    EXPECT_EQ(unit.getHealthStatus(), 1);
}

// Used to divide by the maximum TU, which a unit may have at 0.
TEST_F(CombatFiguresTest, ReactionScoreWithoutMaximumTUIsZero) {
    Entity& unit = fighter();
    set(unit, ATTRIB_RE, 60);
    set(unit, ATTRIB_TU, 0, 0);
    EXPECT_EQ(unit.getReactionScore(), 0);
}

TEST_F(CombatFiguresTest, PsiChance) {
    Entity& unit = fighter({0, 0, 0});
    Entity& target = *unitAt(them, {3, 0, 0}, kind);
    set(unit, ATTRIB_PS, 50);
    set(unit, ATTRIB_PK, 50);
    set(target, ATTRIB_PS, 20);
    set(target, ATTRIB_PK, 10);
    // (50 x 50 / 50 + 45 - (20 + 2) - 3) x 25 / 14 in single precision: 70 gives 125 (a double
    // product of the rounded factor would give 124).
    EXPECT_EQ(unit.getPsiChance(target.getHandle(), 1), 125);
    // The result fits a sum of 50 in place of 70, which is 20 less than with 1 as second argument:
    // 50 x 25 / 14 = 89.3, cut to 89.
    EXPECT_EQ(unit.getPsiChance(target.getHandle(), 0), 89);
}
