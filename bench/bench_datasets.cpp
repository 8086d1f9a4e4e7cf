// Loading every dataset is the whole of start-up's data work. The shipped content folder has no
// datasets yet, so this runs on the full fixture folder of the tests (tests/fixtures/datasets),
// with stand-ins for the 3-D particle templates that the items name.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/links.h"
#include "game/dataset_registration.h"
#include "toolkit/log.h"

static void BM_LoadAllDatasets(benchmark::State& state) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::string(VANGUARD_FIXTURES_DIR) + "/datasets");
    JLog::setMinLevel(LOG_FATAL + 1);
    JLog::setCallback(nullptr);
    registerDatasetLoaders();
    const DatasetLinks saved = datasetLinks;
    if (!datasetLinks.particle3DIndex) {
        datasetLinks.particle3DIndex = [](const std::string& tag) {
            return tag == "BLINK" ? 3 : (tag == "SHOT" || tag == "THROWN" || tag == "SWING") ? 1 : -1;
        };
        datasetLinks.particle3DType = [](int i) { return i; };
    }
    dataFolder = "data";
    for (auto _ : state) {
        DataLoaders::clearDatasets();
        DataLoaders::loadDataset();
    }
    state.counters["items"] = static_cast<double>(itemCompendium.size());
    state.counters["entities"] = static_cast<double>(entityCompendium.size());
    DataLoaders::clearDatasets();
    datasetLinks = saved;
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_LoadAllDatasets)->Unit(benchmark::kMicrosecond);
