#include <random>
#include <set>

#include "inventory_fixture.h"

// The equipment half of a soldier of eleven slots: ten listed, letters across the slots, the
// suffixes of rounds and fuses, sizes at column 30, and the capacity marks of the belt (12
// holding 5: nine marks, two used) and of the overloaded pack (4 holding 6: all four used).
TEST_F(InventoryTest, EquipmentHalfGolden) {
    Entity& unit = ranger();
    auto gun = gunData();
    Item& rifle = newItem(gun.weapon);
    Item& clip = newItem(gun.clip);
    WorldTestAccess::setCount(clip, 12);
    const_cast<ItemData*>(rifle.getData())->size = 4;
    carry(unit, rifle, kit[0]);
    WorldTestAccess::load(rifle, clip);
    Item& spare = thing("Spare Clip", ITEM_AM, 2, 12);
    carry(unit, spare, kit[2]);
    carry(unit, grenade("Frag", GRENADE_USE_PRIME, 2, 3), kit[2]);
    carry(unit, grenade("Mine", GRENADE_USE_PROXY, 0, 3), kit[3]);
    carry(unit, thing("Very Long Field Dressing Kit", ITEM_GE, 3), kit[3]);
    carry(unit, grenade("Smoke", GRENADE_USE_PRIME, -1), kit[4]);
    carry(unit, thing("Knife"), kit[10]);  // the eleventh slot is not listed

    const EquipmentLines lines = equipmentLines(unit);
    ASSERT_EQ(lines.slots.size(), 10u);
    EXPECT_EQ(lines.slots[9].letter, ':');
    EXPECT_EQ(halfText(lines.slots, lines.items, 20),
              "                               \n"
              "1-RightHand                    \n"
              " a] Rifle (12)                4\n"
              "2-LeftHand                     \n"
              "3-Belt                ○○○○○○○●●\n"
              " b] Spare Clip (12)           2\n"
              " c] Frag (T-2)                3\n"
              "4-Pack                     ●●●●\n"
              " d] Mine (P)                  3\n"
              " e] Very Long Field Dressing  3\n"
              "5-Holster                      \n"
              " f] Smoke                     1\n"
              "6-Pouch L                      \n"
              "7-Pouch R                      \n"
              "8-Sling                        \n"
              "9-Boots                        \n"
              ":-Collar                       \n"
              "                               \n"
              "                               \n"
              "                               \n");
}

TEST_F(InventoryTest, CapacityMarks) {
    struct Case {
        int capacity, load, shown, used;
    } cases[] = {{0, 3, 0, 0},
                 {4, 0, 4, 0},
                 {4, 3, 4, 3},
                 {12, 5, 9, 2},
                 {12, 2, 9, 0},
                 {9, 9, 9, 9},
                 {20, 20, 9, 9},
                 // A slot the capacity test spares may hold more than its capacity.
                 {4, 7, 4, 4},
                 {12, 30, 9, 9}};
    for (const Case& c : cases) {
        const SlotMarks m = slotMarks(c.capacity, c.load);
        EXPECT_EQ(m.shown, c.shown) << c.capacity << "/" << c.load;
        EXPECT_EQ(m.used, c.used) << c.capacity << "/" << c.load;
    }
}

// Used to draw the marks of an overloaded slot leftwards over its own name.
TEST_F(InventoryTest, OverloadedSlotKeepsItsName) {
    InvSlotData* tray = slot("Tray");
    tray->capacity = 2;
    XConsole line(nullptr, kInvLineWidth, 1, 0, 0);
    drawSlotLine(line, {tray, '1', 40, 1});
    EXPECT_EQ(consoleText(line), "1-Tray                       ●●\n");
}

TEST_F(InventoryTest, LabelsCutTheNameNotTheSuffix) {
    EXPECT_EQ(labelWithCount("Magazine", 30, 10), "Magaz (30)");
    EXPECT_EQ(labelWithCount("Magazine", 30, 40), "Magazine (30)");
    EXPECT_EQ(labelWithSlashCount("Cells", 7, 6), "Cell/7");
    Item& mine = grenade("Mine", GRENADE_USE_PROXY, 0);
    Item& frag = grenade("Fragment", GRENADE_USE_PRIME, 11);
    EXPECT_EQ(labelWithFuse("Mine", mine, 20), "Mine (P)");
    EXPECT_EQ(labelWithFuse("Fragment", frag, 9), "Fr (T-11)");
    EXPECT_EQ(timeCostText(12), "-12");
    EXPECT_EQ(weightChangeText(0), "+0");
    EXPECT_EQ(weightChangeText(7), "+7");
    EXPECT_EQ(weightChangeText(-7), "-7");
}

// A body's label lost its state to a long name ("Maximilian Oberholzer-Wys" for a man knocked
// out): the name is shortened instead.
TEST_F(InventoryTest, ABodysLabelKeepsItsState) {
    Entity& fallen = newUnit(entity("Max", "Maximilian Oberholzer-Wyss", tenSlotKind->race));
    Item& body = thing("Human Body", ITEM_BO);
    WorldTestAccess::attach(body, fallen.getHandle());
    EXPECT_EQ(itemLineLabel(body), "Maximilian Oberholz (Unc)");
    EXPECT_EQ(selectionLabel(body), "Maximilian Oberholzer-Wyss (Unc)");
}

