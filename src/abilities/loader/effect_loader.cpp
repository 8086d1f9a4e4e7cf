// The six effect fields of ability lines and "+" lines, and the effect data rules.

#include <cstdlib>

#include "abilities/ability_tables.h"
#include "abilities/loader/loader_internal.h"
#include "data/dataset.h"
#include "data/explosion_data.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

namespace ability_loader {

namespace {

/// No game statistic comes near 2^31 / kMaxMultiplier, so a product within this factor stays an int.
constexpr float kMaxMultiplier = 1000.0f;
constexpr int kNoDamageType = 13;  // "NA" in the damage type names
// Upper limit for the BLIP parameter; each level costs one particle lookup and one entry in the
// effect's blip list.
constexpr int kMaxBlipLevels = 20;

// Effect data keys take a parameter by their own rule; the parameter refusals name the field as
// trigger effect data.
const DataFieldKind kEffectDataField{"effect",
                                     "trigger effect data",
                                     "saEffectDataType",
                                     saEffectDataTypeNames,
                                     SA_EFFECT_DATA_COUNT,
                                     saEffectDataParameter};

bool isOneOf(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (v == x) return true;
    return false;
}

}  // namespace

// Takes six consecutive fields starting at first: type, conditions, data, knowledge, style and
// text. The type is read before the rest because the data rules and the defaults depend on it. The
// effect is built in a local unique_ptr and joins the ability only at the end, but reading its
// data may already put its raw address in the pending lists. That address stays good because
// moving the unique_ptr does not move the effect itself.
void Reader::readEffectFields(const std::vector<std::string>& fields, size_t first) {
    SpecialAbilityData& a = *current;
    auto effect = std::make_unique<SpecialAbilityEffect>();
    const std::string& typeName = fields[first];
    const std::string& conditions = fields[first + 1];
    const std::string& data = fields[first + 2];
    const std::string& knowledge = fields[first + 3];
    const std::string& style = fields[first + 4];
    const std::string& text = fields[first + 5];

    const int type = lookupEnum(saEffectTypeNames, SA_EFFECT_COUNT, typeName);
    // The code below relies on refuse not returning, since the type is used to select a row of the
    // effect table.
    if (type < 0) refuse(" specifies unknown saEffectType: " + typeName);
    effect->effectType = type;
    // The ability's trigger must be known before its effects are read: this test and several of
    // the data rules look it up through the current ability.
    if (effectRow(type).actorRequired && !triggerRow(a.triggerType).actorRequired)
        refuse(" effect type (" + typeName + ") incompatible with indicated trigger: " +
               saTriggerTypeNames[a.triggerType] + " (trigger provides no actor)");

    if (conditions != "-") readConditions(conditions, true, effect->conditions, effect->groupEnds);
    // The data is read before the message is created, so the data readers cannot use effectMessage
    // yet.
    readEffectData(*effect, data);

    // With "-" there is no message, and the style and text fields are not looked at. The value -1
    // is what resolveAltTexts later tests to refuse an ALT_TEXT without a main message.
    if (knowledge == "-") {
        effect->effectMessage = -1;
    } else {
        // DEFAULT takes the knowledge from the row of the effect type, other words are looked up
        // by name, and the test below covers both results.
        int k = knowledge == "DEFAULT" ? effectRow(type).defaultKnowledge
                                       : lookupEnum(saKnowledgeNames, SA_KNOWLEDGE_COUNT, knowledge);
        if (k < 0) refuse(" specifies unknown msgKnowledgeType: " + knowledge);
        const MessageStyle* messageStyle = nullptr;
        // A missing default style is allowed and goes on as null, whereas a style named in the
        // file has to be found.
        if (style == "DEFAULT") {
            if (abilityDatasetLinks.effectDefaultStyle)
                messageStyle = abilityDatasetLinks.effectDefaultStyle(type);
        } else {
            messageStyle =
                abilityDatasetLinks.findCombatStyle ? abilityDatasetLinks.findCombatStyle(style) : nullptr;
            if (!messageStyle) refuse(" specifies unknown effect msg style: " + style);
        }
        // The returned id is kept because resolveAltTexts uses it to copy the knowledge and style
        // of this template.
        effect->effectMessage = abilityDatasetLinks.addCombatMessage(a.tag, k, messageStyle, text);
    }

    // This depends on the ability's name having been read before its effects.
    if (a.name.empty() && isOneOf(type, {SA_EFFECT_MED_PAINKILLER, SA_EFFECT_MED_STIMULANT,
                                         SA_EFFECT_MED_HEAL, SA_EFFECT_PROJ_SHOOT, SA_EFFECT_PROJ_RAIN}))
        refuse(" requires a name for its effect type: " + typeName);

    a.effects.push_back(std::move(effect));
    // Registration waits until the first effect has passed its checks. The size test limits it to
    // that effect; further effects are added to the same ability through current.
    if (a.effects.size() == 1 && building_) registerCurrent();
}

// Joins the shared field syntax to this effect: the row of its type says which keys are required
// or refused, and the lambda stores each item in the effect. The marks in given start out false
// and are used twice, by readDataField for repeated and missing keys and by checkEffectRules for
// rules that involve several keys. A field of "-" ends the work before that second step.
void Reader::readEffectData(SpecialAbilityEffect& effect, const std::string& field) {
    const int type = effect.effectType;
    const unsigned char* validity = effectRow(type).dataValidity;
    bool given[SA_EFFECT_DATA_COUNT] = {};
    auto readValue = [&](const DataItem& item) { readEffectValue(effect, item); };
    if (!readDataField(field, kEffectDataField, saEffectTypeNames[type], validity, given, readValue)) return;
    checkEffectRules(effect, given);
}

// A reader returns false just for keys it has no case for, so the first true ends the chain. A new
// key needs a case in one of these readers to have an effect.
void Reader::readEffectValue(SpecialAbilityEffect& e, const DataItem& item) {
    // Each step reads the keys of one concern and passes the others on.
    if (readEffectBasics(e, item) || readEffectStatChange(e, item) || readEffectObjectName(e, item) ||
        readEffectPlacement(e, item) || readEffectArea(e, item) || readEffectUnitState(e, item))
        return;
    readEffectExtras(e, item);
}

// Serves both PARTICLE and PARTICLE2. The effect stores an index rather than a pointer, and the
// index is checked first because the type lookup needs a valid one.
int Reader::readGenParticle(const std::string& value) const {
    int index = findParticle3D(value);
    if (index < 0) refuse(" effect data specifies unknown particle (" + value + ")");
    const int particleType = particle3DType(index);
    if (particleType != PARTICLE_GEN)
        refuse(" effect data specifies incompatible particle type (" + particle3DTypeName(particleType) +
               "), only GEN accepted");
    return index;
}

// Serves STAT and SCAN, which carry the trait's name in the parameter, not in the value.
int Reader::readTraitParameter(const std::string& parameter) const {
    int id = traitIdOf(parameter);
    if (id < 0) refuse(" effect data specifies unknown trait: " + parameter);
    return id;
}

// How the effect is chosen, shown and heard.
bool Reader::readEffectBasics(SpecialAbilityEffect& e, const DataItem& item) {
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    switch (item.key) {
        case SA_EFFECT_DATA_CONTINGENCY:
            e.contingency =
                readEnum(saContingencyTypeNames, SA_CONTINGENCY_COUNT, "saContingencyType", value);
            break;
        case SA_EFFECT_DATA_WEIGHT:
            e.weight = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_PARTICLE:
            e.particle = readGenParticle(value);
            break;
        case SA_EFFECT_DATA_SOUND:
            // An uninstalled sound lookup gives null and therefore the same refusal as an unknown
            // tag.
            e.sound = datasetLinks.soundByTag ? datasetLinks.soundByTag(value) : nullptr;
            if (!e.sound) refuse(" effect data specifies unknown sound (" + value + ")");
            break;
        case SA_EFFECT_DATA_SOUND_RELATIVE:
            e.soundRelative = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_NUMBER:
            // The text form is tested before parse runs, so a text that fails the first test
            // leaves e.number untouched. VALUE and RANGE follow the same pattern.
            if (!isRangeText(value, false) || !e.number.parse(value))
                refuse(" effect data syntax error for number: " + value);
            break;
        case SA_EFFECT_DATA_AIR_SPAWN:
            e.airSpawn = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_MULTI_TEXT:
            e.multiText = readFlag(keyName, value);
            break;
        default:
            return false;
    }
    return true;
}

// What the effect does to a statistic: the explosion, stat, operator, value and damage.
bool Reader::readEffectStatChange(SpecialAbilityEffect& e, const DataItem& item) {
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    switch (item.key) {
        case SA_EFFECT_DATA_EXPLOSION: {
            // The explosion is looked up at once and not queued, so the explosion dataset has to
            // be loaded before the abilities. The effect keeps a plain pointer to a record that
            // the compendium owns.
            const int index = getCompendiumIndex(explosionCompendium, value);
            e.explosion = index < 0 ? nullptr : explosionCompendium[static_cast<size_t>(index)].get();
            if (!e.explosion) refuse(" effect specifies unknown data for " + keyName + ": " + value);
            break;
        }
        case SA_EFFECT_DATA_STAT: {
            e.stat = readEnum(saStatModTypeNames, SA_STAT_COUNT, "saStatModType", value);
            const char* holder = nullptr;
            bool fits = true;
            // The effect type limits which statistics make sense. With MOD_PROP, a STAT of SMOKE
            // sets holder to "props" and fits to false and is refused, while FIRE passes. An
            // effect type without a case here accepts each statistic.
            switch (e.effectType) {
                case SA_EFFECT_MOD_ENT:
                    holder = "entities", fits = e.stat != SA_STAT_SMOKE;
                    break;
                case SA_EFFECT_MOD_PROP:
                    holder = "props", fits = e.stat == SA_STAT_FIRE || e.stat == SA_STAT_TRAIT;
                    break;
                case SA_EFFECT_MOD_ITEM:
                    holder = "items", fits = e.stat == SA_STAT_TRAIT;
                    break;
                case SA_EFFECT_MOD_CELL:
                    holder = "cells", fits = isOneOf(e.stat, {SA_STAT_SMOKE, SA_STAT_FIRE, SA_STAT_TRAIT});
                    break;
                default:
                    break;
            }
            // The holder is null only while fits is true, so the message is not built from a null
            // pointer.
            if (!fits)
                refuse(std::string(" effect data uses stat type incompatible with ") + holder + ": " + value);
            // The parameter is used for TRAIT alone; for the other statistics e.trait keeps its
            // value.
            if (e.stat == SA_STAT_TRAIT) e.trait = readTraitParameter(item.parameter);
            break;
        }
        case SA_EFFECT_DATA_OPERATOR:
            e.statOperator = readEnum(operatorTypeNames, OPERATOR_COUNT, "operatorType", value);
            break;
        case SA_EFFECT_DATA_VALUE:
            if (!isRangeText(value, true) || !e.value.parse(value))
                refuse(" effect data syntax error for value: " + value);
            break;
        case SA_EFFECT_DATA_IGNORE_ARMOR:
            e.ignoreArmor = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_DMG:
            e.damage = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_DMG_TYPE:
            e.damageType = lookupEnum(damageTypeNames, DAMAGE_TYPE_COUNT, value);
            if (e.damageType < 0) refuse(" specifies unknown damageType: " + value);
            break;
        default:
            return false;
    }
    return true;
}

// The unit, prop, item, ammunition or cell of the effect: named now, found once every file is read.
bool Reader::readEffectObjectName(SpecialAbilityEffect& e, const DataItem& item) {
    SpecialAbilityData& a = *current;
    const std::string& value = item.value;
    // Appends to three parallel lists in one step, so that the same index gives the name, the
    // ability and the effect. A push to only one of them would pair later names with the wrong
    // effects.
    auto queue = [&](std::vector<std::string>& names, std::vector<const SpecialAbilityData*>& abilities,
                     std::vector<SpecialAbilityEffect*>& effects) {
        names.push_back(value), abilities.push_back(&a), effects.push_back(&e);
    };
    // The key only selects the group of lists. The name is not looked up here, so an unknown one
    // passes this point without a refusal.
    switch (item.key) {
        case SA_EFFECT_DATA_ENTITY:
            queue(pendingEffectEntityNames, pendingEffectEntityAbilities, pendingEffectEntityEffects);
            break;
        case SA_EFFECT_DATA_PROP:
            queue(pendingEffectPropNames, pendingEffectPropAbilities, pendingEffectPropEffects);
            break;
        case SA_EFFECT_DATA_ITEM:
            queue(pendingEffectItemNames, pendingEffectItemAbilities, pendingEffectItemEffects);
            break;
        case SA_EFFECT_DATA_AMMO:
            queue(pendingEffectAmmoNames, pendingEffectAmmoAbilities, pendingEffectAmmoEffects);
            break;
        case SA_EFFECT_DATA_CELL:
            queue(pendingEffectCellNames, pendingEffectCellAbilities, pendingEffectCellEffects);
            break;
        default:
            return false;
    }
    return true;
}

// Where a made or moved object may go, and what becomes of a changed unit.
bool Reader::readEffectPlacement(SpecialAbilityEffect& e, const DataItem& item) {
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    switch (item.key) {
        case SA_EFFECT_DATA_SUPPORT:
            e.support = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_CONTROLLED:
            e.controlled = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_NO_VERTICAL:
            e.noVertical = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_AIR_OKAY:
            e.airOkay = readFlag(keyName, value);
            break;
        // Whether VIS is allowed or required depends on CONTROLLED, which may come before or after
        // it in the field, so that is left to checkEffectRules.
        case SA_EFFECT_DATA_VIS:
            e.visibility =
                readEnum(saTargetVisibilityTypeNames, SA_VIS_COUNT, "saTargetVisibilityType", value);
            break;
        case SA_EFFECT_DATA_PARTICLE2:
            // A second particle beside e.particle, held to the same GEN-only rule.
            e.particle2 = readGenParticle(value);
            break;
        case SA_EFFECT_DATA_REQUIRES_LOS:
            e.requiresLos = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_CONSTRICTED:
            e.constricted = readEnum(saEntityConstrictedHandlingTypeNames, SA_CONSTRICTED_COUNT,
                                     "saEntityConstrictedHandlingType", value);
            break;
        case SA_EFFECT_DATA_INVENTORY:
            e.inventory =
                readEnum(saInventoryHandlingTypeNames, SA_INVENTORY_COUNT, "saInventoryHandlingType", value);
            break;
        case SA_EFFECT_DATA_SA_HANDLING:
            e.saHandling = readEnum(saSaHandlingTypeNames, SA_SA_HANDLING_COUNT, "saSaHandlingType", value);
            break;
        case SA_EFFECT_DATA_FACTION:
            e.faction =
                readEnum(saRelativeFactionTypeNames, SA_FACTION_COUNT, "saRelativeFactionType", value);
            break;
        case SA_EFFECT_DATA_FOLLOW:
            e.follow = readEnum(saFollowTypeNames, SA_FOLLOW_COUNT, "saFollowType", value);
            break;
        case SA_EFFECT_DATA_TU:
            e.tuHandling = readEnum(saTuHandlingTypeNames, SA_TU_COUNT, "saTuHandlingType", value);
            break;
        case SA_EFFECT_DATA_HP:
            e.hpHandling = readEnum(saHpHandlingTypeNames, SA_HP_COUNT, "saHpHandlingType", value);
            break;
        case SA_EFFECT_DATA_CARRY_ARMOR_DMG:
            e.carryArmorDmg = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_SPAWN_IN_HAND:
            e.spawnInHand = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_NO_RUBBLE:
            e.noRubble = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_REVEAL_ENT:
            e.revealEnt = readFlag(keyName, value);
            break;
        default:
            return false;
    }
    return true;
}

// The reach, area and scan of the effect.
bool Reader::readEffectArea(SpecialAbilityEffect& e, const DataItem& item) {
    // Tells whether the trigger provides an actor, which AOE_VIS needs for every setting but ANY.
    const bool actor = triggerRow(current->triggerType).actorRequired;
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    const std::string& parameter = item.parameter;
    switch (item.key) {
        case SA_EFFECT_DATA_RANGE:
            if (!isRangeText(value, false) || !parseSAExactValue(value, e.range))
                refuse(" effect data syntax error for range: " + value);
            // Both ends are limited: the lower one must be at least 1, and the upper one is held
            // to a limit that depends on the effect type. A range from 0 to 5 fails here, before
            // its upper end is looked at.
            if (e.range.min < 1) refuse(" effect data RANGE min must be >= 1");
            // A scanner has its own limit because its result must fit a window of the map view;
            // the other effects may reach as far as the largest map side.
            if (e.effectType == SA_EFFECT_SCANNER)
                checkReach(keyName, value, e.range.max, kLargestScannerRange,
                           "the scanner's window must fit the 60-cell map view");
            else
                checkReach(keyName, value, e.range.max, kLargestMapSide, "the largest map side");
            break;
        case SA_EFFECT_DATA_SCAN:
            e.scan = readEnum(saScanTypeNames, SA_SCAN_COUNT, "saScanType", value);
            // Writes the same e.trait field as a STAT of TRAIT does.
            if (e.scan == SA_SCAN_TRAIT) e.trait = readTraitParameter(parameter);
            break;
        case SA_EFFECT_DATA_V_RANGE:
            e.vRange = readInt(keyName, value);
            checkReach(keyName, value, e.vRange, kLargestMapSide, "the largest map side");
            break;
        case SA_EFFECT_DATA_AOE_SHAPE:
            e.aoeShape = readEnum(aoeShapeTypeNames, AOE_SHAPE_COUNT, "aoeShapeType", value);
            break;
        case SA_EFFECT_DATA_AOE_VIS:
            e.aoeVis = readEnum(saTargetVisibilityTypeNames, SA_VIS_COUNT, "saTargetVisibilityType", value);
            // ANY passes with each trigger; any other setting needs the actor.
            if (e.aoeVis != SA_VIS_ANY && !actor)
                refuse(" effect data specifies an AOE visibility type (" + value +
                       ") that can only be combined with a trigger which provides an actor");
            break;
        case SA_EFFECT_DATA_INTERVAL:
            e.interval = readInt(keyName, value);
            if (e.interval < 1) refuse(" effect data INTERVAL value must be >= 1");
            break;
        case SA_EFFECT_DATA_BLIP: {
            // A parameter that is not a whole number becomes 0, so an empty or misspelled one is
            // refused like 0 or 21. Accepted counts run from 1 to 20.
            const int levels = isWholeNumber(parameter) ? stringToInt(parameter) : 0;
            if (levels < 1 || levels > kMaxBlipLevels)
                refuse(" effect data specifies unreasonable number of blip levels (" + parameter + ")");
            // Finds one particle per level. Level 0 uses the tag as written; for later levels its
            // last character is replaced by the level number. A value of "DOT_0" with 3 levels
            // looks up DOT_0, DOT_1 and DOT_2, and level 10 would look up DOT_10, because each
            // round starts again from value.
            for (int level = 0; level < levels; ++level) {
                std::string tag = value;
                if (level > 0) {
                    // Calling pop_back on an empty string is undefined, hence the guard.
                    if (!tag.empty()) tag.pop_back();
                    tag += intToString(level);
                }
                std::string typeName;
                auto* p = abilityDatasetLinks.findParticle2D
                              ? abilityDatasetLinks.findParticle2D(tag, typeName)
                              : nullptr;
                if (!p) refuse(" effect data specifies unknown blip particle (" + tag + ")");
                // Levels are appended in ascending order and the key cannot be repeated within an
                // effect, so the position in blip matches the level.
                e.blip.push_back(p);
                if (typeName != "GEN")
                    refuse(" effect data specifies incompatible particle type (" + typeName +
                           "), only GEN accepted");
            }
            break;
        }
        default:
            return false;
    }
    return true;
}

// What a medkit, a faction switch or a panic does to a unit.
bool Reader::readEffectUnitState(SpecialAbilityEffect& e, const DataItem& item) {
    SpecialAbilityData& a = *current;
    const bool actor = triggerRow(a.triggerType).actorRequired;
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    switch (item.key) {
        case SA_EFFECT_DATA_STAMINA_BOOST:
            e.staminaBoost = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_RECOVER_STUN:
            e.recoverStun = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_HEAL_CRITICAL:
            e.healCritical = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_HEAL_HP:
            e.healHp = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_SWITCH_PERCENT:
            e.switchPercent = readInt(keyName, value);
            // The value -1 selects a special mechanism instead of a percentage, and that needs an
            // actor. A value such as 30 passes with each trigger.
            if (e.switchPercent == -1 && !actor)
                refuse(std::string(
                           " effect data SWITCH% specifies VANGUARD psi-mechanics but is combined with an "
                           "actorless trigger (") +
                       saTriggerTypeNames[a.triggerType] + ")");
            break;
        case SA_EFFECT_DATA_DURATION:
            e.duration = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_FAIL_PERCENT:
            e.failPercent = readInt(keyName, value);
            break;
        default:
            return false;
    }
    return true;
}

// The alternative text, hit chance, ability references, mission result and score.
bool Reader::readEffectExtras(SpecialAbilityEffect& e, const DataItem& item) {
    SpecialAbilityData& a = *current;
    const std::string& keyName = item.keyName;
    const std::string& value = item.value;
    switch (item.key) {
        // The message cannot be made here because its knowledge comes from the effect's main
        // message, which readEffectFields creates only after the data. Ability, effect and text
        // are therefore queued at the same index for resolveAltTexts.
        case SA_EFFECT_DATA_ALT_TEXT:
            pendingAltTextAbilities.push_back(&a);
            pendingAltTextEffects.push_back(&e);
            pendingAltTexts.push_back(value);
            break;
        case SA_EFFECT_DATA_ALT_TEXT_STYLE:
            // The style has no link of its own to the effect and is matched to its text by
            // position alone. The end of checkEffectRules keeps the two lists in step.
            pendingAltTextStyles.push_back(value);
            break;
        case SA_EFFECT_DATA_BASE_HIT:
            e.baseHit = readInt(keyName, value);
            break;
        case SA_EFFECT_DATA_SA:
            // Queued because the named ability may not be loaded yet. The holder's tag goes along
            // so that a later refusal can say which ability made the reference.
            pendingEffectAbilityRefs.push_back({value, &e, a.tag});
            break;
        case SA_EFFECT_DATA_DUPLICATES_OK:
            e.duplicatesOk = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_FIRST_ONLY:
            e.firstOnly = readFlag(keyName, value);
            break;
        case SA_EFFECT_DATA_PARTICLE_2D: {
            std::string typeName;
            // The lookup returns the particle and fills in its type name, so the type is compared
            // as text here, unlike the numeric type of the 3-D particles.
            e.particle2D = abilityDatasetLinks.findParticle2D
                               ? abilityDatasetLinks.findParticle2D(value, typeName)
                               : nullptr;
            if (!e.particle2D) refuse(" effect data specifies unknown particle (" + value + ")");
            if (typeName != "GEN")
                refuse(" effect data specifies incompatible particle type (" + typeName +
                       "), only GEN accepted");
            break;
        }
        case SA_EFFECT_DATA_RESULT:
            e.result = readEnum(missionResultTypeNames, MISSION_RESULT_COUNT, "missionResultType", value);
            break;
        case SA_EFFECT_DATA_SCORE_TYPE:
            e.scoreType = readEnum(saScoreTypeNames, SA_SCORE_COUNT, "saScoreType", value);
            break;
        case SA_EFFECT_DATA_SCORE_NAME:
            e.scoreName = value;
            noteDataText(DataTexts::ScoreEffectNames, value);
            break;
        case SA_EFFECT_DATA_SCORE_VALUE:
            e.scoreValue = readInt(keyName, value);
            break;
        default:
            return false;
    }
    return true;
}

// Holds the rules that involve several keys or the trigger. They run after all items because keys
// may come in any order. The marks in given tell a key written in the file from a field that still
// has its initial value.
void Reader::checkEffectRules(const SpecialAbilityEffect& e, const bool given[]) {
    const int type = e.effectType;
    const int trigger = current->triggerType;
    // SUB, DIV and SET can take hit points away, so they need a real damage type: SUB with
    // damageType 13 is refused, while ADD with 13 passes.
    if (type == SA_EFFECT_MOD_ENT && e.stat == SA_STAT_HP &&
        isOneOf(e.statOperator, {OPERATOR_SUB, OPERATOR_DIV, OPERATOR_SET}) && e.damageType == kNoDamageType)
        refuse(" failed to provide an associated damageType for HP that may/will lower HP");
    if (type == SA_EFFECT_MOD_ENT && e.stat == SA_STAT_WOUNDS &&
        isOneOf(e.statOperator, {OPERATOR_SET, OPERATOR_MIN, OPERATOR_MAX}))
        refuse(" provides inapplicable operator for WOUNDS");
    // Unlike the two rules above, this one is not tied to MOD_ENT, since props, items and cells
    // can have their traits changed too.
    if (e.stat == SA_STAT_TRAIT && isOneOf(e.statOperator, {OPERATOR_MIN, OPERATOR_MAX}))
        refuse(" provides inapplicable operator for TRAIT");
    // Wounds and traits halve on DIV without reading the value; every other stat divides by it.
    if (given[SA_EFFECT_DATA_VALUE] && e.statOperator == OPERATOR_DIV && e.stat != SA_STAT_WOUNDS &&
        e.stat != SA_STAT_TRAIT && e.value.min <= 0.0f && e.value.max >= 0.0f)
        refuse(" divides by a VALUE range that holds 0");
    // Both ends are compared by size without their sign, so a range from -2000 to 5 is refused
    // just as 5 to 2000 is. Exactly 1000 still passes.
    if (given[SA_EFFECT_DATA_VALUE] && e.statOperator == OPERATOR_MULT &&
        (std::abs(e.value.min) > kMaxMultiplier || std::abs(e.value.max) > kMaxMultiplier))
        refuse(" multiplies by a VALUE beyond 1000, which overflows the stat");

    // VIS belongs to controlled effects only. A superfluous VIS goes through lineError, a missing
    // one through refuse.
    if (!e.controlled && given[SA_EFFECT_DATA_VIS]) lineError(" provides inapplicable effect data type: VIS");
    // SA_VIS_COUNT lies one past the last real setting, so it can stand for a visibility that was
    // not read.
    if (e.controlled && e.visibility == SA_VIS_COUNT)
        refuse(" failed to provide a required effect data type: VIS");
    // The eight accepted triggers are the CAST_ON and USE_ON forms for entities, props, items and
    // cells.
    if (e.controlled &&
        !isOneOf(trigger, {SA_TRIGGER_CAST_ON_ENT, SA_TRIGGER_CAST_ON_PROP, SA_TRIGGER_CAST_ON_ITEM,
                           SA_TRIGGER_CAST_ON_CELL, SA_TRIGGER_USE_ON_ENT, SA_TRIGGER_USE_ON_PROP,
                           SA_TRIGGER_USE_ON_ITEM, SA_TRIGGER_USE_ON_CELL}))
        refuse(" indicates a controlled effect, which may only be combined with INTRINSIC/USE triggers");

    if (type == SA_EFFECT_SCANNER && trigger != SA_TRIGGER_CAST_ON_CELL && trigger != SA_TRIGGER_USE_ON_CELL)
        refuse(" combines SCANNER effect with a trigger other than CAST_ON_CELL or USE_ON_CELL");
    if (type == SA_EFFECT_MIND_PROBE && trigger != SA_TRIGGER_CAST_ON_ENT && trigger != SA_TRIGGER_USE_ON_ENT)
        refuse(" combines MIND_PROBE effect with a trigger other than CAST_ON_ENT or USE_ON_ENT");
    // Together with the next test this ties the two in both directions: OPEN_MEDKIT needs
    // USE_MEDKIT, and USE_MEDKIT accepts no other effect.
    if (type == SA_EFFECT_OPEN_MEDKIT && trigger != SA_TRIGGER_USE_MEDKIT)
        refuse(" combines OPEN_MEDKIT effect with a trigger other than USE_MEDKIT");
    if (trigger == SA_TRIGGER_USE_MEDKIT && type != SA_EFFECT_OPEN_MEDKIT)
        refuse(" combines USE_MEDKIT effect with an effect other than OPEN_MEDKIT");
    // This works in one direction only: a medkit effect needs MEDKIT_FUNCTION, but that trigger is
    // not limited to medkit effects here.
    if (isOneOf(type, {SA_EFFECT_MED_PAINKILLER, SA_EFFECT_MED_STIMULANT, SA_EFFECT_MED_HEAL}) &&
        trigger != SA_TRIGGER_MEDKIT_FUNCTION)
        refuse(std::string(" combines medkit-only effect ") + saEffectTypeNames[type] +
               " with a trigger other than MEDKIT_FUNCTION");

    // Both lists are equally long before each effect, so a surplus shows what this effect
    // supplied. From 3 texts and 3 styles, a style alone gives 3 and 4 and is refused.
    if (pendingAltTextStyles.size() > pendingAltTexts.size())
        refuse(" provides ALT_TEXT_STYLE but has no ALT_TEXT");
    // A text alone gives 4 and 3, and an empty style fills the gap, which later means the style of
    // the main message. One entry is enough, because an effect can give ALT_TEXT only once.
    // Without it, the style of a later effect would be applied to this text.
    if (pendingAltTexts.size() > pendingAltTextStyles.size()) pendingAltTextStyles.push_back(std::string());
}

}  // namespace ability_loader
