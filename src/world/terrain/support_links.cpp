/*
 * Holds the step table of the support links and the saved form of a link list, and vets the
 * numbers a saved cell or prop brings with it, so that a value outside the ranges of play fails
 * the load before it is used.
 */
#include "world/terrain/support_links.h"

#include "toolkit/savestream.h"
#include "world/saved_numbers.h"

namespace {

/// The glyph codes play gives cells and props: a data character (-128 to 127), the named and
/// wall glyphs above 127, all within the font's byte.
constexpr int32_t kLowestGlyph = -128, kHighestGlyph = 255;

}  // namespace

// Rows 5 to 8 are rows 0 to 3 one level higher: direction 6 is (1, 0, 1), direction 1 plus z 1.
// Saved links are indexes into this table, so reordering it changes what existing saves mean.
const Pos3D supportSteps[kSupportDirections] = {
    Pos3D(0, -1, 0), Pos3D(1, 0, 0), Pos3D(0, 1, 0), Pos3D(-1, 0, 0), Pos3D(0, 0, 1),
    Pos3D(0, -1, 1), Pos3D(1, 0, 1), Pos3D(0, 1, 1), Pos3D(-1, 0, 1),
};

void writeSupportLinks(std::ostream& out, const std::vector<int32_t>& links) {
    writeVector(out, links);
}

bool readSupportLinks(std::istream& in, std::vector<int32_t>& links) {
    std::vector<int32_t> read;
    if (!readVector(in, read, kSupportDirections)) return false;
    for (int32_t d : read)
        if (!savedNumberWithin(in, "support link direction", d, 0, kSupportDirections - 1)) return false;
    links = std::move(read);
    return true;
}

bool savedGlyphAndLevelsFit(std::istream& in, int32_t glyph, int32_t sideGlyph, int32_t linkedCount,
                            int32_t fireLevel) {
    return savedNumberWithin(in, "glyph", glyph, kLowestGlyph, kHighestGlyph) &&
           savedNumberWithin(in, "side glyph", sideGlyph, kLowestGlyph, kHighestGlyph) &&
           savedNumberWithin(in, "supporters", linkedCount, 0, kSupportDirections) &&
           savedNumberWithin(in, "fire level", fireLevel, 0, kMaxSavedLevel);
}
