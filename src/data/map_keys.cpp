/*
 * Builds two hash tables from map key to record and answers lookups with pointers the compendiums
 * still own, so build it after loading and drop it before the records go.
 */
#include "data/map_keys.h"

#include "data/cell_data.h"
#include "data/prop_data.h"

MapKeys::MapKeys() {
    for (const auto& record : cellCompendium)
        if (record) cells_.emplace(record->mapKey, record.get());
    for (const auto& record : propCompendium)
        if (record) {
            // emplace leaves an existing key alone, so equal closed and open keys share one entry.
            props_.emplace(record->mapKey, record.get());
            props_.emplace(record->openMapKey, record.get());
        }
}

const CellData* MapKeys::cell(int key) const {
    const auto found = cells_.find(key);
    return found == cells_.end() ? nullptr : found->second;
}

const PropData* MapKeys::prop(int key) const {
    if (isNoProp(key)) return nullptr;
    const auto found = props_.find(key);
    return found == props_.end() ? nullptr : found->second;
}
