// Units on the map: placing and moving a footprint through the cells, what the cells do when a
// unit enters and leaves, and what a unit and a cell answer about each other.

#include <gtest/gtest.h>

#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "unit_records.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"
#include "world_map_fixture.h"

// Checks how cells and units answer about each other when a unit is placed, moves, smashes or asks
// to rise. A test sets up cell and prop types, binds them to characters with map->define, and only
// then calls map->build, whose outer list holds levels and inner list holds rows. Units come from
// unitOfSize or smasher, and itemOfSize supplies the items. Most tests then go through changePos,
// whose second argument is false for a first placement and true when the unit must leave its old
// cells; others question or enter a single cell directly. Log entries and recorded combat messages
// serve as evidence beside the return values.
class UnitsOnCellsTest : public WorldMapTest {
protected:
    /// A unit of a new race `size` cells wide and `height` sub-units tall, every attribute 50.
    Entity& unitOfSize(int size, int height = 9) {
        // The count of races so far keeps names apart and gives every unit its own race and kind,
        // so a test may change one unit's data without touching another's. The placing test's
        // expected log text also relies on it: its first unit is Kind0 and its second Kind1.
        const std::string n = std::to_string(raceCompendium.size());
        return newUnit(entity("Kind" + n, "Kind" + n, race("Race" + n, size, height, 0, {})));
    }

    /// A unit in smashing mode with that strength.
    Entity& smasher(int strength) {
        // Both parts matter: strength is compared with a smash threshold only in smashing mode, as
        // the end of the smashing table shows with a strength of 1000 and no mode.
        Entity& unit = unitOfSize(1);
        WorldTestAccess::setSmashing(unit, true);
        unit.setAttribCurrent(ATTRIB_ST, strength);
        return unit;
    }

    // The size is set on the item's own data record, not on the item, and a new record is made for
    // each call, so sizes do not leak between items.
    Item& itemOfSize(const std::string& tag, int type, int size = 1) {
        ItemData* data = item(tag, type);
        data->size = size;
        return newItem(data);
    }
};

