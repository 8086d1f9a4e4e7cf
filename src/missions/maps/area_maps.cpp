/*
 * Builds the cell and prop keys of the ARRP map (4 by 4 slots of 15 cells) and the Exodus map (5
 * by 5 slots of 12) from files of ready-made areas. A choose function first gives every slot a
 * type and a facing: the road, for Exodus perhaps a block of four slots, then a weighted draw for
 * the rest. copyAreas then stamps the areas as the file has them, turns them and notes which file
 * line each cell came from. The chosen types are stored in the battle, where the force placement
 * looks them up, so the map must be loaded before the forces.
 */
#include "missions/maps/area_maps.h"

#include <algorithm>
#include <fstream>

#include "data/data_loaders.h"
#include "missions/maps/map_loading.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

// The first two places go with log entries about reading and copying areas, the two Pool ones with
// those of fillSlots.
const char* const kArrpPlace = "BS::loadMapChars_ARRP()";
const char* const kExodusPlace = "BS::loadMapChars_Exodus()";
const char* const kArrpPoolPlace = "BattleScape::loadMapChars_ARRP()";
const char* const kExodusPoolPlace = "BattleScape::loadMapChars_Exodus()";

// One row per area type; the row's index is the type number and also the area's column in the
// file. The least copies are placed without a draw, weight is the share of a roll from 1 to 100,
// and most ends the draws for that type.
struct AreaType {
    int weight, least, most;
    AreaFacingRule facing;
};

// The weights add up to 87, so a roll from 88 to 100 picks nothing and is repeated. Types 4 and 5
// are roads, set only by chooseArrpAreas. Type 0 may appear 20 times, more than the 16 slots, so
// the fill can always finish.
const std::vector<AreaType> kArrpTable = {
    {22, 0, 20, FACING_KEEP}, {8, 0, 2, FACING_RANDOM}, {8, 0, 2, FACING_RANDOM}, {8, 0, 2, FACING_RANDOM},
    {0, 0, 0, FACING_KEEP},   {0, 0, 0, FACING_KEEP},   {8, 0, 1, FACING_RANDOM}, {8, 0, 1, FACING_RANDOM},
    {25, 2, 4, FACING_ROAD},  {0, 1, 1, FACING_KEEP},   {0, 1, 1, FACING_KEEP},   {0, 1, 1, FACING_KEEP},
};

// The weights add up to 100. Types 3 and 4 are roads and 11 to 18 the parts of the two blocks, all
// set by chooseExodusAreas and never drawn. The caps of the other types add up to 30, enough for
// the 20 slots beside the road; lowering them below that would keep fillSlots rolling forever.
const std::vector<AreaType> kExodusTable = {
    {8, 0, 2, FACING_KEEP},       {6, 0, 2, FACING_RANDOM},     {6, 0, 2, FACING_RANDOM},
    {0, 0, 0, FACING_KEEP},       {0, 0, 0, FACING_KEEP},       {14, 0, 5, FACING_ROAD_NEAR},
    {14, 0, 5, FACING_ROAD_NEAR}, {14, 0, 5, FACING_ROAD_NEAR}, {14, 0, 5, FACING_ROAD_NEAR},
    {12, 0, 2, FACING_ROAD_NEAR}, {12, 0, 2, FACING_ROAD_NEAR}, {0, 0, 0, FACING_KEEP},
    {0, 0, 0, FACING_KEEP},       {0, 0, 0, FACING_KEEP},       {0, 0, 0, FACING_KEEP},
    {0, 0, 0, FACING_KEEP},       {0, 0, 0, FACING_KEEP},       {0, 0, 0, FACING_KEEP},
    {0, 0, 0, FACING_KEEP},
};

// The empty marks must lie outside the tables: ARRP's types end at 11 and its mark is 13, those of
// Exodus end at 18 and its mark is 20.
constexpr int kArrpSide = 4, kArrpEmpty = 13, kArrpAreaSize = 15;
constexpr int kExodusSide = 5, kExodusEmpty = 20, kExodusAreaSize = 12;

// Every slot starts empty and facing 180, the direction in which areas are stored, so a slot whose
// facing is never changed is not turned. A road row or column of -1 means there is none.
void startSlots(AreaSlots& slots, int side, int empty) {
    slots.types.create(side, side, empty);
    slots.facings.create(side, side, 180);
    slots.roadRow = slots.roadColumn = -1;
}

