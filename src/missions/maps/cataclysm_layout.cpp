// The layout of the Cataclysm slot grid, step by step: roads and their junctions, the forced
// phases, the 3 x 3 and 2 x 2 blocks, the required pairs and single slots, the weighted random
// fill, the backup fill and the facings of the slots not yet turned.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "battlescape/scenario_settings.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/maps/map_loading.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

// The same text as kStampPlace in cataclysm_areas.cpp, so log entries from the layout and from the
// stamping carry one place.
const char* const kLayoutPlace = "BS::loadMapChars_Cataclysm()";
// Limits on rounds. The first holds for each call of placeRequired, so pairs and single slots get
// 500 rounds apiece; the second covers one whole randomFill.
constexpr int kRequiredTries = 500, kRandomTries = 3000;

// An area's id is its index in cataclysmAreas, set by the loader as it appends. There is no range
// check, so the id has to come from a loaded record and not from an empty slot.
const CataclysmArea& record(int id) {
    return *cataclysmAreas[static_cast<size_t>(id)];
}

bool isExcluded(const CataclysmMap& map, int id) {
    return std::find(map.excluded.begin(), map.excluded.end(), id) != map.excluded.end();
}

bool anySlotEmpty(const CataclysmMap& map) {
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y)
            if (map.slots.at(x, y) == kEmptyAreaSlot) return true;
    return false;
}

/// Road along row r from x = from to to (code 1), or along column c (code 0).
void roadRow(CataclysmMap& map, int r, int from = 0, int to = kCataclysmGrid - 1) {
    // A road that covers just part of the grid is recorded too, since later roads read this list
    // to keep their distance.
    map.roadRows.push_back(r);
    for (int x = from; x <= to; ++x) map.slots.at(x, r) = 1;
}

// Writes the slots only and leaves their rotations at -1, as roadRow does; chooseOpenFacings turns
// road slots at the end.
void roadColumn(CataclysmMap& map, int c, int from = 0, int to = kCataclysmGrid - 1) {
    map.roadColumns.push_back(c);
    for (int y = from; y <= to; ++y) map.slots.at(c, y) = 0;
}

/// A row or column from 1 to 4 at least two away from the one there is.
int awayFrom(int taken) {
    // For a taken value of 1 to 4 the loop can end: 1 leaves 3 or 4, 2 leaves 4, 3 leaves 1, 4
    // leaves 1 or 2. The gap keeps parallel roads from touching, which layJunctions would take for
    // arms of a junction.
    int r = 0;
    do r = randomGen.randInt(1, 4);
    while (std::abs(r - taken) < 2);
    return r;
}

// Replaces the straight code where roads meet. It takes every filled slot for road, so it has to
// run after the last road and before any area is placed. Roads lie on rows and columns 1 to 4, so
// crossings can occur only there, and the neighbour lookups stay inside the grid.
void layJunctions(CataclysmMap& map) {
    for (int x = 1; x <= 4; ++x)
        for (int y = 1; y <= 4; ++y) {
            if (map.slots.at(x, y) == kEmptyAreaSlot) continue;
            const auto arm = [&](int dx, int dy) { return map.slots.at(x + dx, y + dy) != kEmptyAreaSlot; };
            const bool n = arm(0, -1), e = arm(1, 0), s = arm(0, 1), w = arm(-1, 0);
            // Rewriting in place does not disturb the slots still to come, because they ask only
            // whether a neighbour is empty. With a full column 3 and a row 2 from x = 0 to 3, slot
            // (3, 2) has north, south and west arms and gets code 4. A slot with two opposite arms
            // keeps its 0 or 1.
            int32_t& code = map.slots.at(x, y);
            if (n && e && s && w)
                code = 6;
            else if (n && e && s)
                code = 2;
            else if (e && s && w)
                code = 3;
            else if (n && s && w)
                code = 4;
            else if (n && e && w)
                code = 5;
        }
}

