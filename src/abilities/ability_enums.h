#pragma once
// The enumerations of the special-ability dataset. Each is stored as an int; its name table
// holds the dataset keyword of every value, indexed by the value. A value equal to the count
// (the *_COUNT enumerator; SA_CONDITION_TYPE_COUNT for conditions, whose value 1 is COUNT)
// means "not set". The trigger and effect types live with the world, which fires the
// triggers and reads which effects ran.

#include "world/traits/ability_types.h"

extern const char* const saTriggerTypeNames[SA_TRIGGER_COUNT];

/// What a condition measures.
enum saConditionType : int {
    SA_CONDITION_RANDOM,
    SA_CONDITION_COUNT,
    SA_CONDITION_SA_LIFETIME,
    SA_CONDITION_LIFETIME,
    SA_CONDITION_COOLDOWN,
    SA_CONDITION_SA_NAME,
    SA_CONDITION_DMG_TYPE,
    SA_CONDITION_DMG_AMT,
    SA_CONDITION_ATTACK_MODE,
    SA_CONDITION_I_SLOT,
    SA_CONDITION_E_TAG,
    SA_CONDITION_E_NAME,
    SA_CONDITION_E_RACE,
    SA_CONDITION_E_SIZE,
    SA_CONDITION_E_MASS,
    SA_CONDITION_E_GENDER,
    SA_CONDITION_E_UNCONSCIOUS,
    SA_CONDITION_E_FACTION,
    SA_CONDITION_E_FACTION_COUNT,
    SA_CONDITION_E_KNEELING,
    SA_CONDITION_E_STUN,
    SA_CONDITION_E_WOUNDS,
    SA_CONDITION_E_HELD_ITEM,
    SA_CONDITION_E_HELD_ITEM_CONSUME,
    SA_CONDITION_E_CARRY_ITEM,
    SA_CONDITION_E_MOTION,
    SA_CONDITION_E_FIRE,
    SA_CONDITION_E_TU,
    SA_CONDITION_E_TU_MAX,
    SA_CONDITION_E_TU_PERCENT,
    SA_CONDITION_E_EN,
    SA_CONDITION_E_EN_MAX,
    SA_CONDITION_E_EN_PERCENT,
    SA_CONDITION_E_HP,
    SA_CONDITION_E_HP_MAX,
    SA_CONDITION_E_HP_PERCENT,
    SA_CONDITION_E_HP_DAMAGE,
    SA_CONDITION_E_ST,
    SA_CONDITION_E_BR,
    SA_CONDITION_E_MO,
    SA_CONDITION_E_RE,
    SA_CONDITION_E_FA,
    SA_CONDITION_E_TA,
    SA_CONDITION_E_PS,
    SA_CONDITION_E_PK,
    SA_CONDITION_E_ME,
    SA_CONDITION_E_ARMOR_NAME,
    SA_CONDITION_E_ARMOR_FRONT,
    SA_CONDITION_E_ARMOR_PERCENT,
    SA_CONDITION_E_TRAIT,
    SA_CONDITION_E_SA_COUNT,
    SA_CONDITION_E_FACTION_RANGE,
    SA_CONDITION_E_FACTION_RANGE_Z,
    SA_CONDITION_E_FACTION_SPOT,
    SA_CONDITION_E_ENEMY_RANGE,
    SA_CONDITION_P_TAG,
    SA_CONDITION_P_NAME,
    SA_CONDITION_P_INTEG,
    SA_CONDITION_P_MASS,
    SA_CONDITION_P_ROOT,
    SA_CONDITION_P_MATERIAL,
    SA_CONDITION_P_FIRE_RESIST,
    SA_CONDITION_P_FIRE,
    SA_CONDITION_P_TRAIT,
    SA_CONDITION_P_SA_COUNT,
    SA_CONDITION_P_FACTION_RANGE,
    SA_CONDITION_P_FACTION_RANGE_Z,
    SA_CONDITION_I_TAG,
    SA_CONDITION_I_NAME,
    SA_CONDITION_I_ENCUMBRANCE,
    SA_CONDITION_I_INTEG,
    SA_CONDITION_I_TRAIT,
    SA_CONDITION_I_SA_COUNT,
    SA_CONDITION_C_TAG,
    SA_CONDITION_C_NAME,
    SA_CONDITION_C_INTEG,
    SA_CONDITION_C_MATERIAL,
    SA_CONDITION_C_FIRE_RESIST,
    SA_CONDITION_C_FIRE,
    SA_CONDITION_C_BLOCKED1,
    SA_CONDITION_C_BLOCKED2,
    SA_CONDITION_C_TRAIT,
    SA_CONDITION_C_OPEN_SKY,
    SA_CONDITION_TYPE_COUNT
};
extern const char* const saConditionTypeNames[SA_CONDITION_TYPE_COUNT];

