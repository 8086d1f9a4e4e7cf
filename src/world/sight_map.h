#pragma once
// A flat copy of what sight and light read of every cell of the battle map, so that the rays of
// a field of view, a light or an area mark walk byte arrays instead of cells, props and handles:
// whether sight passes through the cell and through its floor, what dense smoke and a standing
// prop take from a view ray, whether the cell burns, its type's light flag, a lamp on its prop.
//
// The copy is brought up to date by reading the cells again (a sync), never by the cells telling
// it. Every difference a sync finds is logged under a new generation number. A field of view or
// a light cast remembers the generation it was computed at and asks, before it is used again,
// whether anything it read changed inside its box since then.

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
    /// Reads every cell of the map again.
    void syncAll();
    /// Reads the cells of the box (corners included, clipped to the map) again; nothing while a
    /// batch is open, since the batch read the whole map when it opened.
    void syncBox(const Pos3D& lo, const Pos3D& hi);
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

    /// While one is open the copy counts as current: it reads the whole map when the first opens,
    /// and box syncs are skipped until the last closes. Open one around work that reads many
    /// boxes and changes no cell.
    class Batch {
    public:
        Batch();
        ~Batch();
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
    /// Reads the cells of the box again and logs what changed.
    void sync(const Pos3D& lo, const Pos3D& hi);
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
    int batchDepth = 0;
};

/// The copy of the battle map in play.
extern SightMap sightMap;
