#pragma once
// What the spawning script reads of the Cataclysm map: the area records (their tags and spawn
// weights) and the turning of area coordinates and facings with the slot an area stands in.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/points.h"

class BattleScape;

/// One 10 x 10 part of a Cataclysm area; its id is its code in the battle's area slots.
struct CataclysmArea {
    int id = 0;
    std::string tag;
    /// The area's weights for the script's targets "~WEIGHT1" to "~WEIGHT6".
    std::array<int, 6> spawnWeights{};
};

/// The area records of the current Cataclysm battle, in file order.
extern std::vector<std::unique_ptr<CataclysmArea>> cataclysmAreas;

/// A position inside a 10 x 10 area turned with the slot's facing (0: two quarter turns, 90:
/// three, 270: one, anything else none); z is kept. The caller adds the slot's origin.
Pos3D cataclysmRotateOffset(const BattleScape& battle, int slotX, int slotY, const Pos3D& position);
/// A unit facing (0 to 7) turned by the same quarter turns, two steps each.
int cataclysmRotateFacing(const BattleScape& battle, int slotX, int slotY, int facing);
