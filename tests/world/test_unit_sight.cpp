// A unit's field of view, its counting into the faction's sight, its change of side, and the
// battle's area marks, display line, forgetting and proximity list.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/entity_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "support/battle_map.h"
#include "unit_records.h"
#include "world/ai/entity_ai.h"
#include "world/factions/faction.h"

using ::testing::ElementsAre;

class UnitSightTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        // Open air lets sight through its floor.
        map->empty->floorTransparent = true;
    }

    /// A unit kind seeing `range` cells with a cone of the shape; one level tall unless said.
    static EntityData* viewer(int range, int shape, int size = 1, int standing = 9, int kneeling = 0) {
        const std::string n = std::to_string(raceCompendium.size());
        RaceData* r = race("Eye" + n, size, standing, kneeling, {});
        r->viewRange = range;
        r->fovShape = shape;
        return entity("Viewer" + n, "Viewer" + n, r);
    }

    /// A unit of the kind with its origin at the position, facing that way, joined quietly to the
    /// side when one is given; its view not yet computed.
    static Entity& placed(EntityData* kind, const Pos3D& at, int facing, Handle<Faction> side = {}) {
        Entity& unit = newUnit(kind);
        unit.setFacing(facing);
        unit.changePos(at, false);
        if (side.notNull()) side->addMember(unit.getHandle(), true);
        return unit;
    }

    /// One level of what the unit sees: 'v' in view, '.' not.
    static std::string viewText(const Entity& unit, int z) {
        std::string out;
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            if (y) out += '\n';
            for (int x = 0; x < cellMap.getSizeX(); ++x) out += unit.isInFOV(x, y, z) ? 'v' : '.';
        }
        return out;
    }

    /// The cells of one level of a grid that hold the value, as text ('x').
    static std::string cellsHolding(const Matrix3D<int32_t>& grid, int z, int value) {
        std::string out;
        for (int y = 0; y < grid.getSizeY(); ++y) {
            if (y) out += '\n';
            for (int x = 0; x < grid.getSizeX(); ++x) out += grid.at(x, y, z) == value ? 'x' : '.';
        }
        return out;
    }

    std::unique_ptr<TestBattleMap> map;
};

TEST_F(UnitSightTest, FieldOfViewAsATable) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> layers;
        int range, shape, size;
        Pos3D origin;
        int facing;
        std::string view;
    };
    const std::vector<std::string> open9x5(5, ".........");
    const Case cases[] = {
        {"a \"45\" unit facing east sees nothing west of it or through its north-east and south-east "
         "neighbours, but its own cell and the cell in front",
         {open9x5},
         10,
         0,
         1,
         Pos3D(1, 2, 0),
         2,
         ".....vvvv\n"
         "...vvvvvv\n"
         ".vvvvvvvv\n"
         "...vvvvvv\n"
         ".....vvvv"},
        {"a wide unit keeps its own cells in the columns its cone shuts",
         {open9x5},
         3,
         0,
         2,
         Pos3D(4, 2, 0),
         0,
         "....v....\n"
         "....vv...\n"
         "....vv...\n"
         "....vv...\n"
         "........."},
        {"a ray ends on the first opaque cell, which is seen",
         {{"...#....."}},
         10,
         4,
         1,
         Pos3D(0, 0, 0),
         2,
         "vvvv....."},
        {"at the map's edge the cone still follows the offsets from the eye: facing off the map it "
         "sees only its own cell",
         {open9x5},
         10,
         1,
         1,
         Pos3D(0, 2, 0),
         6,
         ".........\n"
         ".........\n"
         "v........\n"
         ".........\n"
         "........."},
        {"a blind unit sees its own cell and the cells in front",
         {open9x5},
         0,
         4,
         1,
         Pos3D(4, 2, 0),
         1,
         ".........\n"
         "....vv...\n"
         "....vv...\n"
         ".........\n"
         "........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->build(c.layers);
        Entity& unit = placed(viewer(c.range, c.shape, c.size), c.origin, c.facing);
        EXPECT_FALSE(unit.updateFOV(false, false));
        EXPECT_EQ(viewText(unit, 0), c.view);
    }
}

TEST_F(UnitSightTest, AFloorThatStopsSightHidesTheCellBeyondIt) {
    // Above the unit a floor of the usual kind (it stops sight); beside it open air.
    map->build({{"...."}, {".   "}});
    Entity& unit = placed(viewer(6, 4), Pos3D(0, 0, 0), 2);
    unit.updateFOV(false, false);
    EXPECT_FALSE(unit.isInFOV(0, 0, 1)) << "straight up through a solid floor";
    EXPECT_TRUE(unit.isInFOV(2, 0, 1)) << "up through open air";
    EXPECT_TRUE(unit.isInFOV(3, 0, 0));
}

