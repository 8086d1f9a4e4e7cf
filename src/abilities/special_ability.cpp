/*
 * Compares a measured number or text with the right-hand side of a condition, and searches an
 * ability's effects for a type. The right-hand side is stored as text: the numeric form parses it
 * on every call, while the text form compares strings and parses both sides only for the multiple
 * tests. An operator outside the known set is logged and fails the condition.
 */
#include "abilities/special_ability.h"

#include "toolkit/log.h"
#include "toolkit/text.h"

std::vector<std::unique_ptr<SpecialAbilityData>> specialAbilityCompendium;

namespace {

const char* const kCheckPlace = "SpecialAbilityCondition::checkCondition()";

// "%" and "!%": a divisor of 0 has no multiples but 0 itself, which keeps the test defined
// (the loader refuses such conditions, so this only guards records built elsewhere).
bool isMultiple(int n, int v) {
    if (v == 0) return n == 0;
    if (v == -1) return true;  // INT_MIN % -1 overflows
    // Negative numbers work too, as -6 % 3 is 0, and 0 is a multiple of every divisor.
    return n % v == 0;
}

}  // namespace

bool SpecialAbilityCondition::checkCondition(int n) const {
    const int v = stringToInt(value);
    switch (compareOperator) {
        case COMPARISON_EQUAL:
            return n == v;
        case COMPARISON_NOT_EQUAL:
            return n != v;
        case COMPARISON_LESS_EQUAL:
            return n <= v;
        case COMPARISON_GREATER_EQUAL:
            return n >= v;
        case COMPARISON_LESS:
            return n < v;
        case COMPARISON_GREATER:
            return n > v;
        case COMPARISON_NOT_MULTIPLE:
            return !isMultiple(n, v);
        case COMPARISON_MULTIPLE:
            return isMultiple(n, v);
        default:
            logError("unrecognized comparisonOperatorType: " + intToString(compareOperator), kCheckPlace);
            return false;
    }
}

bool SpecialAbilityCondition::checkCondition(const std::string& t) const {
    switch (compareOperator) {
        case COMPARISON_EQUAL:
            return t == value;
        case COMPARISON_NOT_EQUAL:
            return t != value;
        // Ordering here is textual, so "10" counts as less than "9"; numbers belong in the other
        // overload.
        case COMPARISON_LESS_EQUAL:
            return t <= value;
        case COMPARISON_GREATER_EQUAL:
            return t >= value;
        case COMPARISON_LESS:
            return t < value;
        case COMPARISON_GREATER:
            return t > value;
        case COMPARISON_NOT_MULTIPLE:
            return !isMultiple(stringToInt(t), stringToInt(value));
        case COMPARISON_MULTIPLE:
            return isMultiple(stringToInt(t), stringToInt(value));
        default:
            logError("unrecognized comparisonOperatorType: " + intToString(compareOperator), kCheckPlace);
            return false;
    }
}

bool SpecialAbilityData::hasEffectType(int effectType) const {
    // An ability without effects gives false.
    for (const auto& effect : effects)
        if (effect->effectType == effectType) return true;
    return false;
}
