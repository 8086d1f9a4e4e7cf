/*
 * Covers what lies and stands in a battle map's cells: the order of items in a cell, and doors
 * that open and close as a group. A door spreads along the straight lines through the cell it was
 * asked at and up the columns above them, while units and large items can hold it open. Each test
 * defines its map characters, builds the map from them, acts on one cell and compares whole
 * levels, drawn by doors(), with text. Sounds, combat messages and log entries are recorded on the
 * way, so a refused action can be shown to have had no side effect.
 */
#include <string>
#include <vector>

#include "item_places_fixture.h"
#include "world/message_ids.h"

class DoorsGroundTest : public PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        map->door->doorOpenSound = hooks.addSound("open");
        map->door->doorCloseSound = hooks.addSound("close");
        // A door leaf above another, in open air; and doors placed open.
        map->define('|', map->empty, map->door);
        map->define('o', map->floor, map->door, true);
        // The open leaf over an empty cell lets a test stack open doors on upper levels.
        map->define('i', map->empty, map->door, true);
    }
    /// One level's door cells: '+' closed, 'o' open, '.' anything else.
    static std::string doors(int z) {
        std::string out;
        for (int y = 0; y < cellMap.getSizeY(); ++y) {
            for (int x = 0; x < cellMap.getSizeX(); ++x) {
                const Cell& c = *cellMap.at(x, y, z);
                // Rows run along x and end in a line break, so a string such as "oo.\n" is one
                // full row of the level.
                out += c.hasClosedDoor() ? '+' : c.hasOpenDoor() ? 'o' : '.';
            }
            out += '\n';
        }
        return out;
    }
    // Each tag is the sound's name, the cell it played at and its group, such as "open (0,0,0)
    // 17". Comparing the whole list also proves that no second sound was played.
    std::vector<std::string> soundTags() const {
        std::vector<std::string> tags;
        for (const RecordedSound& s : hooks.sounds)
            tags.push_back(*reinterpret_cast<const std::string*>(s.sound) + " " + toString(s.pos) + " " +
                           std::to_string(s.group));
        return tags;
    }
    // Makes an item whose place in a cell's list depends on its rank first and its weight second.
    // The tag becomes the data name that the tests read back.
    Item& ranked(int order, int weight, const std::string& tag) {
        ItemData* data = item(tag, ITEM_GE, 0, weight);
        data->stackRank = order;
        return newItem(data);
    }
};

TEST_F(DoorsGroundTest, ItemsLieInTheOrderTheySortIn) {
    map->build({{"..."}});
    Cell& cell = TestBattleMap::cellAt(0, 0, 0);
    auto names = [&] {
        std::string out;
        for (Handle<Item> h : cell.getItems()) out += h->getDataName() + " ";
        return out;
    };
    Item& three = ranked(3, 0, "three");
    Item& one = ranked(1, 0, "one");
    Item& two = ranked(2, 0, "two");
    // The items are placed as 3, 1, 2, so neither the order of arrival nor its reverse would give
    // the expected list.
    for (Item* i : {&three, &one, &two}) ASSERT_TRUE(i->moveToCell(Pos3D(0, 0, 0), ITEM_MOVE_PLACED, -1));
    EXPECT_EQ(names(), "one two three ");
    // The top item is the front of the list, the one with the lowest rank.
    EXPECT_EQ(cell.getTopItem(), one.getHandle());
    ASSERT_TRUE(ranked(2, 0, "second-two").moveToCell(Pos3D(0, 0, 0), ITEM_MOVE_PLACED, -1));
    EXPECT_EQ(names(), "one second-two two three ") << "a tie goes in front";
    // Weight decides only between equal ranks: this item passes both twos but stays behind "one",
    // which is lighter and has a lower rank.
    ASSERT_TRUE(ranked(2, 5, "heavy-two").moveToCell(Pos3D(0, 0, 0), ITEM_MOVE_PLACED, -1));
    EXPECT_EQ(names(), "one heavy-two second-two two three ") << "the heavier first among equal orders";
    two.removeFromPlay();
    EXPECT_EQ(names(), "one heavy-two second-two three ") << "the others keep their order";

    EXPECT_EQ(fatalOf([&] { cell.addItem(Handle<Item>()); }), "Item does not exist (null) | Cell::addItem()");
    EXPECT_EQ(fatalOf([&] { cell.removeItem(Handle<Item>()); }),
              "Item does not exist (null) | Cell::removeItem()");
    // The stray exists and lies in a cell, just not in this one, so the failure comes from the
    // search and not from a null handle.
    Item& elsewhere = ranked(0, 0, "stray");
    ASSERT_TRUE(elsewhere.moveToCell(Pos3D(2, 0, 0), ITEM_MOVE_PLACED, -1));
    EXPECT_EQ(fatalOf([&] { cell.removeItem(elsewhere.getHandle()); }),
              "Cannot find item (stray) | Cell::removeItem()");
}

