// The battle's part of the save game: managers, the battle and the scores round-trip byte for
// byte, the load resets what is not saved, and damaged saves are refused with an ERROR.

#include <gmock/gmock.h>

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "battle_fixture.h"
#include "battlescape/saved_game.h"
#include "data/armor_data.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/light_source.h"
#include "data/race_data.h"
#include "support/saved_bytes.h"
#include "toolkit/game_time.h"
#include "toolkit/printable.h"
#include "world/ai/entity_ai.h"
#include "world/ai_fixture.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/multiturn_action.h"
#include "world/world_objects.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

/// A save that never ends: zeros without end, counting the bytes the reader took.
class EndlessZeros : public std::streambuf {
public:
    size_t taken() const { return handedOut - static_cast<size_t>(egptr() - gptr()); }

protected:
    int_type underflow() override {
        setg(zeros, zeros, zeros + sizeof zeros);
        handedOut += sizeof zeros;
        return 0;
    }

private:
    char zeros[4096] = {};
    size_t handedOut = 0;
};

class BattleSaveTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        buildNamedColors();
        gameMode = GAME_ARRP;
        cellKeys = {{"#####", "#...#", "#...#", "#####"}};
        propKeys = {{"#####", "##+##", "#####", "#####"}};
    }

    /// A battle in the middle of its first round, with something of every kind saved: a unit
    /// carrying a loaded rifle and wearing armour, items on the ground, props, an open door, fire,
    /// smoke, blood, a timed change of side with its suspended AI, a pending mutation, listed
    /// items and the modes' fields. Items get to their places by their own moves.
    void buildBattle() {
        // The fixed slots as the game's data has them, a two-armed body, every move free.
        for (const auto& [record, type, removable, weightless] :
             {std::tuple{groundSlotRecord, INV_SLOT_SPECIAL, SLOT_REMOVABLE_YES, false},
              std::tuple{chamberSlotRecord, INV_SLOT_SPECIAL, SLOT_REMOVABLE_INTEG, false},
              std::tuple{armorSlotRecord, INV_SLOT_ARMOR, SLOT_REMOVABLE_NO, false}}) {
            InvSlotData& fixed = *invSlotCompendium[static_cast<size_t>(record->id)];
            fixed.slotType = type;
            fixed.removable = removable;
            fixed.weightless = weightless;
        }
        const Biped body = biped("Saver");
        for (InvSlotData* s : {body.rightHand, body.leftHand, body.belt, body.pack})
            s->removable = SLOT_REMOVABLE_YES;
        slotTUMatrix = Matrix2D<int>(64, 64, 0);
        EntityData* trooper = entity("Trooper", "Trooper", body.race);
        roster = [this, trooper] {
            for (auto [unit, kind, side, at] : {std::tuple{&soldier, trooper, 0, Pos3D(1, 1, 0)},
                                                std::tuple{&alien, greyKind, 1, Pos3D(3, 2, 0)}}) {
                Entity& u = newUnit(kind);
                u.changePos(at, false);
                battle().getFaction(side)->addMember(u.getHandle(), true);
                *unit = u.getHandle();
            }
        };
        ASSERT_TRUE(setUpBattle(Pos3D(5, 4, 2)));
        for (int i = 0; i < 4; ++i) game().update();
        ASSERT_EQ(battle().phase, PHASE_FACTION_ACTS);

        ItemData* clipData = item("Clip", ITEM_AM, 20, 1);
        ItemData* rifleData = item("Rifle", ITEM_WE, 0, 5);
        rifleData->compatibleAmmo = {clipData->id};
        ItemData* vestData = item("Vest", ITEM_AR, 0, 5);
        ArmorData* vestArmour = armour(vestData, {10, 8, 8, 6, 4});
        vestArmour->compatibleAnatomies = {body.race->anatomy};
        vestArmour->removableType = SLOT_REMOVABLE_YES;
        Item& rifle = newItem(rifleData);
        Item& clip = newItem(clipData);
        Item& vest = newItem(vestData);
        Item& grenade = newItem(item("Grenade", ITEM_GE));
        Item& flare = newItem(item("Flare", ITEM_GE));
        ASSERT_TRUE(rifle.moveToSlot(soldier, body.rightHand, false));
        ASSERT_TRUE(clip.moveToChamber(rifle.getHandle()));
        ASSERT_TRUE(vest.moveToArmorSlot(soldier));
        ASSERT_TRUE(flare.moveToCell(Pos3D(2, 2, 0), ITEM_MOVE_PLACED, -1));
        ASSERT_TRUE(grenade.moveToCell(Pos3D(3, 1, 0), ITEM_MOVE_DROPPED, -1));

        BattleScape& b = battle();
        b.addLightItem(flare.getHandle());
        b.addPrimedItem(grenade.getHandle());
        b.addProximityItem(grenade.getHandle());
        b.addPendingProximityItem(grenade.getHandle());
        b.panicCandidates.push_back(soldier);
        b.addOpenDoor(Pos3D(2, 1, 0));
        b.saItems.push_back(grenade.getHandle());
        b.saProps.push_back(TestBattleMap::cellAt(2, 1, 0).getProp());
        TestBattleMap::cellAt(1, 2, 0).modFireLevel(3);
        TestBattleMap::cellAt(2, 2, 0).modSmokeLevel(5);
        TestBattleMap::cellAt(3, 2, 0).setBlood(greyKind->race);
        TestBattleMap::propAt(2, 1, 0)->modFireLevel(2);
        timedFactionChanges.emplace_back(alien, b.getFaction(1), std::make_unique<EntityAI>(alien), 4);
        auto mutation = std::make_unique<TriggeredAbility>();
        mutation->data = fakeAbility(0);
        mutation->actor = soldier;
        mutation->mutationTarget = alien;
        saPendingMutations.push_back(std::move(mutation));
        b.hourOfDay = 7;
        b.renderMode = 3;
        b.spawnTerrain.create(5, 4, 2);
        b.arrpTank = alien;
        // The breach of the round under way: a breach lies in no later round.
        b.breachRound = b.round;
        b.exodusAreaTypes.create(5, 5, 1);
        b.exodusEvacArea = Pos2D(2, 3);
        b.exodusEvacCells = {Pos3D(1, 1, 0)};
        b.cataclysmAreaTypes.create(6, 6, 4);
        b.cataclysmAreaRotations.create(6, 6, 1);
        b.cataclysmEvacCells = {Pos3D(3, 2, 1)};
        noteDataText(DataTexts::ScoreEffectNames, "Shots");
        scorekeeper.addStat(1, "Shots", 3);
    }

    static std::string saveGame() {
        std::ostringstream out;
        serializeBattleGame(out);
        return out.str();
    }

    /// What GM::endGame leaves: no battle, empty managers, the scores reset.
    void endGame() {
        if (battle_ && battleScape == battle_.get()) battleScape = nullptr;
        battle_.reset();
        delete battleScape;
        battleScape = nullptr;
        clearWorldObjects();
        scorekeeper.reset();
    }

    static bool loadGame(const std::string& bytes, const SaveReading& reading = {}) {
        std::istringstream in(bytes);
        return unserializeBattleGame(in, nullptr, reading);
    }

    /// Where the battle starts in a save: after the four managers and the presence byte.
    static size_t battleOffset() {
        std::ostringstream managers;
        entityManager.serialize(managers);
        itemManager.serialize(managers);
        propManager.serialize(managers);
        factionManager.serialize(managers);
        return managers.str().size() + 1;
    }

    /// Where the static light grid starts: after the terrain ids, the cells, two empty logs,
    /// the seed and its flag.
    static size_t staticLightOffset() {
        std::ostringstream cells;
        cellMap.serialize(cells);
        return battleOffset() + 8 + cells.str().size() + 8 + 5;
    }

    static void patch32(std::string& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }

    /// Refused with an ERROR holding `what`; nothing of the save stays.
    void expectRefused(const std::string& bytes, const std::string& what, const SaveReading& reading = {}) {
        const int before = JLog::entryCount();
        EXPECT_FALSE(loadGame(bytes, reading));
        std::vector<std::string> errors;
        for (int i = before; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == LOG_ERROR) errors.push_back(JLog::entry(i).text);
        EXPECT_THAT(errors, Contains(HasSubstr(what)));
        EXPECT_EQ(battleScape, nullptr);
        EXPECT_EQ(entityManager.getSlotCount() + itemManager.getSlotCount() + propManager.getSlotCount() +
                      factionManager.getSlotCount(),
                  0u);
        EXPECT_EQ(cellMap.getSizeX(), 0);
        EXPECT_THAT(timedFactionChanges, IsEmpty());
        EXPECT_THAT(saPendingMutations, IsEmpty());
    }

    Handle<Entity> soldier, alien;
};

