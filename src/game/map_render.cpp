// The map view's picture of the battle: terrain, props and items seen from the viewed level,
// the units, the battlefield particles, the depth cue, the preview tints and the banners.

#include <algorithm>
#include <cmath>

#include "data/name_tables.h"
#include "data/positions.h"
#include "effects/particle2d_engine.h"
#include "effects/particle3d_engine.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "game/sideview.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/ai/entity_ai.h"
#include "world/battle_state.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/movement_range.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

// Indexed by map level, 0 to 5, growing brighter with height. Code that takes a level from a path
// or a line must check that range before it indexes either ramp.
const XColor levelRampGreen[6] = {{0, 64, 0},  {0, 140, 0},   {0, 178, 0},
                                  {0, 255, 0}, {51, 255, 51}, {102, 255, 102}};
const XColor levelRampRed[6] = {{64, 0, 0},  {140, 0, 0},   {178, 0, 0},
                                {255, 0, 0}, {255, 51, 51}, {255, 102, 102}};

namespace {

const char* const kPlace = "CMap::render()";
const XColor kBlack(0, 0, 0);
const XColor kDepthCue(0, 0, 64);
const XColor kPulseGreen(0, 255, 0);
const XColor kBlocked(255, 0, 64);
const XColor kPulseRed(255, 0, 0);
const XColor kBlast(255, 128, 0);
const XColor kLight(255, 255, 0);

// Without a battle, or outside the light map, a cell counts as fully lit, so its glyph keeps its
// full colour.
int lightAt(int x, int y, int z) {
    if (!battleScape) return 255;
    const Matrix3D<int32_t>& light = battleScape->getLightMap();
    return light.inBounds(x, y, z) ? light.at(x, y, z) : 255;
}

// No faction means that everything counts as seen, but a position outside the faction's grid
// counts as unseen. knownAt below differs there: it takes a position outside the map, or a missing
// map, as known.
bool seenNowAt(const Faction* f, int x, int y, int z) {
    if (!f) return true;
    const Matrix3D<int32_t>& seen = f->getViewCounts();
    return seen.inBounds(x, y, z) && seen.at(x, y, z) != 0;
}

bool knownAt(const Faction* f, int x, int y, int z) {
    const Matrix3D<uint8_t>* known = f ? f->getExploredMap() : nullptr;
    return !known || !known->inBounds(x, y, z) || known->at(x, y, z) != 0;
}

int displayMode() {
    return battleScape ? battleScape->renderMode : 0;
}

/// An aimed cell refused for being out of sight: its area was worked out all the same.
bool refusedForSight(int validity) {
    // The validity of an aimed cell is compared directly with message numbers, so the two share
    // one numbering.
    return validity == kMsgTargetUnseen || validity == kMsgTargetNotInFov || validity == kMsgTargetUnknown;
}

}  // namespace

XColor toGrey(const XColor& c) {
    // The weights add up to 1 and the result is halved, so white (255) becomes 127 and no grey is
    // brighter than that.
    const int v = static_cast<int>(0.3f * c.r + 0.59f * c.g + 0.11f * c.b) / 2;
    return XColor(static_cast<uint8_t>(v));
}

// Works on the foreground colour already in the console, so the glyph must be set first. Calling
// it twice on a cell would darken it twice. A mode outside 0 to 3 leaves the colour alone.
void shadeGlyph(XConsole& console, int cx, int cy, int light, bool seenNow, int mode) {
    if (mode < 0 || mode > 3) return;
    // Light 255 gives a factor of 1 and light 0 gives 100 / 355, about 0.28, so an unlit glyph
    // stays visible.
    const float f = static_cast<float>(light + 100) / 355.0f;
    const float unlit = 100.0f / 355.0f;
    const XColor fore = console.getForeColor(cx, cy);
    XColor out = fore * f;
    // In mode 0 a cell out of sight looks like a seen one. Mode 1 draws it as if unlit, mode 2
    // greys it but keeps the light, and mode 3 greys it whatever the light.
    if (!seenNow) {
        if (mode == 1)
            out = fore * unlit;
        else if (mode == 2)
            out = toGrey(fore * f);
        else if (mode == 3)
            out = toGrey(fore);
    }
    console.setForeColor(cx, cy, out);
}

