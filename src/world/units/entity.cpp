#include "world/units/entity.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/nameset_data.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "toolkit/log.h"
#include "toolkit/math.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/traits/special_abilities.h"
#include "world/traits/traits.h"
#include "world/units/multiturn_action.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

std::vector<std::string> usedEntityNames;

namespace {

/// The definition names that give a "Human" unit a personal name.
const char* const kPersonalNameRanks[] = {"Soldier", "Rookie", "Sergeant", "Captain", "Commander"};
constexpr int kNameTries = 10;
/// The placeholder cells of a unit that has never been placed.
const Pos3D kUnplaced(-100, -100, -100);

// Bounds of the saved form: far beyond what any unit holds in play.
constexpr uint32_t kMaxSavedBodyParts = 256;
constexpr uint32_t kMaxSavedSlots = 1024;
constexpr uint32_t kMaxSavedOccupied = 3 * 3 * 64;
/// The largest battle map (the Exodus mode's); a field of view is never larger.
constexpr int kMaxMapX = 60, kMaxMapY = 60, kMaxMapZ = 6;

int levelsOf(int height) {
    return height % 9 == 0 ? height / 9 : height / 9 + 1;
}

bool isPersonalNameRank(const std::string& name) {
    return std::any_of(std::begin(kPersonalNameRanks), std::end(kPersonalNameRanks),
                       [&](const char* rank) { return name == rank; });
}

/// The unplaced placeholders, or a whole footprint of size × size cells on each of its levels,
/// laid out level by level, then by x, then by y, from its origin. A footprint is as tall as
/// the unit stood or knelt when it was last placed.
bool isFootprintLayout(const std::vector<Pos3D>& cells, const RaceData& race) {
    const int size = race.size;
    if (size < 1) return false;
    const size_t perLevel = static_cast<size_t>(size) * static_cast<size_t>(size);
    if (cells.size() == static_cast<size_t>(size) &&
        std::all_of(cells.begin(), cells.end(), [](const Pos3D& p) { return p == kUnplaced; }))
        return true;
    if (cells.empty() || cells.size() % perLevel != 0) return false;
    const int levels = static_cast<int>(cells.size() / perLevel);
    if (levels != levelsOf(race.standingHeight) &&
        (race.kneelingHeight == 0 || levels != levelsOf(race.kneelingHeight)))
        return false;
    const Pos3D origin = cells.front();
    size_t k = 0;
    for (int z = 0; z < levels; ++z)
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy)
                if (cells[k++] != Pos3D(origin, dx, dy, z)) return false;
    return true;
}

/// What a footprint that is not its race's layout holds, and what it must be.
std::string footprintFault(const std::vector<Pos3D>& cells, const RaceData& race) {
    const std::string side = intToString(race.size);
    std::string levels = intToString(levelsOf(race.standingHeight));
    if (race.kneelingHeight != 0) levels += " (" + intToString(levelsOf(race.kneelingHeight)) + " kneeling)";
    return "footprint of " + std::to_string(cells.size()) + " cells" +
           (cells.empty() ? std::string() : " from " + toString(cells.front())) + ", must be the " +
           race.tag + " race's " + side + " x " + side + " cells on each of " + levels +
           " levels, laid out from its first cell";
}

/// The view grid and view lists of a unit gone, kept for a new unit: a grid is as large as the
/// map, and a wave of new units each touching fresh memory for its view paid for every page of it
/// in the same update step.
struct SpareView {
    Matrix3D<int32_t> grid;
    std::vector<ViewCell> cells;
    std::vector<uint32_t> shown;
};

/// Never destroyed: units may be destroyed after static objects are.
std::vector<SpareView>& spareViews() {
    static auto* spare = new std::vector<SpareView>;
    return *spare;
}
/// At most this many are kept.
constexpr size_t kMostSpareViews = 64;

bool fitsMap(const Matrix3D<int32_t>& grid) {
    return grid.getSizeX() == cellMap.getSizeX() && grid.getSizeY() == cellMap.getSizeY() &&
           grid.getSizeZ() == cellMap.getSizeZ() && grid.getSizeX() > 0 && grid.getSizeY() > 0 &&
           grid.getSizeZ() > 0;
}

