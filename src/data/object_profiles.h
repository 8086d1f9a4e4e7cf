#pragma once
// The shapes units and props present to lines of fire, seen from above in nine by nine
// sub-cells, with the four aim points tried when the straight line to a target is blocked.

#include <array>
#include <cstdint>

#include "data/name_tables.h"
#include "toolkit/grid.h"
#include "toolkit/points.h"

struct ObjectProfile {
    /// 1 where the object fills sub-cell (x, y); x west to east, y north to south. Empty for
    /// profile 0.
    Matrix2D<uint8_t> grid;
    std::array<Pos2D, 4> extremePoints;
};

/// Indexed by objectProfileType.
extern std::array<ObjectProfile, OBJECT_PROFILE_TYPE_COUNT> objectProfiles;

/// The four aim points of a 9 by 9 grid.
void findExtremePoints(ObjectProfile& profile);
