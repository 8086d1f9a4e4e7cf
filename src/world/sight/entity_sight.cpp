// A unit's field of view, the lights it carries and its change of side.
//
// The view is cast as rays from the unit's centre cell to every cell of the box of its view
// range, over the sight map's flat copy of the cells. Cells of the neighbour columns that the
// view cone shuts count as opaque while the rays are cast, and keep no mark of them. A unit keeps
// the view it holds while nothing the rays read has changed (see ViewMemo), so that light
// changes and the vision refreshes of other units' moves cost it only its faction's spotting.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/sight/display_line.h"
#include "world/sight/light_cast.h"
#include "world/sight/sight_map.h"
#include "world/sight/view_attenuation.h"
#include "world/units/entity.h"

namespace {

/// The aiType that keeps an existing AI (and draws a type for a new one).
constexpr int kKeepAIType = 6;

template <typename T>
bool sameSizeAsMap(const Matrix3D<T>& grid) {
    return grid.getSizeX() == cellMap.getSizeX() && grid.getSizeY() == cellMap.getSizeY() &&
           grid.getSizeZ() == cellMap.getSizeZ();
}

/// The index of a cell in every grid of the map's size.
size_t mapIndex(int x, int y, int z) {
    return (static_cast<size_t>(x) * static_cast<size_t>(cellMap.getSizeY()) + static_cast<size_t>(y)) *
               static_cast<size_t>(cellMap.getSizeZ()) +
           static_cast<size_t>(z);
}

bool mapIsEmpty() {
    return cellMap.getSizeX() == 0 || cellMap.getSizeY() == 0 || cellMap.getSizeZ() == 0;
}

/// Whether a view cone of the shape (the width class 0-4 of "45" to "360") facing that way shuts
/// the neighbour column at (dx, dy) from the eye: its direction lies more 45-degree steps from
/// the facing than the shape allows. The eye's own column is never shut.
bool coneShuts(int shape, int facing, int dx, int dy) {
    if (dx == 0 && dy == 0) return false;
    int direction = 0;
    for (int d = 0; d < 8; ++d)
        if (facingVectors[d].x == dx && facingVectors[d].y == dy) direction = d;
    const int apart = ((direction - facing) % 8 + 8) % 8;
    return std::min(apart, 8 - apart) > shape;
}

/// The rays of one field of view.
struct ViewRays {
    const uint8_t* bits;
    const uint8_t* smoke;
    const int32_t* attenuation;
    const int32_t* propHeight;
    int32_t* fov;
    int32_t stamp;
    int strideX, strideY;
    Pos3D eye;
    size_t eyeIndex;
    int eyeHeight;
    int range;
    /// By (dx + 1) * 3 + (dy + 1) around the eye.
    bool shut[9];

    /// A ray's weight: its budget is the range divided by it, and a prop takes its attenuation
    /// times it.
    static float weight(int dx, int dy) {
        const int ax = std::abs(dx), ay = std::abs(dy);
        return ax == 0 && ay == 0 ? 1.01f
                                  : 1.01f + 0.41f * static_cast<float>(std::min(ax, ay)) /
                                                static_cast<float>(std::max(ax, ay));
    }

