// The sandbox battle set up from the shipped content: the map from the shipped map file, every
// soldier of the display on a floored cell of its own, the alien with its weapon, the last
// soldier in the flying suit, and nothing in the log worse than a notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "missions/mission_hooks.h"
#include "missions/spawners.h"
#include "support/log_capture.h"
#include "support/shipped_content.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

class ShippedSandboxTest : public ShippedContentTest {
protected:
    void SetUp() override {
        ShippedContentTest::SetUp();
        if (HasFatalFailure()) return;
        installMissionHooks();
        gameMode = GAME_SANDBOX;
        clockSeedSource = [] { return 17; };
    }
    void TearDown() override {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        battleHooks.loadMapChars = nullptr;
        battleHooks.loadFactions = nullptr;
        ShippedContentTest::TearDown();
    }

    std::unique_ptr<Battle> battle;
};

TEST_F(ShippedSandboxTest, TheDisplayStandsOnTheShippedMap) {
    battle = std::make_unique<Battle>();
    battleScape = battle.get();
    const Pos3D size = battleMapSize(GAME_SANDBOX);
    ASSERT_TRUE(battle->initialize(size.x, size.y, size.z));
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_WARNING), std::vector<std::string>{});

    const Faction* player = battle->getFaction(0).get();
    ASSERT_NE(player, nullptr);
    ASSERT_GT(player->getMembers().size(), 20u);
    std::set<std::tuple<int, int, int>> cells;
    const Entity* last = nullptr;
    for (Handle<Entity> h : player->getMembers()) {
        const Entity* soldier = h.get();
        ASSERT_NE(soldier, nullptr);
        const Pos3D at = soldier->getOrigin();
        EXPECT_TRUE(cells.insert({at.x, at.y, at.z}).second) << "two soldiers at " << toString(at);
        ASSERT_TRUE(cellMap.inBounds(at)) << toString(at);
        const Cell& cell = *cellMap.at(at);
        EXPECT_TRUE(cell.isPassable() && !cell.isEmpty()) << "no floor under the soldier at " << toString(at);
        EXPECT_TRUE(cell.getProp().isNull()) << "a prop under the soldier at " << toString(at);
        last = soldier;
    }
    const Item* suit = last->getArmor().get();
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(suit->getData()->tag, "Flying Suit");

    const Faction* aliens = battle->getFaction(1).get();
    ASSERT_NE(aliens, nullptr);
    ASSERT_EQ(aliens->getMembers().size(), 1u);
    const Entity* alien = aliens->getMembers().front().get();
    ASSERT_NE(alien, nullptr);
    EXPECT_EQ(alien->getData()->tag, "Greyl Soldier");
    EXPECT_EQ(alien->getOrigin(), Pos3D(6, 6, 0));
    bool armed = false;
    for (Handle<Item> h : alien->getItems())
        if (const Item* held = h.get(); held && held->getData()->tag == "Heavy Plasma") armed = true;
    EXPECT_TRUE(armed);
}

// Every spawner draws from the shipped lists: each unit it names exists and holds a weapon in
// its primary hand, so no spawn ends the game or comes unarmed.
TEST_F(ShippedSandboxTest, TheSpawnersFindWhatTheyNameInTheShippedData) {
    battle = std::make_unique<Battle>();
    battleScape = battle.get();
    const Pos3D size = battleMapSize(GAME_SANDBOX);
    ASSERT_TRUE(battle->initialize(size.x, size.y, size.z));
    battle->spawnTerrain.create(4, 4, 10);
    const auto held = [](const Entity& unit) {
        std::set<std::string> tags;
        for (Handle<Item> h : unit.getItems())
            if (const Item* item = h.get()) tags.insert(item->getData()->tag);
        return tags;
    };
    arrpFirstUniqueSpawned = arrpSecondUniqueSpawned = false;
    for (int i = 0; i < 300 && !(arrpFirstUniqueSpawned && arrpSecondUniqueSpawned); ++i)
        ASSERT_TRUE(spawnAlienARRP(false).notNull());
    EXPECT_TRUE(arrpFirstUniqueSpawned && arrpSecondUniqueSpawned) << "both one-of-a-kind units exist";
    for (int group = 0; group < 3; ++group)
        ASSERT_TRUE(spawnAlienArea51(false, group, Handle<Entity>()).notNull());
    const Handle<Entity> handler = spawnAlienArea51(false, 3, Handle<Entity>());
    ASSERT_TRUE(handler.notNull());
    EXPECT_TRUE(held(*handler).count("Plasma Pistol") && held(*handler).count("Psi-Amp"));
    for (int group = 0; group < 3; ++group) ASSERT_TRUE(spawnAlienExodus(false, group).notNull());
    const Handle<Entity> civilian = spawnCivilianExodus(false, Pos2D(-2, 0));
    ASSERT_TRUE(civilian.notNull());
    EXPECT_TRUE(held(*civilian).count("Pistol"));
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// Unloading asks the move rules to let the clip leave the chamber: a chamber holding on to its
// clip ("Integ") refused every unloading, and unloaded clips need a slot that takes them.
TEST_F(ShippedSandboxTest, TheShippedSlotsLetAClipBeUnloaded) {
    ASSERT_NE(chamberSlotRecord, nullptr);
    EXPECT_EQ(chamberSlotRecord->removable, SLOT_REMOVABLE_YES);
    EXPECT_TRUE(std::any_of(invSlotCompendium.begin(), invSlotCompendium.end(),
                            [](const auto& slot) { return slot->unloadTarget; }));
}

}  // namespace
