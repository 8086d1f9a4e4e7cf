// The turn-phase work: the environment pass of a new round, the round triggers of props, the
// start and end of a faction's turn (triggers, timers, changes of side, panic, proximity fuses,
// doors), each pausing while what an ability started plays.

#include <gmock/gmock.h>

#include "battle_fixture.h"
#include "data/explosion_data.h"
#include "data/inventory_slots.h"
#include "support/battle_map.h"
#include "world/ai/entity_ai.h"
#include "world/ai/entity_panic.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"

namespace {

// Compared with the index of the last recorded combat message to tell whether a burnt cell was
// announced.
constexpr int kBurntOutMessage = 115;

}  // namespace

// ---- The environment pass, on a battle made without its set-up.

class FirePassTest : public WorldTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        WorldTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        groundCellRecord = map->floor;
        wood = &addTestMaterial("Wood");
        wood->ignitionThreshold = 50;
        wood->burnFuel = 2;
        planks = &addTestCellType("Planks", 'w', true, wood);
        map->define('w', planks);
    }

    // The cast holds because makeBattle above creates a Battle for this fixture.
    Battle& game() { return static_cast<Battle&>(battle()); }
    // Dereferences the map entry without a check, so the position must hold a cell.
    Cell& cell(int x, int y, int z = 0) { return *cellMap.at(x, y, z); }

    std::unique_ptr<TestBattleMap> map;
    MaterialData* wood = nullptr;
    CellData* planks = nullptr;
};

// Runs many trials for each setting because the amount of smoke is only bounded, not fixed. With a
// burnFuel of 2 the limit is (2 + 1) * 3 = 9.
TEST_F(FirePassTest, ACellOfFireOneBurnsOutInTheNextPass) {
    for (const bool announces : {true, false}) {
        planks->announceDestruction = announces;
        for (int trial = 0; trial < 50; ++trial) {
            SCOPED_TRACE("announces " + std::to_string(announces) + " trial " + std::to_string(trial));
            // Without this, a message from an earlier trial could still be the last one and pass
            // for an announcement of this trial.
            hooks.combat.clear();
            // Stone walls round it: nothing else burns, and the smoke stays in the cell.
            map->build({{"###", "#w#", "###"}});
            cell(1, 1).modFireLevel(1);
            game().runPhaseNewRound();
            EXPECT_EQ(cell(1, 1).getFireLevel(), 0);
            EXPECT_EQ(cell(1, 1).getData(), map->floor);
            EXPECT_LE(cell(1, 1).getSmokeLevel(), (wood->burnFuel + 1) * 3);
            const bool announced = !hooks.combat.empty() && hooks.combat.back().index == kBurntOutMessage;
            EXPECT_EQ(announced, announces);
        }
    }
}

// A prop destroyed earlier in the pass (its supporter burnt out) used to hand its pending fire
// change to the rubble standing in its place.
TEST_F(FirePassTest, RubbleNeverTakesOverTheBurntPropsFireChange) {
    wood->ignitionThreshold = 0;
    PropData& ashes = addTestPropType("Ashes", 'a', map->stone);
    PropData& stand = addTestPropType("Stand", 's', wood);
    stand.verticalSupport = 1;
    stand.integrity = 5;
    PropData& barrel = addTestPropType("Barrel", 'b', wood);
    barrel.integrity = 5;
    barrel.rubble = ashes.id;
    map->define('s', map->floor, &stand);
    map->define('b', map->empty, &barrel);
    MaterialData* tinder = &addTestMaterial("Tinder");
    tinder->ignitionThreshold = 50;  // always burns out
    tinder->burnFuel = 1;
    // Both prop types were made with wood. Only the stand is switched to tinder, so that it is
    // sure to burn out, while the barrel above keeps wood with its threshold of 0.
    stand.material = tinder;
    int collapsed = 0;
    for (int trial = 0; trial < 400; ++trial) {
        map->build({{"###", "#s#", "###"}, {"   ", " b ", "   "}});
        // Follows each build, because the props are new in each trial and the support between
        // stand and barrel has to be linked again.
        TestBattleMap::linkSupport();
        cell(1, 1).getProp()->modFireLevel(1);
        game().runPhaseNewRound();
        Prop* left = cell(1, 1, 1).getProp().get();
        // Trials in which the barrel did not turn into ashes say nothing about the rubble and are
        // skipped. The check on collapsed after the loop makes sure that at least one trial did
        // count.
        if (!left || left->getData() != &ashes) continue;
        ++collapsed;
        EXPECT_EQ(left->getFireLevel(), 0) << "trial " << trial;
    }
    EXPECT_GT(collapsed, 0);
}

