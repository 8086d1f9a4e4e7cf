/*
 * Holds the Cataclysm area records, answers tag and group questions about them, and turns
 * positions and facings with the slot an area stands in. Both turning functions take their number
 * of quarter turns from one helper, so a unit's place and its facing stay in step.
 */
#include "missions/scripts/cataclysm_map.h"

#include <algorithm>

#include "world/battlescape.h"

std::vector<std::unique_ptr<CataclysmArea>> cataclysmAreas;

// The order follows AreaSizeType, so AREA_ATTACH (5) finds "ATTACH".
const char* const areaSizeTypeNames[6] = {"1X1", "2X1_W", "2X1_S", "2X2_SW", "3X3_SW", "ATTACH"};
const char* const areaRotationTypeNames[6] = {"NONE", "RANDOM", "ROAD", "ERROR", "CENTER", "CORE"};
const char* const areaPreferenceNames[3] = {"NONE", "ALWAYS", "NEVER"};

bool CataclysmArea::hasAnyOf(const std::vector<std::string>& texts) const {
    for (const std::string& text : texts)
        if (std::find(exclusionTags.begin(), exclusionTags.end(), text) != exclusionTags.end()) return true;
    return false;
}

bool CataclysmArea::repelsGroup(const std::string& groupName) const {
    return std::find(repels.begin(), repels.end(), groupName) != repels.end();
}

namespace {

// A slot outside the grid counts as unturned, like a stored 180.
int slotQuarterTurns(const BattleScape& battle, int slotX, int slotY) {
    const Matrix2D<int32_t>& rotations = battle.cataclysmAreaRotations;
    if (!rotations.inBounds(slotX, slotY)) return 0;
    switch (rotations.at(slotX, slotY)) {
        case 0:
            return 2;
        case 90:
            return 3;
        case 270:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

Pos3D cataclysmRotateOffset(const BattleScape& battle, int slotX, int slotY, const Pos3D& position) {
    Pos3D p = position;
    for (int turns = slotQuarterTurns(battle, slotX, slotY); turns > 0; --turns) p = rotateCoord90(p, 10);
    return p;
}

int cataclysmRotateFacing(const BattleScape& battle, int slotX, int slotY, int facing) {
    // A facing of 7 in a slot at 90 goes to 1, 3 and 5 in its three turns.
    for (int turns = slotQuarterTurns(battle, slotX, slotY); turns > 0; --turns) facing = (facing + 2) % 8;
    return facing;
}
