// Lines and paths of fire: which cells a shot crosses from the shooter's eye to a target and
// what stops it, at nine sub-cells per cell, so that a line may pass beside a slim body in the
// same cell; and the raised paths of straight segments that thrown and lobbed objects take.

#include <algorithm>
#include <cstdlib>

#include "data/object_profiles.h"
#include "toolkit/line_stepper.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

constexpr int kSubcells = 9;

/// A unit's or prop's body waiting in the cell the line has entered: the line is stopped when
/// one of its points lies inside the body's profile and height.
struct PendingBody {
    int profile = 0;
    int height = 0;
    int blocker = LOF_CLEAR;  ///< LOF_CLEAR while nothing is pending

    bool hitBy(const Pos3D& sub) const {
        if (blocker == LOF_CLEAR || profile <= 0 || profile >= OBJECT_PROFILE_TYPE_COUNT) return false;
        const Matrix2D<uint8_t>& grid = objectProfiles[static_cast<size_t>(profile)].grid;
        if (!grid.inBounds(sub.x, sub.y)) return false;
        return grid.at(sub.x, sub.y) != 0 && sub.z <= height;
    }
};

/// What entering a cell means for the line; the floor rules read where it came from (`prev`,
/// null for the first cell). Sets the cell's pending body. kBlockPrevious: the floor above the
/// entered cell stops a line coming down, which marks the cell it came from. kFloorFromBelow:
/// the line rose into the cell through its floor, which stops it (a solid blocker).
constexpr int kBlockPrevious = -1;
constexpr int kFloorFromBelow = -2;

int enterCell(const Entity& shooter, const Pos3D& cell, const Pos3D* prev, PendingBody& pending) {
    pending = PendingBody();
    if (!shooter.factionCanSee(cell)) return LOF_UNSEEN;
    const Cell* here = mapCellAt(cell);
    if (!here) return LOF_CLEAR;
    if (here->blocksProjectiles()) return LOF_SOLID;
    if (prev && cell.z > prev->z && here->floorBlocksProjectiles()) return kFloorFromBelow;
    if (prev && cell.z < prev->z) {
        const Cell* above = mapCellAt(Pos3D(cell, 0, 0, 1));
        if (above && above->floorBlocksProjectiles()) return kBlockPrevious;
    }
    if (const Entity* unit = here->getEntity().get(); unit && !shooter.isHostileTo(unit->getFaction())) {
        pending = PendingBody{unit->getProfile(), unit->getHeightOnLevel(cell.z), LOF_FRIEND};
        return LOF_CLEAR;
    }
    if (const Prop* prop = here->getProp().get(); prop && prop->getProfile() != 0)
        pending = PendingBody{prop->getProfile(), prop->getHeight(), LOF_PROP};
    return LOF_CLEAR;
}

/// The number of steps from one sub-cell point to another: the longest axis.
int stepCount(const Pos3D& startCell, const Pos3D& startSub, const Pos3D& endCell, const Pos3D& endSub) {
    const Pos3D a(Pos3D(startCell, kSubcells), startSub), b(Pos3D(endCell, kSubcells), endSub);
    return std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(b.z - a.z)});
}

bool targetInMap(const Pos3D& target, const char* place) {
    if (cellMap.inBounds(target)) return true;
    logFatal("Target outside map " + toString(target), place);
    return false;
}

struct LineLists {
    std::vector<Pos3D>& cells;
    std::vector<int>& blockers;
    std::vector<int>& subSteps;

    void append(const Pos3D& cell, int blocker, int count) {
        cells.push_back(cell);
        blockers.push_back(blocker);
        subSteps.push_back(count);
    }
};

}  // namespace

