/*
 * Builds units from small hand-made race, entity and item records and checks what they answer
 * about themselves: height, footprint, sight, inventory, armour, glyph, colour, light and step
 * sound. A unit is constructed first and then placed, turned, dressed or made to kneel, partly
 * through WorldTestAccess, because the answers depend on that later state. Several tests change a
 * race or armour record after the unit exists and ask again, so they also rely on the unit reading
 * those records live. Tests that need a battle or a hook install the global themselves before
 * asking.
 */
#include "unit_records.h"

class EntityQueryTest : public UnitTest {
protected:
    // Wraps the race in a new entity record, then builds, places and turns one unit. The origin is
    // the low corner of the footprint, so a size 2 unit at (3,5) covers x 3 to 4 and y 5 to 6.
    // Facings count clockwise in eighths: 1 is north-east, 2 east, 5 south-west and 7 north-west,
    // with y growing to the south.
    Entity& placed(const RaceData* r, const Pos3D& origin, int facing = 0) {
        Entity& unit = newUnit(entity("K", "Unit", r));
        WorldTestAccess::place(unit, origin);
        unit.setFacing(facing);
        return unit;
    }
};

TEST_F(EntityQueryTest, HeightsInLevelsAndRemainders) {
    // A level is nine units high and a started level counts as a whole one: 19 = 2 * 9 + 1 gives
    // three levels and remainder 1. A height that divides evenly leaves remainder 0, and the top
    // level then reports 0, not 9.
    const struct {
        int height, levels, remainder, top;
    } cases[] = {{18, 2, 0, 0}, {19, 3, 1, 1}, {9, 1, 0, 0}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        Entity& unit = placed(race("R", 1, c.height, 0, {}), Pos3D(2, 2, 0));
        EXPECT_EQ(unit.getHeightCells(), c.levels) << c.height;
        EXPECT_EQ(unit.getHeightRemainder(), c.remainder) << c.height;
        EXPECT_EQ(unit.getTopLevel(), c.levels - 1);
        EXPECT_EQ(unit.getHeightOnLevel(unit.getTopLevel()), c.top) << c.height;
        // With a single level, level 0 is itself the top and holds the remainder checked above, so
        // a full 9 can only be expected below a higher level.
        if (c.levels > 1) {
            EXPECT_EQ(unit.getHeightOnLevel(0), 9);
        }
        EXPECT_EQ(unit.isSingleLevel(), c.levels == 1);
        EXPECT_EQ(unit.getEyeOffset(), Pos3D(4, 4, c.remainder));
    }
    // The fourth argument is the kneeling height. Standing at 17 the unit needs two levels;
    // kneeling at 8 it fits in one, so the level count follows the posture and not the race alone.
    Entity& kneeler = placed(race("R", 1, 17, 8, {}), Pos3D(0, 0, 0));
    EXPECT_EQ(kneeler.getHeightCells(), 2);
    WorldTestAccess::setKneeling(kneeler, true);
    EXPECT_EQ(kneeler.getHeight(), 8);
    EXPECT_EQ(kneeler.getHeightCells(), 1);
}

