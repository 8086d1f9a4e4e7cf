#pragma once
// Test support for the world and every layer above it: each battle hook installed with a
// recording fake, game time stepped by hand in 14 ms steps, FATAL entries thrown (LogCapture),
// every global of the battle put back between tests, and dataset records made in code.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/nameset_data.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "support/log_capture.h"
#include "toolkit/compendium.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/combat/particle_special_data.h"
#include "world/world_factories.h"

class Entity;
class Faction;
class Item;
class Prop;
class SoundData;
class SpecialAbilities;
class SpecialAbilityData;
struct ItemData;
struct PropData;

/// The seed of randomGen at the start of every test.
inline constexpr int kWorldTestSeed = 12345;

/// A stand-in for an ability definition. The world holds definitions by pointer only and reads
/// these facts through the hooks, so its tests need no abilities layer.
struct FakeAbility {
    int id = 0;
    std::string tag;
    int triggerType = 0;
    int destroyCount = 0;
    int removeCount = 0;
    int firstEffectType = -1;  ///< saEffectType of the first effect; -1 none
};

/// One SHOW_MSG, direct interface message or COMBAT_MSG.
struct RecordedMessage {
    int index = 0;
    std::string t1, t2, t3;
    Entity* actor1 = nullptr;
    Entity* actor2 = nullptr;
    Pos3D pos;
};

struct RecordedSound {
    Pos3D pos;
    const SoundData* sound = nullptr;
    int group = 0;
};

struct RecordedTrigger {
    int triggerType = 0;
    const SpecialAbilities* holder = nullptr;
};

/// The fakes behind the hooks, their settings and what they were asked.
struct FakeHooks {
    /// Puts a fake in every entry of battleHooks.
    void install();

    // ---- Ability definitions: the pointers the world holds map to the facts here.
    SpecialAbilityData* addAbility(const std::string& tag, int triggerType, int destroyCount = 0,
                                   int removeCount = 0);
    /// The facts behind a definition pointer; null for a pointer no fake made.
    const FakeAbility* fact(const SpecialAbilityData* data) const;
    std::deque<FakeAbility> abilities;

    // ---- Sounds: stand-ins known by address; a sound's id is its index here.
    SoundData* addSound(const std::string& tag);
    std::deque<std::string> soundTags;

    /// When set, what the abilities do for a run (kill, destroy, spawn): triggerAbilities and
    /// checkTriggers answer its result instead of triggerResult.
    std::function<bool(int triggerType, Entity* actor, Entity* effectEntity)> script;
    /// What triggerAbilities answers, and what it was asked.
    bool triggerResult = false;
    std::vector<RecordedTrigger> triggers;

    // ---- The map view.
    Faction* focus = nullptr;
    /// With seesAll off, only the listed units and positions are visible.
    bool seesAll = true;
    std::vector<const Entity*> visibleEntities;
    std::vector<Pos3D> visiblePositions;
    bool showingBlast = false;
    float noise = 0.0f;
    Pos2D mapCorner{0, 0};  ///< the map view's top left console cell

    // ---- Font sets of the engine; a switch is recorded in calls ("setFontSetByName Large").
    std::vector<std::string> fontSets{"Standard", "Large"};
    std::string fontSet = "Standard";
    bool mapViewOpened = false;

    // ---- Battle particles: alive until released; a spawned particle is recorded and counts
    // as alive.
    void holdParticles(int count = 1) { liveParticles += count; }
    /// No particle lives any more; every projectile spawned so far arrives.
    void releaseParticles();
    int liveParticles = 0;
    struct ParticleSpawn {
        int templateIndex = -1;
        Pos3D cell, sub;
        bool hasEnd = false;
        Pos3D endCell, endSub;
        std::unique_ptr<ParticleSpecialData> data;
        bool arrived = false;
    };
    std::vector<ParticleSpawn> spawns;

    // ---- Explosion particles: each launched one is recorded and counts as alive.
    struct ExplosionLaunch {
        int particle = -1;
        Pos3D from, to;
        std::shared_ptr<const ExplosionPayload> payload;
    };
    std::vector<ExplosionLaunch> explosionLaunches;

