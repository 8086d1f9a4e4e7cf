// Time units and stamina: having enough time, spending it, holding it back for an attack, the
// new turn's time and stamina, an action carried over several turns, healing and the panic roll.

#include <gtest/gtest.h>

#include "unit_turn_fixture.h"
#include "world/message_ids.h"
#include "world/units/multiturn_action.h"

using TimeUnitsTest = UnitTurnTest;

// A cost is affordable when the current time covers it and the reservation together, and an exact
// fit is enough: 30 TU with 20 reserved pays for 10, while 25 TU does not, because 10 + 20 = 30 is
// more than 25.
TEST_F(TimeUnitsTest, EnoughTimeCountsTheReservationOnTop) {
    struct Case {
        int current, reserved, cost;
        bool enough;
    };
    const Case cases[] = {
        {30, 20, 10, true}, {25, 20, 10, false}, {30, 0, 30, true}, {29, 0, 30, false}, {0, 0, 0, true},
    };
    // One unit serves all rows, so each row sets both its time and its reservation before asking.
    Entity& u = unit();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.current << " TU, " << c.reserved << " reserved, cost " << c.cost);
        setTU(u, c.current, 80);
        WorldTestAccess::reserve(u, c.reserved, ATTACK_MODE_SNAP);
        EXPECT_EQ(u.hasEnoughTime(c.cost), c.enough);
    }
}

// A deduction either goes through whole or is refused whole. Paying 30 of 40 TU leaves 10, so a
// reservation of 15 shrinks to those 10; paying 25 leaves exactly 15 and the reservation stands. A
// cost above what is there logs an error and changes neither the attribute nor the reservation.
// Stamina follows the same refusal rule but never touches the reserved time.
TEST_F(TimeUnitsTest, DeductionsAsOneTable) {
    struct Case {
        const char* name;
        bool stamina;
        int current, reserved, cost;
        int left, reservedAfter;
        // A null error means that the row must add nothing to the error log.
        const char* error;
    };
    const Case cases[] = {
        {"eats into the reservation", false, 40, 15, 30, 10, 0, nullptr},
        {"stops at the reservation", false, 40, 15, 25, 15, 15, nullptr},
        {"spends everything", false, 40, 0, 40, 0, 0, nullptr},
        {"too dear", false, 40, 15, 50, 40, 15, "TU (40) insufficient to deduct 50 | Entity::deductTime()"},
        {"stamina", true, 40, 15, 30, 10, 15, nullptr},
        {"too tiring", true, 20, 0, 25, 20, 0, "EN (20) insufficient to deduct 25 | Entity::deductStamina()"},
    };
    newBattle();
    Entity& u = unit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int attribute = c.stamina ? ATTRIB_EN : ATTRIB_TU;
        u.setAttribCurrent(attribute, c.current);
        WorldTestAccess::reserve(u, c.reserved, ATTACK_MODE_AIMED);
        // The log keeps its entries from row to row, so only the growth since this point belongs
        // to the row. By the time of "too tiring" the "too dear" row has already left one error
        // behind.
        const size_t errorsBefore = entriesAt(LOG_ERROR).size();
        if (c.stamina)
            u.deductStamina(c.cost);
        else
            u.deductTime(c.cost);
        EXPECT_EQ(u.getAttribCurrent(attribute), c.left);
        EXPECT_EQ(u.getReservedTU(), c.reservedAfter);
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        // This must stop the test on a mismatch, since back() on an empty vector would be
        // undefined behaviour.
        ASSERT_EQ(errors.size(), errorsBefore + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(errors.back(), c.error);
        }
    }
}

TEST_F(TimeUnitsTest, UnlimitedTimeCheatDeductsNothingAndLogsNothing) {
    newBattle().unlimitedTU = true;
    Entity& u = unit();
    setTU(u, 40, 50);
    u.setAttribCurrent(ATTRIB_EN, 20);
    WorldTestAccess::reserve(u, 15, ATTACK_MODE_SNAP);
    // Without the cheat, 30 would cut the reservation from 15 to 10 and overdraw the 20 stamina,
    // and 50 would overdraw both attributes and log errors. Running both costs therefore covers
    // the paying path and the refusing path.
    for (int cost : {30, 50}) {
        u.deductTime(cost);
        u.deductStamina(cost);
    }
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 40);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_EN), 20);
    EXPECT_EQ(u.getReservedTU(), 15);
    EXPECT_EQ(JLog::entryCount(), 0);
    // The cheat changes the deduction only: the time an action needs is still asked for.
    EXPECT_FALSE(u.hasEnoughTime(30));
}