/// The least copies of every type, the weighted fill of the slots left, the shuffle and the
/// placing of the pool into the empty slots; false after a FATAL entry.
bool fillSlots(AreaSlots& slots, const std::vector<AreaType>& table, int empty, int slotsLeft,
               const char* place) {
    std::vector<int> pool, counts(table.size(), 0);
    // The least copies take their slots before any roll. For ARRP these are two of type 8 and one
    // each of 9, 10 and 11, which leaves 7 draws with a road and 11 without.
    for (size_t t = 0; t < table.size(); ++t)
        for (int k = 0; k < table[t].least; ++k) {
            pool.push_back(static_cast<int>(t));
            ++counts[t];
            --slotsLeft;
        }
    while (slotsLeft > 0) {
        int d = randomGen.randInt(1, 100);
        // Walks down the rows, taking each weight off the roll. A full type passes its roll on to
        // the next row with room: in ARRP, 25 becomes 3 at type 1, and if that already has its two
        // copies, -5 at type 2, which is taken. A row of weight 0 must therefore have most equal
        // to least, or a passed roll could pick it.
        for (size_t t = 0; t < table.size(); ++t) {
            if (d <= table[t].weight && counts[t] < table[t].most) {
                pool.push_back(static_cast<int>(t));
                ++counts[t];
                --slotsLeft;
                break;
            }
            d -= table[t].weight;
        }
    }
    // The draws stop at exactly 0, so a negative rest means that the least copies alone need more
    // slots than there are.
    if (slotsLeft < 0) {
        logFatal("Added too many areas, remaining = " + intToString(slotsLeft), place);
        return false;
    }
    // The pool starts with the least copies in type order; without the shuffle they would gather
    // in the slots filled last.
    shuffleVector(pool);
    const int side = slots.types.getSizeX();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            // Road and block slots already have their type and are passed over. The number of
            // slots still empty must equal the slotsLeft passed in; the two checks around the pool
            // catch a mismatch in either direction.
            if (slots.types.at(x, y) != empty) continue;
            if (pool.empty()) {
                logFatal("Insufficient areas to fill map", place);
                return false;
            }
            slots.types.at(x, y) = pool.back();
            pool.pop_back();
        }
    if (!pool.empty()) {
        logFatal("Didn't use all chosen map areas", place);
        return false;
    }
    return true;
}

int randomFacing() {
    return randomGen.randInt(0, 3) * 90;
}

// Applies each type's rule from the table. Every slot must hold a real type by now, as the empty
// mark would index past the table, so this runs only after fillSlots has returned true.
void chooseFacings(AreaSlots& slots, const std::vector<AreaType>& table) {
    const int side = slots.types.getSizeX();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            int& facing = slots.facings.at(x, y);
            const int r = slots.roadRow, c = slots.roadColumn;
            switch (table[static_cast<size_t>(slots.types.at(x, y))].facing) {
                case FACING_KEEP:
                    break;
                case FACING_RANDOM:
                    facing = randomFacing();
                    break;
                case FACING_ROAD:
                    // With a road along row r, slots below it turn to 0 and those above keep 180,
                    // so both look at the road. With a column, 90 and 270 do the same. Without a
                    // road only the last row is redrawn, since 180 would look off the map there.
                    if (r >= 0) {
                        if (y > r) facing = 0;
                    } else if (c >= 0) {
                        facing = x < c ? 90 : 270;
                    } else if (y == side - 1) {
                        do facing = randomFacing();
                        while (facing == 180 || (facing == 270 && x == 0) || (facing == 90 && x == side - 1));
                    }
                    break;
                case FACING_ROAD_NEAR:
                    // Only the slots next to the road turn to it. With r = 2, a slot at y 3 gets 0
                    // and one at y 1 keeps 180, while y 0 and y 4 draw until they do not look off
                    // the map. Even a corner slot has two facings left, so the loop ends.
                    if (r >= 0 && (y - r == 1 || r - y == 1)) {
                        if (y > r) facing = 0;
                    } else if (c >= 0 && (x - c == 1 || c - x == 1)) {
                        facing = x < c ? 90 : 270;
                    } else {
                        do facing = randomFacing();
                        while (areaFacesOutward(x, y, facing, side));
                    }
                    break;
            }
        }
}

/// The battle keeps the slot types of its mode; tests that build slots alone have no battle.
BattleScape* battle() {
    return battleScape;
}

std::string arrpAreaPath() {
    return dataFolder + "/maps/arrp.xt";
}

std::string exodusAreaPath() {
    return dataFolder + "/maps/exodus.xt";
}

}  // namespace

