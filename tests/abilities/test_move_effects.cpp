/*
 * Checks the effects that teleport units, items and props or create new ones. A test defines an
 * ability with one effect, fills in the effect's fields, and fires it through checkTriggers() with
 * the objects of the event, then reads the outcome from the map and from the objects' handles. A
 * true result means an effect was counted as performed. Controlled teleports take their
 * destination from the global saTarget, so it has to be set before the ability is fired; the
 * uncontrolled one draws from the global randomGen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data/positions.h"
#include "run_fixture.h"
#include "spawning_battle.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/world_objects.h"

namespace {

/// A 12 x 12 floor under a second floor with a hole at (8, 3, 1), and a walled room at the
/// corner: Alice stands in the open at (6, 6, 0), Bob shut in the one-cell room at (1, 1, 0).
class MoveEffectTest : public RunTest {
protected:
    // The base set-up has to run first, as it provides the map and units that are rearranged here.
    void SetUp() override {
        RunTest::SetUp();
        std::vector<std::string> ground(12, std::string(12, '.')), upper(12, std::string(12, '.'));
        // Rows are indexed by y and characters by x. These three rows close off (1, 1) with walls
        // on all eight sides, and the blank at index 8 of upper[3] is the hole.
        ground[0] = "###.........";
        ground[1] = "#.#.........";
        ground[2] = "###.........";
        upper[3] = "........ ...";
        map_->build({ground, upper});
        // The path map must have the same size as the rebuilt map: 12 by 12 cells on 2 levels.
        cartographer3D.resize(12, 12, 2);
        alice->changePos(Pos3D(6, 6, 0), false);
        bob->changePos(Pos3D(1, 1, 0), false);
    }

    // Each call defines a fresh ability and makes it the one that run() fires, so a loop calling
    // this per row does not inherit fields set for the row before.
    SpecialAbilityEffect& effect(int type) {
        ability_ = define("Blink", SA_TRIGGER_PROJ_HIT_OBJECT);
        return addEffect(ability_, type);
    }
    // Fires the ability with Alice as its actor. The members set in o decide what the effect works
    // on; tests that need another actor build their own list.
    bool run(EffectObjects o) {
        TriggeredAbilityList list = listOf({ability_}, alice);
        return checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, o.entity, o.prop, o.item, o.pos);
    }

    // Null until effect() or the test itself sets it, which has to happen before run().
    SpecialAbilityData* ability_ = nullptr;
};

TEST_F(MoveEffectTest, RandomTeleportStaysInTheBandAndOnTheLevel) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_TELEPORT_ENT);
    e.range = IntRange{3, 5};
    e.noVertical = true;
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        // Seeding per round makes a failure repeatable from the seed printed with it.
        randomGen.seed(seed);
        const Pos3D from = alice->getOrigin();
        ASSERT_TRUE(run({alice, {}, {}, nullptr})) << seed;
        const Pos3D to = alice->getOrigin();
        // The distance is rounded up before it is compared with the band: a shift of (2, 2) is
        // 2.83 and counts as 3, while (5, 1) is 5.10, counts as 6 and would be too far.
        const int across = static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y)));
        ASSERT_GE(across, 3) << seed;
        ASSERT_LE(across, 5) << seed;
        ASSERT_EQ(to.z, 0) << seed;
        // Going back to the middle keeps the whole band on the floor, since 6 - 5 = 1 and 6 + 5 =
        // 11 are both valid coordinates, and it gives every seed the same start.
        alice->changePos(Pos3D(6, 6, 0), true);
    }
}

TEST_F(MoveEffectTest, TeleportFromAClosedRoomFailsUncounted) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_TELEPORT_ENT);
    // A range of 1 leads only to the walls around Bob, and noVertical rules out the floor above,
    // so no destination exists. The effect then has to return false and leave him in place.
    e.range = IntRange{1, 1};
    e.noVertical = true;
    EXPECT_FALSE(run({bob, {}, {}, nullptr}));
    EXPECT_EQ(bob->getOrigin(), Pos3D(1, 1, 0));
}

TEST_F(MoveEffectTest, ControlledItemTeleportToFloorAndOverAir) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_TELEPORT_ITEM);
    e.controlled = true;
    const Handle<Item> coin = addItem(item("Coin", ITEM_GE));
    ASSERT_TRUE(coin->moveToCell(Pos3D(4, 4, 0), ITEM_MOVE_PLACED, -1));
    // The first two aims have a floor and are taken exactly. The third is the hole, so the coin
    // has to come down one level, from (8, 3, 1) to (8, 3, 0).
    const struct {
        Pos3D aimed, lands;
    } rows[] = {
        {Pos3D(8, 3, 0), Pos3D(8, 3, 0)}, {Pos3D(8, 4, 1), Pos3D(8, 4, 1)}, {Pos3D(8, 3, 1), Pos3D(8, 3, 0)}};
    for (const auto& row : rows) {
        saTarget.position = row.aimed;
        EXPECT_TRUE(run({{}, {}, coin, nullptr}));
        ASSERT_NE(coin.get(), nullptr);
        EXPECT_EQ(coin->getPos(), row.lands);
    }
    // Onto a unit with a free primary hand that takes items from the ground: into that hand.
    body_.rightHand->pickUpFromGround = true;
    // Both ends must allow the transfer: the hand has to accept items from the ground and the
    // ground slot has to let them go. The cast is needed because the slot's record is reached
    // through a pointer to const.
    const_cast<InvSlotData*>(groundSlotRecord)->removable = SLOT_REMOVABLE_YES;
    const Handle<Entity> carl = unitHolding("Carl", {}, Pos3D(9, 9, 0));
    saTarget.position = Pos3D(9, 9, 0);
    EXPECT_TRUE(run({{}, {}, coin, nullptr}));
    ASSERT_NE(coin.get(), nullptr);
    EXPECT_EQ(coin->getHolderEntity(), carl);
    EXPECT_EQ(coin->getSlot(), body_.rightHand);
}

TEST_F(MoveEffectTest, SpawnedItemsLieWhereAsked) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_ITEM);
    e.item = item("Coin", ITEM_GE);
    // Equal bounds pin the random number to 3, so the item count can be checked exactly.
    e.number = IntRange{3, 3};
    e.effectMessage = 12;
    const Pos3D at(8, 8, 0);
    EXPECT_TRUE(run({{}, {}, {}, &at}));
    EXPECT_EQ(cellMap.at(at)->getItems().size(), 3u);
    EXPECT_EQ(hooks.combat.size(), 1u) << "one message without MULTI_TEXT";
}

TEST_F(MoveEffectTest, ControlledTeleportOntoAUnitLandsBesideIt) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_TELEPORT_ENT);
    e.controlled = true;
    const Handle<Entity> carl = unitHolding("Carl", {}, Pos3D(9, 9, 0));
    // Carl occupies the aimed cell, so Alice must end up on one of the cells around it, on the
    // same level, and Carl must not be pushed away.
    saTarget.position = Pos3D(9, 9, 0);
    EXPECT_TRUE(run({alice, {}, {}, nullptr}));
    const Pos3D to = alice->getOrigin();
    EXPECT_EQ(to.z, 0);
    EXPECT_LE(std::abs(to.x - 9), 1);
    EXPECT_LE(std::abs(to.y - 9), 1);
    EXPECT_NE(to, Pos3D(9, 9, 0));
    EXPECT_EQ(carl->getOrigin(), Pos3D(9, 9, 0));
}

TEST_F(MoveEffectTest, SpawnInHandPrefersTheActorThenMatesInNeighbourOrder) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_ITEM);
    e.item = item("Charm", ITEM_GE);
    e.spawnInHand = true;
    e.number = IntRange{1, 1};
    const Handle<Faction> ours = addFaction(0), theirs = addFaction(1);
    battle().currentFaction = ours;
    // Neighbours are visited column by column: (6, 6) the stranger, (6, 7) Carl, (7, 6) Dana, and
    // (8, 8) the actor at the end. The actor therefore wins the first row by precedence, not by
    // position.
    const Pos3D base(7, 7, 0);
    // Around the base in neighbour order: a stranger first, then Carl, Dana, and last the actor.
    const struct {
        const char* name;
        bool actorFree, carlFree, danaFree;
        int holder;  ///< 0 actor, 1 Carl, 2 Dana, -1 on the ground at the actor's feet
    } rows[] = {
        {"the actor first though last in order", true, true, true, 0},
        {"the first mate with a free hand", false, true, true, 1},
        {"a full hand is passed over", false, false, true, 2},
        {"nobody free: at the first receiver's feet", false, false, false, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Handle<Entity> stranger = unitHolding("Stranger", {}, Pos3D(6, 6, 0));
        const Handle<Entity> actor = unitHolding("Actor", {}, Pos3D(8, 8, 0));
        const Handle<Entity> carl = unitHolding("Carl", {}, Pos3D(6, 7, 0));
        const Handle<Entity> dana = unitHolding("Dana", {}, Pos3D(7, 6, 0));
        theirs->addMember(stranger, true);
        const Handle<Entity> mates[] = {actor, carl, dana};
        const bool free[] = {row.actorFree, row.carlFree, row.danaFree};
        for (int i = 0; i < 3; ++i) {
            ours->addMember(mates[i], true);
            // A unit counts as not free only when both of its hands are full, so each gets two
            // rocks.
            if (free[i]) continue;
            holdItem(mates[i], "Rock", body_.rightHand);
            holdItem(mates[i], "Rock", body_.leftHand);
        }
        // run() would make Alice the actor, so the list is built here. Only the position is
        // passed, which leaves the effect to find its receivers around the base.
        TriggeredAbilityList list = listOf({ability_}, actor);
        ASSERT_TRUE(checkTriggers(list, SA_TRIGGER_PROJ_HIT_OBJECT, {}, {}, {}, &base));
        std::vector<Handle<Item>> charms;
        // The charm may be in a hand or on the ground, so the search goes through the item
        // manager; finding exactly one also shows that none was made and then lost.
        for (size_t slot = 0; slot < itemManager.getSlotCount(); ++slot)
            if (const Item* i = itemManager.getInSlot(slot); i && i->getData() == e.item)
                charms.push_back(i->getHandle());
        ASSERT_EQ(charms.size(), 1u);
        if (row.holder < 0) {
            EXPECT_TRUE(charms[0]->getHolderEntity().isNull());
            EXPECT_EQ(charms[0]->getPos(), actor->getOrigin());
        } else {
            EXPECT_EQ(charms[0]->getHolderEntity(), mates[row.holder]);
        }
        // The stranger comes first in neighbour order with free hands, so an empty inventory shows
        // that units of another side are passed over.
        EXPECT_TRUE(stranger->getItems().empty());
        // The next row puts new units on the same cells and expects one charm in all, so this
        // row's objects have to go first.
        charms[0]->destroy();
        for (Handle<Entity> h : {stranger, actor, carl, dana}) h->destroy();
    }
}

TEST_F(MoveEffectTest, SpawnedPropOverOpenAirFalls) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_PROP);
    e.prop = &addTestPropType("Crate", 'C', map_->stone);
    // Lets the prop be made in a cell without a floor; the second position, with a floor, is the
    // control.
    e.airSpawn = true;
    e.number = IntRange{1, 1};
    const Pos3D hole(8, 3, 1), floor(8, 4, 1);
    for (const Pos3D& at : {hole, floor}) {
        EXPECT_TRUE(run({{}, {}, {}, &at}));
        const Handle<Prop> made = cellMap.at(at)->getProp();
        ASSERT_NE(made.get(), nullptr);
        // When the ability returns, the prop still stands in the cell where it was made; over the
        // hole it has only been entered as falling.
        EXPECT_EQ(battle().isPropFalling(made), at == hole);
    }
}

// Settling what a teleported prop held up could destroy the prop itself, and the move then
// went on with a freed prop: now the effect ends there, uncounted.
TEST_F(MoveEffectTest, APropDestroyedWhileItsLoadSettlesIsNotMoved) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_TELEPORT_PROP);
    e.controlled = true;
    PropData& pillarType = addTestPropType("Pillar", 'P', map_->stone);
    // This makes the pillar carry what stands on it, so moving it away takes the lamp's support.
    pillarType.verticalSupport = 1;
    PropData& lampType = addTestPropType("Lamp", 'L', map_->stone);
    const Pos3D base(9, 9, 0), top(9, 9, 1);
    const Handle<Prop> pillar = addProp(&pillarType), lamp = addProp(&lampType);
    // Cell and prop each record the other, so both sides are set by hand.
    for (const auto& [h, at] : {std::pair{pillar, base}, std::pair{lamp, top}}) {
        cellMap.at(at)->setProp(h);
        h->setPosition(at);
    }
    // Support is worked out from the props on the map, so this has to follow their placement.
    TestBattleMap::linkSupport();
    // The lamp loses its only support when the pillar leaves; its fall brings the pillar down.
    SpecialAbilityData* shatter = define("Shatter", SA_TRIGGER_PROP_DESTROYED);
    addEffect(shatter, SA_EFFECT_FLUFF);
    lamp->setSpecialAbilities(std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{shatter}));
    // Runs when the lamp is destroyed and brings the pillar down in the middle of its own
    // teleport. The handle is checked because the pillar may already be gone.
    record(SA_EFFECT_FLUFF, EffectOutcome::PERFORMED, [pillar](EffectRun&) {
        if (Prop* p = pillar.get()) p->takeDamage(0, DAMAGE_IM, true, true, 0);
    });
    saTarget.position = Pos3D(3, 9, 0);
    run({{}, pillar, {}, nullptr});
    // Proves that the chain really took place; without the lamp's fall the checks below would say
    // nothing about this case.
    EXPECT_EQ(ran.size(), 1u) << "the lamp fell";
    EXPECT_EQ(std::count(appliedEffectTypes.begin(), appliedEffectTypes.end(), SA_EFFECT_TELEPORT_PROP), 0);
    EXPECT_EQ(pillar.get(), nullptr);
    // The destination must stay empty, since a move that went on would have put a freed prop
    // there.
    EXPECT_EQ(cellMap.at(Pos3D(3, 9, 0))->getProp().get(), nullptr);
}

/// The same ground with a battle that makes the units it is asked for.
class SpawnEffectTest : public MoveEffectTest {
protected:
    // Supplies the battle that the spawning tests need; the map and the helpers are those of the
    // base fixture.
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<SpawningBattle>(); }

    /// The units of the kind standing on the map, each once.
    static std::vector<const Entity*> unitsOf(const EntityData* kind) {
        // The scan covers level 0 and compares the data pointer, so a test that wants to count its
        // own units must give them a kind of their own.
        std::vector<const Entity*> out;
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x)
                if (const Entity* u = cellMap.at(Pos3D(x, y, 0))->getEntity().get();
                    u && u->getData() == kind)
                    out.push_back(u);
        return out;
    }
};

TEST_F(SpawnEffectTest, ThreeUnitsTakeDistinctCellsFacingTheEventsUnit) {
    const struct {
        const char* name;
        bool multiText;
        bool fromAlice;  ///< the event's unit is Alice; else a spot beside the room's wall
        size_t messages;
    } rows[] = {{"beside a wall, one message", false, false, 1},
                {"around Alice, a message each", true, true, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_ENT);
        // The units of the first row stay on the map, so each row uses its own kind to keep
        // unitsOf() from counting them again.
        e.entity = entity(row.name, row.name, body_.race);
        e.number = IntRange{3, 3};
        e.multiText = row.multiText;
        e.effectMessage = 12;
        hooks.combat.clear();
        // The walls at x = 2 close one side of this spot, so the three units have to find their
        // places among the cells that remain.
        const Pos3D besideWall(3, 1, 0);
        // The event carries either Alice or a position, not both, so each row tests one way of
        // finding the centre.
        EXPECT_TRUE(
            run({row.fromAlice ? alice : Handle<Entity>(), {}, {}, row.fromAlice ? nullptr : &besideWall}));
        const std::vector<const Entity*> made = unitsOf(e.entity);
        ASSERT_EQ(made.size(), 3u) << "three cells, none shared";
        for (const Entity* u : made) {
            const Pos3D at = u->getOrigin();
            EXPECT_TRUE(cellMap.at(at)->isPassable());
            // Three units do not fit on the centre cell, so they spread out, but by no more than
            // two cells.
            EXPECT_LE(distance(Pos2D(at.x, at.y), row.fromAlice ? Pos2D(6, 6) : Pos2D(3, 1)), 2);
            if (row.fromAlice) {
                // The direction is worked out from each unit's own cell, so the three may face
                // different ways while all look at Alice. The other row has no unit to face and
                // leaves this unchecked.
                EXPECT_EQ(u->getFacing(), facingTowards(Pos2D(at.x, at.y), Pos2D(6, 6)));
            }
        }
        EXPECT_EQ(hooks.combat.size(), row.messages);
    }
}

TEST_F(SpawnEffectTest, ANewUnitFacesItsNeighbour) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_ENT);
    e.entity = entity("Sprite", "Sprite", body_.race);
    e.number = IntRange{1, 1};
    // The event names no unit, so it is Alice, standing next to the new unit at (6, 6, 0), who
    // decides the facing.
    const Pos3D at(5, 6, 0);  // west of Alice
    EXPECT_TRUE(run({{}, {}, {}, &at}));
    const Entity* made = cellMap.at(at)->getEntity().get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getFacing(), 2) << "east, towards Alice";
}

TEST_F(SpawnEffectTest, NoRoomStopsTheEffectUncountedAndKeepsWhatWasMade) {
    SpecialAbilityEffect& e = effect(SA_EFFECT_SPAWN_PROP);
    e.prop = &addTestPropType("Totem", 'T', map_->stone);
    // The closed room has one cell: the first prop takes it and the second finds no place. The
    // failure makes the result false but does not undo the first prop.
    e.number = IntRange{2, 2};
    const Pos3D room(1, 1, 0);
    EXPECT_FALSE(run({{}, {}, {}, &room}));
    const Prop* first = cellMap.at(room)->getProp().get();
    ASSERT_NE(first, nullptr) << "the first took Bob's cell";
    EXPECT_EQ(first->getData(), e.prop);
}

TEST_F(SpawnEffectTest, ScoresCountExactNamesAndContainedOnes) {
    gameMode = GAME_CATACLYSM;  // the mode that counts them
    const int scores[] = {SCORE_PODS_HATCHED,    SCORE_SHELLS_HATCHED,       SCORE_BULDGES_HATCHED,
                          SCORE_DJINNS_SUMMONED, SCORE_AUTOMATONS_ACTIVATED, SCORE_PANDORAS_GATE_COUNT,
                          SCORE_CARDS_DRAWN};
    // "Zombie Spawn" counts and "Zombie Spawner" does not, so that name must match exactly, while
    // "Lesser Djinn" and "Shredder Mk2" count by a part of their name. The two Imp rows share a
    // name, so there the ability's tag decides.
    const struct {
        const char* unitName;
        const char* abilityTag;
        int counted;  ///< the score that goes up, -1 none
    } rows[] = {
        {"Zombie Spawn", "Hatch", SCORE_PODS_HATCHED},
        {"Zombie Spawner", "Hatch", -1},
        {"Husker", "Hatch", SCORE_SHELLS_HATCHED},
        {"Necrolord", "Hatch", SCORE_BULDGES_HATCHED},
        {"Lesser Djinn", "Summon", SCORE_DJINNS_SUMMONED},
        {"Shredder Mk2", "Summon", SCORE_AUTOMATONS_ACTIVATED},
        {"Imp", "Gate_Pandora_Summon", SCORE_PANDORAS_GATE_COUNT},
        {"Imp", "Deck_Draw_Card", SCORE_CARDS_DRAWN},
    };
    int x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.unitName) + " " + row.abilityTag);
        std::vector<int> before;
        // Scores add up over the rows, so each row is measured against the values before it.
        for (int id : scores) before.push_back(scorekeeper.getScore(id));
        ability_ = define(row.abilityTag, SA_TRIGGER_PROJ_HIT_OBJECT);
        SpecialAbilityEffect& e = addEffect(ability_, SA_EFFECT_SPAWN_ENT);
        // The kind's tag gets a suffix that its name lacks, which shows that the exact matches
        // look at the name.
        e.entity = entity(std::string(row.unitName) + " kind", row.unitName, body_.race);
        e.number = IntRange{1, 1};
        // Each row moves one cell along y = 10, so a new unit does not find its cell taken by an
        // earlier one.
        const Pos3D at(x++, 10, 0);
        EXPECT_TRUE(run({{}, {}, {}, &at}));
        // Going through the whole list also catches a unit that raises a second score besides its
        // own.
        for (size_t i = 0; i < std::size(scores); ++i)
            EXPECT_EQ(scorekeeper.getScore(scores[i]) - before[i], scores[i] == row.counted ? 1 : 0)
                << scores[i];
    }
    // Spawned props and items count a read scroll by their ability's tag.
    ability_ = define("Scroll_of_Gold", SA_TRIGGER_PROJ_HIT_OBJECT);
    SpecialAbilityEffect& e = addEffect(ability_, SA_EFFECT_SPAWN_ITEM);
    e.item = item("Gold", ITEM_GE);
    // Two items are made but one scroll is counted, so the score goes up per use of the effect and
    // not per item.
    e.number = IntRange{2, 2};
    const Pos3D at(10, 10, 0);
    EXPECT_TRUE(run({{}, {}, {}, &at}));
    EXPECT_EQ(scorekeeper.getScore(SCORE_SCROLLS_READ), 1);
}

}  // namespace
