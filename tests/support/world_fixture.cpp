/*
 * Replaces the battle layer's hooks with fakes that write down what the world asked for, and puts
 * the world's globals in a known state around each test. The installed lambdas keep a pointer to
 * their FakeHooks: answers come from its fields at the moment of the call, and requests end up in
 * its lists for the test to read. WorldTest resets the globals first and installs the fakes
 * second, because the reset also resets the hooks. Taking down runs with the fakes in place until
 * the battle is gone. Ability and sound definitions are known by address alone.
 */
#include "support/world_fixture.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "toolkit/game_time.h"
#include "toolkit/random.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"
#include "world/ai/faction_ai_driver.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/movement_range.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/terrain/support.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The id is the index in abilities, so the first ability gets 0 and the third gets 2. The list is
// a deque because adding at its end leaves the earlier elements where they are, and their
// addresses are what the world holds. Do not erase or insert in the middle. A first effect type
// other than -1 is set on the element afterwards, and the hooks see it at their next call.
SpecialAbilityData* FakeHooks::addAbility(const std::string& tag, int triggerType, int destroyCount,
                                          int removeCount) {
    abilities.push_back(
        FakeAbility{static_cast<int>(abilities.size()), tag, triggerType, destroyCount, removeCount, -1});
    // Never read through: the world only passes the pointer back to the hooks below.
    return reinterpret_cast<SpecialAbilityData*>(&abilities.back());
}

// Compares addresses without reading through the pointer, so null or a foreign pointer is a valid
// question.
const FakeAbility* FakeHooks::fact(const SpecialAbilityData* data) const {
    for (const FakeAbility& a : abilities)
        if (reinterpret_cast<const SpecialAbilityData*>(&a) == data) return &a;
    return nullptr;
}

// The address of the stored tag serves as the sound. Adding the same tag twice makes two sounds
// with different ids, since soundId compares addresses and not texts.
SoundData* FakeHooks::addSound(const std::string& tag) {
    soundTags.push_back(tag);
    // Never read through, as the ability stand-ins.
    return reinterpret_cast<SoundData*>(&soundTags.back());
}

