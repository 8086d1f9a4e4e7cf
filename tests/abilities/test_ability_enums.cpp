/*
 * Checks that the name tables of the ability enumerations, and the trigger and effect rule tables,
 * stay in step with the enumerations that index them. One test walks an array of name tables
 * through lookupEnum; the others read fixed enumerators and table rows through triggerRow and
 * effectRow. The tests load no data and change nothing they share, so their order does not matter.
 * The expected counts and numbers are literals, so adding or moving an enumerator or a row means
 * changing them here as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "abilities/ability_enums.h"
#include "abilities/ability_tables.h"
#include "toolkit/compendium.h"

namespace {

// An enumerator's value is its index in names, so count is both the length of the array and the
// first invalid value. enumName serves only the failure messages.
struct NameTable {
    const char* enumName;
    const char* const* names;
    int count;
};

// The first argument is used twice, as text for the label and pasted to Names for the array:
// TABLE(saFollowType, SA_FOLLOW_COUNT) becomes NameTable{"saFollowType", saFollowTypeNames,
// SA_FOLLOW_COUNT}.
#define TABLE(name, count)        \
    NameTable {                   \
#name, name##Names, count \
    }
// The round trip covers an enumeration only if it has a row here. The last row is spelt out
// because its array is saKnowledgeNames, which the macro could not form from msgKnowledgeType.
const NameTable kTables[] = {
    TABLE(saTriggerType, SA_TRIGGER_COUNT),
    TABLE(saConditionType, SA_CONDITION_TYPE_COUNT),
    TABLE(saEffectDataType, SA_EFFECT_DATA_COUNT),
    TABLE(saEffectType, SA_EFFECT_COUNT),
    TABLE(saTriggerDataType, SA_TRIGGER_DATA_COUNT),
    TABLE(comparisonOperatorType, COMPARISON_COUNT),
    TABLE(saSelectableType, SA_SELECTABLE_COUNT),
    TABLE(saUseTimeType, SA_USE_TIME_COUNT),
    TABLE(saUseTargetMethodType, SA_METHOD_COUNT),
    TABLE(saTargetVisibilityType, SA_VIS_COUNT),
    TABLE(saItemLocationType, SA_ITEM_LOCATION_COUNT),
    TABLE(aoeShapeType, AOE_SHAPE_COUNT),
    TABLE(saFactionRelationType, SA_RELATION_COUNT),
    TABLE(saContingencyType, SA_CONTINGENCY_COUNT),
    TABLE(saRelativeFactionType, SA_FACTION_COUNT),
    TABLE(saFollowType, SA_FOLLOW_COUNT),
    TABLE(saStatModType, SA_STAT_COUNT),
    TABLE(operatorType, OPERATOR_COUNT),
    TABLE(saEntityConstrictedHandlingType, SA_CONSTRICTED_COUNT),
    TABLE(saInventoryHandlingType, SA_INVENTORY_COUNT),
    TABLE(saSaHandlingType, SA_SA_HANDLING_COUNT),
    TABLE(saTuHandlingType, SA_TU_COUNT),
    TABLE(saHpHandlingType, SA_HP_COUNT),
    TABLE(saScanType, SA_SCAN_COUNT),
    TABLE(missionResultType, MISSION_RESULT_COUNT),
    TABLE(saScoreType, SA_SCORE_COUNT),
    NameTable{"msgKnowledgeType", saKnowledgeNames, SA_KNOWLEDGE_COUNT},
};
#undef TABLE

}  // namespace

// Every value's name leads back to that value, so no two values of one enumeration share a name.
TEST(AbilityEnums, EveryNameRoundTrips) {
    for (const NameTable& t : kTables) {
        // A text that matches no entry gives -1, which cannot be mistaken for a value because
        // those start at 0.
        EXPECT_EQ(lookupEnum(t.names, t.count, ""), -1) << t.enumName;
        for (int v = 0; v < t.count; ++v)
            EXPECT_EQ(lookupEnum(t.names, t.count, t.names[v]), v) << t.enumName << " value " << v;
    }
}

// The round trip compares a table only with itself, so names listed in another order than the
// enumerators would pass there. Pairing chosen enumerators with literal names catches such a
// shift.
TEST(AbilityEnums, CountsAndLandmarks) {
    EXPECT_EQ(SA_TRIGGER_COUNT, 93);
    EXPECT_EQ(SA_EFFECT_COUNT, 49);
    EXPECT_EQ(SA_CONDITION_TYPE_COUNT, 83);
    EXPECT_EQ(SA_TRIGGER_DATA_COUNT, 18);
    EXPECT_EQ(SA_EFFECT_DATA_COUNT, 63);
    EXPECT_STREQ(saTriggerTypeNames[SA_TRIGGER_USE_MEDKIT], "USE_MEDKIT");
    // Fixed numbers show an enumerator slipped in before this one even when another was dropped
    // later and the total is still 93.
    EXPECT_EQ(SA_TRIGGER_USE_MEDKIT, 59);
    EXPECT_EQ(SA_TRIGGER_MEDKIT_FUNCTION, 60);
    EXPECT_STREQ(saTriggerTypeNames[SA_TRIGGER_ITEM_NEW_RND_C], "ITEM_NEW_RND_C");
    // SA_CONDITION_COUNT is an ordinary condition called COUNT; the number of conditions is
    // SA_CONDITION_TYPE_COUNT.
    EXPECT_STREQ(saConditionTypeNames[SA_CONDITION_COUNT], "COUNT");
    EXPECT_STREQ(saConditionTypeNames[SA_CONDITION_C_OPEN_SKY], "C_OPEN_SKY");
    // The text may hold signs that an identifier cannot, so it has to be checked apart from the
    // enumerator's spelling.
    EXPECT_STREQ(saEffectDataTypeNames[SA_EFFECT_DATA_SWITCH_PERCENT], "SWITCH%");
    EXPECT_STREQ(saEffectTypeNames[SA_EFFECT_SCORE], "SCORE");
    EXPECT_STREQ(comparisonOperatorTypeNames[COMPARISON_NOT_MULTIPLE], "!%");
    EXPECT_STREQ(saStatModTypeNames[SA_STAT_TRAIT], "TRAIT");
    EXPECT_EQ(SA_STAT_COUNT, 27);
}

// A row's place in its table is its type: a row out of step with the enumeration would hand its
// rules to the type beside it.
TEST(AbilityTables, EveryRowSitsAtItsTypesIndex) {
    for (int t = 0; t < SA_TRIGGER_COUNT; ++t) EXPECT_STREQ(triggerRow(t).name, saTriggerTypeNames[t]) << t;
    for (int e = 0; e < SA_EFFECT_COUNT; ++e) EXPECT_STREQ(effectRow(e).name, saEffectTypeNames[e]) << e;
}

TEST(AbilityTables, HolderKindsMatchTheirGroups) {
    // The four tallies cover every trigger once, 42 + 15 + 31 + 5 = 93, so giving one trigger
    // another holder changes two of them.
    int perKind[4] = {};
    for (int t = 0; t < SA_TRIGGER_COUNT; ++t) {
        // These bounds are asserted, not just expected, because the value indexes perKind next and
        // must not reach past its four places.
        ASSERT_GE(triggerRow(t).holderKind, 0);
        ASSERT_LE(triggerRow(t).holderKind, 3);
        ++perKind[triggerRow(t).holderKind];
    }
    EXPECT_EQ(perKind[SA_HOLDER_ENTITY], 42);
    EXPECT_EQ(perKind[SA_HOLDER_PROP], 15);
    EXPECT_EQ(perKind[SA_HOLDER_ITEM], 31);
    EXPECT_EQ(perKind[SA_HOLDER_EXPLOSION], 5);
    // The tallies stay the same when two triggers trade holders, so a few rows are named, among
    // them two E_MOV triggers with different holders.
    EXPECT_EQ(triggerRow(SA_TRIGGER_E_MOV_BY_P1).holderKind, SA_HOLDER_ENTITY);
    EXPECT_EQ(triggerRow(SA_TRIGGER_E_MOV_ONTHIS_P1).holderKind, SA_HOLDER_PROP);
    EXPECT_EQ(triggerRow(SA_TRIGGER_MELEE_ATK_ENT).holderKind, SA_HOLDER_ITEM);
}

// The loader relies on this: an activation particle needs an actor to play on.
TEST(AbilityTables, ParticleIsNeverValidWithoutAnActor) {
    for (int t = 0; t < SA_TRIGGER_COUNT; ++t) {
        // The rule runs one way: rows that do require an actor are free to allow or forbid the
        // particle.
        if (!triggerRow(t).actorRequired) {
            EXPECT_EQ(triggerRow(t).dataValidity[SA_TRIGGER_DATA_PARTICLE], SAD_NA) << saTriggerTypeNames[t];
        }
    }
}

TEST(AbilityTables, RowsAgreeWithTheirGroups) {
    // Spot checks of rows whose groups differ in one key.
    EXPECT_EQ(triggerRow(SA_TRIGGER_CAST_ON_ENT).dataValidity[SA_TRIGGER_DATA_RELATION], SAD_OK);
    EXPECT_EQ(triggerRow(SA_TRIGGER_CAST_ON_CELL).dataValidity[SA_TRIGGER_DATA_RELATION], SAD_NA);
    EXPECT_EQ(triggerRow(SA_TRIGGER_USE_ON_ITEM).dataValidity[SA_TRIGGER_DATA_METHOD], SAD_REQUIRED);
    EXPECT_EQ(triggerRow(SA_TRIGGER_PROP_MANIP).dataValidity[SA_TRIGGER_DATA_NO_RUBBLE], SAD_OK);
    EXPECT_EQ(triggerRow(SA_TRIGGER_ENT_MANIP).dataValidity[SA_TRIGGER_DATA_NO_RUBBLE], SAD_NA);
    EXPECT_EQ(triggerRow(SA_TRIGGER_ITEM_NEW_RND_I).dataValidity[SA_TRIGGER_DATA_RADIUS], SAD_REQUIRED);
    EXPECT_EQ(triggerRow(SA_TRIGGER_ITEM_NEW_ROUND).dataValidity[SA_TRIGGER_DATA_RADIUS], SAD_NA);
    EXPECT_EQ(effectRow(SA_EFFECT_MOD_ENT).dataValidity[SA_EFFECT_DATA_DMG_TYPE], SAD_OK);
    EXPECT_EQ(effectRow(SA_EFFECT_MOD_PROP).dataValidity[SA_EFFECT_DATA_DMG_TYPE], SAD_NA);
    EXPECT_EQ(effectRow(SA_EFFECT_PROJ_RAIN).dataValidity[SA_EFFECT_DATA_RANGE], SAD_REQUIRED);
    EXPECT_EQ(effectRow(SA_EFFECT_MED_HEAL).dataValidity[SA_EFFECT_DATA_PARTICLE], SAD_NA);
    // This table is about the parameter in parentheses after a value, as in STAT=TRAIT(Camo): BLIP
    // must have one, STAT may, VALUE must not.
    EXPECT_EQ(saEffectDataParameter[SA_EFFECT_DATA_BLIP], SAD_REQUIRED);
    EXPECT_EQ(saEffectDataParameter[SA_EFFECT_DATA_STAT], SAD_OK);
    EXPECT_EQ(saEffectDataParameter[SA_EFFECT_DATA_VALUE], SAD_NA);
}

TEST(AbilityTables, DefaultKnowledge) {
    EXPECT_EQ(effectRow(SA_EFFECT_PANIC_ATTACK).defaultKnowledge, SA_KNOWLEDGE_PLAYER);
    EXPECT_EQ(effectRow(SA_EFFECT_FLUFF_ACTOR).defaultKnowledge, SA_KNOWLEDGE_ACTION);
    EXPECT_EQ(effectRow(SA_EFFECT_FLUFF).defaultKnowledge, SA_KNOWLEDGE_POS);
    // GLOBAL is ruled out as a default for effects only; the trigger PROP_DESTROYED has it.
    for (int e = 0; e < SA_EFFECT_COUNT; ++e) EXPECT_NE(effectRow(e).defaultKnowledge, SA_KNOWLEDGE_GLOBAL);
    EXPECT_EQ(triggerRow(SA_TRIGGER_MOVE).defaultKnowledge, SA_KNOWLEDGE_ACTION);
    EXPECT_EQ(triggerRow(SA_TRIGGER_PROP_DESTROYED).defaultKnowledge, SA_KNOWLEDGE_GLOBAL);
}

TEST(AbilityTables, TriggerObjectsAndRoundFlags) {
    // MOVE_ON_CELL needs a position and acts on it; PROP_NEW_RND_E needs the prop, acts on units.
    EXPECT_EQ(triggerRow(SA_TRIGGER_MOVE_ON_CELL).loadRequirements[SA_OBJECT_POSITION], 1);
    EXPECT_EQ(triggerRow(SA_TRIGGER_MOVE_ON_CELL).effectTargets[SA_OBJECT_POSITION], 1);
    EXPECT_EQ(triggerRow(SA_TRIGGER_PROP_NEW_RND_E).loadRequirements[SA_OBJECT_PROP], 1);
    EXPECT_EQ(triggerRow(SA_TRIGGER_PROP_NEW_RND_E).effectTargets[SA_OBJECT_ENTITY], 1);
    // All four object slots are 0, so this trigger offers its effects no object to act on.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(triggerRow(SA_TRIGGER_PROJ_HIT_OBJECT).effectTargets[c], 0);
    int props = 0, items = 0;
    // Each flag adds 0 or 1, so the sums are the numbers of triggers that carry it.
    for (int t = 0; t < SA_TRIGGER_COUNT; ++t)
        props += triggerRow(t).propRound, items += triggerRow(t).itemRound;
    EXPECT_EQ(props, 5);
    EXPECT_EQ(items, 5);
    EXPECT_TRUE(triggerRow(SA_TRIGGER_PROP_NEW_ROUND).propRound);
    EXPECT_TRUE(triggerRow(SA_TRIGGER_ITEM_NEW_RND_C).itemRound);
}