TEST_F(UnitSightTest, DenseSmokeCostsOneAndAThirdOfItsLevelACell) {
    map->build({{"............"}});
    Entity& unit = placed(viewer(10, 4), Pos3D(0, 0, 0), 2);
    unit.updateFOV(false, false);
    // Range 10 gives a budget of 9 cells: the eye and eight more are stamped before it runs out.
    EXPECT_EQ(viewText(unit, 0), "vvvvvvvvvv..");
    for (int x = 0; x < 12; ++x) TestBattleMap::cellAt(x, 0, 0).modSmokeLevel(9);
    unit.updateFOV(true, false);
    // 9 - 4 at the eye, 5 - 4 in the next cell, and the third is stamped as the budget falls below 0.
    EXPECT_EQ(viewText(unit, 0), "vvv.........");
    TestBattleMap::cellAt(1, 0, 0).modSmokeLevel(-7);  // 2: thin smoke costs nothing
    unit.updateFOV(true, false);
    EXPECT_EQ(viewText(unit, 0), "vvvv........");
}

TEST_F(UnitSightTest, ALowPropHidesOnlyFromEyesNotAboveIt) {
    PropData& bush = addTestPropType("Bush", 'b', map->stone);
    bush.viewAttenuation = 4;
    bush.height = 4;
    map->define('b', map->floor, &bush);
    map->build({{"..b......."}});
    // Standing eyes at 8 of 9 look over the bush; kneeling at 3 they look into it.
    Entity& unit = placed(viewer(10, 4, 1, 8, 3), Pos3D(0, 0, 0), 2);
    unit.updateFOV(false, false);
    EXPECT_EQ(viewText(unit, 0), "vvvvvvvvvv");
    WorldTestAccess::setKneeling(unit, true);
    unit.updateFOV(true, false);
    // 8 and 7 left after the eye and the next cell; at the bush 6 - 4 x 1.01 truncates to 1,
    // enough for one more cell and the one where the budget runs out.
    EXPECT_EQ(viewText(unit, 0), "vvvvv.....");
    TestBattleMap::propAt(2, 0, 0)->setOpenLook();  // no door: the prop still weakens the ray
    unit.updateFOV(true, false);
    EXPECT_EQ(viewText(unit, 0), "vvvvv.....");
}

TEST_F(UnitSightTest, ViewCountsFollowTheMembersViews) {
    map->build({std::vector<std::string>(4, "........")});
    const Handle<Faction> side = addFaction(0);
    EntityData* kind = viewer(2, 4);
    Entity& a = placed(kind, Pos3D(1, 1, 0), 2, side);
    Entity& b = placed(kind, Pos3D(2, 2, 0), 2, side);
    a.updateFOV(false, false);
    b.updateFOV(false, false);
    const Matrix3D<int32_t>& counts = side->getViewCounts();
    EXPECT_EQ(counts.at(2, 1, 0), 2) << "both see the cell";
    EXPECT_EQ(counts.at(0, 0, 0), 1);
    b.changePos(Pos3D(6, 2, 0), true);
    b.updateFOV(true, false);
    EXPECT_EQ(counts.at(2, 1, 0), 1) << "one of them moved away";
    EXPECT_TRUE(side->wasSeenAt(2, 1, 0));
    EXPECT_EQ(counts.at(0, 0, 0), 1);
    EXPECT_EQ(counts.at(7, 2, 0), 1);
    // Seen again from where it stands: the view is kept, the counts stay.
    b.updateFOV(true, false);
    EXPECT_EQ(counts.at(7, 2, 0), 1);
    EXPECT_EQ(counts.at(2, 1, 0), 1);
}

TEST_F(UnitSightTest, KeptViewsAreRecountedWhereTheyWereNotCounted) {
    map->build({std::vector<std::string>(4, "........")});
    const Handle<Faction> first = addFaction(0);
    Entity& unit = placed(viewer(2, 4), Pos3D(1, 1, 0), 2, first);
    unit.updateFOV(false, false);
    EXPECT_EQ(first->getViewCounts().at(2, 1, 0), 1);
    // A unit knows its view is counted: asked to count it again, it counts it once.
    unit.updateFOV(false, false);
    EXPECT_EQ(first->getViewCounts().at(2, 1, 0), 1);
    unit.uncountView();
    unit.uncountView();
    EXPECT_EQ(first->getViewCounts().at(2, 1, 0), 0);
    // The kept view is counted again where it was taken off.
    unit.updateFOV(true, false);
    EXPECT_EQ(first->getViewCounts().at(2, 1, 0), 1);
}

