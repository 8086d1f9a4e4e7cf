#include "missions/scripts/cataclysm_map.h"

#include "world/battlescape.h"

// The Cataclysm map's reader and layout bring the area list and these turns; until they land
// the list is filled by whoever builds a Cataclysm battle.

std::vector<std::unique_ptr<CataclysmArea>> cataclysmAreas;

namespace {

int quarterTurns(const BattleScape& battle, int slotX, int slotY) {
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
    for (int turns = quarterTurns(battle, slotX, slotY); turns > 0; --turns) p = rotateCoord90(p, 10);
    return p;
}

int cataclysmRotateFacing(const BattleScape& battle, int slotX, int slotY, int facing) {
    for (int turns = quarterTurns(battle, slotX, slotY); turns > 0; --turns) facing = (facing + 2) % 8;
    return facing;
}
