/*
 * Fires effects that change units, cells, props, items and allegiance through checkTriggers(),
 * then looks at the world they leave behind. As a rule a test builds an ability with effect(),
 * adjusts its fields and calls run() with a target and an actor. The second fixture builds on the
 * first and prepares a mutation, which its tests vary through ability_->effects[0]. Two global
 * lists carry state past a run: saPendingMutations waits for the marked unit's death, and
 * timedFactionChanges holds switches that end in a later round. Replaced units and items leave
 * dead handles, so successors are looked up by cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "abilities/ability_enums.h"
#include "abilities/effects/effect_families.h"
#include "data/inventory_slots.h"
#include "run_fixture.h"
#include "spawning_battle.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/unit_mutation.h"
#include "world/world_objects.h"

namespace {

/// The shared 4 x 4 two-level floor with Alice (VANGUARD) at (1, 1, 0) and Bob (alien, with an
/// AI) at (2, 1, 0).
class ChangeEffectTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ours = addFaction(0);
        theirs = addFaction(1, true);
        ours->addMember(alice, true);
        theirs->addMember(bob, true);
        bob->setAI(std::make_unique<EntityAI>(bob, AI_NORM, false));
        // Alice gets an AI too, because a delayed mutation is refused when its actor has none.
        alice->setAI(std::make_unique<EntityAI>(alice, AI_NORM, false));
    }

    // Replaces ability_ each time, so run() fires the ability built last and earlier ones no
    // longer take part.
    SpecialAbilityEffect& effect(int type) {
        ability_ = define("Change", SA_TRIGGER_PROJ_HIT_OBJECT);
        return addEffect(ability_, type);
    }
    // The actor is a parameter here since several cases depend on who acts; an empty handle means
    // that nobody does.
    bool run(EffectObjects o, Handle<Entity> actor) {
        TriggeredAbilityList list = listOf({ability_}, actor);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }

    SpecialAbilityData* ability_ = nullptr;
    // ours is faction 0, Alice's side, and theirs is faction 1, Bob's; the names stay fixed while
    // units change sides.
    Handle<Faction> ours, theirs;
};

// The definition asked for is the one Alice already has. The run must report that nothing happened
// and keep her, even with the inventory set to be destroyed.
TEST_F(ChangeEffectTest, MutationIntoTheOwnDefinitionDoesNothing) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_MUTATE);
    e.entity = alice->getData();
    e.inventory = SA_INVENTORY_DESTROY;
    EXPECT_FALSE(run({alice, {}, {}, nullptr}, alice));
    EXPECT_NE(alice.get(), nullptr);
}

TEST_F(ChangeEffectTest, DelayedMutationIsRecordedOnceAndHandedToTheDeath) {
    // The 2 makes the giant two cells wide, which lets the delayed mutation be recorded now but
    // refused at Bob's death.
    const RaceData* big = race("Giant", 2, 9, 0, {});
    SpecialAbilityEffect& e = effect(SA_EFFECT_MUTATE_DELAYED);
    e.entity = entity("Giant", "Giant", big);
    e.faction = SA_FACTION_SOURCE;
    e.tuHandling = SA_TU_DEPLETE;
    // Both runs count as performed, though the second finds the ability already waiting for Bob
    // and adds no further entry.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(run({bob, {}, {}, nullptr}, alice));
    ASSERT_EQ(saPendingMutations.size(), 1u) << "the same ability waits only once";
    EXPECT_EQ(saPendingMutations[0]->mutationTarget, bob);

    // The hook is given the ability and fills m from its mutation effect: the new definition, the
    // side and the handling of time units must come out as they were set above.
    DelayedMutation m;
    ASSERT_TRUE(battleHooks.delayedMutation(*ability_, m));
    EXPECT_EQ(m.definition, e.entity);
    EXPECT_EQ(m.relativeFaction, SA_FACTION_SOURCE);
    EXPECT_EQ(m.tuMode, SA_TU_DEPLETE);

    // The giant is wider than Bob: his death refuses and forgets every waiting mutation.
    bob->die(DAMAGE_AP);
    EXPECT_TRUE(saPendingMutations.empty());
    EXPECT_NE(logText().find("Mutation to entity of different size/z-height not currently supported"),
              std::string::npos);
}

TEST_F(ChangeEffectTest, DelayedMutationNeedsAnActorWithAnAI) {
    effect(SA_EFFECT_MUTATE_DELAYED).entity = bob->getData();
    // Takes away the AI that SetUp() gave Alice, so there is an actor but one without an AI.
    alice->setAI(nullptr);
    EXPECT_FALSE(run({bob, {}, {}, nullptr}, alice));
    EXPECT_TRUE(saPendingMutations.empty());
}

// Each type runs twice on the same target. The first row converts it; the second finds it already
// converted and must still count. Support is switched along the way and makes no difference here.
TEST_F(ChangeEffectTest, ConvertCellAndPropCountEvenWhenAlreadyConverted) {
    PropData& crate = addTestPropType("Crate", 'C', map_->stone);
    PropData& barrel = addTestPropType("Barrel", 'B', map_->stone);
    const Handle<Prop> prop = addProp(&crate);
    // The link is made from both sides: the cell must hold the prop and the prop must know its
    // position, as the effect is only given the cell.
    cellMap.at(Pos3D(3, 3, 0))->setProp(prop);
    prop->setPosition(Pos3D(3, 3, 0));
    const Pos3D cellAt(0, 3, 0);
    const struct {
        int type;
        bool support;
    } rows[] = {{SA_EFFECT_CONVERT_CELL, false},
                {SA_EFFECT_CONVERT_CELL, true},
                {SA_EFFECT_CONVERT_PROP, false},
                {SA_EFFECT_CONVERT_PROP, true}};
    for (const auto& row : rows) {
        // Type times two plus support gives each of the four rows its own number in the trace.
        SCOPED_TRACE(row.type * 2 + row.support);
        SpecialAbilityEffect& e = effect(row.type);
        e.support = row.support;
        e.cell = map_->wall;
        e.prop = &barrel;
        const Pos3D at = row.type == SA_EFFECT_CONVERT_CELL ? cellAt : Pos3D(3, 3, 0);
        // A prop is changed in place, so its handle stays good afterwards, unlike an item or a
        // unit, which is made anew.
        EXPECT_TRUE(run({{}, {}, {}, &at}, alice));
        if (row.type == SA_EFFECT_CONVERT_CELL)
            EXPECT_EQ(cellMap.at(cellAt)->getData(), map_->wall);
        else
            EXPECT_EQ(prop->getData(), &barrel);
    }
}

TEST_F(ChangeEffectTest, ConvertItemStopsAtTheFirstAlreadyConverted) {
    ItemData* stone = item("Stone", ITEM_GE);
    ItemData* gold = item("Gold", ITEM_GE);
    const Pos3D at(3, 0, 0);
    std::vector<Handle<Item>> items;
    for (ItemData* d : {stone, gold, stone}) {
        items.push_back(addItem(d));
        ASSERT_TRUE(items.back()->moveToCell(at, ITEM_MOVE_PLACED, -1));
    }
    // Gold lies in the middle whichever way the cell orders them.
    const std::vector<Handle<Item>> order = cellMap.at(at)->getItems();
    // order is a copy taken before the run, because the cell's own list changes as soon as the
    // first item is replaced. Its entries are handles, so the one of the replaced stone simply
    // turns empty.
    effect(SA_EFFECT_CONVERT_ITEM).item = gold;
    EXPECT_TRUE(run({{}, {}, {}, &at}, alice));
    EXPECT_EQ(order[0].get(), nullptr) << "the first is made anew";
    ASSERT_NE(order[2].get(), nullptr);
    EXPECT_EQ(order[2]->getData(), stone) << "the pass ended at the gold one";
    // Two are expected: the gold item that was there from the start and the one made from the
    // first stone.
    int golds = 0;
    for (const Handle<Item>& h : cellMap.at(at)->getItems()) golds += h->getData() == gold;
    EXPECT_EQ(golds, 2);
}

// Converting a rifle destroys the old item and makes a new one in the same cell. If the effect
// names no ammo, the clip in the chamber moves over as the same item; if it does, a new clip of
// that kind is loaded instead.
TEST_F(ChangeEffectTest, ConvertedRifleKeepsAFittingClipOrTakesAFreshOne) {
    ItemData* clipKind = item("Clip", ITEM_AM);
    ItemData* freshKind = item("Fresh Clip", ITEM_AM);
    ItemData* rifle = item("Rifle", ITEM_WE);
    ItemData* better = item("Better Rifle", ITEM_WE);
    // Both kinds fit the new rifle. The second row therefore shows that the ammo of the effect
    // wins over a loaded clip that would have fitted.
    better->compatibleAmmo = {clipKind->id, freshKind->id};
    const struct {
        const char* name;
        const ItemData* ammo;  ///< AMMO of the effect
        bool keepsClip;
    } rows[] = {{"the loaded clip stays", nullptr, true}, {"AMMO loads a fresh one", freshKind, false}};
    int x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a cell of its own, so the rifle left by the first does not disturb the
        // count in the second.
        const Pos3D at(x++, 3, 0);
        const Handle<Item> gun = addItem(rifle);
        const Handle<Item> clip = addItem(clipKind);
        ASSERT_TRUE(gun->moveToCell(at, ITEM_MOVE_PLACED, -1));
        ASSERT_TRUE(clip->moveToChamber(gun));
        SpecialAbilityEffect& e = effect(SA_EFFECT_CONVERT_ITEM);
        e.item = better;
        e.ammo = row.ammo;
        EXPECT_TRUE(run({{}, {}, gun, nullptr}, alice));
        EXPECT_EQ(gun.get(), nullptr);
        const std::vector<Handle<Item>>& there = cellMap.at(at)->getItems();
        // One item means just the rifle: a loaded clip is not listed in the cell, and the replaced
        // one was not dropped there.
        ASSERT_EQ(there.size(), 1u);
        ASSERT_EQ(there[0]->getData(), better);
        const Item* loaded = there[0]->getAmmo().get();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(there[0]->getAmmo() == clip, row.keepsClip);
        EXPECT_EQ(loaded->getData(), row.keepsClip ? clipKind : freshKind);
    }
}

// A timed switch never shortens one in force: 3 rounds against 5 left changes nothing and does not
// count, while 3 against 1 left moves the end to 3. A contest without an actor cannot be held, so
// the unit stays where it is, yet the effect counts.
TEST_F(ChangeEffectTest, SwitchFactionCases) {
    const struct {
        const char* name;
        int faction;
        // 100 always switches and 0 never does; -1 leaves it to a psionic contest between actor
        // and target.
        int percent;
        // In rounds; 0 makes the switch permanent and leaves no record.
        int duration;
        int alreadyFor;  ///< rounds of a switch in force, -1 none
        bool actor;
        bool switched;
        int endsIn;        ///< rounds until the timed change ends, -1 none left
        bool counted;      ///< the effect counts as performed
        int actorPsi = 0;  ///< the actor's psi strength and skill, against the target's 50
    } rows[] = {
        {"permanent", SA_FACTION_VANGUARD, 100, 0, -1, true, true, -1, true},
        {"for three rounds", SA_FACTION_VANGUARD, 100, 3, -1, true, true, 3, true},
        {"longer switch in force", SA_FACTION_VANGUARD, 100, 3, 5, true, false, 5, false},
        {"shorter switch extended", SA_FACTION_VANGUARD, 100, 3, 1, true, true, 3, true},
        {"failed roll", SA_FACTION_VANGUARD, 0, 0, -1, true, false, -1, false},
        {"own side is meaningless", SA_FACTION_SAME, 100, 0, -1, true, false, -1, false},
        {"source without an actor", SA_FACTION_SOURCE, 100, 0, -1, false, false, -1, false},
        {"no chance and no actor", SA_FACTION_VANGUARD, -1, 0, -1, false, false, -1, true},
        {"source, no chance, no actor", SA_FACTION_SOURCE, -1, 0, -1, false, false, -1, true},
        {"a mind contest won", SA_FACTION_VANGUARD, -1, 0, -1, true, true, -1, true, 100},
        {"a mind contest lost", SA_FACTION_VANGUARD, -1, 0, -1, true, false, -1, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row works on a new grunt that starts on the alien side and is destroyed at the
        // end, which also frees the cell for the next row.
        const Handle<Entity> grunt = unitHolding("Grunt", {}, Pos3D(3, 2, 0));
        theirs->addMember(grunt, true);
        grunt->setAI(std::make_unique<EntityAI>(grunt, AI_NORM, false));
        // The maximum is set along with the current value, so that 100 is within range for the
        // actor. Rows that name no psi give Alice 0, which matters only where the percentage is
        // -1.
        for (const auto& [unit, psi] : {std::pair{grunt, 50}, std::pair{alice, row.actorPsi}})
            for (int attribute : {ATTRIB_PS, ATTRIB_PK}) {
                unit->setAttribMax(attribute, psi);
                unit->setAttribCurrent(attribute, psi);
            }
        clearTimedFactionChanges();
        // Sets up a switch already in force: the record names the grunt, the side it returns to,
        // no stored AI, and the round in which it ends.
        if (row.alreadyFor >= 0)
            timedFactionChanges.emplace_back(grunt, theirs, nullptr, battle().getRound() + row.alreadyFor);
        SpecialAbilityEffect& e = effect(SA_EFFECT_SWITCH_FACTION);
        e.faction = row.faction;
        e.switchPercent = row.percent;
        e.duration = row.duration;
        e.follow = SA_FOLLOW_ACTOR;
        e.altText = 40;
        hooks.combat.clear();
        EXPECT_EQ(run({grunt, {}, {}, nullptr}, row.actor ? alice : Handle<Entity>()), row.counted);
        EXPECT_EQ(grunt->getFaction() == ours, row.switched);
        if (row.endsIn < 0) {
            EXPECT_TRUE(timedFactionChanges.empty());
        } else {
            ASSERT_EQ(timedFactionChanges.size(), 1u);
            EXPECT_EQ(timedFactionChanges[0].endRound, battle().getRound() + row.endsIn);
        }
        // Only the row with 0 percent checks the resistance: the grunt stays on its side, follows
        // Alice as the follow setting asks, and the alternative text 40 is posted instead of the
        // normal message.
        if (row.percent == 0) {
            ASSERT_NE(grunt->getAI(), nullptr);
            EXPECT_EQ(grunt->getAI()->getFollowTarget(), alice) << "a resisting unit follows";
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, 40);
        }
        grunt->destroy();
    }
    // Both warnings are looked up once after the loop: the first comes from the row that names the
    // unit's own side, the second from a source side without an actor.
    EXPECT_NE(logText().find("SA_EFFECT_SWITCH_FACTION uses invalid/meaningless effectRelativeFaction"),
              std::string::npos);
    EXPECT_NE(logText().find("SA_EFFECT_SWITCH_FACTION uses SA_RELATIVE_FACTION_SOURCE"), std::string::npos);
}

TEST_F(ChangeEffectTest, TimedSwitchKeepsTheUnitsAIUntilItEnds) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SWITCH_FACTION);
    e.faction = SA_FACTION_VANGUARD;
    e.switchPercent = 100;
    e.duration = 2;
    // A plain pointer is kept to compare identity: the AI object has to move into the record and
    // back again, not be replaced by a new one.
    const EntityAI* own = bob->getAI();
    EXPECT_TRUE(run({bob, {}, {}, nullptr}, alice));
    EXPECT_EQ(bob->getFaction(), ours);
    ASSERT_EQ(timedFactionChanges.size(), 1u);
    EXPECT_EQ(timedFactionChanges[0].suspendedAI.get(), own);
    // Ends the change by hand instead of playing on until its round comes.
    timedFactionChanges[0].end(false);
    EXPECT_EQ(bob->getFaction(), theirs);
    EXPECT_EQ(bob->getAI(), own);
}

// A unit taken over for some rounds and sent back by a second switch kept its record; when the
// record's round came, its end moved the unit into the side it stood in, which is FATAL.
TEST_F(ChangeEffectTest, SwitchedBackByHandTheTimedChangeEndsAtOnce) {
    // Both directions are tried because they end differently: the alien gets back the AI that was
    // put aside, while the soldier comes home without one.
    const struct {
        const char* name;
        bool alienTaken;  ///< Bob is taken over by Alice, else Alice by Bob
    } rows[] = {{"an alien with its own AI", true}, {"a soldier of the player", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Handle<Entity> taken = row.alienTaken ? bob : alice;
        const Handle<Entity> taker = row.alienTaken ? alice : bob;
        const Handle<Faction> home = taken->getFaction();
        // A comrade of the taken unit's side, who sends it back.
        const Handle<Entity> comrade = unitHolding("Comrade", {}, Pos3D(3, 3, 0));
        home->addMember(comrade, true);
        const EntityAI* own = taken->getAI();
        clearTimedFactionChanges();

        SpecialAbilityEffect& control = effect(SA_EFFECT_SWITCH_FACTION);
        // The source side is the side of the actor, so the same setting takes the unit away when
        // the taker acts and brings it home when the comrade acts.
        control.faction = SA_FACTION_SOURCE;
        control.switchPercent = 100;
        control.duration = 2;
        ASSERT_TRUE(run({taken, {}, {}, nullptr}, taker));
        ASSERT_NE(taken->getFaction(), home);
        ASSERT_EQ(timedFactionChanges.size(), 1u);

        // The sending back is timed too, and longer: it used to extend the record in place.
        SpecialAbilityEffect& amp = effect(SA_EFFECT_SWITCH_FACTION);
        // effect() has made this second ability the current one, so the next run() fires it and
        // not the first switch.
        amp.faction = SA_FACTION_SOURCE;
        amp.switchPercent = 100;
        amp.duration = 3;
        EXPECT_TRUE(run({taken, {}, {}, nullptr}, comrade));
        // Coming home closes the record at once. A record extended to 3 rounds would later send
        // the unit to the side it already stands on.
        EXPECT_EQ(taken->getFaction(), home);
        EXPECT_TRUE(timedFactionChanges.empty());
        // The alien's own AI is back; the player's side plays without one.
        EXPECT_EQ(taken->getAI(), row.alienTaken ? own : nullptr);
        // Frees cell (3, 3, 0) for the comrade of the next row.
        comrade->destroy();
    }
}

}  // namespace

namespace {

/// Alice mutates into a brute of the same body: armour 20 on every side and 80 health.
class MutationTest : public ChangeEffectTest {
protected:
    // The mutation tests look for the new unit in the cell map, so they run on this battle in
    // place of the one the base fixture uses.
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<SpawningBattle>(); }

    void SetUp() override {
        ChangeEffectTest::SetUp();
        brute = entity("Brute", "Brute", body_.race, 80);
        brute->naturalArmor = {20, 20, 20, 20, 20};
        // The reference ends with this method, but the effect lives on in ability_; tests reach it
        // as ability_->effects[0] and change single fields before they call run().
        SpecialAbilityEffect& e = effect(SA_EFFECT_MUTATE);
        e.entity = brute;
        e.inventory = SA_INVENTORY_DESTROY;
        e.saHandling = SA_SA_HANDLING_DESTROY;
    }

    /// The unit standing where Alice stood.
    static Entity* risen() { return cellMap.at(Pos3D(1, 1, 0))->getEntity().get(); }

    // Made anew in SetUp(), with the same race as the ordinary test units, so a mutation into it
    // needs no extra room.
    EntityData* brute = nullptr;
};

// A unit with 25 of 50 health becomes a brute with a maximum of 80. Full gives 80, percent keeps
// the half and gives 40, and same keeps the plain number 25. An unhurt unit in the last mode stays
// at 50 and is not raised to 80.
TEST_F(MutationTest, HealthCarriesOverByMode) {
    const struct {
        int mode;
        int oldHp;  ///< of 50
        int expected;
    } rows[] = {{SA_HP_FULL, 25, 80}, {SA_HP_PERCENT, 25, 40}, {SA_HP_SAME, 25, 25}, {SA_HP_SAME, 50, 50}};
    int x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.mode << " " << row.oldHp);
        const Pos3D at(x++, 3, 0);
        const Handle<Entity> subject = unitHolding("Subject", {}, at);
        ASSERT_EQ(subject->getAttribMax(ATTRIB_HP), 50);
        subject->setAttribCurrent(ATTRIB_HP, row.oldHp);
        ability_->effects[0]->hpHandling = row.mode;
        EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
        // The old handle is dead after a mutation, so the new unit has to be found through the
        // cell.
        EXPECT_EQ(subject.get(), nullptr);
        const Entity* made = cellMap.at(at)->getEntity().get();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getData(), brute);
        EXPECT_EQ(made->getAttribCurrent(ATTRIB_HP), row.expected);
    }
}

// The wear of a side the old kind gives no natural armour used to be a division by zero.
TEST_F(MutationTest, CarriedArmourWearOnASideWithoutNaturalArmourKeepsTheFullValue) {
    // The zero in second place is the side to watch: it has no natural armour to measure wear
    // against.
    EntityData* shelled = entity("Shelled", "Shelled", body_.race);
    shelled->naturalArmor = {10, 0, 10, 10, 10};
    const Pos3D at(0, 3, 0);
    const Handle<Entity> subject = newUnit(shelled).getHandle();
    subject->changePos(at, false);
    // The values are written through the returned reference, which puts wear on the unit without
    // any damage being dealt.
    subject->getArmorValues() = {5, 0, 10, 5, 5};
    ability_->effects[0]->carryArmorDmg = true;
    EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
    const Entity* made = cellMap.at(at)->getEntity().get();
    ASSERT_NE(made, nullptr);
    // Each side keeps its share of the old natural value: 5 of 10 turns 20 into 10, and 10 of 10
    // keeps 20. The second side has 0 of 0, no share at all, and gets the full 20.
    const std::array<int32_t, 5> expected = {10, 20, 20, 10, 10};
    EXPECT_EQ(made->getArmorValues(), expected);
}

// Transferred items are laid on the ground and picked up again by the new unit. The sword's slot
// allows both steps, so it returns to the same hand; the belt's slot does not let go of the
// buckle, which is lost with the old unit.
TEST_F(MutationTest, TransferredItemsGoBackToTheirSlotsAndFixedOnesAreGone) {
    body_.rightHand->removable = SLOT_REMOVABLE_YES;
    body_.rightHand->pickUpFromGround = true;
    // The items wait on the ground, which lets them be picked up again.
    const_cast<InvSlotData*>(groundSlotRecord)->removable = SLOT_REMOVABLE_YES;
    body_.belt->removable = SLOT_REMOVABLE_INTEG;
    ability_->effects[0]->inventory = SA_INVENTORY_TRANSFER;
    const Handle<Item> sword = addItem(item("Sword", ITEM_WE));
    const Handle<Item> buckle = addItem(item("Buckle", ITEM_GE));
    ASSERT_TRUE(sword->moveToSlot(alice, body_.rightHand, false));
    ASSERT_TRUE(buckle->moveToSlot(alice, body_.belt, false));
    EXPECT_TRUE(run({alice, {}, {}, nullptr}, Handle<Entity>()));
    Entity* made = risen();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(buckle.get(), nullptr) << "a fixed slot's item ends with its unit";
    ASSERT_NE(sword.get(), nullptr);
    // The holder must be the new unit; a handle to the old Alice would be dead.
    EXPECT_EQ(sword->getHolderEntity(), made->getHandle());
    EXPECT_EQ(sword->getSlot(), body_.rightHand);
}

// The brute has Bob's size, so unlike the giant in the earlier test it is accepted when he dies.
TEST_F(MutationTest, TheDeathOfTheMarkedUnitRaisesTheNewOne) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_MUTATE_DELAYED);
    e.entity = brute;
    e.faction = SA_FACTION_SOURCE;
    // Read before the death, while Bob still stands in his cell.
    const Pos3D at = bob->getOrigin();
    EXPECT_TRUE(run({bob, {}, {}, nullptr}, alice));
    ASSERT_EQ(saPendingMutations.size(), 1u);
    bob->die(DAMAGE_AP);
    EXPECT_TRUE(saPendingMutations.empty());
    // This local hides the fixture's risen(), which looks at Alice's cell and not at Bob's.
    const Entity* risen = cellMap.at(at)->getEntity().get();
    ASSERT_NE(risen, nullptr);
    EXPECT_EQ(risen->getData(), brute);
    EXPECT_EQ(risen->getFaction(), ours) << "it serves the actor's side";
}

// The items put down during a mutation were held by pointer: one whose landing destroyed
// another left the next move working on a freed item.
TEST_F(MutationTest, AnItemDestroyedByAnothersLandingIsSkipped) {
    const Pos3D high(3, 3, 1);
    // Makes the cell on the upper level empty, so that items put down there fall to (3, 3, 0) and
    // set off the trigger for a fallen item.
    TestBattleMap::cellAt(3, 3, 1).changeType(map_->empty->id);
    const Handle<Entity> subject = unitHolding("Subject", {}, high);
    body_.rightHand->removable = body_.leftHand->removable = SLOT_REMOVABLE_YES;
    // Whichever lands first destroys the other.
    SpecialAbilityData* crush = define("Crush", SA_TRIGGER_ITEM_FELL);
    addEffect(crush, SA_EFFECT_FLUFF);
    std::vector<Handle<Item>> pair;
    // Stands in for the effect of the ability: whichever item falls destroys the other. The list
    // is captured by reference because it is filled further down, and the check on the handle
    // skips an item that is already gone.
    record(SA_EFFECT_FLUFF, EffectOutcome::PERFORMED, [&pair](EffectRun& run) {
        for (Handle<Item> h : pair)
            if (h != run.objects.item && h.get()) h->destroy();
    });
    for (const InvSlotData* slot : {body_.rightHand, body_.leftHand}) {
        Item& it = holdItem(subject, "Glass", slot);
        it.addGrantedAbility(crush, true);
        pair.push_back(it.getHandle());
    }
    ability_->effects[0]->inventory = SA_INVENTORY_DROP;
    EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
    // One run means that the second item was never dropped after the first had destroyed it. The
    // survivor lies alone on the lower level.
    ASSERT_EQ(ran.size(), 1u) << "only the first landed";
    const Item* survivor = ran[0].objects.item.get();
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(survivor->getPos(), Pos3D(3, 3, 0));
    EXPECT_EQ(cellMap.at(Pos3D(3, 3, 0))->getItems().size(), 1u);
}

// The old unit's abilities were put in front of the new body's own.
TEST_F(MutationTest, TransferredAbilitiesComeAfterTheNewBodysOwn) {
    SpecialAbilityData* old = define("Old", SA_TRIGGER_MOVE);
    SpecialAbilityData* own = define("Own", SA_TRIGGER_MOVE);
    // The new body's own ability comes from its definition, the other from the unit that mutates,
    // so their order in the result tells which were added first.
    brute->specialAbilities = {own};
    const Pos3D at(0, 3, 0);
    const Handle<Entity> subject = unitHolding("Subject", {old}, at);
    // Overrides the setting from SetUp(), which would drop the old unit's abilities.
    ability_->effects[0]->saHandling = SA_SA_HANDLING_TRANSFER;
    EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
    const Entity* made = cellMap.at(at)->getEntity().get();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->getSpecialAbilities(), nullptr);
    std::vector<const SpecialAbilityData*> order;
    for (const auto& a : made->getSpecialAbilities()->getAbilities()) order.push_back(a->data);
    EXPECT_EQ(order, (std::vector<const SpecialAbilityData*>{own, old}));
}

/// Where the item is: carried by a live unit that lists it, or lying in the cell of its position.
bool hasAPlace(const Item& item) {
    const Handle<Item> h = item.getHandle();
    // An empty result covers both an item without a holder and one whose holder is gone. Such an
    // item must then pass the ground check, so an item still tied to a dead unit fails.
    if (const Entity* holder = item.getHolderEntity().get()) {
        const std::vector<Handle<Item>>& carried = holder->getItems();
        return std::find(carried.begin(), carried.end(), h) != carried.end();
    }
    // The bounds check comes before the cell lookup, since an item that lost its place may have a
    // position outside the map.
    if (item.getSlot() != groundSlotRecord || !cellMap.inBounds(item.getPos())) return false;
    const std::vector<Handle<Item>>& lying = cellMap.at(item.getPos())->getItems();
    return std::find(lying.begin(), lying.end(), h) != lying.end();
}

// Tries 12 random loads for each of the four inventory modes, 48 mutations in all. Every item must
// afterwards be held by a live unit or lie in a cell; it may be gone only if the mode destroys
// items or its slot was fixed.
TEST_F(MutationTest, EveryCarriedItemEndsCarriedOnTheGroundOrWithItsFixedSlot) {
    const_cast<InvSlotData*>(groundSlotRecord)->removable = SLOT_REMOVABLE_YES;
    InvSlotData* slots[] = {body_.rightHand, body_.leftHand, body_.belt, body_.pack};
    const int removables[] = {SLOT_REMOVABLE_NO, SLOT_REMOVABLE_INTEG, SLOT_REMOVABLE_YES};
    const int modes[] = {SA_INVENTORY_TRANSFER, SA_INVENTORY_TRANSFER_FULL, SA_INVENTORY_DROP,
                         SA_INVENTORY_DESTROY};
    // The fixed seed repeats the same loads on every run, so a trial named in a failure can be
    // reproduced.
    std::mt19937 rng(37);
    // Gives a number from 0 to n - 1; n must be above 0.
    auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int x = 0;
    for (int mode : modes) {
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(::testing::Message() << saInventoryHandlingTypeNames[mode] << " trial " << trial);
            for (InvSlotData* slot : slots) {
                slot->removable = removables[below(3)];
                slot->pickUpFromGround = below(2) == 1;
            }
            // Walks through the eight cells of rows 2 and 3 on the ground level, away from Alice
            // and Bob in row 1, and then starts over. Trial number 5, counted from 0, lands on (1,
            // 3).
            const Pos3D at(x % 4, 2 + x / 4 % 2, 0);
            ++x;
            const Handle<Entity> subject = unitHolding("Subject", {}, at);
            // Notes how the slot was set when the item went in, as a destroyed item can no longer
            // be asked.
            struct Carried {
                Handle<Item> item;
                int removable;
            };
            std::vector<Carried> carried;
            // Each slot receives 0 to 2 items.
            for (InvSlotData* slot : slots)
                for (int n = below(3); n-- > 0;)
                    carried.push_back({holdItem(subject, "Thing", slot).getHandle(), slot->removable});
            ability_->effects[0]->inventory = mode;
            EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
            for (const Carried& c : carried) {
                const Item* item = c.item.get();
                if (!item) {
                    EXPECT_TRUE(mode == SA_INVENTORY_DESTROY || c.removable == SLOT_REMOVABLE_NO ||
                                c.removable == SLOT_REMOVABLE_INTEG);
                    continue;
                }
                EXPECT_TRUE(hasAPlace(*item));
            }
            // Looks at every item in existence, not just those of this trial, to catch items that
            // were made or left behind along the way. Things dropped by earlier trials are still
            // there and are checked again.
            for (size_t slot = 0; slot < itemManager.getSlotCount(); ++slot)
                if (const Item* item = itemManager.getInSlot(slot)) {
                    EXPECT_TRUE(hasAPlace(*item)) << item->getName();
                }
            // The eight cells are used again and again, so the new unit has to go before its cell
            // comes up next.
            if (Entity* made = cellMap.at(at)->getEntity().get()) made->destroy();
        }
    }
}

// Wear is not carried over when the old unit wore armour, even if the effect asks for it. With a
// full transfer the suit moves to the new unit if its anatomy is on the suit's list; otherwise the
// suit is destroyed.
TEST_F(MutationTest, WornArmourByInventoryHandling) {
    const struct {
        const char* name;
        int inventory;
        bool carryDamage;
        bool fits;       ///< the new body has the old one's anatomy, which the armour lists
        bool keptOnNew;  ///< the new unit wears the old armour
    } rows[] = {
        {"armour worn: no wear carried", SA_INVENTORY_DESTROY, true, true, false},
        {"armour that fits goes on", SA_INVENTORY_TRANSFER_FULL, false, true, true},
        {"armour that does not fit is gone", SA_INVENTORY_TRANSFER_FULL, false, false, false},
    };
    // Another body of the same size and height.
    EntityData* stranger = entity("Stranger", "Stranger", biped("Other", 9, 6).race, 80);
    // Both possible new bodies have the same natural armour, so a single expected value, 20,
    // serves every row that loses the suit.
    stranger->naturalArmor = brute->naturalArmor;
    int x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ItemData* suitKind = item(std::string("Suit ") + row.name, ITEM_AR);
        // The suit lists the anatomy of the old body alone, so the brute can wear it and the
        // stranger cannot.
        armour(suitKind, {30, 30, 30, 30, 30})->compatibleAnatomies.push_back(body_.race->anatomy);
        ability_->effects[0]->entity = row.fits ? brute : stranger;
        const Pos3D at(x++, 3, 0);
        const Handle<Entity> subject = unitHolding("Subject", {}, at);
        const Handle<Item> suit = addItem(suitKind);
        ASSERT_TRUE(suit->moveToArmorSlot(subject));
        // The 1 differs from both the natural 20 and the suit's 30, which makes any value carried
        // over easy to tell apart.
        subject->getArmorValues() = {1, 1, 1, 1, 1};
        ability_->effects[0]->inventory = row.inventory;
        ability_->effects[0]->carryArmorDmg = row.carryDamage;
        EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
        const Entity* made = cellMap.at(at)->getEntity().get();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getArmor().notNull() && made->getArmor() == suit, row.keptOnNew);
        if (!row.keptOnNew) {
            EXPECT_EQ(suit.get(), nullptr);
            // The natural armour alone: neither the worn-down 1 nor the suit's 30 may show
            // through.
            const std::array<int32_t, 5> full = {20, 20, 20, 20, 20};
            EXPECT_EQ(made->getArmorValues(), full);
        }
    }
}

// Clearing room for a mutation removed every unit in the new box, the mutating unit too: it
// vanished and nothing took its place.
TEST_F(MutationTest, ClearingRoomForAMutationSparesTheMutatingUnit) {
    // A unit at (0, 3, 1) growing two cells across; every box it may take holds another unit,
    // and the nearest holds the unit itself too.
    EntityData* giant = entity("Giant", "Giant", race("Giant", 2, 9, 0, {}));
    ability_->effects[0]->entity = giant;
    ability_->effects[0]->constricted = SA_CONSTRICTED_CLEAR;
    // The giant takes columns 0 and 1 in rows 2 and 3 on level 1. This unit stands in that box
    // beside the one that mutates, so it is cleared away.
    const Handle<Entity> beside = unitHolding("Beside", {}, Pos3D(1, 3, 1));
    // Stands in row 1 and blocks the neighbouring box of rows 1 and 2, so the giant cannot simply
    // move there.
    const Handle<Entity> away = unitHolding("Away", {}, Pos3D(0, 1, 1));
    const Handle<Entity> subject = unitHolding("Small", {}, Pos3D(0, 3, 1));
    EXPECT_TRUE(run({subject, {}, {}, nullptr}, Handle<Entity>()));
    EXPECT_EQ(subject.get(), nullptr) << "replaced";
    EXPECT_EQ(beside.get(), nullptr) << "cleared away";
    EXPECT_NE(away.get(), nullptr) << "outside the box";
    // Counts cells and not units: a giant covers 2 x 2 of them, so 4 means that exactly one was
    // made.
    int giants = 0;
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z)
                if (const Entity* e = cellMap.at(x, y, z)->getEntity().get(); e && e->getData() == giant)
                    ++giants;
    EXPECT_EQ(giants, 4) << "the giant stands on its four cells";
}

// Compares the two ways to deal with a lack of room: failing leaves the unit and the walls as they
// were and posts a message, while expanding breaks the walls and lets the giant take their cells.
TEST_F(MutationTest, GrowingBesideAWallBreaksItOrFails) {
    // A unit at (0, 3, 1) growing two cells across has room only with the walls east of it.
    CellData& brick = addTestCellType("Brick", 'b', false, map_->stone);
    brick.integrity = 10;
    EntityData* giant = entity("Giant", "Giant", race("Giant", 2, 9, 0, {}));
    ability_->effects[0]->entity = giant;
    const Pos3D at(0, 3, 1);
    const struct {
        int constricted;
        bool grows;
    } rows[] = {{SA_CONSTRICTED_FAIL, false}, {SA_CONSTRICTED_EXPAND, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(saEntityConstrictedHandlingTypeNames[row.constricted]);
        // Sets both walls again for each row, at (1, 2, 1) and (1, 3, 1), the eastern half of the
        // box the giant needs.
        for (int y : {2, 3}) TestBattleMap::cellAt(1, y, 1).changeType(brick.id);
        const Handle<Entity> subject = unitHolding("Small", {}, at);
        ability_->effects[0]->constricted = row.constricted;
        hooks.combat.clear();
        EXPECT_EQ(run({subject, {}, {}, nullptr}, Handle<Entity>()), row.grows);
        if (row.grows) {
            EXPECT_EQ(subject.get(), nullptr);
            // The giant's box begins one row before the old unit's cell, so it is looked up at (0,
            // 2, 1).
            const Entity* made = cellMap.at(Pos3D(0, 2, 1))->getEntity().get();
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->getData(), giant);
            EXPECT_NE(TestBattleMap::cellAt(1, 2, 1).getData(), &brick) << "the wall broke";
        } else {
            ASSERT_NE(subject.get(), nullptr);
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, 85);
            EXPECT_EQ(hooks.combat[0].actor1, subject.get());
            EXPECT_EQ(TestBattleMap::cellAt(1, 2, 1).getData(), &brick);
            // The unit that failed to grow still stands at (0, 3, 1) and must go before the next
            // row places its own there.
            subject->destroy();
        }
    }
}

}  // namespace
