// The light map: daylight by the hour, lamps, lit items on the ground, fires, the total, and the
// per-frame refresh of light and vision.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle_fixture.h"
#include "data/light_source.h"
#include "data/race_data.h"
#include "support/battle_map.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"

// Builds small maps from rows of characters, runs the light calculation on them and compares cells
// of the resulting grids with worked values. SetUp starts a battle, then registers a lamp, a
// see-through grate and a shaded cell under map keys, which must be defined before a test builds
// rows that use them. The tests then set the hour directly and either call calculateLightMap,
// whose first argument asks for the static rebuild, or go through refreshLightAndVision, which
// acts on dirty flags. The last test also follows a unit's field of view, since that refresh
// covers sight as well as light.
class LightMapTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        // Lets light pass down through empty cells, so the lamp on an upper level can reach the
        // cells diagonally below it.
        map->empty->floorTransparent = true;
        lamp = &addTestPropType("Lamp", 'L', map->stone);
        lamp->light = std::make_unique<LightSource>(LightSource{100, 4, true});
        grate = &addTestCellType("Grate", 'G', true, map->stone);
        grate->floorTransparent = true;
        shaded = &addTestCellType("Cellar", 's', true, map->stone);
        shaded->shaded = true;
        map->define('L', map->floor, lamp);
        map->define('g', grate, lamp);
        map->define('s', shaded);
    }

    std::unique_ptr<TestBattleMap> map;
    PropData* lamp = nullptr;
    CellData* grate = nullptr;
    CellData* shaded = nullptr;
};