TEST_F(InventoryTest, SelectionLabelDropsTheCountOfALoadedWeapon) {
    auto gun = gunData();
    Item& rifle = newItem(gun.weapon);
    Item& clip = newItem(gun.clip);
    WorldTestAccess::setCount(clip, 12);
    Entity& unit = ranger();
    carry(unit, rifle, kit[0]);
    EXPECT_EQ(selectionLabel(rifle), "Rifle (0)");
    WorldTestAccess::load(rifle, clip);
    EXPECT_EQ(selectionLabel(rifle), "Rifle");
    EXPECT_EQ(itemLineLabel(rifle), "Rifle (12)");
    EXPECT_EQ(ammoButtonText(rifle), " u] Clip/12");
}

// 25 items fill a page without "<PgDn>"; the 26th adds it, and page 1 opens with "<PgUp>" and
// letters its items from 'A' again.
TEST_F(InventoryTest, GroundPages) {
    Entity& unit = ranger(Pos3D(2, 1, 0));
    for (int i = 0; i < 25; ++i) drop(thing("Stone" + std::to_string(i)), Pos3D(2, 1, 0));
    GroundPage p = groundPage(unit, 0);
    EXPECT_EQ(p.items.size(), 25u);
    EXPECT_EQ(p.itemTotal, 25);
    EXPECT_EQ(p.pageDownY, 0);
    EXPECT_EQ(p.items.back().letter, 'Y');

    drop(thing("Twig"), Pos3D(2, 1, 0));  // the cell lists its newest item first
    p = groundPage(unit, 0);
    EXPECT_EQ(p.pageUpY, 0);
    EXPECT_EQ(p.pageDownY, 27);
    p = groundPage(unit, 1);
    EXPECT_EQ(p.pageUpY, 2);
    EXPECT_EQ(p.pageDownY, 0);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.firstIndex, 25);
    EXPECT_EQ(p.lastIndex, 25);
    EXPECT_EQ(halfText({p.groundSlot}, p.items, 4),
              "                               \n"
              "0-Ground                       \n"
              "                               \n"
              " A] Stone0                    1\n");
}

// Used to count only the cells visited before the page filled: 25 items in the first cell and
// 3 in the second gave no "<PgDn>", and the 3 could not be reached.
TEST_F(InventoryTest, GroundTotalCountsEveryOccupiedCell) {
    RaceData* big = race("Hulk", 2, 17, 12, {bodyPart("Hull", {kit[0]})});
    Entity& unit = newUnit(entity("Hulk", "Hulk", big));
    WorldTestAccess::place(unit, Pos3D(1, 0, 0));
    const auto& cells = unit.getOccupied();
    ASSERT_GE(cells.size(), 2u);
    for (int i = 0; i < 25; ++i) drop(thing("Shell"), cells[0]);
    for (int i = 0; i < 3; ++i) drop(thing("Bolt"), cells[1]);
    GroundPage p = groundPage(unit, 0);
    EXPECT_EQ(p.itemTotal, 28);
    EXPECT_NE(p.pageDownY, 0);
    p = groundPage(unit, 1);
    ASSERT_EQ(p.items.size(), 3u);
    EXPECT_EQ(p.items[0].item.get()->getName(), "Bolt");
}

TEST_F(InventoryTest, EveryGroundItemOnExactlyOnePage) {
    std::mt19937 rng(53);
    for (int round = 0; round < 40; ++round) {
        cellMap.deleteAll();
        map = std::make_unique<TestBattleMap>();
        map->build({{"......", "......", "......"}, {"      ", "      ", "      "}});
        const int size = 1 + static_cast<int>(rng() % 2);
        RaceData* r = race("R" + std::to_string(round), size, 17, 12, {});
        Entity& unit = newUnit(entity("K" + std::to_string(round), "K", r));
        WorldTestAccess::place(unit, Pos3D(1, 0, 0));
        // A unit of two cells on a side stands on four cells; keep one, two or three of them.
        auto& occupied = WorldTestAccess::occupied(unit);
        const size_t keep = size == 1 ? 1 : 1 + rng() % 3;
        occupied.resize(std::min(keep, occupied.size()));
        std::multiset<const Item*> placed;
        const int count = static_cast<int>(rng() % 81);
        for (int i = 0; i < count; ++i) {
            Item& it = thing("I");
            drop(it, occupied[rng() % occupied.size()]);
            placed.insert(&it);
        }
        std::multiset<const Item*> seen;
        for (int page = 0;; ++page) {
            const GroundPage p = groundPage(unit, page);
            for (const InvItemLine& line : p.items) seen.insert(line.item.get());
            if (p.pageDownY == 0) break;
            ASSERT_LT(page, 10);
        }
        EXPECT_EQ(seen, placed) << "round " << round;
    }
}