// May be called again in the middle of a test, as TearDown does: hooks the test replaced become
// fakes again, while the records and settings gathered so far stay. This object must stay at its
// address while the hooks are in use.
void FakeHooks::install() {
    BattleHooks& h = battleHooks;
    h = BattleHooks();
    // Copied into the lambdas that capture by value. The copy still holds the pointer to this
    // object, so the texts land in the one shared list, in call order.
    auto call = [this](std::string text) { calls.push_back(std::move(text)); };
    // Returns a copy of the facts as they are now. An unknown definition reads as id -1, an empty
    // tag, trigger type -1 and counts of 0, which keeps the readers below free of null checks.
    auto factOf = [this](const SpecialAbilityData& a) {
        const FakeAbility* f = fact(&a);
        return f ? *f : FakeAbility{-1, "", -1, 0, 0, -1};
    };

    h.abilityId = [=](const SpecialAbilityData& a) { return factOf(a).id; };
    h.abilityTag = [=](const SpecialAbilityData& a) { return factOf(a).tag; };
    h.abilityTriggerType = [=](const SpecialAbilityData& a) { return factOf(a).triggerType; };
    h.abilityDestroyCount = [=](const SpecialAbilityData& a) { return factOf(a).destroyCount; };
    h.abilityRemoveCount = [=](const SpecialAbilityData& a) { return factOf(a).removeCount; };
    h.abilityFirstEffectType = [=](const SpecialAbilityData& a) { return factOf(a).firstEffectType; };
    // The candidates are listed afresh at each read, in deque order, so a position in the list
    // equals the ability's id. When the read fails, data keeps its former value.
    h.readAbilityRef = [this](std::istream& in, const SpecialAbilityData*& data) {
        std::vector<const FakeAbility*> list;
        for (const FakeAbility& a : abilities) list.push_back(&a);
        const FakeAbility* found = nullptr;
        if (!readCompendiumRef(in, found, list)) return false;
        data = reinterpret_cast<const SpecialAbilityData*>(found);
        return true;
    };
    // The request is recorded before the script runs, so triggers the script itself causes come
    // after it in the list.
    h.triggerAbilities = [this](int type, Entity* actor, Entity*, Prop*, Item*, const Pos3D*,
                                const std::string*, SpecialAbilities& holder, Entity* target, Prop*, Item*,
                                const Pos3D*) {
        triggers.push_back({type, &holder});
        return script ? script(type, actor, target) : triggerResult;
    };
    // Recorded in calls and not in triggers. The script gets no actor here, and without a script
    // the answer is false whatever triggerResult says.
    h.checkTriggers = [this, call](TriggeredAbilityList&, int type, Entity* target, Prop*, Item*,
                                   const Pos3D*) {
        call("checkTriggers " + intToString(type));
        return script ? script(type, nullptr, target) : false;
    };

    h.loadMapChars = [=](Matrix3D<int>&, Matrix3D<int>&) {
        call("loadMapChars");
        return false;
    };
    h.loadFactions = [=] { call("loadFactions"); };
    // The spawners only note the request. The handle passed by reference is left as it was and no
    // unit is made.
    h.spawnAlienARRP = [=](Handle<Entity>&) { call("spawnAlienARRP"); };
    h.spawnAlienArea51 = [=](Handle<Entity>&, int unitClass, Handle<Entity>) {
        call("spawnAlienArea51 " + intToString(unitClass));
    };
    h.spawnAlienExodus = [=](Handle<Entity>&, int unitClass) {
        call("spawnAlienExodus " + intToString(unitClass));
    };
    h.spawnCivilianExodus = [=](const Pos2D& area) {
        call("spawnCivilianExodus " + coordText(area.x, area.y));
    };

    h.updateParticleEngines = [=] { call("updateParticleEngines"); };
    h.battleParticlesAlive = [this] { return liveParticles > 0; };
    // Killing a particle is recorded and answered with true, but liveParticles does not fall;
    // releaseParticles is what ends the waiting.
    h.killItemParticle = [=](Handle<Item> item) {
        call("killItemParticle " + std::to_string(item.getRaw()));
        return true;
    };
    h.killPropParticle = [=](Handle<Prop> prop) {
        call("killPropParticle " + std::to_string(prop.getRaw()));
        return true;
    };
    h.startPropParticle = [=](int templateIndex, const Pos3D& cell, Handle<Prop> prop) {
        call("startPropParticle " + intToString(templateIndex) + " " + toString(cell) + " " +
             std::to_string(prop.getRaw()));
        return true;
    };
    h.spawnMapParticle2D = [=](const std::string& name, const Pos2D& column, const XColor&) {
        call("spawnMapParticle2D " + name + " " + coordText(column.x, column.y));
        return true;
    };
    h.killMapParticleGroup = [=](const std::string& group) { call("killMapParticleGroup " + group); };
    // Keeps a share in the payload, so a test can look at it after the launch. releaseParticles
    // takes these particles out of the count but does nothing with their payloads.
    h.launchExplosionParticle = [this](int particle, const Pos3D& from, const Pos3D& to,
                                       std::shared_ptr<const ExplosionPayload> payload) {
        explosionLaunches.push_back({particle, from, to, std::move(payload)});
        ++liveParticles;
        return true;
    };
    // The end points are optional: a null endCell gives hasEnd false and a default position. They
    // are copied because the record outlives the call. The special data moves into the record,
    // where releaseParticles later finds the step to resume.
    h.spawnBattleParticle = [this, call](int templateIndex, const Pos3D& cell, const Pos3D& sub,
                                         const Pos3D* endCell, const Pos3D* endSub,
                                         std::unique_ptr<ParticleSpecialData> data) {
        call("spawnBattleParticle " + intToString(templateIndex) + " " + toString(cell) +
             (endCell ? " -> " + toString(*endCell) : std::string()));
        spawns.push_back(ParticleSpawn{templateIndex, cell, sub, endCell != nullptr,
                                       endCell ? *endCell : Pos3D(), endSub ? *endSub : Pos3D(),
                                       std::move(data), false});
        ++liveParticles;
        return true;
    };
    // Adds one record per type asked for, so types 2 and 5 give two records with the same holder.
    // The list of collected abilities is left untouched, as if none had matched.
    h.collectAbilities = [this](SpecialAbilities& holder, const std::vector<int>& types, Entity*, Entity*,
                                Prop*, Item*, const Pos3D*, const std::string*,
                                std::vector<std::unique_ptr<TriggeredAbility>>&) {
        for (int type : types) triggers.push_back({type, &holder});
    };
    h.spawnMapParticle2DFrom = [=](const Particle2D::ParticleData&, const Pos2D& column) {
        call("spawnMapParticle2DFrom " + coordText(column.x, column.y));
    };

    h.playPositionalSound = [this](const Pos3D& pos, const SoundData* sound, int group) {
        sounds.push_back({pos, sound, group});
        return true;
    };
    // A copy of the same fake: both hooks fill the one sounds list, and a record does not tell
    // which of them was called.
    h.playSoundAtPos = h.playPositionalSound;
    // A sound without a place is recorded at the default position.
    h.playSound = [this](const SoundData* sound, int group) { sounds.push_back({Pos3D(), sound, group}); };
    h.ambientReset = [=] { call("ambientReset"); };
    h.ambientUpdate = [=] { call("ambientUpdate"); };
    h.ambientStopAll = [=] { call("ambientStopAll"); };
    h.ambientSetFocusEntity = [=](Entity*) { call("ambientSetFocusEntity"); };
    h.ambientAddSound = [=](Prop*) { call("ambientAddSound"); };
    h.ambientRemoveSound = [=](Prop*) { call("ambientRemoveSound"); };
    // The inverse of soundById: the index of the matching address, or -1 for a sound addSound did
    // not make.
    h.soundId = [this](const SoundData& sound) {
        for (size_t i = 0; i < soundTags.size(); ++i)
            if (reinterpret_cast<const SoundData*>(&soundTags[i]) == &sound) return static_cast<int>(i);
        return -1;
    };
    h.soundById = [this](int id) -> const SoundData* {
        if (id < 0 || static_cast<size_t>(id) >= soundTags.size()) return nullptr;
        return reinterpret_cast<const SoundData*>(&soundTags[static_cast<size_t>(id)]);
    };

    // The actors are kept as bare pointers. Once a unit is destroyed its pointer may be compared
    // but not read through.
    h.showMsg = [this](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                       Entity* a1, Entity* a2, const Pos3D& pos) {
        shown.push_back({index, t1, t2, t3, a1, a2, pos});
    };
    h.showMsgDirect = [this](int index) { direct.push_back({index, "", "", "", nullptr, nullptr, Pos3D()}); };
    h.combatMsg = [this](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                         Entity* a1, Entity* a2, const Pos3D& pos) {
        combat.push_back({index, t1, t2, t3, a1, a2, pos});
    };
    h.resetMessageLogs = [=] { call("resetMessageLogs"); };
    // Two empty logs, as with nothing installed.
    h.serializeMessageLogs = [=](std::ostream& out) {
        call("serializeMessageLogs");
        writeLE32(out, uint32_t{0});
        writeLE32(out, uint32_t{0});
    };
    // Accepts what serializeMessageLogs writes, eight bytes of two zero counts. The counts are
    // compared only after both reads succeed, as they have no value before. Counts of 0 and 1 give
    // false.
    h.unserializeMessageLogs = [=](std::istream& in) {
        call("unserializeMessageLogs");
        uint32_t combatCount, shortCount;
        return readLE32(in, combatCount) && readLE32(in, shortCount) && combatCount == 0 && shortCount == 0;
    };
    h.deleteMessageLogs = [=] { call("deleteMessageLogs"); };

    h.openScanner = [=](const Pos3D& pos, const SpecialAbilityEffect&, Handle<Entity> actor,
                        const Rect& frame) {
        call("openScanner " + toString(pos) + " " + std::to_string(actor.getRaw()) + " frame " +
             intToString(frame.x) + " " + intToString(frame.y) + " " + intToString(frame.w) + " " +
             intToString(frame.h));
    };
    h.mapViewCorner = [this] { return mapCorner; };
    h.openProfile = [=](Handle<Entity> unit) { call("openProfile " + std::to_string(unit.getRaw())); };
    h.openMedikit = [=](Handle<Entity> user, Handle<Entity> patient, Handle<Item> mediKit) {
        call("openMedikit " + std::to_string(user.getRaw()) + " " + std::to_string(patient.getRaw()) + " " +
             std::to_string(mediKit.getRaw()));
    };

    h.getFocusFaction = [this] { return focus; };
    h.setFocusFaction = [this](Faction* faction) {
        focus = faction;
        calls.push_back("setFocusFaction");
    };
    // Units are matched by address, positions by value. Both lists are read at the call, so a test
    // can change what is visible between two steps.
    h.isEntityVisible = [this](const Entity& e) { return seesAll || contains(visibleEntities, &e); };
    h.isPosVisible = [this](const Pos3D& p) { return seesAll || contains(visiblePositions, p); };
    h.setZView = [=](int level) { call("setZView " + intToString(level)); };
    // Only the number of units is kept: type 2 switched on for three units reads "showMapLabels 2
    // on 3".
    h.showMapLabels = [=](int type, bool flag, const std::vector<Handle<Entity>>& units) {
        call("showMapLabels " + intToString(type) + (flag ? " on " : " off ") + std::to_string(units.size()));
    };
    h.hideMapLabels = [=](int type) { call("hideMapLabels " + intToString(type)); };
    h.closeWithRequest = [=](int request) { call("closeWithRequest " + intToString(request)); };
    h.isShowingBlast = [this] { return showingBlast; };
    h.noteExplosion = [=](const Pos3D& pos) { call("noteExplosion " + toString(pos)); };
    h.resetPathPreview = [=] { call("resetPathPreview"); };
    h.flickerNoise = [this](const Pos2D&) { return noise; };
    h.fontSetName = [this] { return fontSet; };
    // An unknown name is refused with the current set kept and nothing recorded, so an entry in
    // calls means a switch that took place.
    h.setFontSetByName = [this](const std::string& name) {
        if (!contains(fontSets, name)) return false;
        fontSet = name;
        calls.push_back("setFontSetByName " + name);
        return true;
    };
    h.mapViewOpenedBefore = [this] { return mapViewOpened; };
}