/// A draw over weights: the first entry after whose weight d falls below 1, or -1 when the total
/// is below 1 (no draw) or d passes every entry.
/// Totals and the running draw are 64-bit: negative weights raise d as it goes.
template <typename Weight>
int drawByWeight(const std::vector<int>& ids, int64_t total, Weight&& weightOf) {
    // The result is an index into ids, not an area id. Callers must treat -1 as nothing drawn
    // before they index with it.
    if (total < 1) return -1;
    int64_t d = randomGen.randInt(1, static_cast<float>(total));
    for (size_t i = 0; i < ids.size(); ++i) {
        // With weights 3, 0, 2 and a draw of 4, d goes 1, 1, -1 and index 2 is returned. An entry
        // of weight 0 or less cannot be chosen, since d is at least 1 before it and does not fall.
        d -= weightOf(ids[i]);
        if (d < 1) return static_cast<int>(i);
    }
    return -1;
}

// Marks the newest placement, so it has to follow a successful placement before another record is
// appended.
void recordPlacedBy(CataclysmMap& map, CataclysmPlacedBy by) {
    if (!map.placements.empty()) map.placements.back().by = by;
}

/// Places an area by its size; false when it found no place. `fatalPhase` is the forced phase
/// placing it (an "ATTACH" part cannot be placed there).
bool placeBySize(CataclysmMap& map, int id, int phase, bool& fatal) {
    switch (record(id).sizeType) {
        case AREA_1X1:
            return cataclysmFindAndPlace1X1(map, id);
        case AREA_2X1_W:
        case AREA_2X1_S:
            return cataclysmFindAndPlace2X1(map, id);
        case AREA_2X2_SW:
            return cataclysmFindAndPlace2X2(map, id);
        case AREA_3X3_SW:
            return cataclysmFindAndPlace3X3(map, id);
        default:
            logFatal("Unknown area size for force phase " + intToString(phase), kLayoutPlace);
            // Set here and not cleared on the other paths, so the caller passes it in as false. It
            // separates a bad record, which ends the layout, from an area that merely found no
            // room.
            fatal = true;
            return false;
    }
}

// Runs the phases in ascending order and places at most one area in each. A phase without
// candidates, or whose candidates find no room, is logged and passed over; false comes only from a
// size that cannot be placed. Phase 0 means not forced, so counting starts at 1.
bool forcedPhases(CataclysmMap& map) {
    int lastPhase = 0;
    for (const auto& a : cataclysmAreas) lastPhase = std::max(lastPhase, a->forcePhase);
    for (int phase = 1; phase <= lastPhase; ++phase) {
        const std::string n = intToString(phase);
        std::vector<int> candidates;
        int64_t total = 0;
        for (const auto& a : cataclysmAreas)
            if (a->forcePhase == phase && !isExcluded(map, a->id)) {
                candidates.push_back(a->id);
                total += a->weight;
            }
        if (candidates.empty()) {
            logNotice("Skipping force phase " + n + " (no matching areas)", kLayoutPlace);
            continue;
        }
        // The total stays as it was: a redraw after a failed candidate may pass every one left.
        while (!candidates.empty()) {
            // With weights 3 and 1 the total is 4. If the first area fails, the next draw is still
            // from 1 to 4 over the remaining weight 1, so 2, 3 or 4 gives -1 and ends the phase.
            const int chosen = drawByWeight(candidates, total, [](int id) { return record(id).weight; });
            if (chosen < 0) {
                logError("Quitting force phase " + n + " (randomization problem)", kLayoutPlace);
                logError("Skipping force phase " + n + " (unable to place any areas)", kLayoutPlace);
                break;
            }
            const int id = candidates[static_cast<size_t>(chosen)];
            bool fatal = false;
            if (placeBySize(map, id, phase, fatal)) {
                recordPlacedBy(map, PLACED_BY_PHASE);
                ++map.placedCounts[static_cast<size_t>(id)];
                cataclysmExcludeByTags(id, map.excluded, &candidates);
                break;
            }
            if (fatal) return false;
            candidates.erase(candidates.begin() + chosen);
            if (candidates.empty())
                logError("Skipping force phase " + n + " (unable to place any areas)", kLayoutPlace);
        }
    }
    return true;
}

