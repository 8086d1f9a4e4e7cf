#pragma once
// What the battle's small windows show, worked out apart from their consoles: the abilities
// list after its filter, the places beside a unit, the scanner's frame and its scan of the map
// columns, and which blip stands for a scan value.

#include <functional>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;
class SpecialAbilityData;
class SpecialAbilityEffect;

/// One offered ability as the abilities window weighs it.
struct AbilityOffer {
    const SpecialAbilityData* data = nullptr;
    int validity = 0;  ///< saUseValidityType
};

/// The abilities window holds at most one line per letter.
inline constexpr int kMostAbilityLines = 26;

/// The offers the abilities window lists, by index: never-selectable ones and those selectable
/// only while their conditions hold (when they fail) are dropped from the last to the first, a
/// lone remaining offer staying (ERROR "Found no selectable SA"); past 26 the rest is dropped
/// (ERROR "Too many special abilities to show in CAbilities (...)").
std::vector<size_t> filterAbilityOffers(const std::vector<AbilityOffer>& offers);

/// A window of the size beside the unit whose origin is at the map column: right of it, else
/// (past screen column 120) left of it, moved up to end on the screen's last row. screenColumn
/// gives the screen column of a map view cell.
Rect windowBesideUnit(const Pos3D& origin, const Pos2D& viewOffset, int width, int height,
                      const std::function<int(const Pos2D& mapCell)>& screenColumn);

/// The scanner's frame in map view cells: 2 * range + 3 square, centred on the scanned column.
Rect scannerFrame(const Pos3D& centre, int range, const Pos2D& viewOffset);
/// Where the scanner's "X" goes so that it stays inside the map view of that size: x 1 (wide
/// font) or 2 when past the right edge, row 0 when past the bottom.
Pos2D scannerCloseButtonPlace(const Rect& frame, const Pos2D& buttonPlace, bool wideFont,
                              const Pos2D& mapViewSize);

/// The scan of the columns around the centre, side x side: per column the summed motion (or
/// trait degree) of the counting cells, -1 where no level counts, 0 off the map. False (all 0)
/// when the scan needs a user to see for it and has none.
bool scanColumns(const SpecialAbilityEffect& effect, const Pos3D& centre, Handle<Entity> user, int side,
                 Matrix2D<int>& grid);

/// The blip that shows a scan value: -1 for none (below the interval, or no blips at all); an
/// interval below 1 counts as 1.
int blipIndex(int value, int interval, int blipCount);

/// The interface sound the small windows play (internalSoundType); a test records it.
extern std::function<void(int sound)> battleWindowSound;