// The stamps restarted at 1 without clearing the grid: cells stamped 1 by the first
// computations read as in view again and were counted into the faction's sight.
TEST_F(UnitSightTest, RestartedStampsDoNotRevealTheFirstViews) {
    map->build({std::vector<std::string>(3, "..........")});
    const Handle<Faction> side = addFaction(0);
    Entity& unit = placed(viewer(2, 4), Pos3D(1, 1, 0), 2, side);
    unit.updateFOV(false, false);
    const Matrix3D<int32_t>& counts = side->getViewCounts();
    unit.clearVision(side->getViewCounts());
    // Marks of stamp 1 as the first computations left them, one of them in the box the unit will
    // count from (8, 1) but out of its view there; then the last stamp before the restart.
    WorldTestAccess::fov(unit).at(6, 0, 0) = 1;
    WorldTestAccess::fov(unit).at(0, 0, 0) = 1;
    WorldTestAccess::fovStamp(unit) = 100000;
    unit.changePos(Pos3D(8, 1, 0), true);
    unit.updateFOV(false, false);
    EXPECT_EQ(unit.getFOVStamp(), 1);
    EXPECT_FALSE(unit.isInFOV(0, 0, 0));
    EXPECT_FALSE(unit.isInFOV(6, 0, 0));
    EXPECT_TRUE(unit.isInFOV(9, 0, 0));
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(counts.at(x, y, 0), unit.isInFOV(x, y, 0) ? 1 : 0) << x << "," << y;
}

// A new unit takes the view grid of a unit gone: left as it was, the gone unit's marks would
// count as the new unit's view of the same stamp.
TEST_F(UnitSightTest, ANewUnitSeesNothingOfTheViewOfTheUnitWhoseGridItTook) {
    map->build({std::vector<std::string>(3, "..........")});
    const Handle<Faction> side = addFaction(0);
    EntityData* kind = viewer(3, 4);
    Entity& gone = placed(kind, Pos3D(1, 1, 0), 2, side);
    gone.updateFOV(false, false);
    ASSERT_TRUE(gone.isInFOV(0, 0, 0));
    const int32_t goneStamp = gone.getFOVStamp();
    gone.uncountView();
    side->removeMember(gone.getHandle());
    entityManager.remove(gone.getHandle(), true);
    Entity::reserveViews(2);

    // Two units on the far side: the first takes the gone unit's grid, the second a ready one.
    for (const Pos3D& at : {Pos3D(8, 1, 0), Pos3D(9, 2, 0)}) {
        Entity& unit = placed(kind, at, 2, side);
        EXPECT_FALSE(unit.isInFOV(0, 0, 0));
        unit.updateFOV(false, false);
        ASSERT_EQ(unit.getFOVStamp(), goneStamp);
        EXPECT_FALSE(unit.isInFOV(0, 0, 0)) << toString(at);
        EXPECT_FALSE(unit.isInFOV(1, 1, 0)) << toString(at);
        EXPECT_TRUE(unit.isInFOV(9, 0, 0)) << toString(at);
    }
    const Matrix3D<int32_t>& counts = side->getViewCounts();
    EXPECT_EQ(counts.at(0, 0, 0), 0);
    EXPECT_EQ(counts.at(9, 1, 0), 2);
}

