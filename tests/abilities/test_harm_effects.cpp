/*
 * Checks what harming effects do to a small battle: explosions, kills, destroyed units, props,
 * cells and items, revealed cells and damage. A test builds an ability with the effect under test,
 * adjusts its fields, then runs it through checkTriggers with Alice as its holder. The boolean
 * result tells whether an effect applied, and the tests then read the world, the factions or the
 * recording hooks to see how. Handles taken before a run are the usual evidence of destruction,
 * since they yield null once their object is gone.
 */
#include <gtest/gtest.h>

#include "data/explosion_data.h"
#include "run_fixture.h"
#include "world/combat/explosion.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

/// A 6 x 6 floor under open air but for one floor at (2, 2, 1). Alice (side 0) at (1, 1, 0), Bob (side 1) at
/// (2, 1, 0); a crate that leaves rubble at (4, 1, 0) and another at (5, 1, 0); an ogre three cells across at
/// (3, 3, 0).
class HarmEffectTest : public RunTest {
protected:
    // The letter C must be defined before build reads the rows. A row's place in its level is y
    // and a character's place in the row is x, so "....CC" as row 1 puts crates at (4, 1, 0) and
    // (5, 1, 0).
    void SetUp() override {
        RunTest::SetUp();
        // Tests that count the items left in a victim's cell depend on this race having a corpse
        // item.
        body_.race->corpseItem = item("Body", ITEM_BO);
        PropData& crate = addTestPropType("Crate", 'C', map_->stone);
        crate.passable = false;
        crate.rubble = addTestPropType("Splinters", 's', map_->stone).id;
        map_->define('C', map_->floor, &crate);
        map_->build({{"......", "....CC", "......", "......", "......", "......"},
                     {"      ", "      ", "  .   ", "      ", "      ", "      "}});
        alice->changePos(Pos3D(1, 1, 0), false);
        bob->changePos(Pos3D(2, 1, 0), false);
        ours = WorldFactories::registerFaction(std::make_unique<Faction>(0, 0, XColor(), false, 0, true));
        theirs = WorldFactories::registerFaction(std::make_unique<Faction>(1, 1, XColor(), false, 0, false));
        battle().factions = {ours, theirs};
        // Alice's membership ties her runs to this side: the reveal test looks for its results in
        // the explored map and spotted list of ours.
        ours->addMember(alice, true);
        theirs->addMember(bob, true);
        ogre = newUnit(entity("Ogre", "Ogre", race("Ogre", 3, 9, 0, {}))).getHandle();
        ogre->changePos(Pos3D(3, 3, 0), false);
    }

    // Each call defines a new ability and points ability_ at it, so a later run uses only the
    // latest one. The returned reference lets a test set fields before running; further effects
    // are appended with addEffect.
    SpecialAbilityEffect& effect(int type) {
        ability_ = define("Doom", SA_TRIGGER_PROJ_HIT_OBJECT);
        return addEffect(ability_, type);
    }
    // Needs an earlier call of effect, because ability_ starts out null. In the braces the tests
    // pass, the unit comes first, the item third and a pointer to the cell last; a null pointer
    // means no cell is given.
    bool run(EffectObjects o) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }

    SpecialAbilityData* ability_ = nullptr;
    Handle<Faction> ours, theirs;
    Handle<Entity> ogre;
};

TEST_F(HarmEffectTest, ExplosionIsQueuedAtTheUnitsCentre) {
    auto blast = std::make_unique<ExplosionData>();
    blast->tag = "Bang";
    blast->damageType = DAMAGE_HE;
    blast->power = 10;
    blast->radius = 1;
    explosionCompendium.push_back(std::move(blast));
    // The unique_ptr was moved into the compendium, so blast is null by now and the pointer has to
    // come from the stored record.
    effect(SA_EFFECT_EXPLODE).explosion = explosionCompendium.back().get();
    ability_->effects[0]->effectMessage = 130;

    // An unconscious unit lies as its body, which is where it explodes.
    const Handle<Entity> grey = newUnit(entity("Grey", "Grey", body_.race)).getHandle();
    // Grey is never placed with changePos; only its body gets a cell, so the expected centre (0,
    // 4, 0) can come from nowhere but the body.
    grey->setStun(999);
    Item& body = newItem(item("GreyBody", ITEM_BO));
    ASSERT_TRUE(body.moveToCell(Pos3D(0, 4, 0), 0, -1));
    // The link has two halves: the item knows its unit, and the unit lists its body items.
    WorldTestAccess::attach(body, grey);
    WorldTestAccess::bodyItems(*grey.get()).push_back(body.getHandle());

    // Passed along with the unit to show that the unit's own place wins over the given cell.
    const Pos3D elsewhere(0, 0, 0);
    const struct {
        const char* name;
        Handle<Entity> unit;
        Pos3D centre;
    } rows[] = {{"a large unit's centre", ogre, Pos3D(4, 4, 0)},
                {"an unconscious unit's body", grey, Pos3D(0, 4, 0)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Read afresh for each row, because the state queued by the row before is still there.
        const int queued = battle().getStateCount();
        hooks.combat.clear();
        EXPECT_TRUE(run({row.unit, {}, {}, &elsewhere}));
        ASSERT_EQ(battle().getStateCount(), queued + 1) << "queued, not run";
        const auto* state = dynamic_cast<const SExplosionExpand*>(battle().states.back().get());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getSpread().getOrigin(), row.centre);
        // The blast has only been queued, so no launch is recorded yet, although the message is
        // already in the combat log.
        EXPECT_TRUE(hooks.explosionLaunches.empty());
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat[0].t1, row.unit->getName());
        EXPECT_EQ(hooks.combat[0].pos, row.centre);
    }
}