// updateTimeReservation() drops the old reservation before it looks for something to attack with,
// so a failed call still leaves the unit with nothing held back. Its result tells the failures
// apart: 1 when a unit that cannot use items is asked to throw, 2 when no usable weapon or item is
// found. The beast's melee blow gives 2, so the item ban is reported for the throw and not for
// melee.
TEST_F(TimeUnitsTest, ReservationsThatNeedNoCarriedItem) {
    InvSlotData* hand = slot("Hand", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
    InvSlotData* belt = slot("Belt", 0, SLOT_USE_N);
    // The belt is the slot marked for throwing from; the hand is left unmarked, which is what the
    // row filtered to the primary hand relies on.
    belt->canThrow = true;
    BodyPartData* torso = bodyPart("Torso", {hand, belt});
    RaceData* thrower = race("Thrower", 1, 9, 0, {torso});
    RaceData* beast = race("Beast", 1, 9, 0, {torso});
    beast->cannotUseItems = true;
    RaceData* handless = race("Handless", 1, 9, 0, {bodyPart("Trunk", {})});
    struct Case {
        const char* name;
        const RaceData* race;
        // The filter is 0 for no particular hand or the flag of the slot to look in; the code is
        // the result expected from updateTimeReservation().
        int filter, mode, code;
    };
    const Case cases[] = {
        {"a throw by a unit that cannot use items", beast, 0, ATTACK_MODE_THROW, 1},
        {"a throw from an empty throw-from slot", thrower, 0, ATTACK_MODE_THROW, 2},
        {"a throw from a hand that cannot throw", thrower, SLOT_MANIPULABLE_PRIMARY, ATTACK_MODE_THROW, 2},
        {"a throw with no throw-from slot", handless, 0, ATTACK_MODE_THROW, 2},
        {"a snap shot with nothing carried", thrower, 0, ATTACK_MODE_SNAP, 2},
        {"an aimed shot from the secondary hand", thrower, SLOT_MANIPULABLE_SECONDARY, ATTACK_MODE_AIMED, 2},
        {"a melee blow by a beast", beast, 0, ATTACK_MODE_MELEE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity& u = newUnit(entity(std::string("K") + c.name, "K", c.race));
        // A reservation of 12 is planted first, so that the zero read back afterwards proves it
        // was cleared and not merely absent.
        WorldTestAccess::reserve(u, 12, ATTACK_MODE_BURST);
        EXPECT_EQ(u.updateTimeReservation(c.filter, c.mode), c.code);
        // Whatever was held before is gone, and nothing reads as reserved.
        EXPECT_EQ(u.getReservedTU(), 0);
        EXPECT_EQ(u.getReservationMode(), ATTACK_MODE_NA);
        // The -1 is a marker: with nothing reserved, getTimeReservation() returns false and leaves
        // the caller's time variable as it was.
        int tu = -1, mode = -1;
        Handle<Item> weapon;
        EXPECT_FALSE(u.getTimeReservation(tu, mode, weapon));
        EXPECT_EQ(tu, -1);
    }
}

// The amount, the mode and the weapon are stored together and come back together. Clearing,
// zeroing the time and ending the turn each drop the reservation, so it is made anew before each
// of them; otherwise the later checks would pass on a reservation that was already gone.
TEST_F(TimeUnitsTest, AReservationReadsBackUntilSomethingDropsIt) {
    Entity& u = unit();
    setTU(u, 60, 60);
    const Handle<Item> weapon = addItem(item("Rifle", ITEM_WE));
    auto reserve = [&] { WorldTestAccess::reserve(u, 20, ATTACK_MODE_AIMED, weapon); };
    reserve();
    int tu = 0, mode = 0;
    Handle<Item> held;
    ASSERT_TRUE(u.getTimeReservation(tu, mode, held));
    EXPECT_EQ(tu, 20);
    EXPECT_EQ(mode, ATTACK_MODE_AIMED);
    EXPECT_EQ(held, weapon);
    EXPECT_EQ(u.getReservationMode(), ATTACK_MODE_AIMED);

    u.clearTimeReservation();
    EXPECT_EQ(u.getReservedTU(), 0);
    EXPECT_EQ(u.getReservationMode(), ATTACK_MODE_NA);
    reserve();
    u.zeroTime();
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_EQ(u.getReservedTU(), 0);

    reserve();
    // Ending the turn also resets the panic type from 2 to 0 and counts one more turn with the
    // faction, from 3 to 4.
    u.setPanic(2, false);
    WorldTestAccess::setTurnsInFaction(u, 3);
    u.endTurn();
    EXPECT_EQ(u.getReservedTU(), 0);
    EXPECT_EQ(u.getPanicType(), 0);
    EXPECT_EQ(u.getFactionCount(), 4);
}

// restoreTime() refills to the maximum whatever was left, and recoverStamina() adds the
// regeneration up to the maximum: 10 + 16 = 26, but 45 + 16 = 61 is cut to 50. Wounds act through
// the penalties of the part they are on, so the leg costs time, the chest costs stamina and the
// arm neither.
TEST_F(TimeUnitsTest, NewTurnTimeAndStaminaUnderWounds) {
    struct Case {
        const char* name;
        int armWounds, legWounds, chestWounds;
        int stamina, tu, staminaAfter;
    };
    // TU and EN maxima 50, stamina regeneration 16 (a third of TU max).
    const Case cases[] = {
        {"unhurt", 0, 0, 0, 10, 50, 26},
        {"stamina stops at the maximum", 0, 0, 0, 45, 50, 50},
        {"a wounded arm costs nothing", 3, 0, 0, 10, 50, 26},
        {"a wounded leg with TU penalty 1 leaves no time", 0, 1, 0, 10, 0, 26},
        {"a wounded chest with stamina penalty 1 leaves no stamina", 0, 0, 2, 40, 50, 0},
    };
    Entity& u = unit();
    // The expected stamina values are built on this 16, which is 50 / 3 in whole numbers, so the
    // rows mean nothing if it differs.
    ASSERT_EQ(u.getStaminaRegen(), 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three parts are set in each row, zeros included, because the unit is shared and
        // would otherwise keep the previous row's wounds.
        wound(u, ARM, c.armWounds);
        wound(u, LEG, c.legWounds);
        wound(u, CHEST, c.chestWounds);
        // Starting at 3 TU, neither expected result, 50 or 0, can come from a value that was left
        // alone.
        setTU(u, 3, 50);
        u.setAttribCurrent(ATTRIB_EN, c.stamina);
        u.restoreTime();
        u.recoverStamina();
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), c.tu);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_EN), c.staminaAfter);
    }
}

