// The unit's time units where carried items count: the weight that slows its new turn and the
// weapons it holds time back for.

#include <functional>

#include "item_places_fixture.h"

// Checks how carried items bear on a unit's time units, in its new turn and in the time it holds
// back for an attack. Both tests walk a table and make a new unit for each row, hand it items
// through the fixture's helpers, set its time units and compare the outcome of one call. For the
// new turn that is the restored time; for a reservation it is a result code and the time held back
// and, on success, the mode and the weapon.
class CarriedTimeTest : public PlacesTest {
protected:
    /// A weapon ready in a hand, with an aimed mode costing `aimedCost` percent of TU max.
    ItemData* rifleData(const std::string& tag, int aimedCost, int aimedAccuracy = 60) {
        ItemData* rifle = item(tag, ITEM_WE, -1, 4);
        rifle->slotUseType = SLOT_USE_H;
        // An accuracy of 0 means that the weapon has no aimed mode; one row below passes it for
        // that.
        rifle->accuracy[ATTACK_MODE_AIMED] = aimedAccuracy;
        rifle->tuCost[ATTACK_MODE_AIMED] = aimedCost;
        return rifle;
    }
    // A refused move is reported here, so that a row failing for want of its item is not taken for
    // a wrong time rule.
    Item& carry(Entity& unit, ItemData* data, const InvSlotData* slot) {
        Item& it = newItem(data);
        EXPECT_TRUE(it.moveToSlot(unit.getHandle(), slot, false));
        return it;
    }
};

TEST_F(CarriedTimeTest, CarriedWeightSlowsTheNewTurn) {
    // The expected time is 60 x strength / carried weight, and never above 60: strength 45 under
    // weight 60 gives 45, strength 30 gives 30. With no weight to count the unit gets all 60.
    const struct {
        const char* name;
        int strength;
        int weight;
        bool weightless;
        int tu;
    } cases[] = {
        {"ST 30 under weight 60: half", 30, 60, false, 30},
        {"ST 60 under weight 60: all", 60, 60, false, 60},
        {"ST 45 under weight 60", 45, 60, false, 45},
        {"weight in a weightless pack", 30, 60, true, 60},
        {"nothing carried", 30, 0, false, 60},
    };
    for (const auto& c : cases) {
        Entity& unit = newUnit(soldierKind);
        unit.setAttribCurrent(ATTRIB_ST, c.strength);
        // Starts from 0, so that the time found at the end is what restoreTime() gave.
        unit.setAttribCurrent(ATTRIB_TU, 0);
        if (c.weight > 0) {
            // Two items, one of them a weapon whose clip counts with it.
            Gun g = gunData();
            // Gun and clip together make half the row's weight and the crate below the other half:
            // for 60, 30 and 30. The row's weight must be even, or the halves fall short of it.
            g.weapon->weight = c.weight / 2 - g.clip->weight;
            Item& rifle = carry(unit, g.weapon, c.weightless ? body.pack : body.rightHand);
            // Without the loaded clip the total would be short by the clip's weight.
            newItem(g.clip).moveToChamber(rifle.getHandle());
            carry(unit, item("Crate", ITEM_GE, 0, c.weight / 2), c.weightless ? body.pack : body.belt);
        }
        // Checked before the time is restored, so that a wrong weight shows apart from a wrong
        // slowdown.
        EXPECT_EQ(unit.getCarriedWeight(), c.weightless ? 0 : c.weight) << c.name;
        unit.restoreTime();
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), c.tu) << c.name;
    }
}

