// The numbers of a unit's saved form against what play can bring them to: its attributes by its
// data and the caps the abilities keep, the levels that grow without a cap by the bounds of
// world/saved_numbers.h. A number outside refuses the record, naming the field.

#include <algorithm>
#include <cstdint>
#include <string>

#include "data/body_data.h"
#include "data/entity_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/savestream.h"
#include "world/ai/entity_panic.h"
#include "world/saved_numbers.h"
#include "world/units/entity.h"

namespace {

/// The highest current value the abilities give each attribute (the caps of their MOD effects);
/// time units and stamina have none (an ability adds them past the maximum).
constexpr int64_t kCurrentCaps[ATTRIB_TYPE_COUNT] = {
    kMaxSavedLevel, kMaxSavedLevel, 999, 999, 100, 100, 999, 999, 999, 999, 999, 999};
/// The highest maximum the abilities give time units, stamina and health; 0 for the
/// attributes whose maximum only the unit's data sets.
constexpr int64_t kMaximumCaps[ATTRIB_TYPE_COUNT] = {999, 999, 999, 0, 0, 0, 0, 0, 0, 0, 0, 0};

/// The lowest current value the abilities' MOD effects leave each attribute at, and the lowest
/// maximum they leave time units, stamina and health at (-1: they change none). A value already
/// below it they keep lowering.
constexpr int64_t kCurrentFloors[ATTRIB_TYPE_COUNT] = {0, 0, -1, 1, 0, 1, 1, 1, 1, 0, 0, 1};
constexpr int64_t kMaximumFloors[ATTRIB_TYPE_COUNT] = {10, 10, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

/// The top a value reaches under a cap: the cap while the data stays below it; past it the
/// abilities keep raising what is already beyond (a level without a ceiling then).
int64_t underCap(int64_t dataTop, int64_t cap) {
    return dataTop <= cap ? cap : std::max<int64_t>(kMaxSavedLevel, dataTop);
}

/// The bottom a value reaches over a floor: 0, or the data's own bottom below it, while the data
/// stays at or above the floor; below it the abilities keep lowering what is already beneath (a
/// level without a floor then).
int64_t overFloor(int64_t dataBottom, int64_t floor) {
    return floor == -1 || dataBottom >= floor ? std::min<int64_t>(0, dataBottom)
                                              : std::min<int64_t>(-kMaxSavedLevel, dataBottom);
}

struct AttributeBounds {
    int64_t bottom, initialTop, maximumTop, currentTop;
    int64_t maximumBottom, currentBottom;
};

/// Psi skill of a human is rolled up to five times its data's maximum.
AttributeBounds attributeBounds(const EntityData& data, int a) {
    const bool human = data.race && data.race->tag == "Human";
    const int64_t k = a == ATTRIB_PK && human ? 5 : 1;
    const IntRange& range = data.attributes[static_cast<size_t>(a)];
    const int64_t low = k * range.min, high = std::max<int64_t>(0, k * range.max);
    const int64_t bottom = std::min<int64_t>(0, low);
    AttributeBounds b{
        bottom, high, high, high, overFloor(low, kMaximumFloors[a]), overFloor(low, kCurrentFloors[a])};
    if (kMaximumCaps[a] != 0) b.maximumTop = underCap(high, kMaximumCaps[a]);
    b.currentTop = underCap(high, kCurrentCaps[a]);
    // A painkiller taken once the health it eased has come back lowers morale with no floor
    // (below 0 the abilities' morale losses go on lowering it); a stamina that drains each turn
    // has none either.
    if (a == ATTRIB_MO || (a == ATTRIB_EN && data.staminaRecovery < 0))
        b.currentBottom = std::min<int64_t>(-kMaxSavedLevel, bottom);
    // A berserk unit gets five quarters of its maximum time units.
    if (a == ATTRIB_TU || a == ATTRIB_EN)
        b.currentTop = std::max(b.currentTop, b.maximumTop + b.maximumTop / 4);
    return b;
}

}  // namespace

bool Entity::savedNumbersFit(std::istream& in) const {
    // A record the data lack was read as another one: the load fails on the missing record.
    if (!missingDataObjects.empty()) return true;
    for (int a = 0; a < ATTRIB_TYPE_COUNT; ++a) {
        const Attribute& attribute = attributes[static_cast<size_t>(a)];
        const AttributeBounds b = attributeBounds(*data, a);
        const std::string name = attribTypeShortNames[a];
        if (!savedNumberWithin(in, name + " initial", attribute.initial, b.bottom, b.initialTop) ||
            !savedNumberWithin(in, name + " maximum", attribute.max, b.maximumBottom, b.maximumTop))
            return false;
        // Health and morale never pass their maximum.
        const bool capped = a == ATTRIB_HP || a == ATTRIB_MO;
        const int64_t top = capped ? std::max<int64_t>(0, attribute.max) : b.currentTop;
        if (!savedNumberWithin(in, name + " current", attribute.current, b.currentBottom, top)) return false;
    }
    const AttributeBounds tu = attributeBounds(*data, ATTRIB_TU);
    const int64_t regen = data->staminaRecovery;
    const int64_t regenTop = regen != 0 ? regen : std::max<int64_t>(0, data->attributes[ATTRIB_TU].max) / 3;
    if (!savedNumberWithin(in, "stamina regained a turn", staminaRegen, std::min<int64_t>(0, regen),
                           regenTop) ||
        !savedNumberWithin(in, "reserved time units", reservedTU, 0, tu.currentTop) ||
        !savedNumberWithin(in, "painkillers", painkillers, 0, attributeBounds(*data, ATTRIB_HP).maximumTop) ||
        !savedNumberWithin(in, "stun", stun, 0, kMaxSavedLevel) ||
        !savedNumberWithin(in, "fire level", fireLevel, 0, kMaxSavedLevel) ||
        !savedNumberWithin(in, "motion", motion, 0, kMaxSavedLevel) ||
        !savedNumberWithin(in, "panic", panicType, PANIC_NONE, PANIC_BERSERK) ||
        !savedNumberWithin(in, "turns on its side", turnsInFaction, 0, kMaxSavedRound))
        return false;
    for (size_t i = 0; i < wounds.size(); ++i)
        if (!savedNumberWithin(in, "wounds of " + bodyParts[i]->tag, wounds[i], 0, kMaxSavedWounds))
            return false;
    for (size_t s = 0; s < naturalArmor.size(); ++s) {
        const int64_t base = data->naturalArmor[s];
        if (!savedNumberWithin(in, std::string(kArmourSideNames[s]) + " natural armour", naturalArmor[s],
                               std::min<int64_t>(0, base), std::max<int64_t>(0, base)))
            return false;
    }
    const int64_t raceView = data->race ? data->race->viewRange : 0;
    if (!savedNumberWithin(in, "view range", viewRange, 0,
                           std::max<int64_t>(kMaxArmouredViewRange, raceView)) ||
        !savedNumberWithin(in, "view stamp", fovStamp, 1, kMaxFOVStamp))
        return false;
    // A view grid holds the stamps of views already cast: none past the unit's stamp.
    return savedCellsWithin(in, "view stamp", fovGrid, 0, fovStamp);
}