// ---- The phases of a set-up battle.

class TurnWorkTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        gameMode = GAME_SANDBOX;
        roster = [this] {
            soldiers = {join(0, Pos3D(1, 1, 0)), join(0, Pos3D(2, 1, 0)), join(0, Pos3D(3, 1, 0))};
            alien = join(1, Pos3D(8, 8, 0));
            join(1, Pos3D(9, 8, 0));  // the aliens are not beaten while one has gone over
        };
        ASSERT_TRUE(setUpBattle());
    }

    Faction& faction(int index) { return *battle().getFaction(index); }

    /// Update steps; the player's turns end as soon as they begin. Stops when `done` holds
    /// (at most 2000 steps); false when it never did.
    template <typename F>
    bool runUntil(F&& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            if (battle().phase == PHASE_FACTION_ACTS && !battle().currentFaction->isAIControlled())
                battle().endTurn();
            game().update();
        }
        return false;
    }

    // The trigger hook receives the holder's abilities by reference, so a unit needs such an
    // object to show up there, even an empty one.
    static void giveAbilities(Entity& unit) {
        unit.mergeSpecialAbilities(std::make_unique<SpecialAbilities>());
    }

    /// A grenade kind that is primed and thrown, with a blast of its own.
    ItemData* primedGrenadeKind() {
        explosionCompendium.push_back(std::make_unique<ExplosionData>());
        // The compendium owns the blast through a pointer, so this reference and the kind's
        // thrownExplosion stay valid when the list grows.
        ExplosionData& blast = *explosionCompendium.back();
        blast.tag = "Blast";
        ItemData* kind = item("Grenade", ITEM_GR);
        kind->grenadeUseType = GRENADE_USE_PRIME;
        kind->thrownExplosion = &blast;
        return kind;
    }

    std::vector<Handle<Entity>> soldiers;
    Handle<Entity> alien;
};

// Props are handled from the back: the third runs, the middle one starts the explosion, and the
// first has to wait. The pass must resume where it stopped, so that no prop is left out and none
// runs twice.
TEST_F(TurnWorkTest, AnExplosionAtARoundTriggerPausesTheRoundStartAndEveryPropRunsOnce) {
    std::vector<Handle<Prop>> props;
    for (int i = 0; i < 3; ++i) {
        Handle<Prop> p = addProp();
        p->setSpecialAbilities(std::make_unique<SpecialAbilities>());
        props.push_back(p);
    }
    battle().saProps = props;
    // Keyed by the address of the abilities object, as the hook is given that holder and each prop
    // has its own.
    std::map<const SpecialAbilities*, int> triggered;
    battleHooks.triggerAbilities = [&](int type, Entity*, Entity*, Prop*, Item*, const Pos3D*,
                                       const std::string*, SpecialAbilities& holder, Entity*, Prop*, Item*,
                                       const Pos3D*) {
        if (type != SA_TRIGGER_PROP_NEW_ROUND) return false;
        ++triggered[&holder];
        // The middle prop's ability sets off an explosion, which plays for a while.
        if (&holder == props[1]->getSpecialAbilities()) hooks.holdParticles();
        return true;
    };
    ASSERT_TRUE(runUntil([&] { return battle().phase == PHASE_ROUND_START; }));
    EXPECT_EQ(triggered.size(), 2u);  // from the back: the last, then the middle one
    // Further updates during the explosion must neither leave the phase nor reach the remaining
    // prop.
    for (int i = 0; i < 5; ++i) game().update();
    EXPECT_EQ(battle().phase, PHASE_ROUND_START);
    EXPECT_EQ(triggered.size(), 2u);
    hooks.releaseParticles();
    // One update is enough here: it handles the last prop and leaves the round start.
    game().update();
    EXPECT_NE(battle().phase, PHASE_ROUND_START);
    ASSERT_EQ(triggered.size(), 3u);
    for (const auto& [holder, count] : triggered) EXPECT_EQ(count, 1);
}

