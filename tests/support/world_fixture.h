#pragma once
// Test support for the world and every layer above it: each battle hook installed with a
// recording fake, game time stepped by hand in 14 ms steps, FATAL entries thrown (LogCapture),
// every global of the battle put back between tests, and dataset records made in code.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "toolkit/compendium.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battlescape.h"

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

    // ---- Battle particles: alive until released.
    void holdParticles(int count = 1) { liveParticles += count; }
    void releaseParticles() { liveParticles = 0; }
    int liveParticles = 0;

    // ---- Records.
    std::vector<RecordedMessage> shown;   ///< SHOW_MSG
    std::vector<RecordedMessage> direct;  ///< interface messages put on the strip directly
    std::vector<RecordedMessage> combat;  ///< COMBAT_MSG
    std::vector<RecordedSound> sounds;    ///< both kinds of positional sound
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

    /// A faction of the kind, next in the battle's turn order.
    Handle<Faction> addFaction(int kind, bool aiControlled = false);
    Handle<Prop> addProp(const PropData* data = nullptr);
    Handle<Item> addItem(const ItemData* data = nullptr);

    /// Makes the battle of newBattle; the battle layer's fixture makes its own class.
    virtual std::unique_ptr<BattleScape> makeBattle();

    FakeHooks hooks;
    std::unique_ptr<BattleScape> battle_;
};

/// The world's battle record with the battle layer's light work counted instead of done.
class RecordingBattleScape : public BattleScape {
public:
    void refreshLightAndVision() override { ++refreshes; }
    int refreshes = 0;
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