/// A clear view grid of the map's size and empty view lists, from a spare view when one fits.
void takeSpareView(Matrix3D<int32_t>& grid, ViewMemo& memo) {
    std::vector<SpareView>& spare = spareViews();
    while (!spare.empty() && !fitsMap(spare.back().grid)) spare.pop_back();
    if (spare.empty()) {
        grid.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        return;
    }
    SpareView& view = spare.back();
    grid = std::move(view.grid);
    grid.clear();
    memo.cells = std::move(view.cells);
    memo.cells.clear();
    memo.shown = std::move(view.shown);
    memo.shown.clear();
    spare.pop_back();
}

}  // namespace

void Entity::reserveViews(size_t count) {
    std::vector<SpareView>& spare = spareViews();
    if (!spare.empty() && !fitsMap(spare.front().grid)) spare.clear();
    const int sx = cellMap.getSizeX(), sy = cellMap.getSizeY(), sz = cellMap.getSizeZ();
    if (spare.size() >= std::min(count, kMostSpareViews) || sx == 0 || sy == 0 || sz == 0) return;
    SpareView view;
    view.grid.create(sx, sy, sz);
    // As many cells as the box of the longest view holds, touched once so that their memory is
    // in place.
    const size_t box = static_cast<size_t>(std::min(sx, 49)) * static_cast<size_t>(std::min(sy, 49)) *
                       static_cast<size_t>(sz);
    view.cells.resize(box);
    view.cells.clear();
    view.shown.resize(box);
    view.shown.clear();
    spare.push_back(std::move(view));
}

Entity::Entity(const EntityData* d) : data(d) {
    releaseWorldObjectsAtExit();
    const RaceData* race = data ? data->race : nullptr;
    if (!race) return;
    // 1. The name and gender. A personal name that finds no first names keeps the
    // definition's gender.
    if (race->tag == "Human" && isPersonalNameRank(data->name)) {
        if (!generateName()) gender = drawDefinitionGender();
    } else {
        name = data->name;
        gender = drawDefinitionGender();
    }
    // 2.-4. Side, view and body.
    rank = data->rank;
    takeSpareView(fovGrid, viewMemo);
    occupied.assign(static_cast<size_t>(std::max(race->size, 1)), kUnplaced);
    flying = race->flies;
    if (race->anatomy) bodyParts = race->anatomy->bodyParts;
    wounds.assign(bodyParts.size(), 0);
    for (size_t i = 0; i < naturalArmor.size(); ++i) naturalArmor[i] = data->naturalArmor[i];
    // 5. Attributes.
    rollAttributes(false);
    // 6. Traits: the race's, then the definition's, whose degree adds to a race trait of the
    // same type.
    for (const Trait& t : race->traits) traits.push_back(std::make_unique<Trait>(t));
    for (const Trait& t : data->traits) {
        auto same = std::find_if(traits.begin(), traits.end(), [&](const auto& own) {
            return own->data && t.data && own->data->id == t.data->id;
        });
        if (same != traits.end())
            (*same)->degree += t.degree;
        else
            traits.push_back(std::make_unique<Trait>(t));
    }
    // 7. Abilities: none at all without any listed.
    if (!race->specialAbilities.empty())
        specialAbilities = std::make_unique<SpecialAbilities>(race->specialAbilities);
    if (!data->specialAbilities.empty()) {
        if (!specialAbilities) specialAbilities = std::make_unique<SpecialAbilities>();
        specialAbilities->addAbilities(data->specialAbilities);
    }
    // 8.-9. Slots and light.
    for (const BodyPartData* part : bodyParts)
        if (part) inventorySlots.insert(inventorySlots.end(), part->slots.begin(), part->slots.end());
    if (data->light) light = std::make_unique<LightSource>(*data->light);
}

Entity::Entity(std::istream& in) {
    releaseWorldObjectsAtExit();
    if (!unserialize(in)) failRead(in);
    // The saved counts of its side hold the view of every member standing.
    viewCounted = bodyItems.empty() && faction.notNull();
}

Entity::~Entity() {
    std::vector<SpareView>& spare = spareViews();
    if (!fitsMap(fovGrid) || spare.size() >= kMostSpareViews) return;
    spare.push_back(SpareView{std::move(fovGrid), std::move(viewMemo.cells), std::move(viewMemo.shown)});
}

