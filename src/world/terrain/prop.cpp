/*
 * Builds props from their type records, saves and loads them, and keeps their looks, fire,
 * abilities and support links in step with the map. Most answers come from the shared PropData
 * record, while the open state, glyphs, light and traits are copied into the prop so that play can
 * change them. Creation registers the prop first and then hands it its handle, which builds the
 * abilities; sound and animation start only once it is placed. Changes that affect sight or light
 * mark the sight map or raise flags on the battlescape, which may be absent.
 */
#include "world/terrain/prop.h"

#include <algorithm>
#include <cmath>

#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/sight/sight_map.h"
#include "world/sight/view_attenuation.h"
#include "world/terrain/cell.h"
#include "world/terrain/support_links.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

/// The score counting every growth of the kind below that comes into being.
constexpr int kScoreNecrosporesGrown = 70;
const char* const kNecrosporeMass = "Necrospore Mass";

// Each prop owns its own copy, so the light in the type's record stays untouched by what happens
// to one prop.
std::unique_ptr<LightSource> copyPropLight(const LightSource* light) {
    return light ? std::make_unique<LightSource>(*light) : nullptr;
}

/// The prop standing in a map cell, when the cell lies in the map.
Prop* propAt(const Pos3D& p) {
    if (!cellMap.inBounds(p)) return nullptr;
    const Cell* cell = cellMap.at(p).get();
    return cell ? cell->getProp().get() : nullptr;
}

}  // namespace

// A handle that no longer resolves gives the defaults: not smashing, strength 0.
PassingUnit passingUnitOf(Handle<Entity> unit) {
    const Entity* e = unit.get();
    return e ? PassingUnit{e->isSmashing(), e->getAttribCurrent(ATTRIB_ST)} : PassingUnit();
}

Handle<Prop> WorldFactories::createProp(const PropData* data) {
    if (!data) {
        logError("No prop type given", "GM::createProp()");
        return Handle<Prop>();
    }
    Handle<Prop> h = propManager.add(std::make_unique<Prop>(data));
    // The handle exists only after registration, so the prop learns it here and not in its
    // constructor; setHandle then builds the abilities.
    if (Prop* prop = h.get()) prop->setHandle(h);
    return h;
}

Prop::Prop(const PropData* d) : data(d) {
    releaseWorldObjectsAtExit();
    if (!data) return;
    open = data->passable;
    transparent = data->transparent;
    ascii = data->ascii;
    viewAscii = data->sideAscii;
    buildTraits(traits, data->material, data->traits);
    light = copyPropLight(data->light.get());
}

// The fields are read in exactly the order serialize writes them, and the && chain stops at the
// first failure. A field added to one side must be added at the same place on the other.
Prop::Prop(std::istream& in) {
    releaseWorldObjectsAtExit();
    const bool named = handle.unserialize(in) && readCompendiumRef(in, data, propCompendium);
    // The reference itself was readable but led to no record, so this case gets its own message.
    if (named && !data) refuseSaved(in, "prop " + std::to_string(handle.getRaw()) + ": no prop record");
    const bool read =
        named && data && readBinary(in, pos) && readBinary(in, open) && readBinary(in, transparent) &&
        readBinary(in, ascii) && readBinary(in, viewAscii) && readBinary(in, linkedCount) &&
        readBinary(in, linkedFromBelow) && readSupportLinks(in, links) && readBinary(in, fireLevel) &&
        readObjectVector(in, traits, kMaxSavedTraits) && readOptional(in, abilities) &&
        readOptional(in, light) && savedGlyphAndLevelsFit(in, ascii, viewAscii, linkedCount, fireLevel);
    if (read) return;
    // Nothing of a damaged form survives: the manager drops the object.
    failRead(in);
    handle = Handle<Prop>();
    data = nullptr;
    links.clear();
    traits.clear();
    abilities.reset();
    light.reset();
}

// Ends the ground particle, which is known to the hooks by this prop's handle.
Prop::~Prop() {
    stopAnimation();
}

void Prop::serialize(std::ostream& out) const {
    handle.serialize(out);
    writeCompendiumRef(out, data);
    writeBinary(out, pos);
    writeBinary(out, open);
    writeBinary(out, transparent);
    writeBinary(out, ascii);
    writeBinary(out, viewAscii);
    writeBinary(out, linkedCount);
    writeBinary(out, linkedFromBelow);
    writeSupportLinks(out, links);
    writeBinary(out, fireLevel);
    writeObjectVector(out, traits);
    writeOptional(out, abilities);
    writeOptional(out, light);
}

