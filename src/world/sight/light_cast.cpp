#include "world/sight/light_cast.h"

#include <algorithm>
#include <array>
#include <map>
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

/// A cell a cast lit and the amount it gained there.
struct Lit {
    uint32_t cell;
    float amount;
};

/// What one cast added.
struct KeptCast {
    uint32_t generation = 0;
    Pos3D lo, hi;  ///< the box of the cells its rays read
    std::vector<Lit> lit;
    const Matrix3D<int32_t>* layer = nullptr;  ///< the layer it last lit
    uint32_t lastUse = 0;                      ///< that layer's rebuild then
};

std::unordered_map<CastKey, KeptCast, CastKeyHash> keptCasts;
/// The rebuilds of each layer lit so far, counted: a layer rebuilt seldom (the lamps) keeps its
/// casts while another (the units' lights) is rebuilt every step.
std::vector<std::pair<const Matrix3D<int32_t>*, uint32_t>> layerRebuilds;

uint32_t& rebuildsOf(const Matrix3D<int32_t>* layer) {
    for (auto& [lit, count] : layerRebuilds)
        if (lit == layer) return count;
    return layerRebuilds.emplace_back(layer, 0).second;
}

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

/// Lights up to this radius walk their rays merged in a tree; larger ones ray by ray.
constexpr int kRayTreeMaxRadius = 12;

/// The rays of one radius from a source at the origin to every cell of its ball between two
/// levels (those of the map), merged where they run through the same first cells. A display
/// line's cells depend only on the offset of its end, so one tree serves every source on the
/// same level, and a walk that stops at a cell stops every ray through it: the tree reaches each
/// cell once where the rays read it once per ray through it.
struct RayTree {
    struct Node {
        std::array<int8_t, 3> offset{};
        int8_t parentZ = 0;   ///< the level of the cell before it on its rays
        int32_t step = 0;     ///< its cell's index less the source's, on the map of `stridesOf`
        float distance2 = 0;  ///< its squared distance from the source
        uint32_t firstChild = 0, childCount = 0;
        /// The ends of the rays through it: `ends[firstEnd, lastEnd)`; along each axis, the
        /// coordinates they take (bit `kRayTreeMaxRadius + coordinate`).
        uint32_t firstEnd = 0, lastEnd = 0;
        std::array<uint32_t, 3> endCoordinates{};
    };
    std::vector<Node> nodes;  ///< nodes[0] is the source
    std::vector<std::array<int8_t, 3>> ends;
    std::array<int, 2> stridesOf{0, 0};

    /// Each node's `step` for a map of these strides along x and y (z's is 1).
    void fitStrides(int sx, int sy) {
        if (stridesOf[0] == sx && stridesOf[1] == sy) return;
        stridesOf = {sx, sy};
        for (Node& node : nodes) node.step = node.offset[0] * sx + node.offset[1] * sy + node.offset[2];
    }

    RayTree(int radius, int lowest, int highest) {
        // Built with each node's children in a list first (no node has more than 26), then laid
        // out with each node's children side by side and the ends of each subtree side by side.
        struct Building {
            std::array<int8_t, 3> offset{};
            int8_t parentZ = 0;
            bool isEnd = false;
            uint32_t firstChild = 0, nextSibling = 0;  // 0: none (the source is nobody's child)
        };
        std::vector<Building> built(1);
        const int r2 = radius * radius;
        for (int x = -radius; x <= radius; ++x)
            for (int y = -radius; y <= radius; ++y)
                for (int z = lowest; z <= highest; ++z) {
                    if (x * x + y * y + z * z > r2) continue;
                    DisplayLine line(Pos3D(0, 0, 0), Pos3D(x, y, z));
                    uint32_t at = 0;
                    while (!line.atEnd()) {
                        const int parentZ = line.z();
                        line.step();
                        const std::array<int8_t, 3> offset{static_cast<int8_t>(line.x()),
                                                           static_cast<int8_t>(line.y()),
                                                           static_cast<int8_t>(line.z())};
                        uint32_t child = built[at].firstChild;
                        while (child != 0 && built[child].offset != offset) child = built[child].nextSibling;
                        if (child == 0) {
                            child = static_cast<uint32_t>(built.size());
                            built.push_back(Building{offset, static_cast<int8_t>(parentZ), false, 0,
                                                     built[at].firstChild});
                            built[at].firstChild = child;
                        }
                        at = child;
                    }
                    built[at].isEnd = true;
                }
        nodes.resize(built.size());
        // Breadth first: a node's children take the next free places.
        std::vector<uint32_t> order{0};
        order.reserve(built.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const Building& b = built[order[i]];
            Node& node = nodes[i];
            node.offset = b.offset;
            node.parentZ = b.parentZ;
            node.distance2 = static_cast<float>(b.offset[0] * b.offset[0] + b.offset[1] * b.offset[1] +
                                                b.offset[2] * b.offset[2]);
            node.firstChild = static_cast<uint32_t>(order.size());
            for (uint32_t child = b.firstChild; child != 0; child = built[child].nextSibling)
                order.push_back(child);
            node.childCount = static_cast<uint32_t>(order.size()) - node.firstChild;
        }
        // Depth first: the ends of a subtree side by side, and the coordinates they take.
        ends.reserve(built.size());
        auto number = [&](auto&& self, uint32_t at) -> void {
            Node& node = nodes[at];
            node.firstEnd = static_cast<uint32_t>(ends.size());
            if (built[order[at]].isEnd) ends.push_back(node.offset);
            for (uint32_t c = 0; c < node.childCount; ++c) self(self, node.firstChild + c);
            node.lastEnd = static_cast<uint32_t>(ends.size());
            for (uint32_t e = node.firstEnd; e < node.lastEnd; ++e)
                for (int a = 0; a < 3; ++a)
                    node.endCoordinates[a] |= uint32_t{1} << (kRayTreeMaxRadius + ends[e][a]);
        };
        number(number, 0);
    }