int BattleScape::classifyTarget(Handle<Entity> viewerHandle, const Pos3D& pos) const {
    const Entity* viewer = viewerHandle.get();
    if (viewer && viewer->occupies(pos)) return TARGET_FLOOR;
    if (!viewer || !viewer->factionCanSee(pos)) return TARGET_AIR;
    const Cell* cell = mapCellAt(pos);
    if (!cell) return TARGET_AIR;
    if (Handle<Entity> unit = cell->getEntity(); unit.get() && viewer->factionSpotted(unit))
        return TARGET_UNIT;
    if (cell->getProp().get()) return TARGET_PROP;
    if (!cell->isPassable() || cell->isVertType()) return TARGET_SOLID;
    if (cell->isEmpty()) return TARGET_AIR;
    return TARGET_FLOOR;
}

int BattleScape::getTargetType(Handle<Entity> viewer, const Pos3D& pos) const {
    const int kind = classifyTarget(viewer, pos);
    return kind == TARGET_FLOOR ? TARGET_AIR : kind;
}

int BattleScape::getTargetKindAndHeight(Handle<Entity> viewer, const Pos3D& pos, Pos3D* aim, int kind) const {
    if (kind == TARGET_CLASSIFY) kind = classifyTarget(viewer, pos);
    if (!aim) return kind;
    aim->x = aim->y = 4;
    const Cell* cell = mapCellAt(pos);
    switch (kind) {
        case TARGET_FLOOR:
            aim->z = 0;
            break;
        case TARGET_UNIT: {
            const Entity* unit = cell ? cell->getEntity().get() : nullptr;
            aim->z = (unit ? unit->getHeightOnLevel(pos.z) : 0) / 2 + 1;
            break;
        }
        case TARGET_PROP: {
            const Prop* prop = cell ? cell->getProp().get() : nullptr;
            aim->z = (prop ? prop->getHeight() : 0) / 2 + 1;
            break;
        }
        case TARGET_SOLID:
        case TARGET_AIR:
            aim->z = 4;
            break;
        default:
            break;
    }
    return kind;
}

