// Loading every dataset is the whole of start-up's data work: this loads the shipped content
// (every dataset, audio off as with "-noAudio") again and again.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "effects/particle2d_data.h"
#include "effects/sound_data.h"
#include "game/dataset_registration.h"
#include "toolkit/log.h"

static void BM_LoadAllDatasets(benchmark::State& state) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(std::string(VANGUARD_SOURCE_DIR) + "/content");
    JLog::setMinLevel(LOG_FATAL + 1);
    JLog::setCallback(nullptr);
    noAudio = true;
    registerDatasetLoaders();
    dataFolder = "data";
    for (auto _ : state) {
        clearDatasetRecords();
        DataLoaders::loadDataset();
    }
    state.counters["items"] = static_cast<double>(itemCompendium.size());
    state.counters["entities"] = static_cast<double>(entityCompendium.size());
    state.counters["sounds"] = static_cast<double>(soundCompendium.size());
    state.counters["particles2D"] = static_cast<double>(particle2DCompendium.size());
    state.SetLabel("shipped content, 26 datasets");
    clearDatasetRecords();
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_LoadAllDatasets)->Unit(benchmark::kMicrosecond);