TEST_F(CarriedTimeTest, ReservationsForCarriedWeaponsAndThrows) {
    // Makes both hands throw-from slots. The rows rely on the right one coming first: with no
    // filter, a grenade in the left hand alone is not found.
    body.rightHand->canThrow = body.leftHand->canThrow = true;
    // The beast shares the usual race's body parts, so its row can put a grenade in the same right
    // hand, and its 60 time units rule out a lack of time.
    RaceData* beast = race("Beast", 1, 17, 12, body.race->anatomy->bodyParts);
    beast->cannotUseItems = true;
    EntityData* beastKind = entity("Beast", "Beast", beast);
    beastKind->attributes[ATTRIB_TU] = IntRange(60, 60);
    ItemData* grenade = item("Grenade", ITEM_GR, -1, 1);
    // Codes as the rows use them: 0 reserved, 1 the unit cannot use items, 2 no fitting weapon
    // found, 3 a weapon found but too little time for it.
    struct Expect {
        int code;
        int reserved;
        std::string weapon;  // the reserved item's tag
    };
    // A throw costs 15 here, so 14 time units give code 3. An aimed shot costs its percentage of
    // 60: 60 percent is 36 and 40 percent is 24.
    const struct {
        const char* name;
        EntityData* kind;
        int tu;
        int filter;
        int mode;
        std::function<void(Entity&)> arm;
        Expect expect;
    } cases[] = {
        {"a throw by a unit that cannot use items, a grenade in hand",
         beastKind,
         60,
         0,
         ATTACK_MODE_THROW,
         [&](Entity& u) { carry(u, grenade, body.rightHand); },
         {1, 0, ""}},
        {"a throw of what the first throw-from slot holds",
         soldierKind,
         60,
         0,
         ATTACK_MODE_THROW,
         [&](Entity& u) { carry(u, grenade, body.rightHand); },
         {0, 15, "Grenade"}},
        {"a throw short of time",
         soldierKind,
         14,
         0,
         ATTACK_MODE_THROW,
         [&](Entity& u) { carry(u, grenade, body.rightHand); },
         {3, 0, ""}},
        {"an empty first throw-from slot ends the search",
         soldierKind,
         60,
         0,
         ATTACK_MODE_THROW,
         [&](Entity& u) { carry(u, grenade, body.leftHand); },
         {2, 0, ""}},
        {"a throw from the secondary hand",
         soldierKind,
         60,
         SLOT_MANIPULABLE_SECONDARY,
         ATTACK_MODE_THROW,
         [&](Entity& u) { carry(u, grenade, body.leftHand); },
         {0, 15, "Grenade"}},
        {"a rifle on the belt is no weapon at hand",
         soldierKind,
         60,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) { carry(u, rifleData("Rifle", 60), body.belt); },
         {2, 0, ""}},
        {"a rifle without an aimed mode",
         soldierKind,
         60,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) { carry(u, rifleData("Rifle", 60, 0), body.rightHand); },
         {2, 0, ""}},
        {"a rifle of another use type in hand",
         soldierKind,
         60,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) {
             ItemData* mount = rifleData("Mount", 60);
             // Only the use type differs from the rifles that are accepted, so the code 2 comes
             // from it and not from the hand or the mode.
             mount->slotUseType = SLOT_USE_W;
             carry(u, mount, body.rightHand);
         },
         {2, 0, ""}},
        {"the secondary hand asked, the rifle in the primary",
         soldierKind,
         60,
         SLOT_MANIPULABLE_SECONDARY,
         ATTACK_MODE_AIMED,
         [&](Entity& u) { carry(u, rifleData("Rifle", 60), body.rightHand); },
         {2, 0, ""}},
        {"two of equal cost: the first carried, not the first hand",
         soldierKind,
         60,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) {
             // The order of these two calls decides the row: both cost 36, and the one carried
             // first wins although it is in the secondary hand.
             carry(u, rifleData("Second-hand", 60), body.leftHand);
             carry(u, rifleData("First-hand", 60), body.rightHand);
         },
         {0, 36, "Second-hand"}},
        {"the dearer of two",
         soldierKind,
         60,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) {
             // The cheap one is carried first, so the dear one can win only by its cost, 36
             // against 24.
             carry(u, rifleData("Cheap", 40), body.leftHand);
             carry(u, rifleData("Dear", 60), body.rightHand);
         },
         {0, 36, "Dear"}},
        {"the only one there is time for",
         soldierKind,
         30,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) {
             // With 30 time units the dear shot at 36 is out of reach, and the search falls back
             // to the one at 24 instead of giving up.
             carry(u, rifleData("Cheap", 40), body.leftHand);
             carry(u, rifleData("Dear", 60), body.rightHand);
         },
         {0, 24, "Cheap"}},
        {"time for neither",
         soldierKind,
         20,
         0,
         ATTACK_MODE_AIMED,
         [&](Entity& u) {
             // Both weapons would do, but 20 time units are below even the 24 of the cheaper,
             // hence code 3 and not 2.
             carry(u, rifleData("Cheap", 40), body.leftHand);
             carry(u, rifleData("Dear", 60), body.rightHand);
         },
         {3, 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity& unit = newUnit(c.kind);
        c.arm(unit);
        // Set after arming, so that the call sees exactly the row's time whatever the arming did
        // to it.
        unit.setAttribCurrent(ATTRIB_TU, c.tu);
        EXPECT_EQ(unit.updateTimeReservation(c.filter, c.mode), c.expect.code);
        EXPECT_EQ(unit.getReservedTU(), c.expect.reserved);
        // A refused reservation has no mode or weapon to compare; the check above still requires
        // that no time is held back.
        if (c.expect.code != 0) continue;
        EXPECT_EQ(unit.getReservationMode(), c.mode);
        const Item* reserved = unit.getReservationWeapon().get();
        ASSERT_NE(reserved, nullptr);
        EXPECT_EQ(reserved->getData()->tag, c.expect.weapon);
    }
}
