/*
 * Holds one cell of the battle map: its type record, prop, occupant, items, fire, smoke, blood and
 * sounds. Questions about movement, blocking and looks are answered by combining the type record
 * with the prop, and a cell without a record gives neutral answers. Changes of type or prop end in
 * refreshLightBlocking, which keeps the transparency, the sight map and the drawn movement reach
 * in step. The stream constructor and serialize form a pair and must agree field by field.
 */
#include "world/terrain/cell.h"

#include <algorithm>
#include <cmath>

#include "data/cell_data.h"
#include "data/dataset.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/movement/movement_range.h"
#include "world/scorekeeper.h"
#include "world/sight/sight_map.h"
#include "world/terrain/support_links.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

/// The score counting every change of a cell's type.
constexpr int kScoreTerrainChanged = 69;
/// Most items or ambient sounds one cell may name: one per object a manager can hold.
constexpr uint32_t kMaxCellEntries = kMaxManagerSlots;
/// The loudest an ambient sound is heard in a cell (percent).
constexpr int32_t kMaxAmbientVolume = 100;

// The pointer is set only once the id has been checked, so a refused id leaves it as it was. An id
// inside the range can still be refused, since the compendium may have empty slots.
bool readBlood(std::istream& in, const RaceData*& blood) {
    int32_t id;
    if (!readBinary(in, id)) return failRead(in);
    if (id == -1) {
        blood = nullptr;
        return true;
    }
    if (id < 0 || static_cast<size_t>(id) >= raceCompendium.size() ||
        !raceCompendium[static_cast<size_t>(id)])
        return refuseSaved(in, "blood of race " + intToString(id) + ", must be -1 (none) or one of the " +
                                   std::to_string(raceCompendium.size()) + " races");
    blood = raceCompendium[static_cast<size_t>(id)].get();
    return true;
}

// The entry order, source, sound id, volume, is the one readAmbientSounds expects.
void writeAmbientSounds(std::ostream& out, const std::vector<std::unique_ptr<AmbientSoundEntry>>& list) {
    writeLE32(out, static_cast<uint32_t>(list.size()));
    for (const auto& e : list) {
        e->source.serialize(out);
        const int id = e->sound && battleHooks.soundId ? battleHooks.soundId(*e->sound) : -1;
        writeBinary(out, static_cast<int32_t>(id));
        writeBinary(out, e->volume);
    }
}

/// An id that names no sound, or a volume outside 0..100, fails the load: the sound system would
/// play through it.
bool readAmbientSounds(std::istream& in, std::vector<std::unique_ptr<AmbientSoundEntry>>& list) {
    uint32_t count;
    if (!readLE32(in, count)) return failRead(in);
    if (count > kMaxCellEntries)
        return refuseSaved(
            in, std::to_string(count) + " ambient sounds, at most " + std::to_string(kMaxCellEntries));
    // Entries are gathered aside and moved over at the end, so a failure halfway leaves the
    // caller's list untouched.
    std::vector<std::unique_ptr<AmbientSoundEntry>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<AmbientSoundEntry>();
        int32_t id;
        if (!entry->source.unserialize(in) || !readBinary(in, id) || !readBinary(in, entry->volume))
            return failRead(in);
        // A volume is a percentage: a larger one would overflow the sums and the mixer's scaling.
        if (entry->volume < 0 || entry->volume > kMaxAmbientVolume)
            return refuseSaved(in, "ambient sound volume " + intToString(entry->volume) + ", must be 0 to " +
                                       intToString(kMaxAmbientVolume));
        entry->sound = battleHooks.soundById ? battleHooks.soundById(id) : nullptr;
        if (!entry->sound) return refuseSaved(in, "ambient sound " + intToString(id) + ", which no sound is");
        read.push_back(std::move(entry));
    }
    list = std::move(read);
    return true;
}

}  // namespace

