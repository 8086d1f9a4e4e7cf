/*
 * Checks how one line of columns becomes an entity record, and how effects that name an entity by
 * tag are joined to it afterwards. Most tests take the fields of the fixture's Soldier line,
 * replace a few by column number and load the result as a one-line file, then look at the single
 * record or at the fatal text. The records an entity line refers to must be loaded first, which
 * the setup does. The compendium outlives a load, so a loop that loads Soldier again empties it
 * before each case.
 */
#include "data/entity_data.h"

#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/race_data.h"
#include "unit_fixture.h"

namespace {

class EntityDataTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        // Race, armour and weapon names are looked up while a line is being read, and an unknown
        // one is fatal, so those records have to be there before a test loads an entity.
        loadThroughArmors();
        soldier = fixtureFields(objects("entities.xt"), "Soldier");
    }
    // Keys count columns from 0, the same numbers the loader's range messages use. Columns not
    // named keep the fixture's values, so a case fails or passes on its changed columns alone.
    std::string soldierWith(const std::map<int, std::string>& changes) { return line(soldier, changes); }
    // Reads the first record, so it serves tests that load one line into an empty compendium. With
    // nothing loaded, at() throws instead of reading past the end.
    const EntityData& only() const { return *entityCompendium.at(0); }
    std::vector<std::string> soldier;
};

TEST_F(EntityDataTest, FixtureLoads) {
    ASSERT_TRUE(DataLoaders::loadEntities(objects("entities.xt")));
    ASSERT_EQ(entityCompendium.size(), 2u);
    const EntityData& s = *entityCompendium[0];
    EXPECT_EQ(s.race->tag, "Human");
    EXPECT_EQ(s.gender, 3);
    EXPECT_EQ(s.rank, RANK_ROOKIE);
    EXPECT_EQ(s.ai, AI_TYPE_COUNT);
    EXPECT_EQ(s.autoArmor->tag, "Vest");
    ASSERT_EQ(s.autoWeapons.size(), 1u);
    EXPECT_EQ(s.attributes[ATTRIB_TU].min, 50);
    EXPECT_EQ(s.attributes[ATTRIB_TU].max, 60);
    EXPECT_EQ(s.attributes[ATTRIB_ST].max, 40);
    EXPECT_EQ(s.attributes[ATTRIB_MO].min, 100);
    // The column after the ST pair is the first BR column.
    EXPECT_EQ(s.attributes[ATTRIB_BR].min, 30);
    EXPECT_EQ(s.attributes[ATTRIB_ME].max, 30);
    EXPECT_EQ(s.light, nullptr);
    const EntityData& c = *entityCompendium[1];
    EXPECT_EQ(c.qualifier, "Drone");
    EXPECT_EQ(c.ai, AI_AGG);
    EXPECT_TRUE(c.smashing);
    EXPECT_EQ(c.naturalArmor[0], 5);
    ASSERT_NE(c.light, nullptr);
    EXPECT_EQ(c.light->radius, 2);
    EXPECT_EQ(c.lightType, ENTITY_LIGHT_NOALIEN);
}

TEST_F(EntityDataTest, ColumnValues) {
    // Each reader is a lambda without captures, which lets it convert to a plain function pointer.
    // In the light case the 0 in column 38 means no light, and the x in column 39 must then not
    // stop the load.
    const std::tuple<std::map<int, std::string>, int (*)(const EntityData&), int> cases[] = {
        {{{3, "M"}}, [](const EntityData& e) { return e.gender; }, 1},
        {{{4, "NA"}}, [](const EntityData& e) { return e.rank; }, 0},
        {{{7, "SCOUT"}}, [](const EntityData& e) { return e.ai; }, AI_SCOUT},
        {{{38, "0"}, {39, "x"}}, [](const EntityData& e) { return e.light ? 1 : 0; }, 0},
        {{{41, "-"}}, [](const EntityData& e) { return e.autoArmor ? 1 : 0; }, 0},
    };
    for (const auto& [changes, read, expected] : cases) {
        // Every case loads the tag Soldier again: without this the second would be a duplicate,
        // and only() would still return the first case's record.
        entityCompendium.clear();
        ASSERT_TRUE(load(DataLoaders::loadEntities, soldierWith(changes)));
        EXPECT_EQ(read(only()), expected);
    }
}

