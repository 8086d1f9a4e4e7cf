/*
 * Works out which cells a unit sees, how bright cells are and which cells belong to an area, by
 * walking lines over the global cellMap. A refresh rebuilds the light layers whose dirty flags are
 * set, sums them, then recasts the members' views and lets each side update what it has spotted.
 * Views and marks are stamps: a cell counts only if its number equals the current one. Light casts
 * and area marks share one mark grid and one static line walk, so they must not be nested.
 */
#pragma once
// Sight, light and area marks as their rules first describe them, kept as the baseline that the
// game's versions are held against: the benchmarks time both, and the differential tests demand
// the same light levels, views, view counts, spotted lists and marks. Here every ray reads the
// cells, props and handles themselves; the view cone makes cells opaque for the time of one
// computation; the line walk keeps its state in statics; nothing is kept from one computation to
// the next, and every view is cast again at every refresh.
//
// It writes into the game's own records (the unit's view, the factions' counts, the battle's
// light layers and marks), so that the game's spotting reads what it computed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

struct LiteralSight {
    // ---- Helpers.
    template <typename T>
    static bool fitsMap(const Matrix3D<T>& grid) {
        return grid.getSizeX() == cellMap.getSizeX() && grid.getSizeY() == cellMap.getSizeY() &&
               grid.getSizeZ() == cellMap.getSizeZ();
    }
    static bool mapEmpty() {
        return cellMap.getSizeX() == 0 || cellMap.getSizeY() == 0 || cellMap.getSizeZ() == 0;
    }
    static Cell* cellAt(const Pos3D& p) { return cellMap.inBounds(p) ? cellMap.at(p).get() : nullptr; }
    static bool transparentAt(const Pos3D& p) {
        const Cell* c = cellAt(p);
        return c && c->isTransparent();
    }
    static bool floorTransparentAt(const Pos3D& p) {
        const Cell* c = cellAt(p);
        return c && c->isFloorTransparent();
    }

    /// The display line's walk, its state in statics as first written.
    struct StaticLine {
        // Here a is twice the distance per axis, s the direction, and err tells when a minor axis
        // moves along. A second init overwrites a walk still under way.
        static inline int a[3], s[3], c[3], end[3], err[3], major;
        static void init(const Pos3D& from, const Pos3D& to) {
            const int d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
            for (int i = 0; i < 3; ++i) {
                a[i] = 2 * std::abs(d[i]);
                s[i] = d[i] > 0 ? 1 : d[i] < 0 ? -1 : 0;
            }
            c[0] = from.x, c[1] = from.y, c[2] = from.z;
            end[0] = to.x, end[1] = to.y, end[2] = to.z;
            if (a[0] >= std::max(a[1], a[2]))
                major = 0;
            else if (a[1] < std::max(a[0], a[2]))
                major = 2;
            else
                major = 1;
            // From (0,0,0) to (4,2,0), a is 8, 4, 0 and err for y starts at 4 - 4 = 0, so the walk
            // goes through (1,1), (2,1), (3,2) and (4,2) on that level.
            for (int i = 0; i < 3; ++i) err[i] = a[i] - a[major] / 2;
        }
        static Pos3D pos() { return Pos3D(c[0], c[1], c[2]); }
        // The other axes arrive no later than the major one, so one comparison is enough. It holds
        // at once when both ends are the same cell.
        static bool atEnd() { return c[major] == end[major]; }
        static void step() {
            for (int i = 0; i < 3; ++i)
                if (i != major && err[i] >= 0) {
                    c[i] += s[i];
                    err[i] -= a[major];
                }
            c[major] += s[major];
            for (int i = 0; i < 3; ++i)
                if (i != major) err[i] += a[i];
        }
    };

    // ---- The field of view.

    static bool coneShuts(int shape, int facing, int dx, int dy) {
        if (dx == 0 && dy == 0) return false;
        int direction = 0;
        for (int d = 0; d < 8; ++d)
            if (facingVectors[d].x == dx && facingVectors[d].y == dy) direction = d;
        // The turn is folded to 0 to 4 steps either way: facing 1 and direction 6 give 5, which
        // folds to 3, shut for shape 2 and open for shape 3. A shape of 4 or more shuts nothing.
        int steps = ((direction - facing) % 8 + 8) % 8;
        if (steps > 4) steps = 8 - steps;
        return steps > shape;
    }