Cell::Cell(const CellData* d) : data(d) {
    // A new cell means a map being built: the sight copy reads it all again.
    sightMap.markAll();
    // Without a record nothing more is copied and no traits are built.
    if (!data) return;
    ascii = data->ascii;
    sideAscii = data->sideAscii;
    passable = data->passable;
    transparent = data->transparent;
    initTraits();
}

// Reads the fields in the order serialize writes them. The chain of && stops at the first failure,
// so no later field is read from a misplaced position, and the range checks run only after
// everything has been read.
Cell::Cell(std::istream& in) {
    sightMap.markAll();
    const bool named = readCompendiumRef(in, data, cellCompendium);
    if (named && !data) refuseSaved(in, "no cell record");
    // The name is the record's, with ", sloped" after it on a slope.
    const bool read =
        named && data && readBinary(in, ascii) && readBinary(in, sideAscii) && readString(in, name) &&
        readBinary(in, pos) && readBinary(in, passable) && readBinary(in, transparent) &&
        readBinary(in, linkedCount) && readBinary(in, linkedFromBelow) && readSupportLinks(in, links) &&
        prop.unserialize(in) && readBlood(in, blood) && readBinary(in, fireLevel) &&
        readBinary(in, smokeLevel) && entity.unserialize(in) && readVector(in, items, kMaxCellEntries) &&
        readObjectVector(in, traits, kMaxSavedTraits) && readAmbientSounds(in, ambientSounds) &&
        savedGlyphAndLevelsFit(in, ascii, sideAscii, linkedCount, fireLevel) &&
        savedNumberWithin(in, "smoke", smokeLevel, 0, kMaxSmokeLevel) &&
        savedTextAsWritten(in, "name", name, DataTexts::CellNames);
    if (read) return;
    // Nothing of a damaged form survives: the battle drops the cell.
    failRead(in);
    data = nullptr;
    name.clear();
    links.clear();
    prop = Handle<Prop>();
    blood = nullptr;
    entity = Handle<Entity>();
    items.clear();
    traits.clear();
    ambientSounds.clear();
}

Cell::~Cell() = default;

// The order and width of these writes are the save format: a field added or moved here needs the
// same change in the stream constructor. Blood is saved as its race id, with -1 for none.
// pathBlocked is not written.
void Cell::serialize(std::ostream& out) const {
    writeCompendiumRef(out, data);
    writeBinary(out, ascii);
    writeBinary(out, sideAscii);
    writeString(out, name);
    writeBinary(out, pos);
    writeBinary(out, passable);
    writeBinary(out, transparent);
    writeBinary(out, linkedCount);
    writeBinary(out, linkedFromBelow);
    writeSupportLinks(out, links);
    prop.serialize(out);
    writeBinary(out, static_cast<int32_t>(blood ? blood->id : -1));
    writeBinary(out, fireLevel);
    writeBinary(out, smokeLevel);
    entity.serialize(out);
    writeVector(out, items);
    writeObjectVector(out, traits);
    writeAmbientSounds(out, ambientSounds);
}

// A cell without a record passes no material and an empty trait list.
void Cell::initTraits() {
    buildTraits(traits, data ? data->material : nullptr, data ? data->traits : std::vector<Trait>());
}

// Turns the cell into another type in place, keeping its prop, occupant and items. An id outside
// the compendium is logged and changes nothing.
void Cell::changeType(int typeId) {
    if (typeId < 0 || static_cast<size_t>(typeId) >= cellCompendium.size()) {
        logError("No cell type " + std::to_string(typeId) + " for the cell at " + toString(pos),
                 "Cell::changeType()");
        return;
    }
    // The record has to be replaced first: refreshLightBlocking, isEmpty and initTraits below all
    // read it.
    data = cellCompendium[static_cast<size_t>(typeId)].get();
    sightMap.markCell(pos);
    ascii = data->ascii;
    sideAscii = data->sideAscii;
    // With its own name cleared, getName falls back to the new record's name.
    name.clear();
    passable = data->passable;
    // The transparency is worked out rather than copied from the record, because an opaque prop
    // still standing here keeps the cell opaque.
    refreshLightBlocking();
    blood = nullptr;
    if (isEmpty()) extinguish();
    initTraits();
    if (battleScape) battleScape->setOrientedAsciiCell(pos.x, pos.y, pos.z);
    scorekeeper.addScore(kScoreTerrainChanged, 1, "");
}

