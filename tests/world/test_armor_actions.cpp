// Putting armour on and taking it off as actions: at once with the time for it, else begun and
// finished in later turns; the armour changes place at once either way.

#include <gtest/gtest.h>

#include "item_places_fixture.h"
#include "world/message_ids.h"
#include "world/units/multiturn_action.h"

namespace {

// Runs a soldier with one vest through putting it on and taking it off, and checks what that
// leaves behind. Each table row sets time units, a reservation and optional custom texts, makes
// one call, then compares the messages the hooks recorded, the time left, any action in progress
// and where the vest ended up. The combat template lookup is replaced after the base setup, so
// that an unfinished action's completion message can be recognised by its pointer.
class ArmorActionsTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        battleHooks.combatMessageByIndex = [](int index) { return templateAt(index); };
    }

    /// Stand-ins for the combat templates, known by address.
    static const MessageTemplate* templateAt(int index) {
        // Only the addresses matter: each index gives a distinct pointer that must never be read
        // through. An index has to stay below 128 to fall inside the array.
        static char templates[128];
        return reinterpret_cast<const MessageTemplate*>(&templates[index]);
    }
};

TEST_F(ArmorActionsTest, AtOnceOrOverTurns) {
    struct Row {
        const char* name;
        bool putOn;
        bool texts;
        // The price is 30 in the rows that pay: 50 percent of the soldier's full 60. With 20 left,
        // all 20 are spent and 10 remain owed; with 5, 25 remain.
        int tu, reserved;
        bool unlimited;
        int shown;
        int combat;
        // Without a custom text the vest's name comes first and the second stays empty; with one,
        // the text comes first and the name second.
        std::string c1, c2;
        int tuAfter;
        int remaining;  ///< -1: no action in progress
        int completion;
        std::string t1, t2;
    };
    const Row rows[] = {
        {"off at once", false, false, 60, 0, false, kMsgArmorOff, kCombatMsgArmorOff, "Vest", "", 30, -1, 0,
         "", ""},
        {"off at once, its own text", false, true, 60, 0, false, kMsgArmorOff, kCombatMsgArmorOffT,
         "slips out of", "Vest", 30, -1, 0, "", ""},
        {"off at once, the reservation dropped", false, false, 40, 20, false, kMsgArmorOff,
         kCombatMsgArmorOff, "Vest", "", 10, -1, 0, "", ""},
        {"off without time, the cheat", false, false, 0, 0, true, kMsgArmorOff, kCombatMsgArmorOff, "Vest",
         "", 0, -1, 0, "", ""},
        {"off over turns", false, false, 20, 0, false, kMsgArmorOffStarted, kCombatMsgArmorOffStart, "Vest",
         "", 0, 10, kCombatMsgArmorOffDone, "Vest", ""},
        {"off over turns, its own texts", false, true, 20, 0, false, kMsgArmorOffStarted,
         kCombatMsgArmorOffStartT, "starts on", "Vest", 0, 10, kCombatMsgArmorOffDoneT, "is out of", "Vest"},
        {"on at once", true, false, 60, 0, false, kMsgArmorOn, kCombatMsgArmorOn, "Vest", "", 30, -1, 0, "",
         ""},
        {"on at once, its own text", true, true, 60, 0, false, kMsgArmorOn, kCombatMsgArmorOnT, "slips into",
         "Vest", 30, -1, 0, "", ""},
        {"on over turns", true, false, 5, 0, false, kMsgArmorOnStarted, kCombatMsgArmorOnStart, "Vest", "", 0,
         25, kCombatMsgArmorOnDone, "Vest", ""},
        {"on over turns, its own texts", true, true, 5, 0, false, kMsgArmorOnStarted, kCombatMsgArmorOnStartT,
         "starts into", "Vest", 0, 25, kCombatMsgArmorOnDoneT, "is in", "Vest"},
    };
    for (const Row& row : rows) {
        // Set for every row, because the battle is shared and the cheat would otherwise carry over
        // into later rows.
        battle().unlimitedTU = row.unlimited;
        Entity& unit = soldier();
        ItemData* vestType = vestData();
        // Relies on the vest's armour record being the newest, so nothing may add another between
        // these two lines.
        ArmorData& record = *armorCompendium.back();
        record.equipCost = record.removeCost = 50;
        if (row.texts) {
            record.putOnText = "slips into";
            record.putOnStartText = "starts into";
            record.putOnFinishText = "is in";
            record.takeOffText = "slips out of";
            record.takeOffStartText = "starts on";
            record.takeOffFinishText = "is out of";
        }
        Item& vest = newItem(vestType);
        if (row.putOn)
            WorldTestAccess::carry(unit, vest, body.rightHand);
        else
            WorldTestAccess::wear(unit, vest);
        unit.setAttribCurrent(ATTRIB_TU, row.tu);
        // With 40 units and 20 reserved, only 20 are free, yet the row expects the 30 to be paid
        // at once, leaving 10 and no reservation.
        WorldTestAccess::reserve(unit, row.reserved, 1);
        // The records build up across rows, and the checks below expect exactly one message of
        // each kind.
        hooks.shown.clear();
        hooks.combat.clear();

        if (row.putOn)
            unit.putOnArmor();
        else
            unit.takeOffArmor();

        ASSERT_EQ(hooks.shown.size(), 1u) << row.name;
        EXPECT_EQ(hooks.shown[0].index, row.shown) << row.name;
        EXPECT_EQ(hooks.shown[0].t1, "Vest") << row.name;
        EXPECT_EQ(hooks.shown[0].actor1, &unit) << row.name;
        ASSERT_EQ(hooks.combat.size(), 1u) << row.name;
        EXPECT_EQ(hooks.combat[0].index, row.combat) << row.name;
        EXPECT_EQ(hooks.combat[0].t1, row.c1) << row.name;
        EXPECT_EQ(hooks.combat[0].t2, row.c2) << row.name;
        EXPECT_EQ(hooks.combat[0].actor1, &unit) << row.name;
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), row.tuAfter) << row.name;
        EXPECT_EQ(unit.getReservedTU(), 0) << row.name;
        const MultiturnAction* action = unit.getMultiturnAction();
        // Stops the test on a mismatch, so the fields below are compared only when an action is
        // expected.
        ASSERT_EQ(action != nullptr, row.remaining >= 0) << row.name;
        if (action) {
            EXPECT_EQ(action->remainingTU, row.remaining) << row.name;
            EXPECT_EQ(action->completionMessage, templateAt(row.completion)) << row.name;
            EXPECT_EQ(action->text1, row.t1) << row.name;
            EXPECT_EQ(action->text2, row.t2) << row.name;
        }
        // Holds for the unfinished rows too: the vest is already worn, or already in the right
        // hand, while time is still owed.
        if (row.putOn)
            EXPECT_EQ(unit.getArmor(), vest.getHandle()) << row.name;
        else
            EXPECT_TRUE(carries(unit, vest) && vest.getSlot() == body.rightHand) << row.name;
    }
}

// The soldier carries nothing here, and the whole fatal text is compared, with the unit kind's
// name "Trooper" in it.
TEST_F(ArmorActionsTest, PuttingOnWithoutArmourInHandIsFatal) {
    Entity& unit = soldier();
    EXPECT_EQ(fatalOf([&] { unit.putOnArmor(); }),
              "No implied armor found on Trooper | Entity::removeArmor()");
}

}  // namespace