bool BattleScape::getLOF(Handle<Entity> shooterHandle, const Pos3D& target, std::vector<Pos3D>& cells,
                         std::vector<int>& blockers, std::vector<int>& subSteps, Pos3D* aim,
                         const LineOfFireOptions& options) const {
    if (!targetInMap(target, "BS::getLOF()")) return false;
    const Entity* shooter = shooterHandle.get();
    if (!shooter) return false;
    LineLists lists{cells, blockers, subSteps};
    const Pos3D* from = options.from;
    Pos3D aimPoint;
    const int kind =
        getTargetKindAndHeight(shooterHandle, target, &aimPoint, from ? options.kind : TARGET_CLASSIFY);
    const Pos3D start = from ? *from : shooter->getClosestCellTo(target);
    const Pos3D eye = from && options.fromSub ? *options.fromSub : shooter->getEyeOffset();

    if (start == target) {
        // A unit standing over several levels shoots through its own body when it aims at its
        // top level.
        const bool ownBody = !shooter->isSingleLevel() && shooter->getTopLevel() == target.z;
        lists.append(start, ownBody ? LOF_FRIEND : LOF_CLEAR, shooter->getHeight());
        if (aim) *aim = Pos3D(4, 4, 0);
        return true;
    }

    if (lenientLOF && !from && kind != TARGET_AIR && !checkLOF(shooterHandle, start, eye, target, aimPoint)) {
        // The centre is hidden: any of the target object's four extreme points will do.
        int profile = 0;
        if (const Cell* cell = mapCellAt(target)) {
            if (kind == TARGET_UNIT) {
                if (const Entity* unit = cell->getEntity().get()) profile = unit->getProfile();
            } else if (kind == TARGET_PROP) {
                if (const Prop* prop = cell->getProp().get()) profile = prop->getProfile();
            }
        }
        if (profile > 0 && profile < OBJECT_PROFILE_TYPE_COUNT) {
            for (const Pos2D& extreme : objectProfiles[static_cast<size_t>(profile)].extremePoints) {
                const Pos3D candidate(extreme.x, extreme.y, aimPoint.z);
                if (checkLOF(shooterHandle, start, eye, target, candidate)) {
                    aimPoint = candidate;
                    break;
                }
            }
        }
    }
    if (aim) *aim = aimPoint;

    const size_t base = cells.size();
    Bresenham3DStepperSubcell stepper(start, eye, target, aimPoint, kSubcells);
    int stepsLeft = stepCount(start, eye, target, aimPoint);
    Pos3D cell, sub, prev;
    bool hasPrev = false;
    // Whether the last cell entered was entered through its floor from below.
    bool throughFloor = false;
    const bool fromIncluded = options.fromIncluded;
    if (fromIncluded) {
        lists.append(start, LOF_CLEAR, 0);
        for (;;) {
            stepper.step(cell, sub);
            --stepsLeft;
            if (cell != start) break;
            ++subSteps.back();
        }
        prev = start;
        hasPrev = true;
    } else {
        stepper.step(cell, sub);
        --stepsLeft;
    }

    PendingBody pending;
    for (;;) {
        if (!hasPrev || cell != prev) {
            lists.append(cell, LOF_CLEAR, 1);
            const int entry = enterCell(*shooter, cell, hasPrev ? &prev : nullptr, pending);
            throughFloor = entry == kFloorFromBelow;
            if (entry == kBlockPrevious)
                blockers[blockers.size() - 2] = LOF_SOLID;
            else
                blockers.back() = throughFloor ? LOF_SOLID : entry;
        } else {
            ++subSteps.back();
        }
        if (pending.hitBy(sub)) {
            blockers.back() = pending.blocker;
            pending = PendingBody();
        }
        if (stepsLeft <= 0) break;
        prev = cell;
        hasPrev = true;
        stepper.step(cell, sub);
        --stepsLeft;
    }

    const size_t last = cells.size() - 1;
    // The start entry is skipped but for the floor under it: a line that goes down out of the
    // start cell through a floor that stops it marks the start entry, and strikes that floor.
    bool clear = !(fromIncluded && last > base && blockers[base] == LOF_SOLID);
    for (size_t i = base + (fromIncluded ? 1 : 0); i < last; ++i)
        if (blockers[i] != LOF_CLEAR) clear = false;
    int& end = blockers[last];
    if (end == LOF_FRIEND) {
        if (!options.friendAtEndOK) return false;
        end = LOF_CLEAR;
        return clear;
    }
    // A round that is to come down in the target cannot get into it through its floor.
    if (options.landing && throughFloor) return false;
    if (options.endLenient) {
        end = LOF_CLEAR;
        return clear;
    }
    return clear && end == LOF_CLEAR;
}

bool BattleScape::checkLOF(Handle<Entity> shooterHandle, const Pos3D& startCell, const Pos3D& startSub,
                           const Pos3D& target, const Pos3D& aim) const {
    if (!targetInMap(target, "BS::checkLOF()")) return false;
    const Entity* shooter = shooterHandle.get();
    if (!shooter) return false;
    if (startCell == target) return true;
    Bresenham3DStepperSubcell stepper(startCell, startSub, target, aim, kSubcells);
    int stepsLeft = stepCount(startCell, startSub, target, aim);
    Pos3D cell, sub;
    do {
        stepper.step(cell, sub);
        --stepsLeft;
    } while (cell == startCell && stepsLeft > 0);
    // The first point past the start cell is stepped over.
    if (stepsLeft <= 0) return true;
    stepper.step(cell, sub);
    --stepsLeft;

    Pos3D prev = startCell;
    PendingBody pending;
    for (;;) {
        if (cell != prev) {
            if (cell == target) return true;
            if (enterCell(*shooter, cell, &prev, pending) != LOF_CLEAR) return false;
        }
        if (pending.hitBy(sub)) return false;
        if (stepsLeft <= 0) return true;
        prev = cell;
        stepper.step(cell, sub);
        --stepsLeft;
    }
}

