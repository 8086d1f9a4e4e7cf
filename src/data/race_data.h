#pragma once
// Races: the physical kind of a unit (footprint, height, weight, flight, body, senses, damage
// taken by kind, behaviour flags, the body left behind, traits, abilities and voice).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/trait_data.h"
#include "engine/color.h"
#include "toolkit/compendium.h"

class DatasetFile;
class SoundData;
class SpecialAbilityData;
struct AnatomyData;
struct ItemData;
struct MaterialData;

/// The six voice sounds of a unit, female variants right after the plain ones.
enum entitySoundType {
    ENTITY_SOUND_HURT,
    ENTITY_SOUND_HURT_F,
    ENTITY_SOUND_CRITICAL,
    ENTITY_SOUND_CRITICAL_F,
    ENTITY_SOUND_DEATH,
    ENTITY_SOUND_DEATH_F,
    ENTITY_SOUND_TYPE_COUNT
};
extern const char* const entitySoundTypeNames[ENTITY_SOUND_TYPE_COUNT];

/// Damage types that races give a percentage for ("AP" to "SM").
inline constexpr int kRaceDamageTypes = 12;

struct RaceData {
    int id = 0;
    std::string tag;
    std::string name;
    /// Side of the square footprint in cells, 1 to 10.
    int size = 1;
    int weight = 0;
    /// In ninths of a level; kneeling 0: cannot kneel.
    int standingHeight = 0;
    int kneelingHeight = 0;
    /// The standing height in whole levels, rounded up.
    int getHeightInCells() const { return (standingHeight + 8) / 9; }
    bool flies = false;
    int profile = 0;
    int fovShape = 0;
    int viewRange = 0;
    int motionPerStep = 0;
    const MaterialData* material = nullptr;
    const AnatomyData* anatomy = nullptr;
    std::array<int, kRaceDamageTypes> damagePercent{};
    bool immuneToStun = false;
    bool cannotUseItems = false;
    bool shootsWithoutTurning = false;
    bool turnsToAttacker = false;
    bool prefersBurst = false;
    bool restrictedReactions = false;
    int minLightToSee = 0;
    /// Null only for races immune to unconsciousness.
    const ItemData* corpseItem = nullptr;
    std::vector<Trait> traits;
    std::vector<SpecialAbilityData*> specialAbilities;
    bool silent = false;
    SoundData* footstep = nullptr;
    /// By entitySoundType; always six entries, null for none.
    std::vector<SoundData*> sounds;
    int fallTolerance = 0;
    XColor color;
};

extern Compendium<RaceData> raceCompendium;

/// The six voice sound columns starting at `first`; "-" is no sound, an unknown tag is fatal.
void readVoiceSounds(const DatasetFile& file, const std::string& tag, size_t first,
                     std::vector<SoundData*>& out);
