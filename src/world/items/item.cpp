/*
 * Carries an item from its data record through play and into the save and back. Construction
 * copies what play can change (traits, count, armour, light), while fixed values are read through
 * the record on demand. Abilities follow in setHandle, because the battle registers the item
 * together with them. Links to the holder, weapon, ammunition and body's unit are handles, looked
 * up at each use with a fallback when the target is gone. Where an item is follows from its slot:
 * the ground, a unit or the chamber of another item.
 */
#include "world/items/item.h"

#include <algorithm>

#include "data/armor_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/saved_numbers.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/traits/traits.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

// Indexed by item type; getAscii uses it for a record without a glyph of its own.
const int defaultItemGlyphs[8] = {'&', '[', '\'', '*', '&', '}', '%', '!'};

namespace {

/// Chambers hold ammunition, never a weapon in a weapon; a damaged save may still chain them.
constexpr int kMaxChamberDepth = 8;

// A deep copy, so each item owns its light and changing one leaves the record's alone; null stays
// null.
std::unique_ptr<LightSource> copyLight(const std::unique_ptr<LightSource>& light) {
    return light ? std::make_unique<LightSource>(*light) : nullptr;
}

}  // namespace

ArmorState::ArmorState() = default;

// Copies the record's values, since wear is kept per item. Without abilities in the record the
// pointer stays null.
ArmorState::ArmorState(const ArmorData& armor) : light(copyLight(armor.light)) {
    for (size_t i = 0; i < armorValues.size(); ++i) armorValues[i] = armor.armor[i];
    if (!armor.specialAbilities.empty())
        specialAbilities = std::make_unique<SpecialAbilities>(armor.specialAbilities);
}

ArmorState::~ArmorState() = default;

void ArmorState::serialize(std::ostream& out) const {
    writeArray(out, armorValues);
    writeOptional(out, specialAbilities);
    writeOptional(out, light);
}

// Reads in the order serialize writes; the first part that fails stops the rest.
bool ArmorState::unserialize(std::istream& in) {
    return readArray(in, armorValues) && readOptional(in, specialAbilities) && readOptional(in, light);
}

// Makes no abilities: the item has no handle yet, and setHandle adds them.
Item::Item(const ItemData* d) : data(d) {
    releaseWorldObjectsAtExit();
    if (!data) return;
    for (const Trait& t : data->traits) traits.push_back(std::make_unique<Trait>(t));
    count = data->count;
    // An armour item gets a state even when its record has no armour data, because unserialize
    // refuses an armour saved without one.
    if (data->itemType == ITEM_AR)
        armorState =
            data->armor ? std::make_unique<ArmorState>(*data->armor) : std::make_unique<ArmorState>();
    light = copyLight(data->light);
}

Item::Item(std::istream& in) : pos() {
    releaseWorldObjectsAtExit();
    if (!unserialize(in)) failRead(in);
}

Item::~Item() {
    stopAnimation();
}