    // Takes the unit's last view back out of the counts. It relies on the stored eyeCell,
    // viewRange and fovStamp, so it must run before updateFOV replaces them, and only once per
    // counted view: the stamps stay in place and a second call would subtract again.
    static void clearVision(const Entity& unit, Matrix3D<int32_t>& counts) {
        if (mapEmpty() || !fitsMap(counts) || !fitsMap(unit.fovGrid)) return;
        Pos3D lo, hi;
        cellMap.clipBox(unit.eyeCell, unit.viewRange, lo, hi);
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z)
                    if (unit.fovGrid.at(x, y, z) == unit.fovStamp) --counts.at(x, y, z);
    }

    static void castViewRay(Entity& unit, int range, const Pos3D& eye, const Pos3D& target) {
        const int d[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        const int t[3] = {target.x, target.y, target.z};
        int a[3], s[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = 2 * std::abs(d[i]);
            s[i] = d[i] > 0 ? 1 : d[i] < 0 ? -1 : 0;
        }
        const int ax = std::abs(d[0]), ay = std::abs(d[1]);
        // A straight or vertical ray pays 1.01 per cell, a full diagonal 1.42; the vertical case
        // is split off to avoid dividing by zero. Range 20 gives a budget of 19 straight and 14
        // diagonally. The eye's cell uses one and the ray ends below zero, so it reaches 19 or 14
        // cells beyond the eye if nothing on the way lowers the budget further.
        const float w = ax == 0 && ay == 0 ? 1.01f
                                           : 1.01f + 0.41f * static_cast<float>(std::min(ax, ay)) /
                                                         static_cast<float>(std::max(ax, ay));
        int budget = static_cast<int>(static_cast<float>(range) / w);
        const int h = unit.getHeight() % 9;
        int major = 2;
        if (a[0] >= std::max(a[1], a[2]))
            major = 0;
        else if (a[1] >= std::max(a[0], a[2]))
            major = 1;
        int err[3];
        for (int i = 0; i < 3; ++i) err[i] = a[i] - a[major] / 2;
        int c[3] = {eye.x, eye.y, eye.z};
        int previousLevel = eye.z;
        for (;;) {
            const Pos3D cur(c[0], c[1], c[2]);
            // Going down, the floor crossed belongs to the cell above; going up, to the cell
            // entered. A closed floor ends the ray before the new cell is marked.
            if (cur.z < previousLevel && !floorTransparentAt(Pos3D(cur, 0, 0, 1))) return;
            if (cur.z > previousLevel && !floorTransparentAt(cur)) return;
            Cell* cell = cellAt(cur);
            // An opaque cell is marked as seen before it ends the ray, so walls appear in the
            // view. For the cells the cone shuts, updateFOV has to undo this.
            if (!cell || !cell->isTransparent()) {
                unit.fovGrid.at(cur) = unit.fovStamp;
                return;
            }
            unit.fovGrid.at(cur) = unit.fovStamp;
            --budget;
            cell->attenuateView(budget, w, h, eye.z, cur.z);
            if (budget < 0) return;
            previousLevel = cur.z;
            if (c[major] == t[major]) return;
            for (int i = 0; i < 3; ++i)
                if (i != major && err[i] >= 0) {
                    c[i] += s[i];
                    err[i] -= a[major];
                }
            c[major] += s[major];
            for (int i = 0; i < 3; ++i)
                if (i != major) err[i] += a[i];
        }
    }

    static bool updateFOV(Entity& unit, bool clearOld, bool updateSpotted) {
        Faction* side = unit.faction.get();
        if (mapEmpty()) return updateSpotted && side ? side->updateSpotted(true) : false;
        Matrix3D<int32_t>* counts = side && fitsMap(side->getViewCounts()) ? &side->getViewCounts() : nullptr;
        Matrix3D<uint8_t>* explored = side ? side->getExploredMap() : nullptr;
        if (explored && !fitsMap(*explored)) explored = nullptr;
        const int shape = unit.getFOVShape();
        if (clearOld && counts) clearVision(unit, *counts);
        if (!fitsMap(unit.fovGrid)) {
            unit.fovGrid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
            unit.fovGrid.clear();
        }
        // When the stamp starts over the grid is cleared, or cells stamped 1 long ago would count
        // as seen now.
        if (++unit.fovStamp > 100000) {
            unit.fovStamp = 1;
            unit.fovGrid.clear();
        }
        const int32_t stamp = unit.fovStamp;
        Pos3D eye;
        unit.getCenter(eye);
        unit.eyeCell = eye;
        unit.viewRange = unit.getViewRange();
        const int range = unit.viewRange;
        for (const Pos3D& p : unit.occupied)
            if (cellMap.inBounds(p)) unit.fovGrid.at(p) = stamp;
        if (range != 0 && cellMap.inBounds(eye)) {
            // Neighbours of the eye outside the cone are closed on every level, so no ray can
            // leave that way by changing level first. The saved list also takes cells that were
            // opaque already, since rays mark those too and they must not be seen either.
            std::vector<Cell*> madeOpaque;
            std::vector<std::pair<Pos3D, int32_t>> saved;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = eye.x + dx, y = eye.y + dy;
                    if (x < 0 || x >= cellMap.getSizeX() || y < 0 || y >= cellMap.getSizeY()) continue;
                    if (!coneShuts(shape, unit.facing, dx, dy)) continue;
                    for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                        Cell* cell = cellMap.at(x, y, z).get();
                        if (cell && cell->isTransparent()) {
                            cell->setTransparent(false);
                            madeOpaque.push_back(cell);
                        }
                        saved.emplace_back(Pos3D(x, y, z), unit.fovGrid.at(x, y, z));
                    }
                }
            Pos3D lo, hi;
            cellMap.clipBox(eye, range, lo, hi);
            for (int x = lo.x; x <= hi.x; ++x)
                for (int y = lo.y; y <= hi.y; ++y)
                    for (int z = lo.z; z <= hi.z; ++z) castViewRay(unit, range, eye, Pos3D(x, y, z));
            // Only cells closed above are in this list, so real walls stay opaque.
            for (Cell* cell : madeOpaque) cell->setTransparent(true);
            // Removes the stamps that rays left on shut neighbours, but keeps those set beforehand
            // on cells the unit occupies. Zero serves as unseen because a current stamp is at
            // least 1.
            for (const auto& [p, before] : saved)
                if (unit.fovGrid.at(p) == stamp && before != stamp) unit.fovGrid.at(p) = 0;
        }
        std::vector<Pos3D> front;
        unit.getCellsInFront(front);
        for (const Pos3D& p : front)
            if (cellMap.inBounds(p)) unit.fovGrid.at(p) = stamp;
        Pos3D lo, hi;
        cellMap.clipBox(eye, range, lo, hi);
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    if (unit.fovGrid.at(x, y, z) != stamp) continue;
                    // Counting covers the same box that clearVision walks later, so additions and
                    // subtractions cancel out.
                    if (counts) ++counts->at(x, y, z);
                    if (explored) explored->at(x, y, z) = 1;
                }
        return updateSpotted && side ? side->updateSpotted(true) : false;
    }

    // ---- Side.

    /// Faction::addMember's full form with the view computed here.
    static void addMemberAloud(Faction& side, Handle<Entity> h) {
        Entity* unit = h.get();
        const bool before = unit && unit->light && unit->light->on;
        side.addMember(h, true);
        if (!unit) return;
        const bool after = unit->light && unit->light->on;
        // The unit's earlier view is not part of this side's counts, so clearing it here would
        // push them too low.
        updateFOV(*unit, false, false);
        if (battleScape) {
            battleScape->updateVision();
            if (before != after) battleScape->flagEntityLightChanged();
        }
    }

    static void changeFaction(Entity& unit, Handle<Faction> to, int aiType) {
        Faction* old = unit.faction.get();
        Faction* next = to.get();
        const std::string kind = next ? std::to_string(next->getKind()) : std::string("none");
        if (!old) {
            logFatal(unit.name + " is not a member of any Faction yet, cannot change (" + kind + ")",
                     "Entity::changeFaction()");
            return;
        }
        if (to == unit.faction) {
            logFatal(unit.name + " is already a member of faction (" + kind + ")", "Entity::changeFaction()");
            return;
        }
        if (!next) {
            logError(unit.name + " cannot join a faction that does not exist", "Entity::changeFaction()");
            return;
        }
        // The old side must lose the view while its stamps are still current. unit.faction is then
        // set before addMemberAloud, because updateFOV takes the counts and the explored map from
        // it.
        clearVision(unit, old->getViewCounts());
        old->removeMember(unit.handle);
        unit.faction = to;
        addMemberAloud(*next, unit.handle);
        if (next->isAIControlled()) {
            // Type 6 keeps an AI the unit already has and makes one only if there is none; other
            // types replace it.
            if (aiType != 6) unit.ai.reset();
            if (!unit.ai) unit.ai = std::make_unique<EntityAI>(unit.handle, aiType, false);
        } else {
            unit.ai.reset();
        }
    }

    // ---- Light.

    static void traceRay(Matrix3D<int32_t>& marks, int stamp, const Pos3D& from, const Pos3D& to, bool fire) {
        StaticLine::init(from, to);
        int previousLevel = from.z;
        for (;;) {
            const Pos3D cur = StaticLine::pos();
            const Cell* cell = cellAt(cur);
            // Unlike a view ray, a light ray stops without marking the opaque cell it meets, so
            // that cell gains nothing from it. A fire's ray treats other burning cells the same
            // way; the source's own cell is exempt, or no fire could shine.
            if (fire && cell && cell->isBurning() && cur != from) return;
            if (!cell || !cell->isTransparent()) return;
            if (cur.z < previousLevel && !floorTransparentAt(Pos3D(cur, 0, 0, 1))) return;
            if (cur.z > previousLevel && !cell->isFloorTransparent()) return;
            marks.at(cur) = stamp;
            if (StaticLine::atEnd()) return;
            previousLevel = cur.z;
            StaticLine::step();
        }
    }

    /// LightSource::cast; a fire is the light of radius 9 and intensity 255 whose rays other fires
    /// stop.
    static void cast(int intensity, int radius, bool on, bool fire, Matrix3D<int32_t>& grid, const Pos3D& p) {
        if (!on) return;
        BattleScape* battle = battleScape;
        if (!battle || !cellMap.inBounds(p) || !fitsMap(grid) || !fitsMap(battle->areaMarks)) return;
        Matrix3D<int32_t>& marks = battle->areaMarks;
        const int stamp = battle->newAreaMark();
        // The source's cell is marked even if it is opaque and the rays stop there at once. With
        // radius 0 the function then ends without adding any light.
        marks.at(p) = stamp;
        if (radius == 0) return;
        Pos3D lo, hi;
        cellMap.clipBox(p, radius, lo, hi);
        const int r2 = radius * radius;
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    const int dx = x - p.x, dy = y - p.y, dz = z - p.z;
                    if (dx * dx + dy * dy + dz * dz <= r2) traceRay(marks, stamp, p, Pos3D(x, y, z), fire);
                }
        const float r2f = static_cast<float>(r2);
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    if (marks.at(x, y, z) != stamp) continue;
                    const int dx = x - p.x, dy = y - p.y, dz = z - p.z;
                    const float d2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
                    if (!(d2 < r2f)) continue;
                    // Light falls with the square of the distance: intensity 200 and radius 5 add
                    // 200 * 16 / 25 = 128 three cells away. The fire form is the same curve with 9
                    // and 255 filled in, but it divides first, so merging the two could shift a
                    // result by float rounding.
                    const float add = fire ? (81.0f - d2) / 81.0f * 255.0f
                                           : static_cast<float>(intensity) * (r2f - d2) / r2f;
                    int32_t& v = grid.at(x, y, z);
                    // The fraction is dropped for each light, so two lights adding 10.7 each to a
                    // dark cell give 20, not 21. The cap comes only in the final light map.
                    v = static_cast<int32_t>(static_cast<float>(v) + add);
                }
    }
    static void castLight(const LightSource& light, Matrix3D<int32_t>& grid, const Pos3D& p) {
        cast(light.intensity, light.radius, light.on, false, grid, p);
    }
    static void castFireLight(BattleScape& battle, const Pos3D& p) {
        cast(255, 9, true, true, battle.fireLight, p);
    }

    /// Entity::castLight with the casts above.
    static void castEntityLight(const Entity& unit, Matrix3D<int32_t>& grid) {
        Pos3D centre;
        unit.getCenter(centre);
        const Item* worn = unit.wornArmor();
        if (worn)
            if (const ArmorState* state = worn->getArmorState(); state && state->light && state->light->on)
                castLight(*state->light, grid, centre);
        const ArmorData* armour = worn && worn->getData() ? worn->getData()->armor : nullptr;
        if (unit.light && !(armour && armour->hidesOwnLight)) castLight(*unit.light, grid, centre);
        if (const Item* held = unit.getHeldItem(SLOT_MANIPULABLE_PRIMARY).get())
            if (const LightSource* l = held->getLight(); l && l->on) castLight(*l, grid, centre);
    }

    static void calculateLightMap(BattleScape& b, bool staticChanged, bool entityChanged, bool fireChanged) {
        static const int ambientByHour[24] = {0,   0,   0,   0,   0,   50,  100, 180, 210, 230, 255, 255,
                                              255, 255, 255, 255, 230, 210, 180, 100, 50,  0,   0,   0};
        if (!staticChanged && !entityChanged && !fireChanged)
            logNotice("No changes indicated, shouldn't need to recalculate map", "BS::calculateLightMap()");
        // A layer created here holds zeros until its own change flag is passed, so a new map size
        // calls for all three flags. Fresh marks are all zero, which lets the stamp restart with
        // them.
        for (Matrix3D<int32_t>* layer :
             {&b.staticLight, &b.entityLight, &b.fireLight, &b.lightMap, &b.areaMarks}) {
            if (fitsMap(*layer)) continue;
            layer->create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
            layer->clear();
            if (layer == &b.areaMarks) b.areaMarkStamp = 0;
        }
        // Leaving here keeps the dirty flags set, so the work remains due.
        if (mapEmpty()) return;
        const int sx = cellMap.getSizeX(), sy = cellMap.getSizeY(), sz = cellMap.getSizeZ();
        if (staticChanged) {
            b.staticLight.clear();
            const int ambient = b.hourOfDay >= 0 && b.hourOfDay < 24 ? ambientByHour[b.hourOfDay] : 0;
            for (int x = 0; x < sx; ++x)
                for (int y = 0; y < sy; ++y)
                    for (int z = 0; z < sz; ++z) {
                        const Cell* cell = cellMap.at(x, y, z).get();
                        const Prop* prop = cell ? cell->getProp().get() : nullptr;
                        if (prop && prop->getLight())
                            castLight(*prop->getLight(), b.staticLight, Pos3D(x, y, z));
                        // A flagged cell gets ambient light only through an opening: a transparent
                        // neighbour on one of its four sides or a transparent floor in the cell
                        // above. Other cells, and slots without a cell, get it in full.
                        bool lit = true;
                        if (cell && cell->isDataLightFlag())
                            lit = (x > 0 && transparentAt(Pos3D(x - 1, y, z))) ||
                                  (x + 1 < sx && transparentAt(Pos3D(x + 1, y, z))) ||
                                  (y > 0 && transparentAt(Pos3D(x, y - 1, z))) ||
                                  (y + 1 < sy && transparentAt(Pos3D(x, y + 1, z))) ||
                                  (z + 1 < sz && floorTransparentAt(Pos3D(x, y, z + 1)));
                        if (lit) b.staticLight.at(x, y, z) += ambient;
                    }
            for (size_t i = 0; i < b.lightItems.size(); ++i) {
                const Item* item = b.lightItems[i].get();
                if (!item || item->getSlot() != groundSlotRecord) {
                    b.lightItems.erase(b.lightItems.begin() + static_cast<std::ptrdiff_t>(i));
                    // Erasing moves the next item into this slot. At index 0 the unsigned
                    // decrement wraps, and the loop's increment brings it back to 0.
                    --i;
                    continue;
                }
                if (item->getLight()) castLight(*item->getLight(), b.staticLight, item->getPos());
            }
            b.staticLightDirty = false;
        }
        if (entityChanged) {
            b.entityLight.clear();
            for (Handle<Faction> h : b.factions)
                if (const Faction* side = h.get())
                    for (Handle<Entity> m : side->getMembers())
                        if (const Entity* unit = m.get()) castEntityLight(*unit, b.entityLight);
            b.entityLightDirty = false;
        }
        if (fireChanged) {
            b.fireLight.clear();
            for (int x = 0; x < sx; ++x)
                for (int y = 0; y < sy; ++y)
                    for (int z = 0; z < sz; ++z) {
                        const Cell* cell = cellMap.at(x, y, z).get();
                        if (cell && cell->isBurning()) castFireLight(b, Pos3D(x, y, z));
                    }
            b.fireLightDirty = false;
        }
        // Layers that were not rebuilt keep their last values, so a change in one kind of light
        // recasts only that kind. A sum of 180 + 60 + 40 = 280 is stored as 255.
        for (int x = 0; x < sx; ++x)
            for (int y = 0; y < sy; ++y)
                for (int z = 0; z < sz; ++z)
                    b.lightMap.at(x, y, z) = std::min(
                        b.staticLight.at(x, y, z) + b.entityLight.at(x, y, z) + b.fireLight.at(x, y, z), 255);
    }

    // ---- Vision.

    static void recomputeVision(BattleScape& b) {
        for (Handle<Faction> h : b.factions)
            if (Faction* side = h.get()) {
                // All members' views enter the counts first and spotting runs once afterwards, so
                // it does not read a half-updated total for the side.
                for (Handle<Entity> m : side->getMembers())
                    if (Entity* unit = m.get()) updateFOV(*unit, true, false);
                side->updateSpotted(true);
            }
        b.sightDirty = false;
    }

    static void refreshLightAndVision(BattleScape& b, bool force) {
        // A refresh put off here leaves the dirty flags set, and a later call does the work.
        if (!force && b.getStateCount() > 0) return;
        // Read before calculateLightMap clears the flags, because a change of light also forces
        // the views to be recast.
        const bool relight = b.staticLightDirty || b.entityLightDirty || b.fireLightDirty;
        if (relight) calculateLightMap(b, b.staticLightDirty, b.entityLightDirty, b.fireLightDirty);
        if (relight || b.sightDirty) recomputeVision(b);
    }

    // ---- Area marks.

    static void markIfVisible(BattleScape& b, const Pos3D& from, const Pos3D& to) {
        StaticLine::init(from, to);
        int previousLevel = from.z;
        for (;;) {
            const Pos3D cur = StaticLine::pos();
            if (cur.z < previousLevel && !floorTransparentAt(Pos3D(cur, 0, 0, 1))) return;
            if (cur.z > previousLevel && !floorTransparentAt(cur)) return;
            // The blocking cell is marked before the walk stops, so an area includes the wall it
            // meets, where a light ray leaves it out. The stamp must still be the one markArea
            // drew.
            b.areaMarks.at(cur) = b.areaMarkStamp;
            if (!transparentAt(cur) || StaticLine::atEnd()) return;
            previousLevel = cur.z;
            StaticLine::step();
        }
    }

    static void markArea(BattleScape& b, int x, int y, int z, int radius, int verticalRadius, int type) {
        // Drawn before the checks, so a call off the map still retires the previous area.
        const int stamp = b.newAreaMark();
        if (!cellMap.inBounds(x, y, z) || !fitsMap(b.areaMarks)) return;
        b.areaMarks.at(x, y, z) = stamp;
        if (radius == 0) return;
        Pos3D lo, hi;
        cellMap.clipBox(Pos3D(x, y, z), radius, radius, verticalRadius, lo, hi);
        for (int cx = lo.x; cx <= hi.x; ++cx)
            for (int cy = lo.y; cy <= hi.y; ++cy)
                for (int cz = lo.z; cz <= hi.z; ++cz) {
                    const int dx = cx - x, dy = cy - y, dz = cz - z;
                    // Height counts in the distance, while verticalRadius cuts the box separately.
                    // With radius 3 and verticalRadius 1, offset (2,2,1) gives 9 and is within;
                    // (3,1,0) gives 10, which type 1 skips and type 2 marks. Type 0 walks a line
                    // to each cell within, type 1 ignores walls, and any other type but 2 marks
                    // the centre alone.
                    const bool within = dx * dx + dy * dy + dz * dz <= radius * radius;
                    if (type == 0 && within)
                        markIfVisible(b, Pos3D(x, y, z), Pos3D(cx, cy, cz));
                    else if ((type == 1 && within) || type == 2)
                        b.areaMarks.at(cx, cy, cz) = stamp;
                }
    }
};