    // ---- Records.
    std::vector<RecordedMessage> shown;   ///< SHOW_MSG
    std::vector<RecordedMessage> direct;  ///< interface messages put on the strip directly
    std::vector<RecordedMessage> combat;  ///< COMBAT_MSG
    /// The combat messages told of the unit that a blast caught it (hostile, neutral, ally).
    std::vector<int> blastHitsTold(const Entity& unit) const;
    std::vector<RecordedSound> sounds;  ///< both kinds of positional sound
    /// Every other hook call in order, as its name and its arguments ("setZView 2").
    std::vector<std::string> calls;
};

/// A test of the world: hooks faked, globals reset before and after, the battle owned here.
class WorldTest : public LogCapture {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Advances gameTime by `steps` update steps of frameStep (14 ms).
    static void step(int steps = 1);

    /// A new empty battle as battleScape, replacing the test's earlier one.
    BattleScape& newBattle();
    BattleScape& battle() { return *battle_; }

    /// A faction of the kind, next in the battle's turn order (its id), without explored cells;
    /// the computer plays it when aiControlled (it has a driver).
    Handle<Faction> addFaction(int kind, bool aiControlled = false);
    /// Gives the faction a driver of its own, or takes it away.
    static void setAIControlled(Handle<Faction> faction, bool on);
    Handle<Prop> addProp(const PropData* data = nullptr);
    Handle<Item> addItem(const ItemData* data = nullptr);
    /// A unit of a bare one-cell kind, placed nowhere and in no faction.
    Handle<Entity> addUnit();

    // ---- Dataset records made in code, owned by their compendiums until the datasets are
    // cleared; ids are their indices. Their texts are noted as their loaders note them.
    template <typename T>
    static T* add(Compendium<T>& compendium, std::unique_ptr<T> record) {
        record->id = static_cast<int>(compendium.size());
        compendium.push_back(std::move(record));
        return compendium.back().get();
    }

    static TraitData* trait(const std::string& tag) {
        auto t = std::make_unique<TraitData>();
        t->tag = tag;
        return add(traitCompendium, std::move(t));
    }
    static InvSlotData* slot(const std::string& tag, int manipulable = 0, int useType = 0,
                             bool weightless = false) {
        auto s = std::make_unique<InvSlotData>();
        s->tag = s->name = tag;
        s->manipulable = manipulable;
        s->useType = useType;
        s->weightless = weightless;
        return add(invSlotCompendium, std::move(s));
    }
    static BodyPartData* bodyPart(const std::string& tag, std::vector<const InvSlotData*> slots) {
        auto p = std::make_unique<BodyPartData>();
        p->tag = p->name = tag;
        p->slots = std::move(slots);
        return add(bodyPartCompendium, std::move(p));
    }
    static RaceData* race(const std::string& tag, int size, int standing, int kneeling,
                          std::vector<const BodyPartData*> parts) {
        auto a = std::make_unique<AnatomyData>();
        a->tag = a->name = tag + "Anatomy";
        a->bodyParts = std::move(parts);
        auto r = std::make_unique<RaceData>();
        r->tag = r->name = tag;
        r->size = size;
        r->standingHeight = standing;
        r->kneelingHeight = kneeling;
        r->anatomy = add(anatomyCompendium, std::move(a));
        r->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        noteDataText(DataTexts::RaceAndItemNames, r->name);
        return add(raceCompendium, std::move(r));
    }
    static ItemData* item(const std::string& tag, int type, int count = 0, int weight = 0) {
        auto it = std::make_unique<ItemData>();
        it->tag = it->name = tag;
        it->itemType = type;
        it->count = count;
        it->weight = weight;
        noteDataText(DataTexts::RaceAndItemNames, it->name);
        return add(itemCompendium, std::move(it));
    }
    static ArmorData* armour(ItemData* armourItem, std::array<int, 5> values) {
        auto a = std::make_unique<ArmorData>();
        a->item = armourItem;
        a->armor = values;
        noteDataText(DataTexts::ArmorTexts, armourItem->name);
        ArmorData* record = add(armorCompendium, std::move(a));
        armourItem->armor = record;
        return record;
    }
    /// A unit kind whose twelve ranges are all `value` (TU 1 to 99 keeps every unit alive).
    static EntityData* entity(const std::string& tag, const std::string& name, const RaceData* r,
                              int value = 50) {
        auto e = std::make_unique<EntityData>();
        e->tag = tag;
        e->name = name;
        e->race = r;
        e->attributes.fill(IntRange(value, value));
        noteDataText(DataTexts::UnitNames, e->name);
        return add(entityCompendium, std::move(e));
    }
    static NamesetData* nameset(const std::string& tag, std::vector<std::string> male,
                                std::vector<std::string> female, std::vector<std::string> last) {
        auto n = std::make_unique<NamesetData>();
        n->tag = tag;
        n->firstNames[GENDER_MALE] = std::move(male);
        n->firstNames[GENDER_FEMALE] = std::move(female);
        n->lastNames = std::move(last);
        for (const auto& names : {n->firstNames[GENDER_MALE], n->firstNames[GENDER_FEMALE], n->lastNames})
            for (const std::string& name : names) noteDataText(DataTexts::UnitNames, name);
        namesetCompendium.push_back(std::move(n));
        return namesetCompendium.back().get();
    }