void drawEventBanner(XConsole& console, int32_t startTime, const XColor& textColour, const XColor& barColour,
                     const std::string& text) {
    // The sum is made in 64 bits, so a start time near the 32-bit limit cannot overflow.
    const int64_t end = static_cast<int64_t>(startTime) + kEventBannerMs;
    if (gameTime >= end) return;
    // The banner blinks by the time left: with 1000 ms left the quotient is 1 and it shows, with
    // 1600 ms it is 2 and it does not. It is therefore dark during its last 750 ms.
    if (((end - gameTime) / 750) % 2 == 0) return;
    const int width = static_cast<int>(text.size());
    // Centres the text on column 30: 17 characters start at column 22 and end at 38.
    const int x0 = 30 - width / 2;
    for (int i = 0; i < width; ++i) {
        // The cast keeps characters above 127 from turning into negative glyph numbers.
        console.setGlyph(x0 + i, 30, static_cast<unsigned char>(text[static_cast<size_t>(i)]), textColour);
        console.setBackColor(x0 + i, 30, barColour, BLEND_SET);
    }
}

// The colour is added to the background already there, so this must come after whatever sets the
// cell's background. Two pulses on one cell add up.
void pulseBack(XConsole& console, int cx, int cy, const XColor& c, float lo, float hi, int period,
               int phase) {
    console.setBackColor(
        cx, cy, colorAddScaled(console.getBackColor(cx, cy), c, pingPong(lo, hi, period, phase)), BLEND_SET);
}

Faction* CMap::viewFaction() const {
    // A faction in focus takes the place of the one whose turn it is, for everything drawn from a
    // side's point of view.
    if (focusFaction) return focusFaction;
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

void CMap::render() {
    if (isHidden()) return;
    // While the console is not fully shown, only its own particles are drawn and the map is left
    // alone.
    if (state_ != CONSOLE_SHOWN) {
        particles().render();
        return;
    }
    clear();
    // A console starts black on black: the debug table printed below needs colours of its own.
    setForeColor(white);
    setBackColor(black);
    Faction* faction = viewFaction();
    // Terrain goes first: it resets the level grids and sets the backgrounds that the later passes
    // write over or add to. Units must follow it, since they overwrite both its glyphs and its
    // glyph levels.
    renderTerrain(faction);
    renderUnits(faction);
    if (battleScape)
        for (const auto& queued : battleScape->states)
            if (queued) queued->render();
    if (battleParticleEngine) {
        Particle3D::MapCanvas canvas{this, viewOffset, &glyphLevelGrid, zView};
        battleParticleEngine->renderMap(canvas);
    }
    // Whatever was drawn from below the viewed level is blended halfway to dark blue. The roof
    // view skips this, because it draws from the top level down whatever zView is.
    if (!roofView)
        for (int x = 0; x < glyphLevelGrid.getSizeX(); ++x)
            for (int y = 0; y < glyphLevelGrid.getSizeY(); ++y) {
                const int cx = x + viewOffset.x, cy = y + viewOffset.y;
                const int g = glyphLevelGrid.at(x, y), b = backLevelGrid.at(x, y);
                // Glyph and background are judged apart, since they may come from different
                // levels; -1 marks that nothing was recorded for the column.
                if (g > -1 && g < zView)
                    setForeColor(cx, cy, colorLerp(getForeColor(cx, cy), kDepthCue, 0.5f));
                if (b > -1 && b < zView)
                    setBackColor(cx, cy, colorLerp(getBackColor(cx, cy), kDepthCue, 0.5f), BLEND_SET);
            }
    if (mapParticleEngine) mapParticleEngine->render();
    Pos2D mouseCell;
    const bool mouseOnMap = getMouseCell(mouseCell);
    Faction* current = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    Entity* acting = current ? current->getActor().get() : nullptr;
    // The highlights and previews come after the depth cue, so their colours are not dimmed by it.
    // Those that replace the background run before the pulses added on top, or they would wipe
    // them out.
    renderFovHighlight(faction, acting);
    if (pathPreviewMode == 2)
        renderReach(acting);
    else
        renderPathPreview(mouseOnMap, mouseCell);
    renderFirePreview();
    renderBlastPreview(faction);
    renderAbilityPreview(faction);
    if (debugMode) renderDebugOverlays();
    renderBanners();
    if (debugMode) renderDebugReadouts(faction, acting, mouseOnMap, mouseCell);
    particles().render();
    // The side view's visibility is settled before the children are rendered, so it already holds
    // for this frame.
    placeSideView(mouseOnMap);
    renderChildren();
}

// Each column is walked down from the viewed level, or from the top in the roof view, until a cell
// that is not empty ends it. Empty cells let the levels below show through.
void CMap::renderTerrain(Faction* faction) {
    const int depth = cellMap.getSizeZ();
    const int mode = displayMode();
    const Particle3D::MapCanvas canvas{this, viewOffset, &glyphLevelGrid, zView};
    const auto shade = [&](int cx, int cy, int x, int y, int z) {
        shadeGlyph(*this, cx, cy, lightAt(x, y, z), seenNowAt(faction, x, y, z), mode);
    };
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            const int cx = x + viewOffset.x, cy = y + viewOffset.y;
            bool propDrawn = false;
            // The grids are filled anew each frame; without the reset a column would keep the
            // level of the last frame and be dimmed wrongly.
            glyphLevelGrid.at(x, y) = -1;
            backLevelGrid.at(x, y) = -1;
            for (int z = roofView ? depth - 1 : zView; z >= 0; --z) {
                // An unknown cell ends the walk and blackens both colours, so nothing below it can
                // show.
                if (!knownAt(faction, x, y, z)) {
                    setForeColor(cx, cy, kBlack);
                    setBackColor(cx, cy, kBlack, BLEND_SET);
                    break;
                }
                const Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) break;
                const Prop* prop = cell->hasVisibleProp() ? cell->getProp().get() : nullptr;
                // The first cell that is not empty gives the background and ends the column. Its
                // glyph is the top item, else the visible prop, else the cell's own, unless a prop
                // higher up has already taken the glyph.
                if (!cell->isEmpty()) {
                    if (!propDrawn) {
                        const Item* top = cell->showsItems() ? cell->getTopItem().get() : nullptr;
                        if (top) {
                            setGlyph(cx, cy, top->getAscii(), top->getColor());
                            if (objectParticleEngine)
                                objectParticleEngine->renderItemParticle(top->getHandle(), canvas);
                        } else if (prop) {
                            setGlyph(cx, cy, prop->getAscii(), prop->getColor());
                            if (objectParticleEngine)
                                objectParticleEngine->renderPropParticle(prop->getHandle(), canvas);
                        } else {
                            setGlyph(cx, cy, cell->getAscii(), cell->getDataColors());
                        }
                        glyphLevelGrid.at(x, y) = z;
                        shade(cx, cy, x, y, z);
                    }
                    setBackColor(cx, cy, cell->getColor(), BLEND_SET);
                    // The two levels can differ: with a prop in an empty cell at level 3 and
                    // ground at level 2, the glyph level is 3 and the background level 2. Viewed
                    // from level 3, only the background is then dimmed.
                    backLevelGrid.at(x, y) = z;
                    break;
                }
                // A prop in an empty cell gives only the glyph, and the walk goes on to find a
                // background. The flag keeps a lower prop from replacing it.
                if (prop && !propDrawn) {
                    setGlyph(cx, cy, prop->getAscii(), prop->getColor());
                    if (objectParticleEngine)
                        objectParticleEngine->renderPropParticle(prop->getHandle(), canvas);
                    shade(cx, cy, x, y, z);
                    glyphLevelGrid.at(x, y) = z;
                    propDrawn = true;
                }
            }
        }
}

