#include "world/sight/light_cast.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "data/light_source.h"
#include "world/battlescape.h"
#include "world/sight/display_line.h"
#include "world/sight/sight_map.h"

namespace {

constexpr int kFireRadius = 9;
constexpr int kFireIntensity = 255;
/// More kept casts than this and all of them are dropped.
constexpr size_t kMaxKeptCasts = 20000;

struct CastKey {
    int x, y, z;
    int intensity, radius;
    bool fire;
    bool operator==(const CastKey&) const = default;
};

struct CastKeyHash {
    size_t operator()(const CastKey& k) const {
        size_t h = static_cast<size_t>(k.x) * 73856093u ^ static_cast<size_t>(k.y) * 19349663u ^
                   static_cast<size_t>(k.z) * 83492791u;
        h ^= static_cast<size_t>(k.intensity) * 2654435761u + static_cast<size_t>(k.radius) * 40503u;
        return h ^ (k.fire ? 0x9e3779b9u : 0u);
    }
};

/// What one cast added: the cells in the order they were lit and the amount each gained.
struct KeptCast {
    uint32_t generation = 0;
    Pos3D lo, hi;
    std::vector<uint32_t> cells;
    std::vector<float> amounts;
    uint32_t lastUse = 0;
};

std::unordered_map<CastKey, KeptCast, CastKeyHash> keptCasts;
uint32_t castEpoch = 1;

template <typename T>
bool lightSameSizeAsMap(const Matrix3D<T>& grid) {
    return grid.getSizeX() == cellMap.getSizeX() && grid.getSizeY() == cellMap.getSizeY() &&
           grid.getSizeZ() == cellMap.getSizeZ();
}

/// One ray over the sight map's copy, marking what it reaches.
template <bool Fire>
void walkRay(int32_t* marks, int stamp, const Pos3D& from, const Pos3D& to) {
    const uint8_t* bits = sightMap.bitsData();
    const int sx = sightMap.strideX(), sy = sightMap.strideY();
    const size_t source = sightMap.indexOf(from.x, from.y, from.z);
    size_t index = source;
    DisplayLine line(from, to);
    int previousZ = from.z;
    for (;;) {
        const uint8_t b = bits[index];
        if (Fire && (b & SIGHT_BURNING) && index != source) return;
        if (!(b & SIGHT_TRANSPARENT)) return;
        const int z = line.z();
        // Down from the level above: the floor of the cell above this one lies between them.
        if (z < previousZ && !(bits[index + 1] & SIGHT_FLOOR_TRANSPARENT)) return;
        if (z > previousZ && !(b & SIGHT_FLOOR_TRANSPARENT)) return;
        marks[index] = stamp;
        if (line.atEnd()) return;
        previousZ = z;
        index = static_cast<size_t>(static_cast<std::ptrdiff_t>(index) + line.step(sx, sy, 1));
    }
}

void addKept(const KeptCast& cast, Matrix3D<int32_t>& layer) {
    int32_t* cells = &layer.at(0, 0, 0);
    for (size_t i = 0; i < cast.cells.size(); ++i) {
        int32_t& v = cells[cast.cells[i]];
        v = static_cast<int32_t>(static_cast<float>(v) + cast.amounts[i]);
    }
}

void cast(const CastKey& key, Matrix3D<int32_t>& layer) {
    const Pos3D source(key.x, key.y, key.z);
    BattleScape* battle = battleScape;
    if (!battle || !cellMap.inBounds(source) || !lightSameSizeAsMap(layer) ||
        !lightSameSizeAsMap(battle->getAreaMarks()))
        return;
    const int r = key.radius;
    if (r <= 0) {
        battle->getAreaMarks().at(source) = battle->newAreaMark();
        return;
    }
    Pos3D lo, hi;
    cellMap.clipBox(source, r, lo, hi);
    sightMap.syncBox(lo, hi);
    const uint8_t kinds = SIGHT_CHANGE_LIGHT | (key.fire ? SIGHT_CHANGE_FIRE : 0);
    auto found = keptCasts.find(key);
    if (found != keptCasts.end() && !sightMap.changedSince(found->second.generation, lo, hi, kinds)) {
        found->second.lastUse = castEpoch;
        addKept(found->second, layer);
        return;
    }

    Matrix3D<int32_t>& markGrid = battle->getAreaMarks();
    int32_t* marks = &markGrid.at(0, 0, 0);
    const int stamp = battle->newAreaMark();
    marks[sightMap.indexOf(source.x, source.y, source.z)] = stamp;
    const int r2 = r * r;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) {
                const int dx = x - source.x, dy = y - source.y, dz = z - source.z;
                if (dx * dx + dy * dy + dz * dz > r2) continue;
                if (key.fire)
                    walkRay<true>(marks, stamp, source, Pos3D(x, y, z));
                else
                    walkRay<false>(marks, stamp, source, Pos3D(x, y, z));
            }

    if (keptCasts.size() >= kMaxKeptCasts) keptCasts.clear();
    KeptCast& kept = keptCasts[key];
    kept = KeptCast();
    kept.generation = sightMap.getGeneration();
    kept.lo = lo, kept.hi = hi;
    kept.lastUse = castEpoch;
    const float r2f = static_cast<float>(r2);
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) {
                const size_t index = sightMap.indexOf(x, y, z);
                if (marks[index] != stamp) continue;
                const int dx = x - source.x, dy = y - source.y, dz = z - source.z;
                const float d2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
                if (!(d2 < r2f)) continue;
                // The fall-off is written out exactly as the light's rule states it, so that the
                // sums truncate alike wherever they are made.
                const float amount = key.fire ? (81.0f - d2) / 81.0f * 255.0f
                                              : static_cast<float>(key.intensity) * (r2f - d2) / r2f;
                kept.cells.push_back(static_cast<uint32_t>(index));
                kept.amounts.push_back(amount);
            }
    addKept(kept, layer);
}

}  // namespace

void castLightAt(const LightSource& light, Matrix3D<int32_t>& layer, const Pos3D& source) {
    if (!light.on) return;
    cast(CastKey{source.x, source.y, source.z, light.intensity, light.radius, false}, layer);
}

void castFireLightAt(Matrix3D<int32_t>& layer, const Pos3D& source) {
    cast(CastKey{source.x, source.y, source.z, kFireIntensity, kFireRadius, true}, layer);
}

namespace {

void trace(bool fire, Matrix3D<int32_t>& marks, int stamp, const Pos3D& from, const Pos3D& to) {
    if (!cellMap.inBounds(from) || !cellMap.inBounds(to) || !lightSameSizeAsMap(marks)) return;
    sightMap.syncBox(Pos3D(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)),
                     Pos3D(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)));
    if (fire)
        walkRay<true>(&marks.at(0, 0, 0), stamp, from, to);
    else
        walkRay<false>(&marks.at(0, 0, 0), stamp, from, to);
}

}  // namespace

void traceLightRay(Matrix3D<int32_t>& marks, int stamp, const Pos3D& from, const Pos3D& to) {
    trace(false, marks, stamp, from, to);
}

void traceFireLight(Matrix3D<int32_t>& marks, int stamp, const Pos3D& from, const Pos3D& to) {
    trace(true, marks, stamp, from, to);
}

void pruneLightCasts() {
    for (auto it = keptCasts.begin(); it != keptCasts.end();) {
        if (it->second.lastUse + 1 < castEpoch)
            it = keptCasts.erase(it);
        else
            ++it;
    }
    ++castEpoch;
}

void clearLightCasts() {
    keptCasts.clear();
}