// The number of 90-degree turns that bring an area from its stored facing of 180 to the wanted
// one. For other values -1 comes back, which turnAreas reports and the loops that count up to it
// take as no turn.
int quarterTurns(int facing) {
    switch (facing) {
        case 180:
            return 0;
        case 270:
            return 1;
        case 0:
            return 2;
        case 90:
            return 3;
        default:
            return -1;
    }
}

// Each line holds, for every type, n cell keys followed by n prop keys; each level takes n lines.
// For type 3 with n = 15 the cells start at column 90 and the props at 105, and row 4 of level 1
// is lines[19]. Nothing is tested here: the lines must have the number and length that
// readAreaLines ensures.
void stampArea(const std::vector<std::string>& lines, int column, int n, int levels, int x, int y,
               Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    const size_t cellColumn = static_cast<size_t>(2 * n * column),
                 propColumn = cellColumn + static_cast<size_t>(n);
    for (int z = 0; z < levels; ++z)
        for (int w = 0; w < n; ++w) {
            const std::string& line = lines[static_cast<size_t>(z * n + w)];
            for (int k = 0; k < n; ++k) {
                // The cast makes bytes above 127 negative on every platform, whether plain char is
                // signed there or not.
                cellChars.at(n * x + k, n * y + w, z) =
                    static_cast<signed char>(line[cellColumn + static_cast<size_t>(k)]);
                propChars.at(n * x + k, n * y + w, z) =
                    static_cast<signed char>(line[propColumn + static_cast<size_t>(k)]);
            }
        }
}

// Turns each slot's square in place. Cells and props get the same turns, or the props would no
// longer lie on their own cells. A slot with an unknown facing is logged and stays as stamped.
void turnAreas(const Matrix2D<int32_t>& facings, int n, Matrix3D<int>& cellChars, Matrix3D<int>& propChars,
               const char* place) {
    for (int x = 0; x < facings.getSizeX(); ++x)
        for (int y = 0; y < facings.getSizeY(); ++y) {
            const int facing = facings.at(x, y);
            const int turns = quarterTurns(facing);
            if (turns < 0) {
                logError("Unrecognized areaFacing (" + intToString(facing) + ")", place);
                continue;
            }
            for (int turn = 0; turn < turns; ++turn) {
                rotateMatrix3D_90(cellChars, n * x, n * y, n);
                rotateMatrix3D_90(propChars, n * x, n * y, n);
            }
        }
}

void noteAreaLines(const std::string& path, const Matrix2D<int32_t>& facings, int n, int levels,
                   int firstLine, const Matrix3D<int>& cellChars) {
    if (!battle()) return;
    Matrix3D<int32_t> lines(cellChars.getSizeX(), cellChars.getSizeY(), cellChars.getSizeZ(), 0);
    for (int x = 0; x < facings.getSizeX(); ++x)
        for (int y = 0; y < facings.getSizeY(); ++y) {
            if (n * (x + 1) > lines.getSizeX() || n * (y + 1) > lines.getSizeY()) continue;
            for (int z = 0; z < std::min(levels, lines.getSizeZ()); ++z)
                for (int w = 0; w < n; ++w)
                    for (int k = 0; k < n; ++k) lines.at(n * x + k, n * y + w, z) = firstLine + z * n + w;
            for (int turn = 0; turn < quarterTurns(facings.at(x, y)); ++turn)
                rotateMatrix3D_90(lines, n * x, n * y, n);
        }
    // The sizes must be read before the grid is moved into the battle.
    startMapKeySource(path, lines.getSizeX(), lines.getSizeY(), lines.getSizeZ());
    battle()->mapKeyLines = std::move(lines);
}

// Row 0 is the north edge and column 0 the west edge, so a corner slot has two facings that look
// off the map.
bool areaFacesOutward(int slotX, int slotY, int facing, int slotsPerSide) {
    return (slotX == 0 && facing == 270) || (slotY == 0 && facing == 0) ||
           (slotX == slotsPerSide - 1 && facing == 90) || (slotY == slotsPerSide - 1 && facing == 180);
}

// In 80 of 100 maps a road crosses the whole map, as a row of type 4 or a column of type 5 with
// equal chance. It takes 4 of the 16 slots before the rest are filled.
bool chooseArrpAreas(AreaSlots& slots) {
    startSlots(slots, kArrpSide, kArrpEmpty);
    int slotsLeft = kArrpSide * kArrpSide;
    if (randomGen.percent(80)) {
        const int r = randomGen.randInt(0, 3);
        if (randomGen.percent(50)) {
            slots.roadRow = r;
            for (int k = 0; k < kArrpSide; ++k) slots.types.at(k, r) = 4;
        } else {
            slots.roadColumn = r;
            for (int k = 0; k < kArrpSide; ++k) slots.types.at(r, k) = 5;
        }
        slotsLeft -= kArrpSide;
    }
    if (!fillSlots(slots, kArrpTable, kArrpEmpty, slotsLeft, kArrpPoolPlace)) return false;
    chooseFacings(slots, kArrpTable);
    return true;
}