bool mapShowsUnit(const Faction& side, Handle<Entity> unit) {
    // A side's own unit is shown even when it is not among those the side sees.
    if (side.seesEntity(unit)) return true;
    const Entity* e = unit.get();
    return e && e->getFaction() == side.getHandle();
}

void CMap::renderUnits(Faction* faction) {
    // Emptied before the early return, so no positions from an earlier frame remain when there is
    // no side to draw for.
    visualEntities.clear();
    if (!faction || !battleScape) return;
    Faction* current = battleScape->getCurrentFaction().get();
    const Entity* acting = current ? current->getActor().get() : nullptr;
    // The vision update lists the side's own conscious members among its spotted units; the
    // members are added for the ones it has not listed yet. A unit listed twice would be drawn
    // twice, and the acting unit's pulse added twice over.
    std::vector<Handle<Entity>> units;
    const auto list = [&units](Handle<Entity> h) {
        if (std::find(units.begin(), units.end(), h) == units.end()) units.push_back(h);
    };
    // Spotted units come first and members second; the lambda drops the repeats, so a unit in both
    // lists is handled once.
    for (Handle<Entity> h : faction->getSpotted())
        if (mapShowsUnit(*faction, h)) list(h);
    for (Handle<Entity> h : faction->getMembers()) list(h);
    const int depth = cellMap.getSizeZ();
    for (Handle<Entity> h : units) {
        const Entity* unit = h.get();
        // A handle without a unit stops the drawing of the remaining units too, not just this one.
        if (!unit) {
            logFatal("Entity in potentialRenderEntities no longer exists", kPlace);
            return;
        }
        if (unit->getOccupied().empty()) {
            // A unit lying down draws nothing: its bodies are drawn as items. It stays in its
            // side's list, so only a unit that has no body to lie as is worth a word.
            if (unit->getBodyItems().empty())
                logWarning("Entity in potentialRenderEntities is unconscious", kPlace);
            continue;
        }
        // Each occupied cell is judged by itself, so a large unit can be partly hidden.
        for (const Pos3D& p : unit->getOccupied()) {
            bool drawn = true;
            // Seen from level 3, a unit at level 1 needs levels 3 and 2 known, empty and without a
            // visible prop, while its own level needs only to be known.
            for (int z = roofView ? depth - 1 : zView; z >= p.z && drawn; --z) {
                if (!knownAt(faction, p.x, p.y, z))
                    drawn = false;
                else if (z > p.z) {
                    const Cell* cell = cellMap.at(p.x, p.y, z).get();
                    if (!cell || !cell->isEmpty() || cell->hasVisibleProp()) drawn = false;
                }
            }
            // For a cell above the starting level the loop does not run at all and leaves drawn
            // true, so the height needs a test of its own.
            if (!drawn || p.z > (roofView ? depth - 1 : zView)) continue;
            // Only units drawn so far are looked at. If the higher one comes later in the list,
            // its glyph simply replaces the lower one's, so the order of the list does not decide
            // who is on top.
            const bool hidden =
                std::any_of(visualEntities.begin(), visualEntities.end(),
                            [&p](const Pos3D& v) { return v.x == p.x && v.y == p.y && v.z > p.z; });
            if (hidden) continue;
            const int cx = p.x + viewOffset.x, cy = p.y + viewOffset.y;
            setGlyph(cx, cy, unit->getGlyphAt(Pos2D(p.x, p.y)), unit->getColor());
            // Replaces the terrain's level, so the depth cue dims the unit's glyph by the unit's
            // own level.
            glyphLevelGrid.at(p.x, p.y) = p.z;
            visualEntities.push_back(p);
            // The background is still the terrain's here, and the pulse is added to it. Clamping
            // keeps the panic type within 0 to 3 as an index.
            if (unit == acting)
                pulseBack(*this, cx, cy, panicColors[std::clamp(unit->getPanicType(), 0, 3)], 0.0f, 0.35f,
                          1000, 0);
        }
    }
}

