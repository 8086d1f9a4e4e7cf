#pragma once
// Entity kinds: the kinds of unit the game creates (ranks, aliens, civilians, machines), each
// of one race, with what differs between kinds of a race.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/light_source.h"
#include "data/trait_data.h"
#include "engine/color.h"
#include "toolkit/compendium.h"
#include "toolkit/points.h"

class SoundData;
class SpecialAbilityData;
struct ItemData;
struct RaceData;

/// Computer behaviour of a kind; the count means the caller chooses.
enum aiType { AI_STATIC, AI_NORM, AI_AGG, AI_SCOUT, AI_GUARD, AI_DGUARD, AI_TYPE_COUNT };
extern const char* const aiTypeNames[AI_TYPE_COUNT];

/// How many auto-weapons a new unit can hold: one per hand.
inline constexpr size_t kMaxAutoWeapons = 2;

struct EntityData {
    int id = 0;
    std::string tag;
    const RaceData* race = nullptr;
    /// 3: male or female at random per unit.
    int gender = 3;
    int rank = 0;
    std::string qualifier;
    XColor color;
    int staminaExponent = 0;
    /// Front, left, right, rear, under, when no armour is worn.
    std::array<int, 5> naturalArmor{};
    int lightType = 0;
    /// An AR item, or null.
    const ItemData* autoArmor = nullptr;
    /// Only the first two are placed (primary, then secondary hand).
    std::vector<const ItemData*> autoWeapons;
    std::vector<Trait> traits;
    std::vector<SpecialAbilityData*> specialAbilities;
    /// By entitySoundType; they take precedence over the race's.
    std::vector<SoundData*> sounds;
    /// AI_TYPE_COUNT: chosen when the unit's AI is made.
    int ai = AI_TYPE_COUNT;
    bool smashing = false;
    std::string name;
    /// By attribType; MO is always 100 to 100.
    std::array<IntRange, 12> attributes;
    /// 0: a third of the unit's maximum time units.
    int staminaRecovery = 0;
    std::unique_ptr<LightSource> light;
};

extern Compendium<EntityData> entityCompendium;