/// The required and optional pools of the block records of one size (force phase 0).
void blockPools(const CataclysmMap& map, int size, bool skipExcluded, std::vector<int>& required,
                std::vector<int>& optional) {
    for (const auto& a : cataclysmAreas) {
        if (a->sizeType != size || a->forcePhase != 0) continue;
        if (skipExcluded && isExcluded(map, a->id)) continue;
        // An id stands in the pools once per copy: a least count of 1 and a most count of 3 give
        // one required and two optional entries. A most count below the least adds no optional
        // ones.
        for (int k = 0; k < a->minCount; ++k) required.push_back(a->id);
        for (int k = a->minCount; k < a->maxCount; ++k) optional.push_back(a->id);
    }
}

void placeBlocks(CataclysmMap& map, int size, int count) {
    const bool big = size == AREA_3X3_SW;
    std::vector<int> required, optional;
    // The 3 x 3 pools do not look at the excluded list.
    blockPools(map, size, !big, required, optional);
    for (int k = 0; k < count; ++k) {
        // Chosen anew each round, so optional blocks are drawn only once the required pool is
        // empty. A round counts towards the number of blocks even when its block finds no place.
        std::vector<int>& pool = required.empty() ? optional : required;
        if (pool.empty()) {
            logNotice(
                big ? "Fewer possible 3X3 than available slots" : "Fewer possible 2X2 than available slots",
                kLayoutPlace);
            return;
        }
        const int id = takeRandomElement(pool);
        if (big ? cataclysmFindAndPlace3X3(map, id) : cataclysmFindAndPlace2X2(map, id)) {
            recordPlacedBy(map, big ? PLACED_BY_3X3 : PLACED_BY_2X2);
            ++map.placedCounts[static_cast<size_t>(id)];
        }
        cataclysmExcludeByTags(id, map.excluded, &pool);
    }
}

// Draws how many 3 x 3 blocks to try, from 0 to 4, with chances[k] as the weight of k. With
// chances 50, 30, 10, 5, 5 a draw of 60 leaves 10 after the first and -20 after the second, so the
// answer is 1.
int count3X3(const std::array<int32_t, 5>& chances) {
    int64_t total = 0;
    for (int32_t c : chances) total += c;
    // A total below 1 (negative chances) has nothing to draw from.
    if (total < 1) return 0;
    int64_t d = randomGen.randInt(1, static_cast<float>(total));
    for (int k = 0; k < 5; ++k) {
        d -= chances[static_cast<size_t>(k)];
        if (d <= 0) return k;
    }
    return 0;
}

// Places the least count of each unforced area, pairs or single slots by the flag. An area that
// finds no place stays in the pool and may be drawn again until the rounds run out; what is left
// then stays unplaced and the layout goes on.
void placeRequired(CataclysmMap& map, bool pairs) {
    std::vector<int> pool;
    for (const auto& a : cataclysmAreas) {
        const bool sized =
            pairs ? a->sizeType == AREA_2X1_W || a->sizeType == AREA_2X1_S : a->sizeType == AREA_1X1;
        if (!sized || a->minCount <= 0 || a->forcePhase != 0 || isExcluded(map, a->id)) continue;
        for (int k = 0; k < a->minCount; ++k) pool.push_back(a->id);
    }
    for (int tries = 0; !pool.empty(); ++tries) {
        if (tries == kRequiredTries) {
            logWarning(pairs
                           ? "Taking too long to place required 2X1 areas (too many restrictions?), quitting"
                           : "Taking too long to place required 1X1 areas (too many restrictions?), quitting",
                       kLayoutPlace);
            return;
        }
        const int k = randomIndex(pool);
        const int id = pool[static_cast<size_t>(k)];
        const bool west = record(id).sizeType == AREA_2X1_W;
        // Bound to the map's own counter, so the pairs placed here also count against the limit of
        // two per orientation in randomFill. For single slots it is not used.
        int& orientation = west ? map.placed2X1W : map.placed2X1S;
        if (pairs && orientation >= 2) {
            logWarning(
                "Already reached max # 2X1 areas for desired orientation, even required areas disallowed",
                kLayoutPlace);
            pool.erase(pool.begin() + k);
            continue;
        }
        if (!(pairs ? cataclysmFindAndPlace2X1(map, id) : cataclysmFindAndPlace1X1(map, id))) continue;
        recordPlacedBy(map, PLACED_BY_REQUIRED);
        if (pairs) ++orientation;
        ++map.placedCounts[static_cast<size_t>(id)];
        // Erased before the pool is handed on below, because k is valid only while the pool is
        // unchanged.
        pool.erase(pool.begin() + k);
        cataclysmExcludeByTags(id, map.excluded, &pool);
    }
}

