/*
 * Chooses where each Cataclysm area goes on the 6 x 6 slot grid and which way it may face. The
 * placing functions collect the slots that pass cataclysmFits, draw one at random and only then
 * write to the map, so a false return leaves it unchanged. Roads have to be laid first, because
 * the road rules and road facings read their codes from the same grid. Blocks and pairs get their
 * facing when placed, while a single slot gets only its code. Updating placedCounts and the
 * excluded list is left to the caller.
 */
#include <algorithm>

#include "missions/maps/cataclysm_layout.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"

namespace {

// A code is an index into cataclysmAreas. Codes out of range and null entries give null, so a
// slot's raw content can be passed in; kEmptyAreaSlot finds no record while the list is shorter
// than that number.
const CataclysmArea* areaRecord(int code) {
    if (code < 0 || static_cast<size_t>(code) >= cataclysmAreas.size()) return nullptr;
    return cataclysmAreas[static_cast<size_t>(code)].get();
}

bool slotOnGrid(int x, int y) {
    return x >= 0 && y >= 0 && x < kCataclysmGrid && y < kCataclysmGrid;
}

bool slotEmpty(const CataclysmMap& map, int x, int y) {
    return map.slots.at(x, y) == kEmptyAreaSlot;
}

bool roadPieceAt(const CataclysmMap& map, int x, int y) {
    const int code = map.slots.at(x, y);
    return code != kEmptyAreaSlot && code < kRoadPieceCount;
}

/// The slots around the n x n block that the neighbour tests look at; a 3 x 3 block leaves out
/// the third slot along each side.
std::vector<Pos2D> borderSlots(int x, int y, int n) {
    std::vector<Pos2D> out;
    const int last = kCataclysmGrid - n;
    const int along = n == 1 ? 1 : 2;
    for (int k = 0; k < along; ++k) {
        if (x > 0) out.emplace_back(x - 1, y + k);
        if (y > 0) out.emplace_back(x + k, y - 1);
        if (x != last) out.emplace_back(x + n, y + k);
        if (y != last) out.emplace_back(x + k, y + n);
    }
    return out;
}

/// Distance to a road in each direction (north, east, south, west), 6 when none: the first row or
/// column looked at is 1. North and west stop at 1, east and south at 5; a block looks along its
/// first two columns or rows.
std::array<int, 4> roadDistances(const CataclysmMap& map, int x, int y, int n) {
    // No loop can reach 6, so a direction without a road loses to one that has a road, and with no
    // road found all four tie.
    std::array<int, 4> d = {6, 6, 6, 6};
    const int along = n == 1 ? 1 : 2;
    const auto rowHasRoad = [&](int row) {
        for (int k = 0; k < along; ++k)
            if (roadPieceAt(map, x + k, row)) return true;
        return false;
    };
    const auto columnHasRoad = [&](int column) {
        for (int k = 0; k < along; ++k)
            if (roadPieceAt(map, column, y + k)) return true;
        return false;
    };
    // From y = 3 this tests rows 2 and 1 at distances 1 and 2; a road in row 0 leaves the value at
    // 6.
    for (int row = y - 1, dist = 1; row >= 1; --row, ++dist)
        if (rowHasRoad(row)) {
            d[0] = dist;
            break;
        }
    for (int column = x + n, dist = 1; column <= 5; ++column, ++dist)
        if (columnHasRoad(column)) {
            d[1] = dist;
            break;
        }
    for (int row = y + n, dist = 1; row <= 5; ++row, ++dist)
        if (rowHasRoad(row)) {
            d[2] = dist;
            break;
        }
    for (int column = x - 1, dist = 1; column >= 1; --column, ++dist)
        if (columnHasRoad(column)) {
            d[3] = dist;
            break;
        }
    return d;
}

/// The directions holding the smallest (or the largest) value.
std::vector<int> bestDirections(const std::array<int, 4>& values, bool smallest) {
    // Ties are all kept for the later draw: {6, 2, 6, 2} with smallest set gives directions 1 and
    // 3, east and west.
    const int best = smallest ? *std::min_element(values.begin(), values.end())
                              : *std::max_element(values.begin(), values.end());
    std::vector<int> out;
    for (int k = 0; k < 4; ++k)
        if (values[static_cast<size_t>(k)] == best) out.push_back(k);
    return out;
}

/// Room towards each side of the grid, counted from the slot (the north-west one of a block).
std::array<int, 4> centerValues(int x, int y) {
    // The largest value points to the larger part of the grid: slot (1, 4) gives {4, 4, 1, 1}, so
    // north and east are chosen.
    return {y, 5 - x, 5 - y, x};
}

/// Directions a block may face, by the area's rotation type; false after a FATAL entry.
bool blockDirections(const CataclysmMap& map, const CataclysmArea& area, int x, int y, int n,
                     const char* place, std::vector<int>& out) {
    switch (area.rotationType) {
        case ROTATE_NONE:
            out = {2};
            return true;
        case ROTATE_ROAD:
            if (map.roadCount != 0) {
                out = bestDirections(roadDistances(map, x, y, n), true);
                return true;
            }
            [[fallthrough]];
        case ROTATE_RANDOM:
            out = {0, 1, 2, 3};
            return true;
        case ROTATE_CENTER:
            out = bestDirections(centerValues(x, y), false);
            return true;
        case ROTATE_CORE:
            logFatal("CORE rotation not allowed", place);
            return false;
        default:
            // A block with no facing to draw from is left as it is stored, like a one-slot
            // "ERROR" area.
            out = {2};
            return true;
    }
}

constexpr int kDirectionFacing[4] = {0, 90, 180, 270};
// Quarter turns from the stored layout, which faces south: west takes one, north two and east
// three. This must stay in step with kDirectionFacing, or codes and slot facings would disagree.
constexpr int kDirectionTurns[4] = {2, 3, 0, 1};

// The parts take the n * n consecutive codes from id, but the rules come from the record of id
// alone. Each check that can fail precedes the first write, so no block is left half placed.
bool placeBlock(CataclysmMap& map, int id, int n, const char* place) {
    const CataclysmArea* area = areaRecord(id);
    if (!area) return false;
    std::vector<Pos2D> candidates;
    for (int x = 0; x <= kCataclysmGrid - n; ++x)
        for (int y = 0; y <= kCataclysmGrid - n; ++y)
            if (cataclysmFits(map, id, x, y, n)) candidates.emplace_back(x, y);
    if (candidates.empty()) {
        logNotice(std::string("No validLocs for ") + (n == 3 ? "3X3" : "2X2"), place);
        return false;
    }
    const Pos2D p = randomElement(candidates);
    Matrix2D<int32_t> block(n, n);
    // Codes run west to east, starting with the south row: for n = 3 the north row gets id + 6 to
    // id + 8 and the south row id to id + 2, so id starts in the south-west corner.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) block.at(a, b) = id + (n - 1 - b) * n + a;
    std::vector<int> directions;
    if (!blockDirections(map, *area, p.x, p.y, n, place, directions)) return false;
    const int k = randomElement(directions);
    if (k < 0 || k > 3) {
        logFatal("WTF", place);
        return false;
    }
    // The turns move the codes between slots, and the facing stored below turns each slot's own
    // blueprint; the block only fits together when both are applied.
    for (int turn = 0; turn < kDirectionTurns[k]; ++turn) rotateMatrix3D_90(block);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            map.slots.at(p.x + a, p.y + b) = block.at(a, b);
            map.rotations.at(p.x + a, p.y + b) = kDirectionFacing[k];
        }
    map.placements.push_back({id, p.x, p.y, n, PLACED_BY_RANDOM});
    return true;
}

}  // namespace