TEST_F(UnitsOnCellsTest, SmashingUnitsAsOneTable) {
    // Rock is an impassable cell type and the crate an impassable prop on ordinary floor, so the
    // same threshold of 30 is tried on both ways a cell can be shut.
    CellData& rock = addTestCellType("Rock", 'R', false, map->stone);
    rock.moveCost = 6;
    rock.smashThreshold = 30;
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    crate.passable = false;
    crate.moveCost = 3;
    crate.smashThreshold = 30;
    map->define('R', &rock);
    map->define('C', map->floor, &crate);
    map->build({{"RC"}});
    Cell& rockCell = TestBattleMap::cellAt(0, 0, 0);
    Cell& crateCell = TestBattleMap::cellAt(1, 0, 0);
    struct Case {
        int strength;
        bool passes;
        int rockCost, crateCost;
    };
    // The threshold is inclusive: 29 is refused, 30 passes. The cost is the normal move cost plus
    // a surcharge that shrinks with strength and fits (180 - ST) / 10, never below 0: ST 40 gives
    // 140 / 10 = 14, so 6 + 14 for the rock. The crate's cell adds the floor's 4 to the crate's 3.
    // At 180 and above nothing is added.
    const Case cases[] = {
        {29, false, 0, 0},
        {30, true, 6 + 15, 4 + 3 + 15},
        {40, true, 6 + 14, 4 + 3 + 14},
        {80, true, 6 + 10, 4 + 3 + 10},
        {180, true, 6, 4 + 3},
        {250, true, 6, 4 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ST " << c.strength);
        const Handle<Entity> unit = smasher(c.strength).getHandle();
        EXPECT_EQ(rockCell.isPassableFor(unit), c.passes);
        EXPECT_EQ(crateCell.isPassableFor(unit), c.passes);
        // A refused unit has no cost to compare, so the zeros in the first row are never read.
        if (!c.passes) continue;
        EXPECT_EQ(rockCell.getMoveCostFor(unit), c.rockCost);
        EXPECT_EQ(crateCell.getMoveCostFor(unit), c.crateCost);
    }
    // Out of smashing mode the strongest unit is refused; a unit that is gone passes as one.
    Entity& strong = unitOfSize(1);
    strong.setAttribCurrent(ATTRIB_ST, 1000);
    EXPECT_FALSE(rockCell.isPassableFor(strong.getHandle()));
    EXPECT_FALSE(crateCell.isPassableFor(Handle<Entity>()));
}

TEST_F(UnitsOnCellsTest, AUnitIsFreeToStayInItsOwnCell) {
    map->build({{"..."}});
    Entity& unit = unitOfSize(1);
    Entity& other = unitOfSize(1);
    unit.changePos(Pos3D(1, 0, 0), false);
    Cell& cell = TestBattleMap::cellAt(1, 0, 0);
    EXPECT_EQ(cell.getEntity(), unit.getHandle());
    EXPECT_TRUE(cell.isFreeFor(unit.getHandle()));
    EXPECT_FALSE(cell.isFreeFor(other.getHandle()));
    // Asked without naming a unit, the cell counts its occupant, although the same occupant was
    // free to stay two checks earlier.
    EXPECT_FALSE(cell.isFreeSpot(false));
    // A blocked path outweighs the exemption for the unit's own cell.
    cell.setPathBlocked();
    EXPECT_FALSE(cell.isFreeFor(unit.getHandle()));
}

TEST_F(UnitsOnCellsTest, DoorCostsAndOccupancyAtTheOrigin) {
    map->door->doorOpenCost = 4;
    map->build({{".....", ".....", "..+..", ".....", "....."}});
    Entity& unit = unitOfSize(1);
    // The step from (1,1) to the door at (2,2) is diagonal and costs three times the door's cost,
    // 3 x 4 = 12; the straight step below costs the plain 4.
    EXPECT_EQ(unit.getOpenDoorCost(Pos3D(1, 1, 0), Pos3D(2, 2, 0)), 12);
    EXPECT_EQ(unit.getOpenDoorCost(Pos3D(2, 1, 0), Pos3D(2, 2, 0)), 4);
    // A bad request is not fatal: it returns 0 and leaves a log entry. Here the points are two
    // cells apart; further down they are neighbours but the target holds no door.
    EXPECT_EQ(unit.getOpenDoorCost(Pos3D(0, 2, 0), Pos3D(2, 2, 0)), 0);
    EXPECT_EQ(lastEntry(), "Expected adjacent points (got (0,2,0) and (2,2,0)) | Entity::getOpenDoorCost()");
    EXPECT_EQ(unit.getOpenDoorCost(Pos3D(1, 1, 0), Pos3D(1, 2, 0)), 0);
    EXPECT_EQ(lastEntry(), "Floor (1,2,0) is not a door | Entity::getOpenDoorCost()");

    unit.changePos(Pos3D(0, 0, 0), false);
    EXPECT_TRUE(unit.isOccupiedAt(Pos3D(0, 0, 0)));  // a one-cell unit counts itself
    Entity& big = unitOfSize(2);
    big.changePos(Pos3D(3, 3, 0), false);
    EXPECT_FALSE(big.isOccupiedAt(Pos3D(3, 3, 0)));  // a larger one does not
    EXPECT_TRUE(big.isOccupiedAt(Pos3D(0, 0, 0)));
    // The larger unit covers x and y from 3 to 4, so this cell is the far corner of its footprint.
    // The last unit to arrive takes over the cell, which is how the larger one then finds a
    // stranger there. The old cell at the origin is emptied.
    unit.changePos(Pos3D(4, 4, 0), true);
    EXPECT_TRUE(big.isOccupiedAt(Pos3D(3, 3, 0)));  // another unit in the footprint
    EXPECT_FALSE(TestBattleMap::cellAt(0, 0, 0).getEntity().get());
}

TEST_F(UnitsOnCellsTest, PlacingAFootprintLevelByLevel) {
    map->build({{"....", "....", "...."}, {"....", "....", "...."}});
    Entity& tall = unitOfSize(2, 12);  // two levels
    tall.changePos(Pos3D(1, 1, 0), false);
    // The comparison depends on order: level first, then x, then y within each x.
    const std::vector<Pos3D> footprint = {Pos3D(1, 1, 0), Pos3D(1, 2, 0), Pos3D(2, 1, 0), Pos3D(2, 2, 0),
                                          Pos3D(1, 1, 1), Pos3D(1, 2, 1), Pos3D(2, 1, 1), Pos3D(2, 2, 1)};
    EXPECT_EQ(tall.getOccupied(), footprint);
    for (const Pos3D& p : footprint) EXPECT_EQ(cellMap.at(p)->getEntity(), tall.getHandle()) << toString(p);

    // Moving onto another unit logs the clash and moves all the same.
    Entity& small = unitOfSize(1);
    small.changePos(Pos3D(0, 0, 0), false);
    tall.changePos(Pos3D(0, 0, 0), true);
    EXPECT_EQ(lastEntry(), "Kind0 (" + std::to_string(tall.getHandle().getRaw()) +
                               ") being moved to (0,0,0), which is already occupied by Kind1 (" +
                               std::to_string(small.getHandle().getRaw()) + ") | Entity::changePos()");
    EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getEntity(), tall.getHandle());
    // This cell belonged to the old footprint, which covered 1 to 2 in x and y, but not to the new
    // one covering 0 to 1, so leaving must have emptied it on the upper level too.
    EXPECT_FALSE(TestBattleMap::cellAt(2, 2, 1).getEntity().get());
    EXPECT_FALSE(tall.sharesLevelWithProp(WorldFactories::createProp(map->door)));  // on no cell
}

