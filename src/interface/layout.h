#pragma once
// The fixed places and sizes of the windows on the 160 x 60 screen, in cells of each window's
// parent; values derived from others are written as the sums they are.

#include "engine/color.h"
#include "toolkit/points.h"

/// The glyph colours of every window's "X" and "?".
extern const XColor& closeButtonColor;
extern const XColor& commandsButtonColor;

extern const Rect combatLogRect;
extern const Rect combatLogMsgsRect;
extern const Rect combatLogTopRowRect;
extern const Rect combatLogBottomRowRect;
/// The wrap width of the combat log's message log.
extern const int combatLogLineWidth;

extern const Rect inventoryRect;
extern const Rect invEquipmentRect;
extern const Rect invGroundRect;
extern const int invEquipmentListHeight;
/// The width of inventory slot and item lines.
extern const int invLineWidth;
extern const Pos2D invDataPos[3];
extern const Pos2D invDataRightPos[4];
/// Widths of the right-column texts at rows 3, 4 and 5.
extern const int invDataRightWidth;
extern const Pos2D invCornerPos[2];

extern const Rect medkitRect;
extern const Rect medkitBodyRect;
extern const int medkitBodypartWidth;
extern const Pos2D medkitFunctionPos;
extern const Pos2D medkitFunctionTextPos[6];
/// Patient name, status, health, morale.
extern const Pos2D medkitDataPos[4];
extern const int medkitFunctionRows;
/// Where the text stands when no medi-kit function can be used.
extern const Pos2D medkitNoFunctionPos;

extern const Rect profileRect;
extern const Pos2D profileNamePos;
extern const Rect profileHeaderBarRect[2];
extern const Rect profileStatNameRect;
extern const Rect profileValueColumnRect;
extern const Rect profileValueRect;
/// Reference numbers above the bars.
extern const Rect profileReferenceRect;
extern const Pos2D profileBarPos;
/// The previous and next unit buttons.
extern const Rect profileCycleRect[2];

extern const Pos2D primeNamePos;
extern const Rect minilogRect;