TEST_F(EntityQueryTest, CellsInFrontOfATwoByTwoUnit) {
    RaceData* big = race("Big", 2, 18, 0, {});
    // Seven columns give x 0 to 6, so a size 2 unit at x 5 already touches the east edge.
    cellMap.resize(7, 10, 3);
    // The lists are compared element by element, so their order is part of the contract. A
    // diagonal facing gives the north or south side first, then the east or west side, then the
    // corner column, each from the lower level up. Cells off the map are left out: at (5,5) facing
    // north-east, the east side and the corner would lie at x 7, and only the north side remains.
    const struct {
        Pos3D origin;
        int facing;
        std::vector<Pos3D> cells;
        const char* what;
    } cases[] = {
        {Pos3D(3, 5, 0), 2, {{5, 5, 0}, {5, 6, 0}, {5, 5, 1}, {5, 6, 1}}, "east, on both levels"},
        {Pos3D(3, 5, 0),
         1,
         {{3, 4, 0},
          {4, 4, 0},
          {3, 4, 1},
          {4, 4, 1},  // north
          {5, 5, 0},
          {5, 6, 0},
          {5, 5, 1},
          {5, 6, 1},  // east
          {5, 4, 0},
          {5, 4, 1}},  // the corner
         "north-east"},
        {Pos3D(5, 5, 0), 1, {{5, 4, 0}, {6, 4, 0}, {5, 4, 1}, {6, 4, 1}}, "north-east at the east edge"},
        {Pos3D(0, 0, 0), 7, {}, "north-west in the corner"},
        {Pos3D(3, 5, 0),
         5,
         {{3, 7, 0},
          {4, 7, 0},
          {3, 7, 1},
          {4, 7, 1},  // south
          {2, 5, 0},
          {2, 6, 0},
          {2, 5, 1},
          {2, 6, 1},  // west
          {2, 7, 0},
          {2, 7, 1}},  // the corner
         "south-west"},
    };
    for (const auto& c : cases) {
        Entity& unit = placed(big, c.origin, c.facing);
        // The seed entry lies off the map, so no case can return it. If the call cleared the list,
        // the erase below would drop a real cell and the comparison would fail.
        std::vector<Pos3D> front = {Pos3D(9, 9, 9)};
        unit.getCellsInFront(front);
        front.erase(front.begin());  // the list is appended to, not cleared
        EXPECT_EQ(front, c.cells) << c.what;
    }
}

// Each coordinate of the point is clamped to the unit's own range. For the unit covering x 5 to 6,
// y 5 to 6 on level 1, the point (9,2,4) becomes (6,5,1).
TEST_F(EntityQueryTest, ClosestFootprintCell) {
    Entity& big = placed(race("Big", 2, 9, 0, {}), Pos3D(5, 5, 1));
    EXPECT_EQ(big.getClosestCellTo(Pos3D(9, 2, 4)), Pos3D(6, 5, 1));
    EXPECT_EQ(big.getClosestCellTo(Pos3D(5, 6, 0)), Pos3D(5, 6, 1)) << "in a column, at or below the top";
    EXPECT_EQ(big.getClosestCellTo(Pos3D(6, 6, 3)), Pos3D(6, 6, 1));
    Entity& tall = placed(race("Tall", 2, 27, 0, {}), Pos3D(1, 1, 0));
    EXPECT_EQ(tall.getClosestCellTo(Pos3D(2, 2, 5)), Pos3D(2, 2, 2)) << "above the top: the top";
    EXPECT_EQ(tall.getClosestCellTo(Pos3D(8, 0, 0)), Pos3D(2, 1, 0)) << "outside: the point's level";
    Entity& small = placed(race("Small", 1, 9, 0, {}), Pos3D(3, 3, 0));
    EXPECT_EQ(small.getClosestCellTo(Pos3D(9, 9, 2)), Pos3D(3, 3, 0));
    // The two neighbour tests differ in height. A point may be one level off: (7,6,2) is one
    // column and one level from (6,6,1). The stricter isAdjacentTo accepts the diagonal (4,7) on
    // level 1 but refuses it on level 2.
    EXPECT_TRUE(big.isAdjacentToPoint(Pos3D(7, 6, 2)));
    EXPECT_FALSE(big.isAdjacentToPoint(Pos3D(8, 6, 1)));
    EXPECT_TRUE(big.isAdjacentTo(Pos3D(4, 7, 1)));
    EXPECT_FALSE(big.isAdjacentTo(Pos3D(4, 7, 2)));
}

// Beside a unit the level used to be max(first, top / 2): points beside the upper levels of a
// tall unit were no neighbours, so melee and reaction melee against them failed.
TEST_F(EntityQueryTest, ClosestCellBesideATallUnitIsOnThePointsLevel) {
    // Four levels tall, from level 1 to level 4; the point is just east of its column.
    Entity& tower = placed(race("Tower", 1, 36, 0, {}), Pos3D(2, 2, 1));
    // The top is a level of the map, not a count from the unit's feet: 36 / 9 = 4 levels starting
    // at level 1 end at level 4.
    ASSERT_EQ(tower.getTopLevel(), 4);
    const struct {
        int z;        ///< the point's level
        int closest;  ///< the level of the nearest footprint cell
    } rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {7, 4}};
    for (const auto& row : rows) {
        const Pos3D point(3, 2, row.z);
        EXPECT_EQ(tower.getClosestCellTo(point), Pos3D(2, 2, row.closest)) << "z " << row.z;
        // Levels 0 and 5 are each one step from the nearest cell and still count as adjacent;
        // level 7 is three steps above the top and does not.
        EXPECT_EQ(tower.isAdjacentToPoint(point), row.z >= 0 && row.z <= 5) << "z " << row.z;
    }
}

