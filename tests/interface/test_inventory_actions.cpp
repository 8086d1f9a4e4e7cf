#include <string>

#include "effects/sound_data.h"
#include "interface/window_services.h"
#include "inventory_fixture.h"

namespace {

class CountingMapView : public MapViewService {
public:
    void viewActingUnit() override { ++views; }
    int views = 0;
};

}  // namespace

class InventoryActionTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        setMapViewService(&mapView);
    }
    void TearDown() override {
        setMapViewService(nullptr);
        InventoryTest::TearDown();
    }
    /// The ranger with a knife (size 1, weight 3) on the belt, a rock on the ground beneath.
    Entity& kitted(const Pos3D& at = Pos3D(1, 1, 0)) {
        Entity& unit = ranger(at);
        knife = &thing("Knife", ITEM_GE, 1, 0, 3);
        carry(unit, *knife, kit[2]);
        rock = &thing("Rock");
        drop(*rock, at);
        actions.open(unit.getHandle());
        return unit;
    }
    static int tu(const Entity& unit) { return unit.getAttribCurrent(ATTRIB_TU); }
    static void price(const InvSlotData* from, const InvSlotData* to, int cost) {
        slotTUMatrix.at(from->id, to->id) = cost;
    }
    std::string lastShown() const {
        if (hooks.shown.empty()) return "none";
        const RecordedMessage& m = hooks.shown.back();
        std::string s = std::to_string(m.index);
        for (const std::string* t : {&m.t1, &m.t2, &m.t3})
            if (!t->empty()) s += " " + *t;
        return s;
    }

    InventoryActions actions;
    CountingMapView mapView;
    Item* knife = nullptr;
    Item* rock = nullptr;
};

// Moving the selected item by a digit: the message of the move with item, source and target,
// the matrix's time, and a refresh; or the unit's refusal with "CLICK_X" and nothing spent.
TEST_F(InventoryActionTest, MovesByDigit) {
    struct Case {
        const char* name;
        char pick;
        char digit;
        std::string shown;
        int spent;
        invOutcome outcome;
    } cases[] = {
        {"belt to pack", 'a', '4', "109 Knife Belt Pack", 6, INV_REFRESH},
        {"belt to the ground", 'a', '0', "109 Knife Belt Ground", 2, INV_REFRESH},
        {"ground to the right hand", 'A', '1', "109 Rock Ground RightHand", 1, INV_REFRESH},
        {"ground to the belt, too dear", 'A', '3', "5", 0, INV_NOTHING},
        {"into a full slot", 'a', '5', "115 Knife Holster", 0, INV_NOTHING},
        {"back into its own slot", 'a', '3', "110 Knife Belt", 0, INV_NOTHING},
        {"over the capacity", 'a', '9', "114 Knife Boots", 0, INV_NOTHING},
    };
    kit[4]->maxItems = 1;
    kit[8]->capacity = 1;
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++x;
        slotTUMatrix = Matrix2D<int>(64, 64, 0);
        price(kit[2], kit[3], 6);
        price(kit[2], groundSlotRecord, 2);
        price(groundSlotRecord, kit[0], 1);
        price(groundSlotRecord, kit[2], 99);
        Entity& unit = kitted(Pos3D(x % 6, x / 6, 0));
        carry(unit, thing("Pistol"), kit[4]);
        carry(unit, thing("Boot Knife"), kit[8]);
        actions.refresh();
        hooks.shown.clear();
        sounds.clear();
        const int before = tu(unit);
        const Pos3D cell = unit.getOrigin();
        ASSERT_EQ(actions.typed(c.pick, c.pick >= 'a' ? 0 : 1), INV_SELECTION);
        const Item* moved = actions.getSelectedItem().get();
        EXPECT_EQ(actions.typed(c.digit, 2), c.outcome);
        EXPECT_EQ(lastShown(), c.shown);
        EXPECT_EQ(before - tu(unit), c.spent);
        EXPECT_EQ(sounds, c.outcome == INV_NOTHING ? std::vector<int>{IS_CLICK_X} : std::vector<int>{});
        EXPECT_EQ(actions.hasSelection(), c.outcome == INV_NOTHING) << "a refresh drops the selection";
        if (c.outcome != INV_REFRESH) continue;
        if (c.digit == '0') {
            EXPECT_TRUE(onGround(*moved, cell));
        } else {
            EXPECT_EQ(moved->getSlot(), kit[static_cast<size_t>(c.digit - '1')]);
        }
    }
}

