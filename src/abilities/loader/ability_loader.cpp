/*
 * Reads ability records from a text dataset into specialAbilityCompendium and refuses a record
 * whose values are unknown, out of range or do not fit its trigger. loadSpecialAbilities walks the
 * records: one that starts with "+" adds an effect to the current ability, any other starts a new
 * ability together with its first effect. The trigger type is read before the conditions, trigger
 * data and message, because their checks look up its row in the trigger table. References to be
 * resolved later go into global pending queues, whose lengths are noted before each record so that
 * a refused record's entries can be cut off again. The caller must link addCombatMessage in
 * abilityDatasetLinks before loading; linkAbilitiesToDatasets works the other way and gives
 * datasetLinks access to abilities and effects.
 */
#include "abilities/loader/ability_loader.h"

#include <cstdint>
#include <fstream>

#include "abilities/ability_tables.h"
#include "abilities/loader/loader_internal.h"
#include "data/dataset.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/trait_data.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/factions/faction_names.h"

// Hooks the loader calls for message styles and combat messages. addCombatMessage is checked once
// before loading; the two style hooks may be empty. Without findCombatStyle, a named style other
// than DEFAULT is refused as unknown.
AbilityDatasetLinks abilityDatasetLinks;

// The abilities, effects and texts are cut to one shared length when a line is refused, so they
// must grow in step; the styles are measured on their own. The pointers do not own their records,
// so an entry must be gone before its record is freed.
std::vector<const SpecialAbilityData*> pendingAltTextAbilities;
std::vector<SpecialAbilityEffect*> pendingAltTextEffects;
std::vector<std::string> pendingAltTexts;
std::vector<std::string> pendingAltTextStyles;
std::vector<PendingAbilityReference> pendingEffectAbilityRefs;

// Empties the five lists above and leaves the entity, prop, item, ammo and cell queues as they
// are.
void clearPendingAbilityReferences() {
    pendingAltTextAbilities.clear(), pendingAltTextEffects.clear();
    pendingAltTexts.clear(), pendingAltTextStyles.clear();
    pendingEffectAbilityRefs.clear();
}

void linkAbilitiesToDatasets() {
    // An unknown tag gives null. The compendium owns each record through a separate pointer, so a
    // returned address stays good while the compendium grows.
    datasetLinks.abilityByTag = [](const std::string& tag) -> SpecialAbilityData* {
        int index = getCompendiumIndex(specialAbilityCompendium, tag);
        return index < 0 ? nullptr : specialAbilityCompendium[static_cast<size_t>(index)].get();
    };
    datasetLinks.abilityHolderType = [](const SpecialAbilityData& a) {
        return triggerRow(a.triggerType).holderKind;
    };
    datasetLinks.abilityTag = [](const SpecialAbilityData& a) { return a.tag; };
    datasetLinks.setEffectProp = [](SpecialAbilityEffect& e, const PropData* prop) { e.prop = prop; };
    datasetLinks.setEffectCell = [](SpecialAbilityEffect& e, const CellData* cell) { e.cell = cell; };
    // A trigger type outside the name table gives an empty text instead of a read past the table's
    // end; effectTypeName below does the same.
    datasetLinks.abilityTriggerName = [](const SpecialAbilityData& a) -> std::string {
        return a.triggerType >= 0 && a.triggerType < SA_TRIGGER_COUNT ? saTriggerTypeNames[a.triggerType]
                                                                      : "";
    };
    datasetLinks.effectTypeName = [](const SpecialAbilityEffect& e) -> std::string {
        return e.effectType >= 0 && e.effectType < SA_EFFECT_COUNT ? saEffectTypeNames[e.effectType] : "";
    };
    datasetLinks.setEffectItem = [](SpecialAbilityEffect& e, const ItemData* item) { e.item = item; };
    datasetLinks.setEffectAmmo = [](SpecialAbilityEffect& e, const ItemData* ammo) { e.ammo = ammo; };
    datasetLinks.setEffectEntity = [](SpecialAbilityEffect& e, const EntityData* entity) {
        e.entity = entity;
    };
    datasetLinks.effectItem = [](const SpecialAbilityEffect& e) { return e.item; };
}

