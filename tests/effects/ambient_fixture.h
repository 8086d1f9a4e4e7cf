#pragma once
// Test support for the ambient sound system: the world fixture with a floor map of the text
// builder, the effects' own hooks installed over the fakes, the twelve ambient groups and the
// fire group with a fire loop, sounds and prop types made in code, a recording mixer and the
// engine's tick count set by hand.

#include <memory>
#include <string>
#include <vector>

#include "effects/ambient_sound.h"
#include "effects/effects_hooks.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "effects/sound_playback.h"
#include "engine/engine.h"
#include "recording_sound_output.h"
#include "support/battle_map.h"
#include "support/world_fixture.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

class AmbientTest : public WorldTest {
protected:
    /// The sample of the fire loop.
    static constexpr int kFireSample = 99;

    void SetUp() override {
        WorldTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        clearSoundData();
        internalSoundGroups.assign(INTERNAL_SOUND_GROUP_COUNT, nullptr);
        internalSounds.assign(INTERNAL_SOUND_COUNT, nullptr);
        for (int g = 0; g <= AmbientSoundSystem::kFireGroup; ++g)
            internalSoundGroups[static_cast<size_t>(g)] =
                &addRecord(soundGroupCompendium, internalSoundGroupNames[g]);
        fire = &addRecord(soundCompendium, "FIRE");
        fire->soundType = SOUND_PROP;
        fire->samples = {kFireSample};
        internalSounds[IS_FIRE] = fire;
        noAudio = false;
        soundTypeEnabled[SOUND_PROP] = true;
        setSoundOutput(&out);
        now = 5000;
        KILN::setLoopTickSource([] { return now; });
        installEffectsHooks();
        ambientSoundSystem.reset();
        out.calls.clear();
    }

    void TearDown() override {
        ambientSoundSystem.reset();
        setSoundOutput(nullptr);
        KILN::setLoopTickSource(nullptr);
        setSoundListenerSearch(nullptr);
        clearSoundData();
        for (bool& on : soundTypeEnabled) on = false;
        soundTypeEnabled[SOUND_UI] = true;
        WorldTest::TearDown();
    }

    /// A floor map of the size, every level walkable.
    void floorMap(int width, int height, int levels) {
        map->build(std::vector<std::vector<std::string>>(
            static_cast<size_t>(levels),
            std::vector<std::string>(static_cast<size_t>(height),
                                     std::string(static_cast<size_t>(width), '.'))));
    }

    /// An ambient sound with the file's range (0: none) and one sample, 100 + its id.
    static SoundData& ambient(const std::string& tag, int range, int levelRange = 0,
                              int falloff = FALLOFF_LINEAR, int minRange = 0) {
        SoundData& s = addRecord(soundCompendium, tag);
        s.soundType = SOUND_PROP;
        s.minRange = minRange;
        s.maxRange = range == 0 ? 0 : range + 1;
        s.levelRange = levelRange;
        s.falloff = falloff;
        s.samples = {100 + s.id};
        return s;
    }
    static int sampleOf(const SoundData& s) { return s.samples.front(); }

    /// A prop type that sounds (or not, with null).
    PropData& propType(const SoundData* sound) {
        const std::string tag = "Prop" + std::to_string(propCompendium.size());
        PropData& p = addTestPropType(tag, '\0', map->stone);
        p.ambientSound = const_cast<SoundData*>(sound);
        return p;
    }
    /// Puts a new prop of the type on the cell as a placement does.
    Prop& place(const PropData& type, const Pos3D& at) {
        Prop& prop = *WorldFactories::createProp(&type).get();
        prop.setPosition(at);
        cellMap.at(at)->setProp(prop.getHandle());
        prop.startEffects();
        return prop;
    }
    Prop& place(const SoundData* sound, const Pos3D& at) { return place(propType(sound), at); }

    /// A unit one level high with a footprint of size x size cells, standing at the origin.
    Entity& unitAt(const Pos3D& origin, int size = 1) {
        const std::string tag = "Listener" + std::to_string(size);
        const EntityData* kind = nullptr;
        for (auto& e : entityCompendium)
            if (e->tag == tag) kind = e.get();
        if (!kind) kind = entity(tag, tag, race(tag + "Race", size, 9, 6, {}));
        Entity& unit = newUnit(kind);
        unit.changePos(origin, false);
        return unit;
    }
    static void moveTo(Entity& unit, const Pos3D& origin) { unit.changePos(origin, true); }

    /// The system hears from the unit from this update on.
    static void listenFrom(const Entity& unit) {
        ambientSoundSystem.setFocusEntity(unit.getHandle());
        ambientSoundSystem.update();
    }

    /// The sounds the slots hold, as "tag@group", slot 0 first.
    static std::vector<std::string> slotTexts() {
        std::vector<std::string> out;
        for (const auto& s : ambientSoundSystem.getSlots())
            if (s.sound) out.push_back(s.sound->tag + "@" + std::to_string(s.group));
        return out;
    }

    /// Every entry of a cell as "tag volume", in list order.
    static std::vector<std::string> heardAt(const Pos3D& at) {
        std::vector<std::string> out;
        for (const auto& e : cellMap.at(at)->getAmbientSounds())
            out.push_back(e->sound->tag + " " + std::to_string(e->volume));
        return out;
    }

    static inline uint32_t now = 0;
    RecordingSoundOutput out;
    SoundData* fire = nullptr;
    std::unique_ptr<TestBattleMap> map;
};
