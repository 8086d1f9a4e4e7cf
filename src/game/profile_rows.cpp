/*
 * Works out what the unit profile shows, without drawing any of it. A row number is the shared
 * key: profileRowIndex() finds it from a tag, and profileRowValues() uses it to choose between
 * wounds, armour and attributes. Bar widths and stun marks are counted in cells of two points
 * each, so the widths from profileBarWidth() can be passed on to profileStunMarks().
 */
#include "game/profile_rows.h"

#include <algorithm>

#include "data/entity_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "world/units/entity.h"

namespace {

constexpr int kMaxBarValue = 150;
/// The first armour row (front); the four after it are left, right, rear and under.
constexpr int kFirstArmorRow = 13;
constexpr int kWoundRow = 3;

/// The attribute each of the first thirteen rows shows (the wound row shows none).
constexpr int kRowAttributes[kFirstArmorRow] = {ATTRIB_TU, ATTRIB_EN, ATTRIB_HP, -1,        ATTRIB_BR,
                                                ATTRIB_MO, ATTRIB_RE, ATTRIB_FA, ATTRIB_TA, ATTRIB_ST,
                                                ATTRIB_ME, ATTRIB_PS, ATTRIB_PK};

}  // namespace

// The order is tied to kRowAttributes, kWoundRow and kFirstArmorRow: moving a row here means
// changing those too.
const std::array<ProfileRow, 18> profileRows = {{{"TU", "Time Units"},
                                                 {"EN", "Stamina"},
                                                 {"HP", "Health"},
                                                 {"Criticals", "Fatal Wounds"},
                                                 {"BR", "Bravery"},
                                                 {"MO", "Morale"},
                                                 {"RE", "Reactions"},
                                                 {"FA", "Firing Accuracy"},
                                                 {"TA", "Throwing Accuracy"},
                                                 {"ST", "Strength"},
                                                 {"ME", "Melee"},
                                                 {"PS", "Psi Strength"},
                                                 {"PK", "Psi Skill"},
                                                 {"FArmor", "Front Armor"},
                                                 {"LArmor", "Left Armor"},
                                                 {"RArmor", "Right Armor"},
                                                 {"BArmor", "Rear Armor"},
                                                 {"UArmor", "Under Armor"}}};

int profileRowIndex(const std::string& tag) {
    for (size_t i = 0; i < profileRows.size(); ++i)
        if (tag == profileRows[i].tag) return static_cast<int>(i);
    // Callers use -1 to tell other trigger names from row tags.
    return -1;
}

// The row must be 0 to 17; it isn't checked here.
void profileRowValues(const Entity& unit, int row, int& current, int& maximum) {
    if (row == kWoundRow) {
        current = maximum = unit.getWoundCount();
    } else if (row >= kFirstArmorRow) {
        // Row 15, for example, gives side 2, the right armour.
        const int side = row - kFirstArmorRow;
        current = unit.getArmorValues()[static_cast<size_t>(side)];
        maximum = unit.getBaseArmorValue(side);
    } else {
        current = unit.getAttribCurrent(kRowAttributes[row]);
        maximum = unit.getAttribMax(kRowAttributes[row]);
    }
}

int profileBarWidth(int value) {
    int v = std::min(value, kMaxBarValue);
    if (v <= 0) return 0;
    // Rounding up keeps a value of 1 visible: 1 becomes 2 and fills one cell, 37 becomes 38 and
    // fills 19.
    if (v % 2 != 0) ++v;
    return v / 2;
}

std::string profileNameLine(const Entity& unit) {
    const EntityData* data = unit.getData();
    // A qualifier wins over a rank, so a unit with both shows no rank.
    if (data && !data->qualifier.empty()) return unit.getName() + " (" + data->qualifier + ")";
    const RaceData* race = unit.getRace();
    const int rank = unit.getRank();
    // Rank 0 gets no prefix, and the upper bound keeps the index inside the name table.
    if (race && race->tag == "Human" && rank > 0 && rank < RANK_TYPE_COUNT)
        return std::string(rankTypeShortNames[rank]) + ". " + unit.getName();
    return unit.getName();
}

StunMarks profileStunMarks(int stun, int currentWidth, int maximumWidth) {
    StunMarks marks;
    // Halving rounds down, unlike the bars, so a stun of 1 leaves no mark. With stun 61, a current
    // bar of 20 cells and a maximum bar of 25, the 30 marks split into 20, 5 and an extension of 5
    // starting at cell 25.
    int left = std::min(stun, kMaxBarValue) / 2;
    if (left <= 0) return marks;
    marks.onCurrent = std::min(left, std::max(0, currentWidth));
    left -= marks.onCurrent;
    marks.onMaximum = std::min(left, std::max(0, maximumWidth - marks.onCurrent));
    left -= marks.onMaximum;
    marks.extensionX = marks.onCurrent + marks.onMaximum;
    marks.extensionWidth = left;
    return marks;
}
