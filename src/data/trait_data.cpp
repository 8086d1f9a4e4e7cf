/*
 * Keeps the known traits in traitCompendium and reads the trait lists of other records against it.
 * loadTraits must run before any dataset with a non-empty trait list, because parseTraitList
 * treats an unknown name as fatal. A parsed trait points at the shared TraitData and holds its own
 * degree.
 */
#include "data/trait_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

Compendium<TraitData> traitCompendium;

void parseTraitList(const std::string& place, int lineNumber, const std::string& field,
                    const std::string& tag, std::vector<Trait>& traits, int column) {
    if (field == "-") return;
    const std::string line = "Error in line " + std::to_string(lineNumber) + ": ";
    std::vector<std::string> items;
    splitString(field, '|', items);
    for (std::string& item : items) {
        std::string degree;
        // Split on a copy, so that item keeps the full text for the syntax message: "Root(3)"
        // becomes the name "Root" and the degree "3".
        std::string name = item;
        if (!splitNameAndDegree(name, degree))
            DatasetFile::failAt(line + tag + " uses incorrect trait degree syntax (" + item + ")", place);
        int index = getCompendiumIndex(traitCompendium, name);
        if (index < 0) DatasetFile::failAt(line + tag + " specifies unknown trait (" + name + ")", place);
        const TraitData* data = traitCompendium[index].get();
        // Compares records and not degrees, so "Root(3)|Root(5)" keeps degree 3. Traits already in
        // the vector before the call count too.
        if (std::any_of(traits.begin(), traits.end(), [&](const Trait& t) { return t.data == data; })) {
            logWarning(datasetMessage("Warning in line " + std::to_string(lineNumber) + ": " + tag +
                                      " ignoring duplicate trait (" + name + ")"),
                       place);
            continue;
        }
        // A name without a degree gets 1.
        traits.push_back(Trait{data, degree.empty() ? 1 : parseDataInt(degree, column)});
    }
}

bool DataLoaders::loadTraits(const std::string& path) {
    DatasetFile file(path, "Traits");
    return file.run([&] {
        while (file.nextRecord()) {
            // Column 0 is the one used; further columns are allowed and ignored.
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