// Deletes whatever battleScape points at. A caller whose battle is owned elsewhere must set the
// pointer to null first, or the battle is deleted twice.
void resetWorldGlobals() {
    delete battleScape;
    battleScape = nullptr;
    cellMap.deleteAll();
    groundCellRecord = earthCellRecord = nullptr;
    clearTimedFactionChanges();
    recentShots.clear();
    saPendingMutations.clear();
    appliedEffectTypes.clear();
    saTriggerContext = SaTriggerContext();
    saTarget = SaTarget();
    // World objects are built on dataset records, so they go before clearDatasets below takes the
    // records away.
    clearWorldObjects();
    usedEntityNames.clear();
    handleGenerationCounter = 0;
    scorekeeper.reset();
    resetScoreTables();
    resetSettings();
    // From here the fakes are no longer installed; SetUp therefore calls install after this
    // function.
    resetBattleHooks();
    DataLoaders::clearDatasets();
    forgetDataTextBytes();
    missingDataObjects.clear();
    lastStepSoundTime = kNoStepSoundYet;
    dijkstraEntityMovementData::reset();
    // The clock starts at 1 and not at 0: the first step brings it to 15, the third to 43.
    gameTime = 1;
    frameStep = 14;
    resetSupportWalk();
    // Both generators restart, so a test draws the same numbers whichever tests ran before it.
    randomGen.seed(kWorldTestSeed);
    resetCrtRand();
}