TEST_F(UnitSightTest, ChangingSideMovesTheViewTheLightAndTheAI) {
    map->build({std::vector<std::string>(4, "........")});
    const Handle<Faction> player = addFaction(0);
    const Handle<Faction> aliens = addFaction(1, true);
    const Handle<Faction> police = addFaction(10, true);
    battle().alliances.create(3, 3, 2);
    EntityData* kind = viewer(2, 4);
    kind->lightType = ENTITY_LIGHT_NOALIEN;
    kind->light = std::make_unique<LightSource>(LightSource{50, 3, false});
    Entity& unit = placed(kind, Pos3D(1, 1, 0), 2);
    player->addMember(unit.getHandle(), false);
    EXPECT_TRUE(unit.getLight()->on);
    EXPECT_EQ(player->getViewCounts().at(2, 1, 0), 1);

    battle().entityLightDirty = false;
    unit.changeFaction(aliens, 6);
    EXPECT_FALSE(unit.getLight()->on) << "a NOALIEN light goes off among the aliens";
    EXPECT_TRUE(battle().entityLightDirty);
    EXPECT_EQ(player->getViewCounts().at(2, 1, 0), 0);
    EXPECT_EQ(aliens->getViewCounts().at(2, 1, 0), 1);
    EXPECT_THAT(aliens->getMembers(), ElementsAre(unit.getHandle()));
    EXPECT_TRUE(player->getMembers().empty());
    ASSERT_TRUE(unit.hasAI()) << "a computer side builds an AI";
    const EntityAI* first = unit.getAI();

    unit.changeFaction(police, 6);
    EXPECT_EQ(unit.getAI(), first) << "aiType 6 keeps the AI it has";
    unit.changeFaction(aliens, 2);
    ASSERT_TRUE(unit.hasAI());
    EXPECT_EQ(unit.getAI()->getType(), 2) << "aiType 2 builds a new one";

    unit.changeFaction(player, 6);
    EXPECT_TRUE(unit.getLight()->on) << "and on again at home";
    EXPECT_FALSE(unit.hasAI());
    EXPECT_EQ(player->getViewCounts().at(2, 1, 0), 1);
    EXPECT_EQ(aliens->getViewCounts().at(2, 1, 0), 0);
    EXPECT_EQ(police->getViewCounts().at(2, 1, 0), 0);
}

TEST_F(UnitSightTest, ChangingSideWithoutASideOrToItsOwnIsFatal) {
    map->build({{"...."}});
    const Handle<Faction> player = addFaction(0);
    Entity& loner = placed(viewer(2, 4), Pos3D(0, 0, 0), 2);
    EXPECT_EQ(
        fatalOf([&] { loner.changeFaction(player, 6); }),
        loner.getName() + " is not a member of any Faction yet, cannot change (0) | Entity::changeFaction()");
    player->addMember(loner.getHandle(), true);
    EXPECT_EQ(fatalOf([&] { loner.changeFaction(player, 6); }),
              loner.getName() + " is already a member of faction (0) | Entity::changeFaction()");
}

