/*
 * Checks how an item line of 61 columns becomes an item record, and which lines are refused or
 * only warned about. Tests start from the fixture's Rifle line, replace columns by number and load
 * the result, so each case differs from a valid item only where it says. The data that items refer
 * to must be loaded before them; since clearDatasets removes loaded records, each loop clears,
 * loads that data again and only then loads the item.
 */
#include "data/item_data.h"

#include "data/explosion_data.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/prop_data.h"
#include "unit_fixture.h"

namespace {

class ItemDataTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        // Explosion, particle, trait and ability names are looked up while an item line is read,
        // so this has to come before any item load.
        loadBeforeItems();
        rifle = fixtureFields(objects("items.xt"), "Rifle");
    }
    // Keys are column numbers from 0, the tag being column 0. The stored fields are not altered,
    // so cases do not build on each other.
    std::string rifleWith(const std::map<int, std::string>& changes) { return line(rifle, changes); }
    // Meant for a compendium that holds one item; at() throws if the load left it empty.
    const ItemData& only() const { return *itemCompendium.at(0); }

    std::vector<std::string> rifle;
};

TEST_F(ItemDataTest, FixtureLoadsEveryKindOfItem) {
    ASSERT_TRUE(DataLoaders::loadItems(objects("items.xt")));
    ASSERT_EQ(itemCompendium.size(), 7u);
    const ItemData& r = *itemCompendium[0];
    EXPECT_EQ(r.tag, "Rifle");
    EXPECT_EQ(r.itemType, ITEM_WE);
    EXPECT_EQ(r.weaponWieldType, WEAPON_WIELD_TWO_HANDS);
    EXPECT_EQ(r.accuracy[ATTACK_MODE_MELEE], 20);
    EXPECT_EQ(r.accuracy[ATTACK_MODE_SNAP], 60);
    EXPECT_EQ(r.tuCost[ATTACK_MODE_AIMED], 50);
    EXPECT_EQ(r.burstCount.min, 3);
    // 9999 is how an unlimited range is stored; a 0 in the range column gives the same value in
    // ColumnValues.
    EXPECT_EQ(r.range, 9999);
    EXPECT_EQ(r.projectileName, "rifle round");
    EXPECT_EQ(r.meleeDamageType, DAMAGE_MB);
    EXPECT_EQ(r.meleeDamage, -1);
    EXPECT_EQ(r.shellImpactSoundType, SHELL_IMPACT_SINGLE);
    EXPECT_EQ(r.projectileImpactSoundType, PROJECTILE_IMPACT_OWN);
    ASSERT_EQ(r.traits.size(), 1u);
    const ItemData& grenade = *itemCompendium[3];
    EXPECT_EQ(grenade.count, -1);
    EXPECT_EQ(grenade.animationType, OBJECT_ANIMATION_ARMED);
    EXPECT_EQ(grenade.grenadeUseType, GRENADE_USE_PRIME);
    // Stops the test here on null, as the next line reads through the pointer.
    ASSERT_NE(grenade.thrownExplosion, nullptr);
    EXPECT_EQ(grenade.thrownExplosion->tag, "FRAG");
    // Every item adds one entry, "-" where it names no ammunition, so the seven entries line up
    // with the seven items. The names are kept as text at this stage.
    EXPECT_EQ(pendingAmmoRoots, (std::vector<std::string>{"Rifle_clip", "-", "-", "-", "-", "-", "-"}));
}

struct ColumnCase {
    const char* name;
    std::map<int, std::string> changes;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Enums,
    // numbers and yes-or-no answers all come back as int, which lets one table cover them.
    int (*read)(const ItemData&);
    int expected;
};

