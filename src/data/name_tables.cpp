/*
 * Defines the text tables of the enumerations, along with a few shared sub-cell points and
 * colours. Each table is read by using the enumeration value as its index, so the order of the
 * texts must follow the order of the enumerators. A surplus text does not compile, but a forgotten
 * one compiles and leaves a null pointer at the end of the table.
 */
#include "data/name_tables.h"

const char* const genderTypeShortNames[GENDER_TYPE_COUNT] = {"N", "M", "F"};
// loadNamesets recognises a gender by the first letter of these texts, so the letters must stay
// distinct, and none may be L, which marks last names there.
const char* const genderTypeNames[GENDER_TYPE_COUNT] = {"None", "Male", "Female"};
const char* const pronounSubject[GENDER_TYPE_COUNT] = {"it", "he", "she"};
const char* const pronounObject[GENDER_TYPE_COUNT] = {"it", "him", "her"};
const char* const pronounPossessive[GENDER_TYPE_COUNT] = {"its", "his", "her"};
const char* const pronounSubjectCap[GENDER_TYPE_COUNT] = {"It", "He", "She"};
const char* const pronounObjectCap[GENDER_TYPE_COUNT] = {"It", "Him", "Her"};
const char* const pronounPossessiveCap[GENDER_TYPE_COUNT] = {"Its", "His", "Her"};

const char* const rankTypeShortNames[RANK_TYPE_COUNT] = {"NA", "Rke", "Sqd", "Sgt", "Cpt", "Col", "Cdr"};
const char* const rankTypeNames[RANK_TYPE_COUNT] = {"NA",      "Rookie",  "Squaddie", "Sergeant",
                                                    "Captain", "Colonel", "Commander"};

const char* const entityLightTypeNames[ENTITY_LIGHT_TYPE_COUNT] = {"NONE", "NOALIEN", "ONLYX", "PERSIST"};

// Indices 9 and 10 are easily confused: PS is psi strength and PK is psi skill.
const char* const attribTypeShortNames[ATTRIB_TYPE_COUNT] = {"TU", "EN", "HP", "ST", "MO", "BR",
                                                             "RE", "FA", "TA", "PS", "PK", "ME"};
const char* const attribTypeNames[ATTRIB_TYPE_COUNT] = {
    "Time Units",      "Stamina",           "Health",       "Strenth",   "Morale", "Bravery", "Reactions",
    "Firing Accuracy", "Throwing Accuracy", "Psi Strength", "Psi Skill", "Melee"};

const char* const bodypartOrientationTypeNames[BODYPART_ORIENTATION_TYPE_COUNT] = {
    "TOP", "MIDDLE", "U_RIGHT", "U_LEFT", "L_RIGHT", "L_LEFT"};

const char* const invSlotTypeNames[INV_SLOT_TYPE_COUNT] = {"BODY", "ARMOR", "SPECIAL"};
// Here the digit equals the enumeration value, unlike in weaponWieldTypeNames, where "1" stands at
// index 0.
const char* const slotManipulableTypeNames[SLOT_MANIPULABLE_TYPE_COUNT] = {"0", "1", "2"};
const char* const slotUseTypeNames[SLOT_USE_TYPE_COUNT] = {"-", "H", "N", "W"};
const char* const slotRemovableTypeNames[SLOT_REMOVABLE_TYPE_COUNT] = {"No", "Integ", "Assist", "Yes"};

// The eight compass facings must come first, since shortestFacingChange turns by counting modulo
// 8.
const char* const directionNames[kDirectionCount] = {"N",  "NE", "E",  "SE", "S",
                                                     "SW", "W",  "NW", "Up", "Down"};

const char* const fovShapeTypeNames[FOV_SHAPE_TYPE_COUNT] = {"45", "135", "225", "315", "360"};

const char* const objectProfileTypeNames[OBJECT_PROFILE_TYPE_COUNT] = {"NONE",  "SQ3X3", "SQ5X5", "SQ7X7",
                                                                       "SQ9X9", "RD5X5", "RD7X7"};

// The first twelve, AP to SM, line up with the percentage columns of the materials file. SP and NA
// come after them and have no column, so a new type placed earlier would shift that match.
const char* const damageTypeNames[DAMAGE_TYPE_COUNT] = {"AP", "IN", "HE", "LA", "PL", "ST", "MB",
                                                        "MS", "MP", "AC", "IM", "SM", "SP", "NA"};

const char* const itemTypeNames[ITEM_TYPE_COUNT] = {"GE", "WE", "AM", "GR", "DE", "AR", "BO", "SA"};

const char* const weaponWieldTypeNames[WEAPON_WIELD_TYPE_COUNT] = {"1", "2"};

// NA sits at index 4, between AIMED and THROW, so a loop over the real modes cannot just stop
// before it.
const char* const attackModeShortNames[ATTACK_MODE_COUNT] = {"MELEE", "SNAP",  "BURST", "AIMED",
                                                             "NA",    "THROW", "USE"};
const char* const attackModeNames[ATTACK_MODE_COUNT] = {"Melee", "Snap",  "Burst", "Aimed",
                                                        "NA",    "Throw", "Use"};

const char* const grenadeUseTypeNames[GRENADE_USE_TYPE_COUNT] = {"-",     "VOLAT", "IMPACT", "PROXY_A",
                                                                 "PROXY", "PRIME", "REMOTE"};

const char* const msgKnowledgeTypeNames[MSG_KNOWLEDGE_TYPE_COUNT] = {"GLOBAL", "PLAYER", "ACTION", "POS"};

const char* const assignmentOperator = "=";

// Sub-units run from 0 to 8 along each side, so 4 is the middle, and z alone tells top (8), centre
// (4) and bottom (0) apart.
const Pos3D subcellTopCenter(4, 4, 8);
const Pos3D subcellCenter(4, 4, 4);
const Pos3D subcellBottomCenter(4, 4, 0);

const XColor& hudReadoutColor1 = red2;
const XColor& hudReadoutColor2 = red5;
// Shares red5 with hudReadoutColor2, so a change to that colour shows in both places.
const XColor& orphanBodyColor = red5;