bool Item::unserialize(std::istream& in) {
    // The handle is kept back until the whole form has arrived: a half-read item that is thrown
    // away must not stop the animation of the live item with the same handle.
    Handle<Item> h;
    int32_t armorFlag;
    // The record is read this early because the refusals below name it and the armour check needs
    // its item type.
    if (!h.unserialize(in) || !readCompendiumRef(in, data, itemCompendium)) return false;
    const std::string item = "item " + std::to_string(h.getRaw());
    // A reference can be read successfully and still give no record; most getters use data without
    // a check, so such an item must not come into play.
    if (!data) return refuseSaved(in, item + ": no item record");
    if (!readCompendiumRef(in, slot, invSlotCompendium) || !holder.unserialize(in) || !pos.read(in) ||
        !weapon.unserialize(in) || !readObjectVector(in, traits, kMaxSavedTraits) ||
        !readOptional(in, abilities) || !ammo.unserialize(in) || !readLE32(in, count) ||
        !ownerFaction.unserialize(in) || !attachedEntity.unserialize(in) || !readLE32(in, armorFlag))
        return false;
    // The flag is 1 or 0, and armour items, and only they, carry the state.
    if (armorFlag != 0 && armorFlag != 1)
        return refuseSaved(
            in, item + " (" + data->name + "): armour flag " + intToString(armorFlag) + ", must be 0 or 1");
    if ((armorFlag == 1) != (data->itemType == ITEM_AR))
        return refuseSaved(in, item + " (" + data->name + "): armour flag " + intToString(armorFlag) +
                                   (armorFlag == 1 ? " on an item that is no armour, must be 0"
                                                   : " on an armour, must be 1"));
    if (armorFlag == 1) {
        // Read into a local first, so the item never holds a half-read state.
        auto state = std::make_unique<ArmorState>();
        if (!state->unserialize(in)) return false;
        armorState = std::move(state);
    }
    if (!user.unserialize(in) || !readOptional(in, light) || !savedNumbersFit(in)) return false;
    handle = h;
    return true;
}

bool Item::savedNumbersFit(std::istream& in) const {
    // A record the data lack was read as another one: the load fails on the missing record.
    if (!missingDataObjects.empty()) return true;
    // The count is the data's (rounds, or -1 for a grenade not armed), what the shots leave of
    // it, a body's first-body flag, or the turns a grenade was primed for.
    const int64_t top = std::max({int64_t{data->count}, int64_t{kMaxPrimeTurns}, int64_t{1}});
    // Example: a data count of 20 allows -1 up to the larger of 20 and kMaxPrimeTurns; a data
    // count of -5 would lower the bottom to -5.
    if (!savedNumberWithin(in, "count", count, std::min(-1, data->count), top)) return false;
    if (!armorState) return true;
    // Armour wears down from its data's values and no ability raises it past them.
    for (size_t s = 0; s < armorState->armorValues.size(); ++s) {
        const int64_t base = data->armor ? data->armor->armor[s] : 0;
        // The range runs between 0 and the record's value, whichever is lower: 50 allows 0 to 50,
        // -10 allows -10 to 0, and without armour data only 0 fits.
        if (!savedNumberWithin(in, std::string(kArmourSideNames[s]) + " armour", armorState->armorValues[s],
                               std::min<int64_t>(0, base), std::max<int64_t>(0, base)))
            return false;
    }
    return true;
}

// The order of the fields is the save format, so any change here needs the same change in
// unserialize. Linked items and units are written as handles only, not with their contents.
void Item::serialize(std::ostream& out) const {
    handle.serialize(out);
    writeCompendiumRef(out, data);
    writeCompendiumRef(out, slot);
    holder.serialize(out);
    pos.write(out);
    weapon.serialize(out);
    writeObjectVector(out, traits);
    writeOptional(out, abilities);
    ammo.serialize(out);
    writeLE32(out, count);
    ownerFaction.serialize(out);
    attachedEntity.serialize(out);
    // Goes ahead of the state so that the reader knows whether one follows.
    writeLE32(out, static_cast<int32_t>(armorState ? 1 : 0));
    if (armorState) armorState->serialize(out);
    user.serialize(out);
    writeOptional(out, light);
}

// Replaces the ability list with a fresh one from the record, and registers the item when a battle
// exists. Reading a save assigns the handle directly instead, which keeps the saved list; calling
// this on a loaded item would discard it.
void Item::setHandle(Handle<Item> h) {
    handle = h;
    if (!data || data->specialAbilities.empty()) return;
    abilities = std::make_unique<SpecialAbilities>(data->specialAbilities);
    if (battleScape) battleScape->addSAItem(this);
}

// The manager takes ownership and gives out the handle, so the handle can be set only after the
// item is added. Null data is logged and gives a null handle.
Handle<Item> WorldFactories::createItem(const ItemData* data) {
    if (!data) {
        logError("No item data given", "GM::createItem()");
        return Handle<Item>();
    }
    Handle<Item> h = itemManager.add(std::make_unique<Item>(data));
    if (Item* item = h.get()) item->setHandle(h);
    return h;
}

