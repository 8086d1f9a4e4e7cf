/*
 * Defines the keyword tables that tie the text of the special-ability dataset to the integer
 * enumerators: entry i of a table is the word for value i. The include is needed for linkage as
 * well as for the counts, because a const array at namespace scope is private to its source unless
 * an extern declaration comes first. The assertion after each table compares its length with the
 * enumeration's count. The tables are constant and hold no entry for the "not set" value, so an
 * index equal to the count reads past the end and must be ruled out before a lookup.
 */
#include "abilities/ability_enums.h"

#include <iterator>

// The position of a word is its meaning: MOVE is entry 0 and DEATH entry 2. A new trigger
// therefore needs its word at the same place here as its enumerator has in saTriggerType's list;
// one added in the middle shifts the value of every later word.
const char* const saTriggerTypeNames[] = {
    "MOVE",
    "MOVE_ON_CELL",
    "DEATH",
    "PROP_DESTROYED",
    "ITEM_DESTROYED",
    "ITEM_FIRED",
    "ITEM_FIRED2",
    "ATTACK_ENT",
    "MELEE_ATK_ENT",
    "MELEE_HIT_ENT",
    "MELEE_HIT_ENT2",
    "MELEE_HIT_PROP",
    "MELEE_HIT_CELL",
    "ENT_ATK_BY_MELE",
    "ENT_ATK_BY_PROJ",
    "ENT_ATTACKED",
    "ENT_HIT",
    "ENT_HIT_BY_MELE",
    "ENT_HIT_BY_PROJ",
    "PROP_HIT",
    "PROP_HIT_OKAY",
    "PROJ_HIT_ENT",
    "PROJ_HIT_ENT2",
    "PROJ_HIT_PROP",
    "PROJ_HIT_CELL",
    "PROJ_HIT_OBJECT",
    "EXPL_HIT_ENT",
    "EXPL_HIT_PROP",
    "EXPL_HIT_ITEM",
    "EXPL_HIT_CELL",
    "ENT_KILLS_ENT",
    "KILL_ENT",
    "MELEE_KILLS_ENT",
    "MELEE_KILLS_E2",
    "PROJ_KILLS_ENT",
    "PROJ_KILLS_ENT2",
    "EXPL_KILLS_ENT",
    "E_MOV_BYTHIS_E1",
    "E_MOV_BYTHIS_E2",
    "E_MOV_BY_E1",
    "E_MOV_BY_E2",
    "E_MOV_BYTHIS_P1",
    "E_MOV_BYTHIS_P2",
    "E_MOV_BY_P1",
    "E_MOV_BY_P2",
    "E_MOV_ONTHIS_P1",
    "E_MOV_ONTHIS_P2",
    "E_MOV_ON_P1",
    "E_MOV_ON_P2",
    "ENT_CASTED",
    "ENT_USED",
    "CAST_ON_ENT",
    "CAST_ON_PROP",
    "CAST_ON_ITEM",
    "CAST_ON_CELL",
    "USE_ON_ENT",
    "USE_ON_PROP",
    "USE_ON_ITEM",
    "USE_ON_CELL",
    "USE_MEDKIT",
    "MEDKIT_FUNCTION",
    "ENT_MANIP",
    "ENT_MANIP2",
    "PROP_MANIP",
    "PROP_MANIP2",
    "ENT_FELL",
    "PROP_FELL",
    "ITEM_FELL",
    "ITEM_THROWN",
    "ITEM_ACQUIRED",
    "SPOT_ENT",
    "ENT_NEW_TURN",
    "ENT_NEW_TURN_E",
    "ENT_NEW_TURN_P",
    "ENT_NEW_TURN_I",
    "ENT_NEW_TURN_C",
    "ENT_NEW_TURN2",
    "ENT_NEW_TURN2_E",
    "ENT_END_TURN",
    "ENT_END_TURN_E",
    "ENT_END_TURN_P",
    "ENT_END_TURN_I",
    "ENT_END_TURN_C",
    "PROP_NEW_ROUND",
    "PROP_NEW_RND_E",
    "PROP_NEW_RND_P",
    "PROP_NEW_RND_I",
    "PROP_NEW_RND_C",
    "ITEM_NEW_ROUND",
    "ITEM_NEW_RND_E",
    "ITEM_NEW_RND_P",
    "ITEM_NEW_RND_I",
    "ITEM_NEW_RND_C",
};
// Catches a missing or extra word, and also a forgotten comma, since C++ joins neighbouring
// literals: "MOVE" "MOVE_ON_CELL" would become one entry and leave the table one short. It cannot
// see two words swapped, so the order has to be compared by eye.
static_assert(std::size(saTriggerTypeNames) == SA_TRIGGER_COUNT);

