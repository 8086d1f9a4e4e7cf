#pragma once
// The two character grids of a new battle's map for the current game mode: the cell keys and
// the prop keys of every map cell, and the cell types the map uses as ground and as earth.

#include <istream>
#include <string>

#include "toolkit/grid.h"

/// Fills both grids (sized to the map) and the ground and earth records for gameMode. False,
/// after a FATAL entry, when the mode's map file cannot be opened or is damaged (a row shorter
/// than the map needs, a file that ends before its last row), or the mode is unknown.
bool loadMapChars(Matrix3D<int>& cellChars, Matrix3D<int>& propChars);

/// A whole-map file: a ground tag line, an earth tag line, then for each level a heading line
/// and one row line per y, holding the width's cell keys and then its prop keys.
bool loadWholeMapFile(const std::string& path, Matrix3D<int>& cellChars, Matrix3D<int>& propChars);

/// Looks up the ground and the earth types by tag (the first of each); false after a FATAL entry.
bool findGroundAndEarth(const std::string& groundTag, const std::string& earthTag, const char* place);

/// Starts the battle's record of where each key of grids of the given sizes is read (the file; every
/// line unknown); does nothing without a battle.
void startMapKeySource(const std::string& path, int sizeX, int sizeY, int sizeZ);
/// Notes the line of the key at a position in that record.
void noteMapKeyLine(int x, int y, int z, int line);

/// One line of a map file without its break; counts it.
bool readMapLine(std::istream& in, std::string& line, int& lineNumber);
