#pragma once
// Materials (what props, cells, races and armours are made of) and sound classes (kinds of
// object that sound differently on each material).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/trait_data.h"
#include "toolkit/compendium.h"

class SoundData;

enum soundClassSoundType {
    SOUND_CLASS_FALL,
    SOUND_CLASS_DROP,
    SOUND_CLASS_PICK_UP,
    SOUND_CLASS_MELEE_HIT,
    SOUND_CLASS_SOUND_TYPE_COUNT
};
extern const char* const soundClassSoundTypeNames[SOUND_CLASS_SOUND_TYPE_COUNT];

/// Damage types with a percentage column in the materials file ("AP" to "SM").
inline constexpr int kMaterialDamageTypes = 12;

struct MaterialData {
    int id = 0;
    std::string tag;
    /// -2: damage never changes the fire; -1: fire damage never ignites; else the ignition level.
    int ignitionThreshold = 0;
    int burnFuel = 0;
    int destructionSmoke = 0;
    std::array<int, kMaterialDamageTypes> damageTypePercent{};
    SoundData* footstepSound = nullptr;
    /// Indexed by projectileImpactSoundType (SINGLE, MULTI).
    std::array<SoundData*, 2> projectileImpactSounds{};
    /// Indexed by shellImpactSoundType (SINGLE, MULTI, MINIGUN).
    std::array<SoundData*, 3> shellImpactSounds{};
    std::vector<Trait> traits;
    /// [soundClassSoundType][sound-class id]: what an object of that class sounds like here.
    std::vector<std::vector<SoundData*>> classSounds;

    /// Whether the material catches fire from a neighbouring fire of the heat (3 to 6): never
    /// with a negative threshold or no fuel, else with 10 - threshold / heat percent.
    bool rollIgnition(int heat) const;
};

struct SoundClassData {
    int id = 0;
    std::string tag;
};

extern Compendium<MaterialData> materialCompendium;
extern Compendium<SoundClassData> soundClassCompendium;
