#pragma once
// The words in which the datasets spell the enumerations of units and items, and in which the
// game prints them: one table of texts per enumeration, indexed by its value. A value equal to
// the enumeration's count means "not set" where the enumeration allows it.

#include "engine/color.h"
#include "toolkit/points.h"

enum genderType { GENDER_NONE, GENDER_MALE, GENDER_FEMALE, GENDER_TYPE_COUNT };
extern const char* const genderTypeShortNames[GENDER_TYPE_COUNT];
extern const char* const genderTypeNames[GENDER_TYPE_COUNT];
extern const char* const pronounSubject[GENDER_TYPE_COUNT];
extern const char* const pronounObject[GENDER_TYPE_COUNT];
extern const char* const pronounPossessive[GENDER_TYPE_COUNT];
extern const char* const pronounSubjectCap[GENDER_TYPE_COUNT];
extern const char* const pronounObjectCap[GENDER_TYPE_COUNT];
extern const char* const pronounPossessiveCap[GENDER_TYPE_COUNT];

enum rankType {
    RANK_NA,
    RANK_ROOKIE,
    RANK_SQUADDIE,
    RANK_SERGEANT,
    RANK_CAPTAIN,
    RANK_COLONEL,
    RANK_COMMANDER,
    RANK_TYPE_COUNT
};
extern const char* const rankTypeShortNames[RANK_TYPE_COUNT];
extern const char* const rankTypeNames[RANK_TYPE_COUNT];

enum entityLightType {
    ENTITY_LIGHT_NONE,
    ENTITY_LIGHT_NOALIEN,
    ENTITY_LIGHT_ONLYX,
    ENTITY_LIGHT_PERSIST,
    ENTITY_LIGHT_TYPE_COUNT
};
extern const char* const entityLightTypeNames[ENTITY_LIGHT_TYPE_COUNT];

enum attribType {
    ATTRIB_TU,
    ATTRIB_EN,
    ATTRIB_HP,
    ATTRIB_ST,
    ATTRIB_MO,
    ATTRIB_BR,
    ATTRIB_RE,
    ATTRIB_FA,
    ATTRIB_TA,
    ATTRIB_PS,
    ATTRIB_PK,
    ATTRIB_ME,
    ATTRIB_TYPE_COUNT
};
extern const char* const attribTypeShortNames[ATTRIB_TYPE_COUNT];
/// "Time Units" to "Melee"; strength keeps its old spelling "Strenth", which texts print.
extern const char* const attribTypeNames[ATTRIB_TYPE_COUNT];

enum bodypartOrientationType {
    BODYPART_TOP,
    BODYPART_MIDDLE,
    BODYPART_U_RIGHT,
    BODYPART_U_LEFT,
    BODYPART_L_RIGHT,
    BODYPART_L_LEFT,
    BODYPART_ORIENTATION_TYPE_COUNT
};
extern const char* const bodypartOrientationTypeNames[BODYPART_ORIENTATION_TYPE_COUNT];

enum invSlotType { INV_SLOT_BODY, INV_SLOT_ARMOR, INV_SLOT_SPECIAL, INV_SLOT_TYPE_COUNT };
extern const char* const invSlotTypeNames[INV_SLOT_TYPE_COUNT];

enum slotManipulableType {
    SLOT_MANIPULABLE_NO,
    SLOT_MANIPULABLE_PRIMARY,
    SLOT_MANIPULABLE_SECONDARY,
    SLOT_MANIPULABLE_TYPE_COUNT
};
extern const char* const slotManipulableTypeNames[SLOT_MANIPULABLE_TYPE_COUNT];

enum slotUseType { SLOT_USE_NONE, SLOT_USE_H, SLOT_USE_N, SLOT_USE_W, SLOT_USE_TYPE_COUNT };
extern const char* const slotUseTypeNames[SLOT_USE_TYPE_COUNT];

enum slotRemovableType {
    SLOT_REMOVABLE_NO,
    SLOT_REMOVABLE_INTEG,
    SLOT_REMOVABLE_ASSIST,
    SLOT_REMOVABLE_YES,
    SLOT_REMOVABLE_TYPE_COUNT
};
extern const char* const slotRemovableTypeNames[SLOT_REMOVABLE_TYPE_COUNT];