TEST_F(EntityDataTest, BadColumnsAreFatal) {
    // The TU case breaks both range rules, and the expected text shows that order is checked
    // before size. The ST case has neither end past 2147483520, but 1073741824 - (-1073741824) =
    // 2147483648 is, so the distance between the ends is limited as well as the ends themselves.
    const std::pair<std::map<int, std::string>, std::string> cases[] = {
        {{{2, "Elf"}}, "Soldier has unknown race (Elf)"},
        {{{3, "Male"}}, "Soldier specifies unknown genderType: Male"},
        {{{4, "-"}}, "Soldier specifies unknown rankType: -"},
        {{{7, "BOLD"}}, "Soldier specifies unknown aiType: BOLD"},
        {{{40, "-"}}, "Soldier specifies unknown entityLightType: -"},
        {{{41, "Cape"}}, "Soldier has unknown auto-equipped armor (Cape)"},
        {{{42, "Rifle|Bow"}}, "Soldier has unknown auto-equipped weapon (Bow)"},
        {{{43, "SHINY"}}, "Soldier specifies unknown trait (SHINY)"},
        {{{45, "ouch"}}, "Soldier specifies unknown hurt sound: ouch"},
        // A reversed or overwide attribute range loaded; only the map's build failed to draw from it,
        // naming neither file nor line.
        {{{9, "2147483647"}, {10, "0"}},
         "Soldier TU range (columns 9 and 10) has its minimum above its maximum: 2147483647 to 0"},
        {{{29, "31"}, {30, "-"}},
         "Soldier ME range (columns 29 and 30) has its minimum above its maximum: 31 to -"},
        {{{11, "-2147483648"}, {12, "5"}},
         "Soldier EN range (columns 11 and 12) reaches past what a draw takes (2147483520): -2147483648 to "
         "5"},
        {{{13, "1"}, {14, "2147483521"}},
         "Soldier HP range (columns 13 and 14) reaches past what a draw takes (2147483520): 1 to 2147483521"},
        {{{15, "-1073741824"}, {16, "1073741824"}},
         "Soldier ST range (columns 15 and 16) reaches past what a draw takes (2147483520): -1073741824 to "
         "1073741824"},
    };
    for (const auto& [changes, fatal] : cases) {
        entityCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadEntities, soldierWith(changes)),
                  at("Error in line 1: " + fatal))
            << fatal;
    }
    EXPECT_EQ(fatalLoading(DataLoaders::loadEntities, soldierWith({}) + soldierWith({})),
              at("Error in line 2: Duplicate tag found: \"Soldier\""));
}

// An auto-armour that is not an armour item used to load, and the unit was then created wearing
// a rifle.
TEST_F(EntityDataTest, AutoArmorMustBeAnArmorItem) {
    // Rifle is a known item, so the lookup succeeds and the check on the item's type has to refuse
    // it; Cape above fails at the lookup.
    EXPECT_EQ(fatalLoading(DataLoaders::loadEntities, soldierWith({{41, "Rifle"}})),
              at("Error in line 1: Soldier has auto-equipped armor that is not an armor item (Rifle)"));
}

// A third auto-weapon used to load silently though only two hands can take them.
TEST_F(EntityDataTest, MoreThanTwoAutoWeaponsWarn) {
    ASSERT_TRUE(load(DataLoaders::loadEntities, soldierWith({{42, "Rifle|Grenade|Detonator"}})));
    // The warning drops nothing: all three weapons stay in the record's list.
    EXPECT_EQ(only().autoWeapons.size(), 3u);
    EXPECT_EQ(
        entriesAtFile(LOG_WARNING),
        (std::vector<std::string>{at("Warning in line 1: Soldier has more than 2 auto-equipped weapons (only "
                                     "the first 2 are placed)")}));
}

TEST_F(EntityDataTest, EffectEntitiesAreResolved) {
    ASSERT_TRUE(DataLoaders::loadEntities(objects("entities.xt")));
    SpecialAbilityData* spawn = world.addAbility("Spawn", SA_HOLDER_ENTITY);
    SpecialAbilityEffect effect;
    // The three lists are parallel: index 0 holds the name to look up, the ability to blame in an
    // error and the effect that receives the entity pointer.
    pendingEffectEntityNames = {"Crawler"};
    pendingEffectEntityAbilities = {spawn};
    pendingEffectEntityEffects = {&effect};
    DataLoaders::processEntities();
    EXPECT_EQ(effect.entity, entityCompendium[1].get());
    // Only the name changes. The ability set above still has to be at index 0, since the message
    // names Spawn.
    pendingEffectEntityNames = {"Dragon"};
    EXPECT_EQ(fatalOf([] { DataLoaders::processEntities(); }),
              "Spawn specifies unknown effect entity (Dragon) | GM::processEntities()");
}

}  // namespace