// The item area triggers read I_SLOT as the round trigger pass had left it: where the last item
// handled there lay, not where their own item is.
TEST_F(TurnWorkTest, EachItemsAreaTriggersSeeItsOwnLocation) {
    Item& lying = newItem(item("Lying", ITEM_GE));
    lying.moveToCell(Pos3D(4, 4, 0), ITEM_MOVE_PLACED, 0);
    Item& packed = newItem(item("Packed", ITEM_GE));
    WorldTestAccess::carry(*soldiers[0].get(), packed, slot("Pack"));
    for (Item* it : {&lying, &packed}) it->setSpecialAbilities(std::make_unique<SpecialAbilities>());
    // The list is handled from the back, so Packed is expected before Lying. Their locations
    // differ on purpose: a slot kept over from the item before would show up as a wrong word.
    battle().saItems = {lying.getHandle(), packed.getHandle()};
    battleHooks.triggerAbilities = [](int, Entity*, Entity*, Prop*, Item*, const Pos3D*, const std::string*,
                                      SpecialAbilities&, Entity*, Prop*, Item*,
                                      const Pos3D*) { return false; };
    std::vector<std::string> seen;
    battleHooks.collectAbilities = [&](SpecialAbilities&, const std::vector<int>&, Entity*, Entity*, Prop*,
                                       Item* item, const Pos3D*, const std::string*, TriggeredAbilityList&) {
        // I_SLOT sits in a shared context that changes from item to item, so it has to be copied
        // at the moment of the call. Calls made without an item are ignored.
        if (item) seen.push_back(item->getName() + " " + saTriggerContext.I_SLOT);
    };
    // Enters the round start at a later step instead of playing the round from its beginning.
    battle().roundStartStep = 3;
    EXPECT_FALSE(game().runPhaseRoundStart());
    EXPECT_THAT(seen, ::testing::ElementsAre("Packed INVENTORY", "Lying GROUND"));
}

// The soldiers start their turns from the back of the list, so the middle one vanishes while one
// is still to come. The loop must go on to soldiers[0] and neither repeat nor lose a unit. Only
// soldiers are given abilities, so aliens never appear in turnStarts.
TEST_F(TurnWorkTest, AUnitRemovedByItsOwnNewTurnAbilityIsSkippedCleanly) {
    for (Handle<Entity> s : soldiers) giveAbilities(*s);
    std::vector<Handle<Entity>> turnStarts;
    battleHooks.triggerAbilities = [&](int type, Entity* actor, Entity*, Prop*, Item*, const Pos3D*,
                                       const std::string*, SpecialAbilities&, Entity*, Prop*, Item*,
                                       const Pos3D*) {
        if (type != SA_TRIGGER_ENT_NEW_TURN || !actor) return false;
        // Recorded before destroy, because the actor may not be used afterwards.
        turnStarts.push_back(actor->getHandle());
        if (actor->getHandle() == soldiers[1]) actor->destroy();
        return true;
    };
    ASSERT_TRUE(runUntil([&] { return battle().phase == PHASE_FACTION_ACTS; }));
    EXPECT_THAT(turnStarts, ::testing::ElementsAre(soldiers[2], soldiers[1], soldiers[0]));
    EXPECT_TRUE(soldiers[1].get() == nullptr);
    EXPECT_EQ(faction(0).getMembers().size(), 2u);
    // The next turn starts with the two left.
    turnStarts.clear();
    ASSERT_TRUE(runUntil([&] { return battle().round == 2 && battle().phase == PHASE_FACTION_ACTS; }));
    EXPECT_THAT(turnStarts, ::testing::ElementsAre(soldiers[2], soldiers[0]));
}