// Rock breaks when smashed into; Vent is passable but an obstacle: it breaks when entered from
// below; Hatch is a Vent holding a closed door. All three announce their destruction, as does
// the crate a smashing unit forces its way into.
TEST_F(UnitsOnCellsTest, EnteringOpensDoorsAndBreaksWhatItForces) {
    CellData& rock = addTestCellType("Rock", 'R', false, map->stone);
    rock.smashThreshold = 10;
    CellData& vent = addTestCellType("Vent", 'V', true, map->stone);
    vent.blocksUpperBody = true;
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    crate.passable = false;
    crate.smashThreshold = 10;
    for (CellData* c : {&rock, &vent}) c->announceDestruction = true;
    crate.announceDestruction = true;
    map->define('R', &rock);
    map->define('V', &vent);
    map->define('H', &vent, map->door);
    map->define('C', map->floor, &crate);
    map->build({{"RCV", "..."}, {"VH.", "..."}});
    Entity& unit = smasher(50);
    // Calls the cell's entry directly instead of changePos, so the direction can be chosen freely
    // and the unit leaves nothing behind. Old messages are dropped first, and the text holds each
    // message of this entry in order. A position is added only when it differs from the default,
    // so the expected strings also claim that none was given.
    auto entered = [&](const Pos3D& p, bool fromBelow) {
        hooks.combat.clear();
        TestBattleMap::cellAt(p.x, p.y, p.z).entityEnters(unit.getHandle(), fromBelow);
        std::string out;
        for (const RecordedMessage& m : hooks.combat) {
            out += std::to_string(m.index) + " " + m.t1 + (m.actor1 == &unit ? " by the unit" : "") +
                   (m.pos == Pos3D() ? "" : " at " + toString(m.pos)) + ";";
        }
        return out;
    };
    const std::string smashes = std::to_string(kCombatMsgSmashesThrough) + " ";
    EXPECT_EQ(entered(Pos3D(0, 0, 0), false), smashes + "Rock by the unit;");
    EXPECT_EQ(entered(Pos3D(1, 0, 0), false), smashes + "Crate by the unit;");
    // The same kind of vent that breaks from below is simply walked into from the side.
    EXPECT_EQ(entered(Pos3D(2, 0, 0), false), "");
    EXPECT_EQ(entered(Pos3D(0, 0, 1), true), smashes + "Vent by the unit;");
    // A closed door opens and nothing else happens, even from below.
    EXPECT_EQ(entered(Pos3D(1, 0, 1), true), "");
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 1)->isOpenDoor());
    EXPECT_EQ(TestBattleMap::cellAt(1, 0, 1).getEntity(), unit.getHandle());
}

