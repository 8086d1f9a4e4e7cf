#pragma once
// The checks that the processing step of a dataset with map keys or effect targets runs once
// the whole dataset is loaded: every kind words its failures alike, so one template each.

#include <algorithm>
#include <string>
#include <vector>

#include "data/dataset_file.h"
#include "data/links.h"
#include "toolkit/compendium.h"

/// Fatal at `place` when two records share a map key (0 means none); the later record is
/// named first.
template <typename T>
void checkMapKeysUnique(const Compendium<T>& records, const std::string& place) {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i]->mapKey == 0) continue;
        for (size_t j = i + 1; j < records.size(); ++j) {
            if (records[j]->mapKey == records[i]->mapKey)
                DatasetFile::failAt("Mapkey for \"" + records[j]->tag + "\" same as \"" + records[i]->tag +
                                        "\" (no duplicates allowed)",
                                    place);
        }
    }
}

/// Looks every pending effect target of one kind up in `records`, in file order (the same
/// index of the three lists is one reference). A name the records lack is fatal at `place`;
/// a found one goes to found(index, ability, effect), where `effect` may be null.
template <typename T, typename Found>
void resolvePendingEffects(const Compendium<T>& records, const std::string& kind,
                           const std::vector<std::string>& names,
                           const std::vector<const SpecialAbilityData*>& abilities,
                           const std::vector<SpecialAbilityEffect*>& effects, const std::string& place,
                           Found found) {
    const size_t count = std::min({names.size(), abilities.size(), effects.size()});
    for (size_t k = 0; k < count; ++k) {
        const std::string& name = names[k];
        int index = getCompendiumIndex(records, name);
        if (index < 0)
            DatasetFile::failAt(
                abilityTag(abilities[k]) + " specifies unknown effect " + kind + " (" + name + ")", place);
        found(static_cast<size_t>(index), abilities[k], effects[k]);
    }
}
