/*
 * Fires projectiles through an ability's effects and checks what reaches the particle hooks:
 * whether a shot starts, where it starts and lands, and what it carries. Each test rebuilds the
 * single effect of one shared ability, triggers it with Alice as the actor, and reads the spawns
 * and combat messages that the fake hooks recorded. Those records pile up until cleared, so tests
 * that count them clear them between shots. Landing cells are random, so they are checked by
 * bounds over many shots, or by replaying the generator from a known seed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "run_fixture.h"
#include "toolkit/random.h"
#include "world/combat/particle_special_data.h"

namespace {

/// A 12 x 12 x 2 floor: Alice at (1, 1, 0) fires "Mortar" shells, Bob stands at (9, 9, 0).
class ProjectileEffectTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        const std::string row(12, '.');
        // Two levels, both fully floored, which gives rain a top level at z = 1 to start from. The
        // units are placed only once the map exists.
        map_->build({std::vector<std::string>(12, row), std::vector<std::string>(12, row)});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(9, 9, 0), false);
        shell = item("Mortar", ITEM_GE);
        shell->projectileParticle = 7;
        ability_ = define("Barrage", SA_TRIGGER_PROJ_HIT_OBJECT);
    }

    // Leaves the ability with exactly one effect. The returned reference is good until the next
    // call, which clears the list that owns it.
    SpecialAbilityEffect& effect(int type, int baseHit = 100, int range = 0) {
        ability_->effects.clear();
        SpecialAbilityEffect& e = addEffect(ability_, type);
        e.item = shell;
        e.baseHit = baseHit;
        e.range = IntRange(0, range);
        return e;
    }
    // Builds a new list on each call, so no state of an earlier trigger carries over. The result
    // tells whether the ability counted as having run.
    bool run(EffectObjects o) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }
    /// Fires once at the position; the projectile spawned, null when none.
    FakeHooks::ParticleSpawn* fireAt(const Pos3D& at) {
        // Clearing first means that the last spawn can only come from this shot. The returned
        // pointer goes stale with the next call.
        hooks.spawns.clear();
        run({{}, {}, {}, &at});
        return hooks.spawns.empty() ? nullptr : &hooks.spawns.back();
    }

    ItemData* shell = nullptr;
    SpecialAbilityData* ability_ = nullptr;
};

// Chances of 100 and 0 leave nothing to luck, so each of the 50 tries must agree. A failure shows
// altText and a success effectMessage; either way there is exactly one message.
TEST_F(ProjectileEffectTest, FailureChanceDecidesWhetherAnythingFires) {
    for (const int fail : {100, 0}) {
        SCOPED_TRACE(fail);
        SpecialAbilityEffect& e = effect(SA_EFFECT_PROJ_RAIN);
        e.failPercent = fail;
        e.altText = 55;
        e.effectMessage = 56;
        for (int i = 0; i < 50; ++i) {
            hooks.combat.clear();
            hooks.spawns.clear();
            const Pos3D at(5, 5, 0);
            EXPECT_EQ(run({{}, {}, {}, &at}), fail == 0) << "counts only when it fires";
            ASSERT_EQ(hooks.spawns.size(), fail == 0 ? 1u : 0u);
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, fail == 0 ? 56 : 55);
            EXPECT_EQ(hooks.combat[0].t1, "Barrage");
            EXPECT_EQ(hooks.combat[0].actor1, alice.get());
        }
    }
}

// A sure miss scatters up to range + 1 cells on each axis and must stay on the map. From (1, 1)
// with range 2 an offset of -3 would give -2, so such draws cannot be allowed to stand.
TEST_F(ProjectileEffectTest, RainFallsStraightDownOnOrBesideTheTarget) {
    const struct {
        const char* name;
        int baseHit, range;
        Pos3D target;
    } rows[] = {{"sure hit", 100, 3, Pos3D(5, 5, 0)},
                {"sure miss by the map's corner", 0, 2, Pos3D(1, 1, 0)},
                {"sure miss, no reach", 0, 0, Pos3D(5, 5, 0)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        effect(SA_EFFECT_PROJ_RAIN, row.baseHit, row.range);
        std::set<std::pair<int, int>> offsets;
        for (int i = 0; i < 10000; ++i) {
            const FakeHooks::ParticleSpawn* shot = fireAt(row.target);
            ASSERT_NE(shot, nullptr);
            ASSERT_TRUE(shot->hasEnd);
            const Pos3D end = shot->endCell;
            ASSERT_TRUE(cellMap.inBounds(end));
            // The start shares x and y with the landing cell, not with the target, so even a
            // missed shot falls vertically.
            EXPECT_EQ(shot->cell, Pos3D(end.x, end.y, 1)) << "from the top level";
            EXPECT_EQ(shot->sub, Pos3D(4, 4, 8));
            EXPECT_EQ(shot->endSub, Pos3D(4, 4, 0));
            EXPECT_EQ(end.z, row.target.z);
            const int dx = end.x - row.target.x, dy = end.y - row.target.y;
            ASSERT_LE(std::abs(dx), row.range + 1);
            ASSERT_LE(std::abs(dy), row.range + 1);
            offsets.insert({dx, dy});
        }
        const bool hits = row.baseHit == 100;
        EXPECT_EQ(offsets.count({0, 0}), hits ? 1u : 0u);
        if (hits) {
            EXPECT_EQ(offsets.size(), 1u);
        }
        if (row.range == 0 && !hits) {
            // Range 0 still leaves a reach of 1, and only the four straight neighbours are
            // allowed. The whole set must turn up, which is why so many shots are fired.
            EXPECT_EQ(offsets, (std::set<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}));
        }
    }
}

// A missed rain on a target with no map cell in reach used to draw offsets for ever.
TEST_F(ProjectileEffectTest, RainOnATargetWithNoCellInReachLandsOnIt) {
    // With a reach of 1 the offsets give 19 to 21 on each axis, all past the last index, 11.
    effect(SA_EFFECT_PROJ_RAIN, 0, 0);
    const Pos3D beyond(20, 20, 0);
    const FakeHooks::ParticleSpawn* shot = fireAt(beyond);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->endCell, beyond);
}

// A missed rain drew one distance and its sign, then the other distance and its sign; both
// distances are drawn first, then the two signs.
TEST_F(ProjectileEffectTest, RainMissDrawsBothDistancesBeforeEitherSign) {
    effect(SA_EFFECT_PROJ_RAIN, 0, 3);
    // Reach n = 4: one draw of 0 .. 14 over the weights 5, 4, 3, 2, 1 gives the distance.
    const auto distanceOf = [](int r) {
        int k = 0;
        // Counts the running totals that r has reached: 0 to 4 gives 0, 5 to 8 gives 1, 9 to 11
        // gives 2, 12 and 13 give 3, and 14 gives 4. A draw of 10 passes 5 and 9, so the distance
        // is 2.
        for (const int end : {5, 9, 12, 14}) k += r >= end;
        return k;
    };
    // Far enough from the edges that the full reach of 4 stays between 1 and 9, so the map's
    // border never forces another draw.
    const Pos3D target(5, 5, 0);
    int compared = 0;
    for (int seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        // The stream the effect meets: the failure roll, the hit roll, then the offset's draws.
        randomGen.seed(seed);
        // These two results are thrown away; the calls only move the generator past the rolls made
        // before the offset.
        randomGen.percent(0);
        randomGen.percent(0);
        // Declarators in one declaration are evaluated from left to right, so x is surely drawn
        // before y. Passing both calls as function arguments would not promise that order.
        const int rx = randomGen.randInt(0, 14), ry = randomGen.randInt(0, 14);
        const bool negativeX = randomGen.randInt(0, 1) == 1, negativeY = randomGen.randInt(0, 1) == 1;
        const int dx = distanceOf(rx), dy = distanceOf(ry);
        // An offset along an axis or none at all draws again: only a first draw that stands is
        // checked.
        if (dx == 0 || dy == 0) continue;
        // The draws above have moved the generator on, so it is put back to the same seed before
        // the real shot.
        randomGen.seed(seed);
        const FakeHooks::ParticleSpawn* shot = fireAt(target);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->endCell,
                  Pos3D(target.x + (negativeX ? -dx : dx), target.y + (negativeY ? -dy : dy), 0));
        ++compared;
    }
    // Keeps the test from passing on skipped seeds alone. Each distance is nonzero in 10 of 15
    // draws, so about 4/9 of the 200 seeds, some 89, should be compared.
    EXPECT_GT(compared, 50);
}

TEST_F(ProjectileEffectTest, ShotFromTheActorMissesAroundTheTargetAndTheActorFacesWhereItLands) {
    for (const int baseHit : {100, 0}) {
        SCOPED_TRACE(baseHit);
        effect(SA_EFFECT_PROJ_SHOOT, baseHit);
        int missed = 0;
        for (int i = 0; i < 200; ++i) {
            // Puts the facing back before each shot, so the direction checked below comes from
            // this shot and not the one before.
            alice->changeFacing(4, true, true, true);
            hooks.spawns.clear();
            ASSERT_TRUE(run({bob, {}, {}, nullptr})) << "a shot counts, hit or miss";
            ASSERT_EQ(hooks.spawns.size(), 1u);
            const FakeHooks::ParticleSpawn& shot = hooks.spawns[0];
            EXPECT_EQ(shot.cell, Pos3D(1, 1, 0));
            EXPECT_EQ(shot.sub, alice->getEyeOffset());
            ASSERT_NE(shot.data, nullptr);
            EXPECT_EQ(shot.data->shooter, alice);
            EXPECT_EQ(shot.data->attackMode, 6);
            EXPECT_EQ(shot.data->shotData, shell);
            const Pos3D end = shot.endCell;
            if (end != Pos3D(9, 9, 0)) ++missed;
            // Twelve cells away the scatter reaches 12 x 0.25 + 1 cells around the target.
            EXPECT_LE(std::abs(end.x - 9), 4) << "around the target";
            EXPECT_LE(std::abs(end.y - 9), 4) << "around the target";
            // The nearest corner of the scatter is (5, 5), four diagonal steps from the shooter.
            // At one and a half per diagonal that is 6, the same measure that puts the target
            // twelve away.
            EXPECT_GE(distance(Pos2D(end.x, end.y), Pos2D(1, 1)), 6) << "not around the shooter";
            const int facing = alice->getFacing();
            // Turning towards the landing cell must change nothing, which shows the effect had
            // already turned her there without working out the direction by hand.
            alice->faceTowards(Pos2D(end.x, end.y), true, true, true);
            EXPECT_EQ(alice->getFacing(), facing) << "already faces where it lands";
        }
        // A sure miss may not land on the target's own cell even once.
        EXPECT_EQ(missed, baseHit == 100 ? 0 : 200);
    }
}

// The shell's abilities travel with the projectile as a list of their own, which is null when the
// shell has none. Nothing consumes it here, so the test triggers the hit by hand.
TEST_F(ProjectileEffectTest, ProjectileCarriesTheAbilitiesOfItsItemToTheUnitItHits) {
    SpecialAbilityData* spores = define("Spores", SA_TRIGGER_PROJ_HIT_ENT);
    addEffect(spores, SA_EFFECT_SCORE);
    record(SA_EFFECT_SCORE);
    for (const bool carries : {false, true}) {
        SCOPED_TRACE(carries);
        shell->specialAbilities.clear();
        if (carries) shell->specialAbilities.push_back(spores);
        effect(SA_EFFECT_PROJ_SHOOT, 100);
        ran.clear();
        ASSERT_TRUE(run({bob, {}, {}, nullptr}));
        ASSERT_EQ(hooks.spawns.size(), 1u);
        // Refers into the recorded spawn, so it must not be used once the spawns are cleared.
        std::unique_ptr<TriggeredAbilityList>& carried = hooks.spawns[0].data->abilities;
        ASSERT_EQ(carried != nullptr, carries);
        EXPECT_TRUE(ran.empty()) << "nothing runs before the hit";
        if (carries) {
            ASSERT_EQ(carried->size(), 1u);
            // The carried ability is announced under the item's name, not as "Spores".
            EXPECT_EQ((*carried)[0]->messageText, "Mortar");
            checkTriggers(*carried, SA_TRIGGER_PROJ_HIT_ENT, bob, {}, {}, nullptr);
            ASSERT_EQ(ran.size(), 1u);
            EXPECT_EQ(ran[0].objects.entity, bob);
            // The shooter stays the actor when the carried ability runs, while the unit hit is its
            // object.
            EXPECT_EQ(ran[0].actor, alice);
        }
        EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
        // The projectile's end frees what it carried, hit or not.
        hooks.spawns.clear();
    }
}

}  // namespace