// Ammunition then a compatible weapon loads it: messages 101/105, or 102/106 with the
// ammunition's text, and the matrix's time to the chamber. A weapon that cannot take it is
// marked while the clip is selected, answers with the unit's refusal, and is chosen instead.
TEST_F(InventoryActionTest, LoadingFromTheSelection) {
    for (const std::string text : {"", "clicks home"}) {
        SCOPED_TRACE(text);
        slotTUMatrix = Matrix2D<int>(64, 64, 0);
        Entity& unit = ranger(Pos3D(text.empty() ? 0 : 3, 0, 0));
        auto gun = gunData();
        gun.clip->ammoTransferText = text;
        Item& rifle = newItem(gun.weapon);
        Item& clip = newItem(gun.clip);
        Item& knife2 = thing("Knife");
        carry(unit, rifle, kit[0]);
        carry(unit, clip, kit[2]);
        carry(unit, knife2, kit[2]);
        price(kit[2], chamberSlotRecord, 4);
        actions.open(unit.getHandle());
        hooks.shown.clear();
        ASSERT_EQ(actions.typed('b', 0), INV_SELECTION);  // the clip
        EXPECT_EQ(actions.loadCode({InventoryActions::EQUIPMENT, 0}), 0);
        EXPECT_EQ(actions.loadCode({InventoryActions::EQUIPMENT, 2}), 2) << "a knife takes no clip";
        int cost = 0;
        EXPECT_TRUE(actions.itemPreview({InventoryActions::EQUIPMENT, 0}, cost));
        EXPECT_EQ(cost, 4);
        EXPECT_EQ(actions.typed('a', 0), INV_REFRESH);
        EXPECT_EQ(rifle.getAmmo().get(), &clip);
        EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 56);
        ASSERT_EQ(hooks.shown.size(), 1u);
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.shown[0].index, text.empty() ? 101 : 102);
        EXPECT_EQ(hooks.combat[0].index, text.empty() ? 105 : 106);
        for (const RecordedMessage* m : {&hooks.shown[0], &hooks.combat[0]}) {
            EXPECT_EQ(m->t1, "Rifle");
            EXPECT_EQ(m->t2, "Clip");
            EXPECT_EQ(m->t3, text);
            EXPECT_EQ(m->actor1, &unit);
        }
        hooks.shown.clear();
        hooks.combat.clear();
    }
}

TEST_F(InventoryActionTest, RefusedLoadMarksAndThenSelectsTheWeapon) {
    Entity& unit = ranger();
    auto gun = gunData();
    Item& rifle = newItem(gun.weapon);
    Item& loaded = newItem(gun.clip);
    Item& clip = newItem(gun.clip);
    carry(unit, rifle, kit[0]);
    WorldTestAccess::load(rifle, loaded);
    carry(unit, clip, kit[2]);
    carry(unit, thing("Knife"), kit[2]);
    actions.open(unit.getHandle());
    ASSERT_EQ(actions.typed('b', 0), INV_SELECTION);
    const InventoryActions::LineRef rifleLine{InventoryActions::EQUIPMENT, 0};
    EXPECT_EQ(actions.loadCode(rifleLine), 1) << "already loaded: marked";
    EXPECT_EQ(actions.typed('c', 0), INV_SELECTION);  // the knife: marks return
    EXPECT_EQ(actions.loadCode(rifleLine), 0);
    ASSERT_EQ(actions.typed('b', 0), INV_SELECTION);
    sounds.clear();
    EXPECT_EQ(actions.typed('a', 0), INV_SELECTION);
    EXPECT_EQ(lastShown(), "103 Rifle");
    EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
    EXPECT_EQ(actions.getSelectedItem().get(), &rifle);
    EXPECT_EQ(actions.loadCode(rifleLine), 0);
}

