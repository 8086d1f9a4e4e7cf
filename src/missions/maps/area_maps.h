#pragma once
// The maps of the area modes: a grid of square slots, each given an area type from the mode's
// table (a road across the map, the required areas, a weighted fill) and a facing, then each
// type's cells copied from the mode's area file and turned to the slot's facing.

#include <string>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/points.h"

/// How a slot of an area type chooses its facing.
enum AreaFacingRule { FACING_KEEP = 0, FACING_RANDOM = 1, FACING_ROAD = 2, FACING_ROAD_NEAR = 3 };

/// The slot grid of one map: area type and facing (compass degrees) per slot.
struct AreaSlots {
    Matrix2D<int32_t> types;
    Matrix2D<int32_t> facings;
    int roadRow = -1, roadColumn = -1;
};

/// True when the slot lies on an edge of the grid and the facing points out of the map there.
bool areaFacesOutward(int slotX, int slotY, int facing, int slotsPerSide);

/// Draws the ARRP slot grid (4 x 4 types 0-11 and their facings); false after a FATAL entry.
bool chooseArrpAreas(AreaSlots& slots);
/// Draws the Exodus slot grid (5 x 5 types 0-18 and their facings) and the evacuation end of
/// the road with its 12 ground cells on a map of the given size; false after a FATAL entry.
bool chooseExodusAreas(AreaSlots& slots, Pos2D& evacSlot, std::vector<Pos3D>& evacCells, int mapWidth,
                       int mapHeight);

/// One area of an area file as the map reads it, drawn facing 180, whether a layout places it or
/// not: both key grids (side x side x levels) and where each key stands in the file.
struct AreaKeys {
    /// The area's number (its type, or its code in the Cataclysm) and, where the file's areas
    /// have names, its name.
    int number = 0;
    std::string name;
    int side = 0;
    Matrix3D<int> cells, props;

    /// The file's line (from 1) of level z, row w of the area, and the column (from 1) of the
    /// cell and the prop key k of that row.
    int line(int z, int w) const { return 2 + z * side + w; }
    int cellColumn(int k) const { return 2 * side * number + k + 1; }
    int propColumn(int k) const { return 2 * side * number + side + k + 1; }
};

/// The heading and the lines of an area file of `count` areas of side n on `levels` levels (each
/// area's n cell keys, then its n prop keys, side by side on every line). False after a FATAL
/// entry: a file that cannot be opened, a line of another length than the areas need, or a file
/// that ends before its last row.
bool readAreaLines(const std::string& path, int n, int count, int levels, std::vector<std::string>& lines,
                   const char* place);
/// Every area of lines read so, each into its own grids; `names` gives the areas' names (or none).
std::vector<AreaKeys> splitAreas(const std::vector<std::string>& lines, int n, int count, int levels,
                                 const std::vector<std::string>& names);

/// Copies each slot's area (side n, types side by side in each line of the file) into both key
/// grids, then turns it to the slot's facing. False after a FATAL entry (see readAreaLines).
bool copyAreas(const std::string& path, int n, int typeCount, const AreaSlots& slots,
               Matrix3D<int>& cellChars, Matrix3D<int>& propChars, const char* place);

/// Quarter turns (counter-clockwise) that bring an area drawn facing 180 to the facing; -1 for a
/// facing that is not a multiple of 90 in 0-270.
int quarterTurns(int facing);
/// Copies the blueprint of one area (its n x n block at `column` of each line: cells, then props
/// n characters further on; n lines per level) into slot (x, y) of both key grids.
void stampArea(const std::vector<std::string>& lines, int column, int n, int levels, int x, int y,
               Matrix3D<int>& cellChars, Matrix3D<int>& propChars);
/// Notes in the battle's key-source record the line of `path` each key of every slot came from: level
/// z, row w of an area stands on line firstLine + z * n + w before the slot's turn to its facing.
void noteAreaLines(const std::string& path, const Matrix2D<int32_t>& facings, int n, int levels,
                   int firstLine, const Matrix3D<int>& cellChars);
/// Turns every slot's block of both key grids to the slot's facing; an unknown facing is logged
/// at `place` and the slot left as drawn.
void turnAreas(const Matrix2D<int32_t>& facings, int n, Matrix3D<int>& cellChars, Matrix3D<int>& propChars,
               const char* place);

/// The whole ARRP or Exodus map: slots, ground and earth, areas; the battle keeps the slot types
/// (and the evacuation of Exodus).
bool loadMapCharsArrp(Matrix3D<int>& cellChars, Matrix3D<int>& propChars);
bool loadMapCharsExodus(Matrix3D<int>& cellChars, Matrix3D<int>& propChars);

/// Every area of the ARRP's or Exodus's area file, read as their maps read it, on the map's
/// levels; the file's path is set. False after a FATAL entry.
bool readArrpAreas(int levels, std::string& path, std::vector<AreaKeys>& areas);
bool readExodusAreas(int levels, std::string& path, std::vector<AreaKeys>& areas);