/// The weighted fill; false when the backup fill has to finish the map.
bool randomFill(CataclysmMap& map) {
    for (int tries = 0;;) {
        // Rebuilt every round, because each placement can use up an area's most count, exclude
        // others or reach the limit of two pairs per orientation. Copies placed by placeRequired
        // count towards the most count as well.
        std::vector<int> pool;
        int64_t total = 0;
        for (const auto& a : cataclysmAreas) {
            if (map.placedCounts[static_cast<size_t>(a->id)] >= a->maxCount || a->forcePhase != 0 ||
                isExcluded(map, a->id))
                continue;
            const bool fits = a->sizeType == AREA_1X1 || (a->sizeType == AREA_2X1_W && map.placed2X1W < 2) ||
                              (a->sizeType == AREA_2X1_S && map.placed2X1S < 2);
            if (!fits) continue;
            pool.push_back(a->id);
            total += a->weight;
        }
        const int drawn = drawByWeight(pool, total, [](int id) { return record(id).weight; });
        // Weights summing below 1 leave nothing to draw, as an empty pool does.
        if (drawn < 0) {
            logError("Random area pool emptied before map could be filled", kLayoutPlace);
            return false;
        }
        const int id = pool[static_cast<size_t>(drawn)];
        bool placed = false;
        switch (record(id).sizeType) {
            case AREA_1X1:
                placed = cataclysmFindAndPlace1X1(map, id);
                break;
            case AREA_2X1_W:
            case AREA_2X1_S:
                placed = cataclysmFindAndPlace2X1(map, id);
                if (placed) ++(record(id).sizeType == AREA_2X1_W ? map.placed2X1W : map.placed2X1S);
                break;
            default:
                logError("Incorrect size type for random area", kLayoutPlace);
                break;
        }
        if (placed) {
            recordPlacedBy(map, PLACED_BY_RANDOM);
            ++map.placedCounts[static_cast<size_t>(id)];
            // No pool is passed, since the next round builds a new one from the excluded list.
            cataclysmExcludeByTags(id, map.excluded, nullptr);
        }
        // Successful rounds count as well as failed ones, and the limit is tested before the check
        // for a full map.
        if (++tries >= kRandomTries) {
            logError(
                "Possible infinite loop detected during random placement, or too many restrictions on "
                "placement (unable to fill map normally)",
                kLayoutPlace);
            return false;
        }
        if (!anySlotEmpty(map)) return true;
    }
}