namespace ability_loader {

namespace {

/// Whether the value is one of the table's names.
template <size_t N>
bool namedIn(const char* const (&names)[N], const std::string& value) {
    // The table size comes from the array type itself, so a name added to the table is covered
    // without a change here.
    return lookupEnum(names, static_cast<int>(N), value) != -1;
}

// Trigger data keys never take a parameter; their refusals name the field as trigger data.
const DataFieldKind kTriggerDataField{"trigger",
                                      "trigger data",
                                      "saTriggerDataType",
                                      saTriggerDataTypeNames,
                                      SA_TRIGGER_DATA_COUNT,
                                      saTriggerDataParameter};

// The trigger data keys that name a value of an enumeration, with the field each sets.
struct TriggerEnumKey {
    int key;
    // A pointer to the member, which lets one loop in readTriggerValue write to whichever field
    // the row names.
    int SpecialAbilityData::*field;
    EnumNameTable names;
    const char* enumName;
};
// readTriggerValue goes through this table before its switch, so a key that needs no check beyond
// its name needs just a row here. SELECT has a row and also a case in the switch, for its extra
// rule.
const TriggerEnumKey kTriggerEnumKeys[] = {
    {SA_TRIGGER_DATA_SELECT, &SpecialAbilityData::SELECT, saSelectableTypeNames, "saSelectableType"},
    {SA_TRIGGER_DATA_TU_TYPE, &SpecialAbilityData::TU_TYPE, saUseTimeTypeNames, "saUseTimeType"},
    {SA_TRIGGER_DATA_METHOD, &SpecialAbilityData::METHOD, saUseTargetMethodTypeNames,
     "saUseTargetMethodType"},
    {SA_TRIGGER_DATA_VIS, &SpecialAbilityData::VIS, saTargetVisibilityTypeNames, "saTargetVisibilityType"},
    {SA_TRIGGER_DATA_RELATION, &SpecialAbilityData::RELATION, saFactionRelationTypeNames,
     "saFactionRelationType"},
    {SA_TRIGGER_DATA_AOE_SHAPE, &SpecialAbilityData::AOE_SHAPE, aoeShapeTypeNames, "aoeShapeType"},
    {SA_TRIGGER_DATA_AOE_VIS, &SpecialAbilityData::AOE_VIS, saTargetVisibilityTypeNames,
     "saTargetVisibilityType"},
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits from `i`, optionally followed by a decimal part; the integer part must fit an int.
bool scanNumber(const std::string& text, size_t& i, bool fractions, bool negative) {
    // On success `i` is left just past the number, so the caller can test what follows it; on
    // failure the caller gives up the whole text.
    size_t start = i;
    uint64_t magnitude = 0;
    while (i < text.size() && isDigit(text[i])) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Tested after each digit, so the magnitude is at most 2147483648 before the next
        // multiplication and a text of any length cannot overflow the 64 bits.
        if (magnitude > 0x80000000ull) return false;
        ++i;
    }
    // No digit at all, as in "", "-" or ".5".
    if (i == start) return false;
    // 2147483648 fits an int only as a negative number: "-2147483648" passes, "2147483648" does
    // not.
    if (magnitude == 0x80000000ull && !negative) return false;
    if (fractions && i < text.size() && text[i] == '.') {
        ++i;
        size_t digits = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        // A point needs a digit after it: "3.5" passes, "3." does not.
        if (i == digits) return false;
    }
    return true;
}

}  // namespace

// Gives -1 for an unknown tag, which callers must test before they store the id.
int traitIdOf(const std::string& tag) {
    const TraitData* trait = nullptr;
    return getCompendiumObject(traitCompendium, tag, trait) ? trait->id : -1;
}

// Names a particle type for a refusal text; a type outside 0 to 3 is shown as its number, so 7
// gives "7".
std::string particle3DTypeName(int type) {
    static const char* const names[] = {"GEN", "PRO", "BLA", "OBJ"};
    return type >= 0 && type < 4 ? names[type] : intToString(type);
}

// One optional sign, then digits to the very end, with a value that fits an int. "+5" and "-12"
// pass; "", "1.5", "5 " and "--5" do not.
bool isWholeNumber(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    return scanNumber(text, i, false, negative) && i == text.size();
}

// Tests the shape of a range: "5", "-5" or "2-5", with decimal parts when `fractions` is set.
// After a leading minus a single number must end the text, so "-2-5" fails, and so does "2--5",
// because a bound has no sign of its own. The order of the two bounds is not compared.
bool isRangeText(const std::string& text, bool fractions) {
    size_t i = 0;
    if (!text.empty() && text[0] == '-') {
        ++i;
        return scanNumber(text, i, fractions, false) && i == text.size();
    }
    if (!scanNumber(text, i, fractions, false)) return false;
    if (i == text.size()) return true;
    if (text[i] != '-') return false;
    ++i;
    return scanNumber(text, i, fractions, false) && i == text.size();
}

// Puts the current ability's tag in front, which is why the texts passed here begin with a space.
// Callers go on to use the refused value, for instance as an index, so they depend on this call
// not returning.
void Reader::refuse(const std::string& rest) const {
    refuseBare((current ? current->tag : std::string()) + rest);
}

void Reader::refuseBare(const std::string& text) const {
    file_.fail(text);
}

// Unlike refuse, this and lineWarning read the tag without testing `current`, so an ability line
// must have been started before either is called.
void Reader::lineError(const std::string& rest) const {
    file_.error(current->tag + rest);
}

void Reader::lineWarning(const std::string& rest) const {
    file_.warn(current->tag + rest);
}

// Gives the wording for a refusal, or null when the value is good. Two functions named
// isWholeNumber take part: the global one, and the one of this namespace, which also demands that
// the value fits an int. "3000000000" is thus reported as out of range and "3x" as not a whole
// number.
const char* wholeNumberFault(const std::string& value) {
    // Digits that do not fit an int are a number all the same: say what is wrong with them.
    if (::isWholeNumber(value) && intOutOfRange(value)) return "a value out of range";
    if (!isWholeNumber(value)) return "a value that is not a whole number";
    return nullptr;
}

// The text is checked before it is converted, so a bad value is refused with its key and not taken
// for some number.
int Reader::readInt(const std::string& key, const std::string& value) const {
    if (const char* fault = wholeNumberFault(value))
        refuse(std::string(" specifies ") + fault + " for " + key + ": " + value);
    return stringToInt(value);
}

// A reach equal to the limit is accepted, and just the upper side is tested: a negative reach
// passes here.
void Reader::checkReach(const std::string& key, const std::string& value, int reach, int limit,
                        const std::string& what) const {
    if (reach > limit)
        refuse(" specifies a value out of range for " + key + ": " + value + " (at most " +
               std::to_string(limit) + ", " + what + ")");
}

// Returns the name's place in the table, so the order of the names must match the values of the
// enumeration.
int Reader::readEnum(const char* const* names, int count, const char* enumName,
                     const std::string& value) const {
    int v = lookupEnum(names, count, value);
    if (v < 0) refuse(std::string(" specifies unknown ") + enumName + ": " + value);
    return v;
}

void Reader::readEffectLine() {
    // `current` is empty until the first ability line, so a dataset cannot open with an effect
    // line.
    if (!current) refuseBare("effect line (\"+\") has no ability line above it");
    // Seven fields are the "+" marker and the six elements the message counts; the effect
    // therefore starts at index 1.
    if (file_.fieldCount() != 7)
        refuseBare("Incorrect data count, expected 6 elements in line: \"" + file_.lineText() + "\"");
    readEffectFields(file_.fields(), 1);
}

// Eight fields describe the ability (tag, name, trigger type, conditions, trigger data, and the
// message's knowledge, style and text) and the remaining six its first effect.
void Reader::readAbilityLine() {
    file_.expectCount(14);
    std::vector<std::string> fields = file_.fields();

    // `building_` owns the record until registerCurrent hands it to the compendium. `current`
    // points at the record itself, which does not move then, so later "+" lines can still reach
    // it.
    building_ = std::make_unique<SpecialAbilityData>();
    current = building_.get();
    // The id is the place the record will take in the compendium, which holds as long as nothing
    // else is added before it is registered.
    current->id = static_cast<int>(specialAbilityCompendium.size());
    current->tag = fields[0];
    // "-" leaves the name empty. The name must be set before the trigger data is read, because the
    // SELECT key requires one.
    if (fields[1] != "-") current->name = fields[1];

    // Read first of the trigger fields: the condition, data and message readers all index the
    // trigger table with it.
    current->triggerType = lookupEnum(saTriggerTypeNames, SA_TRIGGER_COUNT, fields[2]);
    if (current->triggerType < 0) refuse(" specifies unknown saTriggerType: " + fields[2]);

    if (fields[3] != "-")
        readConditions(fields[3], false, current->triggerConditions, current->triggerGroupEnds);
    readTriggerData(fields[4]);
    readTriggerMessage(fields[5], fields[6], fields[7]);

    // Drops the ability's own eight fields, so the first effect starts at index 0 here and not at
    // 1 as on a "+" line.
    fields.erase(fields.begin(), fields.begin() + 8);
    readEffectFields(fields, 0);
}

void Reader::registerCurrent() {
    // The ability joins the compendium with its first effect; its line is then complete enough
    // for later lines to name it.
    const std::string tag = building_->tag;
    // The move leaves `building_` empty, which is why the tag was copied out first.
    specialAbilityCompendium.push_back(std::move(building_));
    // Starts at the entry before the new one, so the ability is not compared with itself: with 4
    // entries it looks at 2, 1 and 0.
    for (size_t i = specialAbilityCompendium.size() - 1; i-- > 0;)
        if (specialAbilityCompendium[i]->tag == tag) refuseBare("Duplicate tag found: \"" + tag + "\"");
    logVerbose("..." + tag);
}

/// A trigger condition must look at something the trigger gives: an actor, or the entity, prop,
/// item or cell of its condition family; a special condition must be one the trigger allows.
void Reader::checkTriggerCondition(int trigger, int type, const std::string& name) const {
    // A trigger that requires an actor passes all the family checks below; otherwise the column of
    // the condition's own family decides.
    const bool actor = triggerRow(trigger).actorRequired;
    const unsigned char* gives = triggerRow(trigger).loadRequirements;
    auto family = [&](int column, const char* what) {
        if (!gives[column] && !actor)
            refuse(std::string(" specifies a trigger condition that requires either an actor or ") + what +
                   ": " + name + "(trigger does not provide actor/" + what + " reference)");
    };
    // These tests rely on the order of the enumeration: each family is one unbroken run, and a new
    // condition type must be placed inside its run to be checked.
    if (type >= SA_CONDITION_E_TAG && type <= SA_CONDITION_E_ENEMY_RANGE)
        family(SA_OBJECT_ENTITY, "entity");
    else if (type >= SA_CONDITION_P_TAG && type <= SA_CONDITION_P_FACTION_RANGE_Z)
        family(SA_OBJECT_PROP, "prop");
    else if (type >= SA_CONDITION_I_TAG && type <= SA_CONDITION_I_SA_COUNT)
        family(SA_OBJECT_ITEM, "item");
    else if (type >= SA_CONDITION_C_TAG && type <= SA_CONDITION_C_OPEN_SKY)
        family(SA_OBJECT_POSITION, "cell");
    // Special conditions are numbered from the first one, so the third of them reads column 2 of
    // the trigger's row.
    if (type >= SA_FIRST_SPECIAL_CONDITION &&
        type < SA_FIRST_SPECIAL_CONDITION + SA_SPECIAL_CONDITION_COUNT &&
        !triggerRow(trigger).specialConditions[type - SA_FIRST_SPECIAL_CONDITION])
        refuse(" specifies an incompatible special condition type for trigger: " + name);
}

/// A parameter that names a trait, an ability or a faction is stored as its index.
void Reader::resolveConditionParameter(const std::string& kind, const std::string& name,
                                       SpecialAbilityCondition& condition) const {
    // The parameter stays a text, so an id of 12 is stored as "12". Types not listed here keep the
    // parameter as written.
    switch (condition.conditionType) {
        case SA_CONDITION_E_TRAIT:
        case SA_CONDITION_P_TRAIT:
        case SA_CONDITION_I_TRAIT:
        case SA_CONDITION_C_TRAIT: {
            int id = traitIdOf(condition.parameter);
            if (id < 0) refuse(kind + " " + name + " specifies unknown trait: " + condition.parameter);
            condition.parameter = intToString(id);
            break;
        }
        case SA_CONDITION_E_SA_COUNT:
        case SA_CONDITION_P_SA_COUNT:
        case SA_CONDITION_I_SA_COUNT: {
            // Only abilities registered so far: a line cannot count itself or later lines.
            int index = getCompendiumIndex(specialAbilityCompendium, condition.parameter);
            if (index < 0) refuse(kind + " " + name + " specifies unknown ability " + condition.parameter);
            condition.parameter = intToString(specialAbilityCompendium[static_cast<size_t>(index)]->id);
            break;
        }
        case SA_CONDITION_E_FACTION_RANGE:
        case SA_CONDITION_E_FACTION_RANGE_Z:
        case SA_CONDITION_E_FACTION_SPOT:
        case SA_CONDITION_P_FACTION_RANGE:
        case SA_CONDITION_P_FACTION_RANGE_Z: {
            // The stored number is the place in factionNames: the fourth name becomes "3".
            int index = lookupEnum(factionNames, kFactionKindCount, condition.parameter);
            if (index < 0) refuse(kind + " " + name + " specifies unknown faction: " + condition.parameter);
            condition.parameter = intToString(index);
            break;
        }
        default:
            break;
    }
}

// Cuts the field at "|" and reads each part as a name, an optional parameter in parentheses, an
// operator and a value. `out` and `groupEnds` grow by one entry per condition, and an entry of
// `groupEnds` is the index just past the last alternative of its group. The ends are counted from
// the start of this field, so both lists should be empty on entry.
void Reader::readConditions(const std::string& field, bool forEffect,
                            std::vector<SpecialAbilityCondition>& out, std::vector<int>& groupEnds) {
    const std::string kind = forEffect ? " effect condition" : " trigger condition";
    std::vector<std::string> texts;
    splitString(field, '|', texts);

    // Brackets, from the last condition back: a run inside "[" ... "]" shares the end of its
    // last member, so the members are alternatives.
    std::vector<int> ends(texts.size());
    bool inGroup = false;
    int end = 0;
    // "A|[B|C]|D" gives the ends 1, 3, 3, 4: D ends at 4, C sets 3, B inside the brackets keeps
    // that 3, and A outside gets 1.
    for (size_t i = texts.size(); i-- > 0;) {
        std::string& text = texts[i];
        // Set before the brackets are looked at, so the member with "]" gives its own end to the
        // group.
        if (!inGroup) end = static_cast<int>(i) + 1;
        size_t p = text.find(']');
        // The bracket is erased as well as noted; left in, it would become part of the condition's
        // value.
        if (p != std::string::npos) text.erase(p, 1), inGroup = true;
        p = text.find('[');
        // Cleared after "]" is handled, so a single condition in brackets opens and closes its
        // group within one step.
        if (p != std::string::npos) text.erase(p, 1), inGroup = false;
        ends[i] = end;
    }

    const int trigger = current->triggerType;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        SpecialAbilityCondition condition;
        size_t at = std::string::npos;
        // The operators are tried in table order, wherever they stand in the text. An operator
        // that contains another one must therefore come before it in the table, or the shorter one
        // is found first.
        for (int op = 0; op < COMPARISON_COUNT; ++op) {
            at = text.find(comparisonOperatorTypeNames[op]);
            if (at != std::string::npos) {
                condition.compareOperator = op;
                break;
            }
        }
        if (at == std::string::npos)
            refuse(" uses unrecognized" + kind + " formatting (should be [condition][operator][value])");

        std::string name = text.substr(0, at);
        // Takes the parameter off `name`, so the lookup below sees the bare condition name.
        if (!splitNameAndDegree(name, condition.parameter))
            refuse(kind + " does not properly enclose parameter with delimiters (\"()\")");

        const int type = lookupEnum(saConditionTypeNames, SA_CONDITION_TYPE_COUNT, name);
        if (type < 0) refuse(" specifies unknown saConditionType: " + name);
        condition.conditionType = type;

        if (forEffect) {
            if (type >= SA_CONDITION_COUNT && type <= SA_CONDITION_I_SLOT)
                refuse(" effect specifies a condition type compatible only with triggers: " + name);
        } else {
            checkTriggerCondition(trigger, type, name);
        }

        // A type marked neither SAD_REQUIRED nor SAD_NA may come with or without a parameter.
        // These checks run before the parameter is resolved, so a missing one is reported as
        // missing and not as an unknown trait or faction.
        if (saConditionParameter[type] == SAD_REQUIRED && condition.parameter.empty())
            refuse(kind + " " + name + " does not provide required additional parameter");
        if (saConditionParameter[type] == SAD_NA && !condition.parameter.empty())
            refuse(kind + " " + name + " provides unnecesary additional parameter");

        resolveConditionParameter(kind, name, condition);

        if (forEffect && type == SA_CONDITION_E_HELD_ITEM_CONSUME)
            refuse(" effect uses condition " + name +
                   ", which is not allowed on effects (use an associated DESTROY_ITEM effect instead)");

        const std::string operatorName = comparisonOperatorTypeNames[condition.compareOperator];
        // The value is all that follows the operator: in "NAME==5" the operator is at 4 and two
        // characters long, so the value starts at 6.
        condition.value = text.substr(at + operatorName.size());
        // A text is the value or not: "<" would order names alphabetically and "%" read a name
        // as 0, which decides the test whatever the author meant.
        if (saConditionComparesText(type) && condition.compareOperator != COMPARISON_EQUAL &&
            condition.compareOperator != COMPARISON_NOT_EQUAL)
            refuse(kind + " " + name +
                   " compares a text with an operator other than == and !=: " + operatorName);
        // A multiple of 0 cannot be tested at run time: refuse the divisor here.
        if ((condition.compareOperator == COMPARISON_MULTIPLE ||
             condition.compareOperator == COMPARISON_NOT_MULTIPLE) &&
            (!isWholeNumber(condition.value) || stringToInt(condition.value) == 0))
            refuse(kind + " " + name +
                   " tests multiples of a value that is not a non-zero whole number: " + condition.value);
        // A number condition reads any other text as 0, which would quietly decide the test.
        if (!saConditionComparesText(type))
            if (const char* fault = wholeNumberFault(condition.value))
                refuse(kind + " " + name + " compares with " + fault + ": " + condition.value);
        // A damage type or an attack mode is told by its name: any other value never matches.
        if ((type == SA_CONDITION_DMG_TYPE && !namedIn(damageTypeNames, condition.value)) ||
            (type == SA_CONDITION_ATTACK_MODE && !namedIn(attackModeShortNames, condition.value)))
            refuse(kind + " " + name + " compares with a value that names no " +
                   (type == SA_CONDITION_DMG_TYPE ? "damage type" : "attack mode") + ": " + condition.value);

        // Both lists are extended together, after the last check, so a refused condition leaves
        // neither of them longer.
        out.push_back(std::move(condition));
        groupEnds.push_back(ends[i]);
    }
}