TEST_F(DoorsGroundTest, AnLShapedDoorOpensAlongTheStraightLinesThroughItsStart) {
    const std::vector<std::vector<std::string>> layers = {{"+++.", "+...", "+..."}, {"|   ", "    ", "    "}};
    map->build(layers);
    TestBattleMap::cellAt(0, 0, 0).openDoor();
    EXPECT_EQ(doors(0), "ooo.\no...\no...\n") << "from the corner, both legs";
    EXPECT_EQ(doors(1), "o...\n....\n....\n") << "and the leaf above it";
    // Five door cells and a leaf opened, yet there is one sound, at the cell the call was made on.
    EXPECT_EQ(soundTags(), std::vector<std::string>{"open (0,0,0) 17"});

    // Building again closes the doors, so the second opening starts from the same layout.
    map->build(layers);
    TestBattleMap::cellAt(2, 0, 0).openDoor();
    // The line along x from (2,0,0) reaches the corner. The other leg is on no straight line
    // through the start, and the corner does not pass the opening on to it.
    EXPECT_EQ(doors(0), "ooo.\n+...\n+...\n") << "from the end of a leg, that leg only";
    EXPECT_EQ(doors(1), "o...\n....\n....\n") << "the run brings the corner's column";

    hooks.sounds.clear();
    TestBattleMap::cellAt(1, 0, 0).openDoor();
    EXPECT_EQ(lastEntry(), "Door at (1,0,0) already open | Cell::openDoor()");
    TestBattleMap::cellAt(3, 0, 0).openDoor();
    EXPECT_EQ(lastEntry(), "No door at (3,0,0) | Cell::openDoor()");
    // This cell is still closed because the opening from the end of the other leg never reached
    // it.
    TestBattleMap::cellAt(0, 1, 0).closeDoor();
    EXPECT_EQ(lastEntry(), "Door at (0,1,0) already closed | Cell::closeDoor()");
    EXPECT_TRUE(hooks.sounds.empty());
    EXPECT_EQ(doors(0), "ooo.\n+...\n+...\n");
}

// Asked of a prop that is no door, opening would give it the open look (see-through, open) and
// open the door beside it; it is refused like an empty cell, and nothing changes.
TEST_F(DoorsGroundTest, APropThatIsNoDoorIsNeitherOpenedNorClosed) {
    PropData& crate = addTestPropType("Crate", 'c', map->stone);
    // Opaque, and with an open character of its own, the crate would betray a wrong opening
    // through isTransparent() or getAscii().
    crate.transparent = false;
    crate.openAscii = '/';
    map->define('c', map->floor, &crate);
    map->build({{"c+.."}});
    Prop& prop = *TestBattleMap::propAt(0, 0, 0);
    const bool openBefore = prop.isOpen();
    // Opening and closing are both tried, and each has to log its own method name and leave the
    // crate and the door alone.
    for (bool open : {true, false}) {
        Cell& cell = TestBattleMap::cellAt(0, 0, 0);
        open ? cell.openDoor() : cell.closeDoor();
        EXPECT_EQ(lastEntry(),
                  std::string("No door at (0,0,0) | Cell::") + (open ? "openDoor()" : "closeDoor()"));
        EXPECT_EQ(prop.isOpen(), openBefore);
        EXPECT_FALSE(prop.isTransparent());
        EXPECT_EQ(prop.getAscii(), 'c');
        EXPECT_EQ(doors(0), ".+..\n") << "the door beside it stays as it was";
        EXPECT_TRUE(hooks.sounds.empty());
    }
}