TEST_F(EntityQueryTest, CentresAndLevelOverlap) {
    // Size 3 and height 27 make a cube of three cells a side, so the centre is the origin plus one
    // on each axis. Passing a base asks for the centre as if the unit stood there: (4,4,1) gives
    // (5,5,2). The base centre stays on the lowest level.
    Entity& tall = placed(race("Tall", 3, 27, 0, {}), Pos3D(1, 1, 0));
    Pos3D centre;
    tall.getCenter(centre);
    EXPECT_EQ(centre, Pos3D(2, 2, 1));
    const Pos3D base(4, 4, 1);
    tall.getCenter(centre, &base);
    EXPECT_EQ(centre, Pos3D(5, 5, 2));
    EXPECT_EQ(tall.getBaseCenter(), Pos3D(2, 2, 0));
    std::vector<Pos3D> lowest;
    tall.getOccupiedOnLevel(lowest);
    EXPECT_EQ(lowest.size(), 9u);

    // The tall unit fills levels 0 to 2, so level 2 is shared and level 3 is just above it.
    // Columns play no part, as (5,5) lies outside its footprint. A null handle shares a level with
    // nobody.
    Entity& upstairs = placed(race("Small", 1, 9, 0, {}), Pos3D(5, 5, 2));
    Entity& cellar = placed(race("Small", 1, 9, 0, {}), Pos3D(5, 5, 3));
    EXPECT_TRUE(upstairs.sharesLevelWith(tall.getHandle()));
    EXPECT_TRUE(tall.sharesLevelWith(upstairs.getHandle()));
    EXPECT_FALSE(cellar.sharesLevelWith(tall.getHandle()));
    EXPECT_FALSE(tall.sharesLevelWith(Handle<Entity>()));
}

TEST_F(EntityQueryTest, FitsInMap) {
    // The argument is a trial origin, not where the unit stands. The last cell is (7,7,1), so the
    // size 2 unit of two levels fits no further than (6,6,0), while the small one may use the last
    // cell itself.
    cellMap.resize(8, 8, 2);
    Entity& small = placed(race("Small", 1, 9, 0, {}), Pos3D(0, 0, 0));
    Entity& big = placed(race("Big", 2, 18, 0, {}), Pos3D(0, 0, 0));
    EXPECT_TRUE(small.fitsInMap(Pos3D(7, 7, 1)));
    EXPECT_FALSE(small.fitsInMap(Pos3D(8, 7, 1)));
    EXPECT_TRUE(big.fitsInMap(Pos3D(6, 6, 0)));
    EXPECT_FALSE(big.fitsInMap(Pos3D(7, 6, 0)));
    EXPECT_FALSE(big.fitsInMap(Pos3D(6, 6, 1))) << "two levels tall";
}

TEST_F(EntityQueryTest, StaminaCostByExponent) {
    EntityData* kind = entity("K", "Unit", race("R", 1, 9, 0, {}));
    // The cost is the time units halved once per exponent step and rounded down: 5 at exponent 1
    // costs 2, and 7 at exponent 2 costs 7 / 4 = 1.
    const struct { int exponent, tu, stamina; } cases[] = {{1, 10, 5}, {1, 5, 2}, {0, 10, 10}, {2, 7, 1}};
    for (const auto& c : cases) {
        kind->staminaExponent = c.exponent;
        EXPECT_EQ(newUnit(kind).getStaminaCost(c.tu), c.stamina) << c.exponent << " " << c.tu;
    }
}

