// The light map: the static layer (daylight by the hour, lamps on props, lit items lying on the
// map), the layer of lights units carry and the fire layer, each rebuilt only when flagged, and
// their total clamped to 255.

#include <algorithm>

#include "battlescape/battle.h"
#include "data/inventory_slots.h"
#include "data/light_source.h"
#include "toolkit/log.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/sight/light_cast.h"
#include "world/sight/sight_map.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// Daylight by the hour of day.
const int kAmbientLightByHour[24] = {0,   0,   0,   0,   0,   50,  100, 180, 210, 230, 255, 255,
                                     255, 255, 255, 255, 230, 210, 180, 100, 50,  0,   0,   0};

// All three sizes must match, because the layers are later walked by one flat index counted from
// the map's size. A smaller layer would be read past its end.
bool fitsMap(const Matrix3D<int32_t>& grid) {
    return grid.getSizeX() == cellMap.getSizeX() && grid.getSizeY() == cellMap.getSizeY() &&
           grid.getSizeZ() == cellMap.getSizeZ();
}

}  // namespace

// Each flag rebuilds one layer from zero and clears that layer's dirty mark. The total is then
// summed from all three, so an unflagged layer contributes what its last rebuild left in it.
void Battle::calculateLightMap(bool staticChanged, bool entityChanged, bool fireChanged) {
    if (!staticChanged && !entityChanged && !fireChanged)
        logNotice("No changes indicated, shouldn't need to recalculate map", "BS::calculateLightMap()");
    // A layer that does not fit the map (made before it) starts again at its size.
    for (Matrix3D<int32_t>* layer : {&staticLight, &entityLight, &fireLight, &lightMap, &areaMarks}) {
        if (fitsMap(*layer)) continue;
        layer->create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        layer->clear();
        // The stamp restarts together with the cleared marks, as it does in initialize().
        if (layer == &areaMarks) areaMarkStamp = 0;
    }
    const int sizeX = cellMap.getSizeX(), sizeY = cellMap.getSizeY(), sizeZ = cellMap.getSizeZ();
    // An empty map has no cell (0, 0, 0) for the pointers below to start from.
    if (sizeX == 0 || sizeY == 0 || sizeZ == 0) return;
    // Opened before the bits are fetched and held until the return, so it spans every read through
    // that pointer.
    SightMap::Batch batch;
    const uint8_t* bits = sightMap.bitsData();
    const int strideX = sightMap.strideX(), strideY = sightMap.strideY();

    if (staticChanged) {
        staticLight.clear();
        // An hour outside 0 to 23 gives no daylight. Of the hours initialize() picks, 12 gives 255
        // and 0 gives 0.
        const int ambient = hourOfDay >= 0 && hourOfDay < 24 ? kAmbientLightByHour[hourOfDay] : 0;
        int32_t* light = &staticLight.at(0, 0, 0);
        // The index counts z fastest, then y, then x, so the loops must keep this nesting. On a 60
        // by 60 by 4 map, cell (1, 2, 3) has index 251, the cell above any cell is one further on,
        // and its neighbour in y is four away.
        size_t index = 0;
        for (int x = 0; x < sizeX; ++x)
            for (int y = 0; y < sizeY; ++y)
                for (int z = 0; z < sizeZ; ++z, ++index) {
                    const uint8_t b = bits[index];
                    // The bit spares most cells the lookup of cell and prop, and each of those may
                    // still be missing.
                    if (b & SIGHT_LAMP) {
                        const Cell* cell = cellMap.at(x, y, z).get();
                        const Prop* prop = cell ? cell->getProp().get() : nullptr;
                        if (prop && prop->getLight())
                            castLightAt(*prop->getLight(), staticLight, Pos3D(x, y, z));
                    }
                    // A cell of a type that keeps daylight out gets it only through an opening
                    // beside it or a floor above that lets light through.
                    bool lit = true;
                    // Each border test must come before its read: at y = 0, index - strideY would
                    // land in another column of the map or before its start. On the top level only
                    // the four sides can let daylight in.
                    if (b & SIGHT_SHADED)
                        lit = (x > 0 && (bits[index - strideX] & SIGHT_TRANSPARENT)) ||
                              (x + 1 < sizeX && (bits[index + strideX] & SIGHT_TRANSPARENT)) ||
                              (y > 0 && (bits[index - strideY] & SIGHT_TRANSPARENT)) ||
                              (y + 1 < sizeY && (bits[index + strideY] & SIGHT_TRANSPARENT)) ||
                              (z + 1 < sizeZ && (bits[index + 1] & SIGHT_FLOOR_TRANSPARENT));
                    // Added, not assigned, since a lamp visited earlier may already have lit this
                    // cell.
                    if (lit) light[index] += ambient;
                }
        // An item that is gone or no longer on the ground leaves the list. The index stays put
        // after an erase because the next item has moved into that place: removing B from A, B, C
        // puts C at index 1.
        for (size_t i = 0; i < lightItems.size();) {
            const Item* item = lightItems[i].get();
            if (!item || item->getSlot() != groundSlotRecord) {
                lightItems.erase(lightItems.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (const LightSource* itemLight = item->getLight())
                castLightAt(*itemLight, staticLight, item->getPos());
            ++i;
        }
        staticLightDirty = false;
    }

    if (entityChanged) {
        entityLight.clear();
        // Units of every faction go into one shared layer, so a light that moves means recasting
        // them all.
        for (Handle<Faction> h : factions)
            if (const Faction* side = h.get())
                for (Handle<Entity> member : side->getMembers())
                    if (const Entity* unit = member.get()) unit->castLight(entityLight);
        entityLightDirty = false;
    }

    if (fireChanged) {
        fireLight.clear();
        size_t index = 0;
        for (int x = 0; x < sizeX; ++x)
            for (int y = 0; y < sizeY; ++y)
                for (int z = 0; z < sizeZ; ++z, ++index)
                    if (bits[index] & SIGHT_BURNING) castFireLight(x, y, z);
        fireLightDirty = false;
    }

    // Only the total is clamped. Layers of 200, 100 and 0 sum to 300 and show as 255, while the
    // layers keep their full values for the next sum.
    const int32_t* s = &staticLight.at(0, 0, 0);
    const int32_t* e = &entityLight.at(0, 0, 0);
    const int32_t* f = &fireLight.at(0, 0, 0);
    int32_t* total = &lightMap.at(0, 0, 0);
    const size_t cells = static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY) * static_cast<size_t>(sizeZ);
    for (size_t i = 0; i < cells; ++i) total[i] = std::min(s[i] + e[i] + f[i], kBrightestLight);
    // A null entry stands for a layer that was not rebuilt in this call.
    pruneLightCasts({staticChanged ? &staticLight : nullptr, entityChanged ? &entityLight : nullptr,
                     fireChanged ? &fireLight : nullptr});
}

// Writes to the fire layer alone, so the light map shows it only after the next sum in
// calculateLightMap().
void Battle::castFireLight(int x, int y, int z) {
    castFireLightAt(fireLight, Pos3D(x, y, z));
}

void Battle::recalculateStaticLight() {
    calculateLightMap(true, false, false);
}

// Unless forced, does nothing while getStateCount() is above zero. The dirty flags stay set then,
// so a later call picks the work up.
void Battle::refreshLightAndVision(bool force) {
    if (!force && getStateCount() > 0) return;
    const bool relight = staticLightDirty || entityLightDirty || fireLightDirty;
    // A change of sight alone skips the light but still recomputes vision, and a change of light
    // always leads to both.
    if (!relight && !sightDirty) return;
    SightMap::Batch batch;
    // The flags are passed by value, so calculateLightMap() can clear them while it works. Light
    // comes first so that vision is computed after the new total is in place.
    if (relight) calculateLightMap(staticLightDirty, entityLightDirty, fireLightDirty);
    recomputeVision();
}
