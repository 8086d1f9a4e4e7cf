/*
 * Draws a vertical slice of the battle map, one screen row per height level with the highest on
 * top. While an explosion position is set, the slice runs along x through the blast; otherwise it
 * follows the cells of the previewed line and marks the line's height in each. render redraws
 * everything on each call, using drawCell for the map content, and then moves the console above or
 * below. computePositions must have run before that, since it sets the two places render chooses
 * from.
 */
#include "game/sideview.h"

#include <algorithm>

#include "effects/particle3d_engine.h"
#include "engine/mouse.h"
#include "game/map_view.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

CSideview* sideviewConsole = nullptr;

namespace {

constexpr int kSideviewMapCells = 60;

}  // namespace

CSideview::CSideview(CMap* map)
    : Console(map, std::max(1, cellMap.getSizeX()), std::max(1, cellMap.getSizeZ()), 0, 0, 1, false, -1),
      map_(map) {}

void CSideview::computePositions() {
    const Pos2D& o = map_->viewOffset;
    const int height = cellMap.getSizeY(), depth = cellMap.getSizeZ();
    // With a view offset y of 5, a map height of 50 and a depth of 10, the upper place is clamped
    // from -5 to 0 and the lower one from 55 to 50.
    abovePos = Pos2D(o.x, std::max(0, o.y - depth));
    belowPos = Pos2D(o.x, std::min(o.y + height, kSideviewMapCells - depth));
}

void CSideview::drawCell(const Pos3D& c, int col, int row) {
    Faction* f = map_->getFocusFaction();
    if (!f && battleScape) f = battleScape->getCurrentFaction().get();
    const Matrix3D<uint8_t>* known = f ? f->getExploredMap() : nullptr;
    // Unexplored cells turn black and return here, before a unit or terrain in them could be
    // shown. Without any faction nothing is held back.
    if (known && known->inBounds(c.x, c.y, c.z) && known->at(c.x, c.y, c.z) == 0) {
        setForeColor(col, row, XColor(0, 0, 0));
        setBackColor(col, row, XColor(0, 0, 0), BLEND_SET);
        return;
    }
    const Cell* cell = cellMap.inBounds(c.x, c.y, c.z) ? cellMap.at(c.x, c.y, c.z).get() : nullptr;
    if (!cell) return;
    const Entity* unit = cell->getEntity().get();
    // The map's own rule: a unit spotted this turn and then lost from sight stays drawn.
    if (unit && (!f || mapShowsUnit(*f, unit->getHandle()))) {
        setGlyph(col, row, '@', unit->getColor());
        // Returning before the shading keeps units in their full colour even in the dark.
        return;
    }
    setGlyph(col, row, cell->getViewAscii(), cell->getViewColor());
    const Matrix3D<int32_t>* light = battleScape ? &battleScape->getLightMap() : nullptr;
    const int lit = light && light->inBounds(c.x, c.y, c.z) ? light->at(c.x, c.y, c.z) : 255;
    const bool seen = !f || f->wasSeenAtPos(c);
    shadeGlyph(*this, col, row, lit, seen, battleScape ? battleScape->renderMode : 0);
}

void CSideview::render() {
    if (isHidden()) return;
    setForeColor(XColor(0, 178, 0));
    setBackColor(XColor(0, 0, 0));
    clear();
    const int width = cellMap.getSizeX(), depth = cellMap.getSizeZ();
    const Pos3D& blast = map_->explosionViewPos;
    // An x of -1 means that there is no explosion to show.
    if (blast.x != -1) {
        for (int row = 0; row < depth; ++row)
            for (int x = 0; x < width; ++x) drawCell(Pos3D(x, blast.y, depth - 1 - row), x, row);
        if (battleParticleEngine) battleParticleEngine->renderSideview(*this, blast, depth);
    } else {
        const std::vector<Pos3D>& cells = map_->previewCells;
        // The shortest of the three lists sets the limit, so that i is a valid index in each.
        const size_t n =
            std::min({cells.size(), map_->previewCellFlags.size(), map_->previewCellHeights.size()});
        const bool ok = map_->previewClear && map_->previewInRange;
        int col = 0;
        for (size_t i = 0; i < n && col <= width - 1; ++i, ++col) {
            const Pos3D& c = cells[i];
            // A line moving up or down within one map column stays in that column's slice.
            const bool shared = i > 0 && c.x == cells[i - 1].x && c.y == cells[i - 1].y;
            // Takes back the loop's step: cells (3,4,0), (3,4,1), (4,4,1) land in columns 0, 0 and
            // 1.
            if (shared) --col;
            for (int row = 0; row < depth; ++row) {
                const int z = depth - 1 - row;
                // Drawing a shared column again could wipe the mark already set for the previous
                // cell.
                if (!shared) drawCell(Pos3D(c.x, c.y, z), col, row);
                if (z != c.z) continue;
                if (map_->previewCellFlags[i] != 0) {
                    setBackColor(col, row, XColor(255, 0, 64), BLEND_SET);
                    continue;
                }
                // Heights are capped at 9, so 3 gives a third of the ramp colour and 9 or more
                // gives all of it.
                const float t = static_cast<float>(std::min(map_->previewCellHeights[i], 9)) / 9.0f;
                if (c.z > 5)
                    logError("Height not supported", "CSideview::render()");
                else
                    setBackColor(col, row, (ok ? levelRampGreen : levelRampRed)[c.z] * t, BLEND_SET);
                // Compared with the full list and not with n, so only the line's real last cell
                // pulses.
                if (i + 1 == cells.size())
                    pulseBack(*this, col, row, XColor(0, 255, 0), 0.0f, 0.35f, 1000, 0);
            }
        }
    }
    const int mapHeight = cellMap.getSizeY();
    if (blast.x != -1) {
        // A blast in the upper half sends the slice below, out of its way: with 50 rows, y 10
        // gives below and y 25 above.
        setPos(blast.y < mapHeight / 2 ? belowPos : abovePos);
    } else {
        const int mouseRow = mouse ? mouse->getCell().y : 0;
        // The slice avoids the mouse: with the upper place at row 0 and a depth of 10, mouse rows
        // 0 to 9 send it below.
        setPos(mouseRow < abovePos.y + depth ? belowPos : abovePos);
    }
    renderChildren();
}
