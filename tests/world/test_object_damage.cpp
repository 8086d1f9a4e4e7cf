/*
 * Drives damage, crushing, explosions and unit movement against small maps built from text, then
 * checks what is left in the cells, which combat messages appeared and how many props or items are
 * still live. Tests usually adjust the shared crate, brick or floor type first and build the map
 * afterwards, so the struck object carries the settings under test. Later tests cover re-entry,
 * where an ability fired by a destruction acts on the very object being destroyed. Objects that
 * may vanish are followed through handles or looked up again in their cell.
 */
#include <string>
#include <vector>

#include "destruction_fixture.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/object_damage.h"
#include "world/traits/ability_types.h"

namespace {

bool propStandsAt(int x, int y, int z) {
    return cellMap.at(x, y, z)->getProp().notNull();
}

}  // namespace

class ObjectDamageTest : public DestructionTest {};

// Damage does not add up between hits. Two hits of 39 leave the crate standing although they total
// 78, while a single hit of 40 breaks it.
TEST_F(ObjectDamageTest, APropBreaksOnlyWhenOneHitReachesItsIntegrity) {
    map->build({{".c."}});
    Prop* prop = TestBattleMap::propAt(1, 0, 0);
    EXPECT_FALSE(prop->takeDamage(39, DAMAGE_AP, false, false, 1));
    EXPECT_FALSE(prop->takeDamage(39, DAMAGE_AP, false, false, 1));
    EXPECT_TRUE(propStandsAt(1, 0, 0));
    // From here on the pointer must not be used, because the prop it names is gone; the cell is
    // asked instead.
    EXPECT_TRUE(prop->takeDamage(40, DAMAGE_AP, false, false, 1));
    EXPECT_FALSE(propStandsAt(1, 0, 0));
    EXPECT_EQ(scorekeeper.getScore(SCORE_OBJECTS_DESTROYED), 1);
    // A negative integrity means no amount of damage breaks the prop, not that any amount does.
    // Crushing ignores integrity, so it still removes the crate.
    crate->integrity = -1;
    map->build({{".c."}});
    EXPECT_FALSE(TestBattleMap::propAt(1, 0, 0)->takeDamage(1000, DAMAGE_AP, false, false, 1));
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 0)->crush(false, 0));
}

// The struck cell is the one on the top level. A brick with a destroyedCell type turns into that
// type, while force skips it and leaves Empty above level 0 or Ground on level 0. Only the rows
// where the brick itself is removed expect the announcement.
TEST_F(ObjectDamageTest, WhatADestroyedCellBecomes) {
    CellData& cracked = addTestCellType("Cracked", 'k', false, map->stone);
    brick->destroyedCell = cracked.id;
    brick->announceDestruction = true;
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> layers;
        int amount;
        bool force;
        std::string below, here;  // the cell types afterwards: under the struck cell, the cell
        bool message;
    };
    // In the two earth rows the floor above is struck, and its excess is passed on to the earth
    // below. An excess of 5 leaves the earth in place and the floor becomes Ground on top of it;
    // an excess of 10 turns the earth into Ground and leaves the struck cell Empty.
    const std::vector<Case> cases = {
        {"damaged type", {{"."}, {"b"}}, 20, false, "Floor", "Cracked", false},
        {"forced past the damaged type", {{"."}, {"b"}}, 0, true, "Floor", "Empty", true},
        {"level 0 becomes ground", {{"b"}}, 0, true, "", "Ground", true},
        {"earth holds: integrity + 5", {{"e"}, {"."}}, 5, true, "Earth", "Ground", false},
        {"earth gives: integrity + 10", {{"e"}, {"."}}, 10, true, "Ground", "Empty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check at the end of the loop reads only the first message, so one left over from the
        // previous row would decide the result.
        hooks.combat.clear();
        map->build(c.layers);
        // Each layer is one level, lowest first, so a single layer gives z = 0 and there is no
        // cell below to compare.
        const int z = static_cast<int>(c.layers.size()) - 1;
        Cell& cell = TestBattleMap::cellAt(0, 0, z);
        // The floor's integrity is 0: the amount is all excess.
        EXPECT_TRUE(cell.takeDamage(c.amount, DAMAGE_AP, c.force, false, 1));
        EXPECT_EQ(cell.getTag(), c.here);
        if (z > 0) {
            EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getTag(), c.below);
        }
        EXPECT_EQ(!hooks.combat.empty() && hooks.combat[0].index == kCombatMsgWreckedByHit, c.message);
    }
}