    void cast(const Pos3D& target) const {
        const float w = weight(target.x - eye.x, target.y - eye.y);
        int budget = static_cast<int>(static_cast<float>(range) / w);
        DisplayLine line(eye, target);
        std::ptrdiff_t index = static_cast<std::ptrdiff_t>(eyeIndex);
        int previousZ = eye.z;
        for (;;) {
            const int z = line.z();
            // Down a level: the floor of the cell above this one lies between; up: this one's.
            if (z < previousZ) {
                if (!(bits[index + 1] & SIGHT_FLOOR_TRANSPARENT)) return;
            } else if (z > previousZ && !(bits[index] & SIGHT_FLOOR_TRANSPARENT)) {
                return;
            }
            const int cx = line.x() - eye.x, cy = line.y() - eye.y;
            // A shut column stops the ray and keeps no mark of it.
            if (cx >= -1 && cx <= 1 && cy >= -1 && cy <= 1 && shut[(cx + 1) * 3 + cy + 1]) return;
            const uint8_t b = bits[index];
            fov[index] = stamp;
            if (!(b & SIGHT_TRANSPARENT)) return;
            --budget;
            budget -= smoke[index];
            if ((b & SIGHT_PROP) && propWeakensView(eyeHeight, propHeight[index], z > eye.z))
                budget = budgetPastProp(budget, attenuation[index], w);
            if (budget < 0) return;
            previousZ = z;
            if (line.atEnd()) return;
            index += line.step(strideX, strideY, 1);
        }
    }
};

/// The walk of every view ray up to the longest range the tables serve, worked out once per map
/// shape: a ray's cells depend only on the target's offset from the eye, so its steps are kept
/// as index offsets with what each step needs to know, and a view only follows them. A shorter
/// range walks the same rays with a smaller budget.
///
/// The rays are sorted by the first neighbour column of the eye they enter (the "ring" column;
/// the eye's own column for a ray that never leaves it). A column that the view cone shuts stops
/// every ray entering it, so a view is the cells marked by the rays of the open columns, less
/// those a ray marked after it entered a second, shut, column. Each step therefore carries its
/// group: the set of ring columns the ray has entered up to it. A view cast for one facing can
/// then be turned to another by casting only the rays of the columns that newly open.
///
/// Within a column the rays are in the order of their cells, so that rays sharing their first
/// cells follow each other, and each knows how many first cells it shares with the one before.
/// Neighbouring rays mostly share their first cells; where those cells were open, lay under no
/// smoke and no prop, the earlier ray has already marked them and a later one starts after them.
class ViewPaths {
public:
    /// One cell of a ray, in four bytes: a view walks thousands of them.
    struct Step {
        int32_t offset : 24;  ///< index offset from the eye
        uint32_t rise : 2;    ///< 0 down a level from the previous cell, 2 up, 1 level
        uint32_t group : 5;   ///< the ring columns entered so far (see groupNeeds)
        uint32_t aboveEye : 1;
    };
    static_assert(sizeof(Step) == 4);
    /// Whether the index offsets of the rays of a map with these strides fit a step.
    static bool stepsFit(int strideX, int strideY) {
        return static_cast<int64_t>(kMaxRange) * (int64_t{strideX} + strideY + 1) < (int64_t{1} << 23);
    }
    struct Ray {
        uint32_t first;
        uint8_t count;
        int8_t dx, dy, dz;
        /// max(|dx|, |dy|, |dz|): the smallest range whose box holds the target.
        uint8_t reach;
        /// Into weights and budgets.
        uint16_t weight;
    };
    /// A ray of one range's walk, with the number of first cells it shares with the one before.
    struct Entry {
        Ray ray;
        uint32_t shared;
    };
    /// The eye's own column, by (dx + 1) * 3 + (dy + 1); it is never shut.
    static constexpr int kEyeColumn = 4;
    /// Past this range the tables grow too large; such views walk their rays directly.
    static constexpr int kMaxRange = 24;