int Entity::drawDefinitionGender() const {
    if (data->gender != GENDER_TYPE_COUNT) return data->gender;
    return randomGen.percent(50) ? GENDER_MALE : GENDER_FEMALE;
}

void Entity::rollAttributes(bool exact) {
    if (!data) return;
    for (size_t i = 0; i < attributes.size(); ++i)
        attributes[i].set(exact ? data->attributes[i].max : data->attributes[i].random());
    Attribute& bravery = attributes[ATTRIB_BR];
    bravery.set(bravery.max / 10 * 10);
    Attribute& psiSkill = attributes[ATTRIB_PK];
    if (psiSkill.max != 0 && data->race && data->race->tag == "Human")
        psiSkill.set(static_cast<int>(randomGen.randFloat(2.5f, 5.0f) * static_cast<float>(psiSkill.max)));
    staminaRegen = data->staminaRecovery != 0 ? data->staminaRecovery : attributes[ATTRIB_TU].max / 3;
}

bool Entity::generateName() {
    // With no namesets at all there is nothing to draw from.
    if (namesetCompendium.empty()) {
        name = "Noname";
        return false;
    }
    const NamesetData* set = namesetCompendium[static_cast<size_t>(randomIndex(namesetCompendium))].get();
    std::vector<int> candidates;
    if (set)
        for (int g = GENDER_NONE; g < GENDER_TYPE_COUNT; ++g)
            if (!set->firstNames[static_cast<size_t>(g)].empty()) candidates.push_back(g);
    if (candidates.empty()) {
        name = "Noname";
        return false;
    }
    gender = randomElement(candidates);
    const std::vector<std::string>& firstNames = set->firstNames[static_cast<size_t>(gender)];
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = randomElement(firstNames) + " ";
        if (!set->lastNames.empty()) name += randomElement(set->lastNames);
        if (std::find(usedEntityNames.begin(), usedEntityNames.end(), name) == usedEntityNames.end()) break;
    }
    usedEntityNames.push_back(name);
    return true;
}

void Entity::setHandle(Handle<Entity> h) {
    handle = h;
    if (!data) return;
    // An item that finds no place is destroyed rather than left registered in none.
    if (data->autoArmor)
        if (Item* armour = WorldFactories::createItem(data->autoArmor).get();
            armour && !armour->moveToArmorSlot(handle))
            armour->destroy();
    if (data->autoWeapons.empty()) return;
    const InvSlotData* hands[kMaxAutoWeapons] = {getManipulableSlot(SLOT_MANIPULABLE_PRIMARY),
                                                 getManipulableSlot(SLOT_MANIPULABLE_SECONDARY)};
    // One weapon per hand: a further entry has no hand to go to.
    const size_t count = std::min(data->autoWeapons.size(), kMaxAutoWeapons);
    for (size_t i = 0; i < count; ++i) {
        const ItemData* weaponData = data->autoWeapons[i];
        if (!weaponData) continue;
        if (!hands[i]) {
            logError("No manipulable slot " + intToString(static_cast<int>(i) + 1) +
                         " found for autoWeapon: " + weaponData->tag,
                     "Entity()");
            continue;
        }
        const Handle<Item> weaponHandle = WorldFactories::createItem(weaponData);
        Item* weapon = weaponHandle.get();
        if (!weapon) continue;
        weapon->moveToSlot(handle, hands[i], false, 0);
        if (weaponData->compatibleAmmo.empty()) continue;
        const int ammoId = weaponData->compatibleAmmo.front();
        if (ammoId < 0 || static_cast<size_t>(ammoId) >= itemCompendium.size()) continue;
        if (Item* clip = WorldFactories::createItem(itemCompendium[static_cast<size_t>(ammoId)].get()).get();
            clip && !clip->moveToChamber(weaponHandle))
            clip->destroy();
    }
}

Handle<Entity> WorldFactories::createEntity(const EntityData* data) {
    if (!data || !data->race) {
        logError("No entity data given", "GM::createEntity()");
        return Handle<Entity>();
    }
    Handle<Entity> h = entityManager.add(std::make_unique<Entity>(data));
    if (Entity* unit = h.get()) unit->setHandle(h);
    return h;
}