// The crate leaves A, and A in turn would leave B. Only high explosive carries its excess into the
// rubble: 30 exceeds A's 20 and the cell ends up empty, with not even B in it, while 10 is too
// little and A stays. The same excess of 30 from an armour-piercing hit also leaves A.
TEST_F(ObjectDamageTest, HighExplosiveDamageWalksTheRubbleChain) {
    PropData& b = addTestPropType("B", 'B', map->stone);
    b.integrity = 50;
    PropData& a = addTestPropType("A", 'A', map->stone);
    a.integrity = 20;
    a.rubble = b.id;
    crate->rubble = a.id;
    struct Case {
        int excess, damageType;
        const char* left;
    };
    for (const Case& c : {Case{30, DAMAGE_HE, "."}, Case{10, DAMAGE_HE, "A"}, Case{30, DAMAGE_AP, "A"}}) {
        SCOPED_TRACE(std::to_string(c.excess) + " " + damageTypeName(c.damageType));
        map->build({{"c"}});
        // The crate's own integrity is 40, so the amount beyond it is exactly the row's excess.
        TestBattleMap::propAt(0, 0, 0)->takeDamage(40 + c.excess, c.damageType, false, false, 1);
        EXPECT_EQ(TestBattleMap::dumpLevel(0), std::string(c.left) + "\n");
    }
}

TEST_F(ObjectDamageTest, SmokeAndFireOnCells) {
    MaterialData& wood = addTestMaterial("Wood");
    wood.burnFuel = 3;
    map->floor->material = &wood;
    // The floor must outlast the hits, or the later readings would concern a different cell type.
    map->floor->integrity = -1;
    map->build({{".."}});
    Cell& cell = TestBattleMap::cellAt(0, 0, 0);
    cell.takeDamage(0, DAMAGE_IN, false, false, 1);
    EXPECT_EQ(cell.getFireLevel(), 0);
    cell.takeDamage(5, DAMAGE_IN, false, false, 1);
    EXPECT_EQ(cell.getFireLevel(), 5);
    // A repeated hit on a burning cell raises the fire by less than its amount: 5 on top of 5
    // gives 7, not 10.
    cell.takeDamage(5, DAMAGE_IN, false, false, 1);
    EXPECT_EQ(cell.getFireLevel(), 7);
    // Smoke damage puts the fire out and leaves its own amount as smoke. It returns false because
    // nothing was destroyed.
    EXPECT_FALSE(cell.takeDamage(4, DAMAGE_SM, false, false, 1));
    EXPECT_EQ(cell.getFireLevel(), 0);
    EXPECT_EQ(cell.getSmokeLevel(), 4);
    // On a cell type that blocks smoke the same hit does neither, so the fire of 3 keeps burning
    // and the smoke stays at 0.
    map->floor->blocksSmoke = true;
    map->build({{".."}});
    Cell& sealed = TestBattleMap::cellAt(0, 0, 0);
    sealed.modFireLevel(3);
    sealed.takeDamage(4, DAMAGE_SM, false, false, 1);
    EXPECT_EQ(sealed.getFireLevel(), 3);
    EXPECT_EQ(sealed.getSmokeLevel(), 0);
}

TEST_F(ObjectDamageTest, MeleeReportsHowTheWeaponFares) {
    // AP strikes a prop with 25 to 75 % of its base: q = (75 - integrity) * 2.
    struct Case {
        int integrity, message;
    };
    // With a base of 100 the first three rows give q = 10, 50 and 80, one for each report in
    // ascending order. Integrity 76 lies above the highest possible damage of 75 and gives -2.
    // Integrity -1 would come out as 152, the best report of all, so indestructible props need
    // their own case ahead of the formula.
    for (const Case& c :
         {Case{70, kCombatMsgPropBarely}, Case{50, kCombatMsgPropYields}, Case{35, kCombatMsgPropWeak},
          Case{-1, kCombatMsgPropTooTough}, Case{76, kCombatMsgPropTooTough}}) {
        SCOPED_TRACE(c.integrity);
        EXPECT_EQ(weaponReportMessage(100, DAMAGE_AP, 100, c.integrity), c.message);
    }
    // Through a hit: an indestructible crate.
    crate->integrity = -1;
    map->build({{"c"}});
    ItemData* club = item("Club", ITEM_WE);
    club->meleeDamageType = DAMAGE_AP;
    club->meleeDamage = 30;
    int unused = 0;
    TestBattleMap::propAt(0, 0, 0)->takeHit(Handle<Entity>(), false, nullptr, club, nullptr, unused,
                                            Handle<Item>());
    // Comparing the whole list also proves that the hit reported exactly once.
    EXPECT_EQ(combatIndices(), std::vector<int>{kCombatMsgPropTooTough});
}