TEST_F(TurnWorkTest, ThreePanickingCandidatesPanicOneAtATime) {
    for (Handle<Entity> s : soldiers) s->setAttribCurrent(ATTRIB_MO, 0);  // sure to panic
    std::vector<Handle<Entity>> actors;
    int mostAtOnce = 0;
    // Counts the panic states before each step. One panic can last for several steps, so an actor
    // is noted only when it differs from the last one noted; the result is the order of the
    // panics, from the back of the squad.
    ASSERT_TRUE(runUntil([&] {
        int panics = 0;
        for (const auto& state : battle().states) panics += state->getType() == STATE_ENTITY_PANIC;
        mostAtOnce = std::max(mostAtOnce, panics);
        if (panics == 1) {
            const Handle<Entity> actor = faction(0).getActor();
            if (actors.empty() || actors.back() != actor) actors.push_back(actor);
        }
        return battle().phase == PHASE_FACTION_ACTS;
    }));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_THAT(actors, ::testing::ElementsAre(soldiers[2], soldiers[1], soldiers[0]));
}

// The unit counts as a member of the player's faction until the change expires, so it returns in
// round 5 during faction 0's turn and not in the aliens' turn that follows. The entry names the
// faction to go back to and the round.
TEST_F(TurnWorkTest, AChangeOfSideEndsAtTheTurnOfTheFactionTheUnitBelongsTo) {
    // The alien went over to the player's side until round 5.
    alien->changeFaction(battle().getFaction(0), AI_TYPE_COUNT);
    timedFactionChanges.emplace_back(alien, battle().getFaction(1), nullptr, 5);
    ASSERT_TRUE(runUntil([&] { return alien->getFaction() == battle().getFaction(1); }));
    EXPECT_EQ(battle().round, 5);
    EXPECT_EQ(battle().currentFactionIndex, 0);
    EXPECT_TRUE(timedFactionChanges.empty());
}

// Each call of updatePrimedItems stands for one pass. A count of 2 goes to 1, then to 0, and the
// third pass sets the grenade off; a count of 0 goes off in the first. A grenade of faction 1 is
// untouched while faction 0 is current, however many passes run.
TEST_F(TurnWorkTest, APrimedGrenadeCountsDownTwiceAnOwnTurnAndGoesOffAtZero) {
    ItemData* grenadeKind = primedGrenadeKind();
    grenadeKind->thrownExplosion->particle = 7;
    struct Case {
        int count;
        int owner;
        int passesUntilGone;  // -1: never
    };
    // Passes: the start, then the end, of the current faction's turn.
    for (const Case c : {Case{0, 0, 1}, Case{2, 0, 3}, Case{0, 1, -1}}) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " owner " + std::to_string(c.owner));
        Item& grenade = newItem(grenadeKind);
        grenade.moveToCell(Pos3D(4, 4, 0), ITEM_MOVE_PLACED, 0);
        ASSERT_EQ(grenade.getSlot(), groundSlotRecord);
        WorldTestAccess::setOwnerFaction(grenade, battle().getFaction(c.owner));
        grenade.primeGrenade(c.count);
        const Handle<Item> h = grenade.getHandle();
        battle().primedItems = {h};
        battle().currentFaction = battle().getFaction(0);
        int passes = 0;
        // Five passes are more than the longest fuse needs, so a grenade that is still there
        // afterwards is taken as never going off.
        while (h.get() && passes < 5) {
            // The pass keeps its position here in order to resume after a pause. It has to go back
            // to 0 for the next pass to look at the list again.
            battle().primedStep = 0;
            game().updatePrimedItems();
            ++passes;
        }
        EXPECT_EQ(h.get() ? -1 : passes, c.passesUntilGone);
        battle().states.clear();
        if (Item* left = h.get()) left->destroy();
    }
}