void Entity::setMultiturnAction(std::unique_ptr<MultiturnAction> action) {
    if (multiturnAction) {
        logError(
            name + " (" + std::to_string(handle.getRaw()) + ") already has a multiturn action in progress",
            "Entity::setMultiturnAction()");
        return;
    }
    multiturnAction = std::move(action);
}

// ---- The saved form.

void Entity::serialize(std::ostream& out) const {
    handle.serialize(out);
    writeCompendiumRef(out, data);
    writeString(out, name);
    writeLE32(out, gender);
    writeVector(out, bodyItems);
    writeLE32(out, rank);
    faction.serialize(out);
    writeLE32(out, turnsInFaction);
    fovGrid.serialize(out);
    writeLE32(out, fovStamp);
    eyeCell.write(out);
    writeLE32(out, viewRange);
    writeVector(out, occupied);
    writeLE32(out, facing);
    writeBinary(out, kneeling);
    writeBinary(out, flying);
    writeLE32(out, stun);
    writeCompendiumRefVector(out, bodyParts);
    writeVector(out, wounds);
    armor.serialize(out);
    writeArray(out, naturalArmor);
    writeLE32(out, painkillers);
    writeLE32(out, panicType);
    writeBinary(out, losesNextTurn);
    writeLE32(out, motion);
    writeLE32(out, fireLevel);
    writeArray(out, attributes);
    writeLE32(out, staminaRegen);
    writeObjectVector(out, traits);
    writeOptional(out, specialAbilities);
    writeCompendiumRefVector(out, inventorySlots);
    writeVector(out, items);
    writeLE32(out, reservedTU);
    writeLE32(out, reservationMode);
    reservationWeapon.serialize(out);
    writeOptional(out, multiturnAction);
    lastWeapon.serialize(out);
    writeOptional(out, light);
    writeBinary(out, smashing);
    writeOptional(out, ai);
}

