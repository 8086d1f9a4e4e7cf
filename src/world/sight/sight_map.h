#pragma once
// A flat copy of what sight and light read of every cell of the battle map, so that the rays of
// a field of view, a light or an area mark walk byte arrays instead of cells, props and handles:
// whether sight passes through the cell and through its floor, what dense smoke and a standing
// prop take from a view ray, whether the cell burns, its type's light flag, a lamp on its prop.
//
// Cells and props mark the cells whose sight state they change (markCell); a sync reads again
// only the marked cells. A new or lost cell, another map or a change of size marks the whole map,
// which the next sync reads in full. Every difference a sync finds is logged under a new
// generation number. A field of view or a light cast remembers the generation it was computed at
// and asks, before it is used again, whether anything it read changed inside its box since then.

#include <cstdint>
#include <vector>

#include "toolkit/points.h"

/// The bits kept per cell.
enum SightCellBits : uint8_t {
    SIGHT_TRANSPARENT = 1,        ///< sight passes through the cell (an opaque prop makes it opaque)
    SIGHT_FLOOR_TRANSPARENT = 2,  ///< sight passes through its floor
    SIGHT_PROP = 4,               ///< a prop that is no open door stands here and may weaken view rays
    SIGHT_BURNING = 8,            ///< the cell or its prop burns
    SIGHT_SHADED = 16,            ///< the type's light flag
    SIGHT_LAMP = 32,              ///< its prop carries a light of its own
};

/// What a logged change touched.
enum SightChangeKind : uint8_t {
    SIGHT_CHANGE_VIEW = 1,   ///< anything a view ray reads
    SIGHT_CHANGE_LIGHT = 2,  ///< the transparency of the cell or its floor (what a light ray reads)
    SIGHT_CHANGE_FIRE = 4,   ///< whether it burns
};

class SightMap {
public:
    /// Reads the marked cells again (the whole map after markAll or when the map changed).
    void syncAll();
    /// Brings the copy up to date before the box (corners included) is read: the marked cells,
    /// wherever they lie, are read again.
    void syncBox(const Pos3D& lo, const Pos3D& hi);
    /// What the cell at the position holds for sight may have changed; nothing off the copy.
    void markCell(const Pos3D& p) { markCell(p.x, p.y, p.z); }
    void markCell(int x, int y, int z) {
        if (allMarked || static_cast<unsigned>(x) >= static_cast<unsigned>(sizeX) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(sizeY) ||
            static_cast<unsigned>(z) >= static_cast<unsigned>(sizeZ))
            return;
        const size_t index = indexOf(x, y, z);
        if (marked[index]) return;
        marked[index] = 1;
        markedList.push_back(static_cast<uint32_t>(index));
    }
    /// Any cell may have changed: cells made or deleted, a map built or loaded.
    void markAll() { allMarked = true; }
    /// The generation of the latest logged change.
    uint32_t getGeneration() const { return generation; }
    /// Whether a change of one of the kinds was logged inside the box after the generation; true
    /// also when the log no longer reaches back that far.
    bool changedSince(uint32_t since, const Pos3D& lo, const Pos3D& hi, uint8_t kinds) const;

    int getSizeX() const { return sizeX; }
    int getSizeY() const { return sizeY; }
    int getSizeZ() const { return sizeZ; }
    /// Index steps of one cell along x and y (z steps by 1), as in the map's own grids.
    int strideX() const { return sizeY * sizeZ; }
    int strideY() const { return sizeZ; }
    size_t indexOf(int x, int y, int z) const {
        return (static_cast<size_t>(x) * static_cast<size_t>(sizeY) + static_cast<size_t>(y)) *
                   static_cast<size_t>(sizeZ) +
               static_cast<size_t>(z);
    }
    const uint8_t* bitsData() const { return bits.data(); }
    /// What dense smoke takes from a view ray (smoke / 3 from level 3 on, else 0).
    const uint8_t* smokeCostData() const { return smokeCost.data(); }
    const int32_t* propAttenuationData() const { return propAttenuation.data(); }
    /// In ninths of a level.
    const int32_t* propHeightData() const { return propHeight.data(); }

    /// Brings the copy up to date once around work that reads many boxes and changes no cell.
    class Batch {
    public:
        Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

private:
    struct Change {
        uint32_t generation;
        int16_t x, y, z;
        uint8_t kinds;
    };

    /// The map changed size: the copy is read afresh without logging, and every generation
    /// before now counts as changed.
    void rebuild();
    bool sizeMatches() const;
    /// Reads the marked cells again (all of them after markAll) and logs what changed.
    void sync();
    /// Reads the cell again and logs a change under the generation.
    void syncCell(size_t index, uint32_t next, bool& changed);
    /// Reads one cell; the kinds of what changed, 0 for nothing.
    uint8_t readCell(size_t index);

    int sizeX = 0, sizeY = 0, sizeZ = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> smokeCost;
    std::vector<int32_t> propAttenuation;
    std::vector<int32_t> propHeight;
    std::vector<Change> log;
    uint32_t generation = 0;
    /// The log holds every change after this generation.
    uint32_t oldestKnown = 0;
    /// Per cell: set while it waits in markedList.
    std::vector<uint8_t> marked;
    std::vector<uint32_t> markedList;
    bool allMarked = true;
    /// The cell grid the copy was made from: another one (a swap of maps) is read afresh.
    const void* source = nullptr;
};

/// The copy of the battle map in play.
extern SightMap sightMap;