void Prop::setHandle(Handle<Prop> h) {
    handle = h;
    initSpecialAbilities();
}

// Runs at registration and again after a change of type, but not when a saved prop is read, whose
// abilities come from the stream. A growth of the counted kind therefore scores when it is created
// or grown into, not on loading.
void Prop::initSpecialAbilities() {
    if (!data || data->specialAbilities.empty()) {
        abilities.reset();
        return;
    }
    abilities = std::make_unique<SpecialAbilities>(data->specialAbilities);
    if (battleScape) battleScape->addSAProp(this);
    if (data->tag == kNecrosporeMass) scorekeeper.addScore(kScoreNecrosporesGrown, 1, "");
}

void Prop::startEffects() {
    if (battleHooks.ambientAddSound) battleHooks.ambientAddSound(this);
    startAnimation();
}

// A bad index or a prop without a type is logged and leaves everything as it was. Otherwise the
// sound and particle of the old type are stopped before data is replaced, and those of the new
// type start once its state is in place.
void Prop::changeType(int typeIndex) {
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= propCompendium.size() || !data) {
        logError("No prop type " + std::to_string(typeIndex) + " for \"" + getTag() + "\"",
                 "Prop::changeType()");
        return;
    }
    const PropData* next = propCompendium[static_cast<size_t>(typeIndex)].get();
    const LightSource* oldLight = data->light.get();
    const LightSource* newLight = next->light.get();
    // Negating both pointers compares whether each type has a light at all; the contents are
    // compared only when both have one.
    const bool lightChanges = next->viewAttenuation != data->viewAttenuation || !oldLight != !newLight ||
                              (oldLight && newLight && !(*oldLight == *newLight));
    if (lightChanges && battleScape) {
        battleScape->flagStaticLightChanged();
        battleScape->flagEntityLightChanged();
    }
    if (battleHooks.ambientRemoveSound) battleHooks.ambientRemoveSound(this);
    stopAnimation();
    data = next;
    open = data->passable;
    transparent = data->transparent;
    sightMap.markCell(pos);
    // The cell's light blocking is refreshed after open and transparent have taken the new type's
    // values.
    if (Cell* cell = cellHere()) cell->refreshLightBlocking();
    ascii = data->ascii;
    viewAscii = data->sideAscii;
    buildTraits(traits, data->material, data->traits);
    // This runs while the old abilities are still held; then they are dropped and
    // initSpecialAbilities builds those of the new type, registering the prop again if there are
    // any.
    if (battleScape) battleScape->checkRemoveSAProp(this);
    abilities.reset();
    initSpecialAbilities();
    light = copyPropLight(newLight);
    if (battleHooks.ambientAddSound) battleHooks.ambientAddSound(this);
    startAnimation();
    if (battleScape) battleScape->setOrientedAsciiProp(pos);
}

std::string Prop::getName() const {
    return data ? data->name : std::string();
}

std::string Prop::getTag() const {
    return data ? data->tag : std::string();
}

bool Prop::isHiddenInView() const {
    return data && data->invisible;
}

// Read from the type and not from the prop's present state, so opening a door does not change the
// answer.
bool Prop::isPresent() const {
    return data && data->profile == 0 && data->transparent;
}

int Prop::getHeight() const {
    return data ? data->height : 0;
}

// The type's profile returns as soon as the door is closed, because nothing is stored.
int Prop::getProfile() const {
    return !data || isOpenDoor() ? 0 : data->profile;
}

int Prop::getBaseIntegrity() const {
    return data ? data->integrity : 0;
}

bool Prop::announcesDestruction() const {
    return data && data->announceDestruction;
}

int Prop::getFallCushion() const {
    return data ? data->fallCushion : 0;
}

bool Prop::blocksProjectiles() const {
    return data && !isOpenDoor() && data->blocksProjectiles;
}

bool Prop::blocksExplosions() const {
    return data && !isOpenDoor() && data->blocksExplosions;
}

bool Prop::blocksThird() const {
    return data && !isOpenDoor() && data->blocksSmoke;
}

bool Prop::isDoor() const {
    return data && data->doorOpenCost != 0;
}

