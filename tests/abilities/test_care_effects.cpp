/*
 * Fires care effects through checkTriggers() with Alice as the actor and checks what they did to
 * Bob and what they reported. A test calls effect() to build an ability, fills in the fields of
 * the returned effect, then calls run(), which fires the ability built last. Results are read from
 * Bob's attributes, from the lists in hooks (calls, combat messages, sounds, spawns) and from the
 * log. The kit and body part chosen for a treatment travel in the global saTarget, which the
 * fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/body_data.h"
#include "data/name_tables.h"
#include "run_fixture.h"
#include "world/terrain/cell.h"
#include "world/trigger_context.h"

namespace {

/// Alice (1, 1, 0) treats, probes and frightens Bob (2, 1, 0), whose units have every value 50.
class CareEffectTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        body_.race->corpseItem = item("Body", ITEM_BO);
        zap = hooks.addSound("Zap");
        // The higher maximum leaves room above the units' value of 50: the painkiller rows set
        // morale to 100, and the stimulant must stop at 100 when it adds 30 to a stamina of 90.
        for (const Handle<Entity>& u : {alice, bob}) {
            u->setAttribMax(ATTRIB_MO, 100);
            u->setAttribMax(ATTRIB_EN, 100);
        }
        // saTarget outlives a single test, so it is reset here and again in TearDown(); a leftover
        // kit or body part would change what the next treatment names and heals.
        saTarget = SaTarget();
    }
    void TearDown() override {
        saTarget = SaTarget();
        RunTest::TearDown();
    }

    // Each call defines a new ability with one effect and makes it the one run() fires. Sound,
    // particle and message are filled in so that an effect which leaves one out shows up as an
    // empty list in hooks.
    SpecialAbilityEffect& effect(int type) {
        ability_ = define("Care", SA_TRIGGER_PROJ_HIT_OBJECT);
        SpecialAbilityEffect& e = addEffect(ability_, type);
        e.sound = zap;
        e.particle = 3;
        e.effectMessage = 40;
        return e;
    }
    // Passes on the result of checkTriggers(), which the tests read as whether the effect counted.
    // The target may be a unit, a prop, an item or just a cell position.
    bool run(EffectObjects o) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }
    // Asks for exactly one entry, so an effect applied twice fails as well. Tests that call run()
    // in a loop never clear the list themselves and rely on it starting anew with each run.
    bool performed(int type) const {
        return std::count(appliedEffectTypes.begin(), appliedEffectTypes.end(), type) == 1;
    }
    // Gives the first match, or an empty string if there was no such call. A test that looks for
    // the same call again has to clear hooks.calls first, or it finds the old one.
    std::string callStarting(const std::string& prefix) const {
        for (const std::string& c : hooks.calls)
            if (c.rfind(prefix, 0) == 0) return c;
        return "";
    }
    static Pos3D centre(Handle<Entity> u) {
        Pos3D c;
        u->getCenter(c);
        return c;
    }

    SpecialAbilityData* ability_ = nullptr;
    SoundData* zap = nullptr;
};

// The side is 2 x range + 3, and the left edge is the map corner plus the cell minus (range + 1),
// likewise for the top. Range 5 at cell (2, 3) with corner (10, 2) gives side 13, left 10 + 2 - 6
// = 6 and top 2 + 3 - 6 = -1.
TEST_F(CareEffectTest, ScannerOpensASquareOfTwiceTheRangePlusThreeCentredOnTheCell) {
    const struct {
        int range;
        Pos3D cell;
        Pos2D corner;
        std::string frame;  ///< left, top, width, height
    } rows[] = {{5, Pos3D(2, 3, 0), Pos2D(10, 2), "6 -1 13 13"},
                {0, Pos3D(0, 0, 1), Pos2D(0, 0), "-1 -1 3 3"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        hooks.calls.clear();
        hooks.combat.clear();
        hooks.mapCorner = row.corner;
        // Only the second number varies between the rows, and the size follows it; the first stays
        // 1 even for range 0.
        effect(SA_EFFECT_SCANNER).range = IntRange(1, row.range);
        EXPECT_TRUE(run({{}, {}, {}, &row.cell}));
        EXPECT_TRUE(performed(SA_EFFECT_SCANNER));
        EXPECT_EQ(callStarting("openScanner"), "openScanner " + toString(row.cell) + " " +
                                                   std::to_string(alice.getRaw()) + " frame " + row.frame);
        // The message carries a position in place of a unit or a name.
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat[0].t1, "") << "no cell name";
        EXPECT_EQ(hooks.combat[0].actor1, nullptr);
        EXPECT_EQ(hooks.combat[0].pos, row.cell);
        // spawns is not cleared between the rows, so the last entry is the one this row made.
        ASSERT_FALSE(hooks.spawns.empty());
        EXPECT_EQ(hooks.spawns.back().cell, row.cell);
    }
}

// The empty cell goes first and nothing is cleared in between, so the single combat message at the
// end also proves that the failed run posted none.
TEST_F(CareEffectTest, MindProbeOpensTheProfileOfItsTargetAndSkipsAnEmptyCell) {
    effect(SA_EFFECT_MIND_PROBE);
    const Pos3D empty(3, 3, 0);
    EXPECT_FALSE(run({{}, {}, {}, &empty}));
    EXPECT_EQ(callStarting("openProfile"), "");
    EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    EXPECT_EQ(callStarting("openProfile"), "openProfile " + std::to_string(bob.getRaw()));
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].actor1, bob.get());
}

TEST_F(CareEffectTest, OpenMedkitOnlyAnnouncesTheKitAndLeavesItsTypeForTheMapView) {
    Item& kit = holdItem(alice, "Medi-kit", body_.rightHand);
    saTarget.mediKit = kit.getHandle();
    effect(SA_EFFECT_OPEN_MEDKIT);
    EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    // The applied type must stay recorded although no window was opened, since the record is what
    // tells the map view to do it.
    EXPECT_TRUE(performed(SA_EFFECT_OPEN_MEDKIT));
    EXPECT_EQ(callStarting("openMedikit"), "") << "the map view opens the window";
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].t1, "Medi-kit");
    EXPECT_EQ(hooks.combat[0].t2, "");
    EXPECT_EQ(hooks.combat[0].actor1, alice.get());
    EXPECT_EQ(hooks.combat[0].actor2, bob.get());
    // The sound belongs at Alice's place even though Bob is the target.
    ASSERT_EQ(hooks.sounds.size(), 1u);
    EXPECT_EQ(hooks.sounds[0].pos, centre(alice)) << "the user's sound";
    // effect() sets particle 3, so an empty list means that this effect leaves the particle out.
    EXPECT_TRUE(hooks.spawns.empty()) << "no particle";
}

// The amount is the smaller of 100 - morale and 50 - health - painkillers taken. Health 30 with
// morale 40 gives min(60, 20) = 20. Health 40 with 25 taken gives min(60, -15) = -15, so morale
// drops to 25 and the count to 10: a negative amount is applied, not cut to 0.
TEST_F(CareEffectTest, PainkillerGivesTheSmallerOfMissingMoraleAndUntreatedHealth) {
    const struct {
        const char* name;
        int hp, taken, morale;
        int k;
    } rows[] = {{"unhurt, none taken", 50, 0, 40, 0},
                {"hurt", 30, 0, 40, 20},
                {"at full morale", 30, 0, 100, 0},
                {"taken beyond the health lacking", 40, 25, 40, -15}};
    effect(SA_EFFECT_MED_PAINKILLER);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bob->setAttribCurrent(ATTRIB_HP, row.hp);
        bob->setAttribCurrent(ATTRIB_MO, row.morale);
        // addPainkillers() takes a change, not a total, so the difference brings the count left by
        // the previous row to the one this row needs.
        bob->addPainkillers(row.taken - bob->getPainkillers());
        EXPECT_TRUE(run({bob, {}, {}, nullptr}));
        EXPECT_EQ(bob->getAttribCurrent(ATTRIB_MO), row.morale + row.k);
        EXPECT_EQ(bob->getPainkillers(), row.taken + row.k);
    }
}

// Stamina gains 30 up to the maximum of 100, so 90 ends at 100. Stun loses 20 but not below 0, so
// 5 ends at 0. A stun of 55 drops to 35, under the health of 50, and that wakes the unit within
// the same run.
TEST_F(CareEffectTest, StimulantRestoresStaminaClearsStunAndRevivesInTheSameEffect) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_MED_STIMULANT);
    e.staminaBoost = 30;
    e.recoverStun = 20;
    const struct {
        const char* name;
        int stamina, stun;
        bool knockedOut;
        int staminaAfter, stunAfter;
    } rows[] = {{"conscious, recovery beyond the stun", 10, 5, false, 40, 0},
                {"stamina capped", 90, 0, false, 100, 0},
                {"unconscious, stun falls below health", 10, 55, true, 40, 35}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bob->setAttribCurrent(ATTRIB_EN, row.stamina);
        bob->setStun(row.stun);
        // A fallen unit no longer occupies its cell. Checking this first gives the later test for
        // Bob in the cell its meaning: he must have been put back there.
        if (row.knockedOut) {
            bob->fallUnconscious();
            ASSERT_TRUE(bob->isUnconscious());
            ASSERT_EQ(cellMap.at(Pos3D(2, 1, 0))->getEntity().get(), nullptr);
        }
        // Bob is passed by handle, because a lookup by cell would not find him while he lies
        // unconscious.
        EXPECT_TRUE(run({bob, {}, {}, nullptr}));
        EXPECT_EQ(bob->getAttribCurrent(ATTRIB_EN), row.staminaAfter);
        EXPECT_EQ(bob->getStun(), row.stunAfter);
        EXPECT_FALSE(bob->isUnconscious());
        EXPECT_EQ(cellMap.at(Pos3D(2, 1, 0))->getEntity(), bob) << "standing again";
    }
}

// Woken with no room to rise, the unit was awake but lying without a cell: its side could pick it
// and walk it away from its body.
TEST_F(CareEffectTest, AStimulantWithNoRoomToRiseLeavesTheUnitDown) {
    // The stun would fall from 55 to 35, under the health of 50, so recovery alone would wake Bob;
    // the lack of room is what keeps him down.
    SpecialAbilityEffect& e = effect(SA_EFFECT_MED_STIMULANT);
    e.recoverStun = 20;
    bob->setStun(55);
    bob->fallUnconscious();
    // These are Bob's own cell and three of its direct neighbours; Alice at (1, 1, 0) already
    // fills the fourth.
    for (const Pos3D& p : {Pos3D(2, 1, 0), Pos3D(2, 0, 0), Pos3D(3, 1, 0), Pos3D(2, 2, 0)})
        newUnit(entity("Blocker", "Blocker", body_.race)).changePos(p, false);
    EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    EXPECT_TRUE(bob->isUnconscious());
    // Stun is held at the health value, 50, instead of 35. Left lower, it would no longer match a
    // unit that is still unconscious.
    EXPECT_EQ(bob->getStun(), bob->getAttribCurrent(ATTRIB_HP));
    EXPECT_TRUE(bob->getOccupied().empty());
    EXPECT_EQ(bob->getBodyItems().size(), 1u);
}

// Health goes from 40 by 15 to the maximum of 50, and 2 wounds less 3 stop at 0. A part that Bob
// does not have leaves his wounds at 2 and logs an error, yet health is still healed and the
// message still names the part.
TEST_F(CareEffectTest, HealClampsWoundsAtZeroAndHealsHealthEvenForAForeignBodyPart) {
    Item& kit = holdItem(alice, "Medi-kit", body_.rightHand);
    SpecialAbilityEffect& e = effect(SA_EFFECT_MED_HEAL);
    e.healHp = 15;
    e.healCritical = 3;
    // Index 1 is used for both the body part and the wounds, since the two lists run in the same
    // order.
    const BodyPartData* torso = bob->getBodyParts()[1];
    const BodyPartData* tentacle = bodyPart("Tentacle", {});
    const struct {
        const char* name;
        const BodyPartData* part;
        int woundsAfter;
        std::string error;
    } rows[] = {{"own part", torso, 0, ""},
                {"foreign part", tentacle, 2,
                 "Entity does not have specified bodypart (Tentacle) | Entity::healCritical()"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hooks.combat.clear();
        // Errors of earlier rows stay in the log, so each row compares against the count it
        // started with.
        const size_t errorsBefore = entriesAt(LOG_ERROR).size();
        saTarget.mediKit = kit.getHandle();
        // The run clears the chosen body part, as checked below, so each row has to choose again.
        saTarget.bodyPart = row.part;
        bob->setWounds(1, 2);
        bob->setAttribCurrent(ATTRIB_HP, 40);
        EXPECT_TRUE(run({bob, {}, {}, nullptr}));
        EXPECT_EQ(bob->getAttribCurrent(ATTRIB_HP), 50) << "capped at the maximum";
        EXPECT_EQ(bob->getWounds()[1], row.woundsAfter);
        EXPECT_EQ(saTarget.bodyPart, nullptr);
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat[0].t1, "Medi-kit");
        EXPECT_EQ(hooks.combat[0].t2, row.part->name);
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        if (row.error.empty()) {
            EXPECT_EQ(errors.size(), errorsBefore);
        } else {
            ASSERT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_EQ(errors.back(), row.error);
        }
    }
}

// A treatment whose medi-kit or body part nobody chose used to read through the empty choice.
TEST_F(CareEffectTest, TreatmentWithoutChosenKitOrBodyPartPostsWithoutNamesAndHealsHealthOnly) {
    // saTarget is left as SetUp() reset it, with no kit and no part. Health still rises from 30 to
    // 35, while the 2 wounds stay despite a healCritical of 3.
    SpecialAbilityEffect& e = effect(SA_EFFECT_MED_HEAL);
    e.healHp = 5;
    e.healCritical = 3;
    bob->setAttribCurrent(ATTRIB_HP, 30);
    bob->setWounds(0, 2);
    EXPECT_TRUE(run({bob, {}, {}, nullptr}));
    EXPECT_EQ(bob->getAttribCurrent(ATTRIB_HP), 35);
    EXPECT_EQ(bob->getWounds()[0], 2);
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].t1, "");
    EXPECT_EQ(hooks.combat[0].t2, "");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// With bravery 100 the attack takes 10 of the 50 morale; with bravery 10 it takes at least all 50
// and stops at 0. A failed roll leaves morale alone and posts no message, but run() still returns
// true and the particle and sound still appear on Bob.
TEST_F(CareEffectTest, PanicAttackCostsMoraleByBraveryAndAFailedRollStillShowsAndCounts) {
    effect(SA_EFFECT_PANIC_ATTACK);
    const struct {
        const char* name;
        int psionics;  ///< Alice's strength and skill: 100 always wins, 0 never
        int bravery;
        int moraleAfter;
    } rows[] = {{"brave", 100, 100, 40}, {"timid, never below 0", 100, 10, 0}, {"failed roll", 0, 10, 50}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hooks.combat.clear();
        hooks.sounds.clear();
        hooks.spawns.clear();
        alice->setAttribCurrent(ATTRIB_PS, row.psionics);
        alice->setAttribCurrent(ATTRIB_PK, row.psionics);
        bob->setAttribCurrent(ATTRIB_PS, 50);
        bob->setAttribCurrent(ATTRIB_PK, 50);
        bob->setAttribCurrent(ATTRIB_BR, row.bravery);
        // The row before may have lowered the morale, so it is set back to 50 each time.
        bob->setAttribCurrent(ATTRIB_MO, 50);
        EXPECT_TRUE(run({bob, {}, {}, nullptr}));
        EXPECT_TRUE(performed(SA_EFFECT_PANIC_ATTACK));
        EXPECT_EQ(bob->getAttribCurrent(ATTRIB_MO), row.moraleAfter);
        const bool won = row.psionics > 0;
        ASSERT_EQ(hooks.combat.size(), won ? 1u : 0u);
        if (won) {
            EXPECT_EQ(hooks.combat[0].actor1, bob.get());
        }
        ASSERT_EQ(hooks.spawns.size(), 1u);
        EXPECT_EQ(hooks.spawns[0].cell, Pos3D(2, 1, 0));
        ASSERT_EQ(hooks.sounds.size(), 1u);
        EXPECT_EQ(hooks.sounds[0].pos, centre(bob));
    }
}

// The contest of a faction switch (kind 0) and a panic attack (kind 1) is the unit's psionic
// chance against the other.
TEST_F(CareEffectTest, ContestChanceWeighsPsionicsAndDistance) {
    // (50 x 50 / 50 + base - (50 + 50 / 5) - 1) x 25 / 14, the units one cell apart.
    for (const Handle<Entity>& u : {alice, bob}) {
        u->setAttribCurrent(ATTRIB_PS, 50);
        u->setAttribCurrent(ATTRIB_PK, 50);
    }
    // The expected values fit a base of 25 for kind 0 and 45 for kind 1: (50 + 25 - 60 - 1) x 25 /
    // 14 = 25, and 34 x 25 / 14 = 60.7, cut to 60.
    EXPECT_EQ(alice->getPsiChance(bob, 0), 25);
    EXPECT_EQ(alice->getPsiChance(bob, 1), 60);
}

}  // namespace