    ViewPaths(int levels, int strideX, int strideY) : levels(levels), strideX(strideX), strideY(strideY) {
        reach = std::min(kMaxRange, levels - 1);
        // Group 0 is the eye's column alone, groups 1-9 one ring column; pairs are added as met.
        groupNeeds.push_back(0);
        for (int c = 0; c < 9; ++c) groupNeeds.push_back(c == kEyeColumn ? 0 : uint16_t(1u << c));
        size_t cells = 0;
        for (int dx = -kMaxRange; dx <= kMaxRange; ++dx)
            for (int dy = -kMaxRange; dy <= kMaxRange; ++dy)
                for (int dz = -reach; dz <= reach; ++dz)
                    cells += static_cast<size_t>(std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) + 1);
        path.reserve(cells);
        for (int dx = -kMaxRange; dx <= kMaxRange; ++dx)
            for (int dy = -kMaxRange; dy <= kMaxRange; ++dy)
                for (int dz = -reach; dz <= reach; ++dz) build(dx, dy, dz);
        for (auto& list : byColumn) {
            std::sort(list.begin(), list.end(), [this](uint32_t a, uint32_t b) { return cellsBefore(a, b); });
            for (size_t i = 1; i < list.size(); ++i)
                sharedWithPrevious[list[i]] = sharedCells(list[i - 1], list[i]);
        }
        // The steps laid out in the order the rays are walked.
        std::vector<Step> ordered;
        ordered.reserve(path.size());
        for (const auto& list : byColumn)
            for (const uint32_t r : list) {
                Ray& ray = rays[r];
                const uint32_t first = static_cast<uint32_t>(ordered.size());
                ordered.insert(ordered.end(), path.begin() + ray.first, path.begin() + ray.first + ray.count);
                ray.first = first;
            }
        path.swap(ordered);
        walks.resize(kMaxRange + 1);
        walkMade.assign(static_cast<size_t>(kMaxRange + 1) * 9, false);
        for (int r = 0; r <= kMaxRange; ++r)
            for (float w : weights) budgets.push_back(static_cast<int>(static_cast<float>(r) / w));
    }

    bool fits(int l, int sx, int sy) const { return l == levels && sx == strideX && sy == strideY; }
    /// The rays of a range whose first ring column is the given one, in the order of their cells.
    const std::vector<Entry>& walkOf(int column, int range) {
        const size_t made = static_cast<size_t>(range) * 9 + static_cast<size_t>(column);
        std::vector<Entry>& walk = walks[static_cast<size_t>(range)][static_cast<size_t>(column)];
        if (walkMade[made]) return walk;
        walkMade[made] = true;
        // Shared first cells carry over the rays left out: in an ordered list, what two rays
        // share is the least of what each ray between them shares with the one before it.
        uint32_t shared = 0;
        for (const uint32_t r : byColumn[static_cast<size_t>(column)]) {
            shared = std::min(shared, sharedWithPrevious[r]);
            if (rays[r].reach > range) continue;
            walk.push_back(Entry{rays[r], shared});
            shared = UINT32_MAX;
        }
        return walk;
    }
    const Step* steps() const { return path.data(); }
    float weightOf(const Ray& r) const { return weights[r.weight]; }
    /// The starting budgets of the range's rays, by weight.
    const int* budgetsOf(int range) const {
        return budgets.data() + static_cast<size_t>(range) * weights.size();
    }
    /// The groups that a view with these ring columns shut (a bit per column) still shows.
    uint32_t openGroups(uint16_t shutColumns) const {
        uint32_t open = 0;
        for (size_t g = 0; g < groupNeeds.size(); ++g)
            if (!(groupNeeds[g] & shutColumns)) open |= 1u << g;
        return open;
    }

private:
    uint8_t groupOf(int firstColumn, int secondColumn) {
        if (firstColumn < 0) return 0;
        if (secondColumn < 0) return static_cast<uint8_t>(1 + firstColumn);
        const uint16_t needs = static_cast<uint16_t>((1u << firstColumn) | (1u << secondColumn));
        for (size_t g = 10; g < groupNeeds.size(); ++g)
            if (groupNeeds[g] == needs) return static_cast<uint8_t>(g);
        groupNeeds.push_back(needs);
        return static_cast<uint8_t>(groupNeeds.size() - 1);
    }

    uint16_t weightIndex(float w) {
        for (size_t i = 0; i < weights.size(); ++i)
            if (weights[i] == w) return static_cast<uint16_t>(i);
        weights.push_back(w);
        return static_cast<uint16_t>(weights.size() - 1);
    }

