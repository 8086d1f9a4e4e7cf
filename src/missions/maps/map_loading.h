#pragma once
// The two character grids of a new battle's map for the current game mode: the cell keys and
// the prop keys of every map cell, and the cell types the map uses as ground and as earth.

#include <string>

#include "toolkit/grid.h"

/// Fills both grids (sized to the map) and the ground and earth records for gameMode. False,
/// after its entry, when the mode's map file cannot be opened (FATAL) or is damaged (ERROR):
/// a row shorter than the map needs, or a file that ends before its last row.
bool loadMapChars(Matrix3D<int>& cellChars, Matrix3D<int>& propChars);

/// A whole-map file: a ground tag line, an earth tag line, then for each level a heading line
/// and one row line per y, holding the width's cell keys and then its prop keys.
bool loadWholeMapFile(const std::string& path, Matrix3D<int>& cellChars, Matrix3D<int>& propChars);
