/*
 * Turns single dataset columns into checked values for the record loaders. Names are resolved
 * against the compendiums or the sound and ability lookups, so the data they refer to must be
 * loaded first. A name that cannot be resolved ends the load through file.fail, and the code after
 * each such check relies on that, using the index or pointer without testing it again. Pointers
 * returned for materials and sounds are not owned by the record.
 */
#include "data/record_fields.h"

#include "data/dataset.h"
#include "data/links.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "toolkit/text.h"

// A negative number also counts as yes, because the test is for anything but 0.
bool readFlag(const std::string& field) {
    return parseIntOrNone(field) != 0;
}

const MaterialData* readMaterial(const DatasetFile& file, const std::string& tag, const std::string& field) {
    int material = getCompendiumIndex(materialCompendium, field);
    if (material < 0) file.fail(tag + " specifies unknown material type: " + field);
    return materialCompendium[static_cast<size_t>(material)].get();
}

// Sees props already appended. loadProps calls it before adding the current prop, so a record
// cannot name itself or a later prop this way.
int readRubbleProp(const DatasetFile& file, const std::string& tag, const std::string& field) {
    const int rubble = getCompendiumIndex(propCompendium, field);
    if (rubble < 0) file.fail(tag + " specifies unknown rubble type: " + field);
    if (!propCompendium[static_cast<size_t>(rubble)]->passable)
        file.fail(tag + " specifies for its rubble a prop that blocks movement: " + field);
    return rubble;
}

std::string textOrEmpty(const std::string& field) {
    return field == "-" ? std::string() : field;
}

SoundData* readSound(const DatasetFile& file, const std::string& field, const std::string& tag,
                     const std::string& what) {
    // Null therefore means that no sound was asked for, not that one was missing.
    if (field == "-") return nullptr;
    SoundData* sound = findSound(field);
    if (!sound) file.fail(tag + " specifies unknown " + what + ": " + field);
    return sound;
}

SoundData* readFootstep(const DatasetFile& file, const std::string& tag, const std::string& field,
                        bool silent) {
    SoundData* footstep = readSound(file, field, tag, "footstep");
    // Reported as an error and not as fatal: the footstep is still returned and the remaining
    // columns are read.
    if (silent && footstep)
        file.error(tag + " specifies footstep but is also silent (sound will never be played)");
    return footstep;
}

std::unique_ptr<LightSource> readLight(const DatasetFile& file, size_t column) {
    const int value = file.intOrNone(column);
    if (value == 0) {
        // Without a light the radius is never used, but it is still a number column: the strict
        // check must see it (a text there used to pass unseen).
        file.intOrNone(column + 1);
        return nullptr;
    }
    const int radius = file.intField(column + 1);
    // Both ends are allowed, so a radius of 0 passes and -1 is fatal.
    if (radius < 0 || radius > kMaxLightRadius)
        file.fail(file.field(0) + " specifies a light radius of " + std::to_string(radius) +
                  " (expected 0 to " + std::to_string(kMaxLightRadius) + ")");
    return std::make_unique<LightSource>(LightSource{value, radius, true});
}

void readSpecialAbilities(const DatasetFile& file, const std::string& tag, const std::string& field,
                          int holder, const char* holders, std::vector<SpecialAbilityData*>& out) {
    // Leaves out as it was, without adding an entry.
    if (field == "-") return;
    std::vector<std::string> names;
    splitString(field, '|', names);
    for (const std::string& name : names) {
        SpecialAbilityData* ability = findSpecialAbility(name);
        if (!ability) file.fail(tag + " specifies unknown special ability (" + name + ")");
        // Checked after the null test because it dereferences the ability. For "A|B" with a B
        // meant for another holder, A is already in out when the load fails.
        if (abilityHolderType(*ability) != holder)
            file.fail(tag + " specifies special ability with trigger incompatible with " + holders + " (" +
                      name + ")");
        out.push_back(ability);
    }
}
