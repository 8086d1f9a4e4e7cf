/*
 * Builds a map cell around a pointer to its terrain data.
 */
#include "world/cell.h"

Cell::Cell(const CellData* d) : data(d) {}
Cell::Cell(std::istream&) {}

void Cell::serialize(std::ostream&) const {}
