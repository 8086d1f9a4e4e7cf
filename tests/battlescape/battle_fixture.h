#pragma once
// Test support for the battle layer: the world fixture with the battle layer's own Battle, built
// through the real set-up. Its map is given as text: the layers of cell keys and of prop keys are
// the mode's two character grids, handed over by the missions hook. A seed file in a scratch data
// folder, a roster the test writes, and the set-up's reseed pinned.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/data_loaders.h"
#include "support/battle_map.h"
#include "support/scratch_files.h"
#include "support/world_fixture.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/unit_records.h"
#include "world/units/entity.h"

/// The least a scenario file holds: a brief and a success trigger (evacuation, which does nothing
/// while no evacuation round is set).
inline const std::string kLeastScenario = "[BRIEF]\"Hold the ground.\"\n[SUCCESS_TRIGGER]EVACUATE\n";

class BattleLayerTest : public UnitTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        UnitTest::SetUp();
        resetScenarioSettings();
        clockSeedSource = [] { return 4711; };
        data.open("battle");
        std::filesystem::create_directories(data.path() / "maps");
        savedDataFolder = dataFolder;
        dataFolder = data.path().string();
        // No seed: the generator stays as the test seeded it.
        writeSeedFile("// no [MAP_SEED] here\n");
        // A Cataclysm battle reads its scenario; this one sets no more than it must.
        data.write("maps/cataclysm_scenario.xt", kLeastScenario);
        map = std::make_unique<TestBattleMap>();
        // Keys apart, so that a door's key places it closed.
        map->door->openMapKey = '\'';
        battleHooks.loadMapChars = [this](Matrix3D<int>& cells, Matrix3D<int>& props) {
            hooks.calls.push_back("loadMapChars");
            mapCharsSize = cells.getMaxPos();
            fillKeys(cells, cellKeys, [](int z) { return z == 0 ? '.' : ' '; });
            fillKeys(props, propKeys, [](int) { return '#'; });
            return props.getMaxPos() == mapCharsSize && mapBuilds;
        };
        battleHooks.loadFactions = [this] {
            hooks.calls.push_back("loadFactions");
            if (roster) roster();
        };
        greyKind = entity("Grey", "Sectoid", race("Grey", 1, 9, 0, {}));
    }

    void TearDown() override {
        UnitTest::TearDown();
        resetScenarioSettings();
        dataFolder = savedDataFolder;
        data.close();
    }

    Battle& game() { return static_cast<Battle&>(battle()); }

    /// The seed file of the scratch data folder; returns its path.
    std::string writeSeedFile(const std::string& text) { return data.write("maps/_seed.xt", text); }

    /// Each layer's rows at their level: row y, character x. Where a layer, row or character is
    /// missing, the fallback of the level stands.
    static void fillKeys(Matrix3D<int>& grid, const std::vector<std::vector<std::string>>& layers,
                         const std::function<char(int z)>& fallback) {
        for (int x = 0; x < grid.getSizeX(); ++x)
            for (int y = 0; y < grid.getSizeY(); ++y)
                for (int z = 0; z < grid.getSizeZ(); ++z) {
                    char key = fallback(z);
                    if (z < static_cast<int>(layers.size()) && y < static_cast<int>(layers[z].size()) &&
                        x < static_cast<int>(layers[z][y].size()))
                        key = layers[z][y][x];
                    grid.at(x, y, z) = key;
                }
    }

    /// A new battle set up at the size given (small maps keep the tests quick).
    bool setUpBattle(const Pos3D& size = Pos3D(12, 10, 2)) {
        newBattle();
        return game().initialize(size.x, size.y, size.z);
    }

    /// A unit of the battle's faction at that index, placed at the position.
    Handle<Entity> join(int factionIndex, const Pos3D& at) {
        Entity& unit = newUnit(greyKind);
        WorldTestAccess::place(unit, at);
        battle().getFaction(factionIndex)->addMember(unit.getHandle(), true);
        return unit.getHandle();
    }

    /// Filled by the mode's spawning code of the set-up (loadFactions).
    std::function<void()> roster;
    /// The mode's character grids as text, level 0 first; by default a floor on level 0 and open
    /// air above, without props.
    std::vector<std::vector<std::string>> cellKeys, propKeys;
    std::unique_ptr<TestBattleMap> map;
    ScratchFolder data;
    std::string savedDataFolder;
    bool mapBuilds = true;
    Pos3D mapCharsSize;
    EntityData* greyKind = nullptr;
};
