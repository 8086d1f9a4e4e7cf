#pragma once
// Tests on the game's own content: the datasets loaded from content/ as the game loads them, and
// the records, world objects and settings they leave taken down again afterwards.

#include <gtest/gtest.h>

#include <filesystem>

#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "support/log_capture.h"
#include "world/settings.h"
#include "world/world_objects.h"

class ShippedContentTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(VANGUARD_SOURCE_DIR) / "content");
        dataFolder = "data";
        buildNamedColors();
        registerDatasetLoaders();
        ASSERT_TRUE(DataLoaders::loadDataset());
    }
    void TearDown() override {
        clearWorldObjects();
        clearDatasetRecords();
        resetSettings();
        std::filesystem::current_path(previous_);
        LogCapture::TearDown();
    }

private:
    std::filesystem::path previous_;
};