/// The keys of an effect's data items.
enum saEffectDataType : int {
    SA_EFFECT_DATA_CONTINGENCY,
    SA_EFFECT_DATA_WEIGHT,
    SA_EFFECT_DATA_PARTICLE,
    SA_EFFECT_DATA_SOUND,
    SA_EFFECT_DATA_SOUND_RELATIVE,
    SA_EFFECT_DATA_NUMBER,
    SA_EFFECT_DATA_AIR_SPAWN,
    SA_EFFECT_DATA_MULTI_TEXT,
    SA_EFFECT_DATA_EXPLOSION,
    SA_EFFECT_DATA_STAT,
    SA_EFFECT_DATA_OPERATOR,
    SA_EFFECT_DATA_VALUE,
    SA_EFFECT_DATA_IGNORE_ARMOR,
    SA_EFFECT_DATA_DMG,
    SA_EFFECT_DATA_DMG_TYPE,
    SA_EFFECT_DATA_ENTITY,
    SA_EFFECT_DATA_PROP,
    SA_EFFECT_DATA_ITEM,
    SA_EFFECT_DATA_AMMO,
    SA_EFFECT_DATA_CELL,
    SA_EFFECT_DATA_SUPPORT,
    SA_EFFECT_DATA_CONTROLLED,
    SA_EFFECT_DATA_NO_VERTICAL,
    SA_EFFECT_DATA_AIR_OKAY,
    SA_EFFECT_DATA_VIS,
    SA_EFFECT_DATA_PARTICLE2,
    SA_EFFECT_DATA_REQUIRES_LOS,
    SA_EFFECT_DATA_CONSTRICTED,
    SA_EFFECT_DATA_INVENTORY,
    SA_EFFECT_DATA_SA_HANDLING,
    SA_EFFECT_DATA_FACTION,
    SA_EFFECT_DATA_FOLLOW,
    SA_EFFECT_DATA_TU,
    SA_EFFECT_DATA_HP,
    SA_EFFECT_DATA_CARRY_ARMOR_DMG,
    SA_EFFECT_DATA_SPAWN_IN_HAND,
    SA_EFFECT_DATA_NO_RUBBLE,
    SA_EFFECT_DATA_REVEAL_ENT,
    SA_EFFECT_DATA_RANGE,
    SA_EFFECT_DATA_SCAN,
    SA_EFFECT_DATA_V_RANGE,
    SA_EFFECT_DATA_AOE_SHAPE,
    SA_EFFECT_DATA_AOE_VIS,
    SA_EFFECT_DATA_INTERVAL,
    SA_EFFECT_DATA_BLIP,
    SA_EFFECT_DATA_STAMINA_BOOST,
    SA_EFFECT_DATA_RECOVER_STUN,
    SA_EFFECT_DATA_HEAL_CRITICAL,
    SA_EFFECT_DATA_HEAL_HP,
    SA_EFFECT_DATA_SWITCH_PERCENT,
    SA_EFFECT_DATA_DURATION,
    SA_EFFECT_DATA_FAIL_PERCENT,
    SA_EFFECT_DATA_ALT_TEXT,
    SA_EFFECT_DATA_ALT_TEXT_STYLE,
    SA_EFFECT_DATA_BASE_HIT,
    SA_EFFECT_DATA_SA,
    SA_EFFECT_DATA_DUPLICATES_OK,
    SA_EFFECT_DATA_FIRST_ONLY,
    SA_EFFECT_DATA_PARTICLE_2D,
    SA_EFFECT_DATA_RESULT,
    SA_EFFECT_DATA_SCORE_TYPE,
    SA_EFFECT_DATA_SCORE_NAME,
    SA_EFFECT_DATA_SCORE_VALUE,
    SA_EFFECT_DATA_COUNT
};
extern const char* const saEffectDataTypeNames[SA_EFFECT_DATA_COUNT];

extern const char* const saEffectTypeNames[SA_EFFECT_COUNT];