bool cataclysmTestBorderSlots(const CataclysmMap& map, int x, int y, int n) {
    for (const Pos2D& s : borderSlots(x, y, n))
        if (roadPieceAt(map, s.x, s.y)) return true;
    return false;
}

bool cataclysmIsCornerSlot(int x, int y, int n) {
    const int last = kCataclysmGrid - n;
    return (x == 0 || x == last) && (y == 0 || y == last);
}

bool cataclysmIsEdgeSlot(int x, int y, int n) {
    const int last = kCataclysmGrid - n;
    return x == 0 || x == last || y == 0 || y == last;
}

bool cataclysmHasCoreNeighbour(const CataclysmMap& map, const std::string& group, int x, int y, int n) {
    for (const Pos2D& s : borderSlots(x, y, n))
        if (const CataclysmArea* a = areaRecord(map.slots.at(s.x, s.y)); a && a->isCoreOf(group)) return true;
    return false;
}

// Repulsion counts in both directions: the neighbour may repel this group, or repels may name the
// neighbour's group. One such neighbour is enough.
bool cataclysmHasRepelledNeighbour(const CataclysmMap& map, const std::string& group,
                                   const std::vector<std::string>& repels, int x, int y, int n) {
    for (const Pos2D& s : borderSlots(x, y, n)) {
        const CataclysmArea* a = areaRecord(map.slots.at(s.x, s.y));
        if (!a) continue;
        if (a->repelsGroup(group) || std::find(repels.begin(), repels.end(), a->group) != repels.end())
            return true;
    }
    return false;
}

