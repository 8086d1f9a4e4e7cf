// Walls, windows and slopes drawn by their surroundings: the types carry a placeholder glyph
// that the map turns into a line-drawing piece joining the neighbouring walls, a window facing
// the open side, or a ramp glyph pointing down its slope.

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/dataset.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

constexpr int kWall1 = -20;
constexpr int kWall2 = -21;
constexpr int kWindow = -10;

// Slope glyphs.
constexpr int kSlopeLevel = '-';
constexpr int kSlopeNorthSouth = '|';
constexpr int kSlopeBack = '\\';
constexpr int kSlopeForward = '/';

// Each joined side adds its weight, so every combination has a sum of its own.
constexpr int kNorth = 1, kSouth = 20, kWest = 300, kEast = 4000;

/// The single-line piece for the joined sides; the double-line piece is 13 further on.
int singleWallGlyph(int sides) {
    switch (sides) {
        case kNorth:
        case kSouth:
        case kNorth + kSouth:
            return 128;  // LSNS
        case kWest:
        case kEast:
        case kWest + kEast:
            return 129;  // LSEW
        case kNorth + kWest:
            return 138;  // LSNW
        case kSouth + kWest:
            return 137;  // LSSW
        case kNorth + kSouth + kWest:
            return 131;  // LSNSW
        case kNorth + kEast:
            return 135;  // LSNE
        case kSouth + kEast:
            return 136;  // LSES
        case kNorth + kSouth + kEast:
            return 133;  // LSNES
        case kNorth + kWest + kEast:
            return 132;  // LSNEW
        case kSouth + kWest + kEast:
            return 134;  // LSESW
        case kNorth + kSouth + kWest + kEast:
            return 130;  // LSNESW
        default:
            return 139;  // LSBLCK
    }
}

int wallGlyph(int placeholder, int sides) {
    return singleWallGlyph(sides) + (placeholder == kWall2 ? 13 : 0);
}

struct Side {
    int dx, dy, weight;
};
const Side kSides[4] = {{0, -1, kNorth}, {0, 1, kSouth}, {-1, 0, kWest}, {1, 0, kEast}};

/// The neighbour cell, or null outside the map.
const Cell* neighbour(int x, int y, int z) {
    return cellMap.inBounds(x, y, z) ? cellMap.at(x, y, z).get() : nullptr;
}

/// A window looks along the wall: "|" between open, empty cells to its west and east, else "-".
int windowGlyph(int x, int y, int z) {
    const auto open = [](const Cell* c) { return c && c->isPassable() && !c->hasDoor() && !c->hasProp(); };
    return open(neighbour(x - 1, y, z)) && open(neighbour(x + 1, y, z)) ? '|' : '-';
}

/// The sides that join by the rule given; when none does, the in-map sides the fallback accepts.
template <typename Joins, typename Fallback>
int joinedSides(int x, int y, int z, Joins&& joins, Fallback&& fallback) {
    int sides = 0;
    for (const Side& s : kSides)
        if (const Cell* c = neighbour(x + s.dx, y + s.dy, z); c && joins(*c)) sides += s.weight;
    if (sides != 0) return sides;
    for (const Side& s : kSides)
        if (const Cell* c = neighbour(x + s.dx, y + s.dy, z); c && fallback(*c)) sides += s.weight;
    return sides;
}

}  // namespace

void Battle::setOrientedAsciiCell(int x, int y, int z) {
    if (!cellMap.inBounds(x, y, z)) return;
    Cell* cell = cellMap.at(x, y, z).get();
    if (!cell) return;
    const int g = cell->getAscii();
    if (g >= -1) return;
    if (g == kWall1 || g == kWall2) {
        matchCellNeighbours(x, y, z);
    } else if (g == kWindow) {
        cell->setAscii(windowGlyph(x, y, z));
    } else {
        logError("Unknown ASCII_ORIENT_ value (" + intToString(g) + ")", "BS::setOrientedAsciiCell()");
    }
}

