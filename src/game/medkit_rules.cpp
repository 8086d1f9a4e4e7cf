/*
 * Turns a patient, a body part or an ability into the texts, particle names and codes that a
 * medi-kit display needs. The functions keep no state: each result depends on the arguments alone,
 * so a caller must ask again after wounds, time or uses change. A use count from medkitUsesLeft()
 * feeds medkitFunctionCode(), whose code medkitCodeMessage() turns into a message.
 */
#include "game/medkit_rules.h"

#include <algorithm>
#include <cstdlib>

#include "abilities/ability_enums.h"
#include "abilities/special_ability.h"
#include "data/body_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/ai/entity_panic.h"
#include "world/message_ids.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"

namespace {

constexpr int kUneasyMorale = 75;
constexpr int kMaxWoundLevel = 3;

void appendState(std::string& text, const char* word) {
    text += (text.empty() ? "(" : ", ") + std::string(word);
}

}  // namespace

// The text stays an open parenthesis until the last block closes it, so each path there must add
// ")". Mood is added only in life state 0: an unhurt patient with morale 80 and no panic gives
// "(Healthy, Confident)", while a bleeding one in state 1 gives "(Unconscious, Bleeding)".
std::string medkitStatusText(const Entity& patient) {
    std::string text;
    const int life = patient.getLifeState();
    if (life == 1) text = "(Unconscious";
    if (patient.getWoundCount() > 0) {
        appendState(text, "Bleeding");
    } else if (patient.getAttribCurrent(ATTRIB_HP) < patient.getAttribMax(ATTRIB_HP)) {
        appendState(text, "Injured");
    } else if (text.empty()) {
        text = "(Healthy";
    }
    if (life == 0) {
        const int panic = patient.getPanicType();
        if (panic == PANIC_NONE)
            text += patient.getAttribCurrent(ATTRIB_MO) < kUneasyMorale ? ", Uneasy)" : ", Confident)";
        else if (panic > 0 && panic < 4)
            text += ", " + std::string(panicTypeNames[panic]) + ")";
        else
            text += ")";
    } else {
        text += ")";
    }
    return text;
}

std::string medkitHealthText(const Entity& patient) {
    return "HP: " + std::to_string(patient.getAttribCurrent(ATTRIB_HP)) + "/" +
           std::to_string(patient.getAttribMax(ATTRIB_HP)) + " (" + std::to_string(patient.getStun()) +
           " stun)";
}

std::string medkitMoraleText(const Entity& patient) {
    return "Morale: " + std::to_string(patient.getAttribCurrent(ATTRIB_MO));
}

std::string medkitPartLabel(int index, const std::string& name, int wounds, int width) {
    std::string text = " " + std::string(1, static_cast<char>('a' + index)) + "] " + name;
    if (wounds <= 0) return text;
    const std::string count = std::to_string(wounds);
    // With width 20 and 12 wounds, start is 20 - 2 - 2 + 1 = 17: the digits fill cells 17 and 18
    // and cell 19 stays free. A longer name is cut at start, so the count keeps its column.
    const int start = width - 2 - static_cast<int>(count.size()) + 1;
    if (static_cast<int>(text.size()) < start) text.resize(static_cast<size_t>(start), ' ');
    return text.substr(0, static_cast<size_t>(start)) + count;
}

std::string medkitPartParticle(const BodyPartData& part, int wounds) {
    if (part.bleeding == 0) return "A_CMedPart_NoCrit";
    if (wounds <= 0) return "";
    return "A_CMedPart_" + std::to_string(std::min(wounds, kMaxWoundLevel)) + "Crit";
}

std::string medkitHighlightParticle(int wounds) {
    return "A_Highlight_" + std::to_string(std::max(1, std::min(wounds, kMaxWoundLevel))) + "Crit";
}

int medkitUsesLeft(const SpecialAbilityData& ability, int useCount) {
    int left = -1;
    // The first COUNT condition decides. A value of "5" after 2 uses leaves 3; after 7 uses the
    // result of -2 is logged and becomes 0, which keeps it apart from the -1 for unlimited.
    for (const SpecialAbilityCondition& c : ability.triggerConditions)
        if (c.conditionType == SA_CONDITION_COUNT) {
            left = std::atoi(c.value.c_str());
            break;
        }
    if (left == -1) return -1;
    left -= useCount;
    if (left < 0) {
        logError("negative uses remaining", "CMedkitFunction::setUsesRemaining()");
        left = 0;
    }
    return left;
}

int firstEffectType(const SpecialAbilityData& ability) {
    return ability.effects.empty() || !ability.effects.front() ? -1 : ability.effects.front()->effectType;
}

int singleWoundedPart(const Entity& patient) {
    int found = -1;
    const std::vector<int32_t>& wounds = patient.getWounds();
    // The shorter of the two lists bounds the loop, so a returned index is valid in both. Wounds
    // of 0, 2, 0 give 1; a second wounded part gives -1.
    for (size_t i = 0; i < wounds.size() && i < patient.getBodyParts().size(); ++i) {
        if (wounds[i] <= 0) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

// The order of the tests decides which reason is reported when several apply. Uses are compared
// with 0 exactly because -1 means unlimited.
int medkitFunctionCode(const SpecialAbilityData& ability, const Entity& user, int timeCost, int usesLeft,
                       const Entity& patient, bool partChosen) {
    if (!user.hasEnoughTime(timeCost)) return 1;
    if (usesLeft == 0) return 2;
    if (firstEffectType(ability) != SA_EFFECT_MED_HEAL) return 0;
    if (patient.getWoundCount() <= 0) return 3;
    if (!partChosen && singleWoundedPart(patient) < 0) return 4;
    return 0;
}

int medkitCodeMessage(int code) {
    // Entry 0 is a filler that lets a code index the table directly.
    static constexpr int kMessages[] = {-1, kMsgNoTu, kMsgMedkitSpent, kMsgMedkitNoWounds,
                                        kMsgMedkitPickPart};
    return code >= 1 && code <= 4 ? kMessages[code] : -1;
}