void WorldTest::SetUp() {
    LogCapture::SetUp();
    resetWorldGlobals();
    hooks.install();
}

void WorldTest::TearDown() {
    // A test may have put its own lambdas over locals it no longer has into the hooks: the
    // fixture's fakes go back in before anything is destroyed, and the battle goes first, while
    // they still record.
    hooks.install();
    // The battle has an owner in battle_, so the global pointer is cleared before the owner
    // deletes it and resetWorldGlobals finds nothing to delete again. A different battle that a
    // test put there stays, and is deleted by that reset.
    if (battle_ && battleScape == battle_.get()) battleScape = nullptr;
    battle_.reset();
    resetWorldGlobals();
    LogCapture::TearDown();
}

// Moves the clock only and updates nothing in the world: three steps of 14 ms add 42.
void WorldTest::step(int steps) {
    for (int i = 0; i < steps; ++i) gameTime += frameStep;
}

std::unique_ptr<BattleScape> WorldTest::makeBattle() {
    return std::make_unique<RecordingBattleScape>();
}

// The global pointer is cleared before makeBattle runs, so the new battle is not built while the
// old one is still current. The old one is destroyed when the new one takes its place in battle_;
// references to it end there.
BattleScape& WorldTest::newBattle() {
    if (battle_ && battleScape == battle_.get()) battleScape = nullptr;
    battle_ = makeBattle();
    battleScape = battle_.get();
    return *battle_;
}

