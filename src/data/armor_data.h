#pragma once
// Armours: what wearing an AR item does (armour by side, material, slots, flight, view, light,
// traits, abilities, footstep, the costs of putting it on and off and their combat texts).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/light_source.h"
#include "data/trait_data.h"
#include "toolkit/compendium.h"

class SoundData;
class SpecialAbilityData;
struct AnatomyData;
struct InvSlotData;
struct ItemData;
struct MaterialData;

/// The operator characters of the view-range column, by operatorType value (ADD, SUB, MULT,
/// DIV, SET, MIN; MAX has no character of its own).
extern const char* const armorOperatorChars;

struct ArmorData {
    int id = 0;
    /// The AR item; its tag and name serve the armour.
    const ItemData* item = nullptr;
    const MaterialData* material = nullptr;
    /// Front, left, right, rear, under.
    std::array<int, 5> armor{};
    bool blocksCriticals = false;
    /// -1 stops flight, 0 the race's, 1 flies; others leave flight unchanged.
    int flightMode = 0;
    /// 5 (the enum's count): the race's field of view.
    int fovShape = 5;
    /// 0.0: no change.
    float viewRangeModValue = 0.0f;
    /// operatorType value; -1 unset.
    int viewRangeModOperator = -1;
    bool hidesOwnLight = false;
    std::vector<const AnatomyData*> compatibleAnatomies;
    int removableType = 0;
    int removeCost = 0;
    bool oneTurnRemove = false;
    /// Percent of the wearer's maximum time units; 0: cannot be put on by the wearer.
    int equipCost = 0;
    bool oneTurnEquip = false;
    std::vector<const InvSlotData*> inventorySlots;
    std::vector<Trait> traits;
    std::vector<SpecialAbilityData*> specialAbilities;
    bool silent = false;
    SoundData* footstep = nullptr;
    std::string putOnText;
    std::string putOnStartText;
    std::string putOnFinishText;
    std::string takeOffText;
    std::string takeOffStartText;
    std::string takeOffFinishText;
    std::unique_ptr<LightSource> light;
};

extern Compendium<ArmorData> armorCompendium;
