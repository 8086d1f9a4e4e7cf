/*
 * Loads armour rows made from the fixture's "Vest" row and checks the records, the messages that
 * stop a load and the pairing with items. The setup brings in data that an armour row names, then
 * keeps the row's fields; a test swaps a few columns by index and loads the result. loadArmors
 * fills armorCompendium, and processArmors afterwards checks items against records. The
 * compendiums are shared, so a test that loads again empties armorCompendium first.
 */
#include "data/armor_data.h"

#include "data/item_data.h"
#include "unit_fixture.h"

namespace {

class ArmorDataTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        loadThroughAnatomies();
        ASSERT_TRUE(DataLoaders::loadRaces(objects("races.xt")));
        // Starting from a row known to load means a failure comes from the columns a test
        // replaces.
        vest = fixtureFields(objects("armor.xt"), "Vest");
    }
    std::string vestWith(const std::map<int, std::string>& changes) { return line(vest, changes); }
    std::vector<std::string> vest;
};

TEST_F(ArmorDataTest, FixtureLoadsAndLinksItsItem) {
    ASSERT_TRUE(DataLoaders::loadArmors(objects("armor.xt")));
    DataLoaders::processArmors();
    ASSERT_EQ(armorCompendium.size(), 1u);
    const ArmorData& a = *armorCompendium[0];
    EXPECT_EQ(a.item->tag, "Vest");
    EXPECT_EQ(a.item->armor, &a);
    EXPECT_EQ(a.armor[0], 20);
    EXPECT_EQ(a.armor[4], 5);
    EXPECT_EQ(a.fovShape, 5);
    EXPECT_EQ(a.viewRangeModOperator, 0);
    EXPECT_FLOAT_EQ(a.viewRangeModValue, 2.0f);
    EXPECT_EQ(a.compatibleAnatomies.size(), 1u);
    EXPECT_EQ(a.removableType, 3);
    ASSERT_EQ(a.inventorySlots.size(), 1u);
}

TEST_F(ArmorDataTest, ViewRangeModifierSyntax) {
    // The first character picks the operator and the rest is the value, so "-2" is operator 1 with
    // value 2.0, not a negative number. A fraction is dropped ("+2.7" gives 2.0), and a lone "-"
    // gives operator -1.
    const std::tuple<const char*, int, float> good[] = {
        {"+3", 0, 3.0f},   {"-2", 1, 2.0f}, {"*2", 2, 2.0f},   {"/4", 3, 4.0f},
        {"=10", 4, 10.0f}, {"E5", 5, 5.0f}, {"+2.7", 0, 2.0f}, {"-", -1, 0.0f},
    };
    for (const auto& [text, op, value] : good) {
        armorCompendium.clear();
        // The item may still point at the record just removed, so that link is cut before the row
        // is loaded again.
        itemCompendium[static_cast<size_t>(getCompendiumIndex(itemCompendium, "Vest"))]->armor = nullptr;
        ASSERT_TRUE(load(DataLoaders::loadArmors, vestWith({{10, text}}))) << text;
        EXPECT_EQ(armorCompendium[0]->viewRangeModOperator, op) << text;
        EXPECT_FLOAT_EQ(armorCompendium[0]->viewRangeModValue, value) << text;
    }
    const std::pair<const char*, std::string> bad[] = {
        {"+", "Vest syntax error in SR mod: +"},
        {"x2", "Vest specifies unknown operatorType: x"},
        // An empty field used to be read past its end for the operator character.
        {"", "Vest specifies unknown operatorType: "},
    };
    for (const auto& [text, fatal] : bad) {
        armorCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadArmors, vestWith({{10, text}})),
                  at("Error in line 1: " + fatal));
    }
}

TEST_F(ArmorDataTest, BadColumnsAreFatal) {
    // Two columns are set where a rule joins them: a cost of 101 is refused because column 16 asks
    // for one-turn equipping. A list is split at "|", and the message names the entry that failed,
    // Blob and not Humanoid.
    const std::pair<std::map<int, std::string>, std::string> cases[] = {
        {{{0, "Cape"}}, "Armor is not a known item: Cape"},
        {{{0, "Rifle"}}, "Rifle armor data specifies non-armor item"},
        {{{1, "CLOTH"}}, "Vest specifies unknown material type: CLOTH"},
        {{{9, "90"}}, "Vest specifies unknown fovShapeType: 90"},
        {{{14, "Humanoid|Blob"}}, "Vest specifies unknown compatible anatomy: Blob"},
        {{{15, "101"}, {16, "1"}}, "Vest requires one-turn equipping, but cost is > 100%"},
        {{{17, "Maybe"}}, "Vest specifies unknown slotRemovableType: Maybe"},
        {{{18, "150"}, {19, "1"}}, "Vest requires one-turn removal, but cost is > 100%"},
        {{{20, "Wing"}}, "Vest specifies unknown inventory slot: Wing"},
        {{{20, "Pouch|Belt"}}, "Vest specifies non-ARMOR type of inventory slot"},
        {{{24, "clank"}}, "Vest specifies unknown footstep: clank"},
    };
    for (const auto& [changes, fatal] : cases) {
        armorCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadArmors, vestWith(changes)), at("Error in line 1: " + fatal))
            << fatal;
    }
}

TEST_F(ArmorDataTest, CostLimitsAndLight) {
    // A cost of exactly 100 still fits one turn. With 0 in column 12 no light is made, and the "x"
    // in column 13 raises no error.
    ASSERT_TRUE(load(DataLoaders::loadArmors, vestWith({{15, "100"}, {16, "1"}, {12, "0"}, {13, "x"}})));
    EXPECT_EQ(armorCompendium[0]->light, nullptr);
    armorCompendium.clear();
    ASSERT_TRUE(load(DataLoaders::loadArmors, vestWith({{15, "150"}, {12, "4"}, {13, "3"}})));
    EXPECT_EQ(armorCompendium[0]->equipCost, 150);
    ASSERT_NE(armorCompendium[0]->light, nullptr);
    EXPECT_EQ(armorCompendium[0]->light->radius, 3);
}

TEST_F(ArmorDataTest, ItemsAndRecordsMatchOneToOne) {
    load(DataLoaders::loadArmors, vestWith({}) + vestWith({}));
    EXPECT_EQ(fatalOf([] { DataLoaders::processArmors(); }),
              "Duplicate names used in data/objects/armor.xt (\"Vest\") | GM::processArmors()");
    armorCompendium.clear();
    // With no record and no link left, the item is armour without data, which processArmors
    // refuses.
    itemCompendium[static_cast<size_t>(getCompendiumIndex(itemCompendium, "Vest"))]->armor = nullptr;
    EXPECT_EQ(fatalOf([] { DataLoaders::processArmors(); }),
              "Vest is of armor type, but no matching armor data was found | GM::processArmors()");
}

}  // namespace