// The action takes its time out of what restoreTime() gives. With a maximum of 20, a need of 30
// falls to 10 and the unit has nothing to spend; with a maximum of 50 the next turn pays the last
// 10 and leaves 40. Only on completion is the action dropped and its message posted.
TEST_F(TimeUnitsTest, MultiturnActionIsPaidOverTurnsAndPostsItsMessage) {
    // The storage lends a distinct address and no contents: the hook below compares pointers and
    // does not read the template. The array is static so that the address outlives the calls that
    // hold it.
    alignas(8) static char templateStorage[8];
    const auto* done = reinterpret_cast<const MessageTemplate*>(templateStorage);
    battleHooks.combatMessageId = [done](const MessageTemplate& t) {
        return &t == done ? kCombatMsgArmorOnDoneT : -1;
    };
    Entity& u = unit();
    u.setMultiturnAction(std::make_unique<MultiturnAction>(30, done, "Power Armour", nullptr));

    setTU(u, 0, 20);
    u.restoreTime();
    ASSERT_NE(u.getMultiturnAction(), nullptr);
    EXPECT_EQ(u.getMultiturnAction()->remainingTU, 10);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_TRUE(hooks.combat.empty());

    setTU(u, 0, 50);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getMultiturnAction(), nullptr);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 40);
    ASSERT_EQ(hooks.combat.size(), 1u);
    EXPECT_EQ(hooks.combat[0].index, kCombatMsgArmorOnDoneT);
    EXPECT_EQ(hooks.combat[0].t1, "Power Armour");
    EXPECT_EQ(hooks.combat[0].t2, "");
    EXPECT_EQ(hooks.combat[0].actor1, &u);

    // Exactly enough completes it with nothing left; an action without a message posts none.
    u.setMultiturnAction(std::make_unique<MultiturnAction>(50, nullptr, nullptr, nullptr));
    u.restoreTime();
    EXPECT_EQ(u.getMultiturnAction(), nullptr);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_EQ(hooks.combat.size(), 1u);
}

