#pragma once
// Shared by the parts of the special-abilities reader; not for use outside the loader.

#include <functional>
#include <string>
#include <vector>

#include "abilities/loader/ability_loader.h"
#include "data/dataset_file.h"

namespace ability_loader {

/// The largest map any game mode builds is 60 cells across: a range, radius or vertical range
/// past it reaches nothing more, and the area and rain arithmetic on it could overflow.
constexpr int kLargestMapSide = 60;
/// A scanner's window is 2 x RANGE + 3 cells across and must fit the 60-cell map view.
constexpr int kLargestScannerRange = (60 - 3) / 2;

/// The words and tables of one kind of "KEY=value|..." data field: trigger data or effect data.
struct DataFieldKind {
    const char* owner;           ///< "trigger" or "effect", as the field's refusals name it
    const char* parameterOwner;  ///< how the parameter refusals name the field
    const char* enumName;        ///< the key enumeration, named when a key is unknown
    const char* const* keyNames;
    int keyCount;
    const unsigned char* parameterRule;  ///< per key: a parenthesised parameter refused, accepted or required
};

/// One item of a data field, its key known and its parameter split from its value.
struct DataItem {
    int key = -1;
    std::string keyName, value, parameter;
};

/// The reader's state between lines and the refusal helpers.
class Reader {
public:
    explicit Reader(const DatasetFile& file) : file_(file) {}

    void readAbilityLine();
    void readEffectLine();

    SpecialAbilityData* current = nullptr;  ///< the ability of the nearest ability line above

private:
    /// "Error in line N: " + tag + rest, FATAL; leaves the reader (DatasetAborted).
    [[noreturn]] void refuse(const std::string& rest) const;
    /// The same without the ability's tag.
    [[noreturn]] void refuseBare(const std::string& text) const;
    void lineError(const std::string& rest) const;
    void lineWarning(const std::string& rest) const;

    void readEffectFields(const std::vector<std::string>& fields, size_t first);
    void readConditions(const std::string& field, bool forEffect, std::vector<SpecialAbilityCondition>& out,
                        std::vector<int>& groupEnds);
    void checkTriggerCondition(int trigger, int type, const std::string& name) const;
    void resolveConditionParameter(const std::string& kind, const std::string& name,
                                   SpecialAbilityCondition& condition) const;
    /// Reads a data field item by item, handing each to `readItem` once its key and parameter
    /// pass, then checks the keys the type's `validity` row refuses or requires. False for "-".
    bool readDataField(const std::string& field, const DataFieldKind& kind, const std::string& typeName,
                       const unsigned char* validity, bool given[],
                       const std::function<void(const DataItem&)>& readItem);
    void readDataItem(const std::string& text, const DataFieldKind& kind, bool given[],
                      const std::function<void(const DataItem&)>& readItem);
    void readTriggerData(const std::string& field);
    void readTriggerValue(int key, const std::string& keyName, const std::string& value);
    void readTriggerMessage(const std::string& knowledge, const std::string& style, const std::string& text);
    void readEffectData(SpecialAbilityEffect& effect, const std::string& field);
    /// One effect data item, read by the step for its key's concern.
    void readEffectValue(SpecialAbilityEffect& effect, const DataItem& item);
    /// Each step reads the keys of its concern and returns false for any other key.
    bool readEffectBasics(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectStatChange(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectObjectName(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectPlacement(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectArea(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectUnitState(SpecialAbilityEffect& e, const DataItem& item);
    bool readEffectExtras(SpecialAbilityEffect& e, const DataItem& item);
    /// A 3-D particle template of particleType GEN, by tag, or the refusal.
    int readGenParticle(const std::string& value) const;
    /// The trait named by a key's parameter, or the refusal.
    int readTraitParameter(const std::string& parameter) const;
    bool readFlag(const std::string& key, const std::string& value) const { return readInt(key, value) != 0; }
    void checkEffectRules(const SpecialAbilityEffect& effect, const bool given[]);
    void registerCurrent();

    /// A whole number in int range, or a refusal naming the key.
    int readInt(const std::string& key, const std::string& value) const;
    /// Refuses a range or radius of the key past `limit`, saying why (`what` holds the limit).
    void checkReach(const std::string& key, const std::string& value, int reach, int limit,
                    const std::string& what) const;
    /// An enumeration value by its name table, or the "specifies unknown" refusal.
    int readEnum(const char* const* names, int count, const char* enumName, const std::string& value) const;

    const DatasetFile& file_;
    std::unique_ptr<SpecialAbilityData> building_;  ///< the ability line's record until registered
};

/// The id of the trait with the tag, or -1 after an ERROR "Object not found: " entry.
int traitIdOf(const std::string& tag);

/// The name of a 3-D particle template's particleType.
std::string particle3DTypeName(int type);

/// A whole decimal number (optional sign) that fits an int.
bool isWholeNumber(const std::string& text);
/// Why a value is no whole number an int holds, "a value out of range" or "a value that is not
/// a whole number"; null when it is one. The number fields and the number conditions say it alike.
const char* wholeNumberFault(const std::string& value);
/// A range text that IntRange reads: "n", "-n" or "a-b" with whole numbers; `fractions` lets
/// each number carry a decimal part, which the reader drops.
bool isRangeText(const std::string& text, bool fractions);

}  // namespace ability_loader
