#pragma once
// Small position and facing helpers that the rules share: nearest position, adjacency, the
// neighbours of a cell on its level, facings between points, turns between facings, counting
// hand slots, centring and a value that swings with game time.

#include <vector>

#include "toolkit/points.h"

struct InvSlotData;

/// The entry nearest to pos (earlier entry on ties). An empty list is an ERROR and gives (-1,-1,-1).
Pos3D findClosestPos(const Pos3D& pos, const std::vector<Pos3D>& list);
/// True for the 26 cells around a cell; a cell is not adjacent to itself.
bool isAdjacent(int x1, int y1, int z1, int x2, int y2, int z2);
bool isAdjacent(const Pos3D& a, const Pos3D& b);

/// Appends the up to 8 cells around pos on its level that lie inside a grid of the size given,
/// ordered by dx then dy.
void getPlanarNeighbours(const Pos3D& pos, const Pos3D& gridSize, std::vector<Pos3D>& out);

/// The facing (0 north, clockwise to 7 north-west) whose 45-degree sector holds `to`.
int facingTowards(const Pos2D& from, const Pos2D& to);
/// Turns (0 to 4) from the current facing to face the adjacent cell `to`; a half turn goes
/// clockwise. `out`, when given, receives the target facing. Not adjacent, or no facing: FATAL.
int shortestFacingChange(const Pos3D& from, int current, const Pos3D& to, int* out = nullptr);

/// How many of the slots have this manipulable type (1 primary hand, 2 secondary hand).
int countManipulableSlots(const std::vector<const InvSlotData*>& slots, int manipulable);

/// The offset that centres inner in outer (negative when inner is longer).
int centerOffset(int inner, int outer);
/// From lo to hi over the first half of the period (ms of game time) and back over the second,
/// shifted by the phase (either sign); lo when the period is not positive.
float pingPong(float lo, float hi, int period, int phase);