TEST_F(EntityQueryTest, SlotAndHeldItemLookups) {
    Biped b = biped();
    Entity& unit = newUnit(entity("K", "Trooper", b.race));
    Item& rifle = newItem(item("Rifle", ITEM_WE, -1, 0));
    ItemData* grenadeData = item("Grenade", ITEM_GR);
    grenadeData->size = 2;
    Item& first = newItem(grenadeData);
    Item& second = newItem(grenadeData);
    WorldTestAccess::carry(unit, rifle, b.rightHand);
    WorldTestAccess::carry(unit, first, b.belt);
    WorldTestAccess::carry(unit, second, b.belt);

    EXPECT_EQ(unit.getHeldItem(SLOT_MANIPULABLE_PRIMARY), rifle.getHandle());
    EXPECT_TRUE(unit.getHeldItem(SLOT_MANIPULABLE_SECONDARY).isNull());
    EXPECT_EQ(unit.findSlotByName("Belt"), b.belt);
    EXPECT_EQ(unit.findSlotByName("Ground"), nullptr);
    EXPECT_EQ(unit.getManipulableSlot(SLOT_MANIPULABLE_SECONDARY), b.leftHand);
    // The rifle occupies the right hand, so the left is the free one. The belt counts as taken
    // once it holds an item, which leaves the pack.
    EXPECT_EQ(unit.getFreeSlotOfType(SLOT_USE_H), b.leftHand);
    EXPECT_EQ(unit.countFreeSlotsOfType(SLOT_USE_N), 1) << "the pack";
    EXPECT_EQ(unit.getItemInSlot(b.belt), first.getHandle());
    EXPECT_EQ(unit.countItemsInSlot(b.belt), 2);
    // The load adds up item sizes, not items: two grenades of size 2 make 4.
    EXPECT_EQ(unit.getSlotLoad(b.belt), 4);
    // The inventory lists empty slots too, and its order does not follow the order of carrying:
    // the rifle went in first, yet the belt leads.
    EXPECT_EQ(unit.getInventory(),
              (std::vector<const InvSlotData*>{b.belt, b.pack, b.rightHand, b.leftHand}));
}

// Both percentages divided by a base that may be 0: armour whose five base values are all 0,
// and an attribute whose maximum is 0.
TEST_F(EntityQueryTest, PercentagesOfNothingAreZero) {
    EntityData* kind = entity("K", "Unit", race("R", 1, 9, 0, {}));
    Entity& bare = newUnit(kind);
    EXPECT_EQ(bare.getArmorPercent(), 0);
    bare.setAttribMax(ATTRIB_EN, 0);
    EXPECT_EQ(bare.getAttribPercent(ATTRIB_EN), 0);

    // The five values add up to 13. Losing the first 4 leaves 9, and 9 * 100 / 13 rounds down to
    // 69.
    kind->naturalArmor = {4, 3, 3, 2, 1};
    Entity& hide = newUnit(kind);
    EXPECT_EQ(hide.getArmorPercent(), 100);
    hide.getArmorValues()[0] = 0;
    EXPECT_EQ(hide.getArmorPercent(), 69);
    hide.setAttribCurrent(ATTRIB_TU, 25);
    EXPECT_EQ(hide.getAttribPercent(ATTRIB_TU), 50);
    // An attribute without a current and maximum pair has no percentage, so asking for one is
    // reported as a fatal error instead of returning 0.
    EXPECT_EQ(fatalOf([&] { hide.getAttribPercent(ATTRIB_ST); }),
              "called for attribType with no cur/max pair | Entity::getAttribPercent()");
}