/// The keys of an ability line's trigger data items.
enum saTriggerDataType : int {
    SA_TRIGGER_DATA_PARTICLE,
    SA_TRIGGER_DATA_SELECT,
    SA_TRIGGER_DATA_DESTROY_COUNT,
    SA_TRIGGER_DATA_REMOVE_COUNT,
    SA_TRIGGER_DATA_TWOHANDED,
    SA_TRIGGER_DATA_TU_COST,
    SA_TRIGGER_DATA_TU_TYPE,
    SA_TRIGGER_DATA_EN_COST,
    SA_TRIGGER_DATA_NO_RUBBLE,
    SA_TRIGGER_DATA_METHOD,
    SA_TRIGGER_DATA_RANGE,
    SA_TRIGGER_DATA_RADIUS,
    SA_TRIGGER_DATA_VIS,
    SA_TRIGGER_DATA_V_RANGE,
    SA_TRIGGER_DATA_SELF_OK,
    SA_TRIGGER_DATA_RELATION,
    SA_TRIGGER_DATA_AOE_SHAPE,
    SA_TRIGGER_DATA_AOE_VIS,
    SA_TRIGGER_DATA_COUNT
};
extern const char* const saTriggerDataTypeNames[SA_TRIGGER_DATA_COUNT];

/// How a condition compares the measured value.
enum comparisonOperatorType : int {
    COMPARISON_EQUAL,
    COMPARISON_NOT_EQUAL,
    COMPARISON_LESS_EQUAL,
    COMPARISON_GREATER_EQUAL,
    COMPARISON_LESS,
    COMPARISON_GREATER,
    COMPARISON_NOT_MULTIPLE,
    COMPARISON_MULTIPLE,
    COMPARISON_COUNT
};
extern const char* const comparisonOperatorTypeNames[COMPARISON_COUNT];

/// Whether the abilities window lists an ability.
enum saSelectableType : int {
    SA_SELECTABLE_NEVER,
    SA_SELECTABLE_ALWAYS,
    SA_SELECTABLE_WHILE_CONDITIONS_PASS,
    SA_SELECTABLE_COUNT
};
extern const char* const saSelectableTypeNames[SA_SELECTABLE_COUNT];

/// How TU_COST is read.
enum saUseTimeType : int { SA_USE_TIME_ABSOLUTE, SA_USE_TIME_PERCENT, SA_USE_TIME_COUNT };
extern const char* const saUseTimeTypeNames[SA_USE_TIME_COUNT];

/// How a manual ability picks its target.
enum saUseTargetMethodType : int { SA_METHOD_REFLEX, SA_METHOD_MANUAL, SA_METHOD_COUNT };
extern const char* const saUseTargetMethodTypeNames[SA_METHOD_COUNT];

/// How a target must be seen.
enum saTargetVisibilityType : int { SA_VIS_ANY, SA_VIS_KNOWN, SA_VIS_FAC_FOV, SA_VIS_ENT_FOV, SA_VIS_COUNT };
extern const char* const saTargetVisibilityTypeNames[SA_VIS_COUNT];

/// Where an item is.
enum saItemLocationType : int {
    SA_ITEM_LOCATION_GROUND,
    SA_ITEM_LOCATION_INVENTORY,
    SA_ITEM_LOCATION_HANDS,
    SA_ITEM_LOCATION_CHAMBER,
    SA_ITEM_LOCATION_COUNT
};
extern const char* const saItemLocationTypeNames[SA_ITEM_LOCATION_COUNT];

/// Shape of an area.
enum aoeShapeType : int { AOE_SHAPE_LOS, AOE_SHAPE_CIRCLE, AOE_SHAPE_SQUARE, AOE_SHAPE_COUNT };
extern const char* const aoeShapeTypeNames[AOE_SHAPE_COUNT];

/// Relation of a target's faction to the user's.
enum saFactionRelationType : int {
    SA_RELATION_NA,
    SA_RELATION_ONLY_HOSTILE,
    SA_RELATION_ONLY_NEUTRAL,
    SA_RELATION_ONLY_FRIENDLY,
    SA_RELATION_NOT_HOSTILE,
    SA_RELATION_NOT_NEUTRAL,
    SA_RELATION_NOT_FRIENDLY,
    SA_RELATION_COUNT
};
extern const char* const saFactionRelationTypeNames[SA_RELATION_COUNT];

/// Whether an effect runs, by how the effects before it went.
enum saContingencyType : int {
    SA_CONTINGENCY_NONE,
    SA_CONTINGENCY_PASSED,
    SA_CONTINGENCY_PASSED_ALL,
    SA_CONTINGENCY_PASSED_LAST,
    SA_CONTINGENCY_FAILED,
    SA_CONTINGENCY_FAILED_ALL,
    SA_CONTINGENCY_FAILED_LAST,
    SA_CONTINGENCY_COUNT
};
extern const char* const saContingencyTypeNames[SA_CONTINGENCY_COUNT];

/// The faction a spawned or switched unit joins.
enum saRelativeFactionType : int {
    SA_FACTION_SAME,
    SA_FACTION_SOURCE,
    SA_FACTION_ALIEN,
    SA_FACTION_VANGUARD,
    SA_FACTION_CIV,
    SA_FACTION_TERROR,
    SA_FACTION_GANG,
    SA_FACTION_POLICE,
    SA_FACTION_CRIMINALS,
    SA_FACTION_COUNT
};
extern const char* const saRelativeFactionTypeNames[SA_FACTION_COUNT];