// The report divided by the width of the damage range: 0 where HE, IM and ST strike with a
// fixed share of their base, and for a base of 0.
TEST_F(ObjectDamageTest, MeleeReportOfAWeaponWithoutDamageRangeDoesNotDivideByZero) {
    struct Case {
        int base, damageType, integrity;
    };
    // For the last row both ends of the range, 25 and 75 % of 0, are 0, so its width is 0 even for
    // a type that normally varies.
    for (const Case& c : {Case{100, DAMAGE_HE, 50}, Case{100, DAMAGE_IM, 20}, Case{100, DAMAGE_ST, 0},
                          Case{0, DAMAGE_AP, 0}}) {
        SCOPED_TRACE(damageTypeName(c.damageType));
        EXPECT_EQ(weaponReportMessage(c.base, c.damageType, 100, c.integrity), 120);
    }
}

TEST_F(ObjectDamageTest, ExplosionsDestroyItemsUpToTheirDurability) {
    // An indestructible floor keeps the blast from changing the cell the items lie in, so only
    // durability decides what survives.
    map->floor->integrity = -1;
    map->build({{"..."}});
    ItemData* tough = item("Tough", ITEM_GE);
    tough->durability = 20;
    ItemData* unbreakable = item("Unbreakable", ITEM_GE);
    unbreakable->durability = -1;
    ItemData* sturdier = item("Sturdier", ITEM_GE);
    sturdier->durability = 21;
    const Handle<Item> a = newItem(tough).getHandle(), b = newItem(unbreakable).getHandle(),
                       c = newItem(sturdier).getHandle();
    // The blast strength of 20 sits on the boundary: durability 20 is destroyed, 21 survives, and
    // -1 stands for unbreakable rather than for the weakest.
    for (Handle<Item> h : {a, b, c}) h->moveToCell(Pos3D(1, 0, 0), ITEM_MOVE_PLACED, -1);
    const ExplosionData* blast = explosion(DAMAGE_HE, 20, 1);
    TestBattleMap::cellAt(1, 0, 0).takeExplosionHit(Handle<Entity>(), Handle<Faction>(), blast,
                                                    Pos3D(1, 0, 0), 20, 0);
    EXPECT_TRUE(a.isNull() || !a.get());
    EXPECT_NE(b.get(), nullptr);
    EXPECT_NE(c.get(), nullptr);
}

TEST_F(ObjectDamageTest, RubbleFallsIntoOpenAirButADestroyedPropOnAFloorStays) {
    PropData& rubble = addTestPropType("Rubble", 'r', map->stone);
    crate->rubble = rubble.id;
    map->build({{"..."}, {"   "}});
    // The cell on level 1 is open air, so the rubble placed there has to be falling right away.
    placeRubble(rubble.id, Pos3D(1, 0, 1), 0, DAMAGE_AP);
    EXPECT_TRUE(battle().isPropFalling(TestBattleMap::cellAt(1, 0, 1).getProp()));
    map->build({{"c.."}, {"   "}});
    TestBattleMap::propAt(0, 0, 0)->crush(false, 0);
    EXPECT_EQ(TestBattleMap::dumpLevel(0), "r..\n");
    // The falling prop is asked about only if a fall state exists at all; otherwise the first half
    // already settles that nothing falls.
    EXPECT_FALSE(battle().hasStateOfKind(STATE_PROP_FALL) &&
                 battle().isPropFalling(TestBattleMap::cellAt(0, 0, 0).getProp()));
}

// A destroyed prop's cell stands empty while its support walk and abilities run; a prop put
// there meanwhile keeps the cell, and the rubble that comes after it is not placed (a second
// prop in one cell ends the game).
TEST_F(ObjectDamageTest, RubbleForACellThatHoldsAPropAgainIsNotPlaced) {
    PropData& rubble = addTestPropType("Rubble", 'r', map->stone);
    map->build({{"c.."}});
    const Handle<Prop> present = TestBattleMap::cellAt(0, 0, 0).getProp();
    // The count of live props catches a rubble prop that was created and then left without a cell,
    // which the cell's contents alone would not show.
    const size_t before = live(propManager);
    placeRubble(rubble.id, Pos3D(0, 0, 0), 0, DAMAGE_AP);
    EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getProp(), present);
    EXPECT_EQ(live(propManager), before);
    EXPECT_EQ(TestBattleMap::dumpLevel(0), "c..\n");
}