bool cataclysmFits(const CataclysmMap& map, int id, int x, int y, int n) {
    const CataclysmArea* area = areaRecord(id);
    if (!area) return false;
    // This has to pass before the neighbour tests, because borderSlots assumes that the block lies
    // on the grid.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (!slotOnGrid(x + a, y + b) || !slotEmpty(map, x + a, y + b)) return false;
    // needsRoad is waived when no road was counted; otherwise such an area could find no place on
    // a map without roads.
    if (map.roadCount != 0 && area->needsRoad && !cataclysmTestBorderSlots(map, x, y, n)) return false;
    // These preferences are strict rules, not weights: PREFER_ALWAYS demands a corner, and a value
    // other than that or PREFER_NONE demands a slot that is not one.
    if (area->cornerPreference != PREFER_NONE &&
        cataclysmIsCornerSlot(x, y, n) != (area->cornerPreference == PREFER_ALWAYS))
        return false;
    if (area->edgePreference != PREFER_NONE &&
        cataclysmIsEdgeSlot(x, y, n) != (area->edgePreference == PREFER_ALWAYS))
        return false;
    if (area->group.empty()) return true;
    // A core may start its group without a neighbour, while other members need a core beside them,
    // so the core has to be placed before them.
    if (!area->isGroupCore && !cataclysmHasCoreNeighbour(map, area->group, x, y, n)) return false;
    return !cataclysmHasRepelledNeighbour(map, area->group, area->repels, x, y, n);
}

// The placed area is skipped by its id, so it stays in the pool if it was there. An id enters
// excluded only once, while every copy of it is dropped from the pool.
void cataclysmExcludeByTags(int id, std::vector<int>& excluded, std::vector<int>* pool) {
    const CataclysmArea* placed = areaRecord(id);
    if (!placed || placed->exclusionTags.empty()) return;
    for (const auto& other : cataclysmAreas) {
        if (!other || other->id == id || !other->hasAnyOf(placed->exclusionTags)) continue;
        if (std::find(excluded.begin(), excluded.end(), other->id) == excluded.end())
            excluded.push_back(other->id);
        if (pool) pool->erase(std::remove(pool->begin(), pool->end(), other->id), pool->end());
    }
}

bool cataclysmFindAndPlace3X3(CataclysmMap& map, int id) {
    return placeBlock(map, id, 3, "BS::cataclysmFindAndPlace3X3()");
}

bool cataclysmFindAndPlace2X2(CataclysmMap& map, int id) {
    return placeBlock(map, id, 2, "BS::cataclysmFindAndPlace2X2()");
}

// An empty result means no facing is available: a missing record, ROTATE_ERROR, or CORE on an area
// that is not 1X1. Callers have to handle that before drawing from the list.
void cataclysmGetFacings(const CataclysmMap& map, int id, int x, int y, std::vector<int>& facings) {
    const char* const place = "BS::cataclysmGetFacings()";
    facings.clear();
    const CataclysmArea* area = areaRecord(id);
    if (!area) return;
    const auto fromDirections = [&](const std::vector<int>& directions) {
        for (int k : directions) facings.push_back(k * 90);
    };
    switch (area->rotationType) {
        case ROTATE_NONE:
            facings = {180};
            return;
        case ROTATE_ERROR:
            return;
        case ROTATE_ROAD:
            if (map.roadCount != 0) {
                fromDirections(bestDirections(roadDistances(map, x, y, 1), true));
                return;
            }
            [[fallthrough]];
        case ROTATE_RANDOM:
            facings = {0, 90, 180, 270};
            return;
        case ROTATE_CENTER:
            fromDirections(bestDirections(centerValues(x, y), false));
            return;
        case ROTATE_CORE: {
            if (area->sizeType != AREA_1X1) {
                logFatal("CORE rotation not allowed for any but 1X1 areas", place);
                return;
            }
            // Each side is paired with the facing that looks at it, so the area turns towards its
            // core: a core to the west gives 270. Cores on two sides offer both facings.
            const struct {
                int dx, dy, facing;
            } sides[] = {{-1, 0, 270}, {0, -1, 0}, {1, 0, 90}, {0, 1, 180}};
            for (const auto& side : sides) {
                const int sx = x + side.dx, sy = y + side.dy;
                if (!slotOnGrid(sx, sy)) continue;
                if (const CataclysmArea* n = areaRecord(map.slots.at(sx, sy)); n && n->isCoreOf(area->group))
                    facings.push_back(side.facing);
            }
            if (facings.empty()) {
                logError("No valid CORE facings, rotating randomly", place);
                facings = {0, 90, 180, 270};
            }
            return;
        }
        default:
            return;
    }
}