// 'u' unloads a selected loaded weapon into the first slot with the unload flag that accepts
// the clip; failing that it reports by the last code: 7 gives 107, 8 gives 5, others 108,
// each about the unit.
TEST_F(InventoryActionTest, UnloadingTakesTheClipToTheFirstAcceptingSlot) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string shown;
        const char* into;
    } cases[] = {
        {"into the first accepting slot",
         [this] {
             kit[3]->unloadTarget = kit[4]->unloadTarget = true;
             kit[3]->maxItemSize = 1;  // the clip (size 2) does not fit: the holster takes it
         },
         "105 Rifle Clip", "Holster"},
        {"no slot with the flag", nullptr, "108 Rifle", nullptr},
        {"the last flagged slot is full",
         [this] {
             kit[4]->unloadTarget = true;
             kit[4]->maxItems = 1;
         },
         "107 Rifle", nullptr},
        {"too little time",
         [this] {
             kit[4]->unloadTarget = true;
             price(chamberSlotRecord, kit[4], 99);
         },
         "5", nullptr},
        {"too large",
         [this] {
             kit[4]->unloadTarget = true;
             kit[4]->maxItemSize = 1;
         },
         "108 Rifle", nullptr},
    };
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (InvSlotData* s : kit) s->unloadTarget = false, s->maxItems = 0, s->maxItemSize = 0;
        slotTUMatrix = Matrix2D<int>(64, 64, 0);
        price(chamberSlotRecord, kit[4], 3);
        if (c.arrange) c.arrange();
        Entity& unit = ranger(Pos3D(x % 6, x / 6, 0));
        ++x;
        auto gun = gunData();
        gun.weapon->ammoRemovable = true;
        gun.clip->size = 2;
        Item& rifle = newItem(gun.weapon);
        Item& clip = newItem(gun.clip);
        carry(unit, rifle, kit[0]);
        WorldTestAccess::load(rifle, clip);
        if (kit[4]->maxItems == 1) carry(unit, thing("Pistol"), kit[4]);
        actions.open(unit.getHandle());
        ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);
        hooks.shown.clear();
        sounds.clear();
        const invOutcome outcome = actions.typed('u', 0);
        EXPECT_EQ(lastShown(), c.shown);
        // Each of these messages is told only about a unit of the player's: without the unit
        // as actor 1 it would never show.
        if (!hooks.shown.empty()) {
            EXPECT_EQ(hooks.shown.back().actor1, &unit);
        }
        if (c.into) {
            EXPECT_EQ(outcome, INV_REFRESH);
            ASSERT_NE(clip.getSlot(), nullptr);
            EXPECT_EQ(clip.getSlot()->name, c.into);
            EXPECT_EQ(rifle.getAmmo().get(), nullptr);
            EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 57);
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, 107);
        } else {
            EXPECT_EQ(outcome, INV_NOTHING);
            EXPECT_EQ(rifle.getAmmo().get(), &clip);
            EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
            EXPECT_EQ(unit.getAttribCurrent(ATTRIB_TU), 60);
        }
        hooks.combat.clear();
    }
}

// Without a loaded weapon selected, 'u' is a letter like any other.
TEST_F(InventoryActionTest, ULettersALineUnlessALoadedWeaponIsSelected) {
    Entity& unit = ranger();
    for (int i = 0; i < 21; ++i) carry(unit, thing("Pebble"), kit[9]);
    actions.open(unit.getHandle());
    EXPECT_EQ(actions.typed('u', 0), INV_SELECTION);
    EXPECT_EQ(actions.getSelected().index, 20);
}

// 'z' puts armour on and takes it off, selection or not; refusals show the unit's message.
TEST_F(InventoryActionTest, ArmourOnAndOff) {
    Entity& unit = soldier();
    ItemData* vest = vestData();
    auto* record = const_cast<ArmorData*>(vest->armor);
    record->equipCost = 10;
    record->removeCost = 10;
    actions.open(unit.getHandle());
    sounds.clear();
    EXPECT_EQ(actions.typed('z', 0), INV_NOTHING);
    EXPECT_EQ(lastShown(), "67") << "no armour in hand";
    EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});

    Item& worn = newItem(vest);
    WorldTestAccess::carry(unit, worn, body.rightHand);
    actions.refresh();
    ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);
    EXPECT_EQ(actions.typed('Z', 1), INV_REFRESH);
    EXPECT_EQ(unit.getArmor().get(), &worn);
    EXPECT_FALSE(actions.hasSelection());
    EXPECT_EQ(actions.typed('z', 0), INV_REFRESH);
    EXPECT_EQ(unit.getArmor().get(), nullptr);
    EXPECT_EQ(worn.getSlot(), body.rightHand);

    EXPECT_EQ(actions.typed('z', 0), INV_REFRESH);
    record->removableType = SLOT_REMOVABLE_NO;
    sounds.clear();
    EXPECT_EQ(actions.typed('z', 0), INV_NOTHING);
    EXPECT_EQ(lastShown(), "68 Vest") << "armour that cannot come off";
    EXPECT_EQ(sounds, std::vector<int>{IS_CLICK_X});
    EXPECT_EQ(unit.getArmor().get(), &worn);
}