TEST_F(BattleSaveTest, SaveLoadSaveGivesTheSameBytes) {
    buildBattle();
    // Not saved: the queue, the view level, the banners, the requests of the running game.
    struct Waiting : BattleState {
        bool update() override { return false; }
    };
    battle().addState(std::make_unique<Waiting>());
    battle().viewLevel = 1;
    battle().teleportBannerTime = battle().messageBannerTime = gameTime;
    const std::string first = saveGame();
    endGame();
    scenarioSuccessRequest = missionSuccessRequest = missionFailureRequest = true;

    ASSERT_TRUE(loadGame(first));
    EXPECT_EQ(saveGame(), first);

    const Battle& loaded = *currentBattle();
    EXPECT_EQ(loaded.getStateCount(), 0);
    EXPECT_EQ(loaded.viewLevel, -1);
    for (int32_t banner : {loaded.teleportBannerTime, loaded.tankBannerTime, loaded.linkBannerTime,
                           loaded.breachBannerTime, loaded.clanBannerTime, loaded.distressBannerTime,
                           loaded.retreatBannerTime, loaded.messageBannerTime})
        EXPECT_GE(gameTime, banner + 4500) << "no banner shows";
    EXPECT_FALSE(scenarioSuccessRequest || missionSuccessRequest || missionFailureRequest);
    EXPECT_EQ(loaded.phase, PHASE_FACTION_ACTS);
    EXPECT_EQ(loaded.getHourOfDay(), 7);
    EXPECT_EQ(loaded.areaMarks.getMaxPos(), Pos3D(4, 3, 1));
    EXPECT_EQ(loaded.fireSpreadGrid.getMaxPos(), Pos3D(4, 3, 1));

    // The objects are back behind their handles.
    const Entity* unit = soldier.get();
    ASSERT_NE(unit, nullptr);
    const Item* rifle = unit->getItems().at(0).get();
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->getAmmo().get(), nullptr);
    EXPECT_EQ(rifle->getAmmo()->getName(), "Clip");
    EXPECT_NE(unit->getArmor().get(), nullptr);
    EXPECT_EQ(TestBattleMap::cellAt(2, 2, 0).getTopItem()->getName(), "Flare");
    EXPECT_EQ(TestBattleMap::cellAt(1, 2, 0).getFireLevel(), 3);
    EXPECT_EQ(TestBattleMap::cellAt(2, 2, 0).getSmokeLevel(), 5);
    EXPECT_EQ(TestBattleMap::cellAt(3, 2, 0).getBlood(), greyKind->race);
    EXPECT_TRUE(TestBattleMap::cellAt(2, 1, 0).hasClosedDoor());
    ASSERT_EQ(timedFactionChanges.size(), 1u);
    EXPECT_NE(timedFactionChanges[0].suspendedAI, nullptr);
    ASSERT_EQ(saPendingMutations.size(), 1u);
    EXPECT_EQ(saPendingMutations[0]->mutationTarget, alien);
    EXPECT_EQ(scorekeeper.getStats(1).size(), 1u);
}

TEST_F(BattleSaveTest, ASaveWithoutABattleLoadsWithoutOne) {
    buildBattle();
    if (battle_ && battleScape == battle_.get()) battleScape = nullptr;
    battle_.reset();
    const std::string first = saveGame();
    clearWorldObjects();
    ASSERT_TRUE(loadGame(first));
    EXPECT_EQ(battleScape, nullptr);
    EXPECT_EQ(saveGame(), first);
}

TEST_F(BattleSaveTest, ASaveCutAnywhereIsRefused) {
    buildBattle();
    const std::string whole = saveGame();
    endGame();
    for (size_t cut = 0; cut < whole.size(); cut += 97) {
        SCOPED_TRACE(cut);
        expectRefused(whole.substr(0, cut), "");
    }
    ASSERT_TRUE(loadGame(whole)) << "the whole save still loads";
}