TEST_F(UnitsOnCellsTest, LeavingAnAutoClosingDoorListsItToClose) {
    map->door->autoClose = true;
    map->build({{".+."}});
    Entity& unit = unitOfSize(1);
    unit.changePos(Pos3D(1, 0, 0), false);
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 0)->isOpenDoor());
    // Leaving only records the door's position for later; the door itself stays open.
    unit.changePos(Pos3D(2, 0, 0), true);
    EXPECT_EQ(battle().openDoors, std::vector<Pos3D>{Pos3D(1, 0, 0)});
    EXPECT_TRUE(TestBattleMap::propAt(1, 0, 0)->isOpenDoor());  // until the end of the turn
    unit.changePos(Pos3D(0, 0, 0), true);
    EXPECT_EQ(battle().openDoors.size(), 1u);  // a plain floor lists nothing
}

TEST_F(UnitsOnCellsTest, TopItemThatIsNoBody) {
    map->build({{"..."}});
    Entity& big = unitOfSize(2);
    Entity& small = unitOfSize(1);
    Item& bigBody = itemOfSize("Big body", ITEM_BO);
    Item& smallBody = itemOfSize("Small body", ITEM_BO);
    Item& rifle = itemOfSize("Rifle", ITEM_WE, 3);
    // The rifle's record is the last one created, so back() reaches it; creating another item
    // before this line would give the rank to the wrong record.
    itemCompendium.back()->stackRank = 1;  // lies under the bodies
    WorldTestAccess::attach(bigBody, big.getHandle());
    WorldTestAccess::attach(smallBody, small.getHandle());
    Cell& a = TestBattleMap::cellAt(0, 0, 0);
    Cell& b = TestBattleMap::cellAt(1, 0, 0);
    Cell& c = TestBattleMap::cellAt(2, 0, 0);
    a.addItem(bigBody.getHandle());
    b.addItem(smallBody.getHandle());
    c.addItem(smallBody.getHandle());
    c.addItem(rifle.getHandle());
    // The first two bodies differ only in the unit they belong to. A body of a two-cell unit is
    // passed over, leaving an empty handle, while that of a one-cell unit is returned when nothing
    // else lies there. In the third cell the rifle is preferred even though the body lies on top.
    EXPECT_EQ(a.getTopNonBodyItem(), Handle<Item>());
    EXPECT_EQ(b.getTopNonBodyItem(), smallBody.getHandle());
    EXPECT_EQ(c.getTopNonBodyItem(), rifle.getHandle());
    EXPECT_EQ(c.getTopItem(), smallBody.getHandle());
    EXPECT_EQ(c.getLargestItemSize(), 3);
    EXPECT_EQ(TestBattleMap::cellAt(0, 0, 0).getLargestItemSize(), 1);
    EXPECT_TRUE(c.showsItems());
}

// A 2 x 2 unit lies as four body items on level 1 over a floor of level 0.
TEST_F(UnitsOnCellsTest, ReviveNeedsFreeCellsUnderTheBodyAndNotOnlyOpenAir) {
    map->build({{"....", "...."}, {"    ", "    "}});
    Entity& big = unitOfSize(2);
    for (const Pos3D& p : {Pos3D(1, 0, 1), Pos3D(1, 1, 1), Pos3D(2, 0, 1), Pos3D(2, 1, 1)}) {
        Item& body = itemOfSize("Body part", ITEM_BO);
        WorldTestAccess::lay(body, p);
        WorldTestAccess::bodyItems(big).push_back(body.getHandle());
    }
    // The cell asked is not under any body part: for a larger unit the answer comes from the cells
    // where its body items lie, x 1 to 2 and y 0 to 1 on level 1.
    EXPECT_FALSE(TestBattleMap::cellAt(0, 0, 0).canRevive(big.getHandle())) << "over open air only";
    // One solid cell of the four is enough to carry the unit, but below a single occupied cell is
    // enough to refuse it.
    TestBattleMap::cellAt(2, 1, 1).changeType(map->floor->id);
    EXPECT_TRUE(TestBattleMap::cellAt(0, 0, 0).canRevive(big.getHandle())) << "over one floor";
    Entity& bystander = unitOfSize(1);
    bystander.changePos(Pos3D(1, 1, 1), false);
    EXPECT_FALSE(TestBattleMap::cellAt(0, 0, 0).canRevive(big.getHandle())) << "one cell taken";

    // A one-cell unit rises where it is asked, on anything but open air.
    Entity& small = unitOfSize(1);
    EXPECT_TRUE(TestBattleMap::cellAt(0, 0, 0).canRevive(small.getHandle()));
    EXPECT_FALSE(TestBattleMap::cellAt(0, 0, 1).canRevive(small.getHandle()));
    EXPECT_FALSE(TestBattleMap::cellAt(1, 1, 1).canRevive(small.getHandle()));
}