TEST_F(ItemDataTest, ColumnValues) {
    // Some columns decide whether others are read: "-" in 5 leaves the unknown particle in 6
    // unnoticed, and "-" in 45 does the same for the x in 46. The item type can overrule the count
    // column: a GR with 5 is stored as -1 and a BO with 3 as 0, while a WE keeps its 30. Wield
    // numbers are stored one lower, 1 as 0 and 2 as 1, and 2 stands for not set. A burst count of
    // 1 passes only because column 21 is 0.
    const ColumnCase cases[] = {
        {"wield - is not set", {{10, "-"}}, [](const ItemData& i) { return i.weaponWieldType; }, 2},
        {"wield 1 is one hand", {{10, "1"}}, [](const ItemData& i) { return i.weaponWieldType; }, 0},
        {"wield 2 is two hands", {{10, "2"}}, [](const ItemData& i) { return i.weaponWieldType; }, 1},
        {"range 0 is unlimited", {{30, "0"}}, [](const ItemData& i) { return i.range; }, 9999},
        {"range 12 stays", {{30, "12"}}, [](const ItemData& i) { return i.range; }, 12},
        {"GR count forced to -1", {{2, "GR"}, {17, "5"}}, [](const ItemData& i) { return i.count; }, -1},
        {"BO count forced to 0", {{2, "BO"}, {17, "3"}}, [](const ItemData& i) { return i.count; }, 0},
        {"WE count kept", {{17, "30"}, {15, "-"}}, [](const ItemData& i) { return i.count; }, 30},
        {"burst 0 accuracy allows count 1",
         {{21, "0"}, {25, "1"}},
         [](const ItemData& i) { return i.burstCount.max; },
         1},
        {"damage type - is NA", {{27, "-"}}, [](const ItemData& i) { return i.damageType; }, DAMAGE_NA},
        {"glyph - is 0", {{3, "-"}}, [](const ItemData& i) { return i.ascii; }, 0},
        {"animation - ignores column 6",
         {{5, "-"}, {6, "NOSUCH"}},
         [](const ItemData& i) { return i.animationParticle; },
         -1},
        {"light - gives none", {{45, "-"}, {46, "x"}}, [](const ItemData& i) { return i.light ? 1 : 0; }, 0},
        {"light 0 gives none", {{45, "0"}, {46, "7"}}, [](const ItemData& i) { return i.light ? 1 : 0; }, 0},
        {"light 6 radius 4", {{45, "6"}, {46, "4"}}, [](const ItemData& i) { return i.light->radius; }, 4},
        {"light radius 60, the widest map",
         {{45, "6"}, {46, "60"}},
         [](const ItemData& i) { return i.light->radius; },
         60},
        {"melee 0 without particle",
         {{37, "-"}, {38, "0"}},
         [](const ItemData& i) { return i.meleeParticle; },
         -1},
        {"armed prime fuse",
         {{5, "ARMED"}, {6, "BLINK"}, {43, "FRAG"}, {44, "PRIME"}},
         [](const ItemData& i) { return i.grenadeUseType; },
         GRENADE_USE_PRIME},
        {"no explosion no fuse",
         {{43, "-"}, {44, "-"}},
         [](const ItemData& i) { return i.grenadeUseType; },
         0},
    };
    for (const ColumnCase& c : cases) {
        DataLoaders::clearDatasets();
        // Clearing also removed the explosions and other records the line refers to, so they are
        // loaded again before the item.
        loadBeforeItems();
        // An ASSERT, because only() would throw if the line had not been stored.
        ASSERT_TRUE(load(DataLoaders::loadItems, rifleWith(c.changes))) << c.name;
        EXPECT_EQ(c.read(only()), c.expected) << c.name;
    }
}

TEST_F(ItemDataTest, TagAndNameStandInForEachOther) {
    // Each pair is the tag and the name, first as written and then as stored. Whichever is "-"
    // takes the other's text; when both are, the "-" itself is stored and the load still succeeds.
    const std::pair<std::pair<const char*, const char*>, std::pair<const char*, const char*>> cases[] = {
        {{"-", "Carbine"}, {"Carbine", "Carbine"}},
        {{"Carbine", "-"}, {"Carbine", "Carbine"}},
        {{"-", "-"}, {"-", "-"}},
    };
    for (const auto& [in, out] : cases) {
        DataLoaders::clearDatasets();
        loadBeforeItems();
        ASSERT_TRUE(load(DataLoaders::loadItems, rifleWith({{0, in.first}, {1, in.second}})));
        EXPECT_EQ(only().tag, out.first);
        EXPECT_EQ(only().name, out.second);
    }
}