// Compares record pointers, so only the one shared empty record counts, not another type that
// looks like it.
bool Cell::isEmpty() const {
    return data && data == emptyCellRecord;
}

bool Cell::isEarth() const {
    return data && data == earthCellRecord;
}

int Cell::getDataId() const {
    return data ? data->id : -1;
}

std::string Cell::getTag() const {
    return data ? data->tag : std::string();
}

std::string Cell::getDataName() const {
    return data ? data->name : std::string();
}

std::string Cell::getName() const {
    return name.empty() ? getDataName() : name;
}

int Cell::getDataValue() const {
    return data ? data->mapKey : 0;
}

XColor Cell::getDataColors() const {
    return data ? data->color : XColor();
}

const MaterialData* Cell::getMaterial() const {
    return data ? data->material : nullptr;
}

bool Cell::isDataFlagA() const {
    return data && data->blocksUpperBody;
}

bool Cell::isFloorTransparent() const {
    return data && data->floorTransparent;
}

int Cell::getZMoveType() const {
    return data ? data->zMove : ZMOVE_NONE;
}

bool Cell::isVertType() const {
    return getZMoveType() == ZMOVE_VERT;
}

bool Cell::isDataLightFlag() const {
    return data && data->shaded;
}

int Cell::getDataValueB() const {
    return data ? data->integrity : 0;
}

// A cell holds one prop at most: if one is present the call is refused and the old one stays. A
// handle that no longer resolves does not count as present, so its slot can be filled.
void Cell::setProp(Handle<Prop> p) {
    if (const Prop* present = prop.get()) {
        const Prop* added = p.get();
        logFatal("Cannot add Prop \"" + (added ? added->getName() : std::string()) + "\" to \"" + getName() +
                     "\", which already has \"" + present->getName() + "\"",
                 "Cell::setProp()");
        return;
    }
    prop = p;
    refreshLightBlocking();
}

// Only empties the slot; the prop itself stays in propManager. Use removeProp to take the prop out
// of the manager too.
void Cell::clearProp() {
    prop = Handle<Prop>();
    refreshLightBlocking();
}

void Cell::removeProp() {
    if (Prop* p = prop.get()) {
        // The view updates, special abilities and ambient sound are handled before the manager
        // removes the prop, because they are given its pointer.
        p->requestViewUpdates();
        if (battleScape) battleScape->checkRemoveSAProp(p);
        if (battleHooks.ambientRemoveSound) battleHooks.ambientRemoveSound(p);
        propManager.remove(prop, true);
    }
    prop = Handle<Prop>();
    refreshLightBlocking();
}

void Cell::refreshLightBlocking() {
    // Every change of the cell's type, prop or door passes here: the drawn reach is stale.
    dijkstraEntityMovementData::invalidate();
    const Prop* p = prop.get();
    // An opaque prop wins over any type. With no prop or a transparent one the type decides, and a
    // cell without a record is opaque.
    const bool now = p && !p->isTransparent() ? false : data && data->transparent;
    // Called whenever the prop slot or the prop's looks change, which sight reads too.
    sightMap.markCell(pos);
    // The reach and the sight mark above are renewed even when the transparency stays the same,
    // since another prop may differ in passability or in what it takes from a view ray. Only the
    // light flags below depend on a real flip.
    if (now == transparent) return;
    transparent = now;
    if (!battleScape) return;
    battleScape->flagStaticLightChanged();
    battleScape->flagEntityLightChanged();
}