TEST_F(UnitsOnCellsTest, FootprintQuestionsAtAPosition) {
    CellData& ledge = addTestCellType("Ledge", 'L', true, map->stone);
    ledge.blocksUpperBody = true;
    map->define('L', &ledge);
    map->build({{"....", "...."}, {"  L ", "    "}});
    Entity& tall = unitOfSize(2, 12);
    // Twelve sub-units need two levels, so starting at level 1 would reach level 2 on a map that
    // has only levels 0 and 1.
    EXPECT_FALSE(tall.isFootprintEmpty(Pos3D(0, 0, 1)));  // the footprint leaves the map
    Entity& flat = unitOfSize(2, 9);
    EXPECT_TRUE(flat.isFootprintEmpty(Pos3D(0, 0, 1)));
    // From x 1 the footprint covers x 1 to 2 and so takes in the ledge at (2,0,1); from x 0 it met
    // open air alone.
    EXPECT_FALSE(flat.isFootprintEmpty(Pos3D(1, 0, 1)));
    EXPECT_FALSE(tall.isBlockedAt(Pos3D(0, 0, 0)));
    EXPECT_TRUE(tall.isBlockedAt(Pos3D(1, 0, 0)));  // the ledge stops its upper body
    // The ledge stops only levels above a unit's lowest. Here it lies on the flat unit's lowest
    // level, so the same cell that blocked the tall unit does not block this one.
    EXPECT_FALSE(flat.isBlockedAt(Pos3D(1, 0, 1)));

    flat.changePos(Pos3D(0, 0, 1), false);
    EXPECT_TRUE(flat.shouldFall(false, false));
    flat.setFlying(true);
    EXPECT_FALSE(flat.shouldFall(false, false));
    // With the first argument true, flying no longer holds the unit up; on solid floor, checked
    // below, it still does not fall.
    EXPECT_TRUE(flat.shouldFall(true, false));
    flat.changePos(Pos3D(0, 0, 0), true);
    EXPECT_FALSE(flat.shouldFall(true, false));
    Handle<Prop> door = WorldFactories::createProp(map->door);
    // The door stands outside the footprint, which covers 0 to 1 in x and y, so only the level is
    // compared.
    door.get()->setPos(3, 1, 0);
    EXPECT_TRUE(flat.sharesLevelWithProp(door));
    door.get()->setPos(3, 1, 1);
    EXPECT_FALSE(flat.sharesLevelWithProp(door));
}