// The isDoor test also covers a missing record, so data can be read after it.
bool Prop::hasDoorFlag2() const {
    return isDoor() && data->autoClose;
}

int Prop::getDoorValue() const {
    return data ? data->doorOpenCost : 0;
}

void Prop::setSpecialAbilities(std::unique_ptr<SpecialAbilities> list) {
    abilities = std::move(list);
}

int Prop::countSpecialAbility(int abilityId) const {
    return abilities ? abilities->countAbility(abilityId) : 0;
}

void Prop::removeSpecialAbilities(const SpecialAbilityData* ability, bool firstOnly) {
    if (abilities) abilities->removeAbilities(ability, firstOnly);
}

void Prop::removeSpecialAbility(const SpecialAbility* instance) {
    removeHeldAbility(abilities, instance, "Prop::removeSpecialAbility()");
}

void Prop::addGrantedAbility(const SpecialAbilityData* ability, bool addEvenWhenHeld) {
    // A new list cannot hold the ability yet, so the duplicate test is needed only for an existing
    // one.
    if (!abilities)
        abilities = std::make_unique<SpecialAbilities>();
    else if (!addEvenWhenHeld && abilities->hasAbility(ability))
        return;
    abilities->addAbility(ability);
}

XColor Prop::getColor() const {
    if (!data) return XColor();
    if (fireLevel == 0) return data->color;
    // The noise depends on x and y alone, so burning props stacked in one column flicker together.
    const float noise = std::fabs(flickerNoise(Pos2D(pos.x, pos.y)));
    // The tint grows with the fire: level 3 gives 0.45 and from level 9 on it is capped at 1,
    // before the noise scales it.
    const float t = std::min(1.0f, fireLevel * 0.1f + 0.15f) * noise;
    return colorLerp(data->color, colorPalette[5], t);
}

bool Prop::isPassable() const {
    return open || isDoor();
}

bool Prop::isPassableFor(const PassingUnit& unit) const {
    if (isPassable()) return true;
    // The threshold -1 must be excluded explicitly, since any strength of 0 or more would
    // otherwise meet it.
    return data && unit.smashing && data->smashThreshold != -1 && unit.strength >= data->smashThreshold;
}

bool Prop::isPassableFor(Handle<Entity> unit) const {
    return isPassableFor(passingUnitOf(unit));
}

// This only prices the passage; isPassableFor decides whether it is possible. A strength below the
// threshold would raise the surcharge above 15.
int Prop::getMoveCostFor(const PassingUnit& unit) const {
    if (!data) return 0;
    const int cost = data->moveCost;
    if (open || isClosedDoor()) return cost;
    // With a move cost of 10 and a threshold of 40, strength 60 pays 10 + 15 - 2 = 23, and
    // strength 200 would come to 9 but pays the plain cost of 10. The integer division ignores a
    // remainder below 10 points.
    return std::max(cost, cost + 15 - (unit.strength - data->smashThreshold) / 10);
}

int Prop::getMoveCostFor(Handle<Entity> unit) const {
    return getMoveCostFor(passingUnitOf(unit));
}

// The flags depend on the present light and fire, so a caller that removes the prop must ask while
// these are still there.
void Prop::requestViewUpdates() const {
    if (!battleScape || !data) return;
    if (data->viewAttenuation != 0 || light) battleScape->flagStaticLightChanged();
    if (fireLevel != 0) battleScape->flagFireLightChanged();
}

void Prop::startAnimation() {
    if (!data || data->animationType != OBJECT_ANIMATION_GROUND || !battleHooks.startPropParticle) return;
    battleHooks.startPropParticle(data->animationParticle, pos, handle);
    // Remembered so that stopAnimation kills only a particle that was really started.
    particleShown = true;
}

void Prop::stopAnimation() {
    if (!particleShown) return;
    // Cleared before the hook is called, so a repeated stop, such as the destructor's after an
    // earlier one, does nothing.
    particleShown = false;
    if (battleHooks.killPropParticle) battleHooks.killPropParticle(handle);
}

void Prop::setOpenLook() {
    if (!data) return;
    ascii = data->openAscii;
    viewAscii = data->openSideAscii;
    // An open door is see-through whatever its type says; setClosedLook takes the type's own value
    // back from the record.
    transparent = true;
    open = true;
    sightMap.markCell(pos);
    if (Cell* cell = cellHere()) cell->refreshLightBlocking();
}

