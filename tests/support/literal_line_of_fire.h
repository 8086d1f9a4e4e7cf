#pragma once
// The line of fire written out as plainly as it reads, kept beside the game's to check it:
// every point of the line listed first (its own integer line, nine sub-cells per cell), then
// the cells entered, the floors, the bodies and the verdict worked out over that list. Slow
// and simple on purpose; tests and benchmarks compare the game's lists and verdict with it.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "data/object_profiles.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

struct LiteralLine {
    std::vector<Pos3D> cells;
    std::vector<int> blockers, counts;
    Pos3D aim;
    bool verdict = false;
};

/// Every point after `a` up to and including `b`, in whole sub-cell units.
inline std::vector<Pos3D> literalPoints(const Pos3D& a, const Pos3D& b) {
    const int d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    int mag[3], dir[3], err[3] = {0, 0, 0}, p[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i) mag[i] = 2 * std::abs(d[i]), dir[i] = d[i] > 0 ? 1 : d[i] < 0 ? -1 : 0;
    int major = 2;
    if (mag[0] >= mag[1] && mag[0] >= mag[2])
        major = 0;
    else if (mag[1] >= mag[0] && mag[1] >= mag[2])
        major = 1;
    for (int i = 0; i < 3; ++i)
        if (i != major) err[i] = mag[i] - mag[major] / 2;
    std::vector<Pos3D> points;
    for (int n = std::abs(d[major]); n > 0; --n) {
        for (int i = 0; i < 3; ++i)
            if (i != major && err[i] >= 0) p[i] += dir[i], err[i] -= mag[major];
        p[major] += dir[major];
        for (int i = 0; i < 3; ++i)
            if (i != major) err[i] += mag[i];
        points.push_back(Pos3D(p[0], p[1], p[2]));
    }
    return points;
}

inline const Cell* literalCell(const Pos3D& c) {
    return cellMap.inBounds(c) ? cellMap.at(c).get() : nullptr;
}

/// The profile's filled columns hold the point up to the body's height.
inline bool literalBodyHit(int profile, int height, const Pos3D& sub) {
    if (profile <= 0 || profile >= OBJECT_PROFILE_TYPE_COUNT) return false;
    const auto& grid = objectProfiles[static_cast<size_t>(profile)].grid;
    return grid.inBounds(sub.x, sub.y) && grid.at(sub.x, sub.y) && sub.z <= height;
}

/// One cell entered: the blocker of the cell (or -1: the cell it came from is blocked), and the
/// body waiting in it (kind 0 none).
inline int literalEnter(const Entity& shooter, const Pos3D& c, const Pos3D* from, int& profile, int& height,
                        int& kind) {
    kind = 0;
    if (!shooter.factionCanSee(c)) return 1;
    const Cell* cell = literalCell(c);
    if (!cell) return 0;
    if (cell->blocksProjectiles()) return 4;
    if (from && c.z > from->z && cell->floorBlocksProjectiles()) return 4;
    if (from && c.z < from->z) {
        const Cell* above = literalCell(Pos3D(c.x, c.y, c.z + 1));
        if (above && above->floorBlocksProjectiles()) return -1;
    }
    if (const Entity* u = cell->getEntity().get(); u && !shooter.isHostileTo(u->getFaction())) {
        profile = u->getProfile(), height = u->getHeightOnLevel(c.z), kind = 2;
    } else if (const Prop* p = cell->getProp().get(); p && p->getProfile() != 0) {
        profile = p->getProfile(), height = p->getHeight(), kind = 3;
    }
    return 0;
}

/// The yes/no test of the lenient rule.
inline bool literalCheck(const Entity& shooter, const Pos3D& startCell, const Pos3D& startSub,
                         const Pos3D& target, const Pos3D& aim) {
    if (startCell == target) return true;
    const auto cellOf = [](const Pos3D& p) { return Pos3D(p.x / 9, p.y / 9, p.z / 9); };
    const auto subOf = [](const Pos3D& p) { return Pos3D(p.x % 9, p.y % 9, p.z % 9); };
    const std::vector<Pos3D> points = literalPoints(
        Pos3D(startCell.x * 9 + startSub.x, startCell.y * 9 + startSub.y, startCell.z * 9 + startSub.z),
        Pos3D(target.x * 9 + aim.x, target.y * 9 + aim.y, target.z * 9 + aim.z));
    size_t i = 0;
    while (i + 1 < points.size() && cellOf(points[i]) == startCell) ++i;
    if (i + 1 >= points.size()) return true;
    ++i;  // the first point outside the start cell is not looked at
    Pos3D prev = startCell;
    int profile = 0, height = 0, kind = 0;
    for (; i < points.size(); ++i) {
        const Pos3D c = cellOf(points[i]);
        if (c != prev) {
            if (c == target) return true;
            if (literalEnter(shooter, c, &prev, profile, height, kind) != 0) return false;
        }
        if (kind && literalBodyHit(profile, height, subOf(points[i]))) return false;
        prev = c;
    }
    return true;
}