// For a unit that does not fly the destination drops to the first cell that is not empty, or to
// level 0. With the mouse at level 3 over two empty cells and ground at level 1, it is level 1.
Pos3D CMap::pathDestination(Pos3D dest, bool flies) {
    if (flies) return dest;
    while (dest.z > 0 && cellMap.inBounds(dest.x, dest.y, dest.z) && cellMap.at(dest)->isEmpty()) --dest.z;
    return dest;
}

CMap::PathWalker CMap::PathWalker::of(const Entity& unit) {
    // A copy of the state that the path's price depends on. renderPathPreview compares it with the
    // last one and searches again only when something differs.
    return PathWalker{.unit = unit.getHandle(),
                      .origin = unit.getOrigin(),
                      .facing = unit.getFacing(),
                      .kneeling = unit.isKneeling(),
                      .flying = unit.isFlying(),
                      .passing = passingUnitOf(unit.getHandle())};
}

void CMap::renderPathPreview(bool mouseOnMap, const Pos2D& mouseCell) {
    if (pathPreviewMode != 1 || !mouseOnMap || !battleScape) return;
    Faction* current = battleScape->getCurrentFaction().get();
    Entity* unit = current ? current->getActor().get() : nullptr;
    if (!unit) return;
    const Pos3D dest = pathDestination(Pos3D(mouseCell.x, mouseCell.y, zView), unit->isFlying());
    // The price is the walker's as he stands now: a turn, kneeling, or the smashing switch
    // changes it where he stands.
    const PathWalker walker = PathWalker::of(*unit);
    if (!(dest == pathTarget) || !(walker == pathWalker)) {
        // The old cells and costs are dropped before the search, so they cannot be mixed with the
        // new answer.
        pathCells.clear();
        pathTUCost = pathStaminaCost = 0;
        battleScape->findPath(unit->getOrigin(), dest, unit, pathCells, pathTUCost, pathStaminaCost);
        pathTarget = dest;
        pathWalker = walker;
    }
    // Worked out on every frame, outside the stored path, because time units, stamina and the
    // reservation can change without a new search. With 50 time units, 20 reserved and a path of
    // 32, only 30 are free and the path is red.
    const bool affordable = unit->getAttribCurrent(ATTRIB_TU) - unit->getReservedTU() >= pathTUCost &&
                            unit->getAttribCurrent(ATTRIB_EN) >= pathStaminaCost;
    const Pos3D origin = unit->getOrigin();
    // Offsets of the unit's cells on its lowest drawn level, that of its origin. Painting them
    // around each path cell shows the full width a large unit needs.
    std::vector<Pos2D> footprint;
    for (const Pos3D& p : unit->getOccupied())
        if (p.z == origin.z) footprint.emplace_back(p.x - origin.x, p.y - origin.y);
    for (size_t i = 1; i < pathCells.size(); ++i) {
        const Pos3D& e = pathCells[i];
        // The ramps have six entries, so another level must not reach the indexing below.
        if (e.z < 0 || e.z > 5) {
            logError("Height not supported by PATH_DIRECT", kPlace);
            continue;
        }
        for (const Pos2D& d : footprint)
            setBackColor(e.x + d.x + viewOffset.x, e.y + d.y + viewOffset.y,
                         (affordable ? levelRampGreen : levelRampRed)[e.z], BLEND_SET);
    }
}