    /// The coordinates lo..hi along an axis, as in `Node::endCoordinates`.
    static uint32_t coordinates(int lo, int hi) {
        return ((uint32_t{2} << (kRayTreeMaxRadius + hi)) - 1) &
               ~((uint32_t{1} << (kRayTreeMaxRadius + lo)) - 1);
    }

    /// Whether a ray through the node ends inside the box lo..hi (offsets from the source; `box`
    /// holds the coordinates of each axis).
    bool endsInside(const Node& node, const std::array<uint32_t, 3>& box, const std::array<int, 3>& lo,
                    const std::array<int, 3>& hi) const {
        int cut = 0;  // the axes along which some ends lie in the box and some outside
        for (int a = 0; a < 3; ++a) {
            if (!(node.endCoordinates[a] & box[a])) return false;
            if (node.endCoordinates[a] & ~box[a]) ++cut;
        }
        // Along one axis at most: an end inside along it lies inside along the others.
        if (cut <= 1) return true;
        for (uint32_t e = node.firstEnd; e < node.lastEnd; ++e)
            if (ends[e][0] >= lo[0] && ends[e][0] <= hi[0] && ends[e][1] >= lo[1] && ends[e][1] <= hi[1] &&
                ends[e][2] >= lo[2] && ends[e][2] <= hi[2])
                return true;
        return false;
    }
};

/// The tree of a radius between the levels lowest..highest (offsets from the source's).
RayTree& rayTree(int radius, int lowest, int highest) {
    static std::map<std::array<int, 3>, RayTree> trees;
    const std::array<int, 3> key{radius, lowest, highest};
    auto found = trees.find(key);
    if (found == trees.end()) found = trees.emplace(key, RayTree(radius, lowest, highest)).first;
    return found->second;
}

/// Walks every ray from the source whose end lies in the box lo..hi, with the rules of
/// `walkRay`, and calls `reached` with the index and the node of each cell a ray reaches (a
/// cell may be reached more than once).
template <bool Fire, typename Reached>
void walkRayTree(int radius, const Pos3D& source, const Pos3D& lo, const Pos3D& hi, Reached&& reached) {
    RayTree& tree = rayTree(radius, lo.z - source.z, hi.z - source.z);
    const uint8_t* bits = sightMap.bitsData();
    tree.fitStrides(sightMap.strideX(), sightMap.strideY());
    const auto sourceIndex = static_cast<std::ptrdiff_t>(sightMap.indexOf(source.x, source.y, source.z));
    const std::array<int, 3> boxLo{lo.x - source.x, lo.y - source.y, lo.z - source.z};
    const std::array<int, 3> boxHi{hi.x - source.x, hi.y - source.y, hi.z - source.z};
    const std::array<uint32_t, 3> box{RayTree::coordinates(boxLo[0], boxHi[0]),
                                      RayTree::coordinates(boxLo[1], boxHi[1]),
                                      RayTree::coordinates(boxLo[2], boxHi[2])};
    // The tree holds the rays ending between the box's levels; off the map's sides some end
    // outside it too.
    const bool clipped = boxLo[0] > -radius || boxLo[1] > -radius || boxHi[0] < radius || boxHi[1] < radius;
    auto walk = [&](auto&& self, const RayTree::Node& node) -> void {
        for (uint32_t c = 0; c < node.childCount; ++c) {
            const RayTree::Node& next = tree.nodes[node.firstChild + c];
            // No ray through it ends in the box: none reads it (and its cell may lie off the
            // map). Otherwise its cell lies in the box, between the source and such an end.
            if (clipped && !tree.endsInside(next, box, boxLo, boxHi)) continue;
            const auto index = static_cast<size_t>(sourceIndex + next.step);
            const uint8_t b = bits[index];
            if (Fire && (b & SIGHT_BURNING)) continue;
            if (!(b & SIGHT_TRANSPARENT)) continue;
            const int z = next.offset[2];
            if (z < next.parentZ && !(bits[index + 1] & SIGHT_FLOOR_TRANSPARENT)) continue;
            if (z > next.parentZ && !(b & SIGHT_FLOOR_TRANSPARENT)) continue;
            reached(index, next);
            self(self, next);
        }
    };
    // The source ends no ray it does not let through; a burning source lights on.
    if (!(bits[sourceIndex] & SIGHT_TRANSPARENT)) return;
    reached(static_cast<size_t>(sourceIndex), tree.nodes[0]);
    walk(walk, tree.nodes[0]);
}

