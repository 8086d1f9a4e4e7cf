/*
 * Finds the span of light intensities over the loaded items, props, units and armours, which
 * bounds what a saved light may have.
 */
#include "data/light_source.h"

#include <algorithm>

#include "data/armor_data.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/prop_data.h"

namespace {

template <typename T>
void widenByLights(const Compendium<T>& records, IntRange& range) {
    for (const auto& record : records)
        if (record && record->light) {
            range.min = std::min(range.min, record->light->intensity);
            range.max = std::max(range.max, record->light->intensity);
        }
}

}  // namespace

IntRange lightIntensitiesOfData() {
    // Starting from 0 keeps it in the range: intensities 5 and 8 give 0..8.
    IntRange range(0, 0);
    widenByLights(itemCompendium, range);
    widenByLights(propCompendium, range);
    widenByLights(entityCompendium, range);
    widenByLights(armorCompendium, range);
    return range;
}
