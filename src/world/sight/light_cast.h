#pragma once
// Lights cast into the layers of the light map. A light reaches every cell of its sphere that a
// straight ray from its source reaches through transparent cells and floors, and adds there
// its intensity fading with the square of the distance; a fire is a light of radius 9 and
// intensity 255 whose rays another burning cell stops.
//
// A cast takes a stamp of the battle's area marks for its rays, as every area does. What it
// added is kept, and a later cast of the same light from the same cell adds the same amounts
// again without walking a ray, as long as nothing its rays read (the transparency of the cells
// and floors in its box, and for a fire which cells burn) changed since.

#include <cstdint>
#include <initializer_list>

#include "toolkit/grid.h"
#include "toolkit/points.h"

struct LightSource;

/// Casts the light with its source in the cell; a light that is off, or a source off the map,
/// casts nothing.
void castLightAt(const LightSource& light, Matrix3D<int32_t>& layer, const Pos3D& source);
/// Casts the light of the fire burning in the cell.
void castFireLightAt(Matrix3D<int32_t>& layer, const Pos3D& source);
/// Called once per rebuild of the light map with the layers it cast again: a kept cast that
/// neither of the last two rebuilds of the layer it lit used is dropped.
void pruneLightCasts(std::initializer_list<const Matrix3D<int32_t>*> rebuilt);
/// Readies what a fire's cast walks on each level of the map (a first fire on a level would,
/// in the step it starts in).
void prepareFireLight();
/// Drops every kept cast.
void clearLightCasts();
