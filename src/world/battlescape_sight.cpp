// Area marks, the display line, forgetting a unit that left play and the proximity fuses.

#include <algorithm>

#include "data/inventory_slots.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/sight/display_line.h"
#include "world/sight/sight_map.h"

namespace {

// Tested before any mark is written: the walk writes through a raw pointer with the map's indices,
// so a mark grid of another size would be written out of its bounds.
bool marksFitMap(const Matrix3D<int32_t>& marks) {
    return marks.getSizeX() == cellMap.getSizeX() && marks.getSizeY() == cellMap.getSizeY() &&
           marks.getSizeZ() == cellMap.getSizeZ();
}

/// The walk of markIfVisible over the sight map's copy: a floor that stops sight between two
/// levels ends it unmarked; an opaque cell is marked and ends it.
void walkVisible(int32_t* marks, int stamp, const Pos3D& from, const Pos3D& to) {
    const uint8_t* bits = sightMap.bitsData();
    const int sx = sightMap.strideX(), sy = sightMap.strideY();
    // One index serves both the sight bits and the marks, so the two grids must share one layout;
    // each step of the line returns the offset to its next cell.
    std::ptrdiff_t index = static_cast<std::ptrdiff_t>(sightMap.indexOf(from.x, from.y, from.z));
    DisplayLine line(from, to);
    int previousZ = from.z;
    for (;;) {
        const int z = line.z();
        // The floor crossed belongs to the higher of the two levels. Going from level 3 to 2 it is
        // read one index above the cell reached; going from 2 to 3 it is that of the cell reached
        // itself.
        if (z < previousZ && !(bits[index + 1] & SIGHT_FLOOR_TRANSPARENT)) return;
        if (z > previousZ && !(bits[index] & SIGHT_FLOOR_TRANSPARENT)) return;
        marks[index] = stamp;
        if (!(bits[index] & SIGHT_TRANSPARENT) || line.atEnd()) return;
        previousZ = z;
        index += line.step(sx, sy, 1);
    }
}

template <typename T>
void eraseFirst(std::vector<T>& list, const T& value) {
    // Removes one entry at most; a value that is not listed leaves the list as it was.
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void BattleScape::markArea(int x, int y, int z, int radius, int verticalRadius, int type) {
    const int stamp = newAreaMark();
    // A centre off the map makes an empty area.
    if (!cellMap.inBounds(x, y, z) || !marksFitMap(areaMarks)) return;
    areaMarks.at(x, y, z) = stamp;
    // Radius 0 marks the centre alone, whatever the vertical radius and the type.
    if (radius == 0) return;
    const Pos3D centre(x, y, z);
    Pos3D lo, hi;
    cellMap.clipBox(centre, radius, radius, verticalRadius, lo, hi);
    // An unknown type also leaves just the centre marked. Type 0 marks what the centre sees within
    // the sphere, 1 the whole sphere, 2 the whole clipped box.
    if (type < 0 || type > 2) return;
    // The line walk reads the sight map's copy, so the box is brought up to date before the first
    // walk; the other types never read it.
    if (type == 0) sightMap.syncBox(lo, hi);
    int32_t* marks = &areaMarks.at(0, 0, 0);
    const int r2 = radius * radius;
    for (int cx = lo.x; cx <= hi.x; ++cx)
        for (int cy = lo.y; cy <= hi.y; ++cy)
            for (int cz = lo.z; cz <= hi.z; ++cz) {
                const int dx = cx - x, dy = cy - y, dz = cz - z;
                // With radius 3, the offset (2, 2, 1) gives 9 and stays, (3, 1, 0) gives 10 and is
                // skipped.
                if (type != 2 && dx * dx + dy * dy + dz * dz > r2) continue;
                if (type == 0)
                    walkVisible(marks, stamp, centre, Pos3D(cx, cy, cz));
                else
                    areaMarks.at(cx, cy, cz) = stamp;
            }
}

// Takes no new stamp: the cells join the area marked last.
void BattleScape::markIfVisible(int sx, int sy, int sz, int tx, int ty, int tz) {
    const Pos3D from(sx, sy, sz), to(tx, ty, tz);
    if (!cellMap.inBounds(from) || !cellMap.inBounds(to) || !marksFitMap(areaMarks)) return;
    sightMap.syncBox(Pos3D(std::min(sx, tx), std::min(sy, ty), std::min(sz, tz)),
                     Pos3D(std::max(sx, tx), std::max(sy, ty), std::max(sz, tz)));
    walkVisible(&areaMarks.at(0, 0, 0), areaMarkStamp, from, to);
}

// Appends to the list without emptying it. Both ends are included, so equal ends give one point.
void BattleScape::getLine3D(int x1, int y1, int z1, int x2, int y2, int z2, std::vector<Pos3D>* out) const {
    if (!out) return;
    const Pos3D to(x2, y2, z2);
    DisplayLine line(Pos3D(x1, y1, z1), to);
    for (;;) {
        out->push_back(line.pos());
        if (line.pos() == to || line.atEnd()) return;
        line.step();
    }
}

void BattleScape::forgetEntity(Handle<Entity> entity) {
    for (Handle<Faction> h : factions)
        if (Faction* side = h.get()) side->forgetSpotted(entity);
    eraseFirst(pendingTriggerers, entity);
    eraseFirst(triggerers, entity);
    eraseFirst(reactors, entity);
}

bool BattleScape::checkProximityItems(Handle<Entity> mover) {
    bool changed = false;
    // The index moves on only past an entry that stays, as a removal shifts the next one into its
    // place.
    for (size_t i = 0; i < proximityItems.size();) {
        // A copy, not a reference: the fuse may change the list while it is asked.
        const Handle<Item> h = proximityItems[i];
        Item* item = h.get();
        // Gone, picked up or spent: dropped before the fuse is asked, so it never goes off.
        const bool drop = !item || item->getSlot() != groundSlotRecord || item->getCount() == -1 ||
                          item->checkProximity(mover);
        if (!drop) {
            ++i;
            continue;
        }
        // A fuse that went off may have changed the list itself.
        if (i < proximityItems.size() && proximityItems[i] == h)
            proximityItems.erase(proximityItems.begin() + static_cast<std::ptrdiff_t>(i));
        else
            eraseFirst(proximityItems, h);
        changed = true;
    }
    return changed;
}
