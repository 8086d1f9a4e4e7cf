/*
 * Holds the rules of the abilities layer as constant tables: what each trigger type and effect
 * type requires and which data keys go with it, and how each condition type compares. Position is
 * the key, as an entry is found by the number of its type, so the order of a table has to follow
 * the order of its enum. The ability run reads the trigger and effect rows to refuse calls that
 * lack an object and to fail effects that lack their actor. The form of a condition stays private
 * and is answered through one function. Nothing here changes at run time, so no order of calls
 * matters.
 */
#include "abilities/ability_tables.h"

#include <iterator>

// The rows are laid out by hand as tables; the formatter would fold them into unreadable runs.
// clang-format off
const SaTriggerRow saTriggerRows[] = {
    // name              actor  holder               DEFAULT knowledge    prop   item   needs      acts on
    //                                                                    round  round  E,P,I,C    E,P,I,C
    //  data keys: PARTICLE SELECT DESTROY_COUNT REMOVE_COUNT TWOHANDED TU_COST TU_TYPE EN_COST
    //             NO_RUBBLE METHOD RANGE RADIUS VIS V_RANGE SELF_OK RELATION AOE_SHAPE AOE_VIS;
    //  special conditions: SA_NAME DMG_TYPE DMG_AMT ATTACK_MODE I_SLOT
    {"MOVE",             true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"MOVE_ON_CELL",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,1}, {0,0,0,1},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"DEATH",            true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"PROP_DESTROYED",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, false, false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"ITEM_DESTROYED",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, false, {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"ITEM_FIRED",       true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,1,0}, {0,0,1,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,1,0}},
    {"ITEM_FIRED2",      true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,1,0}},
    {"ATTACK_ENT",       true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {1,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"MELEE_ATK_ENT",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"MELEE_HIT_ENT",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"MELEE_HIT_ENT2",   true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"MELEE_HIT_PROP",   true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"MELEE_HIT_CELL",   true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,1,0,0}},
    {"ENT_ATK_BY_MELE",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_ATK_BY_PROJ",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_ATTACKED",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_HIT",          true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"ENT_HIT_BY_MELE",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"ENT_HIT_BY_PROJ",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROP_HIT",         false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, false, false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROP_HIT_OKAY",    false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, false, false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROJ_HIT_ENT",     true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROJ_HIT_ENT2",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROJ_HIT_PROP",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"PROJ_HIT_CELL",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,1,0,0}},
    {"PROJ_HIT_OBJECT",  true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,1,0,0}},
    {"EXPL_HIT_ENT",     false, SA_HOLDER_EXPLOSION, SA_KNOWLEDGE_GLOBAL, false, false, {1,0,0,0}, {1,0,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"EXPL_HIT_PROP",    false, SA_HOLDER_EXPLOSION, SA_KNOWLEDGE_GLOBAL, false, false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,1,0,0}},
    {"EXPL_HIT_ITEM",    false, SA_HOLDER_EXPLOSION, SA_KNOWLEDGE_GLOBAL, false, false, {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"EXPL_HIT_CELL",    false, SA_HOLDER_EXPLOSION, SA_KNOWLEDGE_GLOBAL, false, false, {0,0,0,1}, {0,0,0,1},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,1,0,0}},
    {"ENT_KILLS_ENT",    true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"KILL_ENT",         true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"MELEE_KILLS_ENT",  true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"MELEE_KILLS_E2",   true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"PROJ_KILLS_ENT",   true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"PROJ_KILLS_ENT2",  true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"EXPL_KILLS_ENT",   false, SA_HOLDER_EXPLOSION, SA_KNOWLEDGE_GLOBAL, false, false, {1,0,0,0}, {1,0,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,1,0,0,0}},
    {"E_MOV_BYTHIS_E1",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {1,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BYTHIS_E2",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BY_E1",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {1,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BY_E2",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BYTHIS_P1",  true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BYTHIS_P2",  true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BY_P1",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_BY_P2",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_ONTHIS_P1",  true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_ONTHIS_P2",  true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_ON_P1",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"E_MOV_ON_P2",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,1,0,0}, {0,1,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_CASTED",       true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {1,0,0,0,0}},
    {"ENT_USED",         true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {1,0,0,0,0}},
    {"CAST_ON_ENT",      true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"CAST_ON_PROP",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"CAST_ON_ITEM",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,1,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"CAST_ON_CELL",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"USE_ON_ENT",       true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"USE_ON_PROP",      true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"USE_ON_ITEM",      true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,1,0},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"USE_ON_CELL",      true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,1,1,1,1,1,1,1,0,2,1,1,1,1,1,0,1,1}, {0,0,0,0,0}},
    {"USE_MEDKIT",       true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {0,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"MEDKIT_FUNCTION",  true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {0,0,0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_MANIP",        true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_MANIP2",       true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"PROP_MANIP",       true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,1,1,1,1,1,1,0,1,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"PROP_MANIP2",      true,  SA_HOLDER_PROP,      SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,1,1,1,1,1,1,0,1,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_FELL",         true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"PROP_FELL",        false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, false, false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ITEM_FELL",        false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, false, {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ITEM_THROWN",      false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, false, {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ITEM_ACQUIRED",    true,  SA_HOLDER_ITEM,      SA_KNOWLEDGE_ACTION, false, false, {0,0,1,0}, {0,0,1,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"SPOT_ENT",         true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {1,0,0,0}, {1,0,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_NEW_TURN",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_NEW_TURN_E",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_NEW_TURN_P",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_NEW_TURN_I",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,1,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_NEW_TURN_C",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_NEW_TURN2",    true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_NEW_TURN2_E",  true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_END_TURN",     true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"ENT_END_TURN_E",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {1,0,0,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_END_TURN_P",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,1,0,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_END_TURN_I",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,1,0},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"ENT_END_TURN_C",   true,  SA_HOLDER_ENTITY,    SA_KNOWLEDGE_ACTION, false, false, {0,0,0,0}, {0,0,0,1},
     {1,0,0,0,0,1,1,1,0,0,0,2,1,1,1,1,1,1}, {0,0,0,0,0}},
    {"PROP_NEW_ROUND",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, true,  false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,0}},
    {"PROP_NEW_RND_E",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, true,  false, {0,1,0,0}, {1,0,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,0}},
    {"PROP_NEW_RND_P",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, true,  false, {0,1,0,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,0}},
    {"PROP_NEW_RND_I",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, true,  false, {0,1,0,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,0}},
    {"PROP_NEW_RND_C",   false, SA_HOLDER_PROP,      SA_KNOWLEDGE_GLOBAL, true,  false, {0,1,0,0}, {0,0,0,1},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,0}},
    {"ITEM_NEW_ROUND",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, true,  {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}, {0,0,0,0,1}},
    {"ITEM_NEW_RND_E",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, true,  {0,0,1,0}, {1,0,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,1}},
    {"ITEM_NEW_RND_P",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, true,  {0,0,1,0}, {0,1,0,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,1}},
    {"ITEM_NEW_RND_I",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, true,  {0,0,1,0}, {0,0,1,0},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,1}},
    {"ITEM_NEW_RND_C",   false, SA_HOLDER_ITEM,      SA_KNOWLEDGE_GLOBAL, false, true,  {0,0,1,0}, {0,0,0,1},
     {0,0,0,0,0,0,0,0,0,0,0,2,0,1,0,0,1,0}, {0,0,0,0,1}},
};
// The build stops here when a trigger type has no row or a row has no type. Only the number of
// rows is compared: two swapped rows still compile, and each type would then follow the rules of
// the other. Some patterns hold in every row above and are worth keeping in a new one. A row with
// an actor defaults to ACTION knowledge and a row without one to GLOBAL. A row without an actor
// names at least one object in its "needs" group. The rows marked for the prop round are held by
// props, those marked for the item round by items.
static_assert(std::size(saTriggerRows) == SA_TRIGGER_COUNT);

// The actor column decides what happens when the actor of an ability is gone. For a row with true,
// such as PANIC_ATTACK, the walk then skips the contingency and the conditions and takes the
// effect as not passed: outside a weight group it counts as failed, so a later effect with the
// FAILED contingency can go ahead; inside a group it is no candidate for the draw. A row with
// false, such as KILL_ENT, is still judged by its contingency and conditions. Changing this flag
// therefore also changes which of the following effects run, not just the effect itself.
const SaEffectRow saEffectRows[] = {
    // name             actor  DEFAULT knowledge
    //  data keys, in saEffectDataType order
    {"EXPLODE",         false, SA_KNOWLEDGE_POS,
     {1,1,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MOD_ENT",         false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,2,2,2,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MOD_PROP",        false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,2,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MOD_ITEM",        false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,2,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MOD_CELL",        false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,2,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DAMAGE_CELL",     false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DAMAGE_PROP",     false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"KILL_ENT",        false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DESTROY_ENT",     false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DESTROY_PROP",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DESTROY_ITEM",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"DESTROY_CELL",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"REVEAL_CELL",     true,  SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0}},
    {"MUTATE",          false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,1,2,1,2,1,2,1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MUTATE_DELAYED",  true,  SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,2,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"CONVERT_PROP",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"CONVERT_ITEM",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"CONVERT_CELL",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SPAWN_ENT",       false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,2,2,1,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,1,0,0,2,1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SPAWN_PROP",      false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,2,2,1,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SPAWN_ITEM",      false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,2,2,1,0,0,0,0,0,0,0,0,0,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"TELEPORT_ENT",    false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,1,1,2,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"TELEPORT_PROP",   false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,1,1,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"TELEPORT_ITEM",   false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,1,1,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SCANNER",         false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,1,1,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0}},
    {"MIND_PROBE",      false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"OPEN_MEDKIT",     true,  SA_KNOWLEDGE_ACTION,
     {0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MED_PAINKILLER",  true,  SA_KNOWLEDGE_ACTION,
     {0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MED_STIMULANT",   true,  SA_KNOWLEDGE_ACTION,
     {0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"MED_HEAL",        true,  SA_KNOWLEDGE_ACTION,
     {0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"PANIC_ATTACK",    true,  SA_KNOWLEDGE_PLAYER,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SWITCH_FACTION",  false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,2,1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,1,0,0,0,0,0,0,0,0,0,0}},
    {"PROJ_SHOOT",      true,  SA_KNOWLEDGE_ACTION,
     {1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,1,1,2,0,0,0,0,0,0,0,0}},
    {"PROJ_RAIN",       true,  SA_KNOWLEDGE_ACTION,
     {1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,2,1,1,2,0,0,0,0,0,0,0,0}},
    {"GIVE_SA_ENT",     false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0}},
    {"GIVE_SA_PROP",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0}},
    {"GIVE_SA_ITEM",    false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,0,0,0,0,0,0}},
    {"REMOVE_SA_ENT",   false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,2,0,0,0,0,0}},
    {"REMOVE_SA_PROP",  false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,2,0,0,0,0,0}},
    {"REMOVE_SA_ITEM",  false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,2,0,0,0,0,0}},
    {"FLUFF",           false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0}},
    {"FLUFF_ENT",       false, SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0}},
    {"FLUFF_ACTOR",     true,  SA_KNOWLEDGE_ACTION,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0}},
    {"FLUFF_PROP",      false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"FLUFF_ITEM",      false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"FLUFF_CELL",      false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"END_MISSION",     false, SA_KNOWLEDGE_POS,
     {1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,0,0,0}},
    {"SPECIAL",         false, SA_KNOWLEDGE_POS,
     {1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0}},
    {"SCORE",           false, SA_KNOWLEDGE_POS,
     {1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2}},
};
// The walk over an ability accepts an effect type from 0 up to SA_EFFECT_COUNT - 1 and then reads
// its row without a further check, so there must be exactly that many rows. A type outside the
// range never reaches the table: it counts as needing no actor, and if its conditions pass, the
// run logs an error and is aborted. The inner lists are not covered by this check. A list of
// values shorter than its array is filled up with zeros by the language, so a forgotten value at
// the end of a row gives no error.
static_assert(std::size(saEffectRows) == SA_EFFECT_COUNT);
// clang-format on

const unsigned char saTriggerDataParameter[] = {
    0,  // PARTICLE
    0,  // SELECT
    0,  // DESTROY_COUNT
    0,  // REMOVE_COUNT
    0,  // TWOHANDED
    0,  // TU_COST
    0,  // TU_TYPE
    0,  // EN_COST
    0,  // NO_RUBBLE
    0,  // METHOD
    0,  // RANGE
    0,  // RADIUS
    0,  // VIS
    0,  // V_RANGE
    0,  // SELF_OK
    0,  // RELATION
    0,  // AOE_SHAPE
    0,  // AOE_VIS
};
// This table and the first long group of each trigger row share one order of keys, so the labels
// above also name the columns of that group. In CAST_ON_ENT the group reads 1,1,1,1,1,1,1,1,0,2
// and so on: the ninth value, 0, belongs to NO_RUBBLE and the tenth, 2, to METHOD. In CAST_ON_PROP
// the sixteenth value is 0 where CAST_ON_ENT has 1, and that column is RELATION. A new key needs
// its place in the enum, an entry here and a value at the same position in every trigger row; this
// line checks just the entry here.
static_assert(std::size(saTriggerDataParameter) == SA_TRIGGER_DATA_COUNT);

// One entry for each condition type, in the same order as saConditionForm below; a new type has to
// be put at the same place in both. The two tables are independent of each other: E_TRAIT has a
// nonzero entry here and still compares as a number, while E_NAME has 0 here and compares as text.
// Similar names do not mean equal entries either, since E_FACTION_RANGE has 2 and E_ENEMY_RANGE
// has 0. The five entries from SA_NAME to I_SLOT stand in the order of the special conditions that
// close each trigger row, where DEATH, for example, marks DMG_TYPE.
const unsigned char saConditionParameter[] = {
    0,  // RANDOM
    0,  // COUNT
    0,  // SA_LIFETIME
    0,  // LIFETIME
    0,  // COOLDOWN
    0,  // SA_NAME
    0,  // DMG_TYPE
    0,  // DMG_AMT
    0,  // ATTACK_MODE
    0,  // I_SLOT
    0,  // E_TAG
    0,  // E_NAME
    0,  // E_RACE
    0,  // E_SIZE
    0,  // E_MASS
    0,  // E_GENDER
    0,  // E_UNCONSCIOUS
    0,  // E_FACTION
    0,  // E_FACTION_COUNT
    0,  // E_KNEELING
    0,  // E_STUN
    0,  // E_WOUNDS
    0,  // E_HELD_ITEM
    0,  // E_HELD_ITEM_CONSUME
    0,  // E_CARRY_ITEM
    0,  // E_MOTION
    0,  // E_FIRE
    0,  // E_TU
    0,  // E_TU_MAX
    0,  // E_TU_PERCENT
    0,  // E_EN
    0,  // E_EN_MAX
    0,  // E_EN_PERCENT
    0,  // E_HP
    0,  // E_HP_MAX
    0,  // E_HP_PERCENT
    0,  // E_HP_DAMAGE
    0,  // E_ST
    0,  // E_BR
    0,  // E_MO
    0,  // E_RE
    0,  // E_FA
    0,  // E_TA
    0,  // E_PS
    0,  // E_PK
    0,  // E_ME
    0,  // E_ARMOR_NAME
    0,  // E_ARMOR_FRONT
    0,  // E_ARMOR_PERCENT
    2,  // E_TRAIT
    2,  // E_SA_COUNT
    2,  // E_FACTION_RANGE
    2,  // E_FACTION_RANGE_Z
    2,  // E_FACTION_SPOT
    0,  // E_ENEMY_RANGE
    0,  // P_TAG
    0,  // P_NAME
    0,  // P_INTEG
    0,  // P_MASS
    0,  // P_ROOT
    0,  // P_MATERIAL
    0,  // P_FIRE_RESIST
    0,  // P_FIRE
    2,  // P_TRAIT
    2,  // P_SA_COUNT
    2,  // P_FACTION_RANGE
    2,  // P_FACTION_RANGE_Z
    0,  // I_TAG
    0,  // I_NAME
    0,  // I_ENCUMBRANCE
    0,  // I_INTEG
    2,  // I_TRAIT
    2,  // I_SA_COUNT
    0,  // C_TAG
    0,  // C_NAME
    0,  // C_INTEG
    0,  // C_MATERIAL
    0,  // C_FIRE_RESIST
    0,  // C_FIRE
    0,  // C_BLOCKED1
    0,  // C_BLOCKED2
    2,  // C_TRAIT
    0,  // C_OPEN_SKY
};
// Catches a condition type added to the enum but not to this table, though not one added at the
// wrong place. Suppose a new type goes into the enum just before E_TRAIT while its 0 is appended
// at the end of the table. The sizes agree and the build passes, but the new type reads the 2 that
// was meant for E_TRAIT, and each type after it reads the entry of its neighbour. E_FACTION_SPOT
// then gets the 0 of E_ENEMY_RANGE instead of its own 2. The labels beside the values are plain
// comments, so compare them with the enum by hand.
static_assert(std::size(saConditionParameter) == SA_CONDITION_TYPE_COUNT);

namespace {

/// How a condition compares what it measures with its value, by condition type.
enum : unsigned char { SA_FORM_NUMBER, SA_FORM_TEXT };

// The entry follows from what is measured, not from the name alone. Names, tags, races, materials
// and factions are TEXT, while amounts, percentages, ranges and counts are NUMBER, so E_FACTION is
// text and E_FACTION_COUNT a number. Conditions that sound like a yes or no, such as E_KNEELING,
// E_UNCONSCIOUS and C_OPEN_SKY, are numbers too. Among the armour conditions E_ARMOR_NAME is text
// and the other two are numbers. The table is local to this source file, and code elsewhere gets
// at it through saConditionComparesText. As the array holds only constants, it is filled before
// any code runs and can be read during start-up.
const unsigned char saConditionForm[] = {
    SA_FORM_NUMBER,  // RANDOM
    SA_FORM_NUMBER,  // COUNT
    SA_FORM_NUMBER,  // SA_LIFETIME
    SA_FORM_NUMBER,  // LIFETIME
    SA_FORM_NUMBER,  // COOLDOWN
    SA_FORM_TEXT,    // SA_NAME
    SA_FORM_TEXT,    // DMG_TYPE
    SA_FORM_NUMBER,  // DMG_AMT
    SA_FORM_TEXT,    // ATTACK_MODE
    SA_FORM_TEXT,    // I_SLOT
    SA_FORM_TEXT,    // E_TAG
    SA_FORM_TEXT,    // E_NAME
    SA_FORM_TEXT,    // E_RACE
    SA_FORM_NUMBER,  // E_SIZE
    SA_FORM_NUMBER,  // E_MASS
    SA_FORM_TEXT,    // E_GENDER
    SA_FORM_NUMBER,  // E_UNCONSCIOUS
    SA_FORM_TEXT,    // E_FACTION
    SA_FORM_NUMBER,  // E_FACTION_COUNT
    SA_FORM_NUMBER,  // E_KNEELING
    SA_FORM_NUMBER,  // E_STUN
    SA_FORM_NUMBER,  // E_WOUNDS
    SA_FORM_TEXT,    // E_HELD_ITEM
    SA_FORM_TEXT,    // E_HELD_ITEM_CONSUME
    SA_FORM_TEXT,    // E_CARRY_ITEM
    SA_FORM_NUMBER,  // E_MOTION
    SA_FORM_NUMBER,  // E_FIRE
    SA_FORM_NUMBER,  // E_TU
    SA_FORM_NUMBER,  // E_TU_MAX
    SA_FORM_NUMBER,  // E_TU_PERCENT
    SA_FORM_NUMBER,  // E_EN
    SA_FORM_NUMBER,  // E_EN_MAX
    SA_FORM_NUMBER,  // E_EN_PERCENT
    SA_FORM_NUMBER,  // E_HP
    SA_FORM_NUMBER,  // E_HP_MAX
    SA_FORM_NUMBER,  // E_HP_PERCENT
    SA_FORM_NUMBER,  // E_HP_DAMAGE
    SA_FORM_NUMBER,  // E_ST
    SA_FORM_NUMBER,  // E_BR
    SA_FORM_NUMBER,  // E_MO
    SA_FORM_NUMBER,  // E_RE
    SA_FORM_NUMBER,  // E_FA
    SA_FORM_NUMBER,  // E_TA
    SA_FORM_NUMBER,  // E_PS
    SA_FORM_NUMBER,  // E_PK
    SA_FORM_NUMBER,  // E_ME
    SA_FORM_TEXT,    // E_ARMOR_NAME
    SA_FORM_NUMBER,  // E_ARMOR_FRONT
    SA_FORM_NUMBER,  // E_ARMOR_PERCENT
    SA_FORM_NUMBER,  // E_TRAIT
    SA_FORM_NUMBER,  // E_SA_COUNT
    SA_FORM_NUMBER,  // E_FACTION_RANGE
    SA_FORM_NUMBER,  // E_FACTION_RANGE_Z
    SA_FORM_NUMBER,  // E_FACTION_SPOT
    SA_FORM_NUMBER,  // E_ENEMY_RANGE
    SA_FORM_TEXT,    // P_TAG
    SA_FORM_TEXT,    // P_NAME
    SA_FORM_NUMBER,  // P_INTEG
    SA_FORM_NUMBER,  // P_MASS
    SA_FORM_NUMBER,  // P_ROOT
    SA_FORM_TEXT,    // P_MATERIAL
    SA_FORM_NUMBER,  // P_FIRE_RESIST
    SA_FORM_NUMBER,  // P_FIRE
    SA_FORM_NUMBER,  // P_TRAIT
    SA_FORM_NUMBER,  // P_SA_COUNT
    SA_FORM_NUMBER,  // P_FACTION_RANGE
    SA_FORM_NUMBER,  // P_FACTION_RANGE_Z
    SA_FORM_TEXT,    // I_TAG
    SA_FORM_TEXT,    // I_NAME
    SA_FORM_NUMBER,  // I_ENCUMBRANCE
    SA_FORM_NUMBER,  // I_INTEG
    SA_FORM_NUMBER,  // I_TRAIT
    SA_FORM_NUMBER,  // I_SA_COUNT
    SA_FORM_TEXT,    // C_TAG
    SA_FORM_TEXT,    // C_NAME
    SA_FORM_NUMBER,  // C_INTEG
    SA_FORM_TEXT,    // C_MATERIAL
    SA_FORM_NUMBER,  // C_FIRE_RESIST
    SA_FORM_NUMBER,  // C_FIRE
    SA_FORM_NUMBER,  // C_BLOCKED1
    SA_FORM_NUMBER,  // C_BLOCKED2
    SA_FORM_NUMBER,  // C_TRAIT
    SA_FORM_NUMBER,  // C_OPEN_SKY
};
// Keeps the array as long as the range that saConditionComparesText lets through. That function
// accepts each type below SA_CONDITION_TYPE_COUNT, so with one entry too few the last type,
// C_OPEN_SKY by the labels, would be read past the end of the array. The size of the array comes
// from its list of values and not from the enum; that is why a missing entry shows up here as a
// build error. Had the size been written into the declaration, the gap would be filled with zeros,
// and zero is SA_FORM_NUMBER, so a forgotten text condition would pass as a number.
static_assert(std::size(saConditionForm) == SA_CONDITION_TYPE_COUNT);

}  // namespace

// Tells whether a condition type compares text, by looking up its form. A false has two meanings:
// the type compares a number, or it is no condition type at all. E_NAME gives true and E_SIZE
// false, but -1 and SA_CONDITION_TYPE_COUNT give false as well. A caller that must tell an unknown
// type from a numeric one has to check the range itself before asking. The function logs nothing
// and changes nothing, so it can be asked at any time and as often as needed.
bool saConditionComparesText(int type) {
    // The two range checks must stay in front of the lookup. The && operator stops at the first
    // false, so a negative or too large type never becomes an index into the array. The upper
    // bound is exclusive: the count itself is one past the last entry and is refused.
    return type >= 0 && type < SA_CONDITION_TYPE_COUNT && saConditionForm[type] == SA_FORM_TEXT;
}

// Entries stand in the order of saEffectDataType, which is also the order of the values in each
// row of saEffectRows, so the labels here serve as the column headings those rows lack. To read a
// row, count along both lists. In EXPLODE the ninth value is the 2, and the ninth label is
// EXPLOSION. In MOD_ENT the tenth to twelfth values are 2, which are STAT, OPERATOR and VALUE. In
// SCORE the last three are 2, which are SCORE_TYPE, SCORE_NAME and SCORE_VALUE. In this table
// itself STAT, SCAN and BLIP have an entry other than 0.
const unsigned char saEffectDataParameter[] = {
    0,  // CONTINGENCY
    0,  // WEIGHT
    0,  // PARTICLE
    0,  // SOUND
    0,  // SOUND_RELATIVE
    0,  // NUMBER
    0,  // AIR_SPAWN
    0,  // MULTI_TEXT
    0,  // EXPLOSION
    1,  // STAT
    0,  // OPERATOR
    0,  // VALUE
    0,  // IGNORE_ARMOR
    0,  // DMG
    0,  // DMG_TYPE
    0,  // ENTITY
    0,  // PROP
    0,  // ITEM
    0,  // AMMO
    0,  // CELL
    0,  // SUPPORT
    0,  // CONTROLLED
    0,  // NO_VERTICAL
    0,  // AIR_OKAY
    0,  // VIS
    0,  // PARTICLE2
    0,  // REQUIRES_LOS
    0,  // CONSTRICTED
    0,  // INVENTORY
    0,  // SA_HANDLING
    0,  // FACTION
    0,  // FOLLOW
    0,  // TU
    0,  // HP
    0,  // CARRY_ARMOR_DMG
    0,  // SPAWN_IN_HAND
    0,  // NO_RUBBLE
    0,  // REVEAL_ENT
    0,  // RANGE
    1,  // SCAN
    0,  // V_RANGE
    0,  // AOE_SHAPE
    0,  // AOE_VIS
    0,  // INTERVAL
    2,  // BLIP
    0,  // STAMINA_BOOST
    0,  // RECOVER_STUN
    0,  // HEAL_CRITICAL
    0,  // HEAL_HP
    0,  // SWITCH%
    0,  // DURATION
    0,  // FAIL%
    0,  // ALT_TEXT
    0,  // ALT_TEXT_STYLE
    0,  // BASE_HIT
    0,  // SA
    0,  // DUPLICATES_OK
    0,  // FIRST_ONLY
    0,  // PARTICLE_2D
    0,  // RESULT
    0,  // SCORE_TYPE
    0,  // SCORE_NAME
    0,  // SCORE_VALUE
};
// Checks this list alone, not the rows of saEffectRows that share its order. Take a new key put in
// front of NUMBER, in the enum and in this list, with the effect rows left as they are. This line
// passes, but each value from that column on now belongs to the key before its old one: the 2 of
// EXPLODE, meant for EXPLOSION, falls on MULTI_TEXT, and the 2 that END_MISSION has for RESULT
// falls on PARTICLE_2D. So a key added anywhere but at the end needs a value inserted at that
// position in every effect row.
static_assert(std::size(saEffectDataParameter) == SA_EFFECT_DATA_COUNT);

// The texts of the knowledge kinds that the trigger and effect rows name as their defaults. They
// have to stand in the order of the SA_KNOWLEDGE_ enum, because the position is all that ties a
// text to its kind. The defaults use them unevenly: trigger rows have GLOBAL or ACTION, effect
// rows have ACTION or POS, and PANIC_ATTACK alone has PLAYER. A mix-up between two names can
// therefore go unnoticed in one table and show in the other. The texts are string literals, which
// live as long as the program, so a pointer taken from here stays valid.
const char* const saKnowledgeNames[] = {"GLOBAL", "PLAYER", "ACTION", "POS"};
// A knowledge kind added to the enum without a text stops the build here, before anything could
// read past the last name. As with the tables above, the order is not compared: with ACTION and
// POS exchanged there are still four texts, and the build would pass with each kind bearing the
// name of the other.
static_assert(std::size(saKnowledgeNames) == SA_KNOWLEDGE_COUNT);
