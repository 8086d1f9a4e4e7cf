// Terrain cells: type changes, the prop slot, tints and side-view looks, prop placement, the
// support links recorded when the map is built.

#include <gtest/gtest.h>

#include "data/race_data.h"
#include "world_map_fixture.h"

class CellTest : public WorldMapTest {};

TEST_F(CellTest, ChangeTypeKeepsSmokeAndPutsFireOutOnlyForOpenAir) {
    auto race = std::make_unique<RaceData>();
    race->tag = "Human";
    raceCompendium.push_back(std::move(race));
    map->build({{"..."}});
    Cell& cell = TestBattleMap::cellAt(2, 0, 0);
    cell.setName("Ramp");
    cell.setBlood(raceCompendium[0].get());
    cell.modSmokeLevel(5);
    cell.modFireLevel(3);  // a fire that starts clears the smoke: set it again
    cell.modSmokeLevel(5);

    cell.changeType(map->wall->id);
    EXPECT_EQ(cell.getName(), "Wall");
    EXPECT_EQ(cell.getBlood(), nullptr);
    EXPECT_EQ(cell.getSmokeLevel(), 5);
    EXPECT_EQ(cell.getFireLevel(), 3);
    EXPECT_FALSE(cell.isPassable());
    EXPECT_FALSE(cell.isTransparent());
    EXPECT_EQ(cell.getAscii(), '#');
    EXPECT_EQ(score(69), 1);
    EXPECT_EQ(mapBattle().orientedCells, std::vector<Pos3D>{Pos3D(2, 0, 0)});

    battle().fireLightDirty = false;
    cell.changeType(map->empty->id);
    EXPECT_EQ(cell.getFireLevel(), 0);
    EXPECT_TRUE(battle().fireLightDirty);
    EXPECT_EQ(cell.getSmokeLevel(), 5);
    EXPECT_EQ(score(69), 2);

    cell.changeType(-1);
    EXPECT_TRUE(cell.isEmpty());
    EXPECT_EQ(score(69), 2);
    EXPECT_EQ(lastEntry(), "No cell type -1 for the cell at (2,0,0) | Cell::changeType()");
}

TEST_F(CellTest, SetPropOnACellThatHoldsOneIsFatal) {
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    map->build({{"+"}});
    Handle<Prop> second = WorldFactories::createProp(&crate);
    Cell& cell = TestBattleMap::cellAt(0, 0, 0);
    EXPECT_EQ(fatalOf([&] { cell.setProp(second); }),
              "Cannot add Prop \"Crate\" to \"Floor\", which already has \"Door\" | Cell::setProp()");
    EXPECT_EQ(cell.getProp().get()->getData(), map->door);

    cell.removeProp();
    EXPECT_EQ(cell.getProp(), Handle<Prop>());
    EXPECT_TRUE(cell.isTransparent());
    EXPECT_EQ(propManager.getFreeSlots().size(), 1u);  // the door is gone from its manager
    cell.setProp(second);
    EXPECT_EQ(cell.getProp(), second);
}

TEST_F(CellTest, FireAndSmokeTintFollowTheFlicker) {
    Cell cell(map->floor);
    hooks.noise = 0.0f;
    EXPECT_EQ(cell.getColor(), XColor(0, 0, 0));
    cell.modSmokeLevel(4);
    hooks.noise = 1.0f;
    EXPECT_EQ(cell.getColor(), colorPalette[215] * 0.17f);
    cell.modFireLevel(1);  // fire wins over smoke (and clears it)
    hooks.noise = 0.0f;
    EXPECT_EQ(cell.getColor(), colorPalette[5] * 0.15f);
    cell.modFireLevel(9);
    hooks.noise = 1.0f;
    EXPECT_EQ(cell.getColor(), colorPalette[5]);  // 0.15 + 0.9 = 1.05, cut to 1
    hooks.noise = -1.0f;                          // the noise's size counts, not its sign
    EXPECT_EQ(cell.getColor(), colorPalette[5]);
}

TEST_F(CellTest, SideViewShowsAVisiblePropElseBloodElseTheType) {
    auto race = std::make_unique<RaceData>();
    race->color = XColor(90, 0, 0);
    raceCompendium.push_back(std::move(race));
    PropData& grate = addTestPropType("Grate", 'g', map->stone);
    grate.invisible = true;
    map->floor->color = XColor(1, 2, 3);
    map->door->color = XColor(4, 5, 6);
    map->define('g', map->floor, &grate);
    map->build({{"+g."}});
    for (int x = 0; x < 3; ++x) TestBattleMap::cellAt(x, 0, 0).setBlood(raceCompendium[0].get());
    EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getViewAscii(), '+');
    EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getViewColor(), XColor(4, 5, 6));
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 0).getViewAscii(), '.');
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 0).getViewColor(), XColor(90, 0, 0));
    TestBattleMap::cellAt(2, 0, 0).setBlood(nullptr);
    EXPECT_EQ(TestBattleMap::cellAt(2, 0, 0).getViewColor(), XColor(1, 2, 3));
    EXPECT_FALSE(TestBattleMap::cellAt(1, 0, 0).hasVisibleProp());
}

