#include "game/dataset_registration.h"

#include "abilities/loader/ability_loader.h"
#include "data/dataset_table.h"
#include "data/explosion_data.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/trait_data.h"
#include "toolkit/compendium.h"
#include "world/faction_names.h"

// Each layer above data that owns a dataset registers its loader here, one call per dataset:
//   registerDatasetLoader(number, loader, record count, processing step, pending-list clearer);
// the number is the dataset's place in the loading order (data/dataset_table.cpp). Datasets
// without a registered loader are still opened and reported as not built.

namespace {

// The special abilities (dataset 15) find the records of the datasets loaded before them and
// hand their own records to the datasets after them.
void registerSpecialAbilities() {
    AbilityDatasetLinks& links = abilityDatasetLinks;
    links.findExplosion = [](const std::string& tag) -> const ExplosionData* {
        int index = getCompendiumIndex(explosionCompendium, tag);
        return index < 0 ? nullptr : explosionCompendium[static_cast<size_t>(index)].get();
    };
    links.findTrait = [](const std::string& tag) {
        const TraitData* trait = nullptr;
        return getCompendiumObject(traitCompendium, tag, trait) ? trait->id : -1;
    };
    links.findFaction = [](const std::string& name) { return lookupEnum(factionNames, kFactionKindCount, name); };
    links.findDamageType = [](const std::string& name) {
        return lookupEnum(damageTypeNames, DAMAGE_TYPE_COUNT, name);
    };
    links.explosionTag = [](size_t index) {
        return index < explosionCompendium.size() ? explosionCompendium[index]->tag : std::string();
    };
    links.attachExplosionAbility = [](size_t index, const SpecialAbilityData* ability) {
        if (index < explosionCompendium.size())
            explosionCompendium[index]->specialAbilities.push_back(const_cast<SpecialAbilityData*>(ability));
    };
    linkAbilitiesToDatasets();
    registerDatasetLoader(
        15, loadSpecialAbilities, [] { return specialAbilityCompendium.size(); }, processSpecialAbilities,
        clearPendingAbilityReferences);
}

}  // namespace

void registerDatasetLoaders() {
    registerSpecialAbilities();
}
