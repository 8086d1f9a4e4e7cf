#pragma once
// Cell types: the terrain of every cell of the battle map (open air, ground, floor, wall, slope).

#include <memory>
#include <string>
#include <vector>

#include "data/trait_data.h"
#include "engine/color.h"
#include "toolkit/compendium.h"

class SoundData;
struct MaterialData;

/// How a unit may change level at a cell; the slopes are drawn with ".".
enum zMoveType { ZMOVE_NONE, ZMOVE_VERT, ZMOVE_SLOPE, ZMOVE_SLOPE_LEVEL, ZMOVE_TYPE_COUNT };
extern const char* const zMoveTypeNames[ZMOVE_TYPE_COUNT];

struct CellData {
    /// Set by the cells' processing step.
    int id = 0;
    std::string tag;
    std::string name;
    int mapKey = 0;
    XColor color;
    const MaterialData* material = nullptr;
    bool passable = false;
    int moveCost = 0;
    bool blocksUpperBody = false;
    bool blocksProjectiles = false;
    bool floorBlocksProjectiles = false;
    bool blocksExplosions = false;
    bool floorBlocksExplosions = false;
    bool floorTransparent = false;
    int zMove = ZMOVE_NONE;
    bool shaded = false;
    int verticalSupport = 0;
    int sideSupport = 0;
    int stability = 0;
    /// -1: indestructible.
    int integrity = 0;
    /// -1: cannot be smashed.
    int smashThreshold = 0;
    /// Index in cellCompendium of the type a destroyed cell becomes (an earlier line); -1 none.
    int destroyedCell = -1;
    /// Index in propCompendium of the passable prop left in a destroyed cell; -1 none.
    int rubble = -1;
    bool announceDestruction = false;
    bool silent = false;
    SoundData* footstep = nullptr;
    SoundData* destructionSound = nullptr;
    std::vector<Trait> traits;
    bool blocksSmoke = false;
    bool floorBlocksSmoke = false;
    int blastResistance = 0;
    int ascii = 0;
    int sideAscii = 0;
    bool transparent = false;
};

extern Compendium<CellData> cellCompendium;
/// The type tagged "Empty" (open air); null until the cells' processing step.
extern const CellData* emptyCellRecord;