// The load used to trust what it read: record ids indexing the cell compendium, grid sizes
// from the stream (huge allocations, light grids of another size than the map), the faction
// count, the current faction, the alliance size, the hour, the render mode and the phase.
TEST_F(BattleSaveTest, DamagedBattlesAreRefusedWithWhatWasWrong) {
    const struct {
        const char* name;
        std::function<void(BattleScape&)> change;
        std::function<void(std::string&)> patch;
        std::string error;
    } cases[] = {
        {"a ground record past the compendium", nullptr,
         [](std::string& s) { patch32(s, battleOffset(), 999); }, "ground cell record id 999 is past the"},
        {"a huge map", nullptr, [](std::string& s) { patch32(s, battleOffset() + 8, 100000); },
         "map size (100000,4,2) is beyond (60,60,6)"},
        {"a huge light grid", nullptr, [](std::string& s) { patch32(s, staticLightOffset(), 1u << 30); },
         "the static light: a grid side of 1073741824, must be 0 to 5"},
        {"a light grid of another size", [](BattleScape& b) { b.entityLight.create(5, 4, 1); }, nullptr,
         "the carried light is (5,4,1), the map (5,4,2)"},
        {"a presence byte of 2", nullptr, [](std::string& s) { s[battleOffset() - 1] = 2; },
         "the battle's presence byte is 2"},
        {"a missing cell", [](BattleScape&) { cellMap.at(0, 1, 1).reset(); }, nullptr,
         "cell (0,1,1) is missing"},
        {"a cell out of place", [](BattleScape&) { cellMap.at(1, 0, 0)->setPos(3, 3, 1); }, nullptr,
         "cell (1,0,0) says it lies at (3,3,1)"},
        {"an open door off the map", [](BattleScape& b) { b.addOpenDoor(Pos3D(5, 0, 0)); }, nullptr,
         "open door (5,0,0) lies outside the map"},
        {"no factions", [](BattleScape& b) { b.factions.clear(); }, nullptr, "faction count 0"},
        {"twelve factions", [this](BattleScape&) { addFaction(0); }, nullptr, "faction count 12"},
        {"factions out of order", [](BattleScape& b) { std::swap(b.factions[2], b.factions[3]); }, nullptr,
         "faction 2 of the turn order is saved with id 3"},
        {"a current faction index past the factions", [](BattleScape& b) { b.currentFactionIndex = 11; },
         nullptr, "current faction index 11 for 11 factions"},
        {"a current faction other than its index", [](BattleScape& b) { b.currentFaction = b.getFaction(4); },
         nullptr, "the current faction is not faction 0"},
        {"a small alliance table", [](BattleScape& b) { b.alliances.create(3, 3, 2); }, nullptr,
         "the alliance table is (3,3) for 11 factions"},
        {"hour 24", [](BattleScape& b) { b.hourOfDay = 24; }, nullptr, "hour of day 24"},
        {"render mode 4", [](BattleScape& b) { b.renderMode = 4; }, nullptr, "render mode 4"},
        {"a phase no save is made in", [](BattleScape& b) { b.phase = PHASE_NEW_ROUND; }, nullptr,
         "phase 1 (a battle is saved only while a faction acts)"},
        {"a unit's view of another size",
         [this](BattleScape&) { WorldTestAccess::fov(*soldier.get()).create(5, 4, 3); }, nullptr,
         "the field of view of "},
        {"a faction's sight of another size",
         [](BattleScape& b) { b.getFaction(1)->getViewCounts().create(2, 2, 2); }, nullptr,
         "the sight grids of faction 1 are (2,2,2), the map (5,4,2)"},
        {"an evacuation cell off the map",
         [](BattleScape& b) { b.cataclysmEvacCells.push_back(Pos3D(0, 9, 0)); }, nullptr,
         "evacuation cell (0,9,0) lies outside the map"},
        {"a huge Cataclysm area grid", [](BattleScape& b) { b.cataclysmAreaTypes.create(7, 6); }, nullptr,
         "the Cataclysm areas or evacuation zone are damaged or too large"},
        {"a huge entity manager", nullptr, [](std::string& s) { patch32(s, 0, 0x7FFFFFFF); },
         "Damaged saved object manager: slot count"},
        // The game modes' fields and a light's radius were trusted too: the zones index the mode
        // grids, and a radius above 46340 overflows the light's square.
        {"an Exodus evacuation area past the grid", [](BattleScape& b) { b.exodusEvacArea = Pos2D(5, 0); },
         nullptr, "Exodus evacuation area (5,0)"},
        {"an Exodus evacuation area half unset", [](BattleScape& b) { b.exodusEvacArea = Pos2D(-1, 2); },
         nullptr, "Exodus evacuation area (-1,2)"},
        {"a Cataclysm evacuation area past the grid",
         [](BattleScape& b) { b.cataclysmEvacArea = Pos2D(2, 6); }, nullptr,
         "Cataclysm evacuation area (2,6)"},
        {"three distress calls", [](BattleScape& b) { b.distressCallsSent = 3; }, nullptr,
         "distress calls sent 3"},
        {"minus one distress call", [](BattleScape& b) { b.distressCallsSent = -1; }, nullptr,
         "distress calls sent -1"},
        {"a breach before any round", [](BattleScape& b) { b.breachRound = -2; }, nullptr, "breach round -2"},
        {"a unit's light of radius 46341",
         [this](BattleScape&) {
             auto& light = WorldTestAccess::light(*soldier.get());
             light = std::make_unique<LightSource>(LightSource{200, 46341, true});
         },
         nullptr, ": light radius 46341, must be 0 to 60"},
        // A manager's record refused for a value names it, up to the line of the load.
        {"a unit facing 8", [this](BattleScape&) { soldier->setFacing(8); }, nullptr,
         "Load failed, the saved Entity manager is damaged: slot 0: unit "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildBattle();
        if (c.change) c.change(battle());
        std::string bytes = saveGame();
        if (c.patch) c.patch(bytes);
        endGame();
        expectRefused(bytes, c.error);
    }
}

// The ground and earth indices were tested only through a twin of this reader that no load
// ran: they round-trip through the battle's own load, none (-1) included, and an index that
// names no cell type is refused.
TEST_F(BattleSaveTest, GroundAndEarthGoByTheirIndices) {
    buildBattle();
    groundCellRecord = map->floor;
    earthCellRecord = nullptr;
    const std::string bytes = saveGame();
    const size_t earthAt = battleOffset() + 4;
    endGame();
    ASSERT_TRUE(loadGame(bytes));
    EXPECT_EQ(groundCellRecord, map->floor);
    EXPECT_EQ(earthCellRecord, nullptr);
    endGame();

    for (const int32_t bad : {static_cast<int32_t>(cellCompendium.size()), -2}) {
        SCOPED_TRACE(bad);
        std::string damaged = bytes;
        patch32(damaged, earthAt, static_cast<uint32_t>(bad));
        expectRefused(damaged, "earth cell record id " + std::to_string(bad) + " is past the");
    }
}

// The whole-save check compared with the map only the cells it found there: a unit, an AI's
// goal, home or area, an item in no place or in a chamber that leads back to itself could lie off
// the map and load (the map view and the line of fire then read past it), and a unit with no
// health loaded and stood. Each is refused, named; the places play marks unset load.
TEST_F(BattleSaveTest, PlacesOffTheMapAndUnitsWithoutHealthAreRefused) {
    const auto aiOf = [](Handle<Entity> unit) -> EntityAI& {
        Entity* u = unit.get();
        if (!u->getAI()) u->setAI(std::make_unique<EntityAI>(unit));
        return *u->getAI();
    };
    const auto name = [](Handle<Entity> unit) {
        return "unit " + std::to_string(unit.getRaw()) + " (" + unit->getName() + ")";
    };
    // The grey knocked out, lying as its body on the floor.
    const auto knockOut = [&](Handle<Entity> unit) {
        const_cast<RaceData*>(unit->getRace())->corpseItem = item("Grey Body", ITEM_BO);
        unit->fallUnconscious();
        EXPECT_EQ(unit->getBodyItems().size(), 1u);
        return unit.get();
    };
    const struct {
        const char* name;
        std::function<std::string()> change;  ///< what the refusal names; "" for a save that loads
    } cases[] = {
        {"a unit off the map",
         [&] {
             soldier->changePos(Pos3D(5, 1, 0), true);
             return name(soldier) + " stands at (5,1,0), outside the map of (5,4,2) cells";
         }},
        {"a unit under the map",
         [&] {
             soldier->changePos(Pos3D(1, 1, -2), true);
             return name(soldier) + " stands at (1,1,-2), outside the map";
         }},
        {"a unit's eye off the map",
         [&] {
             WorldTestAccess::setEyeCell(*soldier.get(), Pos3D(1, -1, 0));
             return name(soldier) + " last looked from (1,-1,0), outside the map";
         }},
        {"a unit with no health",
         [&] {
             soldier->setAttribCurrent(ATTRIB_HP, 0);
             return name(soldier) + " has health 0, must be above 0";
         }},
        {"an AI's goal off the map",
         [&] {
             EntityAITestAccess::setWalkGoal(aiOf(alien), Pos3D(2, 9, 0));
             return "the AI of " + name(alien) + " has its goal at (2,9,0), outside the map";
         }},
        {"an AI's assigned goal off the map",
         [&] {
             aiOf(alien).reset(Pos3D(0, 0, 5));
             return "the AI of " + name(alien) + " has its assigned goal at (0,0,5), outside the map";
         }},
        {"an AI's home off the map",
         [&] {
             EntityAITestAccess::setHome(aiOf(alien), Pos3D(-100, -100, -100), 2);
             return "the AI of " + name(alien) + " has its home at (-100,-100,-100), outside the map";
         }},
        {"an AI's attacker off the map",
         [&] {
             aiOf(alien).setAttackedFrom(Pos3D(6, 0, 0));
             return "the AI of " + name(alien) + " has its attacker's place at (6,0,0), outside the map";
         }},
        {"an AI's goal area past the map",
         [&] {
             aiOf(alien).setGoal(Cube(0, 0, 0, 5, 3, 1));
             return "the AI of " + name(alien) +
                    " draws its goals from (0,0,0) to (5,3,1), a corner (5,3,1), outside the map";
         }},
        {"an AI's goal area below the map",
         [&] {
             aiOf(alien).setGoal(Cube(0, 0, -1, 4, 3, 1));
             return "the AI of " + name(alien) +
                    " draws its goals from (0,0,-1) to (4,3,1), a corner (0,0,-1), outside the map";
         }},
        {"a suspended AI's home off the map",
         [&] {
             EntityAITestAccess::setHome(*timedFactionChanges[0].suspendedAI, Pos3D(0, 4, 0), 0);
             return "the AI kept for unit " + std::to_string(alien.getRaw()) +
                    " while it changes side has its home at (0,4,0), outside the map";
         }},
        // An AI naming another unit loaded and played that unit, its own never acting.
        {"an AI that plays another unit",
         [&] {
             alien->setAI(std::make_unique<EntityAI>(soldier));
             return "the AI of " + name(alien) + " plays unit " + std::to_string(soldier.getRaw());
         }},
        {"a suspended AI that plays another unit",
         [&] {
             timedFactionChanges[0].suspendedAI = std::make_unique<EntityAI>(soldier);
             return "the AI kept for unit " + std::to_string(alien.getRaw()) +
                    " while it changes side plays unit " + std::to_string(soldier.getRaw());
         }},
        {"an item in no place off the map",
         [&] {
             Item& flare = *TestBattleMap::cellAt(2, 2, 0).getTopItem();
             WorldTestAccess::takeAway(flare);
             WorldTestAccess::lay(flare, Pos3D(7, 7, 0));
             WorldTestAccess::takeAway(flare);
             return "item " + std::to_string(flare.getHandle().getRaw()) +
                    " (Flare) is at (7,7,0), outside the map";
         }},
        {"a rifle in the chamber of its own clip, off the map",
         [&] {
             Item& rifle = *soldier->getItems().at(0).get();
             Item& clip = *rifle.getAmmo().get();
             WorldTestAccess::takeAway(rifle);
             WorldTestAccess::lay(rifle, Pos3D(0, 9, 0));
             EXPECT_TRUE(rifle.moveToChamber(clip.getHandle()));
             return "item " + std::to_string(rifle.getHandle().getRaw()) +
                    " (Rifle) is at (0,9,0), outside the map";
         }},
        // A lying unit listing its body twice was told "... which does not list it", and one
        // lying as a rifle a soldier holds "... is a body of unit U but names unit 0".
        {"a lying unit listing its body twice",
         [&] {
             Entity& grey = *knockOut(alien);
             const Handle<Item> body = grey.getBodyItems().at(0);
             WorldTestAccess::bodyItems(grey).push_back(body);
             return name(alien) + " lies as item " + std::to_string(body.getRaw()) + " (Grey Body) twice";
         }},
        {"a lying unit lying as a rifle a soldier holds",
         [&] {
             Entity& grey = *knockOut(alien);
             const Handle<Item> rifle = soldier->getItems().at(0);
             WorldTestAccess::bodyItems(grey).at(0) = rifle;
             return name(alien) + " lies as item " + std::to_string(rifle.getRaw()) +
                    " (Rifle), which is no body but is held by unit " + std::to_string(soldier.getRaw());
         }},
        // A corpse (the body of a unit that died) names no unit either: it was told "which is no
        // body".
        {"a lying unit lying as a corpse too",
         [&] {
             Entity& grey = *knockOut(alien);
             Item& corpse = newItem(grey.getRace()->corpseItem);
             EXPECT_TRUE(corpse.moveToCell(Pos3D(1, 2, 0), ITEM_MOVE_DROPPED, -1));
             WorldTestAccess::bodyItems(grey).push_back(corpse.getHandle());
             return name(alien) + " lies as item " + std::to_string(corpse.getHandle().getRaw()) +
                    " (Grey Body), a body that names no unit";
         }},
        {"a lying unit as it lies", [&] { return knockOut(alien), ""; }},
        // Play clears a goal or an attacker's place by its x alone, and takes an area whose first
        // x is -1 for the whole map.
        {"a goal cleared",
         [&] { return EntityAITestAccess::setWalkGoal(aiOf(alien), Pos3D(-1, 99, -7)), ""; }},
        {"an attacker's place cleared", [&] { return aiOf(alien).setAttackedFrom(Pos3D(-1, 3, 30)), ""; }},
        {"the whole map to roam", [&] { return aiOf(alien).setGoal(Cube(-1, 50, 50, -9, 0, 0)), ""; }},
        // A script's area may come with its corners the other way round.
        {"an area given corner last", [&] { return aiOf(alien).setGoal(Cube(3, 3, 1, 1, 0, 0)), ""; }},
        {"a unit that has not looked yet",
         [&] { return WorldTestAccess::setEyeCell(*soldier.get(), Pos3D(-1, -1, -1)), ""; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildBattle();
        aiOf(alien);
        const std::string named = c.change();
        const std::string bytes = saveGame();
        endGame();
        if (named.empty())
            EXPECT_TRUE(loadGame(bytes));
        else
            expectRefused(bytes, "Load failed, save check: " + named);
        endGame();
    }
}

// Numbers a save holds were taken as they came: smoke, attributes, wounds and morale past what
// play makes overflowed the arithmetic of the next turns. Each kind of saved number loads at
// both ends of what play can make of it and is refused, named, one past either end.
TEST_F(BattleSaveTest, SavedNumbersLoadWithinWhatPlayMakesAndAreRefusedPastIt) {
    constexpr int64_t kRound = 10000000, kLevel = 1000000;
    const auto unit = [this] { return soldier.get(); };
    const auto ai = [] { return timedFactionChanges.front().suspendedAI.get(); };
    const auto firstAbility = [unit] { return unit()->getSpecialAbilities()->getAbilities().front().get(); };
    const auto attribute = [unit](int a) -> Attribute& {
        return WorldTestAccess::attributes(*unit())[static_cast<size_t>(a)];
    };
    TraitData* steady = trait("Steady");
    const struct {
        const char* field;                     ///< what a refusal names before the value
        std::function<void()> prepare, raise;  ///< the battle made ready; the number raised by one
        std::vector<int64_t> loads, refused;
        int width = 4;  ///< bytes of the saved number
    } rows[] = {
        {"TU maximum", nullptr, [&] { ++attribute(ATTRIB_TU).max; }, {0, 999}, {-1, 1000}},
        {"TU current", nullptr, [&] { ++attribute(ATTRIB_TU).current; }, {0, kLevel}, {-1, kLevel + 1}},
        // A painkiller taken once the health it eased has come back leaves morale below 0 (-24 in
        // play), and a shell's shock lowers it further from there: such a save was refused.
        {"MO current",
         nullptr,
         [&] { ++attribute(ATTRIB_MO).current; },
         {-kLevel, -24, 0, 50},
         {-kLevel - 1, 51}},
        // The abilities lower what lies below their floor (1) without one, and a stamina drained
        // each turn has none: such saves were refused at -1.
        {"FA current",
         [&] {
             const_cast<EntityData*>(unit()->getData())->attributes[ATTRIB_FA] = IntRange(0, 0);
             attribute(ATTRIB_FA).set(0);
         },
         [&] { ++attribute(ATTRIB_FA).current; },
         {-kLevel, 999},
         {-kLevel - 1, 1000}},
        {"EN current",
         [&] {
             const_cast<EntityData*>(unit()->getData())->staminaRecovery = -5;
             WorldTestAccess::setStaminaRegen(*unit(), -5);
         },
         [&] { ++attribute(ATTRIB_EN).current; },
         {-kLevel, kLevel},
         {-kLevel - 1, kLevel + 1}},
        {"ST current", nullptr, [&] { ++attribute(ATTRIB_ST).current; }, {0, 999}, {-1, 1000}},
        {"BR maximum", nullptr, [&] { ++attribute(ATTRIB_BR).max; }, {0, 50}, {-1, 51}},
        {"stun", nullptr, [&] { unit()->setStun(unit()->getStun() + 1); }, {0, kLevel}, {-1, kLevel + 1}},
        {"wounds of Head",
         nullptr,
         [&] { ++WorldTestAccess::wounds(*unit())[0]; },
         {0, 100000},
         {-1, 100001}},
        {"painkillers",
         nullptr,
         [&] { WorldTestAccess::setPainkillers(*unit(), unit()->getPainkillers() + 1); },
         {0, 999},
         {-1, 1000}},
        {"fire level",
         nullptr,
         [&] { WorldTestAccess::setFireLevel(*unit(), unit()->getFireLevel() + 1); },
         {0, kLevel},
         {-1, kLevel + 1}},
        {"motion",
         nullptr,
         [&] { WorldTestAccess::setMotion(*unit(), unit()->getMotion() + 1); },
         {0, kLevel},
         {-1, kLevel + 1}},
        {"panic", nullptr, [&] { unit()->setPanic(unit()->getPanicType() + 1, false); }, {0, 3}, {-1, 4}},
        {"turns on its side",
         nullptr,
         [&] { WorldTestAccess::setTurnsInFaction(*unit(), unit()->getFactionCount() + 1); },
         {0, kRound},
         {-1, kRound + 1}},
        {"stamina regained a turn",
         nullptr,
         [&] { WorldTestAccess::setStaminaRegen(*unit(), unit()->getStaminaRegen() + 1); },
         {0, 16},
         {-1, 17}},
        {"reserved time units",
         [&] { WorldTestAccess::reserve(*unit(), 1, 0); },
         [&] { WorldTestAccess::reserve(*unit(), 2, 0); },
         {0, kLevel},
         {-1, kLevel + 1}},
        {"front natural armour", nullptr, [&] { ++WorldTestAccess::naturalArmor(*unit())[0]; }, {0}, {-1, 1}},
        {"view range",
         nullptr,
         [&] { WorldTestAccess::setViewRange(*unit(), WorldTestAccess::viewRange(*unit()) + 1); },
         {0, 100},
         {-1, 101}},
        {"view stamp",
         [&] { WorldTestAccess::fov(*unit()).clear(); },
         [&] { ++WorldTestAccess::fovStamp(*unit()); },
         {1, 100000},
         {0, 100001}},
        {"view stamp at (1,1,0)",
         [&] {
             WorldTestAccess::fov(*unit()).clear();
             WorldTestAccess::fovStamp(*unit()) = 10;
         },
         [&] { ++WorldTestAccess::fov(*unit()).at(1, 1, 0); },
         {0, 10},
         {-1, 11}},
        {"light intensity",
         [&] {
             greyKind->light = std::make_unique<LightSource>(LightSource{200, 5, true});
             WorldTestAccess::light(*unit()) = std::make_unique<LightSource>(LightSource{100, 5, true});
         },
         [&] { ++WorldTestAccess::light(*unit())->intensity; },
         {0, 200},
         {-1, 201}},
        {"light radius",
         [&] {
             WorldTestAccess::light(*unit()) = std::make_unique<LightSource>(LightSource{0, 5, true});
         },
         [&] { ++WorldTestAccess::light(*unit())->radius; },
         {0, 60},
         {-1, 61}},
        {"trait Steady degree",
         [&] {
             TestBattleMap::cellAt(1, 1, 0).addTrait(std::make_unique<Trait>(Trait{steady, 5}));
         },
         [&] { ++TestBattleMap::cellAt(1, 1, 0).getTrait(steady->id)->degree; },
         {-kLevel, kLevel},
         {-kLevel - 1, kLevel + 1}},
        {"ability created in round",
         [&] {
             unit()->mergeSpecialAbilities(
                 std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{fakeAbilityMutable(1)}));
         },
         [&] { ++firstAbility()->createdRound; },
         {0, kRound},
         {-1, kRound + 1}},
        {"ability uses",
         [&] {
             unit()->mergeSpecialAbilities(
                 std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{fakeAbilityMutable(1)}));
         },
         [&] { ++firstAbility()->useCount; },
         {0, 1000000000},
         {-1, 1000000001}},
        {"ability last used in round",
         [&] {
             unit()->mergeSpecialAbilities(
                 std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{fakeAbilityMutable(1)}));
         },
         [&] { ++firstAbility()->lastUsedRound; },
         {-999, kRound},
         {-1000, kRound + 1}},
        {"armour action time units",
         [&] { unit()->setMultiturnAction(std::make_unique<MultiturnAction>(5, nullptr, "Vest", nullptr)); },
         [&] { ++unit()->getMultiturnAction()->remainingTU; },
         {1, kLevel},
         {0, kLevel + 1}},
        {"AI counter",
         nullptr,
         [&] { EntityAITestAccess::setState(*ai(), ai()->getState(), ai()->getCounter() + 1); },
         {-kRound, kRound},
         {-kRound - 1, kRound + 1}},
        {"AI arrival round",
         nullptr,
         [&] { EntityAITestAccess::setArrival(*ai(), 0); },
         {-1, kRound},
         {-2, kRound + 1}},
        {"count",
         nullptr,
         [&] {
             Item* clip = unit()->getHeldItem(1)->getAmmo().get();
             WorldTestAccess::setCount(*clip, clip->getCount() + 1);
         },
         {-1, 20},
         {-2, 21}},
        {"front armour", nullptr, [&] { ++unit()->getArmor()->getArmorValueRef(0); }, {0, 10}, {-1, 11}},
        {"glyph",
         nullptr,
         [] {
             Prop* door = TestBattleMap::propAt(2, 1, 0);
             door->setAscii(door->getAscii() + 1);
         },
         {-128, 255},
         {-129, 256}},
        {"smoke", nullptr, [] { TestBattleMap::cellAt(2, 2, 0).modSmokeLevel(1); }, {0, 15}, {-1, 16}},
        {"fire level",
         nullptr,
         [] { TestBattleMap::cellAt(1, 2, 0).modFireLevel(1); },
         {0, kLevel},
         {-1, kLevel + 1}},
        {"done flag",
         nullptr,
         [this] { ++const_cast<std::vector<int32_t>&>(battle().getFaction(0)->getDoneFlags())[0]; },
         {0, 1},
         {-1, 2}},
        {"spotted unit's age",
         [this] { battle().getFaction(0)->spotEntityInCell(TestBattleMap::cellAt(3, 2, 0)); },
         [this] { ++const_cast<std::vector<int32_t>&>(battle().getFaction(0)->getSpottedCounters())[0]; },
         {0, kRound},
         {-1, kRound + 1}},
        {"explored flag at (0,0,0)",
         nullptr,
         [this] { ++battle().getFaction(0)->getExploredMap()->at(0, 0, 0); },
         {0, 1},
         {2, 255},
         1},
        {"view count at (0,0,0)",
         nullptr,
         [this] { ++battle().getFaction(1)->getViewCounts().at(0, 0, 0); },
         {0, kLevel},
         {-1, kLevel + 1}},
        {"round",
         [this] { battle().breachRound = -1; },
         [this] { ++battle().round; },
         {1, kRound},
         {0, kRound + 1}},
        {"breach round", nullptr, [this] { ++battle().breachRound; }, {-1, 1}, {-2, 2}},
        {"alliance of factions 0 and 1 is",
         nullptr,
         [this] { ++battle().alliances.at(0, 1); },
         {0, 2},
         {-1, 1, 3}},
        {"static light at (0,0,0)",
         nullptr,
         [this] { ++battle().staticLight.at(0, 0, 0); },
         {-100000000, 100000000},
         {-100000001, 100000001}},
        {"light map at (0,0,0)",
         nullptr,
         [this] { ++battle().lightMap.at(0, 0, 0); },
         {-300000000, 255},
         {-300000001, 256}},
        {"statistic Shots of list 1 counted",
         nullptr,
         [] { scorekeeper.addStat(1, "Shots", 0); },
         {1, 2147483647},
         {0, -1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        buildBattle();
        ASSERT_EQ(battle().round, 1);
        if (row.prepare) row.prepare();
        const std::string before = saveGame();
        row.raise();
        const size_t at = saved_bytes::firstDifference(before, saveGame());
        endGame();
        const auto edited = [&](int64_t value) {
            std::string bytes = before;
            if (row.width == 1)
                bytes[at] = static_cast<char>(value);
            else
                saved_bytes::patch32(bytes, at, value);
            return bytes;
        };
        for (const int64_t value : row.loads) {
            EXPECT_TRUE(loadGame(edited(value))) << value;
            endGame();
        }
        for (const int64_t value : row.refused) {
            SCOPED_TRACE(value);
            expectRefused(edited(value), std::string(row.field) + " " +
                                             std::to_string(row.width == 1 ? value & 0xFF : value));
        }
    }
}

// A saved name was taken up to 16 MiB, and the message log wrapped one of a million letters for
// minutes: a name is bounded by what the data can make, 256 bytes or a longer one of theirs.
TEST_F(BattleSaveTest, ANameLongerThanTheDataMakeIsRefused) {
    const auto saveNamed = [this](size_t length) {
        buildBattle();
        WorldTestAccess::setName(*soldier.get(), std::string(length, 'n'));
        const std::string bytes = saveGame();
        endGame();
        return bytes;
    };
    EXPECT_TRUE(loadGame(saveNamed(256)));
    endGame();
    expectRefused(saveNamed(257), "name of 257 bytes, at most 256");
    // A name set's longest first and last names with the blank between.
    nameset("Long", {std::string(200, 'm')}, {}, {std::string(100, 'l')});
    EXPECT_TRUE(loadGame(saveNamed(301)));
    endGame();
    const std::string longest = saveNamed(1000000);
    expectRefused(longest,
                  "unit " + std::to_string(soldier.getRaw()) + ": name of 1000000 bytes, at most 301");
}

// A saved name holding a line break, an escape or a NUL loaded and split the head-up display's
// name line; no name table of ours makes one. Such a name is refused naming the field and the
// byte, unless the data's names hold control bytes themselves.
TEST_F(BattleSaveTest, ANameWithAControlByteIsRefusedUnlessTheDataMakeOne) {
    const auto saveNamed = [this](const std::string& name) {
        buildBattle();
        WorldTestAccess::setName(*soldier.get(), name);
        const std::string bytes = saveGame();
        endGame();
        return bytes;
    };
    const struct {
        const char* name;
        std::string text;
        const char* refused;  ///< "" for a name that loads
    } rows[] = {
        {"line break", "Ada\nLovelace", "name holding the control byte 0x0A at byte 3"},
        {"escape", "\x1b[2JAda", "name holding the control byte 0x1B at byte 0"},
        {"NUL", std::string("Ada\0x", 5), "name holding the control byte 0x00 at byte 3"},
        {"delete", "Ada\x7f", "name holding the control byte 0x7F at byte 3"},
        {"tab", "Ada\tL", "name holding the control byte 0x09 at byte 3"},
        {"letters past ASCII", "Zo\xc3\xab Aoun", ""},
        {"blanks and marks", "Nat.Guard M1A1 (Unc)", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = saveNamed(row.text);
        if (*row.refused == 0) {
            EXPECT_TRUE(loadGame(bytes));
            endGame();
        } else {
            expectRefused(bytes, "unit " + std::to_string(soldier.getRaw()) + ": " + row.refused);
        }
    }
    // A name set whose last name holds a line break makes such names in play: they load. Any
    // other control byte is still refused: once some name of the data held one, a name holding an
    // escape loaded, and the combat log's line quoting it was refused in the game's own next save.
    // Nor do the data's other texts make names: an item's name and a message's template holding
    // the bytes leave them refused.
    nameset("Broken", {"Ada"}, {}, {"Love\nlace"});
    noteDataText(DataTexts::UnitNames, "Love\nlace");
    noteDataText(DataTexts::RaceAndItemNames, "Crate\x03");
    noteDataText(DataTexts::Any, "\x1B[1m");
    EXPECT_TRUE(loadGame(saveNamed("Ada Love\nlace")));
    endGame();
    for (const auto& [name, refused] :
         {std::pair<std::string, std::string>{"Ada Love\nla\x1B"
                                              "ce",
                                              "name holding the control byte 0x1B at byte 11"},
          {"Ada\x03", "name holding the control byte 0x03 at byte 3"}}) {
        const std::string bytes = saveNamed(name);
        expectRefused(bytes, "unit " + std::to_string(soldier.getRaw()) + ": " + refused +
                                 ", which no name of the data holds");
    }
}

// A save of a data folder whose name tables make longer names than this one's was refused as
// damaged ("name of 302 bytes, at most 256"): its game section, written last, was read after the
// sections whose bounds depend on the loaded data. A whole save of another game is refused as
// such whatever it holds; the same save of this game is refused for what it holds.
TEST_F(BattleSaveTest, ASaveOfAnotherDataFolderIsRefusedAsSuchWhateverItHolds) {
    const std::string ownFolder = dataFolder;
    const struct {
        const char* name;
        std::function<void()> prepare;           ///< the battle changed before it is saved
        std::function<void(std::string&)> edit;  ///< the save's bytes changed after
        const char* damage;                      ///< the refusal of the same save of this game
    } rows[] = {
        {"a name longer than this data makes",
         [this] { WorldTestAccess::setName(*soldier.get(), std::string(302, 'n')); }, nullptr,
         "name of 302 bytes, at most 256"},
        {"a record this data lacks", [this] { map->floor->tag = "Elsewhere"; }, nullptr,
         "saved data objects could not be found"},
        {"a damaged byte", nullptr, [](std::string& bytes) { bytes[battleOffset() - 1] = 7; },
         "the battle's presence byte is 7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        buildBattle();
        if (row.prepare) row.prepare();
        std::string own = saveGame();
        dataFolder = "data-longmod";
        std::string other = saveGame();
        dataFolder = ownFolder;
        if (row.edit) row.edit(own), row.edit(other);
        endGame();
        map->floor->tag = "Floor";
        SaveRefusal cause = SaveRefusal::NONE;
        std::istringstream otherIn(other);
        EXPECT_FALSE(unserializeBattleGame(otherIn, &cause));
        EXPECT_EQ(cause, SaveRefusal::OTHER_GAME);
        expectRefused(
            other, "Load failed, the save is of another game: " + std::string(gameModeNames[gameMode]) +
                       " on \"data-longmod\", not " + gameModeNames[gameMode] + " on \"" + ownFolder + "\"");
        std::istringstream ownIn(own);
        EXPECT_FALSE(unserializeBattleGame(ownIn, &cause));
        EXPECT_EQ(cause, SaveRefusal::DAMAGED);
        expectRefused(own, row.damage);
    }
}

// The scores end where the game section begins: what lies between was told by the game manager
// as bytes past the last section.
TEST_F(BattleSaveTest, BytesBetweenTheScoresAndTheGameSectionAreRefused) {
    buildBattle();
    const std::string whole = saveGame();
    endGame();
    const size_t section = whole.rfind("GAME");
    ASSERT_NE(section, std::string::npos);
    const std::string scores = whole.substr(0, section), game = whole.substr(section);
    const struct {
        const char* name;
        std::string bytes;
        const char* refused;
    } rows[] = {
        {"two games", whole + whole, "the save holds more than one game or is damaged at its end"},
        {"a byte before the section", scores + "x" + game, "the save is damaged after its scores"},
        {"the start of a section before the section", scores + game.substr(0, 6) + game,
         "the save's game section is damaged"},
        // A length of 2^31 or more was told as "-1 bytes long".
        {"a section naming a folder of 2^31 bytes",
         scores + game.substr(0, 8) + std::string("\0\0\0\x80", 4) + game,
         "the save's data folder name is 2147483648 bytes long"},
        {"a section naming a folder of 2^32 - 1 bytes",
         scores + game.substr(0, 8) + std::string(4, '\xFF') + game,
         "the save's data folder name is 4294967295 bytes long"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SaveRefusal cause = SaveRefusal::NONE;
        std::istringstream in(row.bytes);
        EXPECT_FALSE(unserializeBattleGame(in, &cause));
        EXPECT_EQ(cause, SaveRefusal::DAMAGED);
        expectRefused(row.bytes, row.refused);
    }
    ASSERT_TRUE(loadGame(whole)) << "the whole save still loads";
    endGame();
    ASSERT_TRUE(loadGame(scores)) << "and one without its game section";
}

TEST_F(BattleSaveTest, RecordsTheDatasetsLackFailTheLoad) {
    buildBattle();
    std::string bytes = saveGame();
    endGame();
    // The floor type the saved cells name is gone from the data.
    map->floor->tag = "Renamed";
    expectRefused(bytes, "Load failed, saved data objects could not be found");
    EXPECT_THAT(entriesAt(LOG_NOTICE), Contains("Data missing for object \"Floor\""));
}

// The save is read into blocks (the first of 1 MiB), and the saves of these tests fit in the
// first: the game section found across two blocks, a tail or a cut crossing one, were read by no
// test. Here the first block is set so that the boundaries fall in every place that matters.
TEST_F(BattleSaveTest, ASaveReadInSmallBlocksIsReadAsAWholeOne) {
    buildBattle();
    const std::string whole = saveGame();
    const std::string ownFolder = dataFolder;
    dataFolder = "data-longmod";
    const std::string other = saveGame();
    dataFolder = ownFolder;
    endGame();
    const size_t section = whole.rfind("GAME");
    ASSERT_NE(section, std::string::npos);
    const struct {
        const char* name;
        size_t firstBlock;
    } rows[] = {
        {"a boundary after every byte of the first ones", 1},
        {"blocks from 7 bytes on", 7},
        {"a boundary inside the section's tag", section + 2},
        {"a boundary inside the folder's name", whole.size() - 3},
        {"the last byte in a block of its own", whole.size() - 1},
        {"the save filling its first block", whole.size()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SaveReading reading{.firstBlock = row.firstBlock};
        ASSERT_TRUE(loadGame(whole, reading));
        EXPECT_EQ(saveGame(), whole);
        endGame();
        ASSERT_TRUE(loadGame(whole.substr(0, section), reading)) << "a save without its game section";
        endGame();
        SaveRefusal cause = SaveRefusal::NONE;
        std::istringstream otherIn(other);
        EXPECT_FALSE(unserializeBattleGame(otherIn, &cause, reading));
        EXPECT_EQ(cause, SaveRefusal::OTHER_GAME);
        expectRefused(whole + whole, "the save holds more than one game or is damaged at its end", reading);
        expectRefused(whole.substr(0, section + 6), "the save's game section is damaged", reading);
    }
}

// The bound on a save's size was tested once a whole block was full: a save of zeros was refused
// only after 511 MiB were in memory. No more than the bound and one byte is read now.
TEST_F(BattleSaveTest, ASaveIsReadNoFurtherThanItsBoundAndOneByte) {
    buildBattle();
    const std::string whole = saveGame();
    endGame();
    const SaveReading exact{.firstBlock = 7, .most = whole.size()};
    ASSERT_TRUE(loadGame(whole, exact)) << "a save of the bound's size";
    endGame();
    expectRefused(whole,
                  "Load failed, the save holds more than " + std::to_string(whole.size() - 1) + " bytes",
                  {.firstBlock = 7, .most = whole.size() - 1});
    const struct {
        const char* name;
        SaveReading reading;
    } rows[] = {
        {"a small bound", {.firstBlock = 7, .most = 1000}},
        {"a bound inside the first block", {.firstBlock = 4096, .most = 100}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EndlessZeros zeros;
        std::istream in(&zeros);
        const int before = JLog::entryCount();
        SaveRefusal cause = SaveRefusal::NONE;
        EXPECT_FALSE(unserializeBattleGame(in, &cause, row.reading));
        EXPECT_EQ(cause, SaveRefusal::DAMAGED);
        EXPECT_EQ(zeros.taken(), row.reading.most + 1);
        EXPECT_EQ(JLog::entryCount(), before + 1);
        EXPECT_EQ(JLog::entry(JLog::entryCount() - 1).text, "Load failed, the save holds more than " +
                                                                std::to_string(row.reading.most) +
                                                                " bytes | GM::unserialize()");
    }
}

// A record tag whose length was raised read on into the unit's name and fields: the tag was
// noted as a record the data lack, so the damage met after it was refused as "saved data objects
// could not be found", and the NOTICE quoted the tag with its NUL bytes into the log. A tag that
// no record of its kind could bear is damage, refused where it is read; a tag the data merely
// lack is still a missing record; nothing of the save's bytes goes into the log unescaped.
TEST_F(BattleSaveTest, ADamagedRecordTagIsRefusedWhereItIsReadAndNoControlByteIsLogged) {
    buildBattle();
    const std::string whole = saveGame();
    const std::string slot = std::to_string(soldier.getSlot());
    EntityData* const trooper = entityCompendium[static_cast<size_t>(soldier->getData()->id)].get();
    endGame();
    // The soldier's record, as its presence byte and id are followed by the tag's length and tag.
    const std::string tagged("\x07\0\0\0Trooper", 11);
    const size_t at = whole.find(tagged);
    ASSERT_NE(at, std::string::npos);
    const auto withTag = [&](const std::string& replacement) {
        return whole.substr(0, at) + replacement + whole.substr(at + tagged.size());
    };
    const std::string lengthRaised = withTag(std::string("\x7F\0\0\0Trooper", 11));
    const std::string lineBreak = withTag(std::string("\x07\0\0\0Troo\ner", 11));
    const struct {
        const char* name;
        std::string bytes;
        std::string refused;
        const char* notice;  ///< the missing record's notice, or null for none
    } rows[] = {
        {"a tag's length raised", lengthRaised,
         "Load failed, the saved Entity manager is damaged: slot " + slot +
             ": a record named \"Trooper\\x07\\x00\\x00\\x00Trooper\\x02\\x00\\x00\\x00\\x00\\x00... (127 "
             "bytes)\", "
             "holding the control byte 0x07 at byte 7, which no record of its kind holds",
         nullptr},
        {"a line break in a tag", lineBreak,
         "Load failed, the saved Entity manager is damaged: slot " + slot +
             ": a record named \"Troo\\x0Aer\", holding the control byte 0x0A at byte 4, which no record of "
             "its kind holds",
         nullptr},
        {"a tag the data lack", withTag(std::string("\x07\0\0\0Troopex", 11)),
         "Load failed, saved data objects could not be found", "Data missing for object \"Troopex\""},
    };
    const auto controlBytesLoggedSince = [](int entry) {
        std::vector<std::string> found;
        for (int i = entry; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).text.find_first_of(std::string("\0\x01\x07\x0A\x1B\x7F", 6)) !=
                std::string::npos)
                found.push_back(JLog::entry(i).text);
        return found;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = JLog::entryCount();
        const int notices = static_cast<int>(entriesAt(LOG_NOTICE).size());
        expectRefused(row.bytes, row.refused);
        const std::vector<std::string> all = entriesAt(LOG_NOTICE);
        const std::vector<std::string> added(all.begin() + notices, all.end());
        EXPECT_EQ(added, row.notice ? std::vector<std::string>{row.notice} : std::vector<std::string>{});
        EXPECT_THAT(controlBytesLoggedSince(before), IsEmpty());
    }
    // Where the data's own tags hold a control byte, such a tag may be a record they lack: it is
    // quoted escaped.
    trooper->tag = "Troo\x1Bper";
    const int before = JLog::entryCount();
    expectRefused(lineBreak, "Load failed, saved data objects could not be found");
    EXPECT_THAT(entriesAt(LOG_NOTICE), Contains("Data missing for object \"Troo\\x0Aer\""));
    EXPECT_THAT(controlBytesLoggedSince(before), IsEmpty());
}

}  // namespace

namespace {

// A save's data-folder name was quoted as read: a name ending in a line break and the look of a
// log entry wrote a FATAL line of its own into run.log, and its escape and NUL bytes reached the
// log and the terminal. The units' names and the statistics' names, where a refusal quotes them,
// were quoted raw too. Every text of the save a refusal quotes is escaped.
TEST_F(BattleSaveTest, TheSavesOwnTextsAreQuotedEscapedAndWriteNoLineOfTheirOwn) {
    const std::string forged = std::string("\nF=0000001 |   ... | X\n\x1b[2J\0!", 29);
    const std::string escaped = "\\x0AF=0000001 |   ... | X\\x0A\\x1B[2J\\x00!";
    // Data whose names hold these control bytes (as their loader notes them): a saved name holding
    // them loads, and is quoted.
    nameset("Broken", {"Ada"}, {}, {forged});
    noteDataText(DataTexts::UnitNames, forged);
    const std::string ownFolder = dataFolder;
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<std::string()> refused;  ///< the refusal, as the log must hold it
        std::function<void(std::string&)> edit = nullptr;
    } rows[] = {
        {"the data folder", [&] { dataFolder = "data-x" + forged; },
         [&] {
             return "Load failed, the save is of another game: " + std::string(gameModeNames[gameMode]) +
                    " on \"data-x" + escaped + "\", not " + gameModeNames[gameMode] + " on \"" + ownFolder +
                    "\"";
         }},
        {"a unit refused by its reader",
         [&] {
             WorldTestAccess::setName(*soldier.get(), "Ada" + forged);
             soldier->setFacing(8);
         },
         [&] {
             return "unit " + std::to_string(soldier.getRaw()) + " (Ada" + escaped +
                    "): facing 8, must be 0 to 7";
         }},
        {"a unit refused by the save check",
         [&] {
             WorldTestAccess::setName(*soldier.get(), "Ada" + forged);
             soldier->setAttribCurrent(ATTRIB_HP, 0);
         },
         [&] {
             return "unit " + std::to_string(soldier.getRaw()) + " (Ada" + escaped +
                    ") has health 0, must be above 0";
         }},
        {"a unit refused by the battle",
         [&] {
             WorldTestAccess::setName(*soldier.get(), "Ada" + forged);
             WorldTestAccess::fov(*soldier.get()).create(5, 4, 3);
         },
         [&] { return "the field of view of Ada" + escaped + " is (5,4,3), the map (5,4,2)"; }},
        {"a statistic", [&] { scorekeeper.addStat(1, "Shots" + forged, 3); },
         [&] { return "statistic Shots" + escaped + " of list 1 counted 0 times, not at least 1"; },
         // The statistic's count, saved after its name, made 0.
         [&](std::string& bytes) {
             const size_t at = bytes.find("Shots" + forged);
             ASSERT_NE(at, std::string::npos);
             patch32(bytes, at + 5 + forged.size(), 0);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        buildBattle();
        row.prepare();
        std::string bytes = saveGame();
        if (row.edit) row.edit(bytes);
        dataFolder = ownFolder;
        endGame();
        const int before = JLog::entryCount();
        expectRefused(bytes, row.refused());
        for (int i = before; i < JLog::entryCount(); ++i)
            EXPECT_EQ(firstControlByte(JLog::entry(i).text), std::string::npos) << JLog::entry(i).text;
    }
}

}  // namespace