// Writes straight into the empty slots, without the placement functions, the counts or the
// exclusions, so restrictions cannot stop it. Without marked backups the first 1 x 1 area fills
// every gap; it fails only if there is none.
bool backupFill(CataclysmMap& map) {
    std::vector<int> backups;
    for (const auto& a : cataclysmAreas)
        if (a->isBackup) backups.push_back(a->id);
    if (backups.empty()) {
        logError(std::string("No backup areas found, automatically assigning first ") +
                     areaSizeTypeNames[AREA_1X1],
                 kLayoutPlace);
        for (const auto& a : cataclysmAreas)
            if (a->sizeType == AREA_1X1) {
                backups.push_back(a->id);
                break;
            }
        if (backups.empty()) {
            logFatal(std::string("No ") + areaSizeTypeNames[AREA_1X1] + " areas found", kLayoutPlace);
            return false;
        }
    }
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y)
            if (map.slots.at(x, y) == kEmptyAreaSlot) {
                map.slots.at(x, y) = randomElement(backups);
                map.placements.push_back({map.slots.at(x, y), x, y, 1, PLACED_BY_BACKUP});
            }
    return true;
}

void chooseOpenFacings(CataclysmMap& map) {
    std::vector<int> facings;
    for (int x = 0; x < kCataclysmGrid; ++x)
        for (int y = 0; y < kCataclysmGrid; ++y) {
            // -1 is the value from startCataclysmMap and means not yet turned; facings set during
            // placement are kept.
            if (map.rotations.at(x, y) != -1) continue;
            cataclysmGetFacings(map, map.slots.at(x, y), x, y, facings);
            // Blueprints are drawn facing 180, so a slot with no facing to choose from stays as
            // drawn. Leaving -1 would make turnAreas log an unknown facing.
            map.rotations.at(x, y) = facings.empty() ? 180 : randomElement(facings);
        }
}

}  // namespace

// Needs cataclysmAreas loaded, since placedCounts gets one entry per record and is indexed by area
// id.
void startCataclysmMap(CataclysmMap& map) {
    map.slots.create(kCataclysmGrid, kCataclysmGrid, kEmptyAreaSlot);
    map.rotations.create(kCataclysmGrid, kCataclysmGrid, -1);
    map.roadCount = 0;
    map.roadRows.clear();
    map.roadColumns.clear();
    map.placedCounts.assign(cataclysmAreas.size(), 0);
    map.excluded.clear();
    map.placed2X1W = map.placed2X1S = 0;
    map.placements.clear();
}

// Lays up to three roads, each considered only if the one before it was drawn. chances holds the
// percentages for the first, second and third.
void layCataclysmRoads(CataclysmMap& map, const std::array<int32_t, 3>& chances) {
    if (randomGen.percent(chances[0])) {
        if (randomGen.percent(50))
            roadRow(map, randomGen.randInt(1, 4));
        else
            roadColumn(map, randomGen.randInt(1, 4));
        map.roadCount = 1;
    }
    if (map.roadCount == 1 && randomGen.percent(chances[1])) {
        const bool firstIsRow = !map.roadRows.empty();
        if (randomGen.percent(50)) {
            if (firstIsRow) {
                roadRow(map, awayFrom(map.roadRows[0]));
            } else {
                const int c0 = map.roadColumns[0], r = randomGen.randInt(1, 4);
                // Half of these rows stop at the column and form a T with it, keeping the longer
                // side: a column at 3 gives x = 0 to 3, a column at 2 gives x = 2 to the far edge.
                // The other half cross the whole map.
                if (randomGen.percent(50))
                    roadRow(map, r, c0 > 2 ? 0 : c0, c0 > 2 ? c0 : kCataclysmGrid - 1);
                else
                    roadRow(map, r);
            }
        } else {
            if (!firstIsRow) {
                roadColumn(map, awayFrom(map.roadColumns[0]));
            } else {
                const int r0 = map.roadRows[0], c = randomGen.randInt(1, 4);
                if (randomGen.percent(50))
                    roadColumn(map, c, r0 > 2 ? 0 : r0, r0 > 2 ? r0 : kCataclysmGrid - 1);
                else
                    roadColumn(map, c);
            }
        }
        map.roadCount = 2;
    }
    if (map.roadCount == 2 && randomGen.percent(chances[2])) {
        map.roadCount = 3;
        if (randomGen.percent(50)) {
            const bool p = randomGen.percent(50);
            // At most two roads run the same way: after two columns this must be a row, after two
            // rows a column, and with one of each p decides. That also ensures that the [0]
            // entries read below exist.
            const bool row = (p || map.roadRows.empty()) && map.roadRows.size() < 2;
            if (row) {
                if (map.roadColumns.size() == 2) {
                    const int c0 = std::min(map.roadColumns[0], map.roadColumns[1]);
                    const int c1 = std::max(map.roadColumns[0], map.roadColumns[1]);
                    const int r = randomGen.randInt(1, 4);
                    // Each end is drawn separately. With columns 1 and 4, both true gives a link
                    // from x = 1 to 4, only a true gives x = 1 to the far edge, and neither gives
                    // a full row.
                    const bool a = randomGen.percent(50), b = randomGen.percent(50);
                    roadRow(map, r, a ? c0 : 0, b ? c1 : kCataclysmGrid - 1);
                } else {
                    roadRow(map, awayFrom(map.roadRows[0]));
                }
            } else {
                if (map.roadRows.size() == 2) {
                    const int r0 = std::min(map.roadRows[0], map.roadRows[1]);
                    const int r1 = std::max(map.roadRows[0], map.roadRows[1]);
                    const int c = randomGen.randInt(1, 4);
                    const bool a = randomGen.percent(50), b = randomGen.percent(50);
                    roadColumn(map, c, a ? r0 : 0, b ? r1 : kCataclysmGrid - 1);
                } else {
                    roadColumn(map, awayFrom(map.roadColumns[0]));
                }
            }
        }
    }
    if (map.roadCount != 0) layJunctions(map);
}