bool Cell::hasVisibleProp() const {
    const Prop* p = prop.get();
    return p && !p->isHiddenInView();
}

// Stricter than hasVisibleProp: the prop must also report itself present.
bool Cell::hasProp() const {
    const Prop* p = prop.get();
    return p && p->isPresent() && !p->isHiddenInView();
}

bool Cell::hasDoor() const {
    const Prop* p = prop.get();
    return p && p->isDoor();
}

bool Cell::hasOpenDoor() const {
    const Prop* p = prop.get();
    return p && p->isOpenDoor();
}

bool Cell::hasClosedDoor() const {
    const Prop* p = prop.get();
    return p && p->isClosedDoor();
}

bool Cell::hasDoorFlag2Prop() const {
    const Prop* p = prop.get();
    return p && p->hasDoorFlag2();
}

int Cell::getDoorOpenCost() const {
    const Prop* p = prop.get();
    return p ? p->getDoorValue() : 0;
}

// Either the type or the prop is enough to block. The floor variants ask the type alone, so a prop
// never closes the way through a floor.
bool Cell::blocksProjectiles() const {
    const Prop* p = prop.get();
    return (data && data->blocksProjectiles) || (p && p->blocksProjectiles());
}

bool Cell::floorBlocksProjectiles() const {
    return data && data->floorBlocksProjectiles;
}

bool Cell::blocksExplosions() const {
    const Prop* p = prop.get();
    return (data && data->blocksExplosions) || (p && p->blocksExplosions());
}

bool Cell::floorBlocksExplosions() const {
    return data && data->floorBlocksExplosions;
}

bool Cell::blocksGas() const {
    const Prop* p = prop.get();
    return (data && data->blocksSmoke) || (p && p->blocksThird());
}

// A threshold of -1 marks a type that cannot be smashed. Strength equal to the threshold is
// enough: 50 against 50 succeeds.
bool Cell::canSmash(const PassingUnit& unit) const {
    return data && unit.smashing && data->smashThreshold != -1 && unit.strength >= data->smashThreshold;
}

bool Cell::isPassableWithProp() const {
    const Prop* p = prop.get();
    if (p && !p->isPassable()) return false;
    return passable;
}

// Looks at the type's flag alone; the prop and the passable flag play no part here.
bool Cell::blocksEntity(const PassingUnit& unit) const {
    if (!isDataFlagA()) return false;
    return !canSmash(unit);
}

// Looks the unit up on each call. Code that tests many cells for one unit can call passingUnitOf
// once and use the other overload.
bool Cell::blocksEntity(Handle<Entity> unit) const {
    return blocksEntity(passingUnitOf(unit));
}

// A blocked path or a prop that stops the unit rules the cell out first. Smashing makes up only
// for an impassable type, never for the prop, which judges the unit by its own rule.
bool Cell::isPassableFor(const PassingUnit& unit) const {
    if (pathBlocked) return false;
    const Prop* p = prop.get();
    if (p && !p->isPassableFor(unit)) return false;
    if (passable) return true;
    return canSmash(unit);
}

bool Cell::isPassableFor(Handle<Entity> unit) const {
    return isPassableFor(passingUnitOf(unit));
}

// The unit's own presence does not count against it, so the cells it already stands on are free
// for it.
bool Cell::isFreeFor(Handle<Entity> unit) const {
    return (!entity.get() || entity == unit) && isPassableFor(unit);
}

// Asks for no particular unit, so smashing does not help here and pathBlocked is not looked at.
bool Cell::isFreeSpot(bool allowEmpty) const {
    return (!isEmpty() || allowEmpty) && !entity.get() && isPassableWithProp();
}