    /// Whether ray a's cells come before ray b's (a ray before every longer one it begins).
    bool cellsBefore(uint32_t a, uint32_t b) const {
        const Ray &ra = rays[a], &rb = rays[b];
        const int n = std::min(ra.count, rb.count);
        for (int k = 0; k < n; ++k) {
            const int32_t oa = path[ra.first + static_cast<uint32_t>(k)].offset;
            const int32_t ob = path[rb.first + static_cast<uint32_t>(k)].offset;
            if (oa != ob) return oa < ob;
        }
        return ra.count < rb.count;
    }

    uint32_t sharedCells(uint32_t a, uint32_t b) const {
        const Ray &ra = rays[a], &rb = rays[b];
        const uint32_t n = std::min(ra.count, rb.count);
        uint32_t k = 0;
        while (k < n && path[ra.first + k].offset == path[rb.first + k].offset) ++k;
        return k;
    }

    /// The display line's walk from the eye to the offset, as the rays have always walked it.
    void build(int dx, int dy, int dz) {
        Ray r;
        r.first = static_cast<uint32_t>(path.size());
        r.dx = static_cast<int8_t>(dx);
        r.dy = static_cast<int8_t>(dy);
        r.dz = static_cast<int8_t>(dz);
        r.reach = static_cast<uint8_t>(std::max({std::abs(dx), std::abs(dy), std::abs(dz)}));
        r.weight = weightIndex(ViewRays::weight(dx, dy));
        DisplayLine line(Pos3D(0, 0, 0), Pos3D(dx, dy, dz));
        int offset = 0, previousZ = 0;
        // A ray's x and y never turn back, so it meets at most two ring columns: a side one and
        // then a corner beside it.
        int firstColumn = -1, secondColumn = -1;
        for (;;) {
            const int x = line.x(), y = line.y(), z = line.z();
            if (x >= -1 && x <= 1 && y >= -1 && y <= 1) {
                const int column = (x + 1) * 3 + y + 1;
                if (column != kEyeColumn && column != firstColumn) {
                    if (firstColumn < 0)
                        firstColumn = column;
                    else
                        secondColumn = column;
                }
            }
            path.push_back(Step{offset, static_cast<uint32_t>(z - previousZ + 1),
                                groupOf(firstColumn, secondColumn), z > 0});
            previousZ = z;
            if (line.atEnd()) break;
            offset += line.step(strideX, strideY, 1);
        }
        r.count = static_cast<uint8_t>(path.size() - r.first);
        byColumn[static_cast<size_t>(firstColumn < 0 ? kEyeColumn : firstColumn)].push_back(
            static_cast<uint32_t>(rays.size()));
        rays.push_back(r);
        sharedWithPrevious.push_back(0);
    }

    int levels, strideX, strideY;
    int reach = 0;
    std::vector<Ray> rays;
    std::array<std::vector<uint32_t>, 9> byColumn;
    std::vector<Step> path;
    /// By ray: the first cells it shares with the ray before it in its column's order.
    std::vector<uint32_t> sharedWithPrevious;
    /// By range, by column: the rays a view of that range walks, made when first asked for.
    std::vector<std::array<std::vector<Entry>, 9>> walks;
    std::vector<bool> walkMade;
    std::vector<float> weights;
    /// By range, then by weight.
    std::vector<int> budgets;
    /// By group: the ring columns (a bit each) that must all be open for its cells to show.
    std::vector<uint16_t> groupNeeds;
};

/// The paths of the map shapes in use; a few are kept, the oldest replaced.
ViewPaths& viewPaths(int levels, int strideX, int strideY) {
    static std::vector<std::unique_ptr<ViewPaths>> kept;
    for (const auto& p : kept)
        if (p->fits(levels, strideX, strideY)) return *p;
    if (kept.size() >= 3) kept.erase(kept.begin());
    kept.push_back(std::make_unique<ViewPaths>(levels, strideX, strideY));
    return *kept.back();
}

/// The groups of the cells a view marked, by cell index, while rays are added to it; zero
/// everywhere between uses.
std::vector<uint32_t>& scratchGroups() {
    static std::vector<uint32_t> groups;
    return groups;
}

