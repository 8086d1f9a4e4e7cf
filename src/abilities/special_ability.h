#pragma once
// The ability definitions of the special-abilities dataset: the ability, its effects and the
// conditions both of them test. Records are filled by the loader and never change afterwards.

#include <memory>
#include <string>
#include <vector>

#include "abilities/ability_enums.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"

// Records of other datasets that definitions point at; the loaders of those datasets own them.
namespace Particle2D {
struct ParticleData;
}
class SoundData;
struct ExplosionData;
struct EntityData;
struct PropData;
struct ItemData;
struct CellData;
class SpecialAbilityData;
class Entity;

/// One "[condition][operator][value]" test of a trigger or an effect.
struct SpecialAbilityCondition {
    int conditionType = SA_CONDITION_TYPE_COUNT;  ///< saConditionType
    std::string parameter;                        ///< empty when the condition takes none
    int compareOperator = COMPARISON_COUNT;       ///< comparisonOperatorType
    std::string value;                            ///< the right-hand side as written

    /// Compares a measured number with the value; an unknown operator logs an error and fails.
    bool checkCondition(int n) const;
    /// Compares a measured text with the value (byte order); "%" and "!%" compare as numbers.
    bool checkCondition(const std::string& t) const;
};

/// Evaluates a condition list with its bracket groups: the members of one group are
/// alternatives, and every group must pass. `passes(i)` tests condition i; it is called only
/// for the conditions the evaluation reaches.
template <typename Test>
bool checkConditionGroups(const std::vector<int>& groupEnds, Test&& passes) {
    const size_t count = groupEnds.size();
    size_t i = 0;
    while (i < count) {
        if (passes(i)) {
            // A group end never points backwards, so evaluation always moves on.
            size_t next = static_cast<size_t>(groupEnds[i]);
            i = next > i ? next : i + 1;
        } else if (static_cast<size_t>(groupEnds[i]) == i + 1) {
            return false;
        } else {
            ++i;
        }
    }
    return true;
}

/// One effect of an ability. References to 3-D particle templates are their indexes in the
/// particle compendium, -1 for none.
class SpecialAbilityEffect {
public:
    int effectType = SA_EFFECT_COUNT;  ///< saEffectType
    std::vector<SpecialAbilityCondition> conditions;
    std::vector<int> groupEnds;  ///< one per condition: one past the last condition of its group
    int contingency = SA_CONTINGENCY_NONE;
    int effectMessage = -1;  ///< index in the combat messages, -1 for none
    int weight = 0;
    int particle = -1;
    const SoundData* sound = nullptr;
    bool soundRelative = true;
    IntRange number{0, 0};
    bool airSpawn = false;
    bool multiText = false;
    const ExplosionData* explosion = nullptr;
    int stat = SA_STAT_COUNT;           ///< saStatModType
    int statOperator = OPERATOR_COUNT;  ///< operatorType (the OPERATOR effect data)
    FloatRange value{0.0f, 0.0f};
    bool ignoreArmor = false;
    int damage = 0;
    int damageType = 13;  ///< damageType; 13 is "NA"
    const EntityData* entity = nullptr;
    const PropData* prop = nullptr;
    const ItemData* item = nullptr;
    const ItemData* ammo = nullptr;
    const CellData* cell = nullptr;
    bool support = false;
    bool controlled = false;
    bool noVertical = false;
    bool airOkay = false;
    int visibility = SA_VIS_COUNT;  ///< saTargetVisibilityType
    int particle2 = -1;
    bool requiresLos = false;
    int constricted = SA_CONSTRICTED_EXPAND;
    int inventory = SA_INVENTORY_COUNT;
    int saHandling = SA_SA_HANDLING_COUNT;
    int faction = SA_FACTION_COUNT;  ///< saRelativeFactionType
    int follow = SA_FOLLOW_NONE;
    int tuHandling = SA_TU_DEFAULT;
    int hpHandling = SA_HP_FULL;
    bool carryArmorDmg = false;
    bool spawnInHand = false;
    bool noRubble = false;
    bool revealEnt = false;
    IntRange range{1, 1};
    int scan = SA_SCAN_COUNT;
    int vRange = 0;
    int aoeShape = AOE_SHAPE_SQUARE;
    int aoeVis = SA_VIS_ANY;
    int interval = 1;
    std::vector<const Particle2D::ParticleData*> blip;  ///< one template per blip level
    int trait = -1;                                     ///< id of the trait named by STAT=TRAIT or SCAN=TRAIT
    int staminaBoost = 0;
    int recoverStun = 0;
    int healCritical = 0;
    int healHp = 0;
    int switchPercent = 0;
    int duration = 0;
    int failPercent = 0;
    int altText = -1;  ///< index in the combat messages of the ALT_TEXT template
    int baseHit = 100;
    const SpecialAbilityData* sa = nullptr;
    bool duplicatesOk = false;
    bool firstOnly = false;
    const Particle2D::ParticleData* particle2D = nullptr;
    int result = MISSION_RESULT_COUNT;
    int scoreType = SA_SCORE_SCORE;
    std::string scoreName;
    int scoreValue = 1;
};

/// An ability definition. The trigger data members carry their dataset keys as names.
class SpecialAbilityData {
public:
    int id = 0;  ///< index in specialAbilityCompendium
    std::string tag;
    std::string name;
    int triggerType = SA_TRIGGER_COUNT;  ///< saTriggerType
    std::vector<SpecialAbilityCondition> triggerConditions;
    std::vector<int> triggerGroupEnds;
    int triggerMessage = -1;  ///< index in the combat messages, -1 for none
    int PARTICLE = -1;        ///< index of the activation particle template, -1 for none
    int SELECT = SA_SELECTABLE_NEVER;
    int DESTROY_COUNT = 0;
    int REMOVE_COUNT = 0;
    bool TWOHANDED = false;
    int TU_COST = 0;
    int TU_TYPE = SA_USE_TIME_COUNT;
    int EN_COST = 0;
    bool NO_RUBBLE = true;
    int METHOD = SA_METHOD_COUNT;
    IntRange RANGE{0, 0};
    int RADIUS = 0;
    int V_RANGE = 0;
    int VIS = SA_VIS_COUNT;
    bool SELF_OK = true;
    int RELATION = SA_RELATION_NA;
    int AOE_SHAPE = AOE_SHAPE_LOS;
    int AOE_VIS = SA_VIS_COUNT;
    std::vector<std::unique_ptr<SpecialAbilityEffect>> effects;  ///< in run order

    bool hasEffectType(int effectType) const;
    /// The time units a use costs the user by TU_TYPE (0 when it is not set).
    int getTriggerUseTimeCost(Handle<Entity> user) const;
};

/// Every ability definition, in file order; a record's id is its index.
extern std::vector<std::unique_ptr<SpecialAbilityData>> specialAbilityCompendium;