// COUNT is an ordinary keyword here, entry 1, which is why the end marker has the longer name
// SA_CONDITION_TYPE_COUNT. Testing a condition for "not set" against SA_CONDITION_COUNT would
// match real COUNT conditions instead.
const char* const saConditionTypeNames[] = {
    "RANDOM",
    "COUNT",
    "SA_LIFETIME",
    "LIFETIME",
    "COOLDOWN",
    "SA_NAME",
    "DMG_TYPE",
    "DMG_AMT",
    "ATTACK_MODE",
    "I_SLOT",
    "E_TAG",
    "E_NAME",
    "E_RACE",
    "E_SIZE",
    "E_MASS",
    "E_GENDER",
    "E_UNCONSCIOUS",
    "E_FACTION",
    "E_FACTION_COUNT",
    "E_KNEELING",
    "E_STUN",
    "E_WOUNDS",
    "E_HELD_ITEM",
    "E_HELD_ITEM_CONSUME",
    "E_CARRY_ITEM",
    "E_MOTION",
    "E_FIRE",
    "E_TU",
    "E_TU_MAX",
    "E_TU_PERCENT",
    "E_EN",
    "E_EN_MAX",
    "E_EN_PERCENT",
    "E_HP",
    "E_HP_MAX",
    "E_HP_PERCENT",
    "E_HP_DAMAGE",
    "E_ST",
    "E_BR",
    "E_MO",
    "E_RE",
    "E_FA",
    "E_TA",
    "E_PS",
    "E_PK",
    "E_ME",
    "E_ARMOR_NAME",
    "E_ARMOR_FRONT",
    "E_ARMOR_PERCENT",
    "E_TRAIT",
    "E_SA_COUNT",
    "E_FACTION_RANGE",
    "E_FACTION_RANGE_Z",
    "E_FACTION_SPOT",
    "E_ENEMY_RANGE",
    "P_TAG",
    "P_NAME",
    "P_INTEG",
    "P_MASS",
    "P_ROOT",
    "P_MATERIAL",
    "P_FIRE_RESIST",
    "P_FIRE",
    "P_TRAIT",
    "P_SA_COUNT",
    "P_FACTION_RANGE",
    "P_FACTION_RANGE_Z",
    "I_TAG",
    "I_NAME",
    "I_ENCUMBRANCE",
    "I_INTEG",
    "I_TRAIT",
    "I_SA_COUNT",
    "C_TAG",
    "C_NAME",
    "C_INTEG",
    "C_MATERIAL",
    "C_FIRE_RESIST",
    "C_FIRE",
    "C_BLOCKED1",
    "C_BLOCKED2",
    "C_TRAIT",
    "C_OPEN_SKY",
};
static_assert(std::size(saConditionTypeNames) == SA_CONDITION_TYPE_COUNT);

// The words SWITCH% and FAIL% belong to enumerators ending in _PERCENT, because % cannot stand in
// a C++ identifier. The table therefore cannot be rebuilt from the enumerator names by stripping
// their prefix.
const char* const saEffectDataTypeNames[] = {
    "CONTINGENCY",
    "WEIGHT",
    "PARTICLE",
    "SOUND",
    "SOUND_RELATIVE",
    "NUMBER",
    "AIR_SPAWN",
    "MULTI_TEXT",
    "EXPLOSION",
    "STAT",
    "OPERATOR",
    "VALUE",
    "IGNORE_ARMOR",
    "DMG",
    "DMG_TYPE",
    "ENTITY",
    "PROP",
    "ITEM",
    "AMMO",
    "CELL",
    "SUPPORT",
    "CONTROLLED",
    "NO_VERTICAL",
    "AIR_OKAY",
    "VIS",
    "PARTICLE2",
    "REQUIRES_LOS",
    "CONSTRICTED",
    "INVENTORY",
    "SA_HANDLING",
    "FACTION",
    "FOLLOW",
    "TU",
    "HP",
    "CARRY_ARMOR_DMG",
    "SPAWN_IN_HAND",
    "NO_RUBBLE",
    "REVEAL_ENT",
    "RANGE",
    "SCAN",
    "V_RANGE",
    "AOE_SHAPE",
    "AOE_VIS",
    "INTERVAL",
    "BLIP",
    "STAMINA_BOOST",
    "RECOVER_STUN",
    "HEAL_CRITICAL",
    "HEAL_HP",
    "SWITCH%",
    "DURATION",
    "FAIL%",
    "ALT_TEXT",
    "ALT_TEXT_STYLE",
    "BASE_HIT",
    "SA",
    "DUPLICATES_OK",
    "FIRST_ONLY",
    "PARTICLE_2D",
    "RESULT",
    "SCORE_TYPE",
    "SCORE_NAME",
    "SCORE_VALUE",
};
static_assert(std::size(saEffectDataTypeNames) == SA_EFFECT_DATA_COUNT);