TEST_F(CellTest, WhereAPropMayBePlaced) {
    PropData& chair = addTestPropType("Chair", 'h', map->stone);
    PropData& fitting = addTestPropType("Fitting", 'f', map->stone);
    fitting.invisible = true;
    fitting.passable = false;
    CellData& ladder = addTestCellType("Ladder", 'H', true, map->stone);
    ladder.zMove = ZMOVE_VERT;
    map->define('H', &ladder);
    map->build({{".+#H"}});
    struct Case {
        int x;
        const PropData* type;
        bool placeable;
    };
    const Case cases[] = {
        {0, &chair, true},   {1, &chair, false}, {2, &chair, false},
        {2, &fitting, true}, {3, &chair, false}, {0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " " << (c.type ? c.type->tag : "none"));
        EXPECT_EQ(TestBattleMap::cellAt(c.x, 0, 0).canPlace(c.type), c.placeable);
        if (!c.type) continue;
        Handle<Prop> h = WorldFactories::createProp(c.type);
        EXPECT_EQ(TestBattleMap::cellAt(c.x, 0, 0).canTakeProp(h), c.placeable);
    }
}

TEST_F(CellTest, AmbientSoundsLeaveByTheirSource) {
    Cell cell(map->floor);
    const SoundData* hum = hooks.addSound("hum");
    Handle<Prop> a = WorldFactories::createProp(map->door), b = WorldFactories::createProp(map->door);
    for (Handle<Prop> source : {a, b, a})
        cell.addAmbientSound(std::make_unique<AmbientSoundEntry>(AmbientSoundEntry{source, hum, 30}));
    cell.removeAmbientSound(a);
    ASSERT_EQ(cell.getAmbientSounds().size(), 2u);
    EXPECT_EQ(cell.getAmbientSounds()[0]->source, b);
    EXPECT_EQ(cell.getAmbientSounds()[1]->source, a);
    cell.removeAmbientSound(Handle<Prop>());
    EXPECT_EQ(cell.getAmbientSounds().size(), 2u);
}

// Level 0 is a ring of walls around a floor; level 1 is floor with open air in the middle and a
// lamp on its north edge; a table stands on the floor below.
//   A wall holds up its sideways neighbours, the cell above and that cell's sideways
//   neighbours; a floor holds up its sideways neighbours; open air is never linked.
TEST_F(CellTest, LinkCountsAfterTheTwoPassesMatchHandCounts) {
    PropData& table = addTestPropType("Table", 'T', map->stone);
    table.verticalSupport = 2;
    table.sideSupport = 1;
    PropData& lamp = addTestPropType("Lamp", 'L', map->stone);
    map->define('T', map->floor, &table);
    map->define('L', map->floor, &lamp);
    map->build({{"###", "#T#", "###"}, {".L.", ". .", "..."}});
    TestBattleMap::linkSupport();
    EXPECT_EQ(TestBattleMap::dumpLevel(0), "###\n#T#\n###\n");
    EXPECT_EQ(TestBattleMap::dumpLevel(1), ".L.\n. .\n...\n");

    struct Case {
        Pos3D pos;
        std::vector<int32_t> links;
        int linked;
        bool fromBelow;
    };
    const Case cells[] = {
        // A corner wall: held by its two wall neighbours; it holds its two sideways walls, the
        // floor above and the two floors beside the cell above (the third lies off the map).
        {Pos3D(0, 0, 0), {1, 2, 4, 6, 7}, 2, false},
        // The middle floor of level 0: held by the four walls around it.
        {Pos3D(1, 1, 0), {0, 1, 2, 3}, 4, false},
        // Level 1, north edge: its floor neighbours, the wall below, two walls diagonally below.
        {Pos3D(1, 0, 1), {1, 3}, 5, true},
        {Pos3D(0, 0, 1), {1, 2}, 5, true},
        // Open air records and counts nothing.
        {Pos3D(1, 1, 1), {}, 0, false},
    };
    for (const Case& c : cells) {
        SCOPED_TRACE(toString(c.pos));
        const Cell& cell = *cellMap.at(c.pos);
        EXPECT_EQ(cell.getLinks(), c.links);
        EXPECT_EQ(cell.getLinkedCount(), c.linked);
        EXPECT_EQ(cell.isLinkedFromBelow(), c.fromBelow);
    }
    // The table holds the lamp diagonally above it; nothing holds the table.
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 0)->getLinks(), std::vector<int32_t>{5});
    EXPECT_EQ(TestBattleMap::propAt(1, 1, 0)->getLinkedCount(), 0);
    EXPECT_EQ(TestBattleMap::propAt(1, 0, 1)->getLinkedCount(), 1);
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 1)->isLinkedFromBelow());

    // A supporter that lets go is no longer counted; the recorded count stays.
    Cell& wallBelow = TestBattleMap::cellAt(1, 0, 0);
    EXPECT_TRUE(wallBelow.hasLinkTo(4));
    wallBelow.removeLink(4);
    EXPECT_FALSE(wallBelow.hasLinkTo(4));
    bool fromBelow = false;
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 1).countLinks(fromBelow), 4);
    EXPECT_TRUE(fromBelow);  // the diagonal walls still hold it
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 1).getLinkedCount(), 5);
}
