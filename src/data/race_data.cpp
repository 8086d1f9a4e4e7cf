/*
 * Turns the 45-column race dataset into raceCompendium entries. readRace checks a record column by
 * column and appends it at the end, so a fatal column leaves no half-read race behind. Materials,
 * anatomies, items, traits, abilities and sounds are looked up by name as the columns are read, so
 * they must be loaded before the races. readVoiceSounds is open to other loaders whose records
 * carry the same block of voice columns.
 */
#include "data/race_data.h"

#include "data/body_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/item_data.h"
#include "data/links.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/text.h"

// Follows the order of entitySoundType and of the dataset columns, since readVoiceSounds uses one
// counter for both.
const char* const entitySoundTypeNames[ENTITY_SOUND_TYPE_COUNT] = {
    "hurt sound",  "hurt sound (female)", "critical sound", "critical sound (female)",
    "death sound", "death sound (female)"};

Compendium<RaceData> raceCompendium;

// Appends without clearing, so out must come in empty for entitySoundType to index it. With first
// at 39, entry 3 comes from column 42 and is the female critical sound. A dash still adds a null,
// which keeps the later entries in place.
void readVoiceSounds(const DatasetFile& file, const std::string& tag, size_t first,
                     std::vector<SoundData*>& out) {
    for (size_t k = 0; k < ENTITY_SOUND_TYPE_COUNT; ++k)
        out.push_back(readSound(file, file.field(first + k), tag, entitySoundTypeNames[k]));
}

namespace {

void readRace(const DatasetFile& file) {
    const auto& f = file.fields();
    auto race = std::make_unique<RaceData>();
    RaceData& r = *race;
    r.id = static_cast<int>(raceCompendium.size());
    readTagAndName(file, r);
    noteDataText(DataTexts::RaceAndItemNames, r.name);
    const std::string& tag = r.tag;
    // An out-of-range size is corrected with a warning instead of ending the load: 0 or a dash
    // becomes 1, and 14 becomes 10.
    r.size = file.intOrNone(2);
    if (r.size < 1) {
        r.size = 1;
        file.warn(tag + " size below minimum (1), set to 1");
    } else if (r.size > 10) {
        r.size = 10;
        file.warn(tag + " size exceeds maximum (10), reduced");
    }
    r.weight = file.intOrNone(3);
    // Heights are in ninths of a level: 9 fills one level, 10 already counts as two, and 0 would
    // count as none.
    r.standingHeight = file.intOrNone(4);
    r.kneelingHeight = file.intOrNone(5);
    // A unit of no height occupies no level: it never enters the map and its battle cannot end.
    // A kneeling height of 0 is the race that cannot kneel; below it there is no height at all.
    if (r.standingHeight < 1) file.fail(tag + " standing height below minimum (1): " + f[4]);
    if (r.kneelingHeight < 0) file.fail(tag + " kneeling height below minimum (0): " + f[5]);
    r.flies = readFlag(f[6]);
    // The lookup fills a plain pointer while the race keeps a pointer to const, hence the local
    // variable; the anatomy below is handled the same way.
    MaterialData* material = nullptr;
    if (!getCompendiumObject(materialCompendium, f[7], material))
        file.fail(tag + " specifies unknown material: " + f[7]);
    r.material = material;
    AnatomyData* anatomy = nullptr;
    if (!getCompendiumObject(anatomyCompendium, f[8], anatomy))
        file.fail(tag + " specifies unknown anatomy: " + f[8]);
    r.anatomy = anatomy;
    r.profile =
        file.readEnum(objectProfileTypeNames, OBJECT_PROFILE_TYPE_COUNT, "objectProfileType", tag, f[9]);
    r.fovShape = file.readEnum(fovShapeTypeNames, FOV_SHAPE_TYPE_COUNT, "fovShapeType", tag, f[10]);
    r.viewRange = file.intOrNone(11);
    r.motionPerStep = file.intOrNone(12);
    // Takes columns 13 to 24, so a change to kRaceDamageTypes shifts every column index after it.
    for (int i = 0; i < kRaceDamageTypes; ++i) r.damagePercent[i] = file.intOrNone(13 + i);
    // Must be known before column 34, where it decides whether the corpse item may be left out.
    r.immuneToStun = readFlag(f[25]);
    r.cannotUseItems = readFlag(f[26]);
    r.shootsWithoutTurning = readFlag(f[27]);
    r.turnsToAttacker = readFlag(f[28]);
    r.prefersBurst = readFlag(f[29]);
    r.restrictedReactions = readFlag(f[30]);
    r.minLightToSee = file.intOrNone(31);
    r.fallTolerance = file.intOrNone(32);
    r.color = file.colorField(33);
    if (f[34] == "-") {
        if (!r.immuneToStun)
            file.fail(tag + " must specify a corpse/body item since not immune to unconsciousness");
    } else {
        int index = getCompendiumIndex(itemCompendium, f[34]);
        if (index < 0) file.fail(tag + " specifies unknown corpse item (" + f[34] + ")");
        // Points into itemCompendium, which keeps ownership, so the item has to outlive the race.
        r.corpseItem = itemCompendium[static_cast<size_t>(index)].get();
    }
    parseTraitList(file.path(), file.lineNumber(), f[35], tag, r.traits, 35);
    readSpecialAbilities(file, tag, f[36], SA_HOLDER_ENTITY, "entities", r.specialAbilities);
    // Read first because readFootstep reports a footstep on a silent race.
    r.silent = readFlag(f[37]);
    r.footstep = readFootstep(file, tag, f[38], r.silent);
    // Fills the last six columns, 39 to 44.
    readVoiceSounds(file, tag, 39, r.sounds);
    raceCompendium.push_back(std::move(race));
    checkDuplicateTag(file, raceCompendium, [](const RaceData& x) -> const std::string& { return x.tag; });
}

}  // namespace

bool DataLoaders::loadRaces(const std::string& path) {
    DatasetFile file(path, "Races");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectCount(45);
            readRace(file);
        }
    });
}