bool BattleScape::getPOF(Handle<Entity> shooterHandle, const Pos3D& target, std::vector<Pos3D>& cells,
                         std::vector<int>& blockers, std::vector<int>& subSteps, Pos3D* aim,
                         std::vector<Cube>& segments, int* apexOffset, bool friendAtEndOK) const {
    if (!targetInMap(target, "BS::getPOF()")) return false;
    const Entity* shooter = shooterHandle.get();
    if (!shooter) return false;
    int offsetStore = 0;
    int& offset = apexOffset ? *apexOffset : offsetStore;
    const Pos3D start = shooter->getClosestCellTo(target);

    if (target.x == start.x && target.y == start.y) {
        offset = 0;
        if (target == start) {
            LineLists{cells, blockers, subSteps}.append(start, LOF_CLEAR, shooter->getHeight());
            if (aim) *aim = Pos3D(4, 4, 0);
            return true;
        }
        // Straight down through the floors, or straight up, where a floor overhead that stops
        // rounds keeps the target out of reach.
        return getLOF(shooterHandle, target, cells, blockers, subSteps, aim,
                      {.from = &start,
                       .kind = TARGET_FLOOR,
                       .fromIncluded = true,
                       .endLenient = true,
                       .friendAtEndOK = friendAtEndOK,
                       .landing = true});
    }

    std::vector<Pos3D> flat;
    std::vector<int> flatBlockers, flatSteps;
    Pos3D flatAim;
    const Pos3D flatTarget(target.x, target.y, start.z);
    const bool flatClear = getLOF(shooterHandle, flatTarget, flat, flatBlockers, flatSteps, &flatAim,
                                  {.from = &start,
                                   .kind = TARGET_FLOOR,
                                   .fromIncluded = true,
                                   .endLenient = true,
                                   .friendAtEndOK = friendAtEndOK});
    const int n = static_cast<int>(flat.size());
    const int depth = cellMap.getSizeZ();

    std::vector<int> apexes;
    int base = 0;
    int peak = -1;
    if (n <= 2 && target.z == start.z) {
        cells.insert(cells.end(), flat.begin(), flat.end());
        blockers.insert(blockers.end(), flatBlockers.begin(), flatBlockers.end());
        subSteps.insert(subSteps.end(), flatSteps.begin(), flatSteps.end());
        if (aim) *aim = flatAim;
        offset = 0;
        return flatClear;
    }
    if (n <= 2) {
        base = std::max(start.z, target.z);
        apexes.push_back(base);
        peak = start.z > target.z ? 1 : 0;
    } else {
        base = n <= 3 ? std::max(target.z, start.z) : std::max(target.z + n / 10 + 1, start.z);
        if (base < depth) apexes.push_back(base);
        for (int k = 1;; ++k) {
            const int up = base + k, down = base - k;
            const bool upInside = up < depth, downAllowed = down >= start.z;
            if (!upInside && !downAllowed) break;
            if (upInside) apexes.push_back(up);
            if (downAllowed && down < depth) apexes.push_back(down);
        }
    }

    for (int apex : apexes) {
        if (calcPOF(flat, apex, peak, shooterHandle, target, cells, blockers, subSteps, aim, segments,
                    friendAtEndOK)) {
            offset = apex - base;
            return true;
        }
        cells.clear();
        blockers.clear();
        subSteps.clear();
        segments.clear();
    }
    const int first = apexes.empty() ? std::clamp(base, 0, depth - 1) : apexes.front();
    calcPOF(flat, first, peak, shooterHandle, target, cells, blockers, subSteps, aim, segments,
            friendAtEndOK);
    offset = first - base;
    return false;
}