// The id is the number of factions already in the battle, so the third one gets 2, the index it
// takes in the list. Without a battle the id is 0 and the faction is registered but listed
// nowhere; call newBattle first when the turn order matters.
Handle<Faction> WorldTest::addFaction(int kind, bool aiControlled) {
    const int id = battle_ ? static_cast<int>(battle_->factions.size()) : 0;
    Handle<Faction> h =
        WorldFactories::registerFaction(std::make_unique<Faction>(id, kind, XColor(), false, 0, false));
    if (aiControlled) setAIControlled(h, true);
    if (battle_) battle_->factions.push_back(h);
    return h;
}

// The handle must name a living faction. Switching on again replaces the driver with a new one.
void WorldTest::setAIControlled(Handle<Faction> faction, bool on) {
    faction->setAIDriver(on ? std::make_unique<FactionAIDriver>(faction) : nullptr);
}

// The bare pointer is taken before the move because the unique_ptr is empty after it. The handle
// exists only once the manager has the prop, so the prop is told its own handle last.
Handle<Prop> WorldTest::addProp(const PropData* data) {
    auto prop = std::make_unique<Prop>(data);
    Prop* raw = prop.get();
    Handle<Prop> h = propManager.add(std::move(prop));
    raw->setHandle(h);
    return h;
}

Handle<Item> WorldTest::addItem(const ItemData* data) {
    auto item = std::make_unique<Item>(data);
    Item* raw = item.get();
    Handle<Item> h = itemManager.add(std::move(item));
    raw->setHandle(h);
    return h;
}

// The kind is made at the first call and found by its tag afterwards, so several units share one
// record. It is looked up each time and not kept in a static pointer, which would dangle once the
// datasets are cleared between tests. The race has size 1, heights 17 and 12 and no body parts;
// the attributes are all 50.
Handle<Entity> WorldTest::addUnit() {
    static const char* const kTag = "BareUnit";
    EntityData* kind = nullptr;
    for (auto& e : entityCompendium)
        if (e->tag == kTag) kind = e.get();
    if (!kind) kind = entity(kTag, kTag, race("BareRace", 1, 17, 12, {}));
    return WorldFactories::createEntity(kind);
}

// Keeps the order of telling and any repeats. The unit counts only as the first actor, and the
// message ids from the first blast message to the ally one, both included, are taken.
std::vector<int> FakeHooks::blastHitsTold(const Entity& unit) const {
    std::vector<int> told;
    for (const RecordedMessage& m : combat)
        if (m.actor1 == &unit && m.index >= kCombatMsgBlastHit && m.index <= kCombatMsgBlastHitAlly)
            told.push_back(m.index);
    return told;
}

void FakeHooks::releaseParticles() {
    // Set to zero before anything resumes, so an attack that asks whether particles still live is
    // told no.
    liveParticles = 0;
    // Every projectile arrives: the attack waiting for it goes on.
    for (ParticleSpawn& spawn : spawns) {
        // The mark is set before the resume, so a projectile arrives once however often particles
        // are released. A spawn without special data has nothing waiting and is only marked.
        if (spawn.arrived) continue;
        spawn.arrived = true;
        if (spawn.data) spawn.data->resume.resume(kProjectileArrivedStep);
    }
}