// Reads the key and value pairs first and compares them with each other afterwards, because a rule
// may join keys that stand in any order in the field.
void Reader::readTriggerData(const std::string& field) {
    SpecialAbilityData& a = *current;
    const unsigned char* validity = triggerRow(a.triggerType).dataValidity;
    bool given[SA_TRIGGER_DATA_COUNT] = {};
    auto readValue = [&](const DataItem& item) { readTriggerValue(item.key, item.keyName, item.value); };
    const std::string triggerName = saTriggerTypeNames[a.triggerType];
    if (!readDataField(field, kTriggerDataField, triggerName, validity, given, readValue)) return;

    // SA_USE_TIME_COUNT stands for a type that was not given. A cost of 0 needs no type.
    if (a.TU_COST != 0 && a.TU_TYPE == SA_USE_TIME_COUNT)
        refuse(" provides TU_COST but doesn't specify a TU_TYPE");

    // RANGE, RADIUS and VIS go together: REFLEX accepts none of them and MANUAL needs all three,
    // while other methods are not tested here. V_RANGE with REFLEX gives just a warning.
    static const int aimKeys[] = {SA_TRIGGER_DATA_RANGE, SA_TRIGGER_DATA_RADIUS, SA_TRIGGER_DATA_VIS};
    if (a.METHOD == SA_METHOD_REFLEX) {
        for (int key : aimKeys)
            if (given[key])
                refuse(std::string(" provides inapplicable trigger data type: ") +
                       saTriggerDataTypeNames[key]);
        if (given[SA_TRIGGER_DATA_V_RANGE]) lineWarning(" provides inapplicable trigger data type: V_RANGE");
    } else if (a.METHOD == SA_METHOD_MANUAL) {
        for (int key : aimKeys)
            if (!given[key])
                refuse(std::string(" failed to provide a required trigger data type: ") +
                       saTriggerDataTypeNames[key]);
    }

    // An area needs AOE_VIS when an entity or an item holds the ability: RADIUS 3 without it is
    // refused there, but passes for other holders. With a radius of 0, AOE_VIS is refused whatever
    // the holder.
    const int holder = triggerRow(a.triggerType).holderKind;
    if (a.RADIUS != 0 && !given[SA_TRIGGER_DATA_AOE_VIS] &&
        (holder == SA_HOLDER_ENTITY || holder == SA_HOLDER_ITEM))
        refuse(" failed to provide a required trigger data type: AOE_VIS");
    if (a.RADIUS == 0 && given[SA_TRIGGER_DATA_AOE_VIS])
        refuse(" provides inapplicable trigger data type: AOE_VIS");
}

