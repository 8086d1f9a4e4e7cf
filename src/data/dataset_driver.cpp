// Loading every dataset once, in the one order of the dataset table, with a count line per
// dataset and its processing step right after it.

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/dataset_table.h"
#include "data/pending.h"
#include "toolkit/log.h"

namespace {

/// A dataset whose loader lives in a layer that has not registered it: the file must still be
/// there, and the log says plainly that its records were not read.
void loadUnbuilt(const DatasetEntry& entry, const std::string& path) {
    DatasetFile file(path, entry.displayName);
    if (!file.isOpen()) return;
    logWarning(std::string(entry.displayName) + ": loader not built, records not read", "GM::loadDataset()");
}

}  // namespace

bool DataLoaders::loadDataset() {
    logOpenBlock("Loading static objects", "GM::loadDataset()");
    // What the data's texts hold is the new data's alone.
    forgetDataTextBytes();
    for (const DatasetEntry& entry : datasetTable()) {
        const std::string path = entry.fullPath();
        if (entry.built())
            entry.load(path);
        else
            loadUnbuilt(entry, path);
        if (entry.countLine == CountLine::LoadingComplete) {
            logInfo("...Loading complete");
        } else {
            size_t count = entry.built() && entry.count ? entry.count() : 0;
            logInfo("..." + std::to_string(count) + " " + entry.displayName + " loaded");
        }
        if (entry.built() && entry.process) entry.process();
    }
    clearPendingReferences();
    JLog::closeBlock(2);
    return true;
}

void DataLoaders::clearPendingReferences() {
    pendingExplosionAbilityNames.clear();
    pendingEffectEntityNames.clear(), pendingEffectEntityAbilities.clear(),
        pendingEffectEntityEffects.clear();
    pendingEffectPropNames.clear(), pendingEffectPropAbilities.clear(), pendingEffectPropEffects.clear();
    pendingEffectItemNames.clear(), pendingEffectItemAbilities.clear(), pendingEffectItemEffects.clear();
    pendingEffectAmmoNames.clear(), pendingEffectAmmoAbilities.clear(), pendingEffectAmmoEffects.clear();
    pendingEffectCellNames.clear(), pendingEffectCellAbilities.clear(), pendingEffectCellEffects.clear();
    // The lists of the layers above (messages and abilities named by effects) in table order.
    for (const DatasetEntry& entry : datasetTable())
        if (entry.clearPending) entry.clearPending();
    pendingAmmoRoots.clear();
}
