#pragma once
// What the unit profile shows, apart from drawing: its rows of statistics in their fixed order,
// the values of each for a unit, the width of a bar, the name line and where the stun marks go.

#include <array>
#include <string>

class Entity;

struct ProfileRow {
    const char* tag;    ///< the trigger that builds the row, and its particles' suffix
    const char* label;  ///< right-aligned in the label column
};

/// The eighteen rows, top to bottom, in the order a rebuild makes them.
extern const std::array<ProfileRow, 18> profileRows;

/// The row of a trigger name; -1 when it names no row.
int profileRowIndex(const std::string& tag);
/// The current and the maximum value a row shows for the unit.
void profileRowValues(const Entity& unit, int row, int& current, int& maximum);

/// Cells of a bar: one cell per two points, an odd value raised to the next even one, at most
/// 75 cells (150 points); 0 for a value of 0 or less.
int profileBarWidth(int value);

/// The unit's name, with its record's qualifier in brackets; without one, a ranked Human's
/// short rank name in front ("Sgt. " + name).
std::string profileNameLine(const Entity& unit);

/// Where the stun marks go: first along the current-health bar, then on along the maximum-health
/// bar from where they stopped, then on a console of their own beyond both. A missing bar (a
/// value of 0) counts as 0 cells.
struct StunMarks {
    int onCurrent = 0;       ///< cells 0 .. onCurrent - 1 of the current-health bar
    int onMaximum = 0;       ///< cells from onCurrent on of the maximum-health bar
    int extensionX = 0;      ///< the extension's first cell, counted from the bars' start
    int extensionWidth = 0;  ///< 0: no extension
};
/// stun in points (half of it, at most 75, in cells).
StunMarks profileStunMarks(int stun, int currentWidth, int maximumWidth);