    /// A two-armed body: head, torso (belt, pack), right arm (primary hand), left arm
    /// (secondary hand).
    struct Biped {
        InvSlotData *rightHand, *leftHand, *belt, *pack;
        RaceData* race;
    };
    static Biped biped(const std::string& raceTag = "Human", int standing = 17, int kneeling = 12) {
        Biped b;
        b.rightHand = slot("RightHand", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
        b.leftHand = slot("LeftHand", SLOT_MANIPULABLE_SECONDARY, SLOT_USE_H);
        b.belt = slot("Belt", 0, SLOT_USE_N);
        b.pack = slot("Pack", 0, SLOT_USE_N, true);
        b.race = race(raceTag, 1, standing, kneeling,
                      {bodyPart("Head", {}), bodyPart("Torso", {b.belt, b.pack}),
                       bodyPart("ArmR", {b.rightHand}), bodyPart("ArmL", {b.leftHand})});
        return b;
    }

    static Entity* unitOf(Handle<Entity> h) { return h.get(); }
    static Item* itemOf(Handle<Item> h) { return h.get(); }
    static Item& newItem(const ItemData* data) { return *WorldFactories::createItem(data).get(); }
    static Entity& newUnit(const EntityData* data) { return *WorldFactories::createEntity(data).get(); }

    /// Makes the battle of newBattle; the battle layer's fixture makes its own class.
    virtual std::unique_ptr<BattleScape> makeBattle();

    FakeHooks hooks;
    std::unique_ptr<BattleScape> battle_;
};

/// The world's battle record with the battle layer's light work counted instead of done.
class RecordingBattleScape : public BattleScape {
public:
    void refreshLightAndVision(bool) override { ++refreshes; }
    bool updateVision() override {
        ++visionUpdates;
        return false;
    }
    int refreshes = 0;
    int visionUpdates = 0;
    int staticLightRecalcs = 0;

protected:
    void recalculateStaticLight() override { ++staticLightRecalcs; }
};

/// Every global of the world back to its start: the battle (deleted), the map of cells, the
/// object managers and the handle counter, the companions, the ability globals, the score
/// keeper and its tables, the settings, the hooks, the dataset records, the clocks and both
/// random generators.
void resetWorldGlobals();

/// A dataset record made in code, owned by its compendium until the datasets are cleared: its
/// id is its index, its name the tag unless one is given.
template <typename T>
T& addRecord(Compendium<T>& compendium, const std::string& tag, const std::string& name = "") {
    auto record = std::make_unique<T>();
    record->id = static_cast<int>(compendium.size());
    record->tag = tag;
    if constexpr (requires { record->name; }) record->name = name.empty() ? tag : name;
    compendium.push_back(std::move(record));
    return *compendium.back();
}
