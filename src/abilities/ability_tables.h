#pragma once
// Constant tables of the special abilities, one row per trigger type, condition type or effect
// type, as the dataset rules and the dispatcher read them. Every table's length is checked
// against its enumeration when this header is compiled.

#include "abilities/ability_enums.h"
#include "data/links.h"  // saTriggerHolderType, the values of a trigger row's holderKind

/// The validity scale of the dataset tables: a key (or a parameter) is not applicable,
/// accepted, or required.
enum saDataValidity : unsigned char { SAD_NA = 0, SAD_OK = 1, SAD_REQUIRED = 2 };

/// The columns of a trigger row's needs and targets.
enum saTriggerObjectColumn : int { SA_OBJECT_ENTITY = 0, SA_OBJECT_PROP, SA_OBJECT_ITEM, SA_OBJECT_POSITION };

/// The message knowledge values ("GLOBAL", "PLAYER", "ACTION", "POS") that the DEFAULT
/// knowledge of a trigger or effect stands for.
enum saMsgKnowledge : int {
    SA_KNOWLEDGE_GLOBAL = 0,
    SA_KNOWLEDGE_PLAYER,
    SA_KNOWLEDGE_ACTION,
    SA_KNOWLEDGE_POS
};

/// The five special conditions, in the order of a trigger row's specialConditions:
/// SA_NAME, DMG_TYPE, DMG_AMT, ATTACK_MODE, I_SLOT (condition values 5 to 9).
inline constexpr int SA_FIRST_SPECIAL_CONDITION = SA_CONDITION_SA_NAME;
inline constexpr int SA_SPECIAL_CONDITION_COUNT = 5;

/// The rules of one trigger type; its row sits at the index of its saTriggerType value.
struct SaTriggerRow {
    const char* name;      ///< the type's dataset keyword, as its enumeration names it
    bool actorRequired;    ///< the events of the type always name an actor
    int holderKind;        ///< the kind of object that holds abilities of the type (saTriggerHolderType)
    int defaultKnowledge;  ///< the message knowledge that "DEFAULT" stands for in an ability's message
    bool propRound;        ///< a prop raises the type at the start of a round
    bool itemRound;        ///< an item raises the type at the start of a round
    /// What the event must give for abilities to be collected, by saTriggerObjectColumn.
    unsigned char loadRequirements[4];
    /// What the effects act on, by saTriggerObjectColumn.
    unsigned char effectTargets[4];
    /// Which trigger data keys the type accepts (1) or requires (2), by saTriggerDataType.
    unsigned char dataValidity[SA_TRIGGER_DATA_COUNT];
    /// Which special conditions the type allows, from SA_FIRST_SPECIAL_CONDITION on.
    unsigned char specialConditions[SA_SPECIAL_CONDITION_COUNT];
};
extern const SaTriggerRow saTriggerRows[SA_TRIGGER_COUNT];
inline const SaTriggerRow& triggerRow(int type) {
    return saTriggerRows[type];
}

/// The rules of one effect type; its row sits at the index of its saEffectType value.
struct SaEffectRow {
    const char* name;      ///< the type's dataset keyword, as its enumeration names it
    bool actorRequired;    ///< the effect acts through the ability's actor
    int defaultKnowledge;  ///< the message knowledge that "DEFAULT" stands for in an effect's message
    /// Which effect data keys the type accepts (1) or requires (2), by saEffectDataType.
    unsigned char dataValidity[SA_EFFECT_DATA_COUNT];
};
extern const SaEffectRow saEffectRows[SA_EFFECT_COUNT];
inline const SaEffectRow& effectRow(int type) {
    return saEffectRows[type];
}

/// No trigger data key takes a parenthesised parameter.
extern const unsigned char saTriggerDataParameter[SA_TRIGGER_DATA_COUNT];

/// Whether a condition requires a parenthesised parameter (2) or takes none (0).
extern const unsigned char saConditionParameter[SA_CONDITION_TYPE_COUNT];

/// Whether the condition type compares a text (a tag, a name, a faction, a damage type ...) rather
/// than a number (the value read as a whole number): only == and != compare it, with the value as
/// written. Every condition type has its form in one table beside the others.
bool saConditionComparesText(int type);

/// Whether an effect data key requires (2), accepts (1) or refuses (0) a parenthesised parameter.
extern const unsigned char saEffectDataParameter[SA_EFFECT_DATA_COUNT];

/// The names of the message knowledge values, as ability and effect lines write them.
extern const char* const saKnowledgeNames[4];
inline constexpr int SA_KNOWLEDGE_COUNT = 4;