int Item::getDataId() const {
    return data->id;
}

const std::string& Item::getDataName() const {
    return data->name;
}

namespace {

const std::string kUnconsciousMark = " (Unc)";

// A negative limit counts as 0; cast unchanged, it would become a huge length and cut nothing.
std::string cutTo(const std::string& text, int maxLength) {
    return text.substr(0, static_cast<size_t>(std::max(maxLength, 0)));
}

}  // namespace

// A body is named after its unit; once the unit is gone it falls back to the record's name.
std::string Item::getName() const {
    if (data->itemType == ITEM_BO)
        if (const Entity* unit = attachedEntity.get()) return unit->getName() + kUnconsciousMark;
    return data->name;
}

// The unit's name is shortened first so that the six-character mark survives. With a limit of 10,
// "Sentinel" becomes "Sent (Unc)". With a limit of 4 no room is left for the name, and the outer
// cut leaves " (Un".
std::string Item::getName(int maxLength) const {
    if (data->itemType == ITEM_BO)
        if (const Entity* unit = attachedEntity.get())
            return cutTo(cutTo(unit->getName(), maxLength - static_cast<int>(kUnconsciousMark.size())) +
                             kUnconsciousMark,
                         maxLength);
    return cutTo(data->name, maxLength);
}

// A body takes its unit's colour, or orphanBodyColor when the unit no longer exists.
XColor Item::getColor() const {
    if (data->itemType != ITEM_BO) return data->color;
    if (const Entity* unit = attachedEntity.get()) return unit->getDataColor();
    return orphanBodyColor;
}

// A record glyph of 0 means the default for the item type; a type outside the table gives 0.
int Item::getAscii() const {
    if (data->ascii != 0) return data->ascii;
    const int type = data->itemType;
    return type >= 0 && type < ITEM_TYPE_COUNT ? defaultItemGlyphs[type] : 0;
}

int Item::getItemType() const {
    return data->itemType;
}

int Item::getGrenadeUseType() const {
    return data->grenadeUseType;
}

// Depends on the numeric order of the grenade use types: a new value above GRENADE_USE_PROXY_A
// counts as manual.
bool Item::isManualGrenade() const {
    return data->grenadeUseType > GRENADE_USE_PROXY_A;
}

// A mode outside the record's table gives 0 instead of reading past it.
int Item::getAttackModeAccuracy(int mode) const {
    return mode >= 0 && mode < kItemAttackModes ? data->accuracy[static_cast<size_t>(mode)] : 0;
}

int Item::getAttackModeCost(int mode) const {
    return mode >= 0 && mode < kItemAttackModes ? data->tuCost[static_cast<size_t>(mode)] : 0;
}

int Item::getWieldType() const {
    return data->weaponWieldType;
}

int Item::getTargetingValue() const {
    return data->targetingValue;
}

int Item::getRange() const {
    return data->range;
}

int Item::getSize() const {
    return data->size;
}

int Item::getDurability() const {
    return data->durability;
}

// The weight the item would have in the given place, which need not be its present slot; null
// counts as a place with full weight. Example: a weapon of 30 with a clip of 5 weighs 35, or 0 in
// a weightless place.
int Item::getWeightIn(const InvSlotData* place) const {
    if (place && place->weightless) return 0;
    int weight = data->weight;
    // Loaded ammunition holds no ammunition of its own, so its weight is its slot's rule and
    // its data weight; a damaged save that loads items into each other cannot loop here.
    if (data->itemType == ITEM_WE)
        if (const Item* clip = ammo.get(); clip && clip != this && !(clip->slot && clip->slot->weightless))
            weight += clip->data->weight;
    return weight;
}

bool Item::getAmmoFlag() const {
    return data->ammoRemovable;
}