bool Entity::unserialize(std::istream& in) {
    Handle<Entity> h;
    if (!h.unserialize(in) || !readCompendiumRef(in, data, entityCompendium)) return false;
    const std::string unit = "unit " + std::to_string(h.getRaw());
    if (!data) return refuseSaved(in, unit + ": no entity record");
    if (!data->race) return refuseSaved(in, unit + ": entity record " + data->tag + " has no race");
    if (!readString(in, name, longestTextMade(DataTexts::UnitNames), unit + ": name") ||
        !readLE32(in, gender) || !readVector(in, bodyItems, kMaxManagerSlots) || !readLE32(in, rank) ||
        !faction.unserialize(in) || !readLE32(in, turnsInFaction) ||
        !fovGrid.unserialize(in, Pos3D(kMaxMapX, kMaxMapY, kMaxMapZ)) || !readLE32(in, fovStamp) ||
        !eyeCell.read(in) || !readLE32(in, viewRange) || !readVector(in, occupied, kMaxSavedOccupied) ||
        !readLE32(in, facing) || !readBinary(in, kneeling) || !readBinary(in, flying) ||
        !readLE32(in, stun) ||
        !readCompendiumRefVector(in, bodyParts, bodyPartCompendium, kMaxSavedBodyParts) ||
        !readVector(in, wounds, kMaxSavedBodyParts) || !armor.unserialize(in) ||
        !readArray(in, naturalArmor) || !readLE32(in, painkillers) || !readLE32(in, panicType) ||
        !readBinary(in, losesNextTurn) || !readLE32(in, motion) || !readLE32(in, fireLevel) ||
        !readArray(in, attributes) || !readLE32(in, staminaRegen) ||
        !readObjectVector(in, traits, kMaxSavedTraits) || !readOptional(in, specialAbilities) ||
        !readCompendiumRefVector(in, inventorySlots, invSlotCompendium, kMaxSavedSlots) ||
        !readVector(in, items, kMaxManagerSlots) || !readLE32(in, reservedTU) ||
        !readLE32(in, reservationMode) || !reservationWeapon.unserialize(in) ||
        !readOptional(in, multiturnAction) || !lastWeapon.unserialize(in) || !readOptional(in, light) ||
        !readBinary(in, smashing) || !readOptional(in, ai))
        return false;
    // A name is a unit kind's or one drawn from a name set ("\n" written in a name field): a
    // control byte only those names hold, which a log line quoting it may then hold too.
    if (!savedTextAsWritten(in, unit + ": name", name, DataTexts::UnitNames)) return false;
    // Nor is one empty: a name set's name is a first name, a blank and a last name.
    if (name.empty() && std::none_of(entityCompendium.begin(), entityCompendium.end(),
                                     [](const auto& record) { return record && record->name.empty(); }))
        return refuseSaved(in, unit + ": an empty name, which no name of the data makes");
    // What the rest of the game indexes with these values must be able to exist.
    const auto refuse = [&](const std::string& what) {
        return refuseSaved(in, unit + " (" + printableText(name) + "): " + what);
    };
    if (gender < 0 || gender >= GENDER_TYPE_COUNT)
        return refuse("gender " + intToString(gender) + ", must be 0 to " +
                      intToString(GENDER_TYPE_COUNT - 1));
    if (rank < 0 || rank >= RANK_TYPE_COUNT)
        return refuse("rank " + intToString(rank) + ", must be 0 to " + intToString(RANK_TYPE_COUNT - 1));
    if (facing < 0 || facing > 7) return refuse("facing " + intToString(facing) + ", must be 0 to 7");
    if (reservationMode < 0 || reservationMode >= ATTACK_MODE_COUNT)
        return refuse("reservation mode " + intToString(reservationMode) + ", must be 0 to " +
                      intToString(ATTACK_MODE_COUNT - 1));
    if (wounds.size() != bodyParts.size())
        return refuse(std::to_string(wounds.size()) + " wound counts for " +
                      std::to_string(bodyParts.size()) + " body parts, must be one for each");
    // A unit lying as its bodies occupies no cell. Saves from before that was so kept the cells it
    // fell from, which the map no longer gave it: they are let go.
    if (!bodyItems.empty() && isFootprintLayout(occupied, *data->race)) occupied.clear();
    if (!(bodyItems.empty() ? isFootprintLayout(occupied, *data->race) : occupied.empty()))
        return refuse(footprintFault(occupied, *data->race));
    if (std::any_of(bodyParts.begin(), bodyParts.end(), [](const BodyPartData* p) { return !p; }))
        return refuse("a body part that names no record");
    if (std::any_of(inventorySlots.begin(), inventorySlots.end(), [](const InvSlotData* s) { return !s; }))
        return refuse("an inventory slot that names no record");
    if (!savedNumbersFit(in)) return refuse(takeSavedFault());
    handle = h;
    return true;
}

// ---- The record.

const RaceData* Entity::getRace() const {
    return data ? data->race : nullptr;
}

XColor Entity::getDataColor() const {
    return data ? data->color : XColor();
}

Pos3D Entity::getOrigin() const {
    if (!occupied.empty()) return occupied.front();
    // Lying down, the unit is where its body is: what it carries, its distance to others and its
    // place in a zone follow the body.
    const Item* body = bodyItems.empty() ? nullptr : bodyItems.front().get();
    return body ? body->getPos() : kUnplaced;
}

std::vector<Pos3D> Entity::getWhereabouts() const {
    if (!occupied.empty() || bodyItems.empty()) return occupied;
    std::vector<Pos3D> cells;
    for (const Handle<Item> h : bodyItems)
        if (const Item* body = h.get()) cells.push_back(body->getPos());
    return cells;
}

bool Entity::isInFOV(int x, int y, int z) const {
    return fovGrid.inBounds(x, y, z) && fovGrid.at(x, y, z) == fovStamp;
}

void Entity::setFaction(Handle<Faction> f) {
    faction = f;
    turnsInFaction = 0;
}

bool Entity::setSmashing(bool on) {
    if (on && !(battleScape && battleScape->isSmashingAllowed())) return false;
    smashing = on;
    return smashing;
}

bool Entity::canKneel() const {
    return getRace() && getRace()->kneelingHeight != 0;
}

bool Entity::cannotUseItems() const {
    return getRace() && getRace()->cannotUseItems;
}

bool Entity::firesWithoutTurning() const {
    return getRace() && getRace()->shootsWithoutTurning;
}

