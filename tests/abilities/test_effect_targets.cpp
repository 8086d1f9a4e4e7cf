/*
 * Checks which unit, prop, cell and items an ability effect acts on, how a unit is announced,
 * where a spawned unit is fitted and whom it follows. The target tests hand an EffectObjects of
 * entity, prop, item and position to the finders and compare the results with a fixed scene. The
 * fitting tests stand on the same scene: saFitEntity() takes a wished position and overwrites it
 * with the origin it settled on. The tables run their rows against one world, so a unit removed by
 * one row stays removed for the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "abilities/effects/effect_targets.h"
#include "data/entity_data.h"
#include "run_fixture.h"
#include "world/ai/entity_ai.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// A 6 x 6 x 2 floor. Alice stands on a rug at (1, 1, 0), Bob at (2, 1, 0) over a gem and a
/// coin; a 3 x 3 ogre covers (3..5, 3..5, 0) with a crate under its centre (4, 4, 0); an
/// unconscious grey lies as its body on a pod at (0, 3, 0).
class TargetTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The letters must be defined before build() below reads them from the map rows.
        map_->define('R', map_->floor, &addTestPropType("Rug", 'R', map_->stone));
        map_->define('C', map_->floor, &addTestPropType("Crate", 'C', map_->stone));
        map_->define('P', map_->floor, &addTestPropType("Pod", 'P', map_->stone));
        // The first list is level 0, the second level 1. A string's index is y and a character's
        // index is x, so the C in string 4, column 4 puts the crate at (4, 4, 0).
        map_->build({{"......", ".R....", "......", "P.....", "....C.", "......"},
                     {"......", "......", "......", "......", "......", "......"}});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
        // The race is 3 cells wide, so from the origin (3, 3, 0) its centre is one cell further on
        // both axes. The crate lies under the centre and not the origin, which lets a test tell
        // the two apart.
        ogre = newUnit(entity("Ogre", "Ogre", race("Ogre", 3, 9, 0, {}))).getHandle();
        ogre->changePos(Pos3D(3, 3, 0), false);
        grey = newUnit(entity("Grey", "Grey", body_.race)).getHandle();
        // No changePos() follows for the grey: with this stun it counts as unconscious, and its
        // place has to come from the body item.
        grey->setStun(999);
        Item& body = newItem(item("GreyBody", ITEM_BO));
        EXPECT_TRUE(body.moveToCell(Pos3D(0, 3, 0), 0, -1));
        // The link is made in both directions: the body names its unit, and the unit lists its
        // body.
        WorldTestAccess::attach(body, grey);
        WorldTestAccess::bodyItems(*grey.get()).push_back(body.getHandle());
        gem = layItem("Gem", Pos3D(2, 1, 0)).getHandle();
        coin = layItem("Coin", Pos3D(2, 1, 0)).getHandle();
    }

    static Handle<Prop> propAt(int x, int y) { return cellMap.at(x, y, 0)->getProp(); }

    Handle<Entity> ogre, grey;
    Handle<Item> gem, coin;
};

TEST_F(TargetTest, TargetsAreFoundInTheirKindsOrder) {
    // The corner holds neither unit nor prop, so a finder that answers with Alice or the rug
    // cannot have used the position.
    const Pos3D corner(3, 0, 0), aliceCell(1, 1, 0);
    const Handle<Prop> rug = propAt(1, 1), crate = propAt(4, 4), pod = propAt(0, 3);
    // The objects are listed as entity, prop, item, position; the last three columns are what each
    // finder should return for them. The rows keep pointers to corner and aliceCell, which
    // therefore have to outlive the table.
    const struct {
        const char* name;
        EffectObjects objects;
        Handle<Entity> entity;
        Handle<Prop> prop;
        Pos3D cell;
    } rows[] = {
        {"entity and position: cells take the position", {alice, {}, {}, &corner}, alice, rug, corner},
        {"prop alone", {{}, rug, {}, nullptr}, alice, rug, aliceCell},
        {"item alone", {{}, {}, gem, nullptr}, bob, {}, Pos3D(2, 1, 0)},
        {"position alone", {{}, {}, {}, &aliceCell}, alice, rug, aliceCell},
        {"nothing: the map's first cell", {{}, {}, {}, nullptr}, {}, {}, Pos3D(0, 0, 0)},
        {"a large unit's centre decides", {ogre, {}, {}, nullptr}, ogre, crate, Pos3D(4, 4, 0)},
        {"an unconscious unit lies at its body", {grey, {}, {}, nullptr}, grey, pod, Pos3D(0, 3, 0)},
        {"prop before item", {{}, rug, gem, nullptr}, alice, rug, aliceCell},
        {"props: entity before item", {alice, {}, gem, nullptr}, alice, rug, aliceCell},
    };
    // All three finders get the same objects, since their priorities differ: in the first row the
    // prop is found through Alice's cell while the cell comes from the position.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findEntityTarget(row.objects), row.entity);
        EXPECT_EQ(findPropTarget(row.objects), row.prop);
        const Cell* cell = findCellTarget(row.objects);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getPos(), row.cell);
    }
}

TEST_F(TargetTest, ItemConditionsNarrowTheItemTargets) {
    SpecialAbilityData* a = define("Shine", SA_TRIGGER_MOVE_ON_CELL);
    // The first effect accepts only the coin, the second has no item condition; both look at Bob's
    // cell, where a gem and a coin lie.
    SpecialAbilityEffect& picky = addEffect(a, SA_EFFECT_MOD_ITEM);
    addItemCondition(picky, "Coin");
    const SpecialAbilityEffect& plain = addEffect(a, SA_EFFECT_MOD_ITEM);
    const Pos3D under(2, 1, 0);
    const EffectObjects objects{{}, {}, {}, &under};
    ConditionItemTargets picked, none;
    ASSERT_TRUE(checkEffectConditions(picky, objects, picked));
    ASSERT_TRUE(checkEffectConditions(plain, objects, none));
    EXPECT_THAT(findItemTargets(objects, picked), ElementsAre(coin));
    // With no item condition nothing was picked, and the search falls back to the whole cell: gem
    // and coin, 2 items.
    EXPECT_EQ(findItemTargets(objects, none).size(), 2u);
    // An item destroyed since the conditions picked it is left out.
    coin->destroy();
    // The result is empty although the gem still lies there: a pick that has gone stale does not
    // fall back to the whole cell.
    EXPECT_THAT(findItemTargets(objects, picked), IsEmpty());
}

TEST_F(TargetTest, AnnouncingAUnitShowsItsMessageParticleAndSound) {
    SpecialAbilityData* a = define("Glow", SA_TRIGGER_MOVE);
    SpecialAbilityEffect& e = addEffect(a, SA_EFFECT_MOD_ENT);
    e.effectMessage = 12;
    e.particle = 2;
    e.sound = hooks.addSound("hum");
    // Drops whatever building the scene recorded, so that the exact list below holds the
    // announcement's calls alone.
    hooks.calls.clear();
    announceEntityTarget(e, *alice.get());
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, 12);
    EXPECT_EQ(hooks.combat[0].actor1, alice.get());
    EXPECT_THAT(hooks.calls, ElementsAre("spawnBattleParticle 2 (1,1,0)", "setZView 0"));
    ASSERT_EQ(hooks.sounds.size(), 1u);
    EXPECT_EQ(hooks.sounds[0].pos, Pos3D(1, 1, 0));
    // Several cells: one particle each, from the last; a target moves with each cell.
    hooks.calls.clear();
    // The target is shifted by each cell's offset from the first one: (4,3,0) is (1,0,0) away from
    // (3,3,0), so its particle flies to (1,0,1). The view goes to the level of the cell, 0, not to
    // the target's level 1.
    const Pos3D target(0, 0, 1);
    EXPECT_TRUE(saSpawnParticles(2, {Pos3D(3, 3, 0), Pos3D(4, 3, 0)}, &target));
    EXPECT_THAT(hooks.calls, ElementsAre("spawnBattleParticle 2 (4,3,0) -> (1,0,1)", "setZView 0",
                                         "spawnBattleParticle 2 (3,3,0) -> (0,0,1)", "setZView 0"));
    // A negative particle index means there is nothing to spawn, which is reported as false.
    EXPECT_FALSE(saSpawnParticles(-1, {Pos3D(3, 3, 0)}, nullptr));
}

// ---- Fitting a unit.

class FitTest : public TargetTest {
protected:
    /// An effect whose ENTITY is of the race, with the CONSTRICTED handling.
    SpecialAbilityEffect& fitting(const RaceData* r, int constricted) {
        // Each call defines a further ability, so a row's handling does not touch the effect of an
        // earlier row.
        SpecialAbilityData* a = define("Fit", SA_TRIGGER_MOVE);
        SpecialAbilityEffect& e = addEffect(a, SA_EFFECT_SPAWN_ENT);
        e.entity = entity("Spawn", "Spawn", r);
        e.constricted = constricted;
        return e;
    }
};

TEST_F(FitTest, TheCheapestOriginNearestFirst) {
    SpecialAbilityEffect& e = fitting(body_.race, SA_CONSTRICTED_FAIL);
    // A free cell is kept as it is.
    Pos3D at(2, 4, 0);
    EXPECT_TRUE(saFitEntity(e, Handle<Entity>(), at));
    EXPECT_EQ(at, Pos3D(2, 4, 0));
    // Bob's own cell does not count against him; Alice's does.
    at = Pos3D(2, 1, 0);
    EXPECT_TRUE(saFitEntity(e, bob, at));
    EXPECT_EQ(at, Pos3D(2, 1, 0));
    at = Pos3D(1, 1, 0);
    EXPECT_TRUE(saFitEntity(e, Handle<Entity>(), at));
    // Both cells are one step from Alice and equally near, so either is right; the diagonal (0, 0,
    // 0) would be a worse choice.
    EXPECT_THAT(at, AnyOf(Pos3D(0, 1, 0), Pos3D(1, 0, 0)));
}

TEST_F(FitTest, ConstrictedHandling) {
    // Every candidate around (1, 1, 0) holds a unit.
    for (const Pos3D p : {Pos3D(0, 0, 0), Pos3D(0, 1, 0), Pos3D(1, 0, 0)})
        newUnit(entity("Crowd", "Crowd", body_.race)).changePos(p, false);
    // CLEAR has to come last: it removes Alice, and the rows before it need her in the way. Units
    // in the way defeat EXPAND and DIE just as they defeat FAIL, with message 85 and nobody
    // removed.
    const struct {
        int constricted;
        bool fits;
        int message;
        bool aliceRemoved, bobRemoved;
    } rows[] = {
        {SA_CONSTRICTED_EXPAND, false, 85, false, false},
        {SA_CONSTRICTED_FAIL, false, 85, false, false},
        {SA_CONSTRICTED_DIE, false, 85, false, false},
        {SA_CONSTRICTED_CLEAR, true, -1, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(saEntityConstrictedHandlingTypeNames[row.constricted]);
        hooks.combat.clear();
        Pos3D at(1, 1, 0);
        EXPECT_EQ(saFitEntity(fitting(body_.race, row.constricted), bob, at), row.fits);
        if (row.message >= 0) {
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, row.message);
            EXPECT_EQ(hooks.combat[0].actor1, bob.get());
        }
        // A handle yields null once its unit is gone. Bob survives even CLEAR, as he is the one
        // being fitted.
        EXPECT_EQ(alice.get() == nullptr, row.aliceRemoved);
        EXPECT_EQ(bob.get() == nullptr, row.bobRemoved);
    }
}

TEST_F(FitTest, BlockedSpotsByConstrictedHandling) {
    // Pillars that cannot be destroyed on every candidate around (5, 0, 1).
    PropData& pillar = addTestPropType("Pillar", 'I', map_->stone);
    pillar.passable = false;
    pillar.integrity = -1;
    // Each row gets its pillars anew: clearing the spot crushes them.
    auto raisePillars = [&] {
        for (const Pos3D p : {Pos3D(4, 0, 1), Pos3D(5, 0, 1), Pos3D(4, 1, 1), Pos3D(5, 1, 1)}) {
            // Pillars left standing by the last row are kept; only emptied cells get a new one.
            if (cellMap.at(p)->getProp().notNull()) continue;
            const Handle<Prop> h = WorldFactories::createProp(&pillar);
            // The prop's own position and the cell's handle are separate records and have to
            // agree.
            h->setPos(p.x, p.y, p.z);
            cellMap.at(p)->setProp(h);
        }
    };
    const Handle<Entity> dan = newUnit(entity("Dan", "Dan", body_.race)).getHandle();
    dan->changePos(Pos3D(0, 5, 0), false);
    // DIE comes last because it removes Dan. Unlike units, these props do not stop EXPAND, and DIE
    // now takes effect, with message 86 instead of 85.
    const struct {
        int constricted;
        bool fits;
        int message;
        bool danRemoved;
    } rows[] = {
        {SA_CONSTRICTED_FAIL, false, 85, false},
        {SA_CONSTRICTED_EXPAND, true, -1, false},
        {SA_CONSTRICTED_CLEAR, true, -1, false},
        {SA_CONSTRICTED_DIE, false, 86, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(saEntityConstrictedHandlingTypeNames[row.constricted]);
        hooks.combat.clear();
        raisePillars();
        Pos3D at(5, 0, 1);
        EXPECT_EQ(saFitEntity(fitting(body_.race, row.constricted), dan, at), row.fits);
        // Which candidate was chosen is left open; the fit just has to stay on the wished level.
        if (row.fits) {
            EXPECT_EQ(at.z, 1);
        }
        if (row.message >= 0) {
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, row.message);
        } else {
            EXPECT_THAT(hooks.combat, IsEmpty());
        }
        EXPECT_EQ(dan.get() == nullptr, row.danRemoved);
    }
}

// Used to go wrong: on the top level the boxes spanned no level at all, so every spot looked
// free and a unit was put into an occupied cell; a wide race's boxes read cells past the map.
TEST_F(FitTest, TheTopLevelCountsAndWideBoxesStayInTheMap) {
    const Handle<Entity> top = newUnit(entity("Top", "Top", body_.race)).getHandle();
    // Level 1 is the upper of the map's two levels, and the unit occupies the very cell asked for
    // below.
    top->changePos(Pos3D(3, 0, 1), false);
    Pos3D at(3, 0, 1);
    EXPECT_TRUE(saFitEntity(fitting(body_.race, SA_CONSTRICTED_FAIL), Handle<Entity>(), at));
    EXPECT_NE(at, Pos3D(3, 0, 1));
    EXPECT_EQ(at.z, 1);

    const RaceData* wide = race("Wide", 4, 9, 0, {});
    for (const Pos3D start : {Pos3D(5, 5, 0), Pos3D(0, 5, 1), Pos3D(5, 0, 0)}) {
        Pos3D p = start;
        // A fit is not demanded here. If there is one, a width of 4 on a map of 6 allows an origin
        // of at most 2 on each axis.
        if (saFitEntity(fitting(wide, SA_CONSTRICTED_EXPAND), Handle<Entity>(), p)) {
            EXPECT_LE(p.x + 4, 6);
            EXPECT_LE(p.y + 4, 6);
        }
    }
}

TEST_F(FitTest, FollowTheNearestConsciousAlly) {
    SpecialAbilityData* a = define("Follow", SA_TRIGGER_MOVE);
    SpecialAbilityEffect& e = addEffect(a, SA_EFFECT_SPAWN_ENT);
    e.follow = SA_FOLLOW_ALLY;
    const Handle<Faction> side = addFaction(0);
    // The grey joins the same faction but is stunned, so it must not be the ally picked.
    for (Handle<Entity> h : {alice, bob, grey}) side->addMember(h, true);
    // The follow target is kept in the unit's AI, so Alice needs one before it can be set.
    alice->setAI(std::make_unique<EntityAI>(alice, 0, true));
    saSetFollowEntity(e, alice, Handle<Entity>());
    EXPECT_EQ(alice->getAI()->getFollowTarget(), bob);
    // Following oneself is mended.
    e.follow = SA_FOLLOW_ACTOR;
    // The second argument is the unit that follows and the third the actor; passing Alice as both
    // asks her to follow herself. The target is then cleared and the case logged.
    saSetFollowEntity(e, alice, alice);
    EXPECT_TRUE(alice->getAI()->getFollowTarget().isNull());
    EXPECT_EQ(lastEntry(), "Entity Alice set to follow self | saSetFollowEntity()");
}

}  // namespace
