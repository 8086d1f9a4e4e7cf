#pragma once
// What a unit's field of view was last computed from. A view depends on the light nowhere: while
// the unit's eye, facing, range, cone, eye height and footprint stay the same and nothing that
// its rays read changed in its box, the view it holds is the view it would compute again.

#include <cstdint>
#include <vector>

#include "toolkit/points.h"

/// A cell the rays of a view reached, with the groups of rays that marked it (which of them show
/// depends on the columns the cone shuts).
struct ViewCell {
    uint32_t index;
    uint32_t groups;
};

/// Where a view is cast from: the eye, its range, cone and height within its level, the map's
/// size and the box of the range on the map.
struct ViewEye {
    Pos3D eye;
    int range = 0;
    int shape = 0;
    int eyeHeight = 0;
    Pos3D mapSize;
    Pos3D lo, hi;
};

struct ViewMemo {
    bool valid = false;
    /// The sight map's generation when the rays were cast.
    uint32_t generation = 0;
    int32_t stamp = 0;
    Pos3D eye;
    int32_t range = 0;
    int32_t facing = 0;
    int32_t shape = 0;
    /// The eye's height within its level, in ninths.
    int32_t eyeHeight = 0;
    Pos3D mapSize;
    std::vector<Pos3D> occupied;
    /// The faction and explored cells into which the view was last counted: while they are the
    /// same, a kept view has nothing to add to what the faction explored.
    uint32_t countedFaction = 0;
    const void* countedExplored = nullptr;
    /// The cells the rays reached from this eye, for the columns around it already cast (a bit per
    /// column): a turn on the spot casts only the columns its cone newly opens. Empty when the
    /// view was cast without the ray tables (range 0 or past their longest range).
    std::vector<ViewCell> cells;
    uint16_t castColumns = 0;
    /// The cells in view inside the box of the eye and the range, each once (by index), as
    /// stamped at `stamp`: what the view adds to its faction's counts and takes off again.
    std::vector<uint32_t> shown;
};