TEST_F(UnitsOnCellsTest, OwnLightFollowsTheSide) {
    struct Case {
        int lightType;
        int kind;
        bool on;
    };
    // NOALIEN goes dark for kind 1 and ONLYX for kind 2, while PERSIST stays lit for kind 1, where
    // NOALIEN would not.
    const Case cases[] = {
        {ENTITY_LIGHT_NONE, 0, false}, {ENTITY_LIGHT_NOALIEN, 0, true}, {ENTITY_LIGHT_NOALIEN, 1, false},
        {ENTITY_LIGHT_ONLYX, 0, true}, {ENTITY_LIGHT_ONLYX, 2, false},  {ENTITY_LIGHT_PERSIST, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light type " << c.lightType << ", kind " << c.kind);
        Entity& unit = unitOfSize(1);
        const_cast<EntityData*>(unit.getData())->lightType = c.lightType;
        EXPECT_FALSE(unit.updateLightState());  // no light of its own
        WorldTestAccess::light(unit) = std::make_unique<LightSource>(LightSource{100, 5, !c.on});
        unit.setFaction(addFaction(c.kind));
        // The result is no success flag: it is true in the cases where the light ends off and
        // false where it ends on, as it also is for a unit with no light.
        EXPECT_EQ(unit.updateLightState(), !c.on);
        EXPECT_EQ(unit.getLight()->on, c.on);
    }
}

TEST_F(UnitsOnCellsTest, StepsSoundOnWhatTheUnitStandsIn) {
    SoundData* concrete = hooks.addSound("concrete");
    SoundData* carpet = hooks.addSound("carpet");
    SoundData* wood = hooks.addSound("wood");
    MaterialData& timber = addTestMaterial("Timber");
    timber.footstepSound = wood;
    map->stone->footstepSound = concrete;
    PropData& rug = addTestPropType("Rug", 'r', &timber);
    rug.footstep = carpet;
    PropData& crate = addTestPropType("Crate", 'c', &timber);
    PropData& mat = addTestPropType("Mat", 'm', &timber);
    mat.silent = true;
    map->define('r', map->floor, &rug);
    map->define('c', map->floor, &crate);
    map->define('m', map->floor, &mat);
    map->define('/', map->floor, map->door, true);
    map->build({{".rcm/"}});
    // By x: plain floor gives the sound of its material; the rug's own sound comes before its
    // material's; the crate has none and falls back on its timber; the silent mat gives nothing,
    // not even the floor's sound; the open door leaves the answer to the cell.
    const SoundData* expected[] = {concrete, carpet, wood, nullptr, concrete};
    Entity& unit = unitOfSize(1);
    for (int x = 0; x < 5; ++x) {
        unit.changePos(Pos3D(x, 0, 0), x > 0);
        EXPECT_EQ(unit.getStepSound(), expected[x]) << x;
    }
    // Changed after the map was built and the unit placed, yet it takes effect, since the sound is
    // worked out from the type's data at each call.
    map->floor->silent = true;
    EXPECT_EQ(unit.getStepSound(), nullptr);  // beside an open door the cell speaks
}

TEST_F(UnitsOnCellsTest, OnlyAStraightClimbOrAnUpperLevelBreaksAnObstacle) {
    CellData& vent = addTestCellType("Vent", 'V', true, map->stone);
    vent.blocksUpperBody = vent.announceDestruction = true;
    map->define('V', &vent);
    map->build({{"...", "..."}, {"VVV", "..."}});
    // Looks at the first message alone, and clears earlier ones so that a move made between two
    // checks cannot be mistaken for this one.
    auto brokenBy = [&](Entity& unit, const Pos3D& to, bool leaveOld) {
        hooks.combat.clear();
        unit.changePos(to, leaveOld);
        // What broke may leave the unit without a floor: a fall's message can follow.
        return !hooks.combat.empty() && hooks.combat[0].index == kCombatMsgSmashesThrough &&
               hooks.combat[0].actor1 == &unit;
    };
    Entity& climber = unitOfSize(1);
    climber.changePos(Pos3D(0, 1, 0), false);
    EXPECT_FALSE(brokenBy(climber, Pos3D(0, 0, 1), true)) << "diagonally up";
    // Brings the climber down under the second vent, so the next move changes only the level. Each
    // check has a vent of its own, as a broken one could not answer again.
    climber.changePos(Pos3D(1, 0, 0), true);
    EXPECT_TRUE(brokenBy(climber, Pos3D(1, 0, 1), true)) << "straight up";
    Entity& tall = unitOfSize(1, 12);
    // The unit stays on level 0 and climbs nothing; its second level enters the vent at (2,0,1),
    // and that alone breaks it, even on a first placement.
    EXPECT_TRUE(brokenBy(tall, Pos3D(2, 0, 0), false)) << "with its upper level";
}