namespace {

/// Where the second part of a pair lies from its first, per facing 0, 90, 180, 270: a west part
/// has its east part beside it as stored, a south part its north part.
const Pos2D kPairSecondSlot[2][4] = {
    {{-1, 0}, {0, -1}, {1, 0}, {0, 1}},
    {{0, 1}, {-1, 0}, {0, -1}, {1, 0}},
};

}  // namespace

// The pair takes the codes id and id + 1, so id must be its first part. Each first slot and facing
// with room for the second part is one candidate, which means a slot with several usable facings
// is entered several times in the draw.
bool cataclysmFindAndPlace2X1(CataclysmMap& map, int id) {
    const char* const place = "BS::cataclysmFindAndPlace2X1()";
    const CataclysmArea* area = areaRecord(id);
    if (!area) return false;
    if (area->sizeType != AREA_2X1_W && area->sizeType != AREA_2X1_S) {
        logError("unknown 2X1 size type: " + intToString(area->sizeType), place);
        return false;
    }
    struct Candidate {
        int x, y, facing, sx, sy;
    };
    std::vector<Candidate> candidates;
    std::vector<int> facings;
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y) {
            if (!cataclysmFits(map, id, x, y, 1)) continue;
            cataclysmGetFacings(map, id, x, y, facings);
            for (int facing : facings) {
                if (facing < 0 || facing > 270 || facing % 90 != 0) continue;
                // For a west part at (2, 3) facing 90 the offset is (0, -1), so the second part
                // goes to (2, 2).
                const Pos2D& offset = kPairSecondSlot[area->sizeType == AREA_2X1_W ? 0 : 1][facing / 90];
                const int sx = x + offset.x, sy = y + offset.y;
                // The second slot only has to be on the grid and empty; the road, corner, edge and
                // group rules were tested at the first slot alone.
                if (slotOnGrid(sx, sy) && slotEmpty(map, sx, sy))
                    candidates.push_back({x, y, facing, sx, sy});
            }
        }
    if (candidates.empty()) {
        logNotice("All validLocs for 2X1 were invalidated", place);
        return false;
    }
    const Candidate& c = candidates[static_cast<size_t>(randomIndex(candidates))];
    map.slots.at(c.x, c.y) = id;
    map.rotations.at(c.x, c.y) = c.facing;
    map.slots.at(c.sx, c.sy) = id + 1;
    map.rotations.at(c.sx, c.sy) = c.facing;
    map.placements.push_back({id, c.x, c.y, 1, PLACED_BY_RANDOM});
    return true;
}

bool cataclysmFindAndPlace1X1(CataclysmMap& map, int id) {
    std::vector<Pos2D> candidates;
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y)
            if (cataclysmFits(map, id, x, y, 1)) candidates.emplace_back(x, y);
    if (candidates.empty()) {
        logWarning("All validLocs for 1X1 were invalidated", "BS::cataclysmFindAndPlace1X1()");
        return false;
    }
    const Pos2D p = candidates[static_cast<size_t>(randomIndex(candidates))];
    // rotations keeps its old value here, so the facing must still be chosen before the slot's
    // blueprint is turned.
    map.slots.at(p.x, p.y) = id;
    map.placements.push_back({id, p.x, p.y, 1, PLACED_BY_RANDOM});
    return true;
}