/// Facings: 0 north, clockwise in steps of 45 degrees, 8 up, 9 down.
inline constexpr int kDirectionCount = 10;
extern const char* const directionNames[kDirectionCount];

enum fovShapeType {
    FOV_SHAPE_45,
    FOV_SHAPE_135,
    FOV_SHAPE_225,
    FOV_SHAPE_315,
    FOV_SHAPE_360,
    FOV_SHAPE_TYPE_COUNT
};
extern const char* const fovShapeTypeNames[FOV_SHAPE_TYPE_COUNT];

enum objectProfileType {
    PROFILE_NONE,
    PROFILE_SQ3X3,
    PROFILE_SQ5X5,
    PROFILE_SQ7X7,
    PROFILE_SQ9X9,
    PROFILE_RD5X5,
    PROFILE_RD7X7,
    OBJECT_PROFILE_TYPE_COUNT
};
extern const char* const objectProfileTypeNames[OBJECT_PROFILE_TYPE_COUNT];

enum damageType {
    DAMAGE_AP,
    DAMAGE_IN,
    DAMAGE_HE,
    DAMAGE_LA,
    DAMAGE_PL,
    DAMAGE_ST,
    DAMAGE_MB,
    DAMAGE_MS,
    DAMAGE_MP,
    DAMAGE_AC,
    DAMAGE_IM,
    DAMAGE_SM,
    DAMAGE_SP,
    DAMAGE_NA,
    DAMAGE_TYPE_COUNT
};
extern const char* const damageTypeNames[DAMAGE_TYPE_COUNT];

enum itemType { ITEM_GE, ITEM_WE, ITEM_AM, ITEM_GR, ITEM_DE, ITEM_AR, ITEM_BO, ITEM_SA, ITEM_TYPE_COUNT };
extern const char* const itemTypeNames[ITEM_TYPE_COUNT];

enum weaponWieldType { WEAPON_WIELD_ONE_HAND, WEAPON_WIELD_TWO_HANDS, WEAPON_WIELD_TYPE_COUNT };
extern const char* const weaponWieldTypeNames[WEAPON_WIELD_TYPE_COUNT];

enum attackMode {
    ATTACK_MODE_MELEE,
    ATTACK_MODE_SNAP,
    ATTACK_MODE_BURST,
    ATTACK_MODE_AIMED,
    ATTACK_MODE_NA,
    ATTACK_MODE_THROW,
    ATTACK_MODE_USE,
    ATTACK_MODE_COUNT
};
extern const char* const attackModeShortNames[ATTACK_MODE_COUNT];
extern const char* const attackModeNames[ATTACK_MODE_COUNT];

enum grenadeUseType {
    GRENADE_USE_NONE,
    GRENADE_USE_VOLAT,
    GRENADE_USE_IMPACT,
    GRENADE_USE_PROXY_A,
    GRENADE_USE_PROXY,
    GRENADE_USE_PRIME,
    GRENADE_USE_REMOTE,
    GRENADE_USE_TYPE_COUNT
};
extern const char* const grenadeUseTypeNames[GRENADE_USE_TYPE_COUNT];

enum msgKnowledgeType {
    MSG_KNOWLEDGE_GLOBAL,
    MSG_KNOWLEDGE_PLAYER,
    MSG_KNOWLEDGE_ACTION,
    MSG_KNOWLEDGE_POS,
    MSG_KNOWLEDGE_TYPE_COUNT
};
extern const char* const msgKnowledgeTypeNames[MSG_KNOWLEDGE_TYPE_COUNT];

/// The assignment operator the special-abilities dataset looks for in its data entries.
extern const char* const assignmentOperator;

/// Points inside a cell, in the nine sub-units per cell side of lines of fire and particles.
extern const Pos3D subcellTopCenter;
extern const Pos3D subcellCenter;
extern const Pos3D subcellBottomCenter;

/// The head-up display's unit readout and a body whose unit no longer exists.
extern const XColor& hudReadoutColor1;
extern const XColor& hudReadoutColor2;
extern const XColor& orphanBodyColor;
