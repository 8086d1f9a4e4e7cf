/*
 * Checks the rules by which a unit moves, loads, holds and wears items. The validity tests run
 * tables: each row prepares a fresh unit, asks for a code, then passes that code to the matching
 * show method, and expectShown() compares the recorded message or log line. The other tests follow
 * the bookkeeping of slots, reservations, traits, abilities, flight and light as armour goes on
 * and comes off. Data records are shared through global compendiums, so a test that wants to alter
 * the armour just made takes the last entry before making another.
 */
#include <algorithm>
#include <functional>
#include <random>

#include "item_places_fixture.h"
#include "world/message_ids.h"
#include "world/units/multiturn_action.h"

class InventoryTest : public PlacesTest {
protected:
    /// The message a show operation gave: index and texts, with the unit as its only actor.
    struct Shown {
        // The texts name the item and the slot or second item. Messages about missing time name
        // neither, so their rows leave both empty.
        int index;
        std::string t1, t2;
    };
    /// What the show operation did: the message, or nothing and the "No need" ERROR.
    void expectShown(const Entity& unit, int code, const Shown& want, const std::string& place,
                     const std::string& name) {
        // Code 0 means the action is allowed. Asking to show it records no message and logs a line
        // that ends in the name of the method asked, which is what place is for.
        if (code == 0) {
            EXPECT_TRUE(hooks.shown.empty()) << name;
            EXPECT_EQ(lastEntry(), "No need for message | " + place) << name;
            return;
        }
        // This must stop the helper, because the next line reads element 0. It returns from the
        // helper alone, so the calling loop still runs its remaining rows.
        ASSERT_EQ(hooks.shown.size(), 1u) << name;
        const RecordedMessage& m = hooks.shown[0];
        EXPECT_EQ(m.index, want.index) << name;
        EXPECT_EQ(m.t1, want.t1) << name;
        EXPECT_EQ(m.t2, want.t2) << name;
        EXPECT_EQ(m.t3, "") << name;
        EXPECT_EQ(m.actor1, &unit) << name;
        EXPECT_EQ(m.actor2, nullptr) << name;
    }
    // Makes a new data record on each call, so two rocks of one row can differ in size though both
    // are called "Rock" in messages.
    Item& rockOfSize(int size, const std::string& tag = "Rock") {
        ItemData* data = item(tag, ITEM_GE);
        data->size = size;
        return newItem(data);
    }
    // The permissive values are set first and the callback runs last, so a case only names what
    // differs. "Strap", for instance, ends up not removable but still accepts items from the
    // ground.
    InvSlotData* slotWith(const std::string& tag, std::function<void(InvSlotData&)> set) {
        InvSlotData* s = slot(tag);
        s->removable = SLOT_REMOVABLE_YES;
        s->pickUpFromGround = true;
        set(*s);
        return s;
    }
    /// A one-armed body: only a primary hand.
    EntityData* oneArmedKind() {
        // With no secondary hand this body serves the rows about a missing hand. The time range of
        // 60 to 60 leaves no chance in its value.
        InvSlotData* hand = slot("Claw", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
        EntityData* kind = entity("Crab", "Crab", race("Crab", 1, 9, 0, {bodyPart("Pincer", {hand})}));
        kind->attributes[ATTRIB_TU] = IntRange(60, 60);
        return kind;
    }
};

// Each row is built to break one rule, or several to show which is asked first. The codes run from
// 1 to 8, with 0 for a move that may go ahead.
TEST_F(InventoryTest, MoveValidityCodesAndTheirMessages) {
    InvSlotData* strap = slotWith("Strap", [](InvSlotData& s) { s.removable = SLOT_REMOVABLE_NO; });
    InvSlotData* jaws = slotWith("Jaws", [](InvSlotData& s) { s.removable = SLOT_REMOVABLE_INTEG; });
    InvSlotData* mount = slotWith("Mount", [](InvSlotData& s) { s.removable = SLOT_REMOVABLE_ASSIST; });
    InvSlotData* holster = slotWith("Holster", [](InvSlotData& s) { s.pickUpFromGround = false; });
    InvSlotData* pocket = slotWith("Pocket", [](InvSlotData& s) { s.maxItemSize = 2; });
    InvSlotData* bag = slotWith("Bag", [](InvSlotData& s) { s.capacity = 10; });
    InvSlotData* loop = slotWith("Loop", [](InvSlotData& s) { s.maxItems = 1; });
    InvSlotData* special = slotWith("Special", [](InvSlotData& s) {
        s.slotType = INV_SLOT_SPECIAL;
        s.capacity = s.maxItems = 1;
    });
    InvSlotData* specialSmall = slotWith("Tray", [](InvSlotData& s) {
        s.slotType = INV_SLOT_SPECIAL;
        s.maxItemSize = 1;
    });
    // This entry is the price of picking up from the ground to the belt. It gives the rows their
    // edge: 11 time units are refused with code 8 and 12 are enough.
    slotTUMatrix.at(groundSlotRecord->id, body.belt->id) = 12;
    const Pos3D ground(1, 1, 0);

    struct Setup {
        Handle<Item> item;
        const InvSlotData* target;
    };
    const struct {
        const char* name;
        int tu;
        // Runs inside the loop with that row's own unit, so slots filled by one row are empty
        // again for the next even though the slot records are shared.
        std::function<Setup(Entity&)> setup;
        bool ignoreTime;
        int code;
        Shown shown;
    } cases[] = {
        {"its own slot, full and without time",
         0,
         [&](Entity& u) {
             // The loop takes one item and already holds this one, and the unit has no time at
             // all. Code 1 still comes back, so being in the slot already is judged before count
             // and time.
             Item& r = rockOfSize(1);
             r.moveToSlot(u.getHandle(), loop, false);
             return Setup{r.getHandle(), loop};
         },
         false,
         1,
         {kMsgAlreadyInSlot, "Rock", "Loop"}},
        {"from a slot that never lets go",
         60,
         [&](Entity& u) {
             // What counts is the slot the item leaves: the strap accepted the rock, but it
             // refuses to give it to the belt.
             Item& r = rockOfSize(1);
             r.moveToSlot(u.getHandle(), strap, false);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         2,
         {kMsgSlotLocked, "Rock", "Strap"}},
        {"from an Integ slot",
         60,
         [&](Entity& u) {
             // An Integ slot and the Assist slot in the next row both give 3 where a slot that is
             // not removable gives 2. The player reads the same message for all three, so only the
             // code tells them apart.
             Item& r = rockOfSize(1);
             r.moveToSlot(u.getHandle(), jaws, false);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         3,
         {kMsgSlotLocked, "Rock", "Jaws"}},
        {"from an Assist slot",
         60,
         [&](Entity& u) {
             Item& r = rockOfSize(1);
             r.moveToSlot(u.getHandle(), mount, false);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         3,
         {kMsgSlotLocked, "Rock", "Mount"}},
        {"from the ground to a slot that takes nothing from it",
         60,
         [&](Entity&) {
             // The rock has to lie on the ground for this rule to apply; pickUpFromGround is a
             // matter of where the item comes from.
             Item& r = rockOfSize(1);
             r.moveToCell(ground, ITEM_MOVE_PLACED, -1);
             return Setup{r.getHandle(), holster};
         },
         false,
         4,
         {kMsgSlotNotGround, "Rock", "Holster"}},
        {"larger than the slot takes",
         60,
         [&](Entity&) {
             return Setup{rockOfSize(3).getHandle(), pocket};
         },
         false,
         5,
         {kMsgSlotTooSmall, "Rock", "Pocket"}},
        {"over capacity: 4 + 3 held, 4 more in 10",
         60,
         [&](Entity& u) {
             // 4 + 3 are held and 4 more would make 11, one over the capacity of 10.
             rockOfSize(4).moveToSlot(u.getHandle(), bag, false);
             rockOfSize(3).moveToSlot(u.getHandle(), bag, false);
             return Setup{rockOfSize(4).getHandle(), bag};
         },
         false,
         6,
         {kMsgSlotFull, "Rock", "Bag"}},
        {"exactly filling the capacity",
         60,
         [&](Entity& u) {
             // Here the sum is 4 + 3 + 3 = 10, which equals the capacity and is allowed, so the
             // limit is inclusive.
             rockOfSize(4).moveToSlot(u.getHandle(), bag, false);
             rockOfSize(3).moveToSlot(u.getHandle(), bag, false);
             return Setup{rockOfSize(3).getHandle(), bag};
         },
         false,
         0,
         {}},
        {"capacity 0 takes any load",
         60,
         [&](Entity& u) {
             // The belt takes 30 on top of 40. Zero is read as no limit here, not as a slot that
             // holds nothing.
             rockOfSize(40).moveToSlot(u.getHandle(), body.belt, false);
             return Setup{rockOfSize(30).getHandle(), body.belt};
         },
         false,
         0,
         {}},
        {"holding its most items",
         60,
         [&](Entity& u) {
             rockOfSize(1).moveToSlot(u.getHandle(), loop, false);
             return Setup{rockOfSize(1).getHandle(), loop};
         },
         false,
         7,
         {kMsgSlotCount, "Rock", "Loop"}},
        {"a SPECIAL slot ignores capacity and count",
         60,
         [&](Entity& u) {
             // The slot is already at its count of 1 and its capacity of 1, so an ordinary slot
             // would refuse the size 5 rock on both grounds. The first rock is put there directly,
             // without the usual move.
             WorldTestAccess::carryDirectly(u, rockOfSize(1), special);
             return Setup{rockOfSize(5).getHandle(), special};
         },
         false,
         0,
         {}},
        {"a SPECIAL slot keeps its largest size",
         60,
         [&](Entity&) {
             return Setup{rockOfSize(2).getHandle(), specialSmall};
         },
         false,
         5,
         {kMsgSlotTooSmall, "Rock", "Tray"}},
        {"from the ground short of time",
         11,
         [&](Entity&) {
             Item& r = rockOfSize(1);
             r.moveToCell(ground, ITEM_MOVE_PLACED, -1);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         8,
         {kMsgNoTu, "", ""}},
        {"from the ground with exactly the time",
         12,
         [&](Entity&) {
             Item& r = rockOfSize(1);
             r.moveToCell(ground, ITEM_MOVE_PLACED, -1);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         0,
         {}},
        {"reserved time is not there to spend",
         20,
         [&](Entity& u) {
             // Of 20 time units 10 are reserved, which leaves 10 against a price of 12. The full
             // 20 would have been enough, so this row fails if the reserve is overlooked.
             WorldTestAccess::reserve(u, 10, ATTACK_MODE_SNAP);
             Item& r = rockOfSize(1);
             r.moveToCell(ground, ITEM_MOVE_PLACED, -1);
             return Setup{r.getHandle(), body.belt};
         },
         false,
         8,
         {kMsgNoTu, "", ""}},
        {"time ignored",
         0,
         [&](Entity&) {
             Item& r = rockOfSize(1);
             r.moveToCell(ground, ITEM_MOVE_PLACED, -1);
             return Setup{r.getHandle(), body.belt};
         },
         true,
         0,
         {}},
        {"from no place: no time asked",
         0,
         [&](Entity&) {
             // The rock has not been placed anywhere, so there is no source slot to look up a
             // price for, and 0 time units suffice without ignoreTime being set.
             return Setup{rockOfSize(1).getHandle(), body.belt};
         },
         false,
         0,
         {}},
    };
    for (const auto& c : cases) {
        Entity& unit = newUnit(soldierKind);
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        // The unit's time is set before the setup moves anything. Rows that need exactly 12
        // therefore also rely on these preparing moves costing the unit nothing.
        const Setup s = c.setup(unit);
        const int code = unit.getMoveItemValidity(s.item, s.target, c.ignoreTime);
        EXPECT_EQ(code, c.code) << c.name;
        // expectShown() wants exactly one message, or none for code 0, so those of the setup and
        // of earlier rows have to go first.
        hooks.shown.clear();
        unit.showMoveItemValidityMsg(code, s.item, s.target);
        expectShown(unit, code, c.shown, "Entity::showMoveItemValidityMsg()", c.name);
    }
}

TEST_F(InventoryTest, LoadValidityCodesAndTheirMessages) {
    Gun g = gunData();
    ItemData* battery = item("Battery", ITEM_AM, 5);
    // Loading from the belt costs 15, so 14 time units give code 3 and 15 give code 0.
    slotTUMatrix.at(body.belt->id, chamberSlotRecord->id) = 15;
    const struct {
        const char* name;
        bool loaded;
        bool compatible;
        int tu;
        int code;
        Shown shown;
    } cases[] = {
        {"loaded already, before compatibility", true, false, 60, 1, {kMsgCannotLoad, "Rifle", ""}},
        {"another ammunition", false, false, 60, 2, {kMsgCannotLoad, "Rifle", "Battery"}},
        {"short of time", false, true, 14, 3, {kMsgNoTu, "", ""}},
        {"exactly the time", false, true, 15, 0, {}},
    };
    // The first row is wrong in two ways, a full chamber and foreign ammunition, and gets code 1:
    // the chamber is checked before the ammunition.
    for (const auto& c : cases) {
        Entity& unit = newUnit(soldierKind);
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        Item& rifle = newItem(g.weapon);
        // A separate clip fills the chamber, so the ammunition under test can still wait on the
        // belt in each row.
        if (c.loaded) newItem(g.clip).moveToChamber(rifle.getHandle());
        Item& ammo = newItem(c.compatible ? g.clip : battery);
        ammo.moveToSlot(unit.getHandle(), body.belt, false);
        const int code = unit.getLoadAmmoValidity(ammo.getHandle(), rifle.getHandle());
        EXPECT_EQ(code, c.code) << c.name;
        hooks.shown.clear();
        unit.showLoadAmmoValidityMsg(code, ammo.getHandle(), rifle.getHandle());
        expectShown(unit, code, c.shown, "Entity::showLoadAmmoValidityMsg()", c.name);
    }
}

// Follows getImpliedArmor() as the hands change: nothing held, a rifle in the primary hand with a
// vest in the secondary, a vest in each, and a body with one hand.
TEST_F(InventoryTest, ArmourHeldInAHand) {
    Entity& unit = newUnit(soldierKind);
    EXPECT_TRUE(unit.getImpliedArmor().isNull());
    Item& rifle = newItem(gunData().weapon);
    Item& left = newItem(vestData("Left vest"));
    rifle.moveToSlot(unit.getHandle(), body.rightHand, false);
    left.moveToSlot(unit.getHandle(), body.leftHand, false);
    EXPECT_EQ(unit.getImpliedArmor(), left.getHandle())
        << "the secondary hand's when the primary holds a rifle";
    Item& right = newItem(vestData("Right vest"));
    right.moveToSlot(unit.getHandle(), body.rightHand, false);
    // The rifle leaves the right hand only now, so that both hands hold a vest when the question
    // is asked and the answer shows which comes first.
    rifle.moveToSlot(unit.getHandle(), body.belt, false);
    EXPECT_EQ(unit.getImpliedArmor(), right.getHandle()) << "the primary hand's wins";

    Entity& crab = newUnit(oneArmedKind());
    Item& shell = newItem(vestData("Shell"));
    // The shell sits in a primary hand and would count on a soldier; the missing secondary hand
    // alone makes the answer null.
    shell.moveToSlot(crab.getHandle(), crab.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY), false);
    EXPECT_TRUE(crab.getImpliedArmor().isNull()) << "without both hands none";
}

TEST_F(InventoryTest, PutOnValidityCodesAndTheirMessages) {
    // The first row has neither a second hand nor armour held and gets 3, so hands are checked
    // before armour. Code 3 covers a missing hand and a busy one alike, but the message can name
    // the vest only when one is held.
    const struct {
        const char* name;
        bool oneArmed;
        bool action;
        bool inHand;
        bool otherHandBusy;
        bool fits;
        int cost;
        bool oneTurn;
        int tu;
        int code;
        Shown shown;
    } cases[] = {
        {"a hand missing", true, false, false, false, true, 20, false, 60, 3, {kMsgArmorOnHands, "", ""}},
        {"an action in progress", false, true, true, false, true, 20, false, 60, 1, {kMsgArmorBusy, "", ""}},
        {"no armour in a hand",
         false,
         false,
         false,
         false,
         true,
         20,
         false,
         60,
         2,
         {kMsgArmorNoneHeld, "", ""}},
        {"no free hand", false, false, true, true, true, 20, false, 60, 3, {kMsgArmorOnHands, "Vest", ""}},
        {"another anatomy", false, false, true, false, false, 20, false, 60, 4, {kMsgArmorNoFit, "Vest", ""}},
        {"no put-on cost",
         false,
         false,
         true,
         false,
         true,
         0,
         false,
         60,
         5,
         {kMsgArmorNotWearable, "Vest", ""}},
        {"one turn, short of time", false, false, true, false, true, 50, true, 29, 6, {kMsgNoTu, "", ""}},
        {"one turn, exactly the time", false, false, true, false, true, 50, true, 30, 0, {}},
        {"over turns, without time", false, false, true, false, true, 50, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        Entity& unit = newUnit(c.oneArmed ? oneArmedKind() : soldierKind);
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        // The action carries no callbacks, as its mere presence is what should block the change of
        // armour.
        if (c.action)
            unit.setMultiturnAction(std::make_unique<MultiturnAction>(10, nullptr, nullptr, nullptr));
        ItemData* vest = vestData();
        // vestData() returns the item record and leaves its armour record at the end of the
        // compendium. It has to be fetched before another armour is made.
        ArmorData* a = armorCompendium.back().get();
        // The cost is not a plain count of time units: with a cost of 50 in one turn, 30 are
        // enough and 29 are not. Spread over several turns, the same cost can be started with 0.
        a->equipCost = c.cost;
        a->oneTurnEquip = c.oneTurn;
        // An empty list fits no anatomy, so the vest is refused with code 4 although it is held
        // and a hand is free.
        if (!c.fits) a->compatibleAnatomies.clear();
        if (c.inHand) newItem(vest).moveToSlot(unit.getHandle(), body.rightHand, false);
        if (c.otherHandBusy) newItem(gunData().weapon).moveToSlot(unit.getHandle(), body.leftHand, false);
        const int code = unit.getEquipArmorValidity();
        EXPECT_EQ(code, c.code) << c.name;
        hooks.shown.clear();
        unit.showEquipArmorValidityMsg(code);
        expectShown(unit, code, c.shown, "Entity::showEquipArmorValidityMsg()", c.name);
    }
}

TEST_F(InventoryTest, TakeOffValidityCodesAndTheirMessages) {
    // Code 2 stands both for nothing worn and for armour that needs help to come off. The message
    // differs in its first text: empty in the first case, the vest's name in the second.
    const struct {
        const char* name;
        bool oneArmed;
        bool worn;
        bool action;
        int removable;
        bool handBusy;
        bool oneTurn;
        int tu;
        int code;
        Shown shown;
    } cases[] = {
        {"nothing worn",
         false,
         false,
         false,
         SLOT_REMOVABLE_YES,
         false,
         false,
         60,
         2,
         {kMsgArmorNoRemove, "", ""}},
        {"a hand missing",
         true,
         true,
         false,
         SLOT_REMOVABLE_YES,
         false,
         false,
         60,
         3,
         {kMsgArmorOffHands, "Vest", ""}},
        {"an action in progress",
         false,
         true,
         true,
         SLOT_REMOVABLE_YES,
         false,
         false,
         60,
         1,
         {kMsgArmorBusy, "", ""}},
        {"removed only with help",
         false,
         true,
         false,
         SLOT_REMOVABLE_ASSIST,
         false,
         false,
         60,
         2,
         {kMsgArmorNoRemove, "Vest", ""}},
        {"one hand busy",
         false,
         true,
         false,
         SLOT_REMOVABLE_YES,
         true,
         false,
         60,
         3,
         {kMsgArmorOffHands, "Vest", ""}},
        {"one turn, short of time",
         false,
         true,
         false,
         SLOT_REMOVABLE_YES,
         false,
         true,
         29,
         4,
         {kMsgNoTu, "", ""}},
        {"one turn, exactly the time", false, true, false, SLOT_REMOVABLE_YES, false, true, 30, 0, {}},
    };
    for (const auto& c : cases) {
        EntityData* kind = c.oneArmed ? oneArmedKind() : soldierKind;
        Entity& unit = newUnit(kind);
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        ItemData* vest = vestData();
        ArmorData* a = armorCompendium.back().get();
        // The vest must first go on before its removal can be tested, so the wearer's own anatomy
        // is added. Without it the one-armed unit could not wear it.
        a->compatibleAnatomies.push_back(kind->race->anatomy);
        a->removableType = c.removable;
        a->removeCost = 50;
        a->oneTurnRemove = c.oneTurn;
        if (c.worn) {
            // A row whose vest did not go on would test something else, so the whole test stops
            // here instead of carrying on.
            ASSERT_TRUE(newItem(vest).moveToArmorSlot(unit.getHandle())) << c.name;
        }
        if (c.action)
            unit.setMultiturnAction(std::make_unique<MultiturnAction>(10, nullptr, nullptr, nullptr));
        if (c.handBusy) newItem(gunData().weapon).moveToSlot(unit.getHandle(), body.leftHand, false);
        const int code = unit.getRemoveArmorValidity();
        EXPECT_EQ(code, c.code) << c.name;
        // Having no armour is also logged as an error. The line is checked before the show method
        // runs, because lastEntry() would otherwise return whatever was logged later.
        if (!c.worn) {
            EXPECT_EQ(lastEntry(), "No armor equipped on Trooper | Entity::getRemoveArmorValidity()");
        }
        hooks.shown.clear();
        unit.showRemoveArmorValidityMsg(code);
        expectShown(unit, code, c.shown, "Entity::showRemoveArmorValidityMsg()", c.name);
    }
}

// Errors in the carried item list stop the program instead of returning a code. fatalOf() runs the
// call and gives back the text, which ends with the method that noticed the error.
TEST_F(InventoryTest, BrokenCarriedItemBookkeepingIsFatal) {
    Entity& unit = newUnit(soldierKind);
    Item& rock = newItem(item("Rock", ITEM_GE));
    EXPECT_EQ(fatalOf([&] { unit.addItem(Handle<Item>()); }),
              "Item does not exist (null) | Entity::addItem()");
    // The call goes through moveToSlot(), yet the error names addItem(): the slot kind is checked
    // where the item joins the unit's list.
    EXPECT_EQ(fatalOf([&] { rock.moveToSlot(unit.getHandle(), groundSlotRecord, false); }),
              "Not an Entity invSlot (Ground) | Entity::addItem()");
    EXPECT_EQ(fatalOf([&] { unit.removeItem(Handle<Item>()); }),
              "Item does not exist (null) | Entity::removeItem()");
    Item& stone = newItem(item("Stone", ITEM_GE));
    EXPECT_EQ(fatalOf([&] { unit.removeItem(stone.getHandle()); }),
              "Cannot find item (Stone) | Entity::removeItem()");
    // addItem() would refuse this slot, so the stone is placed directly. Now it is found in the
    // list and removeItem() gets as far as its own slot check, which the call above did not reach.
    WorldTestAccess::carryDirectly(unit, stone, chamberSlotRecord);
    EXPECT_EQ(fatalOf([&] { unit.removeItem(stone.getHandle()); }),
              "Not an Entity invSlot (ITEM_CHAMBER) | Entity::removeItem()");
}

TEST_F(InventoryTest, RemovingTheReservedWeaponClearsTheReservation) {
    Entity& unit = soldier();
    Item& rifle = newItem(gunData().weapon);
    Item& pistol = newItem(item("Pistol", ITEM_WE, -1));
    rifle.moveToSlot(unit.getHandle(), body.rightHand, false);
    pistol.moveToSlot(unit.getHandle(), body.leftHand, false);
    WorldTestAccess::reserve(unit, 20, ATTACK_MODE_AIMED, rifle.getHandle());
    // The reservation of 20 is tied to the rifle, so the pistol's departure must leave it alone.
    pistol.moveToCell(unit.getOrigin(), ITEM_MOVE_DROPPED, -1);
    EXPECT_EQ(unit.getReservedTU(), 20) << "another item leaves";
    // Hand and belt belong to the same unit, but a move between them removes the item first and
    // adds it again, and the removal is what clears the reservation.
    rifle.moveToSlot(unit.getHandle(), body.belt, false);
    EXPECT_EQ(unit.getReservedTU(), 0) << "the weapon left the inventory on its way to the belt";
}

TEST_F(InventoryTest, ArmourThatCannotBeWornIsRefused) {
    Entity& unit = newUnit(soldierKind);
    Item& vest = newItem(vestData());
    Item& other = newItem(vestData("Coat"));
    Item& rock = newItem(item("Rock", ITEM_GE));
    Item& shell = newItem(vestData("Shell"));
    // Shell was made last, so its armour record is at the end. Clearing the list there leaves vest
    // and Coat wearable.
    armorCompendium.back()->compatibleAnatomies.clear();
    ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
    const struct {
        Item* item;
        std::string error;
    } cases[] = {
        {&other, "Current armor on Trooper not yet removed: Vest | Entity::equipArmor()"},
        {&rock, "Unable to equip non-armor item Rock on Trooper | Entity::equipArmor()"},
        {&shell, "Trooper's anatomy (HumanAnatomy) incompatible with Shell | Entity::equipArmor()"},
    };
    for (const auto& c : cases) {
        // The first case needs the vest on to be refused for it. The rock and the shell need it
        // off, or they would meet the same refusal instead of their own; once it is on the belt
        // the third case has nothing left to remove.
        if (c.item != &other && unit.getArmor().notNull())
            vest.moveToSlot(unit.getHandle(), body.belt, false, ARMOR_REMOVE_DROP);
        // The item starts in the pack so that the checks below can tell that a refused attempt
        // also takes it out of its former slot.
        c.item->moveToSlot(unit.getHandle(), body.pack, false);
        EXPECT_FALSE(c.item->moveToArmorSlot(unit.getHandle()));
        EXPECT_EQ(lastEntry(), c.error);
        // The refused item left its slot and claims no place it is not in.
        EXPECT_EQ(c.item->getSlot(), nullptr);
        EXPECT_TRUE(c.item->getHolderEntity().isNull());
        EXPECT_NE(unit.getArmor(), c.item->getHandle());
    }
}

// A refused armour of that tag used to stay registered as worn by a unit that did not wear it.
TEST_F(InventoryTest, EquipArmorByTagDestroysAnItemItCouldNotPutOn) {
    Entity& unit = soldier();
    Item& old = newItem(vestData("Old vest"));
    Item& pocketed = newItem(item("Flare", ITEM_GE));
    const Handle<Item> oldHandle = old.getHandle(), pocketHandle = pocketed.getHandle();
    ASSERT_TRUE(old.moveToArmorSlot(unit.getHandle()));
    ASSERT_TRUE(pocketed.moveToSlot(unit.getHandle(), pouch, false));
    // Only the data is registered here. equipArmor() with a tag looks it up and creates the item
    // itself.
    vestData("Plate");
    unit.equipArmor(std::string("Plate"));
    EXPECT_FALSE(alive(oldHandle)) << "the worn armour is destroyed first";
    EXPECT_FALSE(alive(pocketHandle)) << "with what its slots held";
    ASSERT_TRUE(alive(unit.getArmor()));
    EXPECT_EQ(unit.getArmor()->getDataName(), "Plate");

    // Slots minus free slots is the number of living items, counted while the plate is worn. The
    // unknown tag costs the plate, and the rock is made and destroyed again, so the count ends one
    // lower. A rock left behind would hide that loss and give the old number.
    const size_t live = itemManager.getSlotCount() - itemManager.getFreeSlots().size();
    unit.equipArmor(std::string("Nothing"));
    EXPECT_EQ(lastEntry(), "Armor not found (Nothing) | Entity::equipArmor()");
    EXPECT_TRUE(unit.getArmor().isNull()) << "the worn one was destroyed all the same";
    item("Rock", ITEM_GE);
    unit.equipArmor(std::string("Rock"));
    EXPECT_EQ(lastEntry(), "Unable to equip non-armor item Rock on Trooper | Entity::equipArmor()");
    EXPECT_EQ(itemManager.getSlotCount() - itemManager.getFreeSlots().size(), live - 1)
        << "the plate is gone and the rock made for it too";
}

TEST_F(InventoryTest, WearingBringsSlotsFlightLightAndViewAndTakingOffReturnsThem) {
    Entity& unit = soldier();
    // A copy, not a reference, since the unit's own list grows and shrinks below and is compared
    // with this one.
    const auto bodySlots = unit.getInventory();
    // Rule -1 grounds a flying race, 0 keeps what the race does, and 1 lets a walking race fly.
    // The value 7 is none of these and leaves a flyer in the air.
    const struct {
        int rule;
        bool raceFlies;
        bool flying;
    } flight[] = {{-1, true, false}, {0, true, true}, {0, false, false}, {1, false, true}, {7, true, true}};
    for (const auto& f : flight) {
        body.race->flies = f.raceFlies;
        // The race record changes under a unit that already exists, so its current state is
        // brought in line by hand before the armour goes on.
        unit.setFlying(f.raceFlies);
        ItemData* vest = vestData();
        ArmorData* a = armorCompendium.back().get();
        a->flightMode = f.rule;
        a->light = std::make_unique<LightSource>(LightSource{3, 3, false});
        Item& worn = newItem(vest);
        // Cleared just before the move, so that a true value afterwards can only come from putting
        // the vest on. The same is done again before taking it off.
        battle().entityLightDirty = false;
        ASSERT_TRUE(worn.moveToArmorSlot(unit.getHandle()));
        EXPECT_EQ(unit.isFlying(), f.flying) << f.rule << " " << f.raceFlies;
        EXPECT_TRUE(worn.getArmorState()->light->on);
        EXPECT_TRUE(battle().entityLightDirty);
        EXPECT_EQ(unit.getInventory().size(), bodySlots.size() + 1);
        EXPECT_EQ(unit.getInventory().back(), pouch) << "armour slots come last";
        battle().entityLightDirty = false;
        worn.moveToCell(unit.getOrigin(), ITEM_MOVE_DROPPED, -1, ARMOR_REMOVE_DROP);
        // Flight goes back to what the race gives, whichever rule the armour had.
        EXPECT_EQ(unit.isFlying(), f.raceFlies);
        EXPECT_FALSE(worn.getArmorState()->light->on);
        EXPECT_TRUE(battle().entityLightDirty);
        EXPECT_EQ(unit.getInventory(), bodySlots);
    }

    // A second primary hand is a data error of the armours and body parts.
    InvSlotData* gauntlet = slot("Gauntlet", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
    // The body already has a primary hand on the right, so this armour slot would be the second.
    // The check is made after the armour's slots have joined the unit's, which is why the error
    // comes from equipping.
    gauntlet->slotType = INV_SLOT_ARMOR;
    ItemData* powered = vestData("Powered");
    armorCompendium.back()->inventorySlots.push_back(gauntlet);
    Item& suit = newItem(powered);
    EXPECT_EQ(fatalOf([&] { suit.moveToArmorSlot(unit.getHandle()); }),
              "Trooper has more than one primary manipulable inventory slot after equipping Powered | "
              "Entity::equipArmor()");
}

TEST_F(InventoryTest, TakingArmourOffDestroysOrDropsWhatItsSlotsHold) {
    Entity& unit = soldier(Pos3D(2, 1, 0));
    unit.removeArmor(ARMOR_REMOVE_DROP);
    EXPECT_EQ(lastEntry(), "No armor to remove from Trooper | Entity::removeArmor()");
    // Both ways of removal run on the same unit. The flare and the knife share the armour's pouch,
    // while the medkit on the belt belongs to the body and must stay in either case.
    for (int type : {ARMOR_REMOVE_DESTROY, ARMOR_REMOVE_DROP}) {
        Item& vest = newItem(vestData());
        ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
        Item& a = newItem(item("Flare", ITEM_GE));
        Item& b = newItem(item("Knife", ITEM_GE));
        // Under ARMOR_REMOVE_DESTROY both items are gone after the move, so they are asked for
        // through handles; the references are used only in the branch where they were dropped.
        const Handle<Item> ha = a.getHandle(), hb = b.getHandle();
        a.moveToSlot(unit.getHandle(), pouch, false);
        b.moveToSlot(unit.getHandle(), pouch, false);
        Item& kept = newItem(item("Medkit", ITEM_GE));
        kept.moveToSlot(unit.getHandle(), body.belt, false);
        vest.moveToCell(unit.getOrigin(), ITEM_MOVE_PLACED, -1, type);
        EXPECT_TRUE(unit.getArmor().isNull());
        EXPECT_EQ(unit.getItems(), std::vector<Handle<Item>>{kept.getHandle()});
        EXPECT_EQ(std::count(unit.getInventory().begin(), unit.getInventory().end(), pouch), 0);
        if (type == ARMOR_REMOVE_DESTROY) {
            EXPECT_FALSE(alive(ha) || alive(hb));
        } else {
            EXPECT_TRUE(onGround(a, unit.getOrigin()) && onGround(b, unit.getOrigin()));
        }
        // The medkit has to leave before the next round, which expects its own medkit to be the
        // single item carried.
        kept.moveToCell(unit.getOrigin(), ITEM_MOVE_PLACED, -1);
    }
    Item& vest = newItem(vestData());
    ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
    EXPECT_EQ(fatalOf([&] { unit.removeArmor(3); }), "unknown armorRemoveType: 3 | Entity::removeArmor()");
}

TEST_F(InventoryTest, ArmourTraitDegreesAddAndGoBack) {
    TraitData* tough = trait("Tough");
    TraitData* shiny = trait("Shiny");
    // The race gives Tough 2 and the armour adds 1, which makes 3 while worn and 2 afterwards.
    // Shiny comes from the armour alone, so it has to vanish entirely and not stay behind with
    // degree 0.
    body.race->traits = {Trait{tough, 2}};
    Entity& unit = newUnit(soldierKind);
    vestData();
    armorCompendium.back()->traits = {Trait{tough, 1}, Trait{shiny, 1}};
    Item& vest = newItem(itemCompendium.back().get());
    ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
    EXPECT_EQ(unit.getTraitDegree(tough->id), 3);
    EXPECT_EQ(unit.getTraitDegree(shiny->id), 1);
    vest.moveToSlot(unit.getHandle(), body.rightHand, false, ARMOR_REMOVE_DROP);
    EXPECT_EQ(unit.getTraitDegree(tough->id), 2);
    EXPECT_EQ(unit.getTrait(shiny->id), nullptr) << "what only the armour gave is gone";
}

// Taking armour off used to move back every instance of its abilities, also those that the
// race, the definition or an effect had given the unit.
TEST_F(InventoryTest, TakingArmourOffGivesBackOnlyTheInstancesItBrought) {
    body.race->specialAbilities = {fakeAbilityMutable(0)};
    // Ability 0 comes from race and definition, ability 1 from the definition alone. With one more
    // of each from the armour the counts are 3 and 2, and they return to 2 and 1. The numbers 10
    // and 11 below are the ids of these two.
    soldierKind->specialAbilities = {fakeAbilityMutable(0), fakeAbilityMutable(1)};
    Entity& unit = newUnit(soldierKind);
    vestData();
    armorCompendium.back()->specialAbilities = {fakeAbilityMutable(0), fakeAbilityMutable(1)};
    Item& vest = newItem(itemCompendium.back().get());
    ASSERT_TRUE(vest.moveToArmorSlot(unit.getHandle()));
    EXPECT_EQ(unit.countSpecialAbility(10), 3);
    EXPECT_EQ(unit.countSpecialAbility(11), 2);
    // The instances move to the wearer, so the armour's container is null while it is worn and
    // comes back holding two when it is taken off.
    EXPECT_EQ(vest.getArmorState()->specialAbilities, nullptr);
    vest.moveToSlot(unit.getHandle(), body.rightHand, false, ARMOR_REMOVE_DROP);
    EXPECT_EQ(unit.countSpecialAbility(10), 2);
    EXPECT_EQ(unit.countSpecialAbility(11), 1);
    ASSERT_NE(vest.getArmorState()->specialAbilities, nullptr);
    EXPECT_EQ(vest.getArmorState()->specialAbilities->size(), 2u);
}

// Over random races and armours whose abilities and traits overlap: wearing and taking off
// leaves the unit's slots, traits, flight and multiset of abilities as they were, and gives the
// armour back exactly what it brought.
TEST_F(InventoryTest, WearingThenTakingOffRestoresTheUnit) {
    // A fixed seed makes a failing round come up again on the next run with the same library.
    std::mt19937 draw(22);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw); };
    TraitData* traits[] = {trait("A"), trait("B"), trait("C"), trait("D")};
    InvSlotData* armourSlots[] = {pouch, rack};
    // Draws up to most abilities out of three kinds, so repeats within a list and between race,
    // definition and armour are common. Those overlaps are what could send the wrong instance
    // back.
    auto abilityList = [&](int most) {
        std::vector<SpecialAbilityData*> list;
        for (int n = pick(0, most); n > 0; --n) list.push_back(fakeAbilityMutable(pick(0, 2)));
        return list;
    };
    // Sorting the data pointers makes the comparison blind to order while repeats still count. A
    // null container gives an empty list.
    auto abilityMultiset = [](const SpecialAbilities* held) {
        std::vector<const SpecialAbilityData*> set;
        if (held)
            for (const auto& a : held->getAbilities()) set.push_back(a->data);
        std::sort(set.begin(), set.end());
        return set;
    };
    // These are left in the order held, so taking armour off must restore the order of the traits
    // as well as their degrees.
    auto traitDegrees = [](const Entity& u) {
        std::vector<std::pair<const TraitData*, int>> list;
        for (const auto& t : u.getTraits()) list.emplace_back(t->data, t->degree);
        return list;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // The race record is shared by all rounds, so its traits would pile up if not cleared. All
        // of its changes come before newUnit(), because the new unit starts out from them.
        body.race->traits.clear();
        for (TraitData* t : traits)
            if (pick(0, 1)) body.race->traits.push_back(Trait{t, pick(1, 3)});
        body.race->specialAbilities = abilityList(3);
        body.race->flies = pick(0, 1);
        soldierKind->specialAbilities = abilityList(2);
        Entity& unit = newUnit(soldierKind);

        ItemData* vest = vestData();
        ArmorData* a = armorCompendium.back().get();
        a->flightMode = pick(-1, 1);
        // vestData() comes with slots of its own; they are cleared so that the draw alone decides
        // between none, one or both.
        a->inventorySlots.clear();
        for (InvSlotData* s : armourSlots)
            if (pick(0, 1)) a->inventorySlots.push_back(s);
        for (TraitData* t : traits)
            if (pick(0, 1)) a->traits.push_back(Trait{t, pick(1, 3)});
        a->specialAbilities = abilityList(3);

        const auto slotsBefore = unit.getInventory();
        const auto traitsBefore = traitDegrees(unit);
        const auto abilitiesBefore = abilityMultiset(unit.getSpecialAbilities());
        const bool flyingBefore = unit.isFlying();
        Item& worn = newItem(vest);
        // Read before the armour goes on, while it still holds its abilities; once worn, its
        // container would be empty.
        const auto armourAbilities = abilityMultiset(worn.getArmorState()->specialAbilities.get());
        ASSERT_TRUE(worn.moveToArmorSlot(unit.getHandle()));
        // Drawing between the two constants relies on them being neighbours with DESTROY the
        // lower. The armour's slots are empty here, so both ways must give the same result.
        worn.moveToSlot(unit.getHandle(), body.rightHand, false,
                        pick(ARMOR_REMOVE_DESTROY, ARMOR_REMOVE_DROP));
        EXPECT_EQ(unit.getInventory(), slotsBefore);
        EXPECT_EQ(traitDegrees(unit), traitsBefore);
        EXPECT_EQ(abilityMultiset(unit.getSpecialAbilities()), abilitiesBefore);
        EXPECT_EQ(unit.isFlying(), flyingBefore);
        EXPECT_EQ(abilityMultiset(worn.getArmorState()->specialAbilities.get()), armourAbilities);
        // A unit that began without abilities must end with a null pointer. The comparison above
        // treats null and an empty container alike, so it needs this check of its own.
        if (abilitiesBefore.empty()) {
            EXPECT_EQ(unit.getSpecialAbilities(), nullptr) << "no empty container kept";
        }
    }
}
