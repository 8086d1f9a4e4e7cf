#pragma once
// The Cataclysm map: the area file read into cataclysmAreas, the 6 x 6 slot grid laid out (roads,
// forced phases, 3 x 3 and 2 x 2 blocks, required pairs and single slots, a weighted random
// fill, a backup fill, facings) with the placement operations of each area size, and the
// blueprint of every slot stamped into the key grids and turned to the slot's facing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/grid.h"

struct AreaKeys;

constexpr int kCataclysmGrid = 6;
constexpr int32_t kEmptyAreaSlot = 999999;
/// Codes 0 to 6 are the road pieces.
constexpr int kRoadPieceCount = 7;

/// Which step of the layout placed an area.
enum CataclysmPlacedBy {
    PLACED_BY_PHASE,
    PLACED_BY_3X3,
    PLACED_BY_2X2,
    PLACED_BY_REQUIRED,
    PLACED_BY_RANDOM,
    PLACED_BY_BACKUP
};

/// One area the layout placed, in order: the slot (or north-west slot of the block) its rules
/// were tested at and the size of that test (no test for a backup).
struct CataclysmPlacement {
    int area = 0, x = 0, y = 0, size = 1;
    CataclysmPlacedBy by = PLACED_BY_RANDOM;
};

/// The slot grid being laid out and the working state of the layout.
struct CataclysmMap {
    /// Codes (area ids) per slot, kEmptyAreaSlot while empty.
    Matrix2D<int32_t> slots;
    /// Facings in degrees per slot, -1 while not chosen.
    Matrix2D<int32_t> rotations;
    /// The road chances that succeeded (1 to 3), not always the number of roads.
    int roadCount = 0;
    std::vector<int> roadRows, roadColumns;
    std::vector<int> placedCounts;
    std::vector<int> excluded;
    int placed2X1W = 0, placed2X1S = 0;
    std::vector<CataclysmPlacement> placements;
};

/// Reads the area file into cataclysmAreas; false after a FATAL entry.
bool loadCataclysmAreas(const std::string& path);

/// Lays out the whole grid with the scenario's chances; false after a FATAL entry.
bool layOutCataclysmMap(CataclysmMap& map, const std::array<int32_t, 3>& roadChances,
                        const std::array<int32_t, 5>& chances3X3);
/// The empty grid, then the roads and their junction codes.
void startCataclysmMap(CataclysmMap& map);
void layCataclysmRoads(CataclysmMap& map, const std::array<int32_t, 3>& roadChances);

/// Copies every slot's blueprint into both key grids, then turns it to the slot's facing;
/// false after a FATAL entry (a missing or short file, a line shorter than the areas need).
bool stampCataclysmBlueprints(const std::string& path, const CataclysmMap& map, Matrix3D<int>& cellChars,
                              Matrix3D<int>& propChars);

/// The whole Cataclysm map: ground and earth, area file, layout, blueprints; the battle keeps the
/// two area grids.
bool loadMapCharsCataclysm(Matrix3D<int>& cellChars, Matrix3D<int>& propChars);

/// Every area's blueprint, named by its tag, read as the map reads them (the area file first, into
/// cataclysmAreas) on the map's levels; the blueprint file's path is set. False after a FATAL entry.
bool readCataclysmBlueprints(int levels, std::string& path, std::vector<AreaKeys>& areas);

// The placement operations and the slot tests they share.

/// A border slot of the n x n block at (x, y) holds a road piece.
bool cataclysmTestBorderSlots(const CataclysmMap& map, int x, int y, int n);
bool cataclysmIsCornerSlot(int x, int y, int n);
bool cataclysmIsEdgeSlot(int x, int y, int n);
bool cataclysmHasCoreNeighbour(const CataclysmMap& map, const std::string& group, int x, int y, int n);
bool cataclysmHasRepelledNeighbour(const CataclysmMap& map, const std::string& group,
                                   const std::vector<std::string>& repels, int x, int y, int n);
/// The placement rules of an area at the n x n block (for a pair, its first slot with n = 1).
bool cataclysmFits(const CataclysmMap& map, int area, int x, int y, int n);
/// Every other area sharing an exclusion tag with the placed one joins the excluded list and
/// leaves the pool, when one is given.
void cataclysmExcludeByTags(int area, std::vector<int>& excluded, std::vector<int>* pool);
bool cataclysmFindAndPlace3X3(CataclysmMap& map, int area);
bool cataclysmFindAndPlace2X2(CataclysmMap& map, int area);
bool cataclysmFindAndPlace2X1(CataclysmMap& map, int area);
bool cataclysmFindAndPlace1X1(CataclysmMap& map, int area);
/// The facings (degrees) a one-slot part of the area may take at the slot.
void cataclysmGetFacings(const CataclysmMap& map, int area, int x, int y, std::vector<int>& facings);
