#pragma once
// The support links of cells and props: the battle's table of nine steps from a supporter to
// what it holds up (four sideways, one up, four sideways of the cell above), and the saved
// form of a list of link directions, shared by cells and props.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "toolkit/points.h"

inline constexpr int kSupportDirections = 9;
/// 0 north, 1 east, 2 south, 3 west, 4 up, 5 to 8 north, east, south, west of the cell above.
extern const Pos3D supportSteps[kSupportDirections];

inline bool isSupportDirection(int d) {
    return d >= 0 && d < kSupportDirections;
}

/// The glyphs, the count of supporters and the fire level a saved cell or prop holds lie where
/// play brings them: a glyph of the font's byte (data give -128 to 127, the named glyphs and the
/// wall glyphs run to 255), at most one supporter a direction, a fire of at most kMaxSavedLevel.
/// False (the record refused, the field named) otherwise.
bool savedGlyphAndLevelsFit(std::istream& in, int32_t glyph, int32_t sideGlyph, int32_t linkedCount,
                            int32_t fireLevel);

/// Count, then each direction as 4 bytes.
void writeSupportLinks(std::ostream& out, const std::vector<int32_t>& links);
/// Refuses (stream failed, links unchanged) more entries than there are directions, or a
/// direction outside the table, which the support rules would use as an index.
bool readSupportLinks(std::istream& in, std::vector<int32_t>& links);