TEST_F(UnitSightTest, AreaMarksAsATable) {
    // A room of radius 2 around (3, 3) with walls at distance 3, and open floor beyond them.
    map->build({{"#########", "#.......#", "#.#####.#", "#.#...#.#", "#.#...#.#", "#.#####.#", "#.......#",
                 "#########"},
                {"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#",
                 "#########"}});
    battle().areaMarks.create(9, 8, 2);
    battle().areaMarks.clear();
    struct Case {
        const char* name;
        int x, y, z, radius, vertical, type;
        const char* level0;
        const char* level1;
    };
    const Case cases[] = {
        {"radius 0 marks the centre alone, whatever the type", 3, 3, 0, 0, 3, 2,
         ".........\n.........\n.........\n...x.....\n.........\n.........\n.........\n.........",
         ".........\n.........\n.........\n.........\n.........\n.........\n.........\n........."},
        {"type 0 marks the room and the inner faces of its walls, nothing behind them", 4, 3, 0, 3, 0, 0,
         ".........\n.........\n...xxx...\n..xxxxx..\n..xxxxx..\n..xxxxx..\n.........\n.........",
         ".........\n.........\n.........\n.........\n.........\n.........\n.........\n........."},
        {"type 1 marks through the walls", 4, 3, 0, 3, 0, 1,
         "....x....\n..xxxxx..\n..xxxxx..\n.xxxxxxx.\n..xxxxx..\n..xxxxx..\n....x....\n.........",
         ".........\n.........\n.........\n.........\n.........\n.........\n.........\n........."},
        {"type 2 marks the box, and a vertical radius of 1 the level above too", 4, 3, 0, 1, 1, 2,
         ".........\n.........\n...xxx...\n...xxx...\n...xxx...\n.........\n.........\n.........",
         ".........\n.........\n...xxx...\n...xxx...\n...xxx...\n.........\n.........\n........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle().markArea(c.x, c.y, c.z, c.radius, c.vertical, c.type);
        const int stamp = battle().areaMarkStamp;
        EXPECT_EQ(cellsHolding(battle().areaMarks, 0, stamp), c.level0);
        EXPECT_EQ(cellsHolding(battle().areaMarks, 1, stamp), c.level1);
    }
}

TEST_F(UnitSightTest, TheMarkAfterTenThousandClearsTheGrid) {
    map->build({{"....."}});
    battle().areaMarks.create(5, 1, 1);
    battle().areaMarks.clear();
    battle().markArea(4, 0, 0, 0, 0, 2);
    EXPECT_EQ(battle().areaMarks.at(4, 0, 0), 1);
    battle().areaMarkStamp = 9999;
    battle().markArea(0, 0, 0, 0, 0, 2);
    EXPECT_EQ(battle().areaMarkStamp, 10000);
    battle().markArea(2, 0, 0, 0, 0, 2);
    EXPECT_EQ(battle().areaMarkStamp, 1);
    EXPECT_EQ(battle().areaMarks.at(0, 0, 0), 0) << "the earlier marks are gone";
    EXPECT_EQ(battle().areaMarks.at(4, 0, 0), 0) << "even one that held stamp 1";
    EXPECT_EQ(battle().areaMarks.at(2, 0, 0), 1);
}

TEST_F(UnitSightTest, DisplayLinesBothEndsIncluded) {
    struct Case {
        Pos3D from, to;
        std::vector<Pos3D> cells;
    };
    const Case cases[] = {
        {Pos3D(2, 2, 1), Pos3D(2, 2, 1), {Pos3D(2, 2, 1)}},
        {Pos3D(0, 0, 0), Pos3D(4, 2, 0), {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {4, 2, 0}}},
        // y and z tie: y drives.
        {Pos3D(0, 0, 0), Pos3D(1, 2, 2), {{0, 0, 0}, {1, 1, 1}, {1, 2, 2}}},
        {Pos3D(3, 0, 0), Pos3D(2, 1, 3), {{3, 0, 0}, {3, 0, 1}, {2, 1, 2}, {2, 1, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Pos3D> out;
        battle().getLine3D(c.from.x, c.from.y, c.from.z, c.to.x, c.to.y, c.to.z, &out);
        EXPECT_EQ(out, c.cells) << toString(c.from) << " to " << toString(c.to);
    }
}

TEST_F(UnitSightTest, ForgettingAUnitListedTwiceRemovesItOnce) {
    map->build({{"...."}});
    const Handle<Faction> side = addFaction(0);
    Entity& unit = placed(viewer(2, 4), Pos3D(0, 0, 0), 2);
    Entity& other = placed(viewer(2, 4), Pos3D(3, 0, 0), 2);
    side->spotEntityInCell(TestBattleMap::cellAt(0, 0, 0));
    const Handle<Entity> h = unit.getHandle(), o = other.getHandle();
    battle().pendingTriggerers = {h, o, h};
    battle().triggerers = {h, h};
    battle().reactors = {o, h, h};
    battle().forgetEntity(h);
    EXPECT_FALSE(side->hasSpotted(h));
    EXPECT_THAT(battle().pendingTriggerers, ElementsAre(o, h));
    EXPECT_THAT(battle().triggerers, ElementsAre(h));
    EXPECT_THAT(battle().reactors, ElementsAre(o, h));
}

TEST_F(UnitSightTest, ProximityItemsPickedUpGoneOrSpentLeaveTheList) {
    map->build({{"...."}});
    Entity& mover = placed(viewer(2, 4), Pos3D(0, 0, 0), 2);
    EXPECT_FALSE(battle().checkProximityItems(mover.getHandle())) << "an empty list";
    ItemData* mine = item("Mine", ITEM_GR);
    Item& armed = newItem(mine);
    WorldTestAccess::lay(armed, Pos3D(3, 0, 0));  // out of the mover's reach
    Item& pickedUp = newItem(mine);
    WorldTestAccess::carry(mover, pickedUp, slot("Hand", SLOT_MANIPULABLE_PRIMARY));
    Item& spent = newItem(mine);
    WorldTestAccess::lay(spent, Pos3D(2, 0, 0));
    WorldTestAccess::setCount(spent, -1);
    Item& gone = newItem(mine);
    const Handle<Item> goneHandle = gone.getHandle();
    itemManager.remove(goneHandle, true);
    battle().proximityItems = {pickedUp.getHandle(), armed.getHandle(), goneHandle, spent.getHandle()};
    EXPECT_TRUE(battle().checkProximityItems(mover.getHandle()));
    EXPECT_THAT(battle().proximityItems, ElementsAre(armed.getHandle()));
    EXPECT_FALSE(battle().checkProximityItems(mover.getHandle()));
}