void addKept(const KeptCast& cast, Matrix3D<int32_t>& layer) {
    int32_t* cells = &layer.at(0, 0, 0);
    for (const Lit& l : cast.lit) {
        int32_t& v = cells[l.cell];
        v = static_cast<int32_t>(static_cast<float>(v) + l.amount);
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
    if (found != keptCasts.end() &&
        !sightMap.changedSince(found->second.generation, found->second.lo, found->second.hi, kinds)) {
        found->second.layer = &layer;
        found->second.lastUse = rebuildsOf(&layer);
        addKept(found->second, layer);
        return;
    }

    if (keptCasts.size() >= kMaxKeptCasts) keptCasts.clear();
    KeptCast& kept = keptCasts[key];
    kept.generation = sightMap.getGeneration();
    kept.lo = lo, kept.hi = hi;
    kept.layer = &layer;
    kept.lastUse = rebuildsOf(&layer);
    // Gathered in a list kept from cast to cast, then copied at its size: a new cast does not
    // grow its own list step by step.
    static std::vector<Lit> gathered;
    gathered.clear();
    const int r2 = r * r;
    const float r2f = static_cast<float>(r2);
    const auto keep = [&](size_t index, float d2) {
        if (!(d2 < r2f)) return;
        // The fall-off is written out exactly as the light's rule states it, so that the sums
        // truncate alike wherever they are made.
        const float amount =
            key.fire ? (81.0f - d2) / 81.0f * 255.0f : static_cast<float>(key.intensity) * (r2f - d2) / r2f;
        gathered.push_back(Lit{static_cast<uint32_t>(index), amount});
    };

    Matrix3D<int32_t>& markGrid = battle->getAreaMarks();
    int32_t* marks = &markGrid.at(0, 0, 0);
    const int stamp = battle->newAreaMark();
    const size_t sourceIndex = sightMap.indexOf(source.x, source.y, source.z);
    marks[sourceIndex] = stamp;
    if (r <= kRayTreeMaxRadius) {
        // The cells in the order the walk first reaches them: each gets its amount once, and
        // the sum in a cell does not depend on the order of the cells. The walk reads only cells
        // beside those it reaches (each step of a ray moves by one at most along each axis): what
        // the cast read lies in their box grown by one.
        keep(sourceIndex, 0.0f);
        std::array<int, 3> from{0, 0, 0}, to{0, 0, 0};
        const auto reached = [&](size_t index, const RayTree::Node& node) {
            if (marks[index] == stamp) return;
            marks[index] = stamp;
            keep(index, node.distance2);
            for (int a = 0; a < 3; ++a) {
                from[a] = std::min(from[a], int{node.offset[a]});
                to[a] = std::max(to[a], int{node.offset[a]});
            }
        };
        if (key.fire)
            walkRayTree<true>(r, source, lo, hi, reached);
        else
            walkRayTree<false>(r, source, lo, hi, reached);
        kept.lo = Pos3D(std::max(lo.x, source.x + from[0] - 1), std::max(lo.y, source.y + from[1] - 1),
                        std::max(lo.z, source.z + from[2] - 1));
        kept.hi = Pos3D(std::min(hi.x, source.x + to[0] + 1), std::min(hi.y, source.y + to[1] + 1),
                        std::min(hi.z, source.z + to[2] + 1));
    } else {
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
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    const size_t index = sightMap.indexOf(x, y, z);
                    const int dx = x - source.x, dy = y - source.y, dz = z - source.z;
                    if (marks[index] == stamp) keep(index, static_cast<float>(dx * dx + dy * dy + dz * dz));
                }
    }
    kept.lit.assign(gathered.begin(), gathered.end());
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

void pruneLightCasts(std::initializer_list<const Matrix3D<int32_t>*> rebuilt) {
    for (auto it = keptCasts.begin(); it != keptCasts.end();) {
        if (it->second.lastUse + 1 < rebuildsOf(it->second.layer)) {
            it = keptCasts.erase(it);
        } else {
            ++it;
        }
    }
    for (const Matrix3D<int32_t>* layer : rebuilt)
        if (layer) ++rebuildsOf(layer);
}

void prepareFireLight() {
    const int levels = cellMap.getSizeZ();
    for (int z = 0; z < levels; ++z)
        rayTree(kFireRadius, std::max(0, z - kFireRadius) - z, std::min(levels - 1, z + kFireRadius) - z);
}

void clearLightCasts() {
    keptCasts.clear();
}