TEST_F(LightMapTest, LightAsATable) {
    struct Check {
        char layer;  ///< 'T' the total, 'S' static, 'F' fire
        Pos3D at;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> layers;
        int hour;
        std::vector<Pos3D> fires;
        std::vector<Check> checks;
    };
    // Lamp cases run at hour 0, when daylight adds nothing. Their values fit 100 * (1 - d² / 16),
    // rounded down: 93.75 gives 93 at distance 1, 43.75 gives 43 at distance 3. A cell one across
    // and one down has d² = 2, hence 87. The fire values fit 255 * (1 - d² / 81): 251 at distance
    // 1, 242 at distance 2. In the clamping case the static grid keeps 255 + 100 = 355, so only
    // the total is limited.
    const Case cases[] = {
        {"noon on open floor", {{"..."}}, 12, {}, {{'T', {1, 0, 0}, 255}}},
        {"five in the morning", {{"..."}}, 5, {}, {{'T', {1, 0, 0}, 50}}},
        {"eleven at night", {{"..."}}, 23, {}, {{'T', {1, 0, 0}, 0}}},
        {"radius 4 and intensity 100 fade with the square of the distance: 75 at 2, nothing at 4",
         {{"....L...."}},
         0,
         {},
         {{'T', {4, 0, 0}, 100},
          {'T', {5, 0, 0}, 93},
          {'T', {6, 0, 0}, 75},
          {'T', {7, 0, 0}, 43},
          {'T', {8, 0, 0}, 0},
          {'T', {2, 0, 0}, 75}}},
        {"a lamp behind a wall lights nothing beyond it, nor the wall",
         {{"..L#..."}},
         0,
         {},
         {{'T', {0, 0, 0}, 75}, {'T', {1, 0, 0}, 93}, {'T', {3, 0, 0}, 0}, {'T', {4, 0, 0}, 0}}},
        {"light going down stops at the floor it stands on, not at open air beside it",
         {{"....."}, {"  L  "}},
         0,
         {},
         {{'T', {2, 0, 0}, 0}, {'T', {1, 0, 0}, 87}, {'T', {3, 0, 1}, 93}}},
        {"a lamp on a grate lights the cell below", {{"....."}, {"  g  "}}, 0, {}, {{'T', {2, 0, 0}, 93}}},
        {"two adjacent fires each light their own side and not through each other",
         {{"........"}},
         0,
         {{3, 0, 0}, {4, 0, 0}},
         {{'F', {1, 0, 0}, 242},
          {'F', {2, 0, 0}, 251},
          {'F', {3, 0, 0}, 255},
          {'F', {4, 0, 0}, 255},
          {'F', {5, 0, 0}, 251},
          {'F', {6, 0, 0}, 242}}},
        {"the total is clamped at 255 where daylight, a lamp and a fire meet",
         {{"..L.."}},
         12,
         {{3, 0, 0}},
         {{'S', {2, 0, 0}, 355}, {'F', {2, 0, 0}, 251}, {'T', {2, 0, 0}, 255}}},
        {"a cellar cell gets daylight only beside an opening",
         {{"#####", "#s#s.", "#####"}},
         12,
         {},
         {{'T', {1, 1, 0}, 0}, {'T', {3, 1, 0}, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->build(c.layers);
        // Fires go on after the build because they are set on the cells of the finished map.
        for (const Pos3D& p : c.fires) TestBattleMap::cellAt(p.x, p.y, p.z).modFireLevel(2);
        game().hourOfDay = c.hour;
        game().calculateLightMap(true, true, true);
        for (const Check& check : c.checks) {
            // Layers are read separately because the clamped total can hide an error in one of
            // them.
            const Matrix3D<int32_t>& grid = check.layer == 'S'   ? game().staticLight
                                            : check.layer == 'F' ? game().fireLight
                                                                 : game().lightMap;
            EXPECT_EQ(grid.at(check.at), check.value) << check.layer << " at " << toString(check.at);
        }
        // A full calculation must leave no flag set, or the next refresh would repeat the work.
        EXPECT_FALSE(game().staticLightDirty || game().entityLightDirty || game().fireLightDirty);
    }
}

TEST_F(LightMapTest, APickedUpItemLeavesTheLitItemsAtTheNextStaticRebuild) {
    map->build({{"......."}});
    ItemData* torchData = item("Torch", ITEM_GE);
    torchData->light = std::make_unique<LightSource>(LightSource{100, 4, true});
    Item& torch = newItem(torchData);
    ASSERT_TRUE(torch.moveToCell(Pos3D(3, 0, 0), ITEM_MOVE_PLACED, -1));
    ASSERT_EQ(game().lightItems.size(), 1u) << "a lit item laid down is listed";
    game().hourOfDay = 0;
    game().calculateLightMap(true, false, false);
    // One cell from the torch gives 93, as with the lamp. Only the static part was asked for, so
    // items on the ground count as static light.
    EXPECT_EQ(game().lightMap.at(4, 0, 0), 93);

    // Switched off on the ground, it is still listed when it is picked up; only the next static
    // rebuild finds it off the ground.
    torch.getLight()->on = false;
    Entity& bearer = newUnit(greyKind);
    WorldTestAccess::place(bearer, Pos3D(3, 0, 0));
    WorldTestAccess::carry(bearer, torch, slot("Pocket"));
    // Lit again before the rebuilds, so the darkness expected at the end comes from the torch
    // being carried and not from its switch.
    torch.getLight()->on = true;
    EXPECT_EQ(game().lightItems.size(), 1u) << "listed until the next static rebuild";
    // A pass without the static part must not prune the list.
    game().calculateLightMap(false, true, false);
    EXPECT_EQ(game().lightItems.size(), 1u);
    game().calculateLightMap(true, false, false);
    EXPECT_TRUE(game().lightItems.empty());
    EXPECT_EQ(game().lightMap.at(4, 0, 0), 0) << "in a pocket it lights nothing";
}

TEST_F(LightMapTest, RefreshWaitsForTheQueueUnlessForcedAndNeedsAFlag) {
    map->build({{"........"}});
    game().hourOfDay = 12;
    game().calculateLightMap(true, true, true);
    const Handle<Faction> side = addFaction(0);
    RaceData* eyes = race("Eyes", 1, 9, 0, {});
    // A range of 10 covers the whole row of eight cells, so cell 7 can only drop out of view for
    // another reason.
    eyes->viewRange = 10;
    eyes->fovShape = 4;
    Entity& unit = newUnit(entity("Watcher", "Watcher", eyes));
    unit.setFacing(2);
    unit.changePos(Pos3D(0, 0, 0), false);
    side->addMember(unit.getHandle(), false);
    EXPECT_TRUE(unit.isInFOV(7, 0, 0));

    // Dusk and dense smoke: both flag their change.
    game().hourOfDay = 23;
    // Assigning the hour sets no flag by itself, so the change has to be announced.
    game().flagStaticLightChanged();
    for (int x = 1; x < 8; ++x) TestBattleMap::cellAt(x, 0, 0).modSmokeLevel(4);
    EXPECT_TRUE(game().sightDirty);
    game().addState(new BattleState);
    game().refreshLightAndVision(false);
    EXPECT_EQ(game().lightMap.at(3, 0, 0), 255) << "nothing while a state is queued";
    EXPECT_TRUE(unit.isInFOV(7, 0, 0));
    // The skipped refresh keeps both flags, so the change is delayed and not lost.
    EXPECT_TRUE(game().staticLightDirty && game().sightDirty);

    // The state is still queued here; forcing overrides the wait.
    game().refreshLightAndVision(true);
    EXPECT_EQ(game().lightMap.at(3, 0, 0), 0);
    EXPECT_FALSE(unit.isInFOV(7, 0, 0)) << "the views follow the smoke";
    EXPECT_FALSE(game().staticLightDirty || game().sightDirty);

    // Smoke thickening from 4 to 15 flags nothing: forced or not, no refresh looks again until a
    // flag is set.
    for (int x = 1; x < 8; ++x) TestBattleMap::cellAt(x, 0, 0).modSmokeLevel(11);
    EXPECT_FALSE(game().sightDirty);
    // With the queue empty, the unforced refresh further down is free to run.
    game().states.clear();
    game().refreshLightAndVision(true);
    EXPECT_TRUE(unit.isInFOV(5, 0, 0)) << "the view from before";
    game().flagSightChanged();
    game().refreshLightAndVision(false);
    EXPECT_FALSE(unit.isInFOV(5, 0, 0));
    // Full smoke shortens the view without closing it: cell 5 is lost while cell 2 stays visible.
    EXPECT_TRUE(unit.isInFOV(2, 0, 0));
    EXPECT_FALSE(game().sightDirty);
}