void CMap::renderFirePreview() {
    if (previewTarget.x == -1) return;
    const bool ok = previewClear && previewInRange;
    // The three lists are read with one index, so the shortest sets the limit.
    const size_t n = std::min({previewCells.size(), previewCellFlags.size(), previewCellHeights.size()});
    const auto height = [this](size_t i) {
        // Heights above 9 count as 9, giving a brightness from the ramp of at most 1: height 3
        // gives a third.
        return static_cast<float>(std::min(previewCellHeights[i], 9)) / 9.0f;
    };
    // The entries of one column (a line going up or down) share the cell on the screen: any of
    // them blocked marks it blocked, with no pulse; else the ramp at the last one's level, at the
    // highest of their heights.
    for (size_t first = 0, last = 0; first < n; first = last + 1) {
        // Entries first to last form one run with the same x and y. A line going straight up
        // through three levels is one run of three and is painted once.
        const Pos3D& c = previewCells[first];
        last = first;
        while (last + 1 < n && previewCells[last + 1].x == c.x && previewCells[last + 1].y == c.y) ++last;
        bool blocked = false;
        float t = 0.0f;
        for (size_t i = first; i <= last; ++i) {
            blocked = blocked || previewCellFlags[i] != 0;
            t = std::max(t, height(i));
        }
        const int cx = c.x + viewOffset.x, cy = c.y + viewOffset.y;
        if (blocked) {
            setBackColor(cx, cy, kBlocked, BLEND_SET);
            continue;
        }
        const int z = previewCells[last].z;
        if (z < 0 || z > 5)
            logError("Height not supported", kPlace);
        else
            setBackColor(cx, cy, (ok ? levelRampGreen : levelRampRed)[z] * t, BLEND_SET);
        // Only the last run pulses, which marks the end of the line.
        if (last + 1 == n) pulseBack(*this, cx, cy, kPulseGreen, 0.0f, 0.35f, 1000, 0);
    }
    if (lofPreview && !waypoints.empty()) {
        const int k = static_cast<int>(waypoints.size());
        for (int i = 0; i < k; ++i) {
            const Pos3D& w = waypoints[static_cast<size_t>(i)];
            // The waypoints share one period at even offsets: three of them get phases 0, -500 and
            // -1000, so they light up in turn. The list is not empty here, so k is at least 1 and
            // the division is valid.
            pulseBack(*this, w.x + viewOffset.x, w.y + viewOffset.y, kPulseGreen, 0.15f, 0.45f, 1500,
                      -i * (1500 / k));
        }
    }
}

void CMap::renderBanners() {
    if (!battleScape) return;
    const BattleScape& b = *battleScape;
    const XColor red(255, 0, 0), green(0, 255, 0);
    // Only the banners of the running game mode are considered. They all use the same row, so when
    // two are lit together the one drawn later covers the other where they overlap.
    switch (gameMode) {
        case GAME_ARRP:
            drawEventBanner(*this, b.teleportBannerTime, kBlack, red, "Teleport Detected");
            drawEventBanner(*this, b.tankBannerTime, kBlack, green, "Tank Activated");
            break;
        case GAME_AREA51:
            drawEventBanner(*this, b.linkBannerTime, kBlack, green,
                            "Link Established - Striderbot MkII Online");
            drawEventBanner(*this, b.breachBannerTime, kBlack, red, "Warning: Perimeter Breach");
            drawEventBanner(*this, b.clanBannerTime, kBlack, green, "Onigumo Reinforcements Landing");
            break;
        case GAME_EXODUS:
            drawEventBanner(*this, b.distressBannerTime, kBlack, red, "Civilian Distress Call");
            drawEventBanner(*this, b.retreatBannerTime, kBlack, red, "Disengage and Retreat to Evac Zone");
            break;
        case GAME_CATACLYSM:
            drawEventBanner(*this, b.messageBannerTime, kBlack, red, "Incoming Message >>>");
            break;
        default:
            break;
    }
}