// Read this table row by row, six words to a full row: MOD_ENT is entry 1, DAMAGE_PROP opens the
// second row as entry 6, and SCORE stands alone as entry 48. Inserting a word moves all that
// follow it.
const char* const saEffectTypeNames[] = {
    "EXPLODE",      "MOD_ENT",        "MOD_PROP",       "MOD_ITEM",       "MOD_CELL",      "DAMAGE_CELL",
    "DAMAGE_PROP",  "KILL_ENT",       "DESTROY_ENT",    "DESTROY_PROP",   "DESTROY_ITEM",  "DESTROY_CELL",
    "REVEAL_CELL",  "MUTATE",         "MUTATE_DELAYED", "CONVERT_PROP",   "CONVERT_ITEM",  "CONVERT_CELL",
    "SPAWN_ENT",    "SPAWN_PROP",     "SPAWN_ITEM",     "TELEPORT_ENT",   "TELEPORT_PROP", "TELEPORT_ITEM",
    "SCANNER",      "MIND_PROBE",     "OPEN_MEDKIT",    "MED_PAINKILLER", "MED_STIMULANT", "MED_HEAL",
    "PANIC_ATTACK", "SWITCH_FACTION", "PROJ_SHOOT",     "PROJ_RAIN",      "GIVE_SA_ENT",   "GIVE_SA_PROP",
    "GIVE_SA_ITEM", "REMOVE_SA_ENT",  "REMOVE_SA_PROP", "REMOVE_SA_ITEM", "FLUFF",         "FLUFF_ENT",
    "FLUFF_ACTOR",  "FLUFF_PROP",     "FLUFF_ITEM",     "FLUFF_CELL",     "END_MISSION",   "SPECIAL",
    "SCORE",
};
static_assert(std::size(saEffectTypeNames) == SA_EFFECT_COUNT);

// Several words also occur among the effect data keys, but with other values: RANGE is 10 here and
// 38 there, VIS is 12 here and 24 there. A key must be looked up in the table of the list it came
// from, and the two kinds of value must not be mixed.
const char* const saTriggerDataTypeNames[] = {
    "PARTICLE", "SELECT",  "DESTROY_COUNT", "REMOVE_COUNT", "TWOHANDED", "TU_COST",
    "TU_TYPE",  "EN_COST", "NO_RUBBLE",     "METHOD",       "RANGE",     "RADIUS",
    "VIS",      "V_RANGE", "SELF_OK",       "RELATION",     "AOE_SHAPE", "AOE_VIS",
};
static_assert(std::size(saTriggerDataTypeNames) == SA_TRIGGER_DATA_COUNT);

// The two-character operators that contain a shorter one come before it: "<=" before "<", ">="
// before ">", and "!%" before "%". An exact comparison does not depend on this, but a prefix or
// substring search in table order would take "<=" for "<" if they were exchanged.
const char* const comparisonOperatorTypeNames[] = {
    "==", "!=", "<=", ">=", "<", ">", "!%", "%",
};
static_assert(std::size(comparisonOperatorTypeNames) == COMPARISON_COUNT);

// The keywords are digits that equal their own enumerator values, so "2" is entry 2,
// SA_SELECTABLE_WHILE_CONDITIONS_PASS. Reordering the enumeration would break that match between
// the digit in the dataset and the stored number.
const char* const saSelectableTypeNames[] = {
    "0",
    "1",
    "2",
};
static_assert(std::size(saSelectableTypeNames) == SA_SELECTABLE_COUNT);

const char* const saUseTimeTypeNames[] = {
    "ABSOLUTE",
    "PERCENT",
};
static_assert(std::size(saUseTimeTypeNames) == SA_USE_TIME_COUNT);

const char* const saUseTargetMethodTypeNames[] = {
    "REFLEX",
    "MANUAL",
};
static_assert(std::size(saUseTargetMethodTypeNames) == SA_METHOD_COUNT);

const char* const saTargetVisibilityTypeNames[] = {
    "ANY",
    "KNOWN",
    "FAC_FOV",
    "ENT_FOV",
};
static_assert(std::size(saTargetVisibilityTypeNames) == SA_VIS_COUNT);

const char* const saItemLocationTypeNames[] = {
    "GROUND",
    "INVENTORY",
    "HANDS",
    "CHAMBER",
};
static_assert(std::size(saItemLocationTypeNames) == SA_ITEM_LOCATION_COUNT);

