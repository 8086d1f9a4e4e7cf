#pragma once
// Test support for the battle layer: the world fixture with the battle layer's own Battle, a
// mode's map that always builds, a roster the test writes, and the set-up's reseed pinned.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "support/world_fixture.h"
#include "world/battle_hooks.h"
#include "world/entity.h"
#include "world/faction.h"
#include "world/settings.h"
#include "world/unit_records.h"

class BattleLayerTest : public UnitTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        UnitTest::SetUp();
        clockSeedSource = [] { return 4711; };
        battleHooks.loadMapChars = [this](Matrix3D<int>& cells, Matrix3D<int>& props) {
            hooks.calls.push_back("loadMapChars");
            mapCharsSize = cells.getMaxPos();
            return props.getMaxPos() == mapCharsSize && mapBuilds;
        };
        battleHooks.loadFactions = [this] {
            hooks.calls.push_back("loadFactions");
            if (roster) roster();
        };
        greyKind = entity("Grey", "Sectoid", race("Grey", 1, 9, 0, {}));
    }

    Battle& game() { return static_cast<Battle&>(battle()); }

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
    bool mapBuilds = true;
    Pos3D mapCharsSize;
    EntityData* greyKind = nullptr;
};