bool chooseExodusAreas(AreaSlots& slots, Pos2D& evacSlot, std::vector<Pos3D>& evacCells, int mapWidth,
                       int mapHeight) {
    startSlots(slots, kExodusSide, kExodusEmpty);
    evacCells.clear();
    const int last = kExodusSide - 1;
    // The road is never on an edge, so there are slots on both sides of it.
    const int r = randomGen.randInt(1, 3);
    const bool alongRow = randomGen.percent(50);
    const bool firstEnd = randomGen.percent(50);
    if (alongRow) {
        slots.roadRow = r;
        for (int k = 0; k < kExodusSide; ++k) slots.types.at(k, r) = 3;
        evacSlot = Pos2D(firstEnd ? 0 : last, r);
        // The evacuation cells are the 12 cells at the road's end on the map's edge. With r = 2, a
        // map 60 wide and the far end chosen, these are x 59 and y 24 to 35 on level 0.
        const int e = evacSlot.x == 0 ? 0 : mapWidth - 1;
        for (int k = kExodusAreaSize * r; k < kExodusAreaSize * (r + 1); ++k) evacCells.emplace_back(e, k, 0);
    } else {
        slots.roadColumn = r;
        for (int k = 0; k < kExodusSide; ++k) slots.types.at(r, k) = 4;
        evacSlot = Pos2D(r, firstEnd ? 0 : last);
        const int e = evacSlot.y == 0 ? 0 : mapHeight - 1;
        for (int k = kExodusAreaSize * r; k < kExodusAreaSize * (r + 1); ++k) evacCells.emplace_back(k, e, 0);
    }
    int slotsLeft = kExodusSide * kExodusSide - kExodusSide;
    if (randomGen.percent(75)) {
        // The corner goes up to 3, so the block's second row and column still fit. If 50 tries
        // find no four empty slots, the map has no block and the table fills those slots too.
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int py = randomGen.randInt(0, 3);
            const int px = randomGen.randInt(0, 3);
            const auto empty = [&](int x, int y) { return slots.types.at(x, y) == kExodusEmpty; };
            if (!empty(px, py) || !empty(px + 1, py) || !empty(px, py + 1) || !empty(px + 1, py + 1))
                continue;
            const int b = randomGen.percent(50) ? 11 : 15;
            Matrix2D<int32_t> block(2, 2);
            block.at(0, 0) = b;
            block.at(1, 0) = b + 1;
            block.at(0, 1) = b + 2;
            block.at(1, 1) = b + 3;
            // The block looks at the road from whichever side it lies on. Its four types must
            // change places by the same turns that turnAreas later gives each single area, or the
            // parts would no longer join.
            const int facing = alongRow ? (py > r ? 0 : 180) : (px < r ? 90 : 270);
            for (int turn = 0; turn < quarterTurns(facing); ++turn) rotateMatrix3D_90(block);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    slots.types.at(px + i, py + j) = block.at(i, j);
                    slots.facings.at(px + i, py + j) = facing;
                }
            slotsLeft -= 4;
            break;
        }
    }
    if (!fillSlots(slots, kExodusTable, kExodusEmpty, slotsLeft, kExodusPoolPlace)) return false;
    chooseFacings(slots, kExodusTable);
    return true;
}

bool readAreaLines(const std::string& path, int n, int count, int levels, std::vector<std::string>& lines,
                   const char* place) {
    std::ifstream file(contentPath(path), std::ios::binary);
    if (!file) {
        logFatal("Unable to open " + path, place);
        return false;
    }
    // For ARRP 2 * 15 * 12 = 360 characters, for Exodus 2 * 12 * 19 = 456. A new table row
    // therefore needs a new column in every line of the file.
    const size_t lineLength = static_cast<size_t>(2 * n * count);
    lines.assign(static_cast<size_t>(levels * n), std::string());
    int lineNumber = 0;
    std::string header;
    if (!readMapLine(file, header, lineNumber)) {
        logFatal(path + " ends before line 1", place);
        return false;
    }
    for (std::string& line : lines) {
        // A short line would be read past its end and a missing one would leave keys unset.
        if (!readMapLine(file, line, lineNumber)) {
            logFatal(path + " ends before line " + intToString(lineNumber + 1), place);
            return false;
        }
        if (line.size() != lineLength) {
            logFatal(path + " line " + intToString(lineNumber) + ": needs " +
                         intToString(static_cast<int>(lineLength)) + " characters, has " +
                         intToString(static_cast<int>(line.size())),
                     place);
            return false;
        }
    }
    return true;
}