/// Casts the rays of one ring column over the kept paths, ignoring the cone, and adds each cell
/// a ray marks with the ray's group there. New cells are appended to `cells`.
void castColumn(const ViewRays& v, ViewPaths& paths, int column, const Pos3D& lo, const Pos3D& hi,
                uint32_t* groups, std::vector<ViewCell>& cells) {
    const ViewPaths::Step* steps = paths.steps();
    const int* budgets = paths.budgetsOf(v.range);
    // The last ray walked: how many of its first cells were open, under no smoke and no prop
    // that counts (each took just 1 from its budget), whether the cell after those stopped it
    // (a wall or a floor), and how many cells it shares with this one.
    uint32_t clear = 0;
    bool walled = false;
    uint32_t shared = 0;
    for (const ViewPaths::Entry& entry : paths.walkOf(column, v.range)) {
        shared = std::min(shared, entry.shared);
        const ViewPaths::Ray& ray = entry.ray;
        const int x = v.eye.x + ray.dx, y = v.eye.y + ray.dy, z = v.eye.z + ray.dz;
        if (x < lo.x || x > hi.x || y < lo.y || y > hi.y || z < lo.z || z > hi.z) continue;
        // The shared clear cells are marked already, and took 1 each from this ray's budget too:
        // the ray goes on after them if its budget lasts and its cells do.
        // A ray through the same wall stops there too, or sooner on marked cells.
        if (walled && shared > clear) continue;
        const uint32_t known = std::min(shared, clear);
        const int start = budgets[ray.weight];
        if (known >= ray.count || static_cast<uint32_t>(start) < known) continue;
        int budget = start - static_cast<int>(known);
        const float w = paths.weightOf(ray);
        uint32_t open = known;
        bool wall = false;
        for (uint32_t k = known; k < ray.count; ++k) {
            const ViewPaths::Step& step = steps[ray.first + k];
            const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(v.eyeIndex) + step.offset;
            // Down a level: the floor of the cell above this one lies between; up: this one's.
            if (step.rise == 0) {
                if (!(v.bits[index + 1] & SIGHT_FLOOR_TRANSPARENT)) {
                    wall = open == k;
                    break;
                }
            } else if (step.rise == 2 && !(v.bits[index] & SIGHT_FLOOR_TRANSPARENT)) {
                wall = open == k;
                break;
            }
            const uint8_t b = v.bits[index];
            uint32_t& mark = groups[index];
            if (mark == 0) cells.push_back(ViewCell{static_cast<uint32_t>(index), 0});
            mark |= 1u << step.group;
            if (!(b & SIGHT_TRANSPARENT)) {
                wall = open == k;
                break;
            }
            const int smoke = v.smoke[index];
            budget -= 1 + smoke;
            const bool prop =
                (b & SIGHT_PROP) && propWeakensView(v.eyeHeight, v.propHeight[index], step.aboveEye);
            if (prop) budget = budgetPastProp(budget, v.attenuation[index], w);
            if (open == k && smoke == 0 && !prop) open = k + 1;
            if (budget < 0) break;
        }
        clear = open;
        walled = wall;
        shared = UINT32_MAX;
    }
}