void CMap::placeSideView(bool mouseOnMap) {
    if (!sideviewConsole) return;
    // Hidden anew each frame and shown again only if one of the conditions below holds.
    sideviewConsole->setHidden(true);
    // Following an explosion goes before the aim preview. When no expanding explosion is left, the
    // position is reset to -1 and the view stays hidden for this frame; the preview conditions
    // apply again from the next one.
    if (sideViewFollowsExplosions && explosionViewPos.x != -1) {
        if (battleScape && battleScape->hasStateOfKind(STATE_EXPLOSION_EXPAND))
            sideviewConsole->setHidden(false);
        else
            explosionViewPos.x = -1;
        return;
    }
    Faction* current = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    if ((lofPreview || pofPreview) && current && current->getActor().get() && sideViewShown && mouseOnMap)
        sideviewConsole->setHidden(false);
}

void CMap::renderFovHighlight(Faction* faction, Entity* acting) {
    if (!battleScape || zView < 0 || zView >= cellMap.getSizeZ()) return;
    const int mode = battleScape->secondaryViewMode;
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            const int cx = x + viewOffset.x, cy = y + viewOffset.y;
            if (mode == 1 && acting) {
                const Matrix3D<int32_t>& fov = acting->getFOVGrid();
                // A cell is in view when it holds the unit's current stamp; values left by other
                // stamps do not count.
                if (fov.inBounds(x, y, zView) && fov.at(x, y, zView) == acting->getFOVStamp())
                    setBackColor(cx, cy, XColor(64, 64, 0), BLEND_SET);
            } else if (mode == 2 && faction) {
                const Matrix3D<int32_t>& seen = faction->getViewCounts();
                const int n = seen.inBounds(x, y, zView) ? seen.at(x, y, zView) : 0;
                if (n == 0) continue;
                // More viewers make a brighter yellow: one gives 64, two give 80, and from five on
                // it stays at 128.
                const auto c = static_cast<uint8_t>(std::min(64 + 16 * (n - 1), 128));
                setBackColor(cx, cy, XColor(c, c, 0), BLEND_SET);
            }
        }
}

void CMap::renderReach(Entity* acting) {
    if (!acting) return;
    namespace range = dijkstraEntityMovementData;
    // Must come before the reads below: the range box and the cells in range are shared data that
    // this call brings up to date for the unit.
    range::update(acting->getHandle());
    if (range::keyOrigin.x == -1) return;
    const int size = std::max(1, acting->getRaceSize());
    const Cube& box = range::rangeBox;
    for (int x = box.min.x; x <= box.max.x; ++x)
        for (int y = box.min.y; y <= box.max.y; ++y)
            for (int z = box.max.z; z >= box.min.z; --z) {
                if (!range::isInRange(x, y, z)) continue;
                if (z < 0 || z > 5) {
                    logError("Height not supported by PATH_DIJKSTRA", kPlace);
                    continue;
                }
                // Each reachable cell stands for the unit's origin, so a unit of size 2 colours a
                // square of 2 by 2 from there.
                for (int dx = 0; dx < size; ++dx)
                    for (int dy = 0; dy < size; ++dy)
                        setBackColor(x + dx + viewOffset.x, y + dy + viewOffset.y, levelRampGreen[z],
                                     BLEND_SET);
            }
}