void Reader::readTriggerValue(int key, const std::string& keyName, const std::string& value) {
    SpecialAbilityData& a = *current;
    // Runs before the switch, so the SELECT case below already finds the new value in its field.
    for (const TriggerEnumKey& named : kTriggerEnumKeys)
        if (named.key == key)
            a.*named.field = readEnum(named.names.names, named.names.count, named.enumName, value);
    switch (key) {
        case SA_TRIGGER_DATA_PARTICLE: {
            // Tests the trigger table and not the dataset: a trigger without a required actor must
            // not allow PARTICLE at all.
            const SaTriggerRow& row = triggerRow(a.triggerType);
            if (!row.actorRequired && row.dataValidity[key] != SAD_NA)
                refuse(
                    " has revealed an error in the SA_TRIGGER_TYPE_DATA_VALIDITY array (must = SAD_NA for "
                    "actor-less saTriggerTypes)");
            a.PARTICLE = findParticle3D(value);
            // Must come before the particle's type is looked up, since a negative index names no
            // particle.
            if (a.PARTICLE < 0) refuse(" trigger data specifies unknown particle (" + value + ")");
            const int particleType = particle3DType(a.PARTICLE);
            if (particleType != PARTICLE_GEN)
                refuse(" effect data specifies incompatible particle type (" +
                       particle3DTypeName(particleType) + "), only GEN accepted");
            break;
        }
        case SA_TRIGGER_DATA_SELECT:
            if (a.SELECT != SA_SELECTABLE_NEVER && a.name.empty())
                refuse(" trigger data specifiies SELECT, but does not provide name (required)");
            break;
        case SA_TRIGGER_DATA_DESTROY_COUNT:
            a.DESTROY_COUNT = readInt(keyName, value);
            break;
        case SA_TRIGGER_DATA_REMOVE_COUNT:
            a.REMOVE_COUNT = readInt(keyName, value);
            break;
        // Any whole number other than 0 switches this on; NO_RUBBLE and SELF_OK are read the same
        // way.
        case SA_TRIGGER_DATA_TWOHANDED:
            a.TWOHANDED = readInt(keyName, value) != 0;
            break;
        case SA_TRIGGER_DATA_TU_COST:
            a.TU_COST = readInt(keyName, value);
            break;
        case SA_TRIGGER_DATA_EN_COST:
            a.EN_COST = readInt(keyName, value);
            break;
        case SA_TRIGGER_DATA_NO_RUBBLE:
            a.NO_RUBBLE = readInt(keyName, value) != 0;
            break;
        case SA_TRIGGER_DATA_RANGE:
            // The shape is tested first, so parseSAValue sees just the two words or a well-formed
            // range without decimals.
            if ((value != "ADJ" && value != "ADJ_SELF" && !isRangeText(value, false)) ||
                !parseSAValue(value, a.RANGE))
                refuse(" trigger data syntax error for range: " + value);
            // The upper end alone is measured against the map side.
            checkReach(keyName, value, a.RANGE.max, kLargestMapSide, "the largest map side");
            break;
        case SA_TRIGGER_DATA_RADIUS:
            a.RADIUS = readInt(keyName, value);
            checkReach(keyName, value, a.RADIUS, kLargestMapSide, "the largest map side");
            break;
        case SA_TRIGGER_DATA_V_RANGE:
            a.V_RANGE = readInt(keyName, value);
            checkReach(keyName, value, a.V_RANGE, kLargestMapSide, "the largest map side");
            break;
        case SA_TRIGGER_DATA_SELF_OK:
            a.SELF_OK = readInt(keyName, value) != 0;
            break;
        default:
            break;  // an enumeration key, read above
    }
}

