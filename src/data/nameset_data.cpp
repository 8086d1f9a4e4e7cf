/*
 * Reads name sets from a file divided by [section] lines, each followed by rows of an id and a
 * name. The set being filled stays in a local pointer and enters the compendium only when the next
 * section line or the end of reading closes it.
 */
#include "data/nameset_data.h"

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/name_tables.h"
#include "toolkit/text.h"

Compendium<NamesetData> namesetCompendium;

bool DataLoaders::loadNamesets(const std::string& path) {
    DatasetFile file(path, "Entity Namesets");
    std::unique_ptr<NamesetData> current;
    bool read = file.run([&] {
        while (file.nextRecord()) {
            const std::string& line = file.lineText();
            if (!line.empty() && line[0] == '[') {
                if (current) namesetCompendium.push_back(std::move(current));
                current = std::make_unique<NamesetData>();
                current->tag = line;
                removeCharRuns(current->tag, '[');
                removeCharRuns(current->tag, ']');
                continue;
            }
            file.expectCount(2);
            if (!current) {
                file.error("name outside any [section]");
                continue;
            }
            const std::string& id = file.field(0);
            const std::string& name = file.field(1);
            noteDataText(DataTexts::UnitNames, name);
            // Last names are picked out before the gender loop, which knows only N, M and F.
            if (!id.empty() && id[0] == 'L') {
                current->lastNames.push_back(name);
                continue;
            }
            bool matched = false;
            for (int g = 0; g < GENDER_TYPE_COUNT && !matched && !id.empty(); ++g) {
                // Only the first letter counts, so "M" and "Male" both select the male list; an
                // empty id matches none.
                if (id[0] == genderTypeNames[g][0]) {
                    current->firstNames[static_cast<size_t>(g)].push_back(name);
                    matched = true;
                }
            }
            if (!matched) file.error("Unrecognized nameset gender/name ID: " + id);
        }
    });
    // No section line follows the last set, so it is stored here.
    if (current) namesetCompendium.push_back(std::move(current));
    return read;
}