void Battle::matchCellNeighbours(int x, int y, int z) {
    Cell* cell = cellMap.inBounds(x, y, z) ? cellMap.at(x, y, z).get() : nullptr;
    if (!cell) return;
    const int key = cell->getDataValue();
    const int sides = joinedSides(
        x, y, z, [&](const Cell& n) { return n.getDataValue() == key || n.hasDoor() || n.hasProp(); },
        [](const Cell& n) { return !n.isPassable(); });
    cell->setAscii(wallGlyph(cell->getAscii(), sides));
}

void Battle::setOrientedAsciiProp(const Pos3D& pos) {
    if (!cellMap.inBounds(pos)) return;
    const Cell* cell = cellMap.at(pos).get();
    Prop* prop = cell ? cell->getProp().get() : nullptr;
    if (!prop) return;
    const int g = prop->getAscii();
    if (g >= 0) return;
    if (g == kWall1 || g == kWall2) {
        matchPropNeighbours(pos.x, pos.y, pos.z);
    } else if (g == kWindow) {
        prop->setAscii(windowGlyph(pos.x, pos.y, pos.z));
    } else {
        logError("Unknown ASCII_ORIENT_ value (" + intToString(g) + ")", "BS::setOrientedAsciiProp()");
    }
}

void Battle::matchPropNeighbours(int x, int y, int z) {
    const Cell* cell = cellMap.inBounds(x, y, z) ? cellMap.at(x, y, z).get() : nullptr;
    Prop* prop = cell ? cell->getProp().get() : nullptr;
    if (!prop || !prop->getData()) return;
    const int key = prop->getData()->mapKey;
    const int sides = joinedSides(
        x, y, z,
        [&](const Cell& n) {
            const Prop* other = n.getProp().get();
            return (other && other->getData() && other->getData()->mapKey == key) || n.hasDoor();
        },
        [](const Cell& n) { return !n.isPassableWithProp(); });
    prop->setAscii(wallGlyph(prop->getAscii(), sides));
}

void Battle::adjustSlopes(const Pos3D& min, const Pos3D& end) {
    // Directions by facing from north, clockwise: N, NE, E, SE, S, SW, W, NW.
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    enum { N, NE, E, SE, S, SW, W, NW };
    for (int x = min.x; x < end.x; ++x)
        for (int y = min.y; y < end.y; ++y)
            for (int z = min.z; z < end.z; ++z) {
                if (!cellMap.inBounds(x, y, z)) continue;
                Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) continue;
                const int type = cell->getZMoveType();
                if (type != ZMOVE_SLOPE && type != ZMOVE_SLOPE_LEVEL) continue;
                bool leads[8];
                for (int d = 0; d < 8; ++d) {
                    leads[d] = false;
                    for (int dz : {-1, 1}) {
                        const Cell* n = neighbour(x + kDx[d], y + kDy[d], z + dz);
                        if (n && BattleScape::zMoveOK(cell, n, Handle<Entity>())) leads[d] = true;
                    }
                }
                int glyph = 0;
                if ((leads[W] && leads[NW] && leads[N]) || (leads[E] && leads[SE] && leads[S]))
                    glyph = kSlopeBack;
                else if ((leads[W] && leads[SW] && leads[S]) || (leads[E] && leads[NE] && leads[N]))
                    glyph = kSlopeForward;
                else if (leads[E] || leads[W])
                    glyph = kSlopeLevel;
                else if (leads[N] || leads[S])
                    glyph = kSlopeNorthSouth;
                else if (leads[NW] || leads[SE])
                    glyph = kSlopeBack;
                else if (leads[NE] || leads[SW])
                    glyph = kSlopeForward;
                if (glyph == 0) continue;
                cell->setAscii(glyph);
                cell->setName(cell->getDataName() + std::string(kSlopedCellNameEnding));
                // A ramp's upper part belongs to the slope below it.
                break;
            }
}