const char* const aoeShapeTypeNames[] = {
    "LOS",
    "CIRCLE",
    "SQUARE",
};
static_assert(std::size(aoeShapeTypeNames) == AOE_SHAPE_COUNT);

// NA is a real value, 0, and differs from the "not set" value 7. The same holds for NONE in the
// contingency and follow tables, so a zero there means that the word was given, not that the key
// was absent.
const char* const saFactionRelationTypeNames[] = {
    "NA", "ONLY_HOSTILE", "ONLY_NEUTRAL", "ONLY_FRIENDLY", "NOT_HOSTILE", "NOT_NEUTRAL", "NOT_FRIENDLY",
};
static_assert(std::size(saFactionRelationTypeNames) == SA_RELATION_COUNT);

const char* const saContingencyTypeNames[] = {
    "NONE", "PASSED", "PASSED_ALL", "PASSED_LAST", "FAILED", "FAILED_ALL", "FAILED_LAST",
};
static_assert(std::size(saContingencyTypeNames) == SA_CONTINGENCY_COUNT);

const char* const saRelativeFactionTypeNames[] = {
    "SAME", "SOURCE", "ALIEN", "VANGUARD", "CIV", "TERROR", "GANG", "POLICE", "CRIMINALS",
};
static_assert(std::size(saRelativeFactionTypeNames) == SA_FACTION_COUNT);

const char* const saFollowTypeNames[] = {
    "NONE",
    "ACTOR",
    "ALLY",
};
static_assert(std::size(saFollowTypeNames) == SA_FOLLOW_COUNT);

// The order is not that of the E_ conditions: MO comes before BR here, while E_BR comes before
// E_MO there. A statistic cannot be turned into its condition, or back, by adding a fixed offset.
const char* const saStatModTypeNames[] = {
    "TU",          "TU_MAX",     "EN",           "EN_MAX",      "HP",         "HP_MAX",      "ST",
    "MO",          "BR",         "RE",           "FA",          "TA",         "PS",          "PK",
    "ME",          "ARMOR_ALL",  "ARMOR_RANDOM", "ARMOR_FRONT", "ARMOR_LEFT", "ARMOR_RIGHT", "ARMOR_REAR",
    "ARMOR_UNDER", "STUN_LEVEL", "WOUNDS",       "SMOKE",       "FIRE",       "TRAIT",
};
static_assert(std::size(saStatModTypeNames) == SA_STAT_COUNT);

const char* const operatorTypeNames[] = {
    "ADD", "SUB", "MULT", "DIV", "SET", "MIN", "MAX",
};
static_assert(std::size(operatorTypeNames) == OPERATOR_COUNT);

const char* const saEntityConstrictedHandlingTypeNames[] = {
    "FAIL",
    "DIE",
    "EXPAND",
    "CLEAR",
};
static_assert(std::size(saEntityConstrictedHandlingTypeNames) == SA_CONSTRICTED_COUNT);

// DESTROY is entry 3 here but entry 1 in the ability handling table below, although TRANSFER is 0
// in both. The two settings need their own enumerations even where the words agree.
const char* const saInventoryHandlingTypeNames[] = {
    "TRANSFER",
    "TRANSFER_FULL",
    "DROP",
    "DESTROY",
};
static_assert(std::size(saInventoryHandlingTypeNames) == SA_INVENTORY_COUNT);

const char* const saSaHandlingTypeNames[] = {
    "TRANSFER",
    "DESTROY",
};
static_assert(std::size(saSaHandlingTypeNames) == SA_SA_HANDLING_COUNT);

const char* const saTuHandlingTypeNames[] = {
    "DEFAULT",
    "DEPLETE",
    "RESTORE",
};
static_assert(std::size(saTuHandlingTypeNames) == SA_TU_COUNT);

const char* const saHpHandlingTypeNames[] = {
    "FULL",
    "PERCENT",
    "SAME",
};
static_assert(std::size(saHpHandlingTypeNames) == SA_HP_COUNT);

const char* const saScanTypeNames[] = {
    "MOTION",
    "TRAIT",
};
static_assert(std::size(saScanTypeNames) == SA_SCAN_COUNT);

// FAILURE is 0 and SUCCESS is 1, but an unset result is 2, which would count as true in a plain
// boolean test. Compare with the enumerators instead.
const char* const missionResultTypeNames[] = {
    "FAILURE",
    "SUCCESS",
};
static_assert(std::size(missionResultTypeNames) == MISSION_RESULT_COUNT);

const char* const saScoreTypeNames[] = {
    "SCORE",
    "XSTAT",
    "GSTAT",
};
static_assert(std::size(saScoreTypeNames) == SA_SCORE_COUNT);
