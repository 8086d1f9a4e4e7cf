#include "data/trait_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

Compendium<TraitData> traitCompendium;

void SavedForm<Trait>::write(std::ostream& out, const Trait& trait) {
    writeCompendiumRef(out, trait.data);
    writeBinary(out, static_cast<int32_t>(trait.degree));
}

std::unique_ptr<Trait> SavedForm<Trait>::read(std::istream& in) {
    const TraitData* data = nullptr;
    int32_t degree;
    const size_t missingBefore = missingDataObjects.size();
    if (!readCompendiumRef(in, data, traitCompendium) || !readBinary(in, degree)) {
        failRead(in);
        return nullptr;
    }
    // No trait exists without its kind, so an absent reference is damage; a tag the compendium
    // lacks was noted as missing and fails the load at its end.
    if (!data && missingDataObjects.size() == missingBefore) {
        failRead(in);
        return nullptr;
    }
    return std::make_unique<Trait>(Trait{data, degree});
}

void parseTraitList(const std::string& place, int lineNumber, const std::string& field,
                    const std::string& tag, std::vector<Trait>& traits) {
    if (field == "-") return;
    const std::string line = "Error in line " + std::to_string(lineNumber) + ": ";
    std::vector<std::string> items;
    splitString(field, '|', items);
    for (std::string& item : items) {
        std::string degree;
        std::string name = item;
        if (!splitNameAndDegree(name, degree))
            DatasetFile::failAt(line + tag + " uses incorrect trait degree syntax (" + item + ")", place);
        int index = getCompendiumIndex(traitCompendium, name);
        if (index < 0) DatasetFile::failAt(line + tag + " specifies unknown trait (" + name + ")", place);
        const TraitData* data = traitCompendium[index].get();
        if (std::any_of(traits.begin(), traits.end(), [&](const Trait& t) { return t.data == data; })) {
            logWarning("Warning in line " + std::to_string(lineNumber) + ": " + tag +
                           " ignoring duplicate trait (" + name + ")",
                       place);
            continue;
        }
        traits.push_back(Trait{data, degree.empty() ? 1 : parseDataInt(degree)});
    }
}

bool DataLoaders::loadTraits(const std::string& path) {
    DatasetFile file(path, "Traits");
    return file.run([&] {
        while (file.nextRecord()) {
            file.expectAtLeast(1);
            auto trait = std::make_unique<TraitData>();
            trait->id = static_cast<int>(traitCompendium.size());
            trait->tag = file.field(0);
            traitCompendium.push_back(std::move(trait));
            checkDuplicateTag(file, traitCompendium,
                              [](const TraitData& t) -> const std::string& { return t.tag; });
        }
    });
}
