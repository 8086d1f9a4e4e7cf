/*
 * Runs hand-built abilities through checkTriggers and checks which effects act, in what order, and
 * what the run returns, announces and logs. A test defines abilities, adds effects to them and
 * uses record() to set what an effect type's handler reports and does. The run is then started by
 * runOnAlice, or by checkTriggers with a list from listOf. Two lists are compared afterwards: ran
 * holds the effects whose handler was called, appliedEffectTypes those that performed something.
 * Tests clear ran themselves between runs, while a run that passes its parameter checks starts
 * appliedEffectTypes afresh unless it is nested in another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "abilities/ability_tables.h"
#include "run_fixture.h"
#include "toolkit/random.h"
#include "world/terrain/prop.h"
#include "world/world_objects.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The item tests lay their items on this cell and pass its address as the position of the run,
// which is where their item effects find targets.
const Pos3D kCell(1, 2, 0);

// Tries every contingency in three situations. Before any effect has run there is nothing to
// judge, and the kinds differ there: PASSED and PASSED_LAST refuse, PASSED_ALL goes on because
// nothing has failed yet. On the failing side FAILED refuses, but FAILED_ALL and FAILED_LAST both
// go on.
TEST_F(RunTest, ContingenciesBeforeAnyEffectAfterAPassAndAfterAFail) {
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ENT);
    // The values index goesOn, so their order must match the columns of the table.
    enum Before { NOTHING, PASS, FAIL };
    const struct {
        int contingency;
        bool goesOn[3];  // before any effect, after a pass, after a fail
    } rows[] = {
        {SA_CONTINGENCY_NONE, {true, true, true}},         {SA_CONTINGENCY_PASSED, {false, true, false}},
        {SA_CONTINGENCY_PASSED_ALL, {true, true, false}},  {SA_CONTINGENCY_PASSED_LAST, {false, true, false}},
        {SA_CONTINGENCY_FAILED, {false, false, true}},     {SA_CONTINGENCY_FAILED_ALL, {true, false, true}},
        {SA_CONTINGENCY_FAILED_LAST, {true, false, true}},
    };
    for (const auto& row : rows)
        for (int before : {NOTHING, PASS, FAIL}) {
            SCOPED_TRACE(std::string(saContingencyTypeNames[row.contingency]) + " before " +
                         std::to_string(before));
            SpecialAbilityData* a = define("Probe", SA_TRIGGER_MOVE);
            // With NOTHING the probe is the ability's first effect. Otherwise an effect with a
            // condition that Alice meets or misses goes in front of it.
            if (before != NOTHING) passOnAlice(addEffect(a, SA_EFFECT_FLUFF), before == PASS);
            addEffect(a, SA_EFFECT_FLUFF_ENT, row.contingency);
            ran.clear();
            runOnAlice({a});
            // A passing first effect is in ran as well, so the type of the last entry has to be
            // checked, not just that something ran.
            const bool probeRan = !ran.empty() && ran.back().type == SA_EFFECT_FLUFF_ENT;
            EXPECT_EQ(probeRan, row.goesOn[before]);
        }
}

TEST_F(RunTest, AnEffectThatFailsItsContingencyCountsAsFailed) {
    // A passes; B asks for a failure last and so fails; C asks for a pass last, but B was last.
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_CELL);
    SpecialAbilityData* a = define("Chain", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF);
    addEffect(a, SA_EFFECT_FLUFF_ENT, SA_CONTINGENCY_FAILED_LAST);
    addEffect(a, SA_EFFECT_FLUFF_CELL, SA_CONTINGENCY_PASSED_LAST);
    // One performed effect is enough for a true result, even though the two after it failed.
    EXPECT_TRUE(runOnAlice({a}));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF));
    EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_FLUFF));
}

// Whether an effect passed is decided before its handler acts, so a SKIPPED outcome still
// satisfies PASSED_LAST. It only keeps the type out of appliedEffectTypes.
TEST_F(RunTest, APassedEffectThatDoesNothingStillCountsAsPassed) {
    record(SA_EFFECT_FLUFF, EffectOutcome::SKIPPED);
    record(SA_EFFECT_FLUFF_ENT);
    SpecialAbilityData* a = define("Chain", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF);
    addEffect(a, SA_EFFECT_FLUFF_ENT, SA_CONTINGENCY_PASSED_LAST);
    EXPECT_TRUE(runOnAlice({a}));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ENT));
    EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_FLUFF_ENT));
}

TEST_F(RunTest, AnnouncementsAndAStaleActor) {
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ACTOR);
    SpecialAbilityData* a = define("Shout", SA_TRIGGER_MOVE);
    a->triggerMessage = 7;
    a->PARTICLE = 3;
    addEffect(a, SA_EFFECT_FLUFF_ACTOR);
    addEffect(a, SA_EFFECT_FLUFF);
    // This ability waits for a death, so a MOVE run must pass over it although it stands first in
    // the list.
    SpecialAbilityData* other = define("Other", SA_TRIGGER_DEATH);
    addEffect(other, SA_EFFECT_FLUFF);

    // Only the abilities of the run's type are announced and run, with the event's text.
    TriggeredAbilityList list = listOf({other, a}, alice);
    // Index 1 is the record of Shout, as listOf keeps the order given. The text belongs to this
    // record of the event, not to the shared ability definition.
    list[1]->messageText = "loud";
    EXPECT_TRUE(checkTriggers(list, SA_TRIGGER_MOVE, alice, Handle<Prop>(), Handle<Item>(), nullptr));
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, 7);
    EXPECT_EQ(hooks.combat[0].t1, "loud");
    EXPECT_EQ(hooks.combat[0].actor1, alice.get());
    // The order counts here: the particle is spawned before the view changes level.
    EXPECT_THAT(hooks.calls, ElementsAre("spawnBattleParticle 3 (1,1,0)", "setZView 0"));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF_ACTOR, SA_EFFECT_FLUFF));

    // Quiet: the effects run, nothing is announced.
    hooks.combat.clear(), hooks.calls.clear(), ran.clear();
    EXPECT_TRUE(runOnAlice({a}, 1));
    EXPECT_THAT(hooks.combat, IsEmpty());
    EXPECT_THAT(hooks.calls, IsEmpty());
    EXPECT_EQ(ran.size(), 2u);

    // Bob gone: no announcement; the effect that needs an actor fails, the other runs.
    TriggeredAbilityList byBob = listOf({a}, bob);
    // The record was made while Bob existed and now holds a stale actor. The entity passed to the
    // run is still Alice, so the parameter checks succeed and only the steps that need the actor
    // are affected.
    bob->destroy();
    ran.clear();
    EXPECT_TRUE(checkTriggers(byBob, SA_TRIGGER_MOVE, alice, Handle<Prop>(), Handle<Item>(), nullptr));
    EXPECT_THAT(hooks.combat, IsEmpty());
    EXPECT_THAT(hooks.calls, IsEmpty());
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF));

    // An ability without effects is announced and performs nothing.
    SpecialAbilityData* bare = define("Bare", SA_TRIGGER_MOVE);
    bare->triggerMessage = 9;
    EXPECT_FALSE(runOnAlice({bare}));
    EXPECT_EQ(hooks.combat.back().index, 9);
    EXPECT_THAT(appliedEffectTypes, IsEmpty());
}

// Neighbouring weighted effects form a group from which one member is drawn in proportion to its
// weight. Here the sum is 1 + 3 = 4, so the second member should come up in 3 of 4 runs, or 0.75.
TEST_F(RunTest, WeightOneToThreeRunsTheSecondMemberThreeTimesInFour) {
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_CELL);
    SpecialAbilityData* a = define("Dice", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF, SA_CONTINGENCY_NONE, 1);
    addEffect(a, SA_EFFECT_FLUFF_ENT, SA_CONTINGENCY_NONE, 3);
    // Having no weight, this effect is outside the group. It runs only if the group as a whole
    // counted as passed.
    addEffect(a, SA_EFFECT_FLUFF_CELL, SA_CONTINGENCY_PASSED_LAST);
    // A fixed seed makes the sequence of draws repeatable.
    randomGen.seed(2024);
    int second = 0;
    const int runs = 10000;
    for (int i = 0; i < runs; ++i) {
        ran.clear();
        runOnAlice({a});
        // One member per pass, and the walk goes on after the group, which counted as passed.
        ASSERT_EQ(ran.size(), 2u);
        ASSERT_EQ(ran[1].type, SA_EFFECT_FLUFF_CELL);
        if (ran[0].type == SA_EFFECT_FLUFF_ENT) ++second;
    }
    // Over 10000 runs the standard deviation of the share is about 0.004, so 0.02 leaves room for
    // chance but would still expose equal odds.
    EXPECT_NEAR(second / static_cast<double>(runs), 0.75, 0.02);
}

// For the contingencies that follow, a group is a single effect that passed or failed. If it
// passed, the CELL effect runs and the ITEM effect does not. If it failed, the CELL effect misses
// its contingency, counts as failed itself, and the ITEM effect runs.
TEST_F(RunTest, WeightGroupsCountOnceAndWeightsBelowOneChooseNothing) {
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_CELL);
    record(SA_EFFECT_FLUFF_ITEM);
    // With one passing member the result is fixed without a seed, because a member whose
    // conditions fail is not drawn. In the last row both members pass, but -2 + 2 = 0 leaves
    // nothing to draw from, so the group counts as failed.
    const struct {
        const char* name;
        int weights[2];
        bool passes[2];
        bool groupPassed;
    } rows[] = {
        {"all members fail", {1, 3}, {false, false}, false},
        {"one member passes", {1, 3}, {false, true}, true},
        // Negative weights load: a sum below 1 picks no member (DECISIONS #32).
        {"weights sum below one", {-2, 2}, {true, true}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SpecialAbilityData* a = define("Group", SA_TRIGGER_MOVE);
        passOnAlice(addEffect(a, SA_EFFECT_FLUFF, SA_CONTINGENCY_NONE, row.weights[0]), row.passes[0]);
        passOnAlice(addEffect(a, SA_EFFECT_FLUFF_ENT, SA_CONTINGENCY_NONE, row.weights[1]), row.passes[1]);
        addEffect(a, SA_EFFECT_FLUFF_CELL, SA_CONTINGENCY_PASSED_LAST);
        addEffect(a, SA_EFFECT_FLUFF_ITEM, SA_CONTINGENCY_FAILED_LAST);
        ran.clear();
        runOnAlice({a});
        if (row.groupPassed)
            EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF_ENT, SA_EFFECT_FLUFF_CELL));
        else
            EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_FLUFF_ITEM));
    }
}

// Two weights as large as an int holds overflowed their 32-bit sum (seen by the sanitizer
// build), and the draw picked no member or a wrong one.
TEST_F(RunTest, TheLargestWeightsStillDrawEachMember) {
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF_ENT);
    // Twice this value is 4294967294 for a 32-bit int, beyond what the type can hold, so the sum
    // needs a wider one.
    const int huge = std::numeric_limits<int>::max();
    SpecialAbilityData* a = define("Heavy", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF, SA_CONTINGENCY_NONE, huge);
    addEffect(a, SA_EFFECT_FLUFF_ENT, SA_CONTINGENCY_NONE, huge);
    std::set<int> drawn;
    // With equal weights the chance that 64 draws all give the same member is 1 in 2 to the power
    // 63, so no seed is needed.
    for (int i = 0; i < 64; ++i) {
        ran.clear();
        EXPECT_TRUE(runOnAlice({a}));
        ASSERT_EQ(ran.size(), 1u);
        drawn.insert(ran[0].type);
    }
    EXPECT_EQ(drawn, (std::set<int>{SA_EFFECT_FLUFF, SA_EFFECT_FLUFF_ENT}));
}

// The handler destroys the very entity the run is about. Neither the rest of Vanish nor the next
// ability may run after that, but the result stays true because the destruction itself was
// performed.
TEST_F(RunTest, ARunStopsOnceItsEntityIsGoneAndReportsWhatItPerformed) {
    record(SA_EFFECT_DESTROY_ENT, EffectOutcome::PERFORMED,
           [](EffectRun& run) { run.objects.entity->destroy(); });
    record(SA_EFFECT_FLUFF);
    SpecialAbilityData* a = define("Vanish", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_DESTROY_ENT);
    addEffect(a, SA_EFFECT_FLUFF);
    SpecialAbilityData* b = define("After", SA_TRIGGER_MOVE);
    addEffect(b, SA_EFFECT_FLUFF);
    EXPECT_TRUE(runOnAlice({a, b}));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_DESTROY_ENT));
    EXPECT_EQ(alice.get(), nullptr);
}

TEST_F(RunTest, AnUnknownEffectTypeFailsTheRun) {
    record(SA_EFFECT_FLUFF);
    SpecialAbilityData* a = define("Broken", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF);
    // No handler answers to this type number. The effect sits between two valid ones to show that
    // the first has already run and the last is never reached.
    addEffect(a, 49);
    addEffect(a, SA_EFFECT_FLUFF);
    // The error decides the result: it is false even though the first effect was performed.
    EXPECT_FALSE(runOnAlice({a}));
    EXPECT_EQ(lastEntry(), "unrecognized saEffectType: 49 | checkTriggers()");
    EXPECT_EQ(ran.size(), 1u);
    // An empty list passes its checks, performs nothing and empties the list of performed types.
    TriggeredAbilityList none;
    EXPECT_FALSE(checkTriggers(none, SA_TRIGGER_MOVE, alice, Handle<Prop>(), Handle<Item>(), nullptr));
    EXPECT_THAT(appliedEffectTypes, IsEmpty());
}

// The handler takes the ability's record out of the list being walked. LEFT_LIST tells the run so:
// it drops the remaining effects of Brood and goes on with Next, which has moved down to the freed
// index. Stepping on as usual would skip Next.
TEST_F(RunTest, ADelayedMutationTakesItsRecordOutOfTheList) {
    record(SA_EFFECT_MUTATE_DELAYED, EffectOutcome::LEFT_LIST, [](EffectRun& run) {
        // The record is moved out before its slot is erased, since erasing first would lose it.
        saPendingMutations.push_back(std::move(run.list[run.index]));
        run.list.erase(run.list.begin() + static_cast<std::ptrdiff_t>(run.index));
    });
    record(SA_EFFECT_FLUFF);
    SpecialAbilityData* a = define("Brood", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_MUTATE_DELAYED);
    addEffect(a, SA_EFFECT_FLUFF);
    SpecialAbilityData* b = define("Next", SA_TRIGGER_MOVE);
    addEffect(b, SA_EFFECT_FLUFF_ENT);
    record(SA_EFFECT_FLUFF_ENT);
    TriggeredAbilityList list = listOf({a, b}, alice);
    EXPECT_TRUE(checkTriggers(list, SA_TRIGGER_MOVE, alice, Handle<Prop>(), Handle<Item>(), nullptr));
    EXPECT_THAT(ranTypes(), ElementsAre(SA_EFFECT_MUTATE_DELAYED, SA_EFFECT_FLUFF_ENT));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->data, b);
    ASSERT_EQ(saPendingMutations.size(), 1u);
    EXPECT_EQ(saPendingMutations[0]->data, a);
}

// The parameters are checked before any ability is looked at. A trigger may require a certain
// object or a position, while PROJ_HIT_OBJECT is content with any one object but needs at least
// one.
TEST_F(RunTest, ParameterChecksLogExactly) {
    record(SA_EFFECT_FLUFF);
    SpecialAbilityData* a = define("Any", SA_TRIGGER_MOVE);
    addEffect(a, SA_EFFECT_FLUFF);
    const Handle<Prop> crate = WorldFactories::createProp(&addTestPropType("Crate", 'C', map_->stone));
    // The three gone handles are taken from live objects that are then removed. They are stale
    // rather than empty, which is a separate check with its own message; an empty handle stands
    // for a parameter not given.
    const Handle<Entity> gone = newUnit(entity("Ghost", "Ghost", body_.race)).getHandle();
    gone->destroy();
    const Handle<Prop> goneProp = WorldFactories::createProp(crate->getData());
    propManager.remove(goneProp, true);
    const Handle<Item> goneItem = newItem(item("Dust", ITEM_GE)).getHandle();
    goneItem->destroy();
    // In the first row a valid prop is passed and still refused, because it cannot replace the
    // entity that MOVE requires.
    const struct {
        int trigger;
        Handle<Entity> entity;
        Handle<Prop> prop;
        Handle<Item> item;
        const Pos3D* pos;
        const char* entry;
    } rows[] = {
        {SA_TRIGGER_MOVE,
         {},
         crate,
         {},
         nullptr,
         "Called without entity parameter (required by type: MOVE) | checkTriggers()"},
        {SA_TRIGGER_PROP_DESTROYED,
         alice,
         {},
         {},
         nullptr,
         "Called without prop parameter (required by type: PROP_DESTROYED) | checkTriggers()"},
        {SA_TRIGGER_ITEM_DESTROYED,
         alice,
         {},
         {},
         nullptr,
         "Called without item parameter (required by type: ITEM_DESTROYED) | checkTriggers()"},
        {SA_TRIGGER_MOVE_ON_CELL,
         alice,
         {},
         {},
         nullptr,
         "Called without pos parameter (required by type: MOVE_ON_CELL) | checkTriggers()"},
        {SA_TRIGGER_PROJ_HIT_OBJECT,
         {},
         {},
         {},
         nullptr,
         "No object parameter provided (checking type: PROJ_HIT_OBJECT) | checkTriggers()"},
        {SA_TRIGGER_MOVE,
         gone,
         {},
         {},
         nullptr,
         "Entity handle invalid (checking type: MOVE) | checkTriggers()"},
        {SA_TRIGGER_PROJ_HIT_OBJECT,
         {},
         goneProp,
         {},
         nullptr,
         "Prop handle invalid (checking type: PROJ_HIT_OBJECT) | checkTriggers()"},
        {SA_TRIGGER_PROJ_HIT_OBJECT,
         {},
         {},
         goneItem,
         &kCell,
         "Item handle invalid (checking type: PROJ_HIT_OBJECT) | checkTriggers()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // The ability has to match the type of the run. Otherwise nothing would run for that
        // reason alone and the check on ran would prove nothing.
        a->triggerType = row.trigger;
        // SCORE is a type this ability cannot add, so finding it afterwards shows that the refused
        // run left the list alone. A run that passes its checks empties it, even with no abilities
        // to run.
        appliedEffectTypes = {SA_EFFECT_SCORE};
        TriggeredAbilityList list = listOf({a}, alice);
        EXPECT_FALSE(checkTriggers(list, row.trigger, row.entity, row.prop, row.item, row.pos));
        EXPECT_EQ(lastEntry(), row.entry);
        // Nothing ran and the performed types of the last run are kept.
        EXPECT_THAT(ran, IsEmpty());
        EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_SCORE));
    }
    // All eight rows log an entry, but the refusals do not share one level: three of them are
    // warnings.
    EXPECT_EQ(entriesAt(LOG_WARNING).size(), 3u);
}

// ---- Runs inside runs.

// Used to go wrong: the nested run emptied the list the outer run was filling, so a step that
// teleported its mover and then killed something saw only the nested kill.
TEST_F(RunTest, NestedRunsKeepTheOuterRunsPerformedEffects) {
    // The kill effect of Step starts a second run, for Bob's death, while Alice's run is still
    // going. Both add to the one appliedEffectTypes, so only the outermost run may empty it.
    SpecialAbilityData* quiet = define("Quiet", SA_TRIGGER_DEATH);
    addEffect(quiet, SA_EFFECT_FLUFF_CELL);
    SpecialAbilityData* loud = define("Loud", SA_TRIGGER_DEATH);
    addEffect(loud, SA_EFFECT_FLUFF);
    bool nestedResult = true;
    // The handler below captures this pointer by reference, so changing it later swaps the nested
    // ability without recording the handler again.
    const SpecialAbilityData* nested = quiet;
    // SKIPPED makes the nested run of Quiet perform nothing, which is what its false result rests
    // on.
    record(SA_EFFECT_FLUFF_CELL, EffectOutcome::SKIPPED);
    record(SA_EFFECT_FLUFF);
    record(SA_EFFECT_TELEPORT_ENT);
    record(SA_EFFECT_KILL_ENT, EffectOutcome::PERFORMED, [&](EffectRun&) {
        TriggeredAbilityList list = listOf({nested}, bob);
        nestedResult = checkTriggers(list, SA_TRIGGER_DEATH, bob, Handle<Prop>(), Handle<Item>(), nullptr);
    });
    SpecialAbilityData* step = define("Step", SA_TRIGGER_MOVE);
    addEffect(step, SA_EFFECT_TELEPORT_ENT);
    addEffect(step, SA_EFFECT_KILL_ENT);

    // A nested run that performs nothing answers false and leaves the outer entries.
    EXPECT_TRUE(runOnAlice({step}));
    EXPECT_FALSE(nestedResult);
    EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_TELEPORT_ENT, SA_EFFECT_KILL_ENT));

    nested = loud;
    EXPECT_TRUE(runOnAlice({step}));
    EXPECT_TRUE(nestedResult);
    // FLUFF comes before KILL_ENT because the type of an effect is added once its handler has
    // returned, and the nested run takes place inside that handler.
    EXPECT_THAT(appliedEffectTypes, ElementsAre(SA_EFFECT_TELEPORT_ENT, SA_EFFECT_FLUFF, SA_EFFECT_KILL_ENT));
}

// Used to go wrong: nothing bounded the nesting, and data whose effects trigger themselves
// overflowed the stack.
TEST_F(RunTest, ADataCycleStopsAtDepthThirtyTwoWithOneError) {
    // Echo reacts to a hit on its holder with an effect whose handler reports another hit on the
    // same holder, so each run starts the next.
    SpecialAbilityData* echo = define("Echo", SA_TRIGGER_ENT_HIT);
    addEffect(echo, SA_EFFECT_DAMAGE_CELL);
    const Handle<Entity> echoer = unitHolding("Echoer", {echo}, Pos3D(3, 3, 0));
    int deepest = 0, calls = 0;
    // The handler stops by itself at 40 calls. Should the depth limit ever be lost, the test then
    // fails on its counts instead of exhausting the stack.
    record(SA_EFFECT_DAMAGE_CELL, EffectOutcome::PERFORMED, [&](EffectRun&) {
        ++calls;
        deepest = std::max(deepest, abilityRunDepth());
        // The hit hits again: 33 runs would nest.
        if (calls < 40)
            triggerHeldAbilities(echoer->getSpecialAbilities(), SA_TRIGGER_ENT_HIT, byActor(echoer), echoer,
                                 Handle<Prop>(), Handle<Item>(), nullptr);
    });
    EXPECT_TRUE(triggerHeldAbilities(echoer->getSpecialAbilities(), SA_TRIGGER_ENT_HIT, byActor(echoer),
                                     echoer, Handle<Prop>(), Handle<Item>(), nullptr));
    // The handler of run 32 still tries to start run 33. That one is refused before any effect, so
    // the count stays at 32.
    EXPECT_EQ(calls, kMaxAbilityRunDepth);
    EXPECT_EQ(deepest, kMaxAbilityRunDepth);
    // Only the innermost attempt is refused, hence a single error. The 32 runs around it performed
    // their effect and report success.
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre("Ability runs nested 32 deep (checking type: ENT_HIT) | checkTriggers()"));
    // The depth must be back to zero after the refusal too, or later runs would reach the limit
    // too early.
    EXPECT_EQ(abilityRunDepth(), 0);
    // Each of the nested runs adds one entry to the shared list.
    EXPECT_EQ(appliedEffectTypes.size(), static_cast<size_t>(kMaxAbilityRunDepth));
}

// Used to go wrong: the item filter was one global, so a run nested inside an item effect
// rebuilt it, and the outer effect went on with items its own conditions never picked.
TEST_F(RunTest, ANestedKillInsideAnItemEffectKeepsTheOuterFilter) {
    const Handle<Item> a = layItem("A", kCell).getHandle();
    const Handle<Item> b = layItem("B", kCell).getHandle();
    const Handle<Item> c = layItem("C", kCell).getHandle();
    SpecialAbilityData* burn = define("Burn", SA_TRIGGER_MOVE_ON_CELL);
    // The name given here is only a start value. The handler of the outer effect rewrites it
    // before each nested run.
    addItemCondition(addEffect(burn, SA_EFFECT_DESTROY_ITEM), "C");
    std::vector<Handle<Item>> actedOn;
    record(SA_EFFECT_DESTROY_ITEM, EffectOutcome::PERFORMED, [&](EffectRun& run) {
        // Destroys whatever the nested run's own filter picked, which the outer filter may still
        // hold as a handle.
        for (Handle<Item> h : run.itemTargets.items) h->destroy();
    });
    record(SA_EFFECT_MOD_ITEM, EffectOutcome::PERFORMED, [&](EffectRun& run) {
        for (Handle<Item> h : run.itemTargets.items) {
            if (!h.get()) continue;  // an earlier item's nested run may have destroyed it
            actedOn.push_back(h);
            // Acting on the first item sets off a nested run whose own filter picks the other
            // item the outer filter holds, and destroys it.
            burn->effects[0]->conditions[0].value = h->getName() == "A" ? "C" : "A";
            // The nested run uses the same cell and therefore sees the same items. If it shared
            // its filter with the outer run, the loop around this call would be walking a list
            // rebuilt under it.
            TriggeredAbilityList nested = listOf({burn}, Handle<Entity>());
            checkTriggers(nested, SA_TRIGGER_MOVE_ON_CELL, Handle<Entity>(), Handle<Prop>(), Handle<Item>(),
                          &kCell);
        }
    });
    SpecialAbilityData* heat = define("Heat", SA_TRIGGER_MOVE_ON_CELL);
    SpecialAbilityEffect& mod = addEffect(heat, SA_EFFECT_MOD_ITEM);
    // Not equal to B leaves A and C for the outer effect.
    addCondition(mod.conditions, mod.groupEnds,
                 SpecialAbilityCondition{SA_CONDITION_I_NAME, "", COMPARISON_NOT_EQUAL, "B"});
    TriggeredAbilityList list = listOf({heat}, alice);
    EXPECT_TRUE(checkTriggers(list, SA_TRIGGER_MOVE_ON_CELL, Handle<Entity>(), Handle<Prop>(), Handle<Item>(),
                              &kCell));
    // The first of A and C was acted on, the other destroyed by the nested run and passed over;
    // B was never picked.
    ASSERT_EQ(actedOn.size(), 1u);
    // Either item may come first, so the test does not depend on the order in which the cell
    // yields them.
    EXPECT_TRUE(actedOn[0] == a || actedOn[0] == c);
    // Exactly one of the two survives: the one acted on, whose nested run destroyed the other.
    EXPECT_EQ((a.get() ? 1 : 0) + (c.get() ? 1 : 0), 1);
    EXPECT_NE(b.get(), nullptr);
}

// Used to go wrong: a weight group's chosen member acted on the filter the last evaluated member
// left, not on its own.
TEST_F(RunTest, EachWeightGroupMemberActsOnItsOwnItems) {
    // Both members of the group look at the same cell, but one picks only A and the other only B.
    // Their filters are evaluated before the draw, so the chosen member has to get its own back.
    const Handle<Item> a = layItem("A", kCell).getHandle();
    const Handle<Item> b = layItem("B", kCell).getHandle();
    record(SA_EFFECT_MOD_ITEM);
    record(SA_EFFECT_CONVERT_ITEM);
    SpecialAbilityData* pick = define("Pick", SA_TRIGGER_MOVE_ON_CELL);
    addItemCondition(addEffect(pick, SA_EFFECT_MOD_ITEM, SA_CONTINGENCY_NONE, 1), "A");
    addItemCondition(addEffect(pick, SA_EFFECT_CONVERT_ITEM, SA_CONTINGENCY_NONE, 1), "B");
    int firsts = 0;
    // The weights are equal and the draw is not seeded. Missing one member in all 40 runs has a
    // chance of 1 in 2 to the power 39.
    for (int i = 0; i < 40; ++i) {
        ran.clear();
        TriggeredAbilityList list = listOf({pick}, alice);
        checkTriggers(list, SA_TRIGGER_MOVE_ON_CELL, Handle<Entity>(), Handle<Prop>(), Handle<Item>(),
                      &kCell);
        ASSERT_EQ(ran.size(), 1u);
        const bool first = ran[0].type == SA_EFFECT_MOD_ITEM;
        firsts += first;
        // The recorded items must fit the member that ran: A for MOD_ITEM, B for CONVERT_ITEM.
        EXPECT_THAT(ran[0].pickedItems, ElementsAre(first ? a : b));
    }
    // Both members must have been drawn at least once, or the pairing above would have been
    // checked for one of them only.
    EXPECT_GT(firsts, 0);
    EXPECT_LT(firsts, 40);
}

}  // namespace