void Reader::readTriggerMessage(const std::string& knowledge, const std::string& style,
                                const std::string& text) {
    SpecialAbilityData& a = *current;
    // "-" means no message, stored as -1; the style and the text are then ignored, even when they
    // are filled in.
    if (knowledge == "-") {
        a.triggerMessage = -1;
        return;
    }
    if (!triggerRow(a.triggerType).actorRequired)
        refuse(std::string(" uses a trigger message for an incompatible trigger type (") +
               saTriggerTypeNames[a.triggerType] + ")");
    // DEFAULT takes the knowledge from the trigger's row. The test below covers both sources, so a
    // negative default is refused too.
    int k = knowledge == "DEFAULT" ? triggerRow(a.triggerType).defaultKnowledge
                                   : lookupEnum(saKnowledgeNames, SA_KNOWLEDGE_COUNT, knowledge);
    if (k < 0) refuse(" specifies unknown msgKnowledgeType: " + knowledge);
    const MessageStyle* messageStyle = nullptr;
    // With DEFAULT the style may stay null, when the hook is empty or gives none, and null is
    // passed on to addCombatMessage. A style given by name must be found.
    if (style == "DEFAULT") {
        if (abilityDatasetLinks.triggerDefaultStyle)
            messageStyle = abilityDatasetLinks.triggerDefaultStyle(a.triggerType);
    } else {
        messageStyle =
            abilityDatasetLinks.findCombatStyle ? abilityDatasetLinks.findCombatStyle(style) : nullptr;
        if (!messageStyle) refuse(" specifies unknown trigger message style: " + style);
    }
    a.triggerMessage = abilityDatasetLinks.addCombatMessage(a.tag, k, messageStyle, text);
}

}  // namespace ability_loader

