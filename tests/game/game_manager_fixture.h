#pragma once
// A game manager over the shipped content. Each test works in a "core" folder made of the shipped
// one's entries (so that the save's own folder is made in the scratch folder, never in the source
// tree), with the game's hooks installed and the run's list of given names and the scenario's
// settings as in a fresh run; whatever the manager and the test replace is put back afterwards.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battlescape/scenario_settings.h"
#include "data/data_loaders.h"
#include "engine/root.h"
#include "game/gm.h"
#include "game/mission_console.h"
#include "game/startup.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/units/entity.h"

class GameManagerTest : public ScreenTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        ScreenTest::SetUp();
        fs::remove("core");
        fs::create_directory("core");
        for (const auto& entry : fs::directory_iterator(fs::path(VANGUARD_SOURCE_DIR) / "content" / "core"))
            if (entry.path().filename() != "save")
                fs::create_directory_symlink(entry.path(), fs::path("core") / entry.path().filename());
        savedHooks_ = battleHooks;
        installGameHooks();
        savedLoader_ = datasetLoader;
        savedDataFolder_ = dataFolder;
        savedGM_ = gm;
        // The game keeps every name it gave in the run, so the battles of earlier tests would
        // change the names, and with them every later draw, of this one's.
        savedNames_ = std::exchange(usedEntityNames, {});
        // A Cataclysm battle reads the scenario file into globals that outlast the game.
        resetScenarioSettings();
    }
    void TearDown() override {
        // The consoles' particles point into the records that the game manager frees.
        if (missionConsole) root().removeChild(missionConsole);
        manager.reset();
        gm = savedGM_;
        datasetLoader = savedLoader_;
        dataFolder = savedDataFolder_;
        battleHooks = savedHooks_;
        usedEntityNames = std::move(savedNames_);
        resetScenarioSettings();
        resetSettings();
        ScreenTest::TearDown();
    }

    std::unique_ptr<GM> manager;

private:
    BattleHooks savedHooks_;
    std::function<bool()> savedLoader_;
    std::string savedDataFolder_;
    GM* savedGM_ = nullptr;
    std::vector<std::string> savedNames_;
};
