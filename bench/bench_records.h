#pragma once
// The benchmarks' own dataset records: appended to a compendium with the next id and a tag.

#include <memory>
#include <string>

#include "toolkit/compendium.h"

template <typename T>
T* addRecord(Compendium<T>& compendium, const std::string& tag) {
    auto record = std::make_unique<T>();
    record->id = static_cast<int>(compendium.size());
    record->tag = tag;
    compendium.push_back(std::move(record));
    return compendium.back().get();
}