// Moving a smashing unit into the brick's cell breaks the wall on entry, leaving Ground on level
// 0. The announceDestruction flag decides only whether this is reported, not whether the wall
// gives way.
TEST_F(ObjectDamageTest, AUnitSmashingIntoAWallBreaksIt) {
    brick->smashThreshold = 10;
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced);
        brick->announceDestruction = announced;
        hooks.combat.clear();
        map->build({{".b."}});
        Entity& unit = soldier(Pos3D(0, 0, 0));
        unit.setSmashing(true);
        unit.changePos(Pos3D(1, 0, 0), true);
        EXPECT_EQ(TestBattleMap::cellAt(1, 0, 0).getTag(), "Ground");
        EXPECT_EQ(!hooks.combat.empty() && hooks.combat[0].index == kCombatMsgSmashesThrough, announced);
    }
}

// A PROP_DESTROYED ability crushing or converting its own prop re-entered the destruction:
// the rubble's slot was emptied and the prop deleted twice.
TEST_F(ObjectDamageTest, APropsOwnDestructionAbilityCannotDestroyItAgain) {
    PropData& rubble = addTestPropType("Rubble", 'r', map->stone);
    crate->rubble = rubble.id;
    crate->specialAbilities = {hooks.addAbility("Backlash", SA_TRIGGER_PROP_DESTROYED)};
    // The ability strikes back in three ways: by crushing the prop, by converting it into the
    // rubble type, and by a hit far beyond its integrity. All three must end like an undisturbed
    // destruction.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        map->build({{"c."}});
        const size_t before = live(propManager);
        const Handle<Prop> destroyed = TestBattleMap::cellAt(0, 0, 0).getProp();
        // The callback captures variant and rubble by reference, so it may run only while this
        // loop is alive.
        onTrigger([&](int type, Prop* prop, Item*) {
            if (type != SA_TRIGGER_PROP_DESTROYED || !prop) return;
            if (variant == 0) prop->crush(false, 0);
            if (variant == 1) prop->triggerChangeType(rubble.id, false);
            if (variant == 2) prop->takeDamage(1000, DAMAGE_HE, false, false, 1);
        });
        EXPECT_TRUE(destroyed->takeDamage(40, DAMAGE_AP, false, false, 1));
        EXPECT_EQ(TestBattleMap::dumpLevel(0), "r.\n");
        EXPECT_EQ(destroyed.get(), nullptr);
        // One crate went and one rubble prop came, so the count is unchanged. A second piece of
        // rubble or a prop deleted twice would shift it.
        EXPECT_EQ(live(propManager), before);
        hooks.install();
    }
}

// An ITEM_DESTROYED ability that destroyed its own item left the explosion to destroy it again.
TEST_F(ObjectDamageTest, AnItemsOwnDestructionAbilityMayTakeItFirst) {
    map->build({{"..."}});
    ItemData* fragile = item("Fragile", ITEM_GE);
    fragile->durability = 1;
    fragile->specialAbilities = {hooks.addAbility("Shatter", SA_TRIGGER_ITEM_DESTROYED)};
    // Two items share the cell, so the first one's self-destruction changes the cell's item list
    // while the explosion still has the second to deal with.
    Item& a = newItem(fragile);
    Item& b = newItem(fragile);
    a.moveToCell(Pos3D(1, 0, 0), ITEM_MOVE_PLACED, -1);
    b.moveToCell(Pos3D(1, 0, 0), ITEM_MOVE_PLACED, -1);
    onTrigger([](int type, Prop*, Item* it) {
        if (type == SA_TRIGGER_ITEM_DESTROYED && it) it->destroy();
    });
    TestBattleMap::cellAt(1, 0, 0).takeExplosionHit(Handle<Entity>(), Handle<Faction>(),
                                                    explosion(DAMAGE_HE, 20, 1), Pos3D(1, 0, 0), 20, 0);
    EXPECT_EQ(live(itemManager), 0u);
    EXPECT_TRUE(TestBattleMap::cellAt(1, 0, 0).getItems().empty());
}
