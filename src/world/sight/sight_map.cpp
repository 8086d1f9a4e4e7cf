/*
 * Keeps flat arrays of what sight and light read from each cell, and a log of what changed in
 * them. A sync goes through the waiting cells, or the whole map, and readCell compares each with
 * its stored values and overwrites them. Differences are logged under one new generation number
 * per sync. changedSince then searches that log, so its answer is only as fresh as the last sync.
 * A new grid or size skips the comparison: rebuild starts over and makes older generations count
 * as changed.
 */
#include "world/sight/sight_map.h"

#include <algorithm>

#include "data/prop_data.h"
#include "world/battlescape.h"
#include "world/sight/view_attenuation.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

SightMap sightMap;

namespace {

/// More logged changes than this and the log is dropped: what was computed before then is
/// computed again.
constexpr size_t kMaxLoggedChanges = size_t(1) << 16;

/// The first cell of the battle map's grid, which tells one grid from another.
const void* cellGridOf() {
    return cellMap.getSizeX() > 0 && cellMap.getSizeY() > 0 && cellMap.getSizeZ() > 0 ? &cellMap.at(0, 0, 0)
                                                                                      : nullptr;
}

}  // namespace

// Once this has run the list of marked cells is empty, so later box syncs cost next to nothing
// until a cell is marked again.
SightMap::Batch::Batch() {
    sightMap.syncAll();
}

bool SightMap::sizeMatches() const {
    return sizeX == cellMap.getSizeX() && sizeY == cellMap.getSizeY() && sizeZ == cellMap.getSizeZ();
}

// A second read of an unchanged cell returns 0, because the first has already stored the values.
// Changes of SIGHT_SHADED or SIGHT_LAMP update the bits but yield no kind, so they are never
// logged.
uint8_t SightMap::readCell(size_t index) {
    const Cell* cell = (&cellMap.at(0, 0, 0) + index)->get();
    uint8_t b = 0;
    uint8_t smoke = 0;
    int32_t attenuation = 0, height = 0;
    if (cell) {
        if (cell->isTransparent()) b |= SIGHT_TRANSPARENT;
        if (cell->isFloorTransparent()) b |= SIGHT_FLOOR_TRANSPARENT;
        if (cell->isDataLightFlag()) b |= SIGHT_SHADED;
        // Levels 3, 4 and 5 all cost 1, so smoke thinning from 5 to 3 counts as no change.
        smoke = static_cast<uint8_t>(smokeViewCost(cell->getSmokeLevel()));
        bool burning = cell->getFireLevel() != 0;
        if (const Prop* prop = cell->getProp().get()) {
            const PropData* type = prop->getData();
            if (prop->weakensView()) {
                b |= SIGHT_PROP;
                attenuation = type->viewAttenuation;
                height = type->height;
            }
            if (prop->getLight()) b |= SIGHT_LAMP;
            burning = burning || prop->getFireLevel() != 0;
        }
        if (burning) b |= SIGHT_BURNING;
    }
    uint8_t kinds = 0;
    const uint8_t oldBits = bits[index];
    const uint8_t lightBits = SIGHT_TRANSPARENT | SIGHT_FLOOR_TRANSPARENT;
    if ((oldBits ^ b) & lightBits) kinds |= SIGHT_CHANGE_LIGHT | SIGHT_CHANGE_VIEW;
    if ((oldBits ^ b) & SIGHT_BURNING) kinds |= SIGHT_CHANGE_FIRE;
    if (((oldBits ^ b) & SIGHT_PROP) || smoke != smokeCost[index] || attenuation != propAttenuation[index] ||
        height != propHeight[index])
        kinds |= SIGHT_CHANGE_VIEW;
    bits[index] = b;
    smokeCost[index] = smoke;
    propAttenuation[index] = attenuation;
    propHeight[index] = height;
    return kinds;
}

void SightMap::rebuild() {
    sizeX = cellMap.getSizeX();
    sizeY = cellMap.getSizeY();
    sizeZ = cellMap.getSizeZ();
    source = cellGridOf();
    const size_t n = static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY) * static_cast<size_t>(sizeZ);
    bits.assign(n, 0);
    smokeCost.assign(n, 0);
    propAttenuation.assign(n, 0);
    propHeight.assign(n, 0);
    marked.assign(n, 0);
    markedList.clear();
    allMarked = false;
    // The kinds returned are dropped: a comparison with freshly zeroed arrays says nothing about
    // real changes.
    for (size_t i = 0; i < n; ++i) readCell(i);
    log.clear();
    oldestKnown = ++generation;
}

void SightMap::syncAll() {
    sync();
}

void SightMap::syncBox(const Pos3D&, const Pos3D&) {
    sync();
}

void SightMap::syncCell(size_t index, uint32_t next, bool& changed) {
    const uint8_t kinds = readCell(index);
    if (kinds == 0) return;
    // Undoes indexOf. With sizeY 10 and sizeZ 4 a row is 40, so index 93 gives x 2, y 3 (13 / 4)
    // and z 1.
    const size_t column = static_cast<size_t>(sizeZ);
    const size_t row = static_cast<size_t>(sizeY) * column;
    log.push_back(Change{next, static_cast<int16_t>(index / row), static_cast<int16_t>(index % row / column),
                         static_cast<int16_t>(index % column), kinds});
    changed = true;
}

void SightMap::sync() {
    // Comparing the grid's address as well catches a swap to another map of the same size.
    if (!sizeMatches() || source != cellGridOf()) {
        rebuild();
        return;
    }
    const uint32_t next = generation + 1;
    bool changed = false;
    if (allMarked) {
        const size_t n = bits.size();
        for (size_t i = 0; i < n; ++i) syncCell(i, next, changed);
        std::fill(marked.begin(), marked.end(), uint8_t{0});
        allMarked = false;
    } else {
        for (const uint32_t index : markedList) {
            marked[index] = 0;
            syncCell(index, next, changed);
        }
    }
    markedList.clear();
    // Without a difference the generation stays put, so views and lights computed under it remain
    // valid.
    if (!changed) return;
    generation = next;
    if (log.size() > kMaxLoggedChanges) {
        log.clear();
        oldestKnown = generation;
    }
}

bool SightMap::changedSince(uint32_t since, const Pos3D& lo, const Pos3D& hi, uint8_t kinds) const {
    if (since < oldestKnown || since > generation) return true;
    // Syncs append in rising generation order, so the log is sorted and can be searched by halves.
    // With entries of generations 4, 4 and 6 and since 4, the scan starts at 6.
    auto it = std::upper_bound(log.begin(), log.end(), since,
                               [](uint32_t g, const Change& c) { return g < c.generation; });
    for (; it != log.end(); ++it)
        if ((it->kinds & kinds) && it->x >= lo.x && it->x <= hi.x && it->y >= lo.y && it->y <= hi.y &&
            it->z >= lo.z && it->z <= hi.z)
            return true;
    return false;
}