namespace {

// A refused line may have queued references into a record it never registered; they are
// dropped with the line so that no list points at a freed effect.
struct QueueSizes {
    // The lengths are read when a QueueSizes is made, so creating one is the snapshot. One count
    // serves the parallel lists of a queue, for instance the entity names, abilities and effects.
    size_t entities = pendingEffectEntityNames.size(), props = pendingEffectPropNames.size(),
           items = pendingEffectItemNames.size(), ammo = pendingEffectAmmoNames.size(),
           cells = pendingEffectCellNames.size(), altTexts = pendingAltTexts.size(),
           altStyles = pendingAltTextStyles.size(), refs = pendingEffectAbilityRefs.size();
};

template <typename List>
void cut(List& list, size_t size) {
    // A list already shorter than the snapshot is left alone, because resize would fill it up with
    // empty entries.
    if (list.size() > size) list.resize(size);
}

// If 4 entities were queued before a record and the record added 2 more, the three entity lists go
// from 6 back to 4. Lists that share a count must be cut together, or their entries no longer
// match.
void dropQueuedSince(const QueueSizes& s) {
    cut(pendingEffectEntityNames, s.entities), cut(pendingEffectEntityAbilities, s.entities);
    cut(pendingEffectEntityEffects, s.entities);
    cut(pendingEffectPropNames, s.props), cut(pendingEffectPropAbilities, s.props);
    cut(pendingEffectPropEffects, s.props);
    cut(pendingEffectItemNames, s.items), cut(pendingEffectItemAbilities, s.items);
    cut(pendingEffectItemEffects, s.items);
    cut(pendingEffectAmmoNames, s.ammo), cut(pendingEffectAmmoAbilities, s.ammo);
    cut(pendingEffectAmmoEffects, s.ammo);
    cut(pendingEffectCellNames, s.cells), cut(pendingEffectCellAbilities, s.cells);
    cut(pendingEffectCellEffects, s.cells);
    cut(pendingAltTexts, s.altTexts), cut(pendingAltTextAbilities, s.altTexts);
    cut(pendingAltTextEffects, s.altTexts), cut(pendingAltTextStyles, s.altStyles);
    cut(pendingEffectAbilityRefs, s.refs);
}

}  // namespace