TEST_F(InventoryActionTest, EscapeDropsTheSelectionThenCloses) {
    kitted();
    ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);
    EXPECT_EQ(actions.typed('a', 0), INV_NOTHING) << "choosing the selected line again";
    EXPECT_TRUE(actions.hasSelection());
    sounds.clear();
    EXPECT_TRUE(actions.cancel());
    EXPECT_EQ(sounds, std::vector<int>{IS_UNSEL});
    EXPECT_FALSE(actions.hasSelection());
    EXPECT_FALSE(actions.cancel()) << "the second Escape closes the window";
    EXPECT_EQ(actions.typed('3', 2), INV_NOTHING) << "a digit without a selection";
}

TEST_F(InventoryActionTest, TabCyclesMembersOrSaysThereIsNobody) {
    Handle<Faction> side = addFaction(0);
    battle().currentFaction = side;
    Entity& first = ranger(Pos3D(0, 0, 0));
    side->addMember(first.getHandle(), true);
    side->setActor(first.getHandle());
    actions.open(first.getHandle());
    EXPECT_FALSE(actions.hasMemberToward(true));
    EXPECT_EQ(actions.cycleMember(true, false), INV_NOTHING);
    ASSERT_EQ(hooks.direct.size(), 1u);
    EXPECT_EQ(hooks.direct[0].index, 4);
    EXPECT_EQ(actions.getActor(), first.getHandle());

    Entity& second = ranger(Pos3D(3, 0, 0));
    side->addMember(second.getHandle(), true);
    EXPECT_TRUE(actions.hasMemberToward(false));
    EXPECT_EQ(actions.cycleMember(false, false), INV_REFRESH);
    EXPECT_EQ(actions.getActor(), second.getHandle());
    EXPECT_EQ(mapView.views, 1);
}

// A move that sets the battle going (reactions, a blast) closes the window instead; so does an
// armour change, which drops what the armour's slots held as such a move does.
TEST_F(InventoryActionTest, MoveWhileTheBattleGetsBusyCloses) {
    kitted();
    ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);
    hooks.holdParticles();
    EXPECT_EQ(actions.typed('0', 2), INV_CLOSE);
    hooks.releaseParticles();

    Entity& unit = soldier(Pos3D(3, 1, 0));
    ItemData* vestKind = vestData();
    const_cast<ArmorData*>(vestKind->armor)->equipCost = 10;
    Item& vest = newItem(vestKind);
    WorldTestAccess::carry(unit, vest, body.rightHand);
    actions.open(unit.getHandle());
    hooks.holdParticles();
    EXPECT_EQ(actions.typed('z', 0), INV_CLOSE);
    EXPECT_EQ(unit.getArmor().get(), &vest);
    hooks.releaseParticles();
}

// The previews of a slot line: the matrix's time and the weight change with its sign, none
// where the carried weight stays. The number shown is the change the move then makes: the
// fixture's ground used to weigh nothing, and the knife's drop previewed "+3" for a unit 3
// lighter after it; the feather out of the weightless pack previewed "+0" for a unit 4 heavier.
TEST_F(InventoryActionTest, SlotPreviews) {
    price(kit[2], groundSlotRecord, 2);
    Entity& unit = kitted();
    carry(unit, thing("Feather", ITEM_GE, 1, 0, 4), kit[3]);  // the pack is weightless
    drop(thing("Stone", ITEM_GE, 1, 0, 5), unit.getOrigin());
    actions.refresh();
    int cost = -1;
    // The weight the line previews for the selection, "" when it shows none.
    const auto weightOn = [&](int slotIndex) {
        int delta = 0;
        bool weight = false;
        EXPECT_TRUE(actions.slotPreview(slotIndex, cost, delta, weight)) << "line " << slotIndex;
        return weight ? weightChangeText(delta) : std::string();
    };
    // The change of the carried weight that the move to the line makes.
    const auto madeBy = [&](int slotIndex) {
        const int before = unit.getCarriedWeight();
        EXPECT_EQ(actions.typed(slotIndex < 0 ? '0' : '1' + slotIndex, 2), INV_REFRESH);
        return weightChangeText(unit.getCarriedWeight() - before);
    };

    ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);  // the knife, weight 3, on the belt
    EXPECT_EQ(weightOn(-1), "-3");
    EXPECT_EQ(cost, 2);
    EXPECT_EQ(weightOn(3), "-3");
    int ignored = 0;
    bool shows = false;
    EXPECT_FALSE(actions.slotPreview(2, cost, ignored, shows)) << "its own slot is refused: no preview";
    ASSERT_EQ(actions.typed('b', 0), INV_SELECTION);  // the feather in the pack
    EXPECT_EQ(weightOn(2), "+4");
    ASSERT_EQ(actions.typed('A', 1), INV_SELECTION);  // the stone, weight 5, the ground's newest
    EXPECT_EQ(weightOn(3), "") << "into the weightless pack: the carried weight stays";
    EXPECT_EQ(weightOn(2), "+5");
    EXPECT_EQ(madeBy(2), "+5");
    ASSERT_EQ(actions.typed('a', 0), INV_SELECTION);  // the knife again
    EXPECT_EQ(weightOn(-1), "-3");
    EXPECT_EQ(madeBy(-1), "-3");
}

