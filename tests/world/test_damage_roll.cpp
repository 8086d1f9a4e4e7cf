/*
 * Pins the damage arithmetic to fixed numbers. minDamage() and maxDamage() give the bounds for a
 * base, damage type, table row and percent, and rollDamage() draws a value between them. Single
 * cases fix the rounding and the ranges per row, then a long seeded run holds every draw against
 * the two bounds. The last test turns to getItemDamage(), where a melee value below zero selects a
 * formula.
 */
#include "unit_records.h"
#include "world/combat/damage_roll.h"

class DamageRollTest : public UnitTest {};

// The base is scaled and truncated before the caller's percent: 9 × 150 / 100 = 13, then
// 13 × 90 / 100 = 11, where 9 × 150 × 90 / 10000 in one step would give 12.
TEST_F(DamageRollTest, TruncatesAfterEachStep) {
    EXPECT_EQ(maxDamage(9, DAMAGE_HE, DAMAGE_ROLL_UNIT, 90), 11);
    EXPECT_EQ(9 * 150 * 90 / 10000, 12);
    // The seed makes the first draw from 0 to 200 come out as 150, so the AP roll takes the same
    // two truncating steps as the HE maximum above and also ends at 11.
    seedForFirstDraw(0, 200, 150);
    EXPECT_EQ(rollDamage(9, DAMAGE_AP, DAMAGE_ROLL_UNIT, 90), 11);
}

TEST_F(DamageRollTest, RangesByContext) {
    // The table's percentages show in the bounds: a base of 10 with 5 to 15 means 50 to 150
    // percent. The caller's percent comes on top, so SM on an object gives 50 × 100 / 100 = 50,
    // then 50 × 80 / 100 = 40.
    const struct {
        int base, type, row, percent, min, max;
        const char* what;
    } cases[] = {
        {10, DAMAGE_HE, DAMAGE_ROLL_UNIT, 100, 5, 15, "HE on a unit"},
        {10, DAMAGE_AP, DAMAGE_ROLL_UNIT, 100, 0, 20, "AP on a unit"},
        {50, DAMAGE_SM, DAMAGE_ROLL_UNIT, 100, 0, 0, "smoke never hurts a unit here"},
        {50, DAMAGE_ST, DAMAGE_ROLL_OBJECT, 100, 0, 0, "ST on row 1"},
        {50, DAMAGE_SM, DAMAGE_ROLL_OBJECT, 80, 40, 40, "SM on an object at 100 percent"},
        {30, DAMAGE_AP, DAMAGE_ROLL_GROUND_ITEM, 100, 0, 0, "only HE reaches lying items"},
        {30, DAMAGE_HE, DAMAGE_ROLL_GROUND_ITEM, 100, 30, 30, "HE on lying items"},
        {7, DAMAGE_NA, DAMAGE_ROLL_FIXED, 100, 7, 7, "fixed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(minDamage(c.base, c.type, c.row, c.percent), c.min) << c.what;
        EXPECT_EQ(maxDamage(c.base, c.type, c.row, c.percent), c.max) << c.what;
    }
}

TEST_F(DamageRollTest, RollsStayWithinTheirBoundsOverAMillionDraws) {
    randomGen.seed(77);
    // Small bases matter because they truncate to zero: 1 × 50 / 100 is 0 in the bounds and has to
    // be 0 in the roll too.
    const int bases[] = {0, 1, 9, 10, 37, 250};
    const int percents[] = {0, 50, 90, 100, 150};
    int draws = 0;
    while (draws < 1000000) {
        // The loop ends before the blast loss row, which rollDamage() refuses. The draw count is
        // tested only between full sweeps, so the last sweep is always finished.
        for (int row = 0; row < DAMAGE_ROLL_BLAST_LOSS; ++row)
            for (int type = 0; type < DAMAGE_TYPE_COUNT; ++type)
                for (int base : bases)
                    for (int percent : percents) {
                        const int r = rollDamage(base, type, row, percent);
                        ASSERT_GE(r, minDamage(base, type, row, percent)) << row << " " << type;
                        ASSERT_LE(r, maxDamage(base, type, row, percent)) << row << " " << type;
                        ++draws;
                    }
    }
}

TEST_F(DamageRollTest, RowOutsideTheRollsIsRefused) {
    EXPECT_EQ(rollDamage(10, DAMAGE_AP, DAMAGE_ROLL_BLAST_LOSS, 100), 0);
    // DAMAGE_TYPE_COUNT is one past the last type. The entry checked next comes from this call,
    // not from the refused row before it.
    EXPECT_EQ(maxDamage(10, DAMAGE_TYPE_COUNT, DAMAGE_ROLL_UNIT, 100), 0);
    EXPECT_EQ(lastEntry(), "No damage roll for row 0, damage type 14 | maxDamage()");
}

TEST_F(DamageRollTest, BlastLossRow) {
    // The row is read straight from the table, since the roll functions do not serve it.
    EXPECT_EQ(damageRollTable[DAMAGE_ROLL_BLAST_LOSS][DAMAGE_IN].max, 4);
    EXPECT_EQ(damageRollTable[DAMAGE_ROLL_BLAST_LOSS][DAMAGE_SM].min, 2);
    EXPECT_EQ(damageRollTable[DAMAGE_ROLL_BLAST_LOSS][DAMAGE_SP].max, 10);
}

TEST_F(DamageRollTest, MeleeDamageFromStrengthAndWeight) {
    Biped b = biped();
    EntityData* strong = entity("Strong", "Strong", b.race);
    // Equal ends leave one possible strength, so the expected values are exact.
    strong->attributes[ATTRIB_ST] = IntRange(42, 42);
    Handle<Entity> attacker = WorldFactories::createEntity(strong);
    ItemData* club = item("Club", ITEM_WE, -1, 9);
    club->damage = 33;
    const struct {
        int melee;
        Handle<Entity> attacker;
        int expected;
    } cases[] = {
        {-1, attacker, 12},         // 9 / 2 + 42 / 5
        {-2, attacker, 42},         // the attacker's strength
        {-1, Handle<Entity>(), 0},  // no attacker, nothing to add
        {-2, Handle<Entity>(), 0}, {25, Handle<Entity>(), 25},
    };
    for (const auto& c : cases) {
        club->meleeDamage = c.melee;
        EXPECT_EQ(getItemDamage(*club, c.attacker, false), c.expected) << c.melee;
        // With the last argument true, the item's own damage is returned, whatever its melee value
        // is.
        EXPECT_EQ(getItemDamage(*club, c.attacker, true), 33);
    }
}