TEST_F(DoorsGroundTest, ALargeItemAnywhereInARowKeepsTheWholeDoorOpen) {
    map->build({{"ooo."}});
    Item& rifle = newItem(item("Rifle", ITEM_WE, -1));
    // The size is set on the newest entry of the compendium, so this has to follow the item() call
    // directly.
    itemCompendium.back()->size = 2;
    ASSERT_TRUE(rifle.moveToCell(Pos3D(2, 0, 0), ITEM_MOVE_DROPPED, -1));
    // The rifle lies two cells from the one asked to close. The whole row must be checked before
    // any door moves, or the nearer doors would shut.
    TestBattleMap::cellAt(0, 0, 0).closeDoor();
    EXPECT_EQ(doors(0), "ooo.\n");
    EXPECT_TRUE(hooks.sounds.empty());

    // A small item lets it close, with one sound where it was closed.
    rifle.removeFromPlay();
    Item& knife = newItem(item("Knife", ITEM_GE));
    itemCompendium.back()->size = 1;
    ASSERT_TRUE(knife.moveToCell(Pos3D(2, 0, 0), ITEM_MOVE_DROPPED, -1));
    TestBattleMap::cellAt(0, 0, 0).closeDoor();
    EXPECT_EQ(doors(0), "+++.\n");
    EXPECT_EQ(soundTags(), std::vector<std::string>{"close (0,0,0) 17"});
}

TEST_F(DoorsGroundTest, AUnitTwoLevelsUpEndsOnlyItsColumn) {
    map->build({{"oo"}, {"ii"}, {"ii"}});
    Entity& lookout = newUnit(entity("Bat", "Bat", race("Bat", 1, 9, 0, {})));
    // The unit stands at the top of the left column, two levels above the door that is asked to
    // close.
    TestBattleMap::cellAt(0, 0, 2).entityEnters(lookout.getHandle(), false);
    TestBattleMap::cellAt(0, 0, 0).closeDoor();
    EXPECT_EQ(doors(0), "++\n");
    EXPECT_EQ(doors(1), "++\n");
    // Each column is followed upwards on its own: the right one closes on all three levels, the
    // left one on levels 0 and 1 only.
    EXPECT_EQ(doors(2), "o+\n") << "the column stops below the unit";

    // A unit in the cell itself keeps everything as it is, silently.
    map->build({{"oo"}});
    hooks.sounds.clear();
    TestBattleMap::cellAt(0, 0, 0).entityEnters(lookout.getHandle(), false);
    TestBattleMap::cellAt(0, 0, 0).closeDoor();
    EXPECT_EQ(doors(0), "oo\n");
    EXPECT_TRUE(hooks.sounds.empty());
    // A blocked door is an ordinary outcome and logs no error, unlike closing a door that is
    // already closed.
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 0u);
}

TEST_F(DoorsGroundTest, AUnitEnteringAClosedDoorOpensItsGroupAndBreaksNothing) {
    // Both door cells are obstacles whose breaking is announced: entering one from below would
    // break it, were it not a door.
    CellData& sill = addTestCellType("Sill", 's', true, map->stone);
    sill.blocksUpperBody = true;
    sill.announceDestruction = true;
    map->define('S', &sill, map->door);
    map->define('s', &sill);
    map->door->autoClose = true;
    // Two door cells form the group. The third has the same obstacle without a door and serves as
    // the counter-check.
    map->build({{"SSs"}});
    Entity& unit = newUnit(entity("Bat", "Bat", race("Bat", 1, 9, 0, {})));
    TestBattleMap::cellAt(0, 0, 0).entityEnters(unit.getHandle(), true);
    EXPECT_EQ(doors(0), "oo.\n");
    EXPECT_TRUE(hooks.combat.empty()) << "nothing broken, nothing announced";
    TestBattleMap::cellAt(2, 0, 0).entityEnters(unit.getHandle(), true);
    ASSERT_EQ(hooks.combat.size(), 1u) << "the same cell without a door breaks";
    EXPECT_EQ(hooks.combat[0].index, kCombatMsgSmashesThrough);

    // Leaving an auto-closing door lists it; it stays open until the end of the turn.
    TestBattleMap::cellAt(0, 0, 0).entityLeaves();
    // Only the cell that was left is listed, although its neighbour opened with it.
    EXPECT_EQ(battle().openDoors, std::vector<Pos3D>{Pos3D(0, 0, 0)});
    EXPECT_EQ(doors(0), "oo.\n");
}
