// What the rest of the game asks of a unit and that is computed rather than stored: shape and
// footprint, fit on the map, looks, sight, costs and inventory lookups. None changes the unit.
#include <algorithm>
#include <cmath>

#include "data/armor_data.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/units/entity.h"

// Works out a unit's shape, sight, look, costs and carried items from its race, worn armour,
// footprint and item list. Race size and height in cells give the geometry, while the occupied
// list gives the levels and is read on the footing that changePos filled it from the lowest level
// up. Sight range, view shape and step sound ask the worn armour first and fall back on the race.
// The slot lookups scan the item list afresh on each call, and the checks on moving items and
// wearing armour are built on them. A unit without a race is treated as one cell wide and of
// height 0.
int Entity::getRaceSize() const {
    return getRace() ? getRace()->size : 1;
}

int Entity::getHeight() const {
    const RaceData* race = getRace();
    if (!race) return 0;
    return kneeling ? race->kneelingHeight : race->standingHeight;
}

// A cell is 9 height units tall and a part of a cell counts as a whole one: 18 gives 2 cells and
// 19 gives 3.
int Entity::getHeightCells() const {
    const int h = getHeight();
    return h % 9 == 0 ? h / 9 : h / 9 + 1;
}

int Entity::getHeightOnLevel(int z) const {
    return z == getTopLevel() ? getHeight() % 9 : 9;
}

// Comparing the first and last entries is enough because the footprint is stored from the lowest
// level to the highest.
bool Entity::isSingleLevel() const {
    return occupied.empty() || occupied.front().z == occupied.back().z;
}

// Without a footprint the unit's bodies give the level, held at 0 or above; with neither, the
// answer is 0.
int Entity::getTopLevel() const {
    if (!occupied.empty()) return occupied.back().z;
    // A body lies on one level.
    return bodyItems.empty() ? 0 : std::max(getOrigin().z, 0);
}

int Entity::getProfile() const {
    return getRace() ? getRace()->profile : 0;
}

// An even size has no middle cell, so the division picks the lower one: size 2 adds 0 and size 3
// adds 1. The height works alike, with 3 cells adding 1 level. Passing base asks for the centre
// the unit would have at another origin.
void Entity::getCenter(Pos3D& out, const Pos3D* base) const {
    const int half = (getRaceSize() - 1) / 2;
    out = Pos3D(base ? *base : getOrigin(), half, half, (getHeightCells() - 1) / 2);
}

Pos3D Entity::getBaseCenter() const {
    const int half = (getRaceSize() - 1) / 2;
    return Pos3D(getOrigin(), half, half, 0);
}

Pos3D Entity::getEyeOffset() const {
    return Pos3D(4, 4, getHeight() % 9);
}

bool Entity::occupies(const Pos3D& p) const {
    return std::find(occupied.begin(), occupied.end(), p) != occupied.end();
}

// Lists the cells of the lowest level and appends them to whatever the caller's list already
// holds.
void Entity::getOccupiedOnLevel(std::vector<Pos3D>& list) const {
    if (occupied.empty()) return;
    const int lowest = occupied.front().z;
    for (const Pos3D& p : occupied)
        if (p.z == lowest) list.push_back(p);
}

Pos3D Entity::getClosestCellTo(const Pos3D& t) const {
    const Pos3D origin = getOrigin();
    const int size = getRaceSize();
    const int first = origin.z, top = getTopLevel();
    if (size == 1 && isSingleLevel()) return origin;
    const bool inColumn =
        t.x >= origin.x && t.x < origin.x + size && t.y >= origin.y && t.y < origin.y + size;
    if (inColumn) return Pos3D(t.x, t.y, t.z <= top ? first : top);
    // Beside the unit the nearest level is the point's own, kept within the unit's levels. A
    // loaded unit's cells need not be in order, so the bounds may cross: lo is tested first, and
    // then a point below lo gets lo and any other gets hi.
    auto within = [](int lo, int v, int hi) { return v < lo ? lo : std::min(v, hi); };
    // Each axis is clamped by itself. For a unit of size 2 at x 4 and y 4, the point (7,5) gives x
    // 5 and y 5.
    return Pos3D(within(origin.x, t.x, origin.x + size - 1), within(origin.y, t.y, origin.y + size - 1),
                 within(first, t.z, top));
}

// Measures the longest axis from the nearest cell, so diagonals and the levels just above and
// below count as adjacent. A distance of 0 does not.
bool Entity::isAdjacentToPoint(const Pos3D& p) const {
    const Pos3D c = getClosestCellTo(p);
    const int d = std::max({std::abs(c.x - p.x), std::abs(c.y - p.y), std::abs(c.z - p.z)});
    return d == 1;
}