// Stamps every type unturned into a small grid of its own. An area beyond the end of names keeps
// its default name.
std::vector<AreaKeys> splitAreas(const std::vector<std::string>& lines, int n, int count, int levels,
                                 const std::vector<std::string>& names) {
    std::vector<AreaKeys> areas(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        AreaKeys& area = areas[static_cast<size_t>(t)];
        area.number = t;
        if (static_cast<size_t>(t) < names.size()) area.name = names[static_cast<size_t>(t)];
        area.side = n;
        area.cells = Matrix3D<int>(n, n, levels, 0);
        area.props = Matrix3D<int>(n, n, levels, 0);
        stampArea(lines, t, n, levels, 0, 0, area.cells, area.props);
    }
    return areas;
}

// The number of levels comes from cellChars, so the file must have at least n lines for each level
// of the map. All slots are stamped before any is turned, and the line numbers are noted with the
// same facings.
bool copyAreas(const std::string& path, int n, int typeCount, const AreaSlots& slots,
               Matrix3D<int>& cellChars, Matrix3D<int>& propChars, const char* place) {
    const int levels = cellChars.getSizeZ();
    std::vector<std::string> lines;
    if (!readAreaLines(path, n, typeCount, levels, lines, place)) return false;
    const int side = slots.types.getSizeX();
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const int t = slots.types.at(i, j);
            // The slot keeps whatever keys the caller's grids held; the other slots are still
            // copied.
            if (t < 0 || t >= typeCount) {
                logError("Area type " + intToString(t) + " has no area", place);
                continue;
            }
            stampArea(lines, t, n, levels, i, j, cellChars, propChars);
        }
    turnAreas(slots.facings, n, cellChars, propChars, place);
    noteAreaLines(path, slots.facings, n, levels, 2, cellChars);
    return true;
}

bool loadMapCharsArrp(Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    AreaSlots slots;
    if (!chooseArrpAreas(slots)) return false;
    // arrpCorner later searches these types for the landing, supply and stock slots.
    if (BattleScape* b = battle()) b->spawnTerrain = slots.types;
    if (!findGroundAndEarth("Dirt", "Earth", kArrpPlace)) return false;
    return copyAreas(arrpAreaPath(), kArrpAreaSize, static_cast<int>(kArrpTable.size()), slots, cellChars,
                     propChars, kArrpPlace);
}

bool loadMapCharsExodus(Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    AreaSlots slots;
    Pos2D evacSlot;
    std::vector<Pos3D> evacCells;
    if (!chooseExodusAreas(slots, evacSlot, evacCells, cellChars.getSizeX(), cellChars.getSizeY()))
        return false;
    if (BattleScape* b = battle()) {
        b->exodusAreaTypes = slots.types;
        b->exodusEvacArea = evacSlot;
        // The cells are added to those already in the list, while the two values above are
        // replaced.
        b->exodusEvacCells.insert(b->exodusEvacCells.end(), evacCells.begin(), evacCells.end());
    }
    if (!findGroundAndEarth("Concrete", "Earth", kExodusPlace)) return false;
    return copyAreas(exodusAreaPath(), kExodusAreaSize, static_cast<int>(kExodusTable.size()), slots,
                     cellChars, propChars, kExodusPlace);
}

namespace {

// Every area of one area file, whether a layout places it or not.
bool readAllAreas(const std::string& file, int n, int count, const char* place, int levels, std::string& path,
                  std::vector<AreaKeys>& areas) {
    // Set before reading, so the caller knows the path even when the reading fails.
    path = file;
    std::vector<std::string> lines;
    if (!readAreaLines(path, n, count, levels, lines, place)) return false;
    areas = splitAreas(lines, n, count, levels, {});
    return true;
}

}  // namespace

bool readArrpAreas(int levels, std::string& path, std::vector<AreaKeys>& areas) {
    return readAllAreas(arrpAreaPath(), kArrpAreaSize, static_cast<int>(kArrpTable.size()), kArrpPlace,
                        levels, path, areas);
}

bool readExodusAreas(int levels, std::string& path, std::vector<AreaKeys>& areas) {
    return readAllAreas(exodusAreaPath(), kExodusAreaSize, static_cast<int>(kExodusTable.size()),
                        kExodusPlace, levels, path, areas);
}
