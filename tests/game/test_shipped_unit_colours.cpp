// Every unit stands apart from the floors it walks on and the props beside it. A one-cell unit is
// a glyph in its kind's colour on the map's black, among the glyphs of the floor around it and of
// the props beside it; a unit in a floor's or a prop's colour reads as part of the terrain. The
// map shades the terrain's glyphs by the light and never a unit's, so a unit must stand apart
// from each floor and prop at every light the map can give them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/prop_data.h"
#include "engine/color.h"
#include "engine/console.h"
#include "game/map_view.h"
#include "support/shipped_content.h"

namespace {

/// The least CIELAB distance (1976) between a unit's colour and a floor's or a prop's as the map
/// draws it: two colours this far apart are told apart at a glance, where a shade next to its own
/// (sepia 5 on sepia 4, 10 apart; gray 7 on gray 6, 12 apart) reads as one.
constexpr double kMinDistance = 20.0;
constexpr int kBrightestLight = 255;

struct Lab {
    double l, a, b;
};

double linear(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

/// sRGB to CIELAB under daylight (D65).
Lab lab(const XColor& c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double distance(const XColor& p, const XColor& q) {
    const Lab a = lab(p), b = lab(q);
    return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

/// A terrain glyph's colour as the map draws it in a cell the squad sees, at the light.
XColor drawnAt(const XColor& colour, int light) {
    XConsole cell(nullptr, 1, 1, 0, 0);
    cell.setForeColor(0, 0, colour);
    shadeGlyph(cell, 0, 0, light, true, 0);
    return cell.getForeColor(0, 0);
}

/// The named shade of a colour, for the messages ("sepia5"), or its channels.
std::string colourName(const XColor& c) {
    for (int i = 0; i < kPaletteSize; ++i)
        if (colorPalette[i] == c)
            return colorFamilyNames[i / kColorShadeCount] + std::to_string(i % kColorShadeCount);
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Terrain {
    std::string what;
    XColor colour;
};

/// The floors a unit can stand in (every passable cell type but open air) and the props the map
/// shows, whatever map or mod places them: a mode's units meet other modes' terrain in a mod, and
/// units made in play (a Zombie Spawn, a turned robot) walk where no spawner put them.
std::vector<Terrain> floorsAndProps() {
    std::vector<Terrain> out;
    for (const auto& cell : cellCompendium)
        if (cell && cell->passable && cell.get() != emptyCellRecord)
            out.push_back({"the floor " + cell->tag, cell->color});
    for (const auto& prop : propCompendium)
        if (prop && !prop->invisible) out.push_back({"the prop " + prop->tag, prop->color});
    return out;
}

/// Where the unit's colour comes nearest the terrain's over every light, when nearer than allowed.
std::string meltsInto(const EntityData& unit, const Terrain& terrain) {
    double nearest = 1e9;
    int atLight = kBrightestLight;
    for (int light = 0; light <= kBrightestLight; ++light)
        if (const double d = distance(unit.color, drawnAt(terrain.colour, light)); d < nearest)
            nearest = d, atLight = light;
    if (nearest >= kMinDistance) return std::string();
    char distanceText[16];
    std::snprintf(distanceText, sizeof distanceText, "%.1f", nearest);
    return unit.tag + " (" + colourName(unit.color) + ") melts into " + terrain.what + " (" +
           colourName(terrain.colour) + ") at light " + std::to_string(atLight) + ": " + distanceText +
           " apart";
}

class ShippedUnitColours : public ShippedContentTest {};

// A Zombie Spawn (sepia 5) on dirt (sepia 4) read as floor, gray Shredders and Greyl on the
// pavement's gray looked like items, and the civilians were the street lamps' yellow.
TEST_F(ShippedUnitColours, EveryUnitStandsApartFromTheFloorsItWalksOnAndThePropsBesideIt) {
    const std::vector<Terrain> terrain = floorsAndProps();
    ASSERT_GT(terrain.size(), 40u);
    ASSERT_FALSE(entityCompendium.empty());
    std::string faults;
    for (const auto& unit : entityCompendium)
        for (const Terrain& t : terrain)
            if (const std::string fault = meltsInto(*unit, t); !fault.empty()) faults += fault + "\n";
    EXPECT_EQ(faults, "");
}

}  // namespace
