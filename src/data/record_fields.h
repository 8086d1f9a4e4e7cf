#pragma once
// Readers of the columns that several object datasets share: the tag and name pair, yes/no
// flags, optional texts, sound columns, the light columns and the special-ability list. Each
// names the record's tag and the column's role in its messages, so every dataset words the
// same fault the same way.

#include <memory>
#include <string>
#include <vector>

#include "data/dataset_file.h"
#include "data/light_source.h"

class SoundData;
class SpecialAbilityData;
struct MaterialData;

/// Fields 0 and 1: a "-" name is the tag; a "-" tag then takes the name.
template <class Record>
void readTagAndName(const DatasetFile& file, Record& record) {
    record.tag = file.field(0);
    record.name = file.field(1) == "-" ? record.tag : file.field(1);
    if (record.tag == "-") record.tag = record.name;
}

/// A yes/no column: "-" and 0 are no, any other number yes.
bool readFlag(const std::string& field);

/// A text column whose "-" means no text.
std::string textOrEmpty(const std::string& field);

/// A material column; a name no material has is fatal, worded
/// tag + " specifies unknown material type: " + field.
const MaterialData* readMaterial(const DatasetFile& file, const std::string& tag, const std::string& field);

/// A rubble column that names a prop, as its index in propCompendium: an unknown prop, or one
/// that blocks movement, is fatal.
int readRubbleProp(const DatasetFile& file, const std::string& tag, const std::string& field);

/// A sound column: "-" is none; a tag that names no sound is fatal, worded
/// tag + " specifies unknown " + what + ": " + field.
SoundData* readSound(const DatasetFile& file, const std::string& field, const std::string& tag,
                     const std::string& what);

/// A footstep column ("-" none), and the ERROR when a silent record has one.
SoundData* readFootstep(const DatasetFile& file, const std::string& tag, const std::string& field,
                        bool silent);

/// The light columns, intensity at `column` and radius after it: an intensity that reads as 0
/// (or "-") gives no light, and the radius is then only read for the strict number check (it
/// may be "-"); otherwise a light that is on. Each column is read once, so a bad value warns
/// once under the strict number check. A radius
/// outside 0..kMaxLightRadius is fatal, naming the file and line.
std::unique_ptr<LightSource> readLight(const DatasetFile& file, size_t column);

/// A "|" list of special abilities ("-" none) for a holder of kind `holder` (saTriggerHolderType);
/// an unknown tag, or a trigger meant for another kind of holder, is fatal. `holders` is the
/// plural the message names ("props", "items", "entities").
void readSpecialAbilities(const DatasetFile& file, const std::string& tag, const std::string& field,
                          int holder, const char* holders, std::vector<SpecialAbilityData*>& out);