struct BadLine {
    const char* name;
    std::map<int, std::string> changes;
    // Holds just the item's part of the message; the loop adds the line number and the file.
    std::string fatal;
};

TEST_F(ItemDataTest, BadColumnsAreFatal) {
    // The thrown explosion (43) and its fuse (44) must be given together or not at all, so the
    // unknown NUKE also needs a fuse. ARMED animation goes with PRIME alone: REMOTE and IMPACT are
    // refused with otherwise valid columns. Particles again fail in two ways, unknown or of the
    // wrong type. For the light radius, 46341 squared is 2147488281, above the largest int
    // 2147483647, but the accepted limit is far lower, at 60.
    const BadLine cases[] = {
        {"item type", {{2, "XX"}}, "Rifle specifies unknown itemType: XX"},
        {"animation particle missing",
         {{5, "GROUND"}, {6, "NOSUCH"}},
         "Rifle specifies unknown animation particle (NOSUCH)"},
        {"animation particle not OBJ",
         {{5, "GROUND"}, {6, "SHOT"}},
         "Rifle specifies non-object particle (SHOT) for animation"},
        {"projectile missing", {{18, "NOSUCH"}}, "Rifle specifies unknown projectile (NOSUCH)"},
        {"projectile not PRO",
         {{18, "BLINK"}},
         "Rifle specifies non-projectile particle (BLINK) for projectile"},
        {"burst syntax", {{25, "3-"}}, "Rifle: data syntax error for burst count: 3-"},
        {"burst below 2", {{25, "1"}}, "Rifle: burst count < 2 (1)"},
        {"explosion", {{32, "NUKE"}}, "Rifle specifies unknown explosion (NUKE)"},
        {"sound class", {{33, "HUGE"}}, "Rifle specifies unknown sound class: HUGE"},
        {"shell sound", {{34, "DOUBLE"}}, "Rifle specifies unknown shellImpactSoundType: DOUBLE"},
        {"impact sound", {{36, "bang"}}, "Rifle specifies unknown projectile impact sound: bang"},
        {"melee particle needed", {{37, "-"}}, "Rifle must specify a melee particle"},
        {"melee particle not PRO",
         {{37, "SMOKE"}},
         "Rifle specifies non-projectile particle (SMOKE) for melee"},
        {"throwing particle needed", {{42, "-"}}, "Rifle must specify a throwing particle"},
        {"throwing particle missing", {{42, "NOSUCH"}}, "Rifle specifies unknown throwing particle (NOSUCH)"},
        {"thrown explosion",
         {{43, "NUKE"}, {44, "PRIME"}},
         "Rifle specifies unknown explosion, thrown (NUKE)"},
        {"explosion without fuse",
         {{43, "FRAG"}},
         "Rifle has an explosion (thrown) but specifies no grenadeUseType"},
        {"fuse without explosion",
         {{44, "IMPACT"}},
         "Rifle has no explosion (thrown) but specifies a grenadeUseType: IMPACT"},
        {"armed remote",
         {{5, "ARMED"}, {6, "BLINK"}, {43, "FRAG"}, {44, "REMOTE"}},
         "Rifle specifies inapplicable animation type for non-armable item: ARMED"},
        {"armed impact",
         {{5, "ARMED"}, {6, "BLINK"}, {43, "FRAG"}, {44, "IMPACT"}},
         "Rifle specifies inapplicable animation type for non-armable item: ARMED"},
        // A light's radius was taken as it stood: squared, one above 46340 overflows.
        {"light radius past every map",
         {{45, "6"}, {46, "46341"}},
         "Rifle specifies a light radius of 46341 (expected 0 to 60)"},
        {"negative light radius",
         {{45, "6"}, {46, "-1"}},
         "Rifle specifies a light radius of -1 (expected 0 to 60)"},
        {"trait", {{47, "SHINY"}}, "Rifle specifies unknown trait (SHINY)"},
        {"ability", {{48, "Zap"}}, "Rifle specifies unknown special ability (Zap)"},
        {"ability for units",
         {{48, "Rally"}},
         "Rifle specifies special ability with trigger incompatible with items (Rally)"},
        {"medkit without function",
         {{48, "OpenKit"}},
         "Rifle specifies a USE_MEDKIT special ability but does not have at least one MEDKIT_FUNCTION "
         "trigger"},
    };
    // Added once before the loop, as the test world keeps its abilities when the datasets are
    // cleared. Rally has to exist so that its case fails on who may hold it and not as an unknown
    // name. OpenKit opens a medkit, but no ability with a MEDKIT_FUNCTION trigger goes with it.
    world.addAbility("Rally", SA_HOLDER_ENTITY);
    world.addAbility("OpenKit", SA_HOLDER_ITEM, "USE_MEDKIT");
    for (const BadLine& c : cases) {
        DataLoaders::clearDatasets();
        loadBeforeItems();
        EXPECT_EQ(fatalLoading(DataLoaders::loadItems, "\n" + rifleWith(c.changes)),
                  at("Error in line 2: " + c.fatal))
            << c.name;
    }
}