// Meant for cells the unit can enter: it gives a cost even where isPassableFor would say no.
int Cell::getMoveCostFor(const PassingUnit& unit) const {
    if (!data) return 0;
    const Prop* p = prop.get();
    const int cost = data->moveCost;
    const int propCost = p ? p->getMoveCostFor(unit) : 0;
    if (passable || hasClosedDoor()) return cost + propCost;
    // Smashing through adds 15, less one for each full 10 points of strength above the threshold,
    // and never drops below the plain cost. With cost 10, strength 50 and threshold 20 the result
    // is 10 + 15 - 3 = 22; with strength 220 it would be 5, so 10 is kept. The prop's cost comes
    // on top.
    return std::max(cost, cost + 15 - (unit.strength - data->smashThreshold) / 10) + propCost;
}

int Cell::getMoveCostFor(Handle<Entity> unit) const {
    return getMoveCostFor(passingUnitOf(unit));
}

bool Cell::canPlace(const PropData* type) const {
    if (!type || !data || prop.get()) return false;
    // The one flag that hides a type in the side view also lets it stand in an impassable cell.
    if (!passable && !type->invisible) return false;
    // A unit already standing here must not end up inside a prop it cannot share the cell with.
    if (entity.get() && !type->passable) return false;
    return !isVertType();
}

bool Cell::canTakeProp(Handle<Prop> p) const {
    const Prop* object = p.get();
    return object && canPlace(object->getData());
}

int Cell::getViewAscii() const {
    const Prop* p = prop.get();
    return p && !p->isHiddenInView() ? p->getViewAscii() : sideAscii;
}

// Colour is chosen in the order prop, blood, type. Blood changes only the colour: getViewAscii
// does not look at it.
XColor Cell::getViewColor() const {
    const Prop* p = prop.get();
    if (p && !p->isHiddenInView()) return p->getColor();
    if (blood) return blood->color;
    return getDataColors();
}

XColor Cell::getColor() const {
    if (fireLevel == 0 && smokeLevel == 0) return XColor(0, 0, 0);
    const float noise = std::fabs(flickerNoise(Pos2D(pos.x, pos.y)));
    // Fire hides smoke. At level 1 the noise is multiplied by 0, so the glow holds steady at 0.15;
    // at level 6 with noise 1 it reaches 0.65. Smoke is fainter: 0.05 at level 1 and 0.25 at level
    // 6 with noise 1. The early return for two zero levels keeps the level minus 1 from going
    // negative.
    if (fireLevel != 0)
        return colorPalette[5] * std::min(0.15f + 0.1f * static_cast<float>(fireLevel - 1) * noise, 1.0f);
    return colorPalette[215] * std::min(0.05f + 0.04f * static_cast<float>(smokeLevel - 1) * noise, 1.0f);
}

// SightMap::readCell applies the same rule for SIGHT_BURNING, so a change here has to be made
// there too.
bool Cell::isBurning() const {
    const Prop* p = prop.get();
    return fireLevel != 0 || (p && p->getFireLevel() != 0);
}

// A prop that is neither open nor hidden covers the items lying in its cell.
bool Cell::showsItems() const {
    if (items.empty()) return false;
    const Prop* p = prop.get();
    return !p || p->isOpen() || p->isHiddenInView();
}

Handle<Item> Cell::getTopItem() const {
    return items.empty() ? Handle<Item>() : items.front();
}

// Drops only the first entry of that source; if it has several, each needs its own call.
void Cell::removeAmbientSound(Handle<Prop> source) {
    auto it = std::find_if(ambientSounds.begin(), ambientSounds.end(),
                           [&](const auto& e) { return e->source == source; });
    if (it != ambientSounds.end()) ambientSounds.erase(it);
}

// Writes the ground id and then the earth id, with -1 for a record that is not set.
void writeTerrainCellRecords(std::ostream& out) {
    writeBinary(out, static_cast<int32_t>(groundCellRecord ? groundCellRecord->id : -1));
    writeBinary(out, static_cast<int32_t>(earthCellRecord ? earthCellRecord->id : -1));
}

bool Cell::takeFireDamage(bool noRubble) {
    return takeDamage(0, DAMAGE_SP, true, noRubble, 1);
}