// The weight a slot line previews is the change the move makes, by the flags of the item's slot
// and the target, the ground's own flag either way, for a rifle (7) with its clip (2) loaded. A
// move out of a weightless slot previewed "+0" (the item weighs nothing there), and under a
// weightless ground a drop previewed plus the weight.
TEST_F(InventoryActionTest, PreviewedWeightIsTheChangeOfTheMove) {
    Entity& unit = ranger();
    auto gun = gunData();
    Item& rifle = newItem(gun.weapon);
    Item& clip = newItem(gun.clip);
    WorldTestAccess::load(rifle, clip);
    carry(unit, thing("Boulder", ITEM_GE, 1, 0, 20), kit[1]);          // a load that no move touches
    const InvSlotData *hand = kit[0], *belt = kit[2], *pack = kit[3];  // the pack is weightless
    InvSlotData& ground = *invSlotCompendium[static_cast<size_t>(groundSlotRecord->id)];
    const struct {
        bool weightlessGround;
        const InvSlotData *from, *to;
        int change;
    } cases[] = {
        {false, belt, pack, -9},   {false, pack, belt, 9},     {false, pack, hand, 9},
        {false, belt, hand, 0},    {false, belt, &ground, -9}, {false, &ground, belt, 9},
        {false, pack, &ground, 0}, {false, &ground, pack, 0},  {true, belt, &ground, -9},
        {true, &ground, belt, 9},  {true, pack, &ground, 0},   {true, &ground, pack, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from->name + " to " + c.to->name +
                     (c.weightlessGround ? ", the ground weightless" : ""));
        ground.weightless = c.weightlessGround;
        if (c.from == &ground)
            drop(rifle, unit.getOrigin());
        else
            ASSERT_TRUE(rifle.moveToSlot(unit.getHandle(), c.from, false));
        actions.open(unit.getHandle());
        const bool onGround = c.from == &ground;
        const auto& lines = onGround ? actions.ground().items : actions.equipment().items;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].item == rifle.getHandle())
                actions.chooseLine(
                    {onGround ? InventoryActions::GROUND : InventoryActions::EQUIPMENT, static_cast<int>(i)});
        ASSERT_EQ(actions.getSelectedItem(), rifle.getHandle());
        int target = -1;
        for (size_t s = 0; s < actions.equipment().slots.size(); ++s)
            if (actions.equipment().slots[s].slot == c.to) target = static_cast<int>(s);
        int cost = 0, delta = 0;
        bool shows = false;
        ASSERT_TRUE(actions.slotPreview(target, cost, delta, shows));
        const int before = unit.getCarriedWeight();
        ASSERT_EQ(actions.moveToSlotLine(target), INV_REFRESH);
        EXPECT_EQ(unit.getCarriedWeight() - before, c.change) << "the move";
        EXPECT_EQ(delta, c.change) << "the preview";
        EXPECT_EQ(shows, c.change != 0);
    }
}

// Ten slots and 39 rows hold 29 items; the last three are lettered '{', '|' and '}', which no
// key gives. A click used to pass that letter on as a key, so nothing could choose them.
TEST_F(InventoryActionTest, ClickChoosesLinesPastZ) {
    Entity& unit = ranger();
    for (int i = 0; i < 30; ++i) carry(unit, thing("Bead" + std::to_string(i)), kit[9]);
    actions.open(unit.getHandle());
    ASSERT_EQ(actions.equipment().items.size(), 29u);
    EXPECT_EQ(actions.equipment().items.back().letter, '}');
    EXPECT_EQ(actions.equipment().items.back().y, 39);
    EXPECT_EQ(actions.chooseLine({InventoryActions::EQUIPMENT, 28}), INV_SELECTION);
    Item* last = actions.getSelectedItem().get();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getName(), "Bead28");
    EXPECT_EQ(actions.typed('1', 2), INV_REFRESH);
    EXPECT_EQ(last->getSlot(), kit[0]);
}