/// Whom a spawned unit follows.
enum saFollowType : int { SA_FOLLOW_NONE, SA_FOLLOW_ACTOR, SA_FOLLOW_ALLY, SA_FOLLOW_COUNT };
extern const char* const saFollowTypeNames[SA_FOLLOW_COUNT];

/// The statistic a MOD_ effect changes.
enum saStatModType : int {
    SA_STAT_TU,
    SA_STAT_TU_MAX,
    SA_STAT_EN,
    SA_STAT_EN_MAX,
    SA_STAT_HP,
    SA_STAT_HP_MAX,
    SA_STAT_ST,
    SA_STAT_MO,
    SA_STAT_BR,
    SA_STAT_RE,
    SA_STAT_FA,
    SA_STAT_TA,
    SA_STAT_PS,
    SA_STAT_PK,
    SA_STAT_ME,
    SA_STAT_ARMOR_ALL,
    SA_STAT_ARMOR_RANDOM,
    SA_STAT_ARMOR_FRONT,
    SA_STAT_ARMOR_LEFT,
    SA_STAT_ARMOR_RIGHT,
    SA_STAT_ARMOR_REAR,
    SA_STAT_ARMOR_UNDER,
    SA_STAT_STUN_LEVEL,
    SA_STAT_WOUNDS,
    SA_STAT_SMOKE,
    SA_STAT_FIRE,
    SA_STAT_TRAIT,
    SA_STAT_COUNT
};
extern const char* const saStatModTypeNames[SA_STAT_COUNT];

/// The arithmetic of a MOD_ effect.
enum operatorType : int {
    OPERATOR_ADD,
    OPERATOR_SUB,
    OPERATOR_MULT,
    OPERATOR_DIV,
    OPERATOR_SET,
    OPERATOR_MIN,
    OPERATOR_MAX,
    OPERATOR_COUNT
};
extern const char* const operatorTypeNames[OPERATOR_COUNT];

/// What happens when a changed unit no longer fits.
enum saEntityConstrictedHandlingType : int {
    SA_CONSTRICTED_FAIL,
    SA_CONSTRICTED_DIE,
    SA_CONSTRICTED_EXPAND,
    SA_CONSTRICTED_CLEAR,
    SA_CONSTRICTED_COUNT
};
extern const char* const saEntityConstrictedHandlingTypeNames[SA_CONSTRICTED_COUNT];

/// What becomes of a mutated unit's inventory.
enum saInventoryHandlingType : int {
    SA_INVENTORY_TRANSFER,
    SA_INVENTORY_TRANSFER_FULL,
    SA_INVENTORY_DROP,
    SA_INVENTORY_DESTROY,
    SA_INVENTORY_COUNT
};
extern const char* const saInventoryHandlingTypeNames[SA_INVENTORY_COUNT];

/// What becomes of a mutated unit's abilities.
enum saSaHandlingType : int { SA_SA_HANDLING_TRANSFER, SA_SA_HANDLING_DESTROY, SA_SA_HANDLING_COUNT };
extern const char* const saSaHandlingTypeNames[SA_SA_HANDLING_COUNT];

/// Time units of a new or changed unit.
enum saTuHandlingType : int { SA_TU_DEFAULT, SA_TU_DEPLETE, SA_TU_RESTORE, SA_TU_COUNT };
extern const char* const saTuHandlingTypeNames[SA_TU_COUNT];

/// Health of a mutated unit.
enum saHpHandlingType : int { SA_HP_FULL, SA_HP_PERCENT, SA_HP_SAME, SA_HP_COUNT };
extern const char* const saHpHandlingTypeNames[SA_HP_COUNT];

/// What a scanner detects.
enum saScanType : int { SA_SCAN_MOTION, SA_SCAN_TRAIT, SA_SCAN_COUNT };
extern const char* const saScanTypeNames[SA_SCAN_COUNT];

/// How END_MISSION ends the mission.
enum missionResultType : int { MISSION_RESULT_FAILURE, MISSION_RESULT_SUCCESS, MISSION_RESULT_COUNT };
extern const char* const missionResultTypeNames[MISSION_RESULT_COUNT];

/// Which score a SCORE effect adds to.
enum saScoreType : int { SA_SCORE_SCORE, SA_SCORE_XSTAT, SA_SCORE_GSTAT, SA_SCORE_COUNT };
extern const char* const saScoreTypeNames[SA_SCORE_COUNT];