TEST_F(HarmEffectTest, KillLeavesACorpseAndRunsDeathTriggersDestroyLeavesNothing) {
    SpecialAbilityData* lastWords = define("LastWords", SA_TRIGGER_DEATH);
    record(SA_EFFECT_FLUFF);
    addEffect(lastWords, SA_EFFECT_FLUFF);
    for (const int type : {SA_EFFECT_KILL_ENT, SA_EFFECT_DESTROY_ENT}) {
        SCOPED_TRACE(type);
        ran.clear();
        // The two passes use different cells, (0, 5, 0) and (1, 5, 0), so the corpse left by the
        // first is not counted in the second.
        const Pos3D at(type == SA_EFFECT_KILL_ENT ? 0 : 1, 5, 0);
        const Handle<Entity> victim = unitHolding("Victim", {lastWords}, at);
        effect(type).damageType = DAMAGE_AP;
        EXPECT_TRUE(run({victim, {}, {}, nullptr}));
        EXPECT_EQ(victim.get(), nullptr);
        const bool killed = type == SA_EFFECT_KILL_ENT;
        EXPECT_EQ(cellMap.at(at)->getItems().size(), killed ? 1u : 0u);
        EXPECT_EQ(ran.size(), killed ? 1u : 0u) << "death triggers run only on a death";
        EXPECT_EQ(cellMap.at(at)->getEntity().get(), nullptr);
    }
}

// A unit killed by a run that had exploded something else before was blown apart: its death
// read the enclosing run's EXPLODE as its own and left no body.
TEST_F(HarmEffectTest, AKillAfterAnUnrelatedExplosionInTheSameRunLeavesABody) {
    SpecialAbilityData* lastWords = define("LastWords", SA_TRIGGER_DEATH);
    addEffect(lastWords, SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_EXPLODE);
    const struct {
        const char* name;
        bool deathExplodes;
        size_t bodies;
    } rows[] = {{"the death only speaks", false, 1}, {"the death explodes itself", true, 0}};
    int x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The effect is added to the shared definition and stays there, so the row with the
        // exploding death has to come last.
        if (row.deathExplodes) addEffect(lastWords, SA_EFFECT_EXPLODE);
        const Pos3D at(x++, 5, 0);
        const Handle<Entity> victim = unitHolding("Victim", {lastWords}, at);
        effect(SA_EFFECT_EXPLODE);
        // Effects are listed as explode, then kill, so the run has already exploded something when
        // the victim dies.
        addEffect(ability_, SA_EFFECT_KILL_ENT).damageType = DAMAGE_AP;
        EXPECT_TRUE(run({victim, {}, {}, nullptr}));
        EXPECT_EQ(victim.get(), nullptr);
        EXPECT_EQ(cellMap.at(at)->getItems().size(), row.bodies);
    }
}

TEST_F(HarmEffectTest, DestroyPropLeavesRubbleUnlessTold) {
    for (const bool noRubble : {false, true}) {
        SCOPED_TRACE(noRubble);
        const Pos3D at(noRubble ? 5 : 4, 1, 0);
        const Handle<Prop> crate = cellMap.at(at)->getProp();
        // Only the cell is passed to the run; the prop to destroy is found through it.
        effect(SA_EFFECT_DESTROY_PROP).noRubble = noRubble;
        EXPECT_TRUE(run({{}, {}, {}, &at}));
        EXPECT_EQ(crate.get(), nullptr);
        const Prop* left = cellMap.at(at)->getProp().get();
        if (noRubble)
            EXPECT_EQ(left, nullptr);
        else
            EXPECT_TRUE(left && left->getData()->tag == "Splinters");
    }
}