// Tests a box one cell wider than the unit on each side but no taller. For size 2 at x 4 it
// accepts x from 3 to 6, and the unit's own cells pass too.
bool Entity::isAdjacentTo(const Pos3D& p) const {
    const Pos3D origin = getOrigin();
    const int size = getRaceSize();
    return p.z >= origin.z && p.z <= getTopLevel() && p.x >= origin.x - 1 && p.x <= origin.x + size &&
           p.y >= origin.y - 1 && p.y <= origin.y + size;
}

// A straight facing yields one side of the unit on each of its levels. A diagonal facing yields
// the two sides that meet there plus the corner between them: 2 + 2 + 1 = 5 cells a level for size
// 2, less those off the map.
void Entity::getCellsInFront(std::vector<Pos3D>& list) const {
    const Pos3D origin = getOrigin();
    const int s = getRaceSize(), x0 = origin.x, y0 = origin.y;
    const int first = origin.z, top = getTopLevel();
    // Cells off the map's x or y range are left out: a side beyond the edge, or a corner.
    auto side = [&](int x, int y, int dx, int dy, int n) {
        for (int z = first; z <= top; ++z)
            for (int i = 0; i < n; ++i) {
                const int cx = x + dx * i, cy = y + dy * i;
                if (cx < 0 || cx >= cellMap.getSizeX() || cy < 0 || cy >= cellMap.getSizeY()) continue;
                list.push_back(Pos3D(cx, cy, z));
            }
    };
    auto north = [&] { side(x0, y0 - 1, 1, 0, s); };
    auto south = [&] { side(x0, y0 + s, 1, 0, s); };
    auto west = [&] { side(x0 - 1, y0, 0, 1, s); };
    auto east = [&] { side(x0 + s, y0, 0, 1, s); };
    switch (facing) {
        case 0:
            north();
            break;
        case 1:
            // The corner belongs to neither side, so it is added as a run of length 1 with no
            // step.
            north(), east(), side(x0 + s, y0 - 1, 0, 0, 1);
            break;
        case 2:
            east();
            break;
        case 3:
            south(), east(), side(x0 + s, y0 + s, 0, 0, 1);
            break;
        case 4:
            south();
            break;
        case 5:
            south(), west(), side(x0 - 1, y0 + s, 0, 0, 1);
            break;
        case 6:
            west();
            break;
        case 7:
            north(), west(), side(x0 - 1, y0 - 1, 0, 0, 1);
            break;
        default:
            break;
    }
}

// Compares level ranges. A unit of size 1 is judged by its lowest level alone, with this unit
// considered before the other; two larger units need one level in common.
bool Entity::sharesLevelWith(Handle<Entity> otherHandle) const {
    const Entity* other = otherHandle.get();
    if (!other) return false;
    const int first = getOrigin().z, top = getTopLevel();
    const int otherFirst = other->getOrigin().z, otherTop = other->getTopLevel();
    if (getRaceSize() == 1) return first >= otherFirst && first <= otherTop;
    if (other->getRaceSize() == 1) return otherFirst >= first && otherFirst <= top;
    for (int z = first; z <= top; ++z)
        if (z >= otherFirst && z <= otherTop) return true;
    return false;
}

// For units above size 1 the far corner must lie on the map as well: on a map 50 cells wide, size
// 2 fits at x 48 (49 < 50) but not at 49. A unit of size 1 has just its origin cell tested.
bool Entity::fitsInMap(const Pos3D& p) const {
    const int size = getRaceSize();
    if (size == 1) return cellMap.inBounds(p);
    return cellMap.inBounds(p) && p.x + size - 1 < cellMap.getSizeX() &&
           p.y + size - 1 < cellMap.getSizeY() && p.z + getHeightCells() - 1 < cellMap.getSizeZ();
}

// Facing runs from 0 to 7, so each set of directional glyphs takes 8 codes: a standing unit
// without armour uses 158 to 165, and a kneeling one 166 to 173.
int Entity::getGlyphAt(const Pos2D& p) const {
    const int size = getRaceSize();
    const Pos3D origin = getOrigin();
    if (size == 1) {
        const bool armoured = wornArmor() != nullptr;
        if (kneeling) return (armoured ? 182 : 166) + facing;
        return (armoured ? 174 : 158) + facing;
    }
    if (size == 2) {
        auto at = [&](size_t i) {
            return i < occupied.size() && occupied[i].x == p.x && occupied[i].y == p.y;
        };
        // The index is the order in which changePos stores the lowest level, so entry 1 is the
        // cell one step along y and entry 2 the one along x.
        if (at(0)) return 190 + facing;
        if (at(1)) return 206 + facing;
        if (at(2)) return 198 + facing;
        return 214 + facing;
    }
    const Pos3D last = occupied.empty() ? origin : occupied.back();
    const int x0 = origin.x, y0 = origin.y, x2 = last.x, y2 = last.y;
    // Corners must be tested before edges, since a corner also matches both of its edges. What is
    // left is the inside, the one part here that shows the facing.
    if (p.x == x0 && p.y == y0) return 230;
    if (p.x == x2 && p.y == y0) return 232;
    if (p.x == x0 && p.y == y2) return 236;
    if (p.x == x2 && p.y == y2) return 238;
    if (p.y == y0) return 231;
    if (p.y == y2) return 237;
    if (p.x == x0) return 233;
    if (p.x == x2) return 235;
    return 222 + facing;
}