int Entity::getWoundCount() const {
    int sum = 0;
    for (int w : wounds) sum += w;
    return sum;
}

const Item* Entity::wornArmor() const {
    return armor.get();
}

std::string Entity::getArmorName() const {
    const Item* worn = wornArmor();
    return worn ? worn->getName() : std::string("NONE");
}

std::array<int32_t, 5>& Entity::getArmorValues() {
    if (const Item* worn = wornArmor())
        if (ArmorState* state = worn->getArmorState()) return state->armorValues;
    return naturalArmor;
}

const std::array<int32_t, 5>& Entity::getArmorValues() const {
    return const_cast<Entity*>(this)->getArmorValues();
}

const std::array<int, 5>& Entity::getBaseArmorValues() const {
    if (const Item* worn = wornArmor())
        if (worn->getData()->armor) return worn->getData()->armor->armor;
    return data->naturalArmor;
}

int Entity::getPercentOfMaxTU(int p) const {
    return attributes[ATTRIB_TU].getPercentOfMax(p);
}

void Entity::modHealth(int n) {
    addCapped(attributes[ATTRIB_HP].current, n, attributes[ATTRIB_HP].max);
}

void Entity::modStamina(int n) {
    addCapped(attributes[ATTRIB_EN].current, n, attributes[ATTRIB_EN].max);
}

void Entity::modMorale(int n) {
    addCapped(attributes[ATTRIB_MO].current, n, attributes[ATTRIB_MO].max);
}

void Entity::reduceMorale(int n) {
    subtractFloored(attributes[ATTRIB_MO].current, n, 0);
}

bool Entity::isDead() const {
    return attributes[ATTRIB_HP].current == 0;
}

bool Entity::isUnconscious() const {
    if (getRace() && getRace()->immuneToStun) return false;
    return stun >= attributes[ATTRIB_HP].current;
}

int Entity::getLifeState() const {
    if (isDead()) return 2;
    return isUnconscious() ? 1 : 0;
}

const Trait* Entity::getTrait(int traitId) const {
    for (const auto& t : traits)
        if (t->data && t->data->id == traitId) return t.get();
    return nullptr;
}

int Entity::getTraitDegree(int traitId) const {
    const Trait* t = getTrait(traitId);
    return t ? t->degree : 0;
}

int Entity::getTraitDegreeByTag(const std::string& tag) const {
    for (const auto& t : traits)
        if (t->data && t->data->tag == tag) return t->degree;
    return 0;
}

void Entity::addTrait(std::unique_ptr<Trait> trait) {
    if (trait) traits.push_back(std::move(trait));
}

void Entity::removeTrait(const Trait* trait) {
    auto it = std::find_if(traits.begin(), traits.end(), [&](const auto& t) { return t.get() == trait; });
    if (it != traits.end()) traits.erase(it);
}

void Entity::clearTraits() {
    traits.clear();
}

int Entity::countSpecialAbility(int abilityId) const {
    return specialAbilities ? specialAbilities->countAbility(abilityId) : 0;
}

void Entity::removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly) {
    if (specialAbilities) specialAbilities->removeAbilities(ability, firstOnly);
}

std::unique_ptr<SpecialAbilities> Entity::takeSpecialAbilities() {
    return std::move(specialAbilities);
}

void Entity::setAI(std::unique_ptr<EntityAI> newAI) {
    ai = std::move(newAI);
}

void Entity::replaceAI(std::unique_ptr<EntityAI> newAI) {
    ai = std::move(newAI);
}

std::unique_ptr<EntityAI> Entity::takeAI() {
    return std::move(ai);
}

SoundData* Entity::getVoiceSound(int index) const {
    auto soundAt = [&](int i) -> SoundData* {
        if (i < 0 || !data) return nullptr;
        const auto at = static_cast<size_t>(i);
        if (at < data->sounds.size() && data->sounds[at]) return data->sounds[at];
        const RaceData* race = getRace();
        return race && at < race->sounds.size() ? race->sounds[at] : nullptr;
    };
    if (gender == GENDER_FEMALE)
        if (SoundData* female = soundAt(index + 1)) return female;
    return soundAt(index);
}