// Each step works on what the earlier ones left in the map: roads need the empty grid, larger
// blocks go before pairs and single slots while there is still connected room, and facings come
// last, when every slot has its code. False means a FATAL entry was logged and the map must not be
// stamped.
bool layOutCataclysmMap(CataclysmMap& map, const std::array<int32_t, 3>& roadChances,
                        const std::array<int32_t, 5>& chances3X3) {
    startCataclysmMap(map);
    layCataclysmRoads(map, roadChances);
    if (!forcedPhases(map)) return false;
    placeBlocks(map, AREA_3X3_SW, count3X3(chances3X3));
    // No road gives 2 blocks with a 50 percent chance of a third, and a count of 1 gives 2 with 25
    // percent. A count of 2 gives 1 with 50 percent for another, and 3 gives 1 with 25 percent.
    const int blocks2X2 =
        (map.roadCount <= 1 ? 2 : 1) + (randomGen.percent(map.roadCount % 2 ? 25 : 50) ? 1 : 0);
    placeBlocks(map, AREA_2X2_SW, blocks2X2);
    placeRequired(map, true);
    placeRequired(map, false);
    if (!randomFill(map) && !backupFill(map)) return false;
    if (anySlotEmpty(map)) {
        logFatal("Map not filled", kLayoutPlace);
        return false;
    }
    chooseOpenFacings(map);
    return true;
}

// The areas have to be loaded before the layout, which reads their records throughout; the loader
// also makes sure that every road code has a record.
bool loadMapCharsCataclysm(Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    if (!findGroundAndEarth("Dirt", "Earth", kLayoutPlace)) return false;
    if (!loadCataclysmAreas(dataFolder + "/maps/cataclysm_areas.xt")) return false;
    CataclysmMap map;
    if (!layOutCataclysmMap(map, roadChances, chances3X3)) return false;
    // The battle gets its copy before the stamping, so it holds the layout even if the blueprint
    // file then fails. Without a battle the map is still built.
    if (BattleScape* battle = battleScape) {
        battle->cataclysmAreaTypes = map.slots;
        battle->cataclysmAreaRotations = map.rotations;
    }
    return stampCataclysmBlueprints(dataFolder + "/maps/cataclysm_blueprints.xm", map, cellChars, propChars);
}