XColor Entity::getColor() const {
    if (fireLevel == 0) return getDataColor();
    const Pos3D origin = getOrigin();
    const float noise = std::fabs(flickerNoise(Pos2D(origin.x, origin.y)));
    // Fire tints the unit more as it grows: level 3 gives 0.45 and level 9 would give 1.05, which
    // is capped at 1. The noise then scales that share, so the colour flickers.
    const float t = std::min(1.0f, 0.1f * static_cast<float>(fireLevel) + 0.15f) * noise;
    return colorLerp(getDataColor(), colorPalette[5], t);
}

// The race's range is returned as it stands unless the armour modifies it. With a modifier the
// result is bounded by 1 and kMaxArmouredViewRange, and those bounds still apply when no modStat
// hook is set.
int Entity::getViewRange() const {
    const RaceData* race = getRace();
    const int base = race ? race->viewRange : 0;
    const Item* worn = wornArmor();
    const ArmorData* armour = worn ? worn->getData()->armor : nullptr;
    if (!armour || armour->viewRangeModValue == 0.0f) return base;
    if (!battleHooks.modStat) return std::clamp(base, 1, kMaxArmouredViewRange);
    return battleHooks.modStat(base, armour->viewRangeModOperator, armour->viewRangeModValue, 1,
                               kMaxArmouredViewRange);
}

int Entity::getFOVShape() const {
    const Item* worn = wornArmor();
    const ArmorData* armour = worn ? worn->getData()->armor : nullptr;
    // FOV_SHAPE_TYPE_COUNT marks armour that sets no shape of its own.
    if (armour && armour->fovShape != FOV_SHAPE_TYPE_COUNT) return armour->fovShape;
    return getRace() ? getRace()->fovShape : FOV_SHAPE_TYPE_COUNT;
}

bool Entity::canSeeInLight(int lightLevel) const {
    return getRace() && lightLevel >= getRace()->minLightToSee;
}

// One visible cell is enough to see the whole unit. The cell must be in the field of view and
// bright enough for this unit's race.
bool Entity::canSee(Handle<Entity> otherHandle) const {
    const Entity* other = otherHandle.get();
    if (!other) return false;
    for (const Pos3D& c : other->occupied) {
        if (!isPosInFOV(c)) continue;
        const Matrix3D<int32_t>* lights = battleScape ? &battleScape->getLightMap() : nullptr;
        // Without a light map, or outside it, a cell counts as dark. Level 255 is seen whatever
        // the race needs.
        const int level = lights && lights->inBounds(c) ? lights->at(c) : 0;
        if (level == 255 || canSeeInLight(level)) return true;
    }
    return false;
}

bool Entity::factionCanSeeAt(int x, int y, int z) const {
    const Faction* side = faction.get();
    return side && side->canSee(x, y, z);
}

bool Entity::factionSpotted(Handle<Entity> other) const {
    const Faction* side = faction.get();
    return side && side->isSpottedNew(other);
}

// An alliance value of 0 is the hostile one; without a battle nobody counts as hostile.
bool Entity::isHostileTo(Handle<Faction> other) const {
    return battleScape && battleScape->getAlliance(faction, other) == 0;
}

bool Entity::hasLight() const {
    if (light && light->on) return true;
    if (const Item* worn = wornArmor())
        if (const ArmorState* state = worn->getArmorState(); state && state->light && state->light->on)
            return true;
    for (Handle<Item> h : items) {
        const Item* item = h.get();
        if (item && item->getSlot() && item->getSlot()->manipulable == SLOT_MANIPULABLE_PRIMARY) {
            const LightSource* held = item->getLight();
            // The first item found in the primary slot settles the answer, so lights elsewhere in
            // the inventory do not count.
            return held && held->on;
        }
    }
    return false;
}