void CMap::renderBlastPreview(Faction* faction) {
    // The stored blast may be older than the aim, so it is shown only while the aim has a target,
    // a clear way and the right range.
    if (!explosionPreview.getData() || !explosionPreview.getBlast() || previewTarget.x == -1 ||
        inputMode != 5 || targetingMode == 6 || !previewClear || !previewInRange)
        return;
    const BlastGrid& blast = *explosionPreview.getBlast();
    const Pos3D& centre = explosionPreview.getOrigin();
    // The longer reach along x, plus 1, spreads the phases over the period of 1000. With the
    // centre at 10 and a window from 7 to 13 the radius is 4 and the step -250, so cells at
    // distance 2 get phase -500 and the pulse moves in rings.
    const int radius = std::max(centre.x - blast.getOriginX(), blast.getLastX() - centre.x) + 1;
    const int step = -(1000 / std::max(radius, 1));
    for (int x = std::max(0, blast.getOriginX()); x <= std::min(blast.getLastX(), cellMap.getSizeX() - 1);
         ++x)
        for (int y = std::max(0, blast.getOriginY()); y <= std::min(blast.getLastY(), cellMap.getSizeY() - 1);
             ++y) {
            const int v = blast.at(x, y, zView);
            // Cells the side does not know stay unmarked, even when the blast reaches them.
            if (v == 0 || !knownAt(faction, x, y, zView)) continue;
            pulseBack(*this, x + viewOffset.x, y + viewOffset.y, kBlast, 0.0f,
                      static_cast<float>(std::min(v, 100)) / 100.0f * 0.8f, 1000,
                      distance2D(centre.x, centre.y, x, y) * step);
        }
}

void CMap::renderAbilityPreview(Faction* faction) {
    if (abilityCursor.x == -1) return;
    // For both cursors -1 means that the use is allowed; any other value is the reason for a
    // refusal.
    const bool valid = abilityValidity == -1;
    pulseBack(*this, abilityCursor.x + viewOffset.x, abilityCursor.y + viewOffset.y,
              valid ? kPulseGreen : kPulseRed, 0.0f, 0.35f, 1000, 0);
    // A centre out of sight shows what its area would hit under the red cursor, and why the
    // use will be refused; a centre out of reach has no area worked out for it.
    if ((valid || refusedForSight(abilityValidity)) && abilityRadius > 0 && battleScape &&
        zView >= abilityCursor.z - abilityVerticalRadius &&
        zView <= abilityCursor.z + abilityVerticalRadius) {
        const Matrix3D<int32_t>& marks = battleScape->getAreaMarks();
        for (int x = std::max(0, abilityCursor.x - abilityRadius);
             x <= std::min(cellMap.getSizeX() - 1, abilityCursor.x + abilityRadius); ++x)
            for (int y = std::max(0, abilityCursor.y - abilityRadius);
                 y <= std::min(cellMap.getSizeY() - 1, abilityCursor.y + abilityRadius); ++y) {
                // The marks are valid only where they equal the current stamp, so marks left from
                // an earlier area are passed over without clearing the grid.
                if (!marks.inBounds(x, y, zView) || marks.at(x, y, zView) != battleScape->areaMarkStamp)
                    continue;
                // An ability that works on positions shows its area on all explored cells; any
                // other shows it only on cells seen at this moment.
                const bool shown =
                    abilityOnPosition ? knownAt(faction, x, y, zView) : seenNowAt(faction, x, y, zView);
                if (!shown) continue;
                // Green cells are in the area handed over by the ability's use. Red ones are
                // marked within the radius but are not in that area.
                const bool reached = std::find(abilityArea.begin(), abilityArea.end(), Pos3D(x, y, zView)) !=
                                     abilityArea.end();
                pulseBack(*this, x + viewOffset.x, y + viewOffset.y, reached ? kPulseGreen : kPulseRed, 0.0f,
                          0.35f, 1000, 0);
            }
    }
    if (abilitySecondStep && abilitySecondCursor.x != -1)
        pulseBack(*this, abilitySecondCursor.x + viewOffset.x, abilitySecondCursor.y + viewOffset.y,
                  abilitySecondValidity == -1 ? kPulseGreen : kPulseRed, 0.0f, 0.35f, 1000, 0);
}