TEST_F(HarmEffectTest, DestroyCellOnOpenAirCountsQuietly) {
    // The upper level has its one floor at x 2 of row 2, so x 3 in the same row is open air.
    const Pos3D air(3, 2, 1);
    SpecialAbilityEffect& e = effect(SA_EFFECT_DESTROY_CELL);
    e.effectMessage = 131;
    e.particle = 3;
    EXPECT_TRUE(run({{}, {}, {}, &air}));
    // The effect counts as applied even though there was nothing to destroy; only its message and
    // particle are withheld.
    EXPECT_EQ(appliedEffectTypes, std::vector<int>{SA_EFFECT_DESTROY_CELL});
    EXPECT_TRUE(hooks.combat.empty());
    EXPECT_TRUE(hooks.spawns.empty());

    const Pos3D ground(2, 2, 1);
    EXPECT_TRUE(run({{}, {}, {}, &ground}));
    EXPECT_EQ(hooks.combat.size(), 1u);
    EXPECT_TRUE(cellMap.at(ground)->isEmpty()) << "the floor is gone";
}

TEST_F(HarmEffectTest, RevealMarksTheCellAndSpotsItsUnit) {
    effect(SA_EFFECT_REVEAL_CELL).revealEnt = true;
    const Pos3D empty(0, 5, 0), bobCell(2, 1, 0);
    ASSERT_FALSE(ours->hasSpotted(bob));
    // Compared with the count from before the run, so the check holds even if the side had already
    // spotted someone.
    const size_t spotted = ours->getSpotted().size();
    EXPECT_TRUE(run({{}, {}, {}, &empty}));
    EXPECT_EQ(ours->getExploredMap()->at(empty), 1);
    EXPECT_EQ(ours->getSpotted().size(), spotted);

    EXPECT_TRUE(run({{}, {}, {}, &bobCell}));
    EXPECT_EQ(ours->getExploredMap()->at(bobCell), 1);
    EXPECT_TRUE(ours->hasSpotted(bob));

    ability_->effects[0]->revealEnt = false;
    const Handle<Entity> carl = newUnit(entity("Carl", "Carl", body_.race)).getHandle();
    carl->changePos(Pos3D(5, 4, 0), false);
    const Pos3D carlCell(5, 4, 0);
    EXPECT_TRUE(run({{}, {}, {}, &carlCell}));
    EXPECT_FALSE(ours->hasSpotted(carl)) << "without REVEAL_ENT only the cell";
}

TEST_F(HarmEffectTest, DestroyingABodyItemKillsItsUnit) {
    const Handle<Entity> grey = newUnit(entity("Grey", "Grey", body_.race)).getHandle();
    grey->setStun(999);
    Item& body = newItem(item("GreyBody", ITEM_BO));
    ASSERT_TRUE(body.moveToCell(Pos3D(0, 4, 0), 0, -1));
    WorldTestAccess::attach(body, grey);
    WorldTestAccess::bodyItems(*grey.get()).push_back(body.getHandle());
    const Handle<Item> bodyHandle = body.getHandle();
    effect(SA_EFFECT_DESTROY_ITEM);
    // Only the item is named as a target; the unit is reached through the link set up above.
    EXPECT_TRUE(run({{}, {}, bodyHandle, nullptr}));
    EXPECT_EQ(bodyHandle.get(), nullptr);
    EXPECT_EQ(grey.get(), nullptr);
}

TEST_F(HarmEffectTest, DamageEffectsNeedTheirTargets) {
    effect(SA_EFFECT_DAMAGE_PROP).damage = 1000;
    ability_->effects[0]->damageType = DAMAGE_HE;
    const Pos3D bare(0, 0, 0), crateCell(4, 1, 0);
    // The cell (0, 0, 0) holds neither prop nor unit, so it serves both refusals in this test.
    EXPECT_FALSE(run({{}, {}, {}, &bare})) << "no prop: skipped";
    const Handle<Prop> crate = cellMap.at(crateCell)->getProp();
    EXPECT_TRUE(run({{}, {}, {}, &crateCell}));
    EXPECT_EQ(crate.get(), nullptr);
    effect(SA_EFFECT_KILL_ENT);
    EXPECT_FALSE(run({{}, {}, {}, &bare})) << "no unit: skipped";
}

}  // namespace