// Adds up all five sides before dividing, so strong sides weigh more than weak ones. A base total
// of 120 with 90 left gives 75.
int Entity::getArmorPercent() const {
    const std::array<int, 5>& base = getBaseArmorValues();
    const std::array<int32_t, 5>& current = getArmorValues();
    int baseSum = 0, currentSum = 0;
    for (size_t i = 0; i < base.size(); ++i) baseSum += base[i], currentSum += current[i];
    // Nothing to wear down: no share of it is left either.
    return baseSum == 0 ? 0 : currentSum * 100 / baseSum;
}

// Asks the armour, then the race, then the ground. Silence at the armour or race step ends the
// search with no sound instead of passing it on.
const SoundData* Entity::getStepSound() const {
    if (const Item* worn = wornArmor())
        if (const ArmorData* armour = worn->getData()->armor) {
            if (armour->silent) return nullptr;
            if (armour->footstep) return armour->footstep;
        }
    if (const RaceData* race = getRace()) {
        if (race->silent) return nullptr;
        if (race->footstep) return race->footstep;
    }
    return getGroundStepSound();
}

int Entity::getAttribPercent(int a) const {
    // The attributes with a current and a maximum value must stay together in the enumeration
    // between ATTRIB_TU and ATTRIB_HP, since this range test relies on it.
    if (a < ATTRIB_TU || a > ATTRIB_HP) {
        logFatal("called for attribType with no cur/max pair", "Entity::getAttribPercent()");
        return 0;
    }
    const Attribute& attribute = attributes[static_cast<size_t>(a)];
    // A maximum of 0 leaves no share to report.
    return attribute.max == 0 ? 0 : attribute.current * 100 / attribute.max;
}

// Each step of the exponent halves the cost, and fractions are dropped: a time cost of 10 gives 5
// at exponent 1 and 2 at exponent 2. An exponent of 0 leaves it unchanged.
int Entity::getStaminaCost(int tuCost) const {
    const int exponent = data ? data->staminaExponent : 0;
    return static_cast<int>(static_cast<double>(tuCost) / std::pow(2.0, exponent));
}

// The item is left out of the sum and then added with its weight in the target slot, so it is not
// counted twice and need not be carried yet. Moving it to the ground, or to no slot, adds nothing.
int Entity::getCarriedWeightAfterMove(const Item* item, const InvSlotData* target) const {
    int sum = 0;
    for (Handle<Item> h : items)
        if (const Item* carried = h.get(); carried && carried != item) sum += carried->getWeight();
    if (item && target && target != groundSlotRecord) sum += item->getWeightIn(target);
    return sum;
}

const InvSlotData* Entity::findSlotByName(const std::string& tag) const {
    for (const InvSlotData* slot : inventorySlots)
        if (slot->tag == tag) return slot;
    return nullptr;
}

const InvSlotData* Entity::getManipulableSlot(int type) const {
    for (const InvSlotData* slot : inventorySlots)
        if (slot->manipulable == type) return slot;
    return nullptr;
}

const InvSlotData* Entity::getFreeSlotOfType(int useType) const {
    for (const InvSlotData* slot : inventorySlots)
        if (slot->useType == useType && getItemInSlot(slot).isNull()) return slot;
    return nullptr;
}

// A slot is free when no carried item names it as its slot; the slots themselves store no contents
// here.
int Entity::countFreeSlotsOfType(int useType) const {
    return static_cast<int>(std::count_if(
        inventorySlots.begin(), inventorySlots.end(),
        [&](const InvSlotData* slot) { return slot->useType == useType && getItemInSlot(slot).isNull(); }));
}

// Handles that no longer resolve are skipped. A null slot would match a carried item that has no
// slot, so pass a real one.
Handle<Item> Entity::getItemInSlot(const InvSlotData* slot) const {
    for (Handle<Item> h : items)
        if (const Item* item = h.get(); item && item->getSlot() == slot) return h;
    return Handle<Item>();
}

// Matches by the slot's manipulable type, so the caller needs no slot record; the first match in
// list order is returned.
Handle<Item> Entity::getHeldItem(int manipulableType) const {
    for (Handle<Item> h : items)
        if (const Item* item = h.get();
            item && item->getSlot() && item->getSlot()->manipulable == manipulableType)
            return h;
    return Handle<Item>();
}

int Entity::countItemsInSlot(const InvSlotData* slot) const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [&](Handle<Item> h) {
        const Item* item = h.get();
        return item && item->getSlot() == slot;
    }));
}

// Adds up item sizes, not weights, for comparison with a slot's capacity.
int Entity::getSlotLoad(const InvSlotData* slot) const {
    int load = 0;
    for (Handle<Item> h : items)
        if (const Item* item = h.get(); item && item->getSlot() == slot) load += item->getSize();
    return load;
}
