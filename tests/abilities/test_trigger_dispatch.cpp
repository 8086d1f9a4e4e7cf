/*
 * Tests how abilities are picked for a trigger and then run. A test defines abilities, gives them
 * to a unit or an item and calls loadSpecialAbilities with an event, which walks the holder's
 * instances and appends a record for those that pass. Picking has side effects: it can raise an
 * instance's use count and consume a held item, so counts and item handles are checked along with
 * the list. One test carries its list on to checkTriggers, which runs the effects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "abilities/ability_tables.h"
#include "run_fixture.h"
#include "world/battle_hooks.h"
#include "world/terrain/prop.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Passes while the acting unit holds an item of that name. The item goes when the ability is
// marked used, not when its effect runs, so collecting alone can destroy it.
SpecialAbilityCondition consumes(const std::string& itemName) {
    return SpecialAbilityCondition{SA_CONDITION_E_HELD_ITEM_CONSUME, "", COMPARISON_EQUAL, itemName};
}

TEST_F(RunTest, CollectionMarksEveryPassingInstanceInTheHoldersOrder) {
    SpecialAbilityData* step = define("Step", SA_TRIGGER_MOVE);
    addEffect(step, SA_EFFECT_FLUFF);
    SpecialAbilityData* never = define("Never", SA_TRIGGER_MOVE);
    // The test needs an instance that fails on every run, so its random value is asked to be
    // greater than 100.
    addCondition(never->triggerConditions, never->triggerGroupEnds,
                 SpecialAbilityCondition{SA_CONDITION_RANDOM, "", COMPARISON_GREATER, "100"});
    SpecialAbilityData* other = define("Other", SA_TRIGGER_DEATH);
    const Handle<Entity> carol = unitHolding("Carol", {step, never, other, step}, Pos3D(0, 0, 0));
    // Positions follow the order given above: 0 and 3 are Step, 1 is Never, 2 is Other.
    const auto& held = carol->getSpecialAbilities()->getAbilities();

    // Two instances of one definition: both collected, both marked used.
    TriggeredAbilityList list;
    TriggerEvent event = byActor(carol);
    event.messageText = "a step";
    loadSpecialAbilities(*carol->getSpecialAbilities(), SA_TRIGGER_MOVE, event, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->data, step);
    EXPECT_EQ(list[1]->messageText, "a step");
    EXPECT_EQ(held[0]->useCount, 1);
    EXPECT_EQ(held[1]->useCount, 0);
    EXPECT_EQ(held[3]->useCount, 1);

    // With failure flags and a used list: all of the type, flagged, none marked.
    std::vector<SpecialAbility*> used;
    std::vector<int> flags;
    TriggeredAbilityList offered;
    // Position 1 now comes along, with flag 1 for its failed condition, and the flags run parallel
    // to the used list. Counts must not move: held[0] keeps the 1 from the first call.
    loadSpecialAbilities(*carol->getSpecialAbilities(), SA_TRIGGER_MOVE, event, offered, &used, &flags);
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_THAT(flags, ElementsAre(0, 1, 0));
    EXPECT_THAT(used, ElementsAre(held[0].get(), held[1].get(), held[3].get()));
    EXPECT_EQ(held[0]->useCount, 1);

    // The list form appends after what the list holds, grouped by type.
    loadSpecialAbilities(*carol->getSpecialAbilities(), std::vector<int>{SA_TRIGGER_DEATH, SA_TRIGGER_MOVE},
                         event, list);
    // Two records were there, DEATH adds one and MOVE two. Other precedes the new Steps because
    // the request names DEATH first, although the holder has a Step ahead of it.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2]->data, other);
    EXPECT_EQ(list[3]->data, step);

    // A holder without the type: nothing, and triggerAbilities answers false.
    EXPECT_FALSE(triggerHeldAbilities(carol->getSpecialAbilities(), SA_TRIGGER_ENT_FELL, event, carol,
                                      Handle<Prop>(), Handle<Item>(), nullptr));
    // A null holder is accepted and also answers false.
    EXPECT_FALSE(triggerHeldAbilities(nullptr, SA_TRIGGER_MOVE, event, carol, Handle<Prop>(), Handle<Item>(),
                                      nullptr));
}

TEST_F(RunTest, AnEventWithoutWhatItsTypeNeedsCollectsNothing) {
    SpecialAbilityData* near = define("Near", SA_TRIGGER_E_MOV_BY_E1);
    SpecialAbilityData* cell = define("Cell", SA_TRIGGER_MOVE_ON_CELL);
    SpecialAbilityData* fire = define("Fire", SA_TRIGGER_ITEM_FIRED);
    const Handle<Entity> carol = unitHolding("Carol", {near, cell, fire}, Pos3D(0, 0, 0));
    SpecialAbilities& holder = *carol->getSpecialAbilities();
    // Bob was killed earlier in the same frame.
    const Handle<Entity> killed = bob;
    bob->destroy();
    // An event's values begin with actor and entity; the fifth is the position pointer. The third
    // row lacks the item as well as the actor, yet the actor is reported, so the actor is checked
    // first.
    const struct {
        int trigger;
        TriggerEvent event;
        const char* entry;
    } rows[] = {
        {SA_TRIGGER_E_MOV_BY_E1,
         {carol, killed, {}, {}, nullptr, ""},
         "This saTriggerType (E_MOV_BY_E1) must provide an entity | "
         "SpecialAbilities::loadSpecialAbilities()"},
        {SA_TRIGGER_MOVE_ON_CELL,
         {carol, {}, {}, {}, nullptr, ""},
         "This saTriggerType (MOVE_ON_CELL) must provide a pos | SpecialAbilities::loadSpecialAbilities()"},
        {SA_TRIGGER_ITEM_FIRED,
         {{}, {}, {}, {}, nullptr, ""},
         "This saTriggerType (ITEM_FIRED) must provide an actor | SpecialAbilities::loadSpecialAbilities()"},
        {SA_TRIGGER_ITEM_FIRED,
         {carol, {}, {}, {}, nullptr, ""},
         "This saTriggerType (ITEM_FIRED) must provide an item | SpecialAbilities::loadSpecialAbilities()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        TriggeredAbilityList list;
        loadSpecialAbilities(holder, row.trigger, row.event, list);
        EXPECT_THAT(list, IsEmpty());
        EXPECT_EQ(lastEntry(), row.entry);
        EXPECT_FALSE(triggerHeldAbilities(&holder, row.trigger, row.event, carol, Handle<Prop>(),
                                          Handle<Item>(), row.event.pos));
    }
    // An actor that died before its event reached the abilities: nothing, silently.
    const int entries = JLog::entryCount();
    TriggeredAbilityList list;
    TriggerEvent byDead = byActor(killed);
    const Pos3D at(0, 0, 0);
    // The position is supplied so that only the dead actor can stop the collection.
    byDead.pos = &at;
    loadSpecialAbilities(holder, SA_TRIGGER_MOVE_ON_CELL, byDead, list);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_EQ(JLog::entryCount(), entries);
    for (const auto& a : holder.getAbilities()) EXPECT_EQ(a->useCount, 0);
}

// Used to go wrong: marking an instance used consumed the item that held the list being walked,
// and the walk went on reading the freed list.
TEST_F(RunTest, AConsumptionThatDestroysTheHolderEndsTheWalk) {
    SpecialAbilityData* quaff = define("Quaff", SA_TRIGGER_ITEM_ACQUIRED);
    addCondition(quaff->triggerConditions, quaff->triggerGroupEnds, consumes("Potion"));
    addEffect(quaff, SA_EFFECT_FLUFF);
    Item& potion = holdItem(alice, "Potion", body_.rightHand);
    // Both instances live in the potion's own list. Using the first consumes the potion and that
    // list with it, so the second must not be looked at and one record results.
    potion.addGrantedAbility(quaff, true);
    potion.addGrantedAbility(quaff, true);
    // The reference dangles once the potion is destroyed; the handle can still be asked and gives
    // null.
    const Handle<Item> held = potion.getHandle();
    TriggeredAbilityList list;
    TriggerEvent event = byActor(alice);
    event.item = held;
    loadSpecialAbilities(*potion.getSpecialAbilities(), SA_TRIGGER_ITEM_ACQUIRED, event, list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(held.get(), nullptr);
}

// Used to go wrong: both instances were tested before either was used, so both were collected
// though only one item was there to consume.
TEST_F(RunTest, TwoConsumingInstancesAndOneItemCollectOne) {
    SpecialAbilityData* drink = define("Drink", SA_TRIGGER_MOVE);
    addCondition(drink->triggerConditions, drink->triggerGroupEnds, consumes("Potion"));
    addEffect(drink, SA_EFFECT_FLUFF);
    const Handle<Entity> carol = unitHolding("Carol", {drink, drink}, Pos3D(0, 0, 0));
    const Handle<Item> potion = holdItem(carol, "Potion", body_.rightHand).getHandle();
    TriggeredAbilityList list;
    // Carol holds the list here, so it outlives the potion and the walk goes on. Instance 0 passes
    // and takes the potion; instance 1 is tested only after that, fails and keeps a count of 0.
    loadSpecialAbilities(*carol->getSpecialAbilities(), SA_TRIGGER_MOVE, byActor(carol), list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(potion.get(), nullptr);
    const auto& held = carol->getSpecialAbilities()->getAbilities();
    EXPECT_EQ(held[0]->useCount, 1);
    EXPECT_EQ(held[1]->useCount, 0);
}

// Used to go wrong: a record pointed at the event's text, and an attack's carried list outlived
// the text it was collected with.
TEST_F(RunTest, ARecordKeepsItsOwnCopyOfTheEventsText) {
    SpecialAbilityData* shot = define("Shot", SA_TRIGGER_PROJ_HIT_ENT);
    shot->triggerMessage = 4;
    addEffect(shot, SA_EFFECT_FLUFF);
    record(SA_EFFECT_FLUFF);
    Item& rifle = holdItem(alice, "Rifle", body_.rightHand);
    rifle.addGrantedAbility(shot, true);
    TriggeredAbilityList carried;
    {
        const std::string weaponName = "Rifle of the day";
        // The text is handed over by pointer and dies with this block, while the carried list
        // lives on. No target is given yet.
        battleHooks.collectAbilities(*rifle.getSpecialAbilities(), {SA_TRIGGER_PROJ_HIT_ENT}, alice.get(),
                                     nullptr, nullptr, nullptr, nullptr, &weaponName, carried);
    }
    ASSERT_EQ(carried.size(), 1u);
    // Bob is named only now and must still reach the effect as its entity. The text is not passed
    // again, so the combat message can take it from the record alone.
    EXPECT_TRUE(
        battleHooks.checkTriggers(carried, SA_TRIGGER_PROJ_HIT_ENT, bob.get(), nullptr, nullptr, nullptr));
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].t1, "Rifle of the day");
    EXPECT_EQ(ran[0].objects.entity, bob);
}

}  // namespace