// Only the first side's turn reset the timers' resume index before its start: another side's
// grenades counted down once a turn, at its end, and one at 0 went off at the end, not the start.
TEST_F(TurnWorkTest, TheGrenadesOfEverySideCountDownAtTheStartAndTheEndOfItsTurn) {
    ItemData* grenadeKind = primedGrenadeKind();
    const struct {
        int owner;
        int count;
        std::vector<std::string> trace;
    } cases[] = {
        {1,
         3,
         {"round 1 side 1 start: 2", "round 1 side 1 end: 1", "round 2 side 1 start: 0",
          "round 2 side 1 end: gone"}},
        {1, 0, {"round 1 side 1 start: gone"}},
        {0,
         3,
         {"round 1 side 0 start: 2", "round 1 side 0 end: 1", "round 2 side 0 start: 0",
          "round 2 side 0 end: gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.owner) + " count " + std::to_string(c.count));
        // From the end of a round: every side's turn of the next is still to come.
        ASSERT_TRUE(runUntil([&] { return battle().phase == PHASE_NEW_ROUND; }));
        const int round = battle().round;
        Item& grenade = newItem(grenadeKind);
        grenade.moveToCell(Pos3D(5, 5, 0), ITEM_MOVE_PLACED, 0);
        WorldTestAccess::setOwnerFaction(grenade, battle().getFaction(c.owner));
        grenade.primeGrenade(c.count);
        const Handle<Item> h = grenade.getHandle();
        battle().addPrimedItem(h);
        std::vector<std::string> trace;
        // Starts at the primed count, so that the first entry is the first countdown and not the
        // starting value.
        int last = c.count;
        runUntil([&] {
            // A grenade that is gone reads as -1, which differs from 0, so going off is logged as
            // a change of its own.
            const int now = h.get() ? h->getCount() : -1;
            if (now != last) {
                // The predicate sees the phase after the step, and the step that does the end of a
                // turn may already have moved on. Both phases therefore count as the end.
                const bool ended =
                    battle().phase == PHASE_FACTION_END || battle().phase == PHASE_NEXT_FACTION;
                trace.push_back("round " + std::to_string(battle().round - round) + " side " +
                                std::to_string(battle().currentFactionIndex) +
                                (ended ? " end: " : " start: ") + (now == -1 ? "gone" : std::to_string(now)));
                last = now;
            }
            return now == -1;
        });
        EXPECT_EQ(trace, c.trace);
        battle().states.clear();  // the blast
    }
}

// Both mines are armed on the ground, and one is then taken away. Neither is live while the player
// acts; at the end of the turn only the one still lying there becomes live, and the pending list
// is emptied of both.
TEST_F(TurnWorkTest, AProximityMineArmedInATurnGoesLiveAtItsEndOnlyOnTheGround) {
    ItemData* mineKind = item("Mine", ITEM_GR);
    mineKind->grenadeUseType = GRENADE_USE_PROXY;
    Item& onGround = newItem(mineKind);
    onGround.moveToCell(Pos3D(4, 4, 0), ITEM_MOVE_PLACED, 0);
    Item& pickedUp = newItem(mineKind);
    pickedUp.moveToCell(Pos3D(5, 4, 0), ITEM_MOVE_PLACED, 0);
    battle().addPendingProximityItem(onGround.getHandle());
    battle().addPendingProximityItem(pickedUp.getHandle());
    WorldTestAccess::takeAway(pickedUp);
    ASSERT_TRUE(runUntil([&] { return battle().phase == PHASE_FACTION_ACTS; }));
    EXPECT_TRUE(battle().proximityItems.empty());
    ASSERT_TRUE(runUntil([&] { return battle().phase == PHASE_NEXT_FACTION; }));
    EXPECT_THAT(battle().proximityItems, ::testing::ElementsAre(onGround.getHandle()));
    EXPECT_TRUE(battle().pendingProximityItems.empty());
}

TEST_F(TurnWorkTest, ADoorHeldOpenByAUnitStaysOpenAndLeavesTheList) {
    map->door->autoClose = true;
    struct Case {
        bool occupied;
        bool closes;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.occupied ? "occupied" : "free");
        const Pos3D at(6, 6, 0);
        Cell& doorway = *cellMap.at(at);
        // The cell keeps its door from the first case to the second, so the prop is added just
        // once.
        if (doorway.getProp().isNull()) doorway.setProp(addProp(map->door));
        doorway.getProp()->setPosition(at);
        doorway.openDoor();
        // Without this check the free case would pass even if the door had never opened.
        ASSERT_TRUE(doorway.hasOpenDoor());
        Handle<Entity> guard;
        if (c.occupied) {
            Entity& unit = newUnit(greyKind);
            unit.changePos(at, false);
            guard = unit.getHandle();
        }
        battle().openDoors = {at};
        game().closeDoors();
        EXPECT_EQ(doorway.hasClosedDoor(), c.closes);
        // The entry leaves the list in both cases, so a door that was held open is not tried again
        // from this entry.
        EXPECT_TRUE(battle().openDoors.empty());
        // Frees the doorway for the next case, which expects the door to close.
        if (Entity* g = guard.get()) g->destroy();
    }
}
