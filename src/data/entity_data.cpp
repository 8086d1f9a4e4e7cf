/*
 * Reads the entity kinds, one per line of 51 fields, and checks each against the races and items,
 * which load earlier and can be looked up at once. A line becomes a complete record before it
 * joins entityCompendium, and its position there is its id. References in the other direction,
 * from special ability effects to entities, cannot be settled until every entity is present, so
 * processEntities resolves them from the pending lists after loading.
 */
#include "data/entity_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/item_data.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/pending_lookup.h"
#include "data/race_data.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

// The position of a name is the value stored in EntityData::ai, so the order must follow the
// aiType enumeration.
const char* const aiTypeNames[AI_TYPE_COUNT] = {"STATIC", "NORM", "AGG", "SCOUT", "GUARD", "DGUARD"};

Compendium<EntityData> entityCompendium;

namespace {

/// A new unit draws each attribute from its range: a range with its ends the wrong way round, or
/// one wider than a draw takes, would only show when the first unit is made, far from its line.
void checkAttributeRange(const DatasetFile& file, const std::string& tag, const IntRange& range,
                         int attribute, size_t column) {
    const std::string what = tag + " " + attribTypeShortNames[attribute] + " range (columns " +
                             std::to_string(column) + " and " + std::to_string(column + 1) + ")";
    // Quotes the fields as written, so a "-" shows as "-" in the message although it was read as
    // 0.
    const std::string ends = file.field(column) + " to " + file.field(column + 1);
    if (range.min > range.max) file.fail(what + " has its minimum above its maximum: " + ends);
    // Held as long long so that the width is worked out in a wider type than int. The width needs
    // a test of its own: a range from -limit to +limit passes both end tests, yet is twice the
    // limit wide.
    const long long limit = kRandIntHighestFloat;
    if (range.min < -limit || range.max > limit || static_cast<long long>(range.max) - range.min > limit)
        file.fail(what + " reaches past what a draw takes (" + std::to_string(limit) + "): " + ends);
}

// Indexes the fields without checking their number, so the caller must have checked the count
// first. A fatal fault before the push_back leaves the compendium without the half-read record.
void readEntity(const DatasetFile& file) {
    const auto& f = file.fields();
    auto entity = std::make_unique<EntityData>();
    EntityData& e = *entity;
    // The size before the push is the index the record will get: the first entity has id 0.
    e.id = static_cast<int>(entityCompendium.size());
    readTagAndName(file, e);
    noteDataText(DataTexts::UnitNames, e.name);
    const std::string& tag = e.tag;
    RaceData* race = nullptr;
    if (!getCompendiumObject(raceCompendium, f[2], race)) file.fail(tag + " has unknown race (" + f[2] + ")");
    e.race = race;
    // A "-" keeps the default of 3, which leaves the choice to each unit.
    if (f[3] != "-")
        e.gender = file.readEnum(genderTypeShortNames, GENDER_TYPE_COUNT, "genderType", tag, f[3]);
    e.rank = file.readEnum(rankTypeShortNames, RANK_TYPE_COUNT, "rankType", tag, f[4]);
    e.qualifier = textOrEmpty(f[5]);
    e.color = file.colorField(6);
    // A "-" keeps AI_TYPE_COUNT, so the behaviour is chosen later.
    if (f[7] != "-") e.ai = file.readEnum(aiTypeNames, AI_TYPE_COUNT, "aiType", tag, f[7]);
    e.smashing = readFlag(f[8]);
    // Counts file columns separately from attributes, because MO has no columns in the file and
    // must not advance it. With twelve attributes, eleven take two columns each, 9 to 30, and the
    // fixed columns go on at 31.
    size_t column = 9;
    for (int j = 0; j < ATTRIB_TYPE_COUNT; ++j) {
        if (j == ATTRIB_MO) {
            e.attributes[j] = IntRange(100, 100);
            continue;
        }
        e.attributes[j].min = file.intOrNone(column);
        e.attributes[j].max = file.intOrNone(column + 1);
        checkAttributeRange(file, tag, e.attributes[j], j, column);
        column += 2;
    }
    e.staminaRecovery = file.intOrNone(31);
    e.staminaExponent = file.intOrNone(32);
    for (int side = 0; side < 5; ++side) e.naturalArmor[side] = file.intOrNone(33 + side);
    e.light = readLight(file, 38);
    e.lightType = file.readEnum(entityLightTypeNames, ENTITY_LIGHT_TYPE_COUNT, "entityLightType", tag, f[40]);
    if (f[41] != "-") {
        // The lookup needs a pointer to a changeable item; the record keeps it as const.
        ItemData* armor = nullptr;
        if (!getCompendiumObject(itemCompendium, f[41], armor))
            file.fail(tag + " has unknown auto-equipped armor (" + f[41] + ")");
        // A unit is created wearing this item, which only an armour item can be.
        if (armor->itemType != ITEM_AR || !armor->armor)
            file.fail(tag + " has auto-equipped armor that is not an armor item (" + f[41] + ")");
        e.autoArmor = armor;
    }
    if (f[42] != "-") {
        // The order of the tags is kept, because it decides which weapon goes to which hand. A tag
        // written twice gives two entries.
        std::vector<std::string> tags;
        splitString(f[42], '|', tags);
        for (const std::string& t : tags) {
            ItemData* weapon = nullptr;
            if (!getCompendiumObject(itemCompendium, t, weapon))
                file.fail(tag + " has unknown auto-equipped weapon (" + t + ")");
            e.autoWeapons.push_back(weapon);
        }
        // Only a warning: with three tags the list still holds all three, so code that places the
        // weapons must apply the limit itself.
        if (e.autoWeapons.size() > kMaxAutoWeapons)
            file.warn(tag + " has more than " + std::to_string(kMaxAutoWeapons) +
                      " auto-equipped weapons (only the first " + std::to_string(kMaxAutoWeapons) +
                      " are placed)");
    }
    parseTraitList(file.path(), file.lineNumber(), f[43], tag, e.traits, 43);
    readSpecialAbilities(file, tag, f[44], SA_HOLDER_ENTITY, "entities", e.specialAbilities);
    readVoiceSounds(file, tag, 45, e.sounds);
    // Pushed before the duplicate check, which compares the last record with those before it. Only
    // the owning pointer moves, so references into the record stay valid.
    entityCompendium.push_back(std::move(entity));
    checkDuplicateTag(file, entityCompendium,
                      [](const EntityData& x) -> const std::string& { return x.tag; });
}

}  // namespace

bool DataLoaders::loadEntities(const std::string& path) {
    DatasetFile file(path, "Entities");
    return file.run([&] {
        while (file.nextRecord()) {
            // Guarantees columns 0 to 50, which readEntity then indexes freely.
            file.expectCount(51);
            readEntity(file);
        }
    });
}

void DataLoaders::processEntities() {
    DatasetFile::runStep([] {
        logInfo("Finding special ability effect entities...");
        resolvePendingEffects(entityCompendium, "entity", pendingEffectEntityNames,
                              pendingEffectEntityAbilities, pendingEffectEntityEffects,
                              "GM::processEntities()",
                              [](size_t index, const SpecialAbilityData*, SpecialAbilityEffect* effect) {
                                  // The index is the found entity's position in the compendium; an
                                  // entry without an effect is passed over.
                                  if (effect) setEffectEntity(*effect, entityCompendium[index].get());
                              });
    });
}