/// Brings the unit's marked cells up to the columns its cone opens now, and stamps the cells
/// of the groups it shows into its view.
void castAlongPaths(const ViewRays& v, ViewPaths& paths, const Pos3D& lo, const Pos3D& hi, ViewMemo& memo) {
    uint16_t shutColumns = 0;
    for (int c = 0; c < 9; ++c)
        if (v.shut[c]) shutColumns = static_cast<uint16_t>(shutColumns | (1u << c));
    const uint16_t wanted = static_cast<uint16_t>(0x1FF & ~shutColumns);
    if (const uint16_t missing = static_cast<uint16_t>(wanted & ~memo.castColumns)) {
        std::vector<uint32_t>& groups = scratchGroups();
        const size_t size = static_cast<size_t>(sightMap.getSizeX()) *
                            static_cast<size_t>(sightMap.getSizeY()) *
                            static_cast<size_t>(sightMap.getSizeZ());
        if (groups.size() != size) groups.assign(size, 0);
        for (const ViewCell& cell : memo.cells) groups[cell.index] = cell.groups;
        for (int c = 0; c < 9; ++c)
            if (missing & (1u << c)) castColumn(v, paths, c, lo, hi, groups.data(), memo.cells);
        for (ViewCell& cell : memo.cells) {
            cell.groups = groups[cell.index];
            groups[cell.index] = 0;
        }
        memo.castColumns = static_cast<uint16_t>(memo.castColumns | missing);
    }
    // Every cell a ray reaches lies inside the box of the eye and the range.
    const uint32_t open = paths.openGroups(shutColumns);
    for (const ViewCell& cell : memo.cells)
        if ((cell.groups & open) && v.fov[cell.index] != v.stamp) {
            v.fov[cell.index] = v.stamp;
            memo.shown.push_back(cell.index);
        }
}

/// Stamps a cell of the map into the view, and lists it when it is new to the view and lies in
/// the box.
void showCell(int32_t* fov, int32_t stamp, const Pos3D& p, const Pos3D& lo, const Pos3D& hi, ViewMemo& memo) {
    if (!cellMap.inBounds(p)) return;
    const size_t index = mapIndex(p.x, p.y, p.z);
    if (fov[index] == stamp) return;
    fov[index] = stamp;
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)
        memo.shown.push_back(static_cast<uint32_t>(index));
}

/// Casts the rays of a view from its eye into the grid, the columns the cone shuts left out;
/// false when the box was walked directly, without the ray tables, and so left no list.
bool castViewRays(const ViewEye& view, int facing, int32_t* fov, int32_t stamp, ViewMemo& memo) {
    const Pos3D& eye = view.eye;
    const Pos3D& mapSize = view.mapSize;
    ViewRays rays{sightMap.bitsData(),
                  sightMap.smokeCostData(),
                  sightMap.propAttenuationData(),
                  sightMap.propHeightData(),
                  fov,
                  stamp,
                  sightMap.strideX(),
                  sightMap.strideY(),
                  eye,
                  mapIndex(eye.x, eye.y, eye.z),
                  view.eyeHeight,
                  view.range,
                  {}};
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            // A column off the map is never entered.
            const bool onMap =
                eye.x + dx >= 0 && eye.x + dx < mapSize.x && eye.y + dy >= 0 && eye.y + dy < mapSize.y;
            rays.shut[(dx + 1) * 3 + dy + 1] = onMap && coneShuts(view.shape, facing, dx, dy);
        }
    if (view.range <= ViewPaths::kMaxRange && ViewPaths::stepsFit(sightMap.strideX(), sightMap.strideY())) {
        castAlongPaths(rays, viewPaths(mapSize.z, sightMap.strideX(), sightMap.strideY()), view.lo, view.hi,
                       memo);
        return true;
    }
    for (int x = view.lo.x; x <= view.hi.x; ++x)
        for (int y = view.lo.y; y <= view.hi.y; ++y)
            for (int z = view.lo.z; z <= view.hi.z; ++z) rays.cast(Pos3D(x, y, z));
    return false;
}

/// Lists anew every cell of the box stamped into the view.
void listStampedBox(const int32_t* fov, int32_t stamp, const ViewEye& view, ViewMemo& memo) {
    memo.shown.clear();
    for (int x = view.lo.x; x <= view.hi.x; ++x)
        for (int y = view.lo.y; y <= view.hi.y; ++y) {
            size_t index = mapIndex(x, y, view.lo.z);
            for (int z = view.lo.z; z <= view.hi.z; ++z, ++index)
                if (fov[index] == stamp) memo.shown.push_back(static_cast<uint32_t>(index));
        }
}

}  // namespace

