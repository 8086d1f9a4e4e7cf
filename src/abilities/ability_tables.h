#pragma once
// Constant tables of the special abilities, one row per trigger type, condition type or effect
// type, as the dataset rules and the dispatcher read them. Every table's length is checked
// against its enumeration when this header is compiled.

#include "abilities/ability_enums.h"
#include "data/links.h"  // saTriggerHolderType, the values of saTriggerHolderKind

/// The validity scale of the dataset tables: a key (or a parameter) is not applicable,
/// accepted, or required.
enum saDataValidity : unsigned char { SAD_NA = 0, SAD_OK = 1, SAD_REQUIRED = 2 };


/// The columns of saTriggerLoadRequirements and saTriggerEffectTargets.
enum saTriggerObjectColumn : int { SA_OBJECT_ENTITY = 0, SA_OBJECT_PROP, SA_OBJECT_ITEM, SA_OBJECT_POSITION };

/// The message knowledge values ("GLOBAL", "PLAYER", "ACTION", "POS") that the DEFAULT
/// knowledge of a trigger or effect stands for.
enum saMsgKnowledge : int { SA_KNOWLEDGE_GLOBAL = 0, SA_KNOWLEDGE_PLAYER, SA_KNOWLEDGE_ACTION, SA_KNOWLEDGE_POS };

/// The events of the trigger type always name an actor.
extern const bool saTriggerActorRequired[SA_TRIGGER_COUNT];

/// What the event must give for abilities to be collected: entity, prop, item, position.
extern const unsigned char saTriggerLoadRequirements[SA_TRIGGER_COUNT][4];

/// What the effects act on: entity, prop, item, position.
extern const unsigned char saTriggerEffectTargets[SA_TRIGGER_COUNT][4];

/// Trigger types that a prop raises at the start of a round.
extern const bool saPropRoundTriggers[SA_TRIGGER_COUNT];

/// Trigger types that an item raises at the start of a round.
extern const bool saItemRoundTriggers[SA_TRIGGER_COUNT];

/// The kind of object that holds abilities of the trigger type (saTriggerHolderType).
extern const int saTriggerHolderKind[SA_TRIGGER_COUNT];

/// The message knowledge that "DEFAULT" stands for in an ability's message.
extern const int saTriggerDefaultKnowledge[SA_TRIGGER_COUNT];

/// Which trigger data keys each trigger type accepts (1) or requires (2).
/// Columns: PARTICLE SELECT DESTROY_COUNT REMOVE_COUNT TWOHANDED TU_COST TU_TYPE EN_COST NO_RUBBLE METHOD RANGE RADIUS VIS V_RANGE SELF_OK RELATION AOE_SHAPE AOE_VIS.
extern const unsigned char SA_TRIGGER_TYPE_DATA_VALIDITY[SA_TRIGGER_COUNT][SA_TRIGGER_DATA_COUNT];

/// No trigger data key takes a parenthesised parameter.
extern const unsigned char saTriggerDataParameter[SA_TRIGGER_DATA_COUNT];

/// The five special conditions, in the order of the columns of SA_TRIGGER_SPECIAL_CONDITION_VALIDITY:
/// SA_NAME, DMG_TYPE, DMG_AMT, ATTACK_MODE, I_SLOT (condition values 5 to 9).
inline constexpr int SA_FIRST_SPECIAL_CONDITION = SA_CONDITION_SA_NAME;
inline constexpr int SA_SPECIAL_CONDITION_COUNT = 5;

/// The trigger types on which each special condition may be used.
/// Columns: SA_NAME DMG_TYPE DMG_AMT ATTACK_MODE I_SLOT.
extern const unsigned char SA_TRIGGER_SPECIAL_CONDITION_VALIDITY[SA_TRIGGER_COUNT][SA_SPECIAL_CONDITION_COUNT];

/// Whether a condition requires a parenthesised parameter (2) or takes none (0).
extern const unsigned char saConditionParameter[SA_CONDITION_TYPE_COUNT];

/// Effect types that act through the ability's actor.
extern const bool saEffectActorRequired[SA_EFFECT_COUNT];

/// The message knowledge that "DEFAULT" stands for in an effect's message.
extern const int saEffectDefaultKnowledge[SA_EFFECT_COUNT];

/// Which effect data keys each effect type accepts (1) or requires (2); columns in saEffectDataType order.
extern const unsigned char SA_EFFECT_TYPE_DATA_VALIDITY[SA_EFFECT_COUNT][SA_EFFECT_DATA_COUNT];

/// Whether an effect data key requires (2), accepts (1) or refuses (0) a parenthesised parameter.
extern const unsigned char saEffectDataParameter[SA_EFFECT_DATA_COUNT];


/// The names of the message knowledge values, as ability and effect lines write them.
extern const char* const saKnowledgeNames[4];
inline constexpr int SA_KNOWLEDGE_COUNT = 4;
