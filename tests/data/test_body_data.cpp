/*
 * Builds body part and anatomy rows as text, loads them and checks the resulting links and the
 * messages that stop a load. The data build on each other: the setup loads slots, body parts point
 * at slots, and anatomies point at body parts, so they must be loaded in that order. Results land
 * in shared compendiums, which the tables of bad rows empty before each case.
 */
#include "data/body_data.h"

#include "data/inventory_slots.h"
#include "unit_fixture.h"

namespace {

class BodyDataTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        loadThroughSlots();
    }
    static std::vector<std::string> slotTags(const BodyPartData& part) {
        std::vector<std::string> tags;
        for (const InvSlotData* s : part.slots) tags.push_back(s->tag);
        return tags;
    }
    // Returns void because gtest's ASSERT macros can be used only in functions that return
    // nothing.
    void loadParts(const std::string& text) {
        ASSERT_TRUE(load(DataLoaders::loadBodyParts, text, "parts.xt"));
    }
};

TEST_F(BodyDataTest, FixtureLoads) {
    ASSERT_TRUE(DataLoaders::loadBodyParts(mechanics("bodyparts.xt")));
    ASSERT_TRUE(DataLoaders::loadAnatomies(mechanics("anatomy.xt")));
    ASSERT_EQ(bodyPartCompendium.size(), 6u);
    const BodyPartData& arm = *bodyPartCompendium[2];
    EXPECT_EQ(arm.tag, "RightArm");
    EXPECT_EQ(arm.orientation, 2);
    EXPECT_EQ(arm.accuracyPenalty, 20);
    EXPECT_TRUE(arm.handSpecific);
    EXPECT_EQ(slotTags(arm), std::vector<std::string>{"RightHand"});
    ASSERT_EQ(anatomyCompendium.size(), 2u);
    EXPECT_EQ(anatomyCompendium[0]->bodyParts.size(), 5u);
    EXPECT_EQ(anatomyCompendium[1]->bodyParts[1]->tag, "Legs");
}

TEST_F(BodyDataTest, SlotsKeepOrderAndSkipDashes) {
    // A dash among the slots is skipped, so "- RightHand - Belt" gives two slots in that order. In
    // the name column it leaves the part named by its tag, here "Arm".
    loadParts(
        "Arm - TOP 0 0 0 0 0 - RightHand - Belt\nBare - TOP 0 0 0 0 0 -\nHands - TOP 0 0 0 0 0 RightHand "
        "LeftHand\n");
    EXPECT_EQ(bodyPartCompendium[0]->name, "Arm");
    EXPECT_EQ(slotTags(*bodyPartCompendium[0]), (std::vector<std::string>{"RightHand", "Belt"}));
    EXPECT_TRUE(bodyPartCompendium[1]->slots.empty());
    EXPECT_EQ(bodyPartCompendium[2]->slots.size(), 2u);
}

TEST_F(BodyDataTest, BadBodyPartLines) {
    // The first row has eight fields, one short of the least allowed; a "-" as the ninth would
    // make it a part without slots. The Belt between two LeftHand entries shows that repeats need
    // not be adjacent.
    const std::pair<std::string, std::string> cases[] = {
        {"Arm - TOP 0 0 0 0 0",
         "Incorrect data count, expected at least 9 elements in line: \"Arm - TOP 0 0 0 0 0\""},
        {"Arm - SIDE 0 0 0 0 0 -", "Arm specifies unknown bodypartOrientationType: SIDE"},
        {"Arm - TOP 0 0 0 0 0 Wing", "Arm specifies unknown inventory slot: Wing"},
        {"Arm - TOP 0 0 0 0 0 Pouch", "Arm specifies non-BODY type of inventory slot"},
        {"Arm - TOP 0 0 0 0 0 Ground", "Arm specifies non-BODY type of inventory slot"},
        {"Arm - TOP 0 0 0 0 0 RightHand RightHand",
         "Arm has more than one primary manipulable inventory slot"},
        {"Arm - TOP 0 0 0 0 0 LeftHand Belt LeftHand",
         "Arm has more than one secondary manipulable inventory slot"},
    };
    for (const auto& [text, fatal] : cases) {
        bodyPartCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadBodyParts, text + "\n"), at("Error in line 1: " + fatal))
            << text;
    }
}

TEST_F(BodyDataTest, AnatomiesCountHandsOverTheirParts) {
    loadParts(
        "Right - U_RIGHT 0 0 0 0 0 RightHand\nLeft - U_LEFT 0 0 0 0 0 LeftHand\nTail - TOP 0 0 0 0 0 -\n");
    // An anatomy may repeat a part that has no hand slots, as Tails does. Its parts are pointers
    // to the loaded records, so Pair and Shared hold the same Right.
    ASSERT_TRUE(load(DataLoaders::loadAnatomies,
                     "Pair -  Right - Left\nEmpty -\nTails - Tail Tail\nShared - Right\n"));
    EXPECT_EQ(anatomyCompendium[0]->bodyParts.size(), 2u);
    EXPECT_TRUE(anatomyCompendium[1]->bodyParts.empty());
    EXPECT_EQ(anatomyCompendium[2]->bodyParts.size(), 2u);
    EXPECT_EQ(anatomyCompendium[3]->bodyParts[0], anatomyCompendium[0]->bodyParts[0]);

    // The limit spans all parts of an anatomy: Right holds a single RightHand, yet naming it twice
    // gives two.
    const std::pair<std::string, std::string> cases[] = {
        {"Twice - Right Right", "Twice has more than one primary manipulable inventory slot"},
        {"Twice - Left Tail Left", "Twice has more than one secondary manipulable inventory slot"},
        {"Odd - Right Wing", "Odd specifies unknown bodypart: Wing"},
        {"Lone", "Incorrect data count, expected at least 2 elements in line: \"Lone\""},
    };
    for (const auto& [text, fatal] : cases) {
        anatomyCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadAnatomies, text + "\n"), at("Error in line 1: " + fatal))
            << text;
    }
}

}  // namespace