// Returns false when the file does not open, the message hook is missing or a record is refused.
// Abilities registered before the refusal stay in the compendium; this function takes back just
// the queue entries of the refused record.
bool loadSpecialAbilities(const std::string& path) {
    using namespace ability_loader;
    DatasetFile file(path, "Special Abilities");
    if (!file.isOpen()) return false;
    // Tested once here, because readTriggerMessage calls the hook without a test of its own.
    if (!abilityDatasetLinks.addCombatMessage) {
        logFatal("Combat messages are not linked for " + path, "GM::loadSpecialAbilities()");
        return false;
    }

    // Taken before the loop as well, so the sizes are valid even if reading the very first record
    // fails.
    QueueSizes sizes;
    Reader reader(file);
    bool loaded = false;
    try {
        loaded = file.run([&] {
            while (file.nextRecord()) {
                // A new snapshot for each record keeps the entries queued by the accepted ones.
                // The lambda holds `sizes` by reference, so the code after the loop sees the
                // snapshot of the last record begun.
                sizes = QueueSizes{};
                if (file.field(0) == "+")
                    reader.readEffectLine();
                else
                    reader.readAbilityLine();
            }
        });
    } catch (...) {
        // The log's fatal handler may throw instead of ending the program.
        dropQueuedSince(sizes);
        // The exception goes on to the caller once the queues are cut, before `reader` and the
        // unregistered record it owns are destroyed.
        throw;
    }
    if (!loaded) dropQueuedSince(sizes);
    return loaded;
}
