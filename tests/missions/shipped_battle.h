#pragma once
// Battles of the shipped modes set up as the game sets them up, on the shipped content: the
// mission hooks installed, each battle built with a seed of the test's choosing, and everything it
// leaves (world objects, the map, the Cataclysm's areas, the hooks, a mod's data folder) taken down.

#include <memory>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "support/shipped_content.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

class ShippedBattleTest : public ShippedContentTest {
protected:
    void SetUp() override {
        ShippedContentTest::SetUp();
        if (HasFatalFailure()) return;
        installMissionHooks();
    }
    void TearDown() override {
        clearBattle();
        battleHooks.loadMapChars = nullptr;
        battleHooks.loadFactions = nullptr;
        resetScenarioSettings();
        dataFolder = "data";  // a mod's row must not leave its folder to the tests after it
        ShippedContentTest::TearDown();
    }
    void clearBattle() {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        cataclysmAreas.clear();
    }
    /// Sets up the battle of the mode with `seed` as the clock's seed, as the game does.
    bool build(int mode, int seed) {
        clearBattle();
        gameMode = mode;
        clockSeedSource = [seed] { return seed; };
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(mode);
        return battle->initialize(size.x, size.y, size.z);
    }

    std::unique_ptr<Battle> battle;
};
