/*
 * Checks which object an ability condition measures, what value it reads there and how a list of
 * conditions combines. The same condition types go through two paths: checkTriggerCondition with a
 * ConditionEvent when abilities are collected, and checkEffectCondition with an EffectObjects when
 * an effect runs, the latter also filling a ConditionItemTargets with the items that passed. One
 * fixture builds a small battlefield of units, props, items and factions, and the tests name these
 * by enum index and turn them into handles. Some tests also depend on shared state, namely the
 * battle's round, the global trigger context and the log. The expected numbers follow from the map
 * and the values in SetUp, so a change there has to be carried into the tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "abilities/ability_tables.h"
#include "abilities/conditions.h"
#include "ability_world_fixture.h"
#include "support/battle_map.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

// The parameter moves from last place here to second place in the struct, so that it can be left
// out. For example cond(type, op, "9999", "1") becomes {type, "1", op, "9999"}.
SpecialAbilityCondition cond(int type, int op, const std::string& value, const std::string& parameter = "") {
    return SpecialAbilityCondition{type, parameter, op, value};
}

/// A 4 x 4 x 2 battlefield, levels 0 and 1:
///   ...g      #          g grass; C boards under a crate; R a rug, P a pod on floor; # wall
///   .C.#
///   ..R.        .
///   P...
/// The soldier stands on the crate at (1, 1, 0), holding a rifle and a medi-kit, a clip on its
/// belt; its mate stands at (2, 2, 1); a 2 x 2 "Reaper" covers (2..3, 2..3, 0) and sees only the
/// soldier's cell; an unconscious grey lies as its body on the pod at (0, 3, 0); a dead unit
/// stands nowhere. Three items lie at (0, 0, 0).
class ConditionTest : public AbilityWorldTest {
protected:
    // Zero means absent in all three enums, so a table row can write 0 for an object it does not
    // have. The values index units, props and items below; an added name needs a larger array as
    // well.
    enum Who { NOBODY, SOLDIER, MATE, BIG, KNOCKED, DEAD };
    enum PropWho { NO_PROP, CRATE, RUG, POD };
    enum ItemWho { NO_ITEM, RIFLE, MEDIKIT, CLIP };

    // The order matters: cell and prop types must be defined before the map is built from them,
    // units must exist before items are put in their hands or factions take their handles, and
    // props can be looked up once the map is built.
    void SetUp() override {
        AbilityWorldTest::SetUp();
        // The map's types go into the compendiums, which the world fixture has just emptied.
        map_ = std::make_unique<TestBattleMap>();
        TestBattleMap& map = *map_;
        // The numbers given to the material, the boards and the crate all differ, so a condition
        // that reads the wrong field fails its row: 7 is expected by P_FIRE_RESIST, 30 by C_INTEG,
        // and 12, 3 and 40 by P_MASS, P_ROOT and P_INTEG.
        MaterialData& wood = addTestMaterial("Wood");
        wood.ignitionThreshold = 7;
        CellData& grass = addTestCellType("Grass", 'g', true, map.stone);
        CellData& boards = addTestCellType("Boards", 'b', true, &wood);
        boards.integrity = 30;
        PropData& crate = addTestPropType("Crate", 'C', &wood);
        crate.weight = 12;
        crate.spareValue = 3;
        crate.integrity = 40;
        map.define('g', &grass);
        map.define('C', &boards, &crate);
        map.define('R', map.floor, &addTestPropType("Rug", 'R', map.stone));
        map.define('P', map.floor, &addTestPropType("Pod", 'P', map.stone));
        // Each inner list is a level, each string a row y and each character a column x, so the R
        // in the third string is (2, 2, 0). The single floor on level 1 at (2, 2) carries the mate
        // and also roofs the rug's cell, which the C_OPEN_SKY row expecting 0 relies on.
        map.build({{"...g", ".C.#", "..R.", "P..."}, {"#   ", "    ", "  . ", "    "}});

        Biped body = biped("Human", 9, 6);
        units[SOLDIER] = &newUnit(entity("Soldier", "Trooper", body.race));
        units[MATE] = &newUnit(entity("Medic", "Medic", body.race));
        units[BIG] = &newUnit(entity("Reaper", "Reaper", race("Hulk", 2, 9, 0, {})));
        units[KNOCKED] = &newUnit(entity("Grey", "Grey", body.race));
        units[DEAD] = &newUnit(entity("Husk", "Husk", body.race));
        // Three units get a position. KNOCKED gets none, so conditions can find its place through
        // its body item, laid further down, and DEAD has no place at all.
        units[SOLDIER]->changePos(Pos3D(1, 1, 0), false);
        units[MATE]->changePos(Pos3D(2, 2, 1), false);
        units[BIG]->changePos(Pos3D(2, 2, 0), false);
        units[KNOCKED]->setStun(60);
        WorldTestAccess::setGender(*units[BIG], GENDER_NONE);
        units[DEAD]->setAttribCurrent(ATTRIB_HP, 0);

        Entity& soldier = *units[SOLDIER];
        // Current and maximum differ for every attribute, and no two of the six numbers are equal.
        // An expected value in the table thus tells both which attribute was read and whether it
        // was the current or the maximum: 30 or 45 for strength, 40 or 60 for morale, 70 or 80 for
        // bravery.
        soldier.setAttribCurrent(ATTRIB_ST, 30), soldier.setAttribMax(ATTRIB_ST, 45);
        soldier.setAttribCurrent(ATTRIB_MO, 40), soldier.setAttribMax(ATTRIB_MO, 60);
        soldier.setAttribCurrent(ATTRIB_BR, 70), soldier.setAttribMax(ATTRIB_BR, 80);
        // The weights are used by the item tests: the rifle's 4 passes both \"less than 5\" and
        // \"greater than 2\", while the medi-kit's 1 passes \"less than 2\".
        items[RIFLE] = &carried(soldier, "Rifle", body.rightHand, 4);
        items[MEDIKIT] = &carried(soldier, "Medikit", body.leftHand, 1);
        items[CLIP] = &carried(soldier, "Clip", body.belt, 1);

        // The link between body and unit is made in both directions: the item is attached to the
        // unit's handle, and the unit's list of body items gets the item's handle. The cell (0, 3,
        // 0) is the pod's, so a P_TAG condition on the unconscious unit finds \"Pod\".
        Item& grey = newItem(item("GreyBody", ITEM_BO));
        WorldTestAccess::lay(grey, Pos3D(0, 3, 0));
        WorldTestAccess::attach(grey, units[KNOCKED]->getHandle());
        WorldTestAccess::bodyItems(*units[KNOCKED]).push_back(grey.getHandle());

        // Two kinds share the name Grenade so that a name alone cannot single out one item, and
        // the flare is lighter than both so that a weight limit alone cannot either. A test has to
        // combine two conditions to reach the grenade of weight 2.
        const struct {
            const char* name;
            int weight;
        } lyingItems[] = {{"Grenade", 2}, {"Grenade", 5}, {"Flare", 1}};
        for (const auto& [name, weight] : lyingItems) {
            // The tag is the name with the weight appended, as in \"Grenade2\" and \"Grenade5\",
            // which keeps the kinds apart. The name is then set back to the plain one, so I_NAME
            // matches both grenades while assertions on the tag can tell which one is left.
            ItemData* kind = item(std::string(name) + std::to_string(weight), ITEM_GR, 0, weight);
            kind->name = name;
            Item& lying = newItem(kind);
            WorldTestAccess::lay(lying, Pos3D(0, 0, 0));
            // The item's own position and the cell's list of items are filled by separate calls,
            // and the lying items get both.
            TestBattleMap::cellAt(0, 0, 0).addItem(lying.getHandle());
        }

        // The numbers are the faction kinds that the range conditions take as their parameter,
        // \"0\" and \"1\" in the table. Kind 1 has just the unconscious unit, which does not count
        // as a member to measure to, hence its 9999. The dead unit joins no faction.
        const Handle<Faction> vanguard = addFaction(0), alien = addFaction(1), onigumo = addFaction(5);
        vanguard->addMember(units[SOLDIER]->getHandle(), true);
        vanguard->addMember(units[MATE]->getHandle(), true);
        alien->addMember(units[KNOCKED]->getHandle(), true);
        onigumo->addMember(units[BIG]->getHandle(), true);

        // The grid has the size of the map, and just the soldier's cell carries the unit's current
        // stamp. The mate right above at (2, 2, 1) is therefore unseen, and a SPOT range skips it
        // and gives the soldier's 2 where the plain range gives the mate's 0.
        Matrix3D<int32_t>& sight = WorldTestAccess::fov(*units[BIG]);
        sight.resize(4, 4, 2);
        sight.fill(0);
        sight.at(1, 1, 0) = units[BIG]->getFOVStamp();

        props[CRATE] = TestBattleMap::propAt(1, 1, 0);
        props[RUG] = TestBattleMap::propAt(2, 2, 0);
        props[POD] = TestBattleMap::propAt(0, 3, 0);
    }

    // Defines a kind of its own for the item, because the weight belongs to the kind and not to
    // the single item, then puts the item into the given slot of the unit. The name also serves as
    // the tag.
    Item& carried(Entity& unit, const std::string& name, const InvSlotData* slot, int weight) {
        ItemData* kind = item(name, ITEM_GE, 0, weight);
        Item& it = newItem(kind);
        WorldTestAccess::carry(unit, it, slot);
        return it;
    }

    /// An event of the trigger type with only an actor.
    ConditionEvent byActor(Who actor, int triggerType = SA_TRIGGER_MOVE) const {
        // Holder, instance, the other objects and the position stay at their defaults; a test of
        // conditions that count uses or rounds has to add the holder and the instance itself.
        ConditionEvent event;
        event.triggerType = triggerType;
        event.actor = unit(actor);
        return event;
    }
    /// An effect's run on one unit.
    EffectObjects onUnit(Who who) const {
        EffectObjects objects;
        objects.entity = unit(who);
        return objects;
    }

    // An empty slot gives an empty handle, which is how a 0 in a table row reaches the check as
    // \"no such object\".
    Handle<Entity> unit(Who w) const { return units[w] ? units[w]->getHandle() : Handle<Entity>(); }
    Handle<Prop> prop(PropWho p) const { return props[p] ? props[p]->getHandle() : Handle<Prop>(); }
    Handle<Item> heldItem(ItemWho i) const { return items[i] ? items[i]->getHandle() : Handle<Item>(); }

    std::unique_ptr<TestBattleMap> map_;
    // Plain pointers to objects created through the world fixture and the map. Slot 0 of each
    // array stays null, as the enums need.
    Entity* units[6] = {};
    Prop* props[4] = {};
    Item* items[4] = {};
};

/// The objects of an event or of an effect's run; a position of (-1, -1, -1) is none.
struct Objects {
    // Read for rows at collection time alone; rows for an effect's run leave it and the actor at
    // 0. The four after it are plain integers so that a row can write 0, and the loop casts them
    // back to the enums.
    int trigger;
    int actor, entity, prop, item;
    Pos3D pos;
};

// One case of the table. effectTime picks the function under test, passes is the result it must
// give, and name is what a failure prints.
struct Row {
    const char* name;
    bool effectTime;
    Objects objects;
    SpecialAbilityCondition condition;
    bool passes;
};

// Subjects are tested by fallback: a row gives several candidates that would yield different
// answers, so the expected value shows which one won. With the crate and the position (2, 2, 0)
// both given, \"Soldier\" proves that the prop's cell is looked at first, as the position would
// have given the \"Reaper\".
TEST_F(ConditionTest, SubjectsAndMeasures) {
    // A default position is (-1, -1, -1), which the loop below turns into a null pointer.
    const Pos3D none;
    const int MOVE = SA_TRIGGER_MOVE, ATTACK = SA_TRIGGER_ATTACK_ENT, ON_CELL = SA_TRIGGER_MOVE_ON_CELL,
              PROP_HIT = SA_TRIGGER_PROP_HIT, ACQUIRED = SA_TRIGGER_ITEM_ACQUIRED;
    const bool COLLECT = false, EFFECT = true;
    // Rows with NE that expect false show that a missing subject fails the condition whatever the
    // operator: the mate stands on no prop, yet \"not Crate\" does not pass. With several
    // candidates one match is enough, so the soldier with a rifle and a medi-kit passes both
    // \"holds Medikit\" and \"holds something other than Medikit\".
    const int EQ = COMPARISON_EQUAL, NE = COMPARISON_NOT_EQUAL, LT = COMPARISON_LESS;
    // The objects in a row are the trigger, actor, entity, prop, item and position, in that order.
    // {ATTACK, SOLDIER, BIG, 0, 0, none} is an attack by the soldier on the big unit, and E_TAG
    // measures the big unit; with MOVE in its place the same row measures the soldier.
    const Row rows[] = {
        // Subjects when abilities are collected.
        {"the trigger's entity flag picks the event's unit",
         COLLECT,
         {ATTACK, SOLDIER, BIG, 0, 0, none},
         cond(SA_CONDITION_E_TAG, EQ, "Reaper"),
         true},
        {"without the flag the actor, whatever unit the event names",
         COLLECT,
         {MOVE, SOLDIER, BIG, 0, 0, none},
         cond(SA_CONDITION_E_TAG, EQ, "Soldier"),
         true},
        {"E_NAME is the definition's name",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_NAME, EQ, "Trooper"),
         true},
        {"the event's prop",
         COLLECT,
         {PROP_HIT, SOLDIER, 0, RUG, 0, none},
         cond(SA_CONDITION_P_TAG, EQ, "Rug"),
         true},
        {"else the prop at the actor's origin",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_P_TAG, EQ, "Crate"),
         true},
        {"no prop at the actor's origin fails",
         COLLECT,
         {MOVE, MATE, 0, 0, 0, none},
         cond(SA_CONDITION_P_TAG, NE, "Crate"),
         false},
        {"the event's item, carried anywhere",
         COLLECT,
         {ACQUIRED, SOLDIER, 0, 0, CLIP, none},
         cond(SA_CONDITION_I_NAME, EQ, "Clip"),
         true},
        {"else either hand of the actor",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_I_NAME, EQ, "Medikit"),
         true},
        {"but not the belt",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_I_NAME, EQ, "Clip"),
         false},
        {"empty hands fail",
         COLLECT,
         {MOVE, MATE, 0, 0, 0, none},
         cond(SA_CONDITION_I_NAME, NE, "Clip"),
         false},
        {"the event's position",
         COLLECT,
         {ON_CELL, SOLDIER, 0, 0, 0, Pos3D(3, 0, 0)},
         cond(SA_CONDITION_C_TAG, EQ, "Grass"),
         true},
        {"else the actor's origin",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_C_TAG, EQ, "Boards"),
         true},

        // Subjects when an effect runs: position last for units and props, first for cells.
        {"the run's unit",
         EFFECT,
         {0, 0, BIG, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_E_TAG, EQ, "Reaper"),
         true},
        {"else the unit at the prop, before the position",
         EFFECT,
         {0, 0, 0, CRATE, 0, Pos3D(2, 2, 0)},
         cond(SA_CONDITION_E_TAG, EQ, "Soldier"),
         true},
        {"else the unit at the item",
         EFFECT,
         {0, 0, 0, 0, MEDIKIT, Pos3D(2, 2, 0)},
         cond(SA_CONDITION_E_TAG, EQ, "Soldier"),
         true},
        {"else the unit at the position, any cell of its footprint",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(3, 3, 0)},
         cond(SA_CONDITION_E_TAG, EQ, "Reaper"),
         true},
        {"an empty cell has no unit",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 0, 0)},
         cond(SA_CONDITION_E_TAG, NE, "x"),
         false},
        {"the run's prop", EFFECT, {0, 0, SOLDIER, RUG, 0, none}, cond(SA_CONDITION_P_TAG, EQ, "Rug"), true},
        {"else the prop at a 2x2 unit's centre, before the position",
         EFFECT,
         {0, 0, BIG, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_P_TAG, EQ, "Rug"),
         true},
        {"an unconscious unit is at its body item",
         EFFECT,
         {0, 0, KNOCKED, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_P_TAG, EQ, "Pod"),
         true},
        {"else the prop at the position",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_P_TAG, EQ, "Crate"),
         true},
        {"the cell at the position first",
         EFFECT,
         {0, 0, SOLDIER, RUG, 0, Pos3D(3, 0, 0)},
         cond(SA_CONDITION_C_TAG, EQ, "Grass"),
         true},
        {"else at the unit, before the prop",
         EFFECT,
         {0, 0, SOLDIER, RUG, 0, none},
         cond(SA_CONDITION_C_TAG, EQ, "Boards"),
         true},

        // What the attribute conditions read, at either time.
        {"E_BR reads morale when collected",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_BR, EQ, "40"),
         true},
        {"E_BR reads current morale when an effect runs",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_BR, EQ, "40"),
         true},
        {"E_MO reads current bravery when collected",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_MO, EQ, "70"),
         true},
        {"E_MO reads maximum bravery when an effect runs",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_MO, EQ, "80"),
         true},
        {"E_ST reads the current strength when collected",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_ST, EQ, "30"),
         true},
        {"E_ST reads the maximum when an effect runs",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_ST, EQ, "45"),
         true},
        {"E_UNCONSCIOUS of the knocked out",
         EFFECT,
         {0, 0, KNOCKED, 0, 0, none},
         cond(SA_CONDITION_E_UNCONSCIOUS, EQ, "1"),
         true},
        {"E_UNCONSCIOUS of the dead is 0",
         EFFECT,
         {0, 0, DEAD, 0, 0, none},
         cond(SA_CONDITION_E_UNCONSCIOUS, EQ, "0"),
         true},
        {"E_UNCONSCIOUS of the conscious is 0",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_UNCONSCIOUS, EQ, "0"),
         true},
        {"E_SIZE of the 2x2 unit", EFFECT, {0, 0, BIG, 0, 0, none}, cond(SA_CONDITION_E_SIZE, EQ, "2"), true},
        {"E_GENDER by name", EFFECT, {0, 0, BIG, 0, 0, none}, cond(SA_CONDITION_E_GENDER, EQ, "None"), true},

        // Factions by kind: a member measures itself at 0; nobody counting is 9999.
        {"E_FACTION names the kind",
         EFFECT,
         {0, 0, BIG, 0, 0, none},
         cond(SA_CONDITION_E_FACTION, EQ, "Onigumo"),
         true},
        {"a member's own faction is at 0",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_FACTION_RANGE, EQ, "0", "0"),
         true},
        {"a faction of unconscious members is at 9999",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_FACTION_RANGE, EQ, "9999", "1"),
         true},
        {"the nearest member, on any level",
         EFFECT,
         {0, 0, BIG, 0, 0, none},
         cond(SA_CONDITION_E_FACTION_RANGE, EQ, "0", "0"),
         true},
        {"_Z passes over members on other levels",
         EFFECT,
         {0, 0, BIG, 0, 0, none},
         cond(SA_CONDITION_E_FACTION_RANGE_Z, EQ, "2", "0"),
         true},
        {"SPOT passes over members the subject does not see",
         EFFECT,
         {0, 0, BIG, 0, 0, none},
         cond(SA_CONDITION_E_FACTION_SPOT, EQ, "2", "0"),
         true},
        {"a prop's faction range",
         EFFECT,
         {0, 0, 0, RUG, 0, none},
         cond(SA_CONDITION_P_FACTION_RANGE, EQ, "0", "0"),
         true},
        {"a prop's faction range on its level",
         EFFECT,
         {0, 0, 0, RUG, 0, none},
         cond(SA_CONDITION_P_FACTION_RANGE_Z, EQ, "2", "0"),
         true},

        // Held items, in either hand.
        {"E_HELD_ITEM in the secondary hand",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_HELD_ITEM, EQ, "Medikit"),
         true},
        {"E_HELD_ITEM != passes on the other hand",
         COLLECT,
         {MOVE, SOLDIER, 0, 0, 0, none},
         cond(SA_CONDITION_E_HELD_ITEM, NE, "Medikit"),
         true},
        {"E_HELD_ITEM with empty hands",
         EFFECT,
         {0, 0, MATE, 0, 0, none},
         cond(SA_CONDITION_E_HELD_ITEM, NE, "Medikit"),
         false},
        {"E_CARRY_ITEM reaches the belt",
         EFFECT,
         {0, 0, SOLDIER, 0, 0, none},
         cond(SA_CONDITION_E_CARRY_ITEM, EQ, "Clip"),
         true},

        // Props and cells.
        {"P_MASS", EFFECT, {0, 0, 0, CRATE, 0, none}, cond(SA_CONDITION_P_MASS, EQ, "12"), true},
        {"P_ROOT", EFFECT, {0, 0, 0, CRATE, 0, none}, cond(SA_CONDITION_P_ROOT, EQ, "3"), true},
        {"P_INTEG", EFFECT, {0, 0, 0, CRATE, 0, none}, cond(SA_CONDITION_P_INTEG, EQ, "40"), true},
        {"P_MATERIAL", EFFECT, {0, 0, 0, CRATE, 0, none}, cond(SA_CONDITION_P_MATERIAL, EQ, "Wood"), true},
        {"P_FIRE_RESIST", EFFECT, {0, 0, 0, CRATE, 0, none}, cond(SA_CONDITION_P_FIRE_RESIST, EQ, "7"), true},
        {"C_INTEG", EFFECT, {0, 0, 0, 0, 0, Pos3D(1, 1, 0)}, cond(SA_CONDITION_C_INTEG, EQ, "30"), true},
        {"C_MATERIAL",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_C_MATERIAL, EQ, "Wood"),
         true},
        {"C_BLOCKED1 with a prop",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 1, 0)},
         cond(SA_CONDITION_C_BLOCKED1, EQ, "1"),
         true},
        {"C_BLOCKED1 with a unit",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(3, 3, 0)},
         cond(SA_CONDITION_C_BLOCKED1, EQ, "1"),
         true},
        {"C_BLOCKED2 leaves the unit out",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(3, 3, 0)},
         cond(SA_CONDITION_C_BLOCKED2, EQ, "0"),
         true},
        {"C_BLOCKED2 of a wall",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(3, 1, 0)},
         cond(SA_CONDITION_C_BLOCKED2, EQ, "1"),
         true},
        {"C_BLOCKED1 of open ground",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 0, 0)},
         cond(SA_CONDITION_C_BLOCKED1, EQ, "0"),
         true},
        {"C_OPEN_SKY under open air",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(1, 0, 0)},
         cond(SA_CONDITION_C_OPEN_SKY, EQ, "1"),
         true},
        {"C_OPEN_SKY under a floor",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(2, 2, 0)},
         cond(SA_CONDITION_C_OPEN_SKY, EQ, "0"),
         true},
        {"C_OPEN_SKY on the top level, even in a wall",
         EFFECT,
         {0, 0, 0, 0, 0, Pos3D(0, 0, 1)},
         cond(SA_CONDITION_C_OPEN_SKY, EQ, "1"),
         true},
        {"I_ENCUMBRANCE of the event's item",
         COLLECT,
         {ACQUIRED, SOLDIER, 0, 0, RIFLE, none},
         cond(SA_CONDITION_I_ENCUMBRANCE, LT, "5"),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Objects& o = row.objects;
        // The pointer goes into the row itself, which lives through the check. Passing the default
        // position as a real one would name a cell outside the map instead of leaving the position
        // out.
        const Pos3D* pos = o.pos == Pos3D() ? nullptr : &o.pos;
        if (row.effectTime) {
            // A new filter for each row, so the items picked by one row cannot influence the next.
            ConditionItemTargets targets;
            EXPECT_EQ(
                checkEffectCondition(
                    row.condition,
                    {unit(Who(o.entity)), prop(PropWho(o.prop)), heldItem(ItemWho(o.item)), pos}, targets),
                row.passes);
        } else {
            // The null pointers leave out the holder and the instance, which the conditions in
            // this table do not need; the round and use counters have a test of their own.
            ConditionEvent event{o.trigger,
                                 nullptr,
                                 nullptr,
                                 unit(Who(o.actor)),
                                 unit(Who(o.entity)),
                                 prop(PropWho(o.prop)),
                                 heldItem(ItemWho(o.item)),
                                 pos};
            EXPECT_EQ(checkTriggerCondition(row.condition, event), row.passes);
        }
    }
    // An unrecognized type at effect time also returns false, but logs an error. An empty error
    // log shows that the rows expecting false failed by their comparison and not because the type
    // was unknown.
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// The round is moved by hand, as the measures are differences between the current round and a
// round stored earlier. The holder and the instance store theirs separately.
TEST_F(ConditionTest, InstanceAndListCounters) {
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_MOVE);
    // Must be set before the list is made, since the list and its instance take their starting
    // round at that point. At round 7 both then have a lifetime of 7 - 2 = 5.
    battle().round = 2;
    SpecialAbilities list({glow});
    SpecialAbility& instance = *list.getAbilities()[0];
    // Builds a new event on each call, so a check sees the round and the instance as they are at
    // that moment.
    auto passes = [&](int type, int op, const std::string& value) {
        ConditionEvent event = byActor(SOLDIER);
        event.holder = &list;
        event.instance = &instance;
        return checkTriggerCondition(cond(type, op, value), event);
    };
    battle().round = 7;
    // Never used: -999 stands for the last use, so the cooldown is the round + 999.
    EXPECT_TRUE(passes(SA_CONDITION_COOLDOWN, COMPARISON_EQUAL, "1006"));
    EXPECT_TRUE(passes(SA_CONDITION_SA_LIFETIME, COMPARISON_EQUAL, "5"));
    EXPECT_TRUE(passes(SA_CONDITION_COUNT, COMPARISON_EQUAL, "0"));
    // Changes the instance alone: SA_LIFETIME drops to 7 - 4 = 3 while LIFETIME, measured on the
    // list, stays at 5. This tells the two apart, which the equal values before could not.
    instance.createdRound = 4;
    EXPECT_TRUE(passes(SA_CONDITION_SA_LIFETIME, COMPARISON_EQUAL, "3"));
    EXPECT_TRUE(passes(SA_CONDITION_LIFETIME, COMPARISON_EQUAL, "5"));

    battle().round = 5;
    // Stores round 5 as the last use and raises the count to 1. The cooldown is then 7 - 5 = 2 at
    // round 7, too little for \"at least 3\", and 8 - 5 = 3 at round 8, where it passes.
    instance.markUsed();
    battle().round = 7;
    EXPECT_FALSE(passes(SA_CONDITION_COOLDOWN, COMPARISON_GREATER_EQUAL, "3"));
    battle().round = 8;
    EXPECT_TRUE(passes(SA_CONDITION_COOLDOWN, COMPARISON_GREATER_EQUAL, "3"));
    EXPECT_TRUE(passes(SA_CONDITION_COUNT, COMPARISON_EQUAL, "1"));

    // The event values keep what the latest event wrote.
    saTriggerContext.DMG_AMT = 12;
    saTriggerContext.DMG_TYPE = "AP";
    // These two read the global context and not the event handed in, so the values have to be
    // written before the check.
    EXPECT_TRUE(passes(SA_CONDITION_DMG_AMT, COMPARISON_GREATER, "10"));
    EXPECT_TRUE(passes(SA_CONDITION_DMG_TYPE, COMPARISON_EQUAL, "AP"));
}

// Item conditions work on a shared list: the first gathers the candidates and keeps those that
// match, and later ones filter what is left. Without that, two conditions could be met by two
// different items.
TEST_F(ConditionTest, ItemConditionsNarrowOneList) {
    // The three items at (0, 0, 0): grenades of weight 2 and 5, a flare of weight 1.
    SpecialAbilityEffect effect;
    addCondition(effect.conditions, effect.groupEnds, cond(SA_CONDITION_I_NAME, COMPARISON_EQUAL, "Grenade"));
    addCondition(effect.conditions, effect.groupEnds, cond(SA_CONDITION_I_ENCUMBRANCE, COMPARISON_LESS, "3"));
    // The checks take the address of this position, so it has to outlive them.
    const Pos3D ground(0, 0, 0);
    ConditionItemTargets targets;
    // The name leaves the grenades of weight 2 and 5, and \"less than 3\" then leaves the first.
    // The flare's weight of 1 would pass the second condition but is already gone.
    ASSERT_TRUE(
        checkEffectConditions(effect, {Handle<Entity>(), Handle<Prop>(), Handle<Item>(), &ground}, targets));
    // The flag separates a filter that was applied, even one that left no items, from an effect
    // that has no item conditions.
    ASSERT_TRUE(targets.set);
    ASSERT_EQ(targets.items.size(), 1u);
    EXPECT_EQ(targets.items[0]->getData()->tag, "Grenade2");

    // When the first removes every item, the second fails as well.
    effect.conditions[0].value = "Mine";
    // The grenade of weight 2 and the flare would pass the second condition if it gathered the
    // items anew, so failure proves that it keeps to the emptied list. The same targets object is
    // used again, and its earlier content must not survive.
    EXPECT_FALSE(
        checkEffectConditions(effect, {Handle<Entity>(), Handle<Prop>(), Handle<Item>(), &ground}, targets));
    EXPECT_TRUE(targets.items.empty());

    // A unit's items are those in its hands.
    effect.conditions[0].value = "Medikit";
    // The medi-kit's weight of 1 is below 2, so it passes both conditions.
    effect.conditions[1].value = "2";
    EXPECT_TRUE(
        checkEffectConditions(effect, {unit(SOLDIER), Handle<Prop>(), Handle<Item>(), nullptr}, targets));
    ASSERT_EQ(targets.items.size(), 1u);
    EXPECT_EQ(targets.items[0], heldItem(MEDIKIT));
}

// The item filter of effect conditions was one global: a nested run, or another member of a
// weight group, evaluated in between rebuilt it, so an effect acted on items its own conditions
// had not picked.
TEST_F(ConditionTest, EachEvaluationKeepsItsOwnItemTargets) {
    // The limits split the items on the ground with the middle one left out: below 2 is the flare
    // with 1, above 2 the grenade with 5, and the grenade of exactly 2 fits neither.
    SpecialAbilityEffect light, heavy;
    addCondition(light.conditions, light.groupEnds, cond(SA_CONDITION_I_ENCUMBRANCE, COMPARISON_LESS, "2"));
    addCondition(heavy.conditions, heavy.groupEnds,
                 cond(SA_CONDITION_I_ENCUMBRANCE, COMPARISON_GREATER, "2"));
    const Pos3D ground(0, 0, 0);
    const EffectObjects onGround{Handle<Entity>(), Handle<Prop>(), Handle<Item>(), &ground};
    ConditionItemTargets outer, inner, member;
    // All three evaluations run before the first result is looked at. If they shared storage,
    // outer would by now hold what the later calls had picked.
    ASSERT_TRUE(checkEffectConditions(light, onGround, outer));
    ASSERT_TRUE(checkEffectConditions(heavy, onGround, inner));
    ASSERT_TRUE(
        checkEffectConditions(heavy, {unit(SOLDIER), Handle<Prop>(), Handle<Item>(), nullptr}, member));
    ASSERT_EQ(outer.items.size(), 1u);
    EXPECT_EQ(outer.items[0]->getData()->name, "Flare");
    ASSERT_EQ(inner.items.size(), 1u);
    EXPECT_EQ(inner.items[0]->getData()->tag, "Grenade5");
    // The same effect on the soldier picks from the hands instead of the ground: the rifle with 4
    // passes, the medi-kit with 1 does not.
    EXPECT_EQ(member.items, std::vector<Handle<Item>>{heldItem(RIFLE)});

    // An effect without item conditions leaves its filter unset: its item effects gather anew.
    SpecialAbilityEffect plain;
    ConditionItemTargets none;
    // Set to true beforehand so that the false below must come from the check itself and not from
    // the default. A targets object left over from another effect is thus cleared.
    none.set = true;
    EXPECT_TRUE(checkEffectConditions(plain, onGround, none));
    EXPECT_FALSE(none.set);
}

// The percent conditions divide by a maximum; a maximum of 0 measures 0 instead of dividing by
// zero.
TEST_F(ConditionTest, PercentConditionsOfAZeroMaximumMeasureZero) {
    Entity& husk = *units[DEAD];
    // Current and maximum both become 0, so that each percentage would be 0 / 0.
    for (int attribute : {ATTRIB_TU, ATTRIB_EN, ATTRIB_HP}) {
        husk.setAttribCurrent(attribute, 0);
        husk.setAttribMax(attribute, 0);
    }
    // Armour is not among the attributes above, so its values are zeroed separately for the armour
    // percentage.
    husk.getArmorValues().fill(0);
    for (int type : {SA_CONDITION_E_TU_PERCENT, SA_CONDITION_E_EN_PERCENT, SA_CONDITION_E_HP_PERCENT,
                     SA_CONDITION_E_ARMOR_PERCENT}) {
        SCOPED_TRACE(saConditionTypeNames[type]);
        ConditionItemTargets targets;
        EXPECT_TRUE(checkEffectCondition(cond(type, COMPARISON_EQUAL, "0"), onUnit(DEAD), targets));
    }
}

// The two times treat an unknown type differently: when an effect runs it logs an error and the
// condition fails, while at collection it throws a fatal error. The logged texts differ too.
TEST_F(ConditionTest, TypesATimeDoesNotKnow) {
    ConditionItemTargets targets;
    for (int type : {1, 5, 9, int(SA_CONDITION_E_HELD_ITEM_CONSUME), 83, -1})
        EXPECT_FALSE(checkEffectCondition(cond(type, COMPARISON_EQUAL, "0"), onUnit(SOLDIER), targets));
    // ElementsAre compares count and order, so each type must log exactly one entry, in the order
    // of the loop. The entry with 23 is SA_CONDITION_E_HELD_ITEM_CONSUME.
    EXPECT_THAT(entriesAt(LOG_ERROR), ::testing::ElementsAre("unrecognized condition: 1 | checkTriggers()",
                                                             "unrecognized condition: 5 | checkTriggers()",
                                                             "unrecognized condition: 9 | checkTriggers()",
                                                             "unrecognized condition: 23 | checkTriggers()",
                                                             "unrecognized condition: 83 | checkTriggers()",
                                                             "unrecognized condition: -1 | checkTriggers()"));
    const ConditionEvent event = byActor(SOLDIER);
    EXPECT_THROW(checkTriggerCondition(cond(83, COMPARISON_EQUAL, "0"), event), FatalLogError);
    EXPECT_EQ(lastEntry(), "unrecognized condition: 83 | SpecialAbilities::loadSpecialAbilities()");
}

// The loader reads a condition's value in the condition's form (a whole number or a text), which
// a table of its own gives: every condition must compare in that form here, or a text would be
// refused as no number, or a number's value taken unchecked as 0.
// A text is at or after "" and before "\xff" together; a number is at or above 0 or below it,
// never both (each value reads as 0).
TEST_F(ConditionTest, EveryConditionComparesInTheFormTheLoaderReadsItsValueIn) {
    SpecialAbilityData* glow = define("Glow", SA_TRIGGER_MOVE);
    SpecialAbilities list({glow});
    ConditionEvent event = byActor(SOLDIER);
    event.holder = &list;
    event.instance = list.getAbilities()[0].get();
    // The event has to offer a subject for every type, since a missing one fails both comparisons
    // and gives 0. The rifle serves the item conditions, the holder and instance the counters, and
    // the soldier's own cell supplies the crate and the boards.
    event.item = heldItem(RIFLE);
    for (int type = 0; type < SA_CONDITION_TYPE_COUNT; ++type) {
        // Conditions that require a parameter get \"0\", which for the faction ranges is the
        // soldier's own faction.
        const std::string parameter = saConditionParameter[type] == SAD_REQUIRED ? "0" : "";
        // Adds up two booleans. The text \"Rifle\" passes both comparisons and gives 2; a number
        // such as 30 is at least 0 but not below it and gives 1. Strings compare their characters
        // as unsigned, so \"\\xff\" sorts after plain letters.
        const int passes = checkTriggerCondition(cond(type, COMPARISON_GREATER_EQUAL, "", parameter), event) +
                           checkTriggerCondition(cond(type, COMPARISON_LESS, "\xff", parameter), event);
        EXPECT_EQ(passes, saConditionComparesText(type) ? 2 : 1) << saConditionTypeNames[type];
    }
}

TEST_F(ConditionTest, RandomDrawsAnewEachTime) {
    const SpecialAbilityCondition third = cond(SA_CONDITION_RANDOM, COMPARISON_LESS_EQUAL, "30");
    const ConditionEvent event = byActor(SOLDIER);
    int passed = 0;
    for (int i = 0; i < 2000; ++i) passed += checkTriggerCondition(third, event);
    // 30 percent of 2000 is 600, with a standard deviation of about 20, so a margin of 90 lets a
    // correct draw fail very rarely. A single draw kept for all checks would give 0 or 2000.
    EXPECT_NEAR(passed, 600, 90);
}

// Conditions inside a group are alternatives, and every group has to pass.
TEST_F(ConditionTest, GroupsMakeAlternatives) {
    SpecialAbilityData* ability = define("Either", SA_TRIGGER_MOVE);
    // (E_TAG == Medic or E_TAG == Soldier) and C_TAG == Boards.
    ability->triggerConditions = {cond(SA_CONDITION_E_TAG, COMPARISON_EQUAL, "Medic"),
                                  cond(SA_CONDITION_E_TAG, COMPARISON_EQUAL, "Soldier"),
                                  cond(SA_CONDITION_C_TAG, COMPARISON_EQUAL, "Boards")};
    // Holds, for each condition, the index just past the end of its group: conditions 0 and 1 form
    // the group up to 2, and condition 2 stands alone up to 3. The list needs as many entries as
    // there are conditions.
    ability->triggerGroupEnds = {2, 2, 3};
    EXPECT_TRUE(checkTriggerConditions(*ability, byActor(SOLDIER)));
    // The mate passes the first group as \"Medic\" but stands on plain floor at (2, 2, 1), so the
    // second group fails. This shows that a passing alternative does not skip the groups after it.
    EXPECT_FALSE(checkTriggerConditions(*ability, byActor(MATE)));
    // The big unit is neither of the two tags, so the first group already fails.
    EXPECT_FALSE(checkTriggerConditions(*ability, byActor(BIG)));
}

}  // namespace
