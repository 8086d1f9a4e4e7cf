#pragma once
// The Cataclysm map's area records (one per 10 x 10 part, read from the area file), the list the
// battle keeps of them, and the turning of area coordinates and facings with the slot an area
// stands in (read by the spawning script).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/points.h"

class BattleScape;

/// Which part of which size an area line is; "ATTACH" is a further part of the area above it.
enum AreaSizeType { AREA_1X1 = 0, AREA_2X1_W, AREA_2X1_S, AREA_2X2_SW, AREA_3X3_SW, AREA_ATTACH };
/// How an area chooses its facing.
enum AreaRotationType {
    ROTATE_NONE = 0,
    ROTATE_RANDOM,
    ROTATE_ROAD,
    ROTATE_ERROR,
    ROTATE_CENTER,
    ROTATE_CORE
};
/// A corner or edge rule: none, only there, never there.
enum AreaPreference { PREFER_NONE = 0, PREFER_ALWAYS, PREFER_NEVER };

extern const char* const areaSizeTypeNames[6];
extern const char* const areaRotationTypeNames[6];
extern const char* const areaPreferenceNames[3];

/// One 10 x 10 part of a Cataclysm area; its id is its code in the battle's area slots.
struct CataclysmArea {
    int id = 0;
    std::string tag;
    int sizeType = AREA_1X1;
    int minCount = 0, maxCount = 0;
    /// Forced placement phase; 0 none.
    int forcePhase = 0;
    int weight = 0;
    std::vector<std::string> exclusionTags;
    bool needsRoad = false;
    int cornerPreference = PREFER_NONE, edgePreference = PREFER_NONE;
    bool isGroupCore = false;
    /// Empty: no group.
    std::string group;
    std::vector<std::string> repels;
    int rotationType = ROTATE_NONE;
    /// The area's weights for the script's targets "~WEIGHT1" to "~WEIGHT6".
    std::array<int, 6> spawnWeights{};
    bool isBackup = false;

    /// One of the texts is among the exclusion tags.
    bool hasAnyOf(const std::vector<std::string>& texts) const;
    bool isCoreOf(const std::string& groupName) const { return isGroupCore && group == groupName; }
    bool repelsGroup(const std::string& groupName) const;
};

/// The area records of the current Cataclysm battle, in file order.
extern std::vector<std::unique_ptr<CataclysmArea>> cataclysmAreas;

/// A position inside a 10 x 10 area turned with the slot's facing (0: two quarter turns, 90:
/// three, 270: one, anything else none); z is kept. The caller adds the slot's origin.
Pos3D cataclysmRotateOffset(const BattleScape& battle, int slotX, int slotY, const Pos3D& position);
/// A unit facing (0 to 7) turned by the same quarter turns, two steps each.
int cataclysmRotateFacing(const BattleScape& battle, int slotX, int slotY, int facing);