// A lost turn still runs through newTurn(): time and reservation go to zero, while stamina
// recovers from 10 to 26 as usual. The flag that takes the turn is used up by it, so the second
// call restores 50 TU and pays the action's 30 out of them, leaving 20.
TEST_F(TimeUnitsTest, LosingTheTurnLeavesNoTimeButStillRecoversStamina) {
    Entity& u = unit();
    setTU(u, 12, 50);
    u.setAttribCurrent(ATTRIB_EN, 10);
    WorldTestAccess::reserve(u, 10, ATTACK_MODE_SNAP);
    u.setMultiturnAction(std::make_unique<MultiturnAction>(30, nullptr, nullptr, nullptr));
    u.setPanic(1, true);

    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 0);
    EXPECT_EQ(u.getReservedTU(), 0);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_EN), 26);
    EXPECT_FALSE(u.getLosesNextTurn());
    // The lost turn paid nothing towards the action; the next turn is a whole one again.
    EXPECT_EQ(u.getMultiturnAction()->remainingTU, 30);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), 20);
    EXPECT_EQ(u.getMultiturnAction(), nullptr);
}

TEST_F(TimeUnitsTest, HealingTakesWoundsOffTheFirstMatchingPart) {
    RaceData* twoArmed = race("TwoArmed", 1, 9, 0, {arm, arm, leg});
    Entity& u = newUnit(entity("TwoArmed", "TwoArmed", twoArmed));
    // The wounds run parallel to the race's parts: 3 on the first arm, 2 on the second, 1 on the
    // leg.
    WorldTestAccess::wounds(u) = {3, 2, 1};
    u.healCritical(*arm, 2);
    EXPECT_EQ(u.getWounds(), (std::vector<int32_t>{1, 2, 1}));
    // Only 1 wound is left on the first arm, so healing 5 stops at zero and the surplus does not
    // pass on to the second arm.
    u.healCritical(*arm, 5);
    EXPECT_EQ(u.getWounds(), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(JLog::entryCount(), 0);

    // This race has no chest, so the call changes no wound and reports the part by name.
    u.healCritical(*chest, 1);
    EXPECT_EQ(u.getWounds(), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(lastEntry(), "Entity does not have specified bodypart (Chest) | Entity::healCritical()");
}

// The chance of panic is 2 percent for each point of morale below 50: 1 point gives 2 percent, 25
// points give 50, and 50 points make it certain. Being unconscious or dead, or a battle with panic
// switched off, brings it to zero even at morale 0.
TEST_F(TimeUnitsTest, PanicOddsByMoraleAndState) {
    struct Case {
        const char* name;
        int morale;
        int state;  // 0 conscious, 1 unconscious, 2 dead
        bool panicOn;
        // Equal bounds of 0 or 1 allow no exception in any trial; the two rows in between leave
        // room for chance.
        double low, high;  // bounds of the share of panics
    };
    const Case cases[] = {
        {"morale 50 never", 50, 0, true, 0.0, 0.0},
        {"morale 49 two percent", 49, 0, true, 0.018, 0.022},
        {"morale 25 half", 25, 0, true, 0.49, 0.51},
        {"morale 0 always", 0, 0, true, 1.0, 1.0},
        {"unconscious never", 0, 1, true, 0.0, 0.0},
        {"dead never", 0, 2, true, 0.0, 0.0},
        {"panic switched off never", 0, 0, false, 0.0, 0.0},
    };
    // With this many rolls the spread of the share is about 0.0004 at 2 percent and 0.0016 at one
    // half, so the bounds lie more than four standard deviations away and a random failure is very
    // unlikely.
    constexpr int kTrials = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newBattle().panicOn = c.panicOn;
        Entity& u = unit();
        u.setAttribCurrent(ATTRIB_MO, c.morale);
        if (c.state == 1) u.setStun(100);
        if (c.state == 2) u.setAttribCurrent(ATTRIB_HP, 0);
        int panics = 0;
        for (int i = 0; i < kTrials; ++i) panics += u.rollPanic();
        EXPECT_GE(panics, c.low * kTrials);
        EXPECT_LE(panics, c.high * kTrials);
    }
}