bool Item::skipsViewRefresh() const {
    return data->allShotsAtOnce;
}

// Compares record ids, so a weapon with an empty list accepts nothing; null is never compatible.
bool Item::isCompatibleAmmo(const ItemData* ammoData) const {
    return ammoData && std::find(data->compatibleAmmo.begin(), data->compatibleAmmo.end(), ammoData->id) !=
                           data->compatibleAmmo.end();
}

// The ammo handle also links an item to a remote charge; the result is null for ordinary
// ammunition, a charge that is gone or an item linked to itself.
Item* Item::getLinkedCharge() const {
    Item* charge = ammo.get();
    return charge && charge != this && charge->getGrenadeUseType() == GRENADE_USE_REMOTE ? charge : nullptr;
}

// A weapon that lists no compatible ammunition keeps its rounds in its own count; the others read
// the loaded clip, and no clip means 0.
int Item::getAmmoCount() const {
    if (data->itemType != ITEM_WE) return 0;
    if (data->compatibleAmmo.empty()) return count;
    const Item* clip = ammo.get();
    return clip ? clip->count : 0;
}

int Item::getAmmoPercent() const {
    if (data->itemType != ITEM_WE) return 0;
    // A data count of 0 has no share to give: such a weapon or clip reads as empty.
    if (data->compatibleAmmo.empty()) {
        // A count of -1 reads as full and must be caught before the division.
        if (count == -1) return 100;
        return data->count == 0 ? 0 : count * 100 / data->count;
    }
    const Item* clip = ammo.get();
    if (!clip || clip->data->count == 0) return 0;
    // Whole-number division rounds towards zero: 7 rounds of 15 give 46.
    return clip->count * 100 / clip->data->count;
}

// Sorts the percentage into steps: 33 gives 1, 34 and 66 give 2, 67 gives 3.
int Item::getAmmoLevel() const {
    const int p = getAmmoPercent();
    if (p == 0) return 0;
    if (p <= 33) return 1;
    if (p > 66) return 3;
    return 2;
}

bool Item::isLargeBody() const {
    const Entity* unit = attachedEntity.get();
    return unit && unit->getRaceSize() > 1;
}

// The first trait with that id; the item keeps ownership, so the pointer is valid only until the
// trait is removed.
const Trait* Item::getTrait(int traitId) const {
    for (const auto& t : traits)
        if (t->data && t->data->id == traitId) return t.get();
    return nullptr;
}

// Returns 0 both for a missing trait and for one of degree 0; use getTrait to tell them apart.
int Item::getTraitDegree(int traitId) const {
    const Trait* t = getTrait(traitId);
    return t ? t->degree : 0;
}

void Item::setSpecialAbilities(std::unique_ptr<SpecialAbilities> list) {
    abilities = std::move(list);
}

int Item::countSpecialAbility(int abilityId) const {
    return abilities ? abilities->countAbility(abilityId) : 0;
}

// Finds the place through whatever carries the item. A clip in the chamber of a held weapon goes
// from clip to weapon, then to the holder's origin. An item on the ground or without a slot uses
// its stored position, as does one whose holder or weapon is gone.
Pos3D Item::getPos() const {
    const Item* at = this;
    // The limit ends the walk when saved weapon links form a circle; the stored position of the
    // last item reached is then the answer.
    for (int depth = 0; depth < kMaxChamberDepth; ++depth) {
        if (!at->slot || at->slot == groundSlotRecord) return at->pos;
        if (at->slot == chamberSlotRecord) {
            const Item* next = at->weapon.get();
            if (!next) return at->pos;
            at = next;
            continue;
        }
        const Entity* unit = at->holder.get();
        return unit ? unit->getOrigin() : at->pos;
    }
    return at->pos;
}

