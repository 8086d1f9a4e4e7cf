/*
 * Checks the tables that turn the words used in data files into enum values. lookupEnum returns
 * the position of a word in its table, so table order and enum order must agree; a few fixed pairs
 * test that directly, and a loop over the listed tables tests that each word leads back to its own
 * position. Tables whose words repeat cannot pass that loop and are checked for complete entries
 * instead.
 */
#include <gtest/gtest.h>

#include "data/cell_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/compendium.h"

TEST(NameTables, Lookups) {
    EXPECT_EQ(lookupEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "NA"), DAMAGE_NA);
    EXPECT_EQ(lookupEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "AP"), DAMAGE_AP);
    // The match is case-sensitive, and a word the table does not hold gives -1, so callers must
    // test for that before using the result as an index.
    EXPECT_EQ(lookupEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "ap"), -1);
    EXPECT_EQ(lookupEnum(slotManipulableTypeNames, SLOT_MANIPULABLE_TYPE_COUNT, "1"),
              SLOT_MANIPULABLE_PRIMARY);
    // The same word can mean different things in different tables: "1" was the primary slot above
    // and is the one-handed grip here. The caller has to pass the right table together with its
    // own count.
    EXPECT_EQ(lookupEnum(weaponWieldTypeNames, WEAPON_WIELD_TYPE_COUNT, "1"), WEAPON_WIELD_ONE_HAND);
    EXPECT_EQ(lookupEnum(grenadeUseTypeNames, GRENADE_USE_TYPE_COUNT, "-"), GRENADE_USE_NONE);
    EXPECT_EQ(lookupEnum(slotUseTypeNames, SLOT_USE_TYPE_COUNT, "-"), SLOT_USE_NONE);
    EXPECT_EQ(lookupEnum(fovShapeTypeNames, FOV_SHAPE_TYPE_COUNT, "360"), FOV_SHAPE_360);
    EXPECT_EQ(lookupEnum(fovShapeTypeNames, FOV_SHAPE_TYPE_COUNT, "90"), -1);
    EXPECT_EQ(lookupEnum(entityLightTypeNames, ENTITY_LIGHT_TYPE_COUNT, "ONLYX"), ENTITY_LIGHT_ONLYX);
    EXPECT_EQ(lookupEnum(zMoveTypeNames, ZMOVE_TYPE_COUNT, "SLOPE="), ZMOVE_SLOPE_LEVEL);
    EXPECT_EQ(lookupEnum(objectAnimationTypeNames, OBJECT_ANIMATION_TYPE_COUNT, "-"), OBJECT_ANIMATION_NONE);
    EXPECT_EQ(lookupEnum(soundClassSoundTypeNames, SOUND_CLASS_SOUND_TYPE_COUNT, "MELEE_HIT"),
              SOUND_CLASS_MELEE_HIT);
    EXPECT_EQ(lookupEnum(attribTypeNames, ATTRIB_TYPE_COUNT, "Time Units"), ATTRIB_TU);
    // A word must match the table entry letter for letter, so changing the spelling of an entry
    // changes which data lines are accepted.
    EXPECT_EQ(lookupEnum(attribTypeNames, ATTRIB_TYPE_COUNT, "Strenth"), ATTRIB_ST);
    EXPECT_EQ(lookupEnum(attribTypeNames, ATTRIB_TYPE_COUNT, "Melee"), ATTRIB_ME);
}

TEST(NameTables, EveryNameRoundTrips) {
    // The count travels beside each table because an array passed as a pointer loses its length. A
    // new table is not covered until it is added here.
    const struct {
        const char* const* names;
        int count;
    } tables[] = {
        {genderTypeShortNames, GENDER_TYPE_COUNT},
        {genderTypeNames, GENDER_TYPE_COUNT},
        {rankTypeShortNames, RANK_TYPE_COUNT},
        {rankTypeNames, RANK_TYPE_COUNT},
        {entityLightTypeNames, ENTITY_LIGHT_TYPE_COUNT},
        {attribTypeShortNames, ATTRIB_TYPE_COUNT},
        {attribTypeNames, ATTRIB_TYPE_COUNT},
        {bodypartOrientationTypeNames, BODYPART_ORIENTATION_TYPE_COUNT},
        {invSlotTypeNames, INV_SLOT_TYPE_COUNT},
        {slotManipulableTypeNames, SLOT_MANIPULABLE_TYPE_COUNT},
        {slotUseTypeNames, SLOT_USE_TYPE_COUNT},
        {slotRemovableTypeNames, SLOT_REMOVABLE_TYPE_COUNT},
        {directionNames, kDirectionCount},
        {fovShapeTypeNames, FOV_SHAPE_TYPE_COUNT},
        {objectProfileTypeNames, OBJECT_PROFILE_TYPE_COUNT},
        {damageTypeNames, DAMAGE_TYPE_COUNT},
        {itemTypeNames, ITEM_TYPE_COUNT},
        {weaponWieldTypeNames, WEAPON_WIELD_TYPE_COUNT},
        {attackModeShortNames, ATTACK_MODE_COUNT},
        {attackModeNames, ATTACK_MODE_COUNT},
        {grenadeUseTypeNames, GRENADE_USE_TYPE_COUNT},
        {msgKnowledgeTypeNames, MSG_KNOWLEDGE_TYPE_COUNT},
        {zMoveTypeNames, ZMOVE_TYPE_COUNT},
        {objectAnimationTypeNames, OBJECT_ANIMATION_TYPE_COUNT},
        {soundClassSoundTypeNames, SOUND_CLASS_SOUND_TYPE_COUNT},
    };
    // A word that occurs twice in one table fails here, since a lookup can return just one of the
    // two positions.
    for (const auto& t : tables)
        for (int v = 0; v < t.count; ++v)
            EXPECT_EQ(lookupEnum(t.names, t.count, t.names[v]), v) << t.names[v];
}

// The pronoun tables repeat words ("it", "her"), so the round trip above cannot cover them; a
// table left one initialiser short would hold a null entry.
TEST(NameTables, PronounTablesAreFull) {
    for (const char* const* table : {pronounSubject, pronounObject, pronounPossessive, pronounSubjectCap,
                                     pronounObjectCap, pronounPossessiveCap})
        for (int g = 0; g < GENDER_TYPE_COUNT; ++g) {
            // The null test has to come first: EXPECT_STRNE treats a null pointer as different
            // from "", so a null entry would pass the next check.
            ASSERT_NE(table[g], nullptr) << g;
            EXPECT_STRNE(table[g], "") << g;
        }
}