void CMap::renderDebugOverlays() {
    if (!battleScape || zView < 0 || zView >= cellMap.getSizeZ()) return;
    // A value of 50 gives 0.5 * 0.8 + 0.2 = 0.6 of full red. The added 0.2 keeps even a very small
    // value visible.
    if (showExplosion) {
        const WindowMatrix3D<int32_t>& blast = battleScape->getBlastDebugMap();
        for (int x = std::max(0, blast.getOriginX()); x <= std::min(blast.getLastX(), cellMap.getSizeX() - 1);
             ++x)
            for (int y = std::max(0, blast.getOriginY());
                 y <= std::min(blast.getLastY(), cellMap.getSizeY() - 1); ++y)
                if (const int v = blast.at(x, y, zView); v != 0)
                    setBackColor(x + viewOffset.x, y + viewOffset.y,
                                 kPulseRed * (static_cast<float>(std::min(v, 100)) / 100.0f * 0.8f + 0.2f),
                                 BLEND_SET);
    }
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            const int cx = x + viewOffset.x, cy = y + viewOffset.y;
            // Light replaces the blast colours and ambience replaces both, since each later layer
            // sets the background outright. A cell without sounds keeps what the earlier layers
            // gave it.
            if (showLight)
                setBackColor(cx, cy,
                             kLight * (static_cast<float>(std::clamp(lightAt(x, y, zView), 0, 255)) / 255.0f),
                             BLEND_SET);
            if (showAmbience) {
                const Cell* cell = cellMap.at(x, y, zView).get();
                if (!cell || cell->getAmbientSounds().empty()) continue;
                int volume = 0;
                // The volumes of a cell's sounds are added: 60 and 30 give 0.9 of the full colour.
                for (const auto& sound : cell->getAmbientSounds()) volume += sound->volume;
                setBackColor(cx, cy, kBlast * (static_cast<float>(volume) / 100.0f), BLEND_SET);
            }
        }
}

void CMap::renderDebugReadouts(Faction* faction, Entity* acting, bool mouseOnMap, const Pos2D& mouseCell) {
    if (!battleScape) return;
    const BattleScape& b = *battleScape;
    // Fills short text up with spaces but does not cut long text, so an overlong name pushes the
    // columns after it to the right.
    const auto padded = [](const std::string& text, size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
    };
    const auto lightOf = [](const Matrix3D<int32_t>& grid, int x, int y, int z) {
        return grid.inBounds(x, y, z) ? grid.at(x, y, z) : 0;
    };
    if (mouseOnMap) {
        const int top = 53 + getPos().y;
        print(0, top, "SL--DL--FL--L---T-F-O-K-Cell------------Prop-----------");
        const int mx = mouseCell.x, my = mouseCell.y;
        int row = top + 1;
        // One row for each level, the highest first. The row advances in the loop's header, so a
        // missing cell leaves its row blank and the other levels keep their places.
        for (int z = cellMap.getSizeZ() - 1; z >= 0; --z, ++row) {
            const Cell* cell = cellMap.at(mx, my, z).get();
            if (!cell) continue;
            std::string line;
            // The order of the grids must match the first four columns of the header line.
            for (const Matrix3D<int32_t>* grid : {&b.staticLight, &b.entityLight, &b.fireLight, &b.lightMap})
                line += padded(std::to_string(lightOf(*grid, mx, my, z)), 3) + " ";
            line += std::string(cell->isTransparent() ? "1 " : "0 ") +
                    (cell->isFloorTransparent() ? "1 " : "0 ") + (cell->isPassable() ? "1 " : "0 ");
            const Matrix3D<uint8_t>* known = faction ? faction->getExploredMap() : nullptr;
            // Without an explored map, or outside it, the column reads 1, in agreement with
            // knownAt.
            line += std::to_string(known && known->inBounds(mx, my, z) ? known->at(mx, my, z) : 1) + " ";
            const Prop* prop = cell->getProp().get();
            line += padded(cell->getName(), 15) + " " + (prop ? prop->getName() : std::string(" "));
            print(0, row, line);
        }
        const Cell* here = cellMap.at(mx, my, zView).get();
        const Entity* unit = here ? here->getEntity().get() : nullptr;
        if (unit && unit->getAI()) print(0, 59, unit->getAI()->getDebugText());
        // The items under the mouse are listed only when the side viewed is the one on turn and
        // knows the cell.
        if (faction && faction == b.getCurrentFaction().get() && knownAt(faction, mx, my, zView) && here) {
            int line = 0;
            for (Handle<Item> h : here->getItems())
                if (const Item* item = h.get(); item && line < 60) print(0, line++, item->getName());
        }
    } else if (acting && acting->getAI()) {
        print(0, 59, "AI Actor: " + acting->getName());
    }
    // Also done when the mouse is off the map: it lists the items in the cell of an acting unit
    // that has no AI.
    if (acting && !acting->getAI()) {
        const Pos3D o = acting->getOrigin();
        const Cell* cell = cellMap.inBounds(o.x, o.y, o.z) ? cellMap.at(o).get() : nullptr;
        int line = 0;
        if (cell)
            for (Handle<Item> h : cell->getItems())
                if (const Item* item = h.get(); item && line < 60)
                    print(cellMap.getSizeX() + 2 * viewOffset.x - 1, line++, 2, item->getName());
    }
}
