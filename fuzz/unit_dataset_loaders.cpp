// fuzz-links: data
// Feeds arbitrary text to the loaders of items, body parts, anatomies, races, armours, name sets
// and entity kinds (the first byte picks the loader, the rest is the file), on top of the small
// dataset folder of the tests. No input may crash a loader or its processing step; a refused
// line ends the load cleanly.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/data_loaders.h"
#include "data/links.h"
#include "data_fuzz.h"
#include "toolkit/log.h"

// The sounds of the fuzzed files: every tag is a sound, so the sound columns reach their checks.
class SoundData {};

namespace {

const std::filesystem::path kDatasets =
    std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "fixtures" / "datasets" / "data";

std::string fixture(const char* relative) {
    return (kDatasets / relative).string();
}

void install() {
    static SoundData sound;
    datasetLinks = DatasetLinks();
    datasetLinks.soundByTag = [](const std::string& tag) -> SoundData* {
        return tag.size() < 4 ? &sound : nullptr;
    };
    datasetLinks.particle3DIndex = [](const std::string& tag) {
        const char* const tags[] = {"SHOT", "THROWN", "SWING", "BLINK"};
        for (int i = 0; i < 4; ++i)
            if (tag == tags[i]) return i;
        return -1;
    };
    datasetLinks.particle3DType = [](int i) { return i == 3 ? 3 : 1; };
    JLog::setMinLevel(LOG_FATAL + 1);
    JLog::setCallback(nullptr);
}

/// Loads the fixture datasets before `stage` (0 items ... 6 entities).
void loadBase(int stage) {
    DataLoaders::loadExplosions(fixture("objects/explosions.xt"));
    DataLoaders::loadTraits(fixture("objects/traits.xt"));
    DataLoaders::loadMaterials(fixture("objects/materials.xt"));
    DataLoaders::loadSoundClasses(fixture("objects/sound_classes.xt"));
    if (stage > 0) {
        DataLoaders::loadItems(fixture("objects/items.xt"));
        DataLoaders::processItems();
        DataLoaders::loadInventorySlots(fixture("mechanics/inventory.xt"));
        DataLoaders::findRequiredSlots();
    }
    if (stage > 1) DataLoaders::loadBodyParts(fixture("mechanics/bodyparts.xt"));
    if (stage > 2) DataLoaders::loadAnatomies(fixture("mechanics/anatomy.xt"));
    if (stage > 3) DataLoaders::loadRaces(fixture("objects/races.xt"));
    if (stage > 4) {
        DataLoaders::loadArmors(fixture("objects/armor.xt"));
        DataLoaders::processArmors();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (install(), true);
    (void)ready;
    if (size == 0) return 0;
    const datafuzz::ScratchFile file("units", data + 1, size - 1);
    const std::string& path = file.path();
    const int stage = data[0] % 7;
    DataLoaders::clearDatasets();
    loadBase(stage == 5 ? 4 : stage == 6 ? 5 : stage);
    switch (stage) {
        case 0:
            DataLoaders::loadItems(path);
            DataLoaders::processItems();
            break;
        case 1:
            DataLoaders::loadBodyParts(path);
            break;
        case 2:
            DataLoaders::loadAnatomies(path);
            break;
        case 3:
            DataLoaders::loadRaces(path);
            break;
        case 4:
            DataLoaders::loadArmors(path);
            DataLoaders::processArmors();
            break;
        case 5:
            DataLoaders::loadNamesets(path);
            break;
        default:
            DataLoaders::loadEntities(path);
            DataLoaders::processEntities();
            break;
    }
    DataLoaders::clearPendingReferences();
    return 0;
}
