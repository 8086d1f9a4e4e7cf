/*
 * Checks the inventory file, which has two parts: slot lines up to the one tagged ENTITY_ARMOR,
 * then a square matrix of TU costs with one row and one column for each slot. Helpers build both
 * parts as text, so a test can shorten, lengthen or reorder them. After a load, findRequiredSlots
 * looks up three slots by tag and keeps pointers to their records, so it has to run once the
 * compendium is filled.
 */
#include <gtest/gtest.h>

#include "data/inventory_slots.h"
#include "data/name_tables.h"
#include "data_fixture.h"

namespace {

// Gives 14 fields: the tag, a "-" for the name and the 12 columns of rest. With "-" as its name a
// slot takes its tag, as LeftHand shows below.
std::string slot(const std::string& tag, const std::string& rest = "BODY 0 4 1 1 H 1 1 1 1 Yes 0") {
    return tag + " - " + rest + "\n";
}

/// Five slots, the last "ENTITY_ARMOR".
std::string fiveSlots() {
    // A slot's id is its place in this order, so LeftHand gets 2. ENTITY_ARMOR must come last,
    // since the lines after it are read as matrix rows.
    return slot("Ground", "SPECIAL - - - 0 - 0 0 0 0 Yes 1") + slot("RightHand") +
           slot("LeftHand", "BODY 0 4 1 2 W 1 0 1 1 Assist 0") +
           slot("ITEM_CHAMBER", "SPECIAL 0 0 1 0 N 0 0 0 0 Integ 1") +
           slot("ENTITY_ARMOR", "ARMOR 0 0 1 0 - 0 0 0 0 No 0");
}

std::string rows(int count, int width = 5) {
    std::string text;
    for (int r = 0; r < count; ++r) {
        // The value tells where a cell came from: row 1, column 3 holds 13. A mix-up of rows and
        // columns would therefore show.
        for (int c = 0; c < width; ++c) text += std::to_string(r * 10 + c) + " ";
        text += "\n";
    }
    return text;
}

}  // namespace

class InventorySlotsTest : public DataTest {};

TEST_F(InventorySlotsTest, SlotsThenMatrix) {
    // The blank line and the indented comment must not end the matrix or count as rows. The second
    // block starts again at 0, so its first cell is changed to 20 to tell matrix row 2 from row 0.
    // Matrix row 4 is the block's own row 2, which is why cell (4, 4) is 24.
    std::string text = "// slots\n" + fiveSlots() + "// matrix\n" + rows(2) + "\n  // comment\n" +
                       rows(3).replace(0, 1, "20");
    ASSERT_TRUE(load(DataLoaders::loadInventorySlots, text));
    ASSERT_EQ(invSlotCompendium.size(), 5u);
    const InvSlotData& left = *invSlotCompendium[2];
    EXPECT_EQ(left.id, 2);
    EXPECT_EQ(left.name, "LeftHand");
    EXPECT_EQ(left.slotType, INV_SLOT_BODY);
    EXPECT_EQ(left.maxItemSize, 4);
    EXPECT_EQ(left.maxItems, 1);
    EXPECT_EQ(left.manipulable, SLOT_MANIPULABLE_SECONDARY);
    EXPECT_EQ(left.useType, SLOT_USE_W);
    EXPECT_TRUE(left.canAttack);
    EXPECT_FALSE(left.canThrow);
    EXPECT_TRUE(left.pickUpFromGround && left.unloadTarget);
    EXPECT_EQ(left.removable, SLOT_REMOVABLE_ASSIST);
    EXPECT_FALSE(left.weightless);
    EXPECT_EQ(invSlotCompendium[0]->useType, SLOT_USE_NONE);
    // Ground has "-" in this column, which reads as 0.
    EXPECT_EQ(invSlotCompendium[0]->capacity, 0);
    EXPECT_TRUE(invSlotCompendium[0]->weightless);
    EXPECT_EQ(slotTUMatrix.at(1, 3), 13);
    EXPECT_EQ(slotTUMatrix.at(2, 0), 20);
    EXPECT_EQ(slotTUMatrix.at(4, 4), 24);
    EXPECT_EQ(slotTUMatrix.at(0, 4), 4);
    EXPECT_EQ(lastEntry(), "...TU Matrix loaded");

    DataLoaders::findRequiredSlots();
    EXPECT_EQ(groundSlotRecord, invSlotCompendium[0].get());
    EXPECT_EQ(chamberSlotRecord, invSlotCompendium[3].get());
    EXPECT_EQ(armorSlotRecord, invSlotCompendium[4].get());
}