// Rebuilds the state from the record, as the constructor does, so it also overwrites a glyph set
// through setAscii.
void Prop::setClosedLook() {
    if (!data) return;
    ascii = data->ascii;
    viewAscii = data->sideAscii;
    open = data->passable;
    transparent = data->transparent;
    sightMap.markCell(pos);
    if (Cell* cell = cellHere()) cell->refreshLightBlocking();
}

Cell* Prop::cellHere() const {
    return cellMap.inBounds(pos) ? cellMap.at(pos).get() : nullptr;
}

// Links are appended without clearing the list, so this is meant to run once on a prop that has
// none. Neighbours must already stand on the map, as an empty position gets no link.
void Prop::findLinks() {
    if (!data) return;
    auto link = [&](int d) {
        if (propAt(pos + supportSteps[d])) links.push_back(d);
    };
    if (data->sideSupport != 0)
        for (int d = 0; d < 4; ++d) link(d);
    // A vertical support of 1 links direction 4 alone, 2 links direction 4 and all later ones.
    if (data->verticalSupport == 1) link(4);
    if (data->verticalSupport == 2)
        for (int d = 4; d < kSupportDirections; ++d) link(d);
}

// Works in reverse of findLinks: a supporter one step back along d counts only if it still holds
// link d. Links are stored on the supporter, so removeLink on it lowers this count, while
// linkedCount keeps its old value until updateLinkCount runs.
int Prop::countLinks(bool& fromBelow) const {
    fromBelow = false;
    int count = 0;
    for (int d = 0; d < kSupportDirections; ++d) {
        const Prop* supporter = propAt(pos - supportSteps[d]);
        if (!supporter || !supporter->hasLinkTo(d)) continue;
        ++count;
        // Directions 0 to 3 are the sideways ones, so any higher direction sets the flag.
        if (d > 3) fromBelow = true;
    }
    return count;
}

void Prop::updateLinkCount() {
    linkedCount = countLinks(linkedFromBelow);
}

bool Prop::hasLinkTo(int direction) const {
    return std::find(links.begin(), links.end(), direction) != links.end();
}

void Prop::removeLink(int direction) {
    auto it = std::find(links.begin(), links.end(), direction);
    // Erases one entry at most; a direction that is not held is ignored.
    if (it != links.end()) links.erase(it);
}

// Going from 3 to 1 changes just the number. Marks and flags are set only when the prop starts or
// stops burning, and a delta below the remaining level ends at 0.
void Prop::modFireLevel(int delta) {
    const bool burned = fireLevel != 0;
    fireLevel = std::max(0, fireLevel + delta);
    if (burned == (fireLevel != 0)) return;
    sightMap.markCell(pos);
    if (battleScape) battleScape->flagFireLightChanged();
}

// Puts the fire out at once, without the smoke and burning out that applyFireChange adds when a
// fire dies down.
void Prop::extinguish() {
    if (fireLevel == 0) return;
    sightMap.markCell(pos);
    if (battleScape) battleScape->flagFireLightChanged();
    fireLevel = 0;
}

void Prop::attenuateView(int& budget, float w, int eyeHeight, int eyeLevel, int cellLevel) const {
    // weakensView is false for a prop without a type, so data is valid in the second test, which
    // weighs the prop's height against the eye and whether the ray's cell lies above the eye's
    // level.
    if (!weakensView() || !propWeakensView(eyeHeight, data->height, cellLevel > eyeLevel)) return;
    budget = budgetPastProp(budget, data->viewAttenuation, w);
}

// Unlike crush, this does not force the destruction. Cause 6 is the one destructionMessage maps to
// kCombatMsgBurntAway. When the result is true the prop has been deleted and must not be touched.
bool Prop::burn() {
    return takeDamage(0, DAMAGE_IM, false, false, 6);
}

bool Prop::crush(bool noRubble, int cause) {
    return takeDamage(0, DAMAGE_IM, true, noRubble, cause);
}

// takeHit takes the explosion damage by reference; here it works on the local copy, so the caller
// does not see what the prop used up.
void Prop::takeExplosionHit(Handle<Entity> attacker, const ExplosionData* explosion, int damage) {
    takeHit(attacker, true, nullptr, nullptr, explosion, damage, Handle<Item>());
}