/// The game's getLOF, written out.
inline LiteralLine literalLOF(const BattleScape& battle, const Entity& shooter, const Pos3D& target,
                              const LineOfFireOptions& o) {
    LiteralLine line;
    const Pos3D* from = o.from;
    const bool fromIncluded = o.fromIncluded;
    const int kind = battle.getTargetKindAndHeight(shooter.getHandle(), target, &line.aim,
                                                   from ? o.kind : TARGET_CLASSIFY);
    const Pos3D start = from ? *from : shooter.getClosestCellTo(target);
    const Pos3D eye = from && o.fromSub ? *o.fromSub : shooter.getEyeOffset();
    if (start == target) {
        line.cells = {start};
        line.blockers = {!shooter.isSingleLevel() && shooter.getTopLevel() == target.z ? 2 : 0};
        line.counts = {shooter.getHeight()};
        line.aim = Pos3D(4, 4, 0);
        line.verdict = true;
        return line;
    }
    if (battle.isLenientLOF() && !from && kind != 4 && !literalCheck(shooter, start, eye, target, line.aim)) {
        int profile = 0;
        const Cell* cell = literalCell(target);
        if (cell && kind == 1 && cell->getEntity().get()) profile = cell->getEntity()->getProfile();
        if (cell && kind == 2 && cell->getProp().get()) profile = cell->getProp()->getProfile();
        if (profile > 0)
            for (const Pos2D& e : objectProfiles[static_cast<size_t>(profile)].extremePoints)
                if (literalCheck(shooter, start, eye, target, Pos3D(e.x, e.y, line.aim.z))) {
                    line.aim = Pos3D(e.x, e.y, line.aim.z);
                    break;
                }
    }
    const std::vector<Pos3D> points =
        literalPoints(Pos3D(start.x * 9 + eye.x, start.y * 9 + eye.y, start.z * 9 + eye.z),
                      Pos3D(target.x * 9 + line.aim.x, target.y * 9 + line.aim.y, target.z * 9 + line.aim.z));
    size_t i = 0;
    if (fromIncluded) {
        line.cells.push_back(start), line.blockers.push_back(0), line.counts.push_back(0);
        while (Pos3D(points[i].x / 9, points[i].y / 9, points[i].z / 9) == start) ++line.counts[0], ++i;
    }
    int profile = 0, height = 0, kind2 = 0;
    for (; i < points.size(); ++i) {
        const Pos3D c(points[i].x / 9, points[i].y / 9, points[i].z / 9);
        const Pos3D sub(points[i].x % 9, points[i].y % 9, points[i].z % 9);
        if (line.cells.empty() || c != line.cells.back()) {
            const Pos3D* prev = line.cells.empty() ? nullptr : &line.cells.back();
            const int b = literalEnter(shooter, c, prev, profile, height, kind2);
            if (b == -1) line.blockers.back() = 4;
            line.cells.push_back(c), line.blockers.push_back(std::max(b, 0)), line.counts.push_back(1);
        } else {
            ++line.counts.back();
        }
        if (kind2 && literalBodyHit(profile, height, sub)) line.blockers.back() = kind2, kind2 = 0;
    }
    // The start entry counts only for a floor under it that the line goes down through.
    bool clear = !(fromIncluded && line.cells.size() > 1 && line.blockers[0] == 4);
    for (size_t k = fromIncluded ? 1 : 0; k + 1 < line.cells.size(); ++k)
        clear = clear && line.blockers[k] == 0;
    int& end = line.blockers.back();
    // The target cell entered from below through a floor that stops rounds.
    const size_t n = line.cells.size();
    const bool upIntoFloor = n > 1 && end == 4 && line.cells[n - 1].z > line.cells[n - 2].z &&
                             literalCell(line.cells[n - 1])->floorBlocksProjectiles() &&
                             !literalCell(line.cells[n - 1])->blocksProjectiles();
    if (end == 2)
        line.verdict = o.friendAtEndOK && clear, end = o.friendAtEndOK ? 0 : 2;
    else if (o.landing && upIntoFloor)
        line.verdict = false;
    else if (o.endLenient)
        line.verdict = clear, end = 0;
    else
        line.verdict = clear && end == 0;
    return line;
}
