/*
 * Holds the fixed positions and sizes for the combat log, inventory, medkit and profile windows.
 * Many values are computed from a window's main rectangle, so resizing that rectangle carries them
 * along, while plain numbers must be adjusted by hand. The main rectangles must stay above the
 * values derived from them, because objects in one file are initialised in order of definition.
 */
#include "interface/layout.h"

const XColor& closeButtonColor = green3;
const XColor& commandsButtonColor = green3;

const Rect combatLogRect(5, 5, 72, 50);
// The messages fill rows 2 to 47, between the top row at 1 and the bottom row at 48.
const Rect combatLogMsgsRect(1, 2, combatLogRect.w - 2, combatLogRect.h - 4);
const Rect combatLogTopRowRect(1, 1, combatLogRect.w - 2, 1);
const Rect combatLogBottomRowRect(1, combatLogRect.h - 2, combatLogRect.w - 2, 1);
const int combatLogLineWidth = combatLogRect.w - 4;

const Rect inventoryRect(24, 5, 74, 50);
const Rect invEquipmentRect(3, 7, 33, 41);
const Rect invGroundRect(38, 7, 33, 41);
const int invEquipmentListHeight = invEquipmentRect.h - 2;
const int invLineWidth = invEquipmentRect.w - 2;
const Pos2D invDataPos[3] = {Pos2D(4, 2), Pos2D(4, 3), Pos2D(4, 4)};
const Pos2D invDataRightPos[4] = {Pos2D(38, 2), Pos2D(38, 3), Pos2D(38, 4), Pos2D(38, 5)};
const int invDataRightWidth = inventoryRect.w - 38 - 3;
const Pos2D invCornerPos[2] = {Pos2D(1, 1), Pos2D(inventoryRect.w - 3, 1)};

const Rect medkitRect(30, 12, 62, 37);
const Rect medkitBodyRect(3, 7, 27, 28);
const int medkitBodypartWidth = medkitBodyRect.w - 2;
const Pos2D medkitFunctionPos(32, 7);
const Pos2D medkitFunctionTextPos[6] = {Pos2D(4, 1),  Pos2D(1, 3),  Pos2D(22, 4),
                                        Pos2D(23, 2), Pos2D(23, 3), Pos2D(23, 2)};
const Pos2D medkitDataPos[4] = {Pos2D(4, 2), Pos2D(4, 3), Pos2D(4, 4), Pos2D(4, 5)};
const int medkitFunctionRows = (medkitBodyRect.h + 1) / 6;
const Pos2D medkitNoFunctionPos(medkitFunctionPos.x, medkitFunctionPos.y + medkitBodyRect.h / 2);

const Rect profileRect(8, 7, 104, 45);
const Pos2D profileNamePos(profileRect.w / 2, 2);
const Rect profileHeaderBarRect[2] = {Rect(1, 4, profileRect.w - 2, 1), Rect(1, 6, profileRect.w - 2, 1)};
const Rect profileStatNameRect(1, 8, 21, 1);
// Names end at column 21, values take columns 23 to 27 and the bars start at 28.
const Rect profileValueColumnRect(1 + 21 + 1, 7, 5, profileRect.h - 8);
const Rect profileValueRect(23, 8, 5, 1);
const Rect profileReferenceRect(23 + 5, 5, profileRect.w - 1 - 28, 1);
const Pos2D profileBarPos(28, 8);
const Rect profileCycleRect[2] = {Rect(0, 1, 4, 3), Rect(profileRect.w - 4, 1, 4, 3)};

const Pos2D primeNamePos(2, 1);
const Rect minilogRect(0, 42, 38, 15);