void Entity::clearVision(Matrix3D<int32_t>& counts) const {
    if (mapIsEmpty() || !sameSizeAsMap(counts) || !sameSizeAsMap(fovGrid)) return;
    const ViewMemo& memo = viewMemo;
    if (memo.valid && memo.stamp == fovStamp && memo.eye == eyeCell && memo.range == viewRange) {
        int32_t* count = &counts.at(0, 0, 0);
        for (const uint32_t index : memo.shown) --count[index];
        return;
    }
    Pos3D lo, hi;
    cellMap.clipBox(eyeCell, viewRange, lo, hi);
    const int32_t* view = &fovGrid.at(0, 0, 0);
    int32_t* count = &counts.at(0, 0, 0);
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y) {
            size_t index = mapIndex(x, y, lo.z);
            for (int z = lo.z; z <= hi.z; ++z, ++index)
                if (view[index] == fovStamp) --count[index];
        }
}

bool Entity::updateFOV(bool clearOld, bool updateSpotted) {
    Faction* side = faction.get();
    // A unit lying down sees nothing: its view left its side's counts when it fell.
    if (mapIsEmpty() || !bodyItems.empty()) return updateSpotted && side ? side->updateSpotted(true) : false;
    // Whether the old view is in the counts is the unit's to know, not the caller's: a view is
    // taken off only once, and counted only once.
    clearOld = viewCounted;
    Matrix3D<int32_t>* counts =
        side && sameSizeAsMap(side->getViewCounts()) ? &side->getViewCounts() : nullptr;
    Matrix3D<uint8_t>* explored = side ? side->getExploredMap() : nullptr;
    if (explored && !sameSizeAsMap(*explored)) explored = nullptr;

    Pos3D eye;
    getCenter(eye);
    const int range = getViewRange();
    const int shape = getFOVShape();
    const int eyeHeight = getHeight() % 9;
    const Pos3D mapSize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
    Pos3D lo, hi;
    cellMap.clipBox(eye, range, lo, hi);
    sightMap.syncBox(lo, hi);
    const ViewEye view{eye, range, shape, eyeHeight, mapSize, lo, hi};

    const ViewMemo& memo = viewMemo;
    // The rays read nothing that changed in the box since they were cast, from the same eye.
    const bool sameEye = memo.valid && memo.eye == eye && memo.range == range &&
                         memo.eyeHeight == eyeHeight && memo.mapSize == mapSize && sameSizeAsMap(fovGrid) &&
                         !sightMap.changedSince(memo.generation, lo, hi, SIGHT_CHANGE_VIEW);
    const bool kept = sameEye && memo.stamp == fovStamp && memo.facing == facing && memo.shape == shape &&
                      memo.occupied == occupied;
    bool addCounts = true;
    if (kept) {
        // The old view taken off and the same view counted again would leave the counts as they
        // are; only cells the faction has not explored yet may be new to it.
        addCounts = !clearOld;
    } else {
        startFreshView(clearOld, counts, mapSize, sameEye);
        stampView(view);
        rememberView(view);
    }
    countView(counts, explored, addCounts);
    viewCounted = counts != nullptr;
    return updateSpotted && side ? side->updateSpotted(true) : false;
}

void Entity::startFreshView(bool clearOld, Matrix3D<int32_t>* counts, const Pos3D& mapSize, bool sameEye) {
    if (clearOld && counts) clearVision(*counts);
    viewCounted = false;
    if (!sameSizeAsMap(fovGrid)) {
        fovGrid.create(mapSize.x, mapSize.y, mapSize.z);
        fovGrid.clear();
    }
    // A restarted stamp must not find the marks of its first round still in the grid.
    if (++fovStamp > kMaxFOVStamp) {
        fovStamp = 1;
        fovGrid.clear();
    }
    // A turn on the spot keeps the rays already cast; anything else casts afresh.
    if (!sameEye) {
        viewMemo.cells.clear();
        viewMemo.castColumns = 0;
    }
}