TEST_F(EntityQueryTest, WornArmourGivesValuesNameViewAndShape) {
    Biped b = biped();
    b.race->viewRange = 20;
    b.race->fovShape = FOV_SHAPE_135;
    Entity& unit = newUnit(entity("K", "Trooper", b.race));
    ItemData* helmetData = item("Helmet", ITEM_AR);
    ArmorData* helmet = armour(helmetData, {6, 0, 0, 0, 0});
    helmet->viewRangeModValue = 1.5f;
    helmet->viewRangeModOperator = 2;
    helmet->fovShape = FOV_SHAPE_45;
    Item& worn = newItem(helmetData);
    EXPECT_EQ(unit.getViewRange(), 20);
    EXPECT_EQ(unit.getFOVShape(), FOV_SHAPE_135);
    WorldTestAccess::wear(unit, worn);
    EXPECT_EQ(unit.getArmorName(), "Helmet");
    EXPECT_EQ(unit.getBaseArmorValue(0), 6);
    // While armour is worn, the unit's armour values are those of the worn item, so writing
    // through the unit changes the item. With 3 of the base 6 left, the percentage is 50.
    unit.getArmorValues()[0] = 3;
    EXPECT_EQ(worn.getArmorState()->armorValues[0], 3);
    EXPECT_EQ(unit.getArmorPercent(), 50);
    EXPECT_EQ(unit.getFOVShape(), FOV_SHAPE_45);
    std::vector<int> asked;
    // The hook records its arguments and gives a fixed answer, which shows that the race's range
    // 20 is passed with the helmet's operator and amount, bounded by 1 and 100. The amount is
    // multiplied by ten to keep 1.5 exact in a list of ints.
    battleHooks.modStat = [&](int value, int op, float amount, int lower, int upper) {
        asked = {value, op, static_cast<int>(amount * 10), lower, upper};
        return 30;
    };
    EXPECT_EQ(unit.getViewRange(), 30);
    EXPECT_EQ(asked, (std::vector<int>{20, 2, 15, 1, 100}));
}

TEST_F(EntityQueryTest, SightNeedsViewAndLight) {
    BattleScape battle;
    battleScape = &battle;
    battle.lightMap.resize(10, 10, 3);
    battle.lightMap.fill(100);
    RaceData* owl = race("Owl", 1, 9, 0, {});
    Entity& viewer = placed(owl, Pos3D(1, 1, 0));
    Entity& target = placed(race("Prey", 1, 9, 0, {}), Pos3D(4, 4, 0));
    owl->minLightToSee = 120;
    EXPECT_FALSE(viewer.canSee(target.getHandle())) << "not in view";
    // A cell is in view when its grid entry equals the unit's current stamp, so writing the stamp
    // makes the target visible without casting a view.
    WorldTestAccess::fov(viewer).at(4, 4, 0) = viewer.getFOVStamp();
    EXPECT_TRUE(viewer.isPosInFOV(Pos3D(4, 4, 0)));
    EXPECT_FALSE(viewer.canSee(target.getHandle())) << "too dark";
    owl->minLightToSee = 80;
    EXPECT_TRUE(viewer.canSee(target.getHandle()));
    owl->minLightToSee = 300;
    // The threshold of 300 is above the brightest value used here, so only the exception for light
    // 255 can make this true.
    battle.lightMap.at(4, 4, 0) = 255;
    EXPECT_TRUE(viewer.canSee(target.getHandle())) << "full light is seen by anyone";
    // The battle is a local of this test, so the global pointer must not outlive it.
    battleScape = nullptr;
}

TEST_F(EntityQueryTest, GlyphsBySizeFacingKneelingAndArmour) {
    Entity& small = placed(race("Small", 1, 9, 6, {}), Pos3D(1, 1, 0), 3);
    // Kneeling adds 8 and worn armour adds 16, independently of each other: 161 + 8 + 16 = 185,
    // and standing up again gives 177.
    EXPECT_EQ(small.getGlyphAt(Pos2D(1, 1)), 161);
    WorldTestAccess::setKneeling(small, true);
    EXPECT_EQ(small.getGlyphAt(Pos2D(1, 1)), 169);
    ItemData* vest = item("Vest", ITEM_AR);
    armour(vest, {1, 1, 1, 1, 1});
    WorldTestAccess::wear(small, newItem(vest));
    EXPECT_EQ(small.getGlyphAt(Pos2D(1, 1)), 185);
    WorldTestAccess::setKneeling(small, false);
    EXPECT_EQ(small.getGlyphAt(Pos2D(1, 1)), 177);

    // For a size 2 unit, one cell east adds 8 and one cell south adds 16 to the glyph of the
    // origin, 192.
    Entity& pair = placed(race("Pair", 2, 9, 0, {}), Pos3D(4, 4, 0), 2);
    EXPECT_EQ(pair.getGlyphAt(Pos2D(4, 4)), 192);
    EXPECT_EQ(pair.getGlyphAt(Pos2D(4, 5)), 208);
    EXPECT_EQ(pair.getGlyphAt(Pos2D(5, 4)), 200);
    EXPECT_EQ(pair.getGlyphAt(Pos2D(5, 5)), 216);

    Entity& trio = placed(race("Trio", 3, 9, 0, {}), Pos3D(2, 2, 0), 1);
    // The first index is the column. The glyph is 230 + dx + 3 * dy, except in the middle, where
    // 234 would follow but 223 is drawn.
    const int expected[3][3] = {{230, 233, 236}, {231, 223, 237}, {232, 235, 238}};
    for (int dx = 0; dx < 3; ++dx)
        for (int dy = 0; dy < 3; ++dy) EXPECT_EQ(trio.getGlyphAt(Pos2D(2 + dx, 2 + dy)), expected[dx][dy]);
}

