#pragma once
// Where a falling object comes to rest: straight below when it can, else the cheapest of the
// cells around it one level lower, drawn at random among equals. Falling units, falling props
// and dropped or thrown items all land by it.

#include "toolkit/points.h"

/// The landing cost of a cell that can never be a landing spot; a footprint with such a cell
/// costs this or more.
inline constexpr int kLandingImpossible = 1000000;

/// 0 for open ground; a closed door 10 (auto-closing) or 11; a prop units cannot pass its
/// integrity + 100; a cell units cannot pass, a way straight up or down, or off the map:
/// impossible.
int landingCellCost(const Pos3D& pos);
/// The sum over the size by size by height cells from the point upwards; size 1 reads the one
/// cell only.
int footprintLandingCost(const Pos3D& pos, int size, int height);
/// Where an object of that footprint side and height (levels) falling from the position comes
/// to rest; (-1, -1, -1) when nowhere. With acceptHere a free footprint at the position itself
/// will do.
Pos3D findLandingPos(const Pos3D& pos, int size, int height, bool acceptHere);