void Entity::stampView(const ViewEye& view) {
    ViewMemo& memo = viewMemo;
    eyeCell = view.eye;
    viewRange = view.range;
    int32_t* fov = &fovGrid.at(0, 0, 0);
    memo.shown.clear();
    bool listed = true;
    for (const Pos3D& p : occupied) showCell(fov, fovStamp, p, view.lo, view.hi, memo);
    if (view.range != 0 && cellMap.inBounds(view.eye))
        listed = castViewRays(view, facing, fov, fovStamp, memo);
    std::vector<Pos3D> front;
    getCellsInFront(front);
    for (const Pos3D& p : front) showCell(fov, fovStamp, p, view.lo, view.hi, memo);
    // The direct walk leaves no list: the box is read for it.
    if (!listed) listStampedBox(fov, fovStamp, view, memo);
}

void Entity::rememberView(const ViewEye& view) {
    ViewMemo& memo = viewMemo;
    memo.valid = true;
    memo.generation = sightMap.getGeneration();
    memo.stamp = fovStamp;
    memo.eye = view.eye;
    memo.range = view.range;
    memo.facing = facing;
    memo.shape = view.shape;
    memo.eyeHeight = view.eyeHeight;
    memo.mapSize = view.mapSize;
    memo.occupied = occupied;
    memo.countedFaction = 0;
    memo.countedExplored = nullptr;
}

void Entity::countView(Matrix3D<int32_t>* counts, Matrix3D<uint8_t>* explored, bool addCounts) {
    ViewMemo& memo = viewMemo;
    const bool exploredDone = memo.countedFaction == faction.getRaw() && memo.countedExplored == explored;
    if ((addCounts && counts) || (explored && !exploredDone)) {
        int32_t* count = addCounts && counts ? &counts->at(0, 0, 0) : nullptr;
        uint8_t* seen = explored ? &explored->at(0, 0, 0) : nullptr;
        if (count)
            for (const uint32_t index : memo.shown) ++count[index];
        if (seen)
            for (const uint32_t index : memo.shown) seen[index] = 1;
        memo.countedFaction = faction.getRaw();
        memo.countedExplored = explored;
    }
}

void Entity::castLight(Matrix3D<int32_t>& layer) const {
    Pos3D centre;
    getCenter(centre);
    const Item* worn = wornArmor();
    if (worn)
        if (const ArmorState* state = worn->getArmorState(); state && state->light && state->light->on)
            castLightAt(*state->light, layer, centre);
    const ArmorData* armour = worn && worn->getData() ? worn->getData()->armor : nullptr;
    if (light && !(armour && armour->hidesOwnLight)) castLightAt(*light, layer, centre);
    if (const Item* held = getHeldItem(SLOT_MANIPULABLE_PRIMARY).get())
        if (const LightSource* heldLight = held->getLight(); heldLight && heldLight->on)
            castLightAt(*heldLight, layer, centre);
}

void Entity::changeFaction(Handle<Faction> to, int aiType) {
    Faction* old = faction.get();
    Faction* next = to.get();
    const std::string kind = next ? std::to_string(next->getKind()) : std::string("none");
    if (!old) {
        logFatal(name + " is not a member of any Faction yet, cannot change (" + kind + ")",
                 "Entity::changeFaction()");
        return;
    }
    if (to == faction) {
        logFatal(name + " is already a member of faction (" + kind + ")", "Entity::changeFaction()");
        return;
    }
    if (!next) {
        logError(name + " cannot join a faction that does not exist", "Entity::changeFaction()");
        return;
    }
    uncountView();
    old->removeMember(handle);
    faction = to;
    next->addMember(handle, false);
    if (next->isAIControlled()) {
        if (aiType != kKeepAIType) ai.reset();
        if (!ai) ai = std::make_unique<EntityAI>(handle, aiType, false);
    } else {
        ai.reset();
    }
}
