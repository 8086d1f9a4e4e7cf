/*
 * Checks the small parts that abilities are built from: comparing a number or a text with a
 * condition's value, combining conditions into groups, the defaults of new records, and the shared
 * trigger context. The condition tests run on a log-capturing fixture because an unknown operator
 * is reported there as well as failing. The other tests need no fixture and work on plain values,
 * apart from the last, which reads and changes global state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "support/log_capture.h"
#include "world/trigger_context.h"

namespace {

// The value is kept as text in both forms; the type of the argument to checkCondition() decides
// how it is compared.
SpecialAbilityCondition condition(int op, const std::string& value) {
    SpecialAbilityCondition c;
    c.conditionType = SA_CONDITION_RANDOM;
    c.compareOperator = op;
    c.value = value;
    return c;
}

}  // namespace

using SpecialAbilityConditionTest = LogCapture;

// The tested number stands on the left and the condition's value on the right, so -3 LESS "-2"
// passes. Zero is a multiple of 5 because it leaves no remainder.
TEST_F(SpecialAbilityConditionTest, NumberForm) {
    struct Case {
        int n, op;
        const char* value;
        bool passes;
    } cases[] = {
        {30, COMPARISON_LESS_EQUAL, "30", true},  {30, COMPARISON_LESS, "30", false},
        {31, COMPARISON_LESS_EQUAL, "30", false}, {5, COMPARISON_EQUAL, "5", true},
        {5, COMPARISON_NOT_EQUAL, "5", false},    {6, COMPARISON_GREATER_EQUAL, "6", true},
        {6, COMPARISON_GREATER, "6", false},      {-3, COMPARISON_LESS, "-2", true},
        {0, COMPARISON_MULTIPLE, "5", true},      {7, COMPARISON_NOT_MULTIPLE, "7", false},
        {8, COMPARISON_NOT_MULTIPLE, "3", true},  {12, COMPARISON_MULTIPLE, "4", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(condition(c.op, c.value).checkCondition(c.n), c.passes)
            << c.n << " " << comparisonOperatorTypeNames[c.op] << " " << c.value;
}

// Order goes by byte value, not alphabet or case: "B" is 66 and "a" is 97. The byte 0xe9 must
// count as 233, above "z" at 122; read as a signed char it would be negative and sort first. The
// multiple operators still treat both texts as numbers.
TEST_F(SpecialAbilityConditionTest, TextFormComparesBytes) {
    struct Case {
        const char* t;
        int op;
        const char* value;
        bool passes;
    } cases[] = {
        {"abc", COMPARISON_LESS, "abd", true},
        {"ab", COMPARISON_LESS, "abc", true},
        {"B", COMPARISON_LESS, "a", true},
        {"abc", COMPARISON_EQUAL, "abc", true},
        {"abc", COMPARISON_GREATER_EQUAL, "abc", true},
        {"abd", COMPARISON_LESS_EQUAL, "abc", false},
        {"Soldier", COMPARISON_NOT_EQUAL, "Alien", true},
        {"\xe9", COMPARISON_GREATER, "z", true},
        {"10", COMPARISON_MULTIPLE, "5", true},
        {"10", COMPARISON_NOT_MULTIPLE, "5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(condition(c.op, c.value).checkCondition(std::string(c.t)), c.passes)
            << c.t << " " << comparisonOperatorTypeNames[c.op] << " " << c.value;
}

// Values on both sides of the valid range are tried, once in each form. Both forms must refuse and
// log the same message.
TEST_F(SpecialAbilityConditionTest, UnknownOperatorLogsAndFails) {
    EXPECT_FALSE(condition(9, "1").checkCondition(1));
    EXPECT_EQ(lastEntry(),
              "unrecognized comparisonOperatorType: 9 | SpecialAbilityCondition::checkCondition()");
    EXPECT_FALSE(condition(-1, "x").checkCondition(std::string("x")));
    EXPECT_EQ(lastEntry(),
              "unrecognized comparisonOperatorType: -1 | SpecialAbilityCondition::checkCondition()");
}

// A divisor of 0 (only possible in records not made by the loader) used to divide by zero.
TEST_F(SpecialAbilityConditionTest, MultipleOfZeroDoesNotDivide) {
    EXPECT_FALSE(condition(COMPARISON_MULTIPLE, "0").checkCondition(5));
    EXPECT_TRUE(condition(COMPARISON_MULTIPLE, "0").checkCondition(0));
    // The lowest int divided by -1 does not fit in an int, and taking the remainder is undefined
    // as well, so this divisor needs care just as 0 does. The number is written as a subtraction
    // because 2147483648 is too large for an int literal.
    EXPECT_TRUE(condition(COMPARISON_MULTIPLE, "-1").checkCondition(-2147483647 - 1));
}

// Each entry holds the index just past the end of its member's group: A and B share 2, while C and
// D stand alone with 3 and 4. The sixteen bit patterns cover every mix of results. With bits = 13,
// A, C and D pass, so the whole passes without B being asked.
TEST(ConditionGroups, MembersAreAlternativesAndGroupsMustAllPass) {
    // A and B bracketed, then C and D: passes iff (A or B) and C and D.
    const std::vector<int> ends = {2, 2, 3, 4};
    for (int bits = 0; bits < 16; ++bits) {
        bool v[4] = {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
        std::vector<int> evaluated;
        bool result = checkConditionGroups(ends, [&](size_t i) {
            evaluated.push_back(static_cast<int>(i));
            return v[i];
        });
        EXPECT_EQ(result, (v[0] || v[1]) && v[2] && v[3]) << bits;
        if (v[0]) {
            EXPECT_EQ(std::count(evaluated.begin(), evaluated.end(), 1), 0) << "B skipped when A passes";
        }
    }
}

TEST(ConditionGroups, EmptyListPassesAndFailureStopsEvaluation) {
    // The callback would refuse, so a pass shows that an empty list never asks it.
    EXPECT_TRUE(checkConditionGroups({}, [](size_t) { return false; }));
    int calls = 0;
    // Three groups of one member each. Index 1 fails, so index 2 must not be evaluated and the
    // count stops at 2.
    EXPECT_FALSE(checkConditionGroups({1, 2, 3}, [&](size_t i) { return ++calls, i != 1; }));
    EXPECT_EQ(calls, 2);
}

// Similar fields of the ability and its effects start differently: the ability has NO_RUBBLE on,
// shape LOS and a minimum range of 0, while an effect has noRubble off, shape SQUARE and a minimum
// of 1. Code that fills in only some fields relies on these values.
TEST(SpecialAbilityRecords, DefaultsOfANewRecord) {
    SpecialAbilityData a;
    EXPECT_TRUE(a.SELF_OK);
    EXPECT_TRUE(a.NO_RUBBLE);
    EXPECT_EQ(a.TU_TYPE, SA_USE_TIME_COUNT);
    EXPECT_EQ(a.METHOD, SA_METHOD_COUNT);
    EXPECT_EQ(a.VIS, SA_VIS_COUNT);
    EXPECT_EQ(a.AOE_VIS, SA_VIS_COUNT);
    EXPECT_EQ(a.AOE_SHAPE, AOE_SHAPE_LOS);
    EXPECT_EQ(a.RANGE.min, 0);
    EXPECT_EQ(a.triggerMessage, -1);

    SpecialAbilityEffect e;
    EXPECT_FALSE(e.noRubble);
    EXPECT_EQ(e.aoeShape, AOE_SHAPE_SQUARE);
    EXPECT_EQ(e.aoeVis, SA_VIS_ANY);
    EXPECT_EQ(e.range.min, 1);
    EXPECT_EQ(e.range.max, 1);
    EXPECT_EQ(e.stat, SA_STAT_COUNT);
    EXPECT_EQ(e.statOperator, OPERATOR_COUNT);
    EXPECT_EQ(e.damageType, 13);
    EXPECT_EQ(e.constricted, SA_CONSTRICTED_EXPAND);
    EXPECT_EQ(e.baseHit, 100);
    EXPECT_EQ(e.scoreValue, 1);
    EXPECT_EQ(e.interval, 1);
    EXPECT_EQ(e.trait, -1);
    EXPECT_EQ(e.altText, -1);
    EXPECT_TRUE(e.soundRelative);
}

TEST(SpecialAbilityRecords, HasEffectType) {
    SpecialAbilityData a;
    a.effects.push_back(std::make_unique<SpecialAbilityEffect>());
    a.effects.back()->effectType = SA_EFFECT_FLUFF;
    a.effects.push_back(std::make_unique<SpecialAbilityEffect>());
    a.effects.back()->effectType = SA_EFFECT_PROJ_SHOOT;
    // The match is the second effect, so a check of the first one alone would fail here.
    EXPECT_TRUE(a.hasEffectType(SA_EFFECT_PROJ_SHOOT));
    EXPECT_FALSE(a.hasEffectType(SA_EFFECT_PROJ_RAIN));
}

// The first checks need saTarget as it was at program start, so nothing in the same process may
// have set it earlier. The values written to saTriggerContext stay there after the test ends.
TEST(TriggerContext, StartsEmptyAndKeepsTheLastValue) {
    EXPECT_EQ(saTarget.position, Pos3D(-1, -1, -1));
    EXPECT_EQ(saTarget.bodyPart, nullptr);
    EXPECT_TRUE(saTarget.mediKit.isNull());
    TriggeredAbility collected;
    EXPECT_TRUE(collected.actor.isNull());
    EXPECT_TRUE(collected.mutationTarget.isNull());
    EXPECT_EQ(collected.messageText, "");
    saTriggerContext.DMG_TYPE = "HE";
    saTriggerContext.DMG_AMT = 12;
    saTriggerContext.ATTACK_MODE = "SNAP";
    EXPECT_EQ(saTriggerContext.DMG_TYPE, "HE");  // nothing clears it between events
}