TEST_F(InventorySlotsTest, BadFiles) {
    const struct {
        const char* name;
        std::string text;
        std::string fatal;
    } cases[] = {
        {"13 fields", "Ground - SPECIAL 0 0 0 0 - 0 0 0 0 Yes\n",
         "Error in line 1: Incorrect data count, expected 14 elements in line: \"Ground - SPECIAL 0 0 0 0 - "
         "0 0 0 0 Yes\""},
        {"slot type", slot("A", "HAND 0 0 0 0 - 0 0 0 0 Yes 0"),
         "Error in line 1: A specifies unknown invSlotType: HAND"},
        {"hand", slot("A", "BODY 0 0 0 3 - 0 0 0 0 Yes 0"),
         "Error in line 1: A specifies unknown slotManipulableType: 3"},
        {"use type", slot("A", "BODY 0 0 0 0 X 0 0 0 0 Yes 0"),
         "Error in line 1: A specifies unknown slotUseType: X"},
        {"removable", slot("A", "BODY 0 0 0 0 - 0 0 0 0 yes 0"),
         "Error in line 1: A specifies unknown slotRemovableType: yes"},
        {"duplicate", slot("A") + slot("A"), "Error in line 2: Duplicate tag found: \"A\""},
        {"slot line after the list", fiveSlots() + slot("Extra"),
         "Error in line 6: Incorrect TU matrix width in line: \"Extra - BODY 0 4 1 1 H 1 1 1 1 Yes 0\""},
        {"sixth row", fiveSlots() + rows(5) + "\n" + rows(1),
         "Error in line 12: TU Matrix height too large (expected 5)"},
        {"four rows", fiveSlots() + rows(4) + "// end\n",
         "Error in line 10: TU Matrix height too small (expected 5)"},
        {"short row", fiveSlots() + rows(2) + "1 2 3 4\n",
         "Error in line 8: Incorrect TU matrix width in line: \"1 2 3 4\""},
        {"no armour slot", slot("Ground") + slot("Hand"),
         "Error in line 2: TU Matrix height too small (expected 2)"},
    };
    for (const auto& c : cases) {
        // Cases reuse tags such as A and Ground, which would otherwise be duplicates of the case
        // before.
        DataLoaders::clearDatasets();
        EXPECT_EQ(fatalLoading(DataLoaders::loadInventorySlots, c.text), at(c.fatal)) << c.name;
    }
}

TEST_F(InventorySlotsTest, RequiredSlots) {
    const struct {
        const char* missing;
        std::string text;
    } cases[] = {
        {"Ground", slot("Hand") + slot("ITEM_CHAMBER") + slot("ENTITY_ARMOR") + rows(3, 3)},
        {"ITEM_CHAMBER", slot("Ground") + slot("ENTITY_ARMOR") + rows(2, 2)},
        {"ENTITY_ARMOR", slot("Ground") + slot("ITEM_CHAMBER") + slot("Armour") + "\n"},
    };
    for (const auto& c : cases) {
        DataLoaders::clearDatasets();
        // The result is ignored on purpose: the first two files are complete, but the third has no
        // ENTITY_ARMOR and so fails for want of a matrix. What counts is which slots the lookup
        // then finds.
        fatalLoading(DataLoaders::loadInventorySlots, c.text);
        EXPECT_EQ(fatalOf([] { DataLoaders::findRequiredSlots(); }),
                  std::string("Required slot not found: ") + c.missing + " | GM::loadDataset()");
        // A failed lookup leaves two traces: the lookup's own error entry in the log, and the
        // fatal message of the caller that needed the slot.
        EXPECT_EQ(entriesAt(LOG_ERROR).back(),
                  std::string("Object not found: ") + c.missing + " | getCompendiumObject()");
    }
}