TEST_F(EntityQueryTest, BurningUnitsFlickerTowardsRed) {
    buildNamedColors();
    EntityData* kind = entity("K", "Unit", race("R", 1, 9, 0, {}));
    kind->color = XColor(0, 100, 200);
    Entity& unit = newUnit(kind);
    WorldTestAccess::place(unit, Pos3D(3, 4, 0));
    EXPECT_EQ(unit.getColor(), XColor(0, 100, 200));
    Pos2D sampled;
    // A constant noise makes the blend predictable, and keeping the argument shows that the
    // flicker is sampled at the unit's own column.
    battleHooks.flickerNoise = [&](const Pos2D& column) {
        sampled = column;
        return -1.0f;
    };
    WorldTestAccess::setFireLevel(unit, 5);
    EXPECT_EQ(unit.getColor(), colorLerp(XColor(0, 100, 200), colorPalette[5], 0.65f));
    EXPECT_EQ(sampled, Pos2D(3, 4));
    // At this fire level the blend has reached the palette colour entirely, even with the noise at
    // -1.
    WorldTestAccess::setFireLevel(unit, 12);
    EXPECT_EQ(unit.getColor(), colorPalette[5]);
}

TEST_F(EntityQueryTest, CarriedLightsByPlace) {
    Biped b = biped();
    Entity& unit = newUnit(entity("K", "Trooper", b.race));
    EXPECT_FALSE(unit.hasLight());
    ItemData* torchData = item("Torch", ITEM_GE);
    torchData->light = std::make_unique<LightSource>(LightSource{50, 3, true});
    Item& onBelt = newItem(torchData);
    WorldTestAccess::carry(unit, onBelt, b.belt);
    EXPECT_FALSE(unit.hasLight()) << "only the primary hand's item counts";
    Item& inHand = newItem(torchData);
    WorldTestAccess::carry(unit, inHand, b.rightHand);
    EXPECT_TRUE(unit.hasLight());
    inHand.getLight()->on = false;
    EXPECT_FALSE(unit.hasLight());
    // The torch in hand is still switched off, so only the worn vest's own light can turn the
    // answer back to true.
    ItemData* lampVest = item("LampVest", ITEM_AR);
    armour(lampVest, {0, 0, 0, 0, 0})->light = std::make_unique<LightSource>(LightSource{10, 2, true});
    WorldTestAccess::wear(unit, newItem(lampVest));
    EXPECT_TRUE(unit.hasLight());
}

TEST_F(EntityQueryTest, StepSoundOfArmourThenRace) {
    // Two distinct aligned addresses stand for sounds; the test compares the pointers and needs no
    // sound data behind them.
    alignas(8) static char storage[2][8];
    SoundData* boots = reinterpret_cast<SoundData*>(storage[0]);
    SoundData* paws = reinterpret_cast<SoundData*>(storage[1]);
    Biped b = biped();
    Entity& unit = newUnit(entity("K", "Trooper", b.race));
    EXPECT_EQ(unit.getStepSound(), nullptr);
    b.race->footstep = paws;
    EXPECT_EQ(unit.getStepSound(), paws);
    ItemData* bootsItem = item("Boots", ITEM_AR);
    ArmorData* armourRecord = armour(bootsItem, {0, 0, 0, 0, 0});
    armourRecord->footstep = boots;
    WorldTestAccess::wear(unit, newItem(bootsItem));
    EXPECT_EQ(unit.getStepSound(), boots);
    // Silent armour suppresses the race's sound as well: the paws are still set on the race, yet
    // nothing is returned.
    armourRecord->silent = true;
    EXPECT_EQ(unit.getStepSound(), nullptr);
}
