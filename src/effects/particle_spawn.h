#pragma once
// Where a child particle starts and where it goes, by its line's start and direction kinds,
// for either family: the interface's Pos2D cells or the battlefield's Pos3D cells, whose
// offsets and turns change x and y only. The families add what is theirs around these (console
// locations and the blank-glyph test; a random level).

#include <cmath>
#include <string>
#include <type_traits>

#include "effects/particle_mechanics.h"
#include "toolkit/log.h"
#include "toolkit/random.h"

inline Pos2D withXY(const Pos2D&, int x, int y) {
    return Pos2D(x, y);
}
inline Pos3D withXY(const Pos3D& p, int x, int y) {
    return Pos3D(x, y, p.z);
}
inline Pos2D xyOf(const Pos2D& p) {
    return p;
}
inline Pos2D xyOf(const Pos3D& p) {
    return Pos2D(p.x, p.y);
}

/// What the parent gives its children to aim by.
template <class Pos>
struct ChildAimSource {
    Pos origin, originSub;
    Pos target, targetSub;
    Pos subPosition;
    Pos2D lineDelta;  ///< x and y of its line, end minus start, in sub-cells
};

/// The outcome of a child's aim.
enum class ChildAim {
    NONE,        ///< no target: the child stays where it starts
    TARGET,      ///< target and targetSub are set
    COUNT_ONLY,  ///< no child, but the line counts one (it would start on its own target)
    REFUSE       ///< no child, nothing counted
};

/// The start of a child of a line at `cell` by its start kind; false when it has none inside.
template <class Pos, class Inside>
bool placeChildStart(const ChildSpawnBase& line, const Pos& cell, Inside&& inside, Pos& start) {
    switch (line.start) {
        case SPAWN_POS_NONE:
            start = cell;
            return true;
        case SPAWN_POS_OFFSET:
            start = withXY(cell, cell.x + line.pos1, cell.y + line.pos2);
            return inside(start);
        case SPAWN_POS_OFF_R:
            for (int i = 0; i < kRandomPlaceTries; ++i) {
                const int dy =
                    randomGen.randInt(static_cast<float>(-line.pos2), static_cast<float>(line.pos2));
                const int dx =
                    randomGen.randInt(static_cast<float>(-line.pos1), static_cast<float>(line.pos1));
                start = withXY(cell, cell.x + dx, cell.y + dy);
                if (inside(start)) return true;
            }
            return false;
        case SPAWN_POS_ABS:
            start = withXY(cell, line.pos1, line.pos2);
            return inside(start);
        default:
            logError("Unrecognized spawnPosType: " + std::to_string(line.start), "Particle::spawnParticle()");
            return false;
    }
}

/// The target of a child starting at `start` by its line's direction kind. `randomLevel` gives
/// the level of "R_XYZ" (the battlefield only).
template <class Pos, class Inside, class RandomLevel>
ChildAim placeChildTarget(const ChildSpawnBase& line, const Pos& start, const ChildAimSource<Pos>& parent,
                          Inside&& inside, RandomLevel&& randomLevel, Pos& target, Pos& targetSub) {
    (void)randomLevel;  // only the battlefield's "R_XYZ" asks for a level
    const auto randomIn = [](int d) {
        return randomGen.randInt(static_cast<float>(-d), static_cast<float>(d));
    };
    switch (line.direction) {
        case DIR_IMM:
            return ChildAim::NONE;
        case DIR_ORIGIN:
            target = parent.origin, targetSub = parent.originSub;
            return target == start ? ChildAim::COUNT_ONLY : ChildAim::TARGET;
        case DIR_TARGET:
            target = parent.target, targetSub = parent.targetSub;
            return target == start ? ChildAim::COUNT_ONLY : ChildAim::TARGET;
        case DIR_T_OFF:
            target = withXY(start, start.x + line.dir1, start.y + line.dir2), targetSub = parent.targetSub;
            return !inside(target) || target == start ? ChildAim::COUNT_ONLY : ChildAim::TARGET;
        case DIR_T_OFF_R: {
            if (!inside(start) || !inside(parent.target)) return ChildAim::COUNT_ONLY;
            Pos candidate = parent.target;
            for (int i = 0; i < kRandomPlaceTries; ++i) {
                const int dy = randomIn(line.dir2);
                const int dx = randomIn(line.dir1);
                candidate = withXY(parent.target, parent.target.x + dx, parent.target.y + dy);
                if (inside(candidate) && candidate != start) break;
            }
            if (!inside(candidate)) return ChildAim::COUNT_ONLY;
            target = candidate, targetSub = parent.targetSub;
            return ChildAim::TARGET;
        }
        case DIR_REL:
        case DIR_R_REL: {
            const Pos2D d = parent.lineDelta;
            if (d.x == 0 && d.y == 0) return ChildAim::COUNT_ONLY;
            const Pos2D from = xyOf(start);
            const Pos2D far(from.x + kRelativeTargetFactor * d.x, from.y + kRelativeTargetFactor * d.y);
            int angle = line.direction == DIR_REL ? line.dir1 : randomIn(line.dir1);
            // A negative angle counts from the full turn the other way round: 360 - a.
            if (angle < 0) angle = 360 - angle;
            const Pos2D turned = rotatePoint(from, far, static_cast<float>(angle));
            target = withXY(start, turned.x, turned.y), targetSub = parent.subPosition;
            return ChildAim::TARGET;
        }
        case DIR_R_XY:
        case DIR_R_XYZ: {
            if constexpr (std::is_same_v<Pos, Pos2D>) {
                if (line.direction == DIR_R_XYZ) break;
            }
            const int r = kFarTargetRadius;
            const int dx = randomGen.randInt(static_cast<float>(-r), static_cast<float>(r));
            int dy = static_cast<int>(std::sqrt(static_cast<float>(r * r - dx * dx)));
            if (randomGen.randInt(0.0f, 1.0f) == 1) dy = -dy;
            target = withXY(start, start.x + dx, start.y + dy), targetSub = parent.subPosition;
            if constexpr (!std::is_same_v<Pos, Pos2D>) {
                if (line.direction == DIR_R_XYZ) target.z = randomLevel();
            }
            return ChildAim::TARGET;
        }
        case DIR_ABS: {
            const Pos2D from = xyOf(start);
            const Pos2D turned =
                rotatePoint(from, Pos2D(from.x, from.y - kFarTargetRadius), static_cast<float>(line.dir1));
            target = withXY(start, turned.x, turned.y), targetSub = parent.subPosition;
            return ChildAim::TARGET;
        }
        default:
            break;
    }
    logError("Unrecognized spawnDirType: " + std::to_string(line.direction), "Particle::spawnParticle()");
    return ChildAim::REFUSE;
}