TEST_F(ItemDataTest, FieldCountMustBeSixtyOne) {
    // 60 fields here and 62 in the other: one off on either side of the required 61.
    std::vector<std::string> shorter(rifle.begin(), rifle.end() - 1);
    std::vector<std::string> longer = rifle;
    longer.push_back("extra");
    for (const auto& fields : {shorter, longer}) {
        DataLoaders::clearDatasets();
        loadBeforeItems();
        std::string text = line(fields);
        std::string fatal = fatalLoading(DataLoaders::loadItems, text);
        // Finding the text at position 0 makes this a starts-with test. The rest of the message is
        // left out of the comparison because it repeats the whole item line.
        EXPECT_EQ(fatal.rfind("Error in line 1: Incorrect data count, expected 61 elements in line: ", 0), 0u)
            << fatal;
    }
}

TEST_F(ItemDataTest, MedkitAbilitiesNeedAFunction) {
    world.addAbility("OpenKit", SA_HOLDER_ITEM, "USE_MEDKIT");
    world.addAbility("Heal", SA_HOLDER_ITEM, "MEDKIT_FUNCTION");
    // The rule looks at the item's whole ability list, split at "|": OpenKit alone is fatal in
    // BadColumnsAreFatal, and Heal beside it supplies the function it needs.
    ASSERT_TRUE(load(DataLoaders::loadItems, rifleWith({{48, "OpenKit|Heal"}})));
    EXPECT_EQ(only().specialAbilities.size(), 2u);
}

TEST_F(ItemDataTest, AttackTextsForUnusableModesWarn) {
    ASSERT_TRUE(
        load(DataLoaders::loadItems,
             rifleWith({{19, "0"}, {49, "snaps"}, {38, "0"}, {56, "swings"}, {21, "0"}, {52, "rages"}})));
    // The whole list is compared, so a further warning, such as one for melee, would fail the
    // test.
    EXPECT_EQ(
        entriesAtFile(LOG_WARNING),
        (std::vector<std::string>{
            at("Warning in line 1: Rifle has special Snap attack text, but cannot be used in that mode"),
            at("Warning in line 1: Rifle has special berserk Snap text, but cannot be used in that mode")}));
    // A warning leaves the record as written: the texts are stored even for modes the item cannot
    // use.
    EXPECT_EQ(only().attackTexts[ATTACK_MODE_SNAP], "snaps");
    EXPECT_EQ(only().attackTexts[ATTACK_MODE_MELEE], "swings");
    EXPECT_EQ(only().berserkTexts[1], "rages");
}

TEST_F(ItemDataTest, DuplicateTagIsFatal) {
    EXPECT_EQ(fatalLoading(DataLoaders::loadItems, rifleWith({}) + rifleWith({})),
              at("Error in line 2: Duplicate tag found: \"Rifle\""));
}

}  // namespace