bool BattleScape::calcPOF(const std::vector<Pos3D>& flatLine, int apex, int peakIndex, Handle<Entity> shooter,
                          const Pos3D& target, std::vector<Pos3D>& cells, std::vector<int>& blockers,
                          std::vector<int>& subSteps, Pos3D* aim, std::vector<Cube>& segments,
                          bool friendAtEndOK) const {
    if (!targetInMap(target, "BS::calcPOF()")) return false;
    const int n = static_cast<int>(flatLine.size());
    if (n == 0) return false;
    const Pos3D& start = flatLine.front();
    const int k = std::clamp(peakIndex == -1 ? (n % 2 ? n / 2 : n / 2 - 1) : peakIndex, 0, n - 1);
    const Pos3D peak(flatLine[static_cast<size_t>(k)].x, flatLine[static_cast<size_t>(k)].y, apex);
    auto raised = [&](int index, int level) {
        const Pos3D& c = flatLine[static_cast<size_t>(index)];
        return Pos3D(c.x, c.y, level);
    };

    std::vector<Pos3D> way{start};
    if (k == 1) {
        if (apex > start.z + 1) way.push_back(Pos3D(start.x, start.y, apex - 1));
    } else if (k > 1) {
        const Pos3D rise = raised(k / 2, std::min(start.z + (apex - start.z) / 2 + 1, apex));
        if (rise != peak) way.push_back(rise);
    }
    way.push_back(peak);
    if (k == n - 2) {
        if (apex > target.z + 1) way.push_back(Pos3D(target.x, target.y, apex - 1));
    } else if (k < n - 2) {
        way.push_back(raised(k + (n - k) / 2, std::min(target.z + (apex - target.z) / 2 + 1, apex)));
    }
    way.push_back(target);
    // The bends are aimed at mid-height, the last leg where the round is to come down: into a
    // spotted unit's body, else onto the target's floor.
    const int landingKind = classifyTarget(shooter, target) == TARGET_UNIT ? TARGET_UNIT : TARGET_FLOOR;

    bool clear = true;
    // A leg after the first leaves from the point the leg before was aimed at, where the round
    // turns, not from the shooter's eye.
    Pos3D bend;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        const bool last = i + 2 == way.size();
        // The segment enters again the cell the previous one ended in: that entry is taken off
        // and merged into the new one.
        bool reentered = false;
        Pos3D keptCell;
        int keptBlocker = 0, keptSteps = 0;
        if (i > 0 && !cells.empty()) {
            reentered = true;
            keptCell = cells.back();
            keptBlocker = blockers.back();
            keptSteps = subSteps.back();
            cells.pop_back();
            blockers.pop_back();
            subSteps.pop_back();
        }
        const size_t segmentStart = cells.size();
        Pos3D segmentAim;
        if (!getLOF(shooter, way[i + 1], cells, blockers, subSteps, &segmentAim,
                    {.from = &way[i],
                     .fromSub = i == 0 ? nullptr : &bend,
                     .kind = last ? landingKind : TARGET_AIR,
                     .fromIncluded = i == 0,
                     .endLenient = last,
                     .friendAtEndOK = last && friendAtEndOK,
                     .landing = last}))
            clear = false;
        bend = segmentAim;
        segments.push_back(Cube(way[i + 1], segmentAim));
        if (aim) *aim = segmentAim;
        if (!reentered) continue;
        if (segmentStart < cells.size() && cells[segmentStart] == keptCell) {
            if (keptBlocker != LOF_CLEAR) blockers[segmentStart] = keptBlocker;
            subSteps[segmentStart] += keptSteps;
        } else {
            const auto at = static_cast<std::ptrdiff_t>(segmentStart);
            cells.insert(cells.begin() + at, keptCell);
            blockers.insert(blockers.begin() + at, keptBlocker);
            subSteps.insert(subSteps.begin() + at, keptSteps);
        }
    }
    return clear;
}

bool BattleScape::hasClearLOF(Handle<Entity> shooter, const Pos3D& from, const Pos3D& target) const {
    const Cell* cell = mapCellAt(target);
    const int kind = cell && cell->getEntity().get() ? TARGET_UNIT : TARGET_FLOOR;
    std::vector<Pos3D> cells;
    std::vector<int> blockers, subSteps;
    getLOF(shooter, target, cells, blockers, subSteps, nullptr,
           {.from = &from, .kind = kind, .fromIncluded = true, .endLenient = true});
    return std::none_of(blockers.begin(), blockers.end(),
                        [](int b) { return b == LOF_UNSEEN || b == LOF_PROP || b == LOF_SOLID; });
}