// Also stores the name in the shared trigger context, so a call is not free of side effects. An
// item without a slot returns early and leaves that context as it was.
std::string Item::getLocationName() const {
    if (!slot) return std::string();
    std::string name;
    // The ground and the chamber are told apart by record before the manipulable flag is looked
    // at, so their own flag has no influence.
    if (slot == groundSlotRecord)
        name = "GROUND";
    else if (slot == chamberSlotRecord)
        name = "CHAMBER";
    else if (slot->manipulable != SLOT_MANIPULABLE_NO)
        name = "HANDS";
    else
        name = "INVENTORY";
    saTriggerContext.I_SLOT = name;
    return name;
}

// Being in a hand slot is not enough: the slot's use type must also be the one the record asks
// for.
bool Item::isReadyInHand() const {
    return slot && slot->manipulable != SLOT_MANIPULABLE_NO && slot->useType == data->slotUseType;
}

// Lower stack rank comes first, then the heavier item. A full tie answers true in both directions,
// so this is not the strict ordering std::sort requires.
bool Item::sortsBefore(const Item& other) const {
    if (data->stackRank != other.data->stackRank) return data->stackRank < other.data->stackRank;
    if (data->weight != other.data->weight) return data->weight > other.data->weight;
    return true;
}

void Item::addTrait(std::unique_ptr<Trait> trait) {
    if (trait) traits.push_back(std::move(trait));
}

// Matches by address, not by trait id, and hands ownership to the caller; null when the item does
// not hold that trait.
std::unique_ptr<Trait> Item::removeTrait(const Trait* trait) {
    auto it = std::find_if(traits.begin(), traits.end(), [&](const auto& t) { return t.get() == trait; });
    if (it == traits.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the trait.
    std::unique_ptr<Trait> taken = std::move(*it);
    traits.erase(it);
    return taken;
}

void Item::removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly) {
    if (abilities) abilities->removeAbilities(ability, firstOnly);
}

void Item::triggerDestroyed(int damageType) {
    // Set before the abilities are triggered, because the context is shared and would still hold
    // an earlier damage type. A type outside the table gives an empty text.
    saTriggerContext.DMG_TYPE =
        damageType >= 0 && damageType < DAMAGE_TYPE_COUNT ? damageTypeNames[damageType] : "";
    triggerAbilities(SA_TRIGGER_ITEM_DESTROYED, nullptr, nullptr, nullptr, this, nullptr, nullptr,
                     abilities.get(), nullptr, nullptr, this, nullptr);
}

// Animation type 1 shows its particle without further conditions, type 2 only for a grenade that
// passes the checks below, and other types show none. Without the hook nothing happens.
void Item::startAnimation() {
    if (!data || !battleHooks.startItemParticle) return;
    if (data->animationType == 2) {
        const int fuse = data->grenadeUseType;
        // A proximity item still pending in the battle shows nothing yet.
        if (fuse == GRENADE_USE_PROXY_A && battleScape && battleScape->isPendingProximityItem(handle)) return;
        // For these two fuses a count of -1 means not armed.
        if ((fuse == GRENADE_USE_PROXY || fuse == GRENADE_USE_PRIME) && count == -1) return;
        const Entity* thrower = user.get();
        // Whose grenade it is decides the rest: with no living link to a user, or with a user on a
        // computer-played side, no particle appears.
        if (!thrower) return;
        const Faction* side = thrower->getFaction().get();
        if (side && side->isAIControlled()) return;
    } else if (data->animationType != 1) {
        return;
    }
    // Uses the stored position, not getPos, so pos must be up to date before the call.
    battleHooks.startItemParticle(handle, data->animationParticle, pos);
    // Remembered so that stopAnimation, which the destructor also calls, ends only a particle this
    // item started.
    particleShown = true;
}

// The particle is found by handle, so the handle must still be set. Clearing the flag makes a
// second call do nothing.
void Item::stopAnimation() {
    if (!particleShown || handle.isNull()) return;
    particleShown = false;
    if (battleHooks.killItemParticle) battleHooks.killItemParticle(handle);
}
