#include <filesystem>
#include <iterator>

#include "data/dataset.h"
#include "data/dataset_table.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/pending.h"
#include "support/golden_files.h"
#include "unit_fixture.h"

namespace {

/// Runs the driver in the full fixture folder (so every path in the log is relative). A test may
/// register loaders that refer to its own locals: the table is put back before anything else
/// can call them, even when the test stops early.
class DatasetDriverTest : public UnitDataTest {
protected:
    void SetUp() override {
        savedTable = datasetTable();
        UnitDataTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(datasetsDir());
    }
    void TearDown() override {
        datasetTable() = savedTable;
        std::filesystem::current_path(previous);
        UnitDataTest::TearDown();
    }
    std::filesystem::path previous;
    std::vector<DatasetEntry> savedTable;
};

TEST_F(DatasetDriverTest, TableHoldsTheTwentySixDatasetsInOrder) {
    const auto& table = datasetTable();
    ASSERT_EQ(table.size(), 26u);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(table[0].fullPath(), "core/audio/groups.xt");
    EXPECT_EQ(table[2].fullPath(), "data/objects/particles3D.xt");
    EXPECT_EQ(table[17].fullPath(), "data/objects/items.xt");
    // Loaders of the layers above data arrive by registration.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15})
        EXPECT_FALSE(table[static_cast<size_t>(n - 1)].built()) << n;
}

// The whole loading block: every dataset's loading, file and count lines in order, the lines the
// processing steps write, the datasets whose loaders are not registered, and the closing DONE.
TEST_F(DatasetDriverTest, LoadingBlockMatchesGolden) {
    DataLoaders::loadDataset();
    // Registering a loader changes this block: rerun with --update-goldens and review the diff.
    EXPECT_TRUE(matchesGoldenFile("loading_block.txt", logText()));
    EXPECT_EQ(itemCompendium.size(), 7u);
    EXPECT_EQ(entityCompendium.size(), 2u);
}

// The control bytes and the lengths of the data read before are not the new data's, of any kind of
// text (forgetting those of one kind only left the others' standing).
TEST_F(DatasetDriverTest, LoadingForgetsTheControlBytesOfTheDataReadBefore) {
    const struct {
        DataTexts kind;
        bool lengthNoted;  ///< bounded by the longest text noted (a unit's name: by the records)
    } rows[] = {
        {DataTexts::Any, false},
        {DataTexts::UnitNames, false},
        {DataTexts::RaceAndItemNames, true},
        {DataTexts::CellNames, true},
        {DataTexts::ScoreEffectNames, true},
        {DataTexts::ArmorTexts, true},
    };
    static_assert(std::size(rows) == kDataTextKinds);
    const std::string old = "OLD\x1B" + std::string(1000, 'o');
    for (const auto& row : rows) noteDataText(row.kind, old);
    for (const auto& row : rows) {
        ASSERT_TRUE(dataTextsHold(row.kind, 0x1B));
        if (row.lengthNoted) {
            ASSERT_GE(longestTextMade(row.kind), old.size());
        }
    }
    DataLoaders::loadDataset();
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_FALSE(dataTextsHold(row.kind, 0x1B));
        if (row.lengthNoted) {
            EXPECT_LT(longestTextMade(row.kind), old.size());
        }
    }
}

TEST_F(DatasetDriverTest, EveryPendingListIsEmptyAfterwards) {
    bool cleared = false;
    registerDatasetLoader(
        15,
        [](const std::string&) {
            pendingEffectAmmoNames.push_back("x");
            return true;
        },
        [] { return size_t{0}; }, {}, [&] { cleared = true; });
    DataLoaders::loadDataset();
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(pendingAmmoRoots.empty());
    EXPECT_TRUE(pendingEffectAmmoNames.empty());
    EXPECT_TRUE(pendingExplosionAbilityNames.empty());
}

TEST_F(DatasetDriverTest, RegisteredLoaderRunsWithCountAndProcessingStep) {
    std::vector<std::string> calls;
    registerDatasetLoader(
        1,
        [&](const std::string& path) {
            calls.push_back("load " + path);
            return true;
        },
        [&] {
            calls.push_back("count");
            return size_t{12};
        },
        [&] { calls.push_back("process"); });
    DataLoaders::loadDataset();
    EXPECT_EQ(calls, (std::vector<std::string>{"load core/audio/groups.xt", "count", "process"}));
    EXPECT_NE(logText().find("...12 Sound Groups loaded\n"), std::string::npos);
}

TEST_F(DatasetDriverTest, MissingFileStopsWithItsPath) {
    dataFolder = "data-nomod";
    EXPECT_EQ(fatalOf([] { DataLoaders::loadDataset(); }),
              "Unable to open data-nomod/objects/particles3D.xt | GM::loadDataset()");
}

TEST_F(DatasetDriverTest, EveryMissingFileStopsWithItsPath) {
    namespace fs = std::filesystem;
    const fs::path copy = scratch_.path() / "copy";
    for (const DatasetEntry& entry : datasetTable()) {
        fs::remove_all(copy);
        fs::copy(datasetsDir(), copy, fs::copy_options::recursive);
        fs::current_path(copy);
        fs::remove(entry.fullPath());
        DataLoaders::clearDatasets();
        EXPECT_EQ(fatalOf([] { DataLoaders::loadDataset(); }),
                  "Unable to open " + entry.fullPath() + " | GM::loadDataset()")
            << entry.displayName;
        fs::current_path(datasetsDir());
    }
}

}  // namespace
