// Making units and loose items: a unit spawned in one call (created, placed, turned, armed and
// enrolled in that order), its computer control by side and option, arming by tags and slots,
// and items laid on cells.

#include <gtest/gtest.h>

#include <functional>

#include "battle_fixture.h"
#include "battlescape/unit_creation.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "support/battle_map.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/items/item.h"
#include "world/world_objects.h"

namespace {

/// What a unit held at the moment it was enrolled (its side's vision runs then).
struct CreatedUnit {
    Pos3D origin;
    int facing = -1;
    size_t items = 0;
};

// Takes a snapshot of the last member of each side that has members, then runs the real update.
// One call adds one entry per such side, so the length of seen equals the number of vision runs
// while a single side is populated.
class SnoopingBattle : public Battle {
public:
    bool updateVision() override {
        // The snapshot is taken before the base update runs, so it shows the unit as vision found
        // it. Sides that are gone or have no members are skipped, because back() on an empty list
        // is undefined.
        for (Handle<Faction> f : getFactions())
            if (const Faction* side = f.get(); side && !side->getMembers().empty())
                if (const Entity* unit = side->getMembers().back().get())
                    seen.push_back({unit->getOrigin(), unit->getFacing(), unit->getItems().size()});
        return Battle::updateVision();
    }
    std::vector<CreatedUnit> seen;
};

}  // namespace

class UnitCreationTest : public BattleLayerTest {
protected:
    // snoop() depends on this: its static_cast is valid only while the battle built here is a
    // SnoopingBattle.
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<SnoopingBattle>(); }

    void SetUp() override {
        BattleLayerTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        // Three levels of four rows by six columns, which leaves room for the spawn at (2, 3, 1).
        map->build({{"......", "......", "......", "......"},
                    {"......", "......", "......", "......"},
                    {"      ", "      ", "      ", "      "}});
        soldiers = addFaction(0);
        aliens = addFaction(1);
        arms = biped("Trooper");
        trooper = entity("Trooper", "Trooper", arms.race);
        rifle = item("Rifle", ITEM_WE);
        clip = item("Clip", ITEM_AM);
        // "AUTO" ammo is resolved through this list, so a rifle armed that way comes loaded with
        // the clip. The pistol gets no such list, and asking "AUTO" for it is fatal.
        rifle->compatibleAmmo = {clip->id};
        pistol = item("Pistol", ITEM_WE);
    }
    SnoopingBattle& snoop() { return static_cast<SnoopingBattle&>(battle()); }

    // A null position leaves the unit on no cell. AI_TYPE_COUNT stands for no choice of type, so a
    // computer side's unit then takes the type in its definition.
    Handle<Entity> spawn(Handle<Faction> side, const Pos3D* at, const std::string& first,
                         const std::string& second, int aiType = AI_TYPE_COUNT) {
        // Two weapon, ammo and slot triples follow the facing: first goes to the right hand
        // without "AUTO", second to the left hand with it.
        return game().spawnEntity(side, false, "Trooper", at, 3, first, "", "RightHand", second, "AUTO",
                                  "LeftHand", aiType);
    }

    std::unique_ptr<TestBattleMap> map;
    Handle<Faction> soldiers, aliens;
    Biped arms;
    EntityData* trooper = nullptr;
    ItemData *rifle = nullptr, *clip = nullptr, *pistol = nullptr;
};

// The order is proved by the snapshot taken when vision ran on enrolment: position, facing and
// weapon must already be there. A step moved after enrolment would show up as a default or missing
// value.
TEST_F(UnitCreationTest, SpawningCreatesPlacesTurnsArmsAndEnrolsInThatOrder) {
    const Pos3D at(2, 3, 1);
    const Handle<Entity> h = spawn(aliens, &at, "", "Rifle");
    Entity* unit = h.get();
    ASSERT_NE(unit, nullptr);
    // Only the aliens have a member here, so one entry means vision ran exactly once during the
    // spawn. It is an ASSERT because seen[0] is read next.
    ASSERT_EQ(snoop().seen.size(), 1u);
    EXPECT_EQ(snoop().seen[0].origin, at) << "placed before it joined";
    EXPECT_EQ(snoop().seen[0].facing, 3);
    // The count is one although the rifle is loaded: the clip sits inside the weapon and is not
    // carried separately.
    EXPECT_EQ(snoop().seen[0].items, 1u) << "armed before it joined";
    EXPECT_EQ(cellMap.at(at)->getEntity(), h);
    // Only the second triple names an item: the rifle in the left hand, loaded with its clip.
    const Item* held = unit->getItemInSlot(arms.leftHand).get();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getData(), rifle);
    ASSERT_TRUE(held->hasAmmo());
    EXPECT_EQ(held->getAmmo()->getData(), clip);
    EXPECT_TRUE(unit->getItemInSlot(arms.rightHand).isNull());
    EXPECT_EQ(unit->getFaction(), aliens);
}

TEST_F(UnitCreationTest, OnlyComputerSidesGetAnAIAndNotUnderTheOption) {
    struct Case {
        bool noAIOption;
        bool alienSide;
        int aiType;
        bool hasAI;
    };
    // An alien gets an AI even with no type chosen. A soldier gets none even when AI_AGG is asked
    // for, and with the option on neither does an alien.
    for (const Case c : {Case{false, true, AI_TYPE_COUNT, true}, Case{false, false, AI_AGG, false},
                         Case{true, true, AI_AGG, false}}) {
        noAI = c.noAIOption;
        const Handle<Entity> h = spawn(c.alienSide ? aliens : soldiers, nullptr, "", "", c.aiType);
        EXPECT_EQ(h->hasAI(), c.hasAI) << "noAI " << c.noAIOption << " aliens " << c.alienSide;
        // Occupied cells may lie off the map for a unit without a position, so the bounds test
        // must come before cellMap.at().
        for (const Pos3D& p : h->getOccupied())
            EXPECT_FALSE(cellMap.inBounds(p) && cellMap.at(p)->getEntity() == h) << "no position: on no cell";
    }
    // The last case left the option on. Without this reset the spawns below would have no AI, and
    // getAI()->getType() would have nothing to read.
    noAI = false;
    trooper->ai = AI_GUARD;
    EXPECT_EQ(spawn(aliens, nullptr, "", "")->getAI()->getType(), AI_GUARD)
        << "6 takes the definition's type";
    // A type given in the call wins over the AI_GUARD set in the definition.
    EXPECT_EQ(spawn(aliens, nullptr, "", "", AI_SCOUT)->getAI()->getType(), AI_SCOUT);
}

TEST_F(UnitCreationTest, ANullSideLeavesTheUnitOutsideAnySideAndADefinitionsOwnArmsWin) {
    // With its own weapons listed, the definition overrides both "Rifle" requests made in the
    // spawn call.
    trooper->autoWeapons = {pistol};
    const Handle<Entity> h = spawn(Handle<Faction>(), nullptr, "Rifle", "Rifle");
    EXPECT_TRUE(h->getFaction().isNull());
    EXPECT_FALSE(h->hasAI());
    for (Handle<Item> carried : h->getItems()) EXPECT_NE(carried->getData(), rifle);
}

TEST_F(UnitCreationTest, ArmingRefusalsAreLoggedAndGiveNothing) {
    const Handle<Entity> h = CREATE_ENTITY("Trooper");
    struct Case {
        std::string weapon, ammo, slot;
        std::vector<std::string> errors;
    };
    // The cases follow the lookups: unknown weapon, unknown ammo, unknown slot, then a known slot
    // this body lacks. "Tail" logs two entries because the failed compendium lookup reports before
    // the arming does.
    const Case cases[] = {
        {"Laser", "", "RightHand", {"Weapon not found: Laser | ARM_ENTITY()"}},
        {"Rifle", "Bolt", "RightHand", {"Ammo not found: Bolt | ARM_ENTITY()"}},
        {"Rifle",
         "",
         "Tail",
         {"Object not found: Tail | getCompendiumObject()", "Slot not found: Tail | ARM_ENTITY()"}},
        {"Rifle", "", "ITEM_CHAMBER", {"Entity does not have required slot: ITEM_CHAMBER | ARM_ENTITY()"}},
    };
    for (const Case& c : cases) {
        // The log keeps growing across the cases, so the earlier count marks where this case's
        // entries begin. Comparing the whole remainder also catches an extra or reordered error.
        const size_t before = entriesAt(LOG_ERROR).size();
        ARM_ENTITY(h, c.weapon, c.ammo, c.slot);
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<long>(before), errors.end()),
                  c.errors);
        EXPECT_TRUE(h->getItems().empty());
    }
    // Unlike the refusals above, which log an error and return, this one is a fatal entry.
    EXPECT_EQ(fatalOf([&] { ARM_ENTITY(h, "Pistol", "AUTO", "RightHand"); }),
              "AUTO specified for an item with no compatible ammo (Pistol) | ARM_ENTITY()");
    EXPECT_EQ(fatalOf([] { CREATE_ENTITY("Nobody"); }), "Entity not found: Nobody | CREATE_ENTITY()");
}

TEST_F(UnitCreationTest, ItemsAreLaidInsideTheMapWhateverTheCellHolds) {
    const int width = cellMap.getSizeX();
    // Columns run from 0 to width - 1, so x = width is the first one outside.
    EXPECT_FALSE(ADD_ITEM(Pos3D(width, 0, 0), "Rifle", "Clip"));
    EXPECT_EQ(lastEntry(), "Item out of map bounds: Rifle | ADD_ITEM()");
    // Unknown ammo refuses the whole item, even though the rifle itself is known.
    EXPECT_FALSE(ADD_ITEM(Pos3D(0, 0, 0), "Rifle", "Bolt"));
    EXPECT_EQ(lastEntry(), "Ammo not found: Bolt | ADD_ITEM()");
    EXPECT_FALSE(ADD_ITEM(0, 0, 0, "", ""));
    EXPECT_EQ(lastEntry(), "Item not found:  | ADD_ITEM()");
    ASSERT_TRUE(ADD_ITEM(Pos3D(width - 1, 0, 0), "Rifle", "Clip"));
    const auto& lying = cellMap.at(width - 1, 0, 0)->getItems();
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying.front()->getData(), rifle);
    EXPECT_TRUE(lying.front()->hasAmmo());
    // The form taking definitions accepts null ammo and lays the item unloaded.
    EXPECT_TRUE(ADD_ITEM(1, 0, 0, pistol, nullptr));
}

TEST_F(UnitCreationTest, EveryFormOfLayingAnItemRefusesWhatCannotBeAndMakesNothing) {
    const int width = cellMap.getSizeX(), depth = cellMap.getSizeZ();
    // Each call is wrapped in a function so that it runs inside the loop, just before its own log
    // entry and the item count are checked.
    const struct {
        std::function<bool()> add;
        std::string error;
    } cases[] = {
        {[&] { return ADD_ITEM(width, 0, 0, rifle, clip); }, "Item out of map bounds: Rifle | ADD_ITEM()"},
        {[&] { return ADD_ITEM(Pos3D(0, -1, 0), pistol, nullptr); },
         "Item out of map bounds: Pistol | ADD_ITEM()"},
        {[&] { return ADD_ITEM(0, 0, depth, "Rifle", ""); }, "Item out of map bounds: Rifle | ADD_ITEM()"},
        {[&] { return ADD_ITEM(Pos3D(0, 0, 0), "Laser", ""); }, "Item not found: Laser | ADD_ITEM()"},
        // "AUTO" means nothing to a laid item: it is looked up as a tag.
        {[&] { return ADD_ITEM(0, 0, 0, "Rifle", "AUTO"); }, "Ammo not found: AUTO | ADD_ITEM()"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.add()) << c.error;
        EXPECT_EQ(lastEntry(), c.error);
        // No item has been made earlier in this test, so zero shows that the refusal came before
        // any item was created. The successful calls must therefore stay below this loop.
        EXPECT_EQ(itemManager.getSlotCount(), 0u) << c.error;
    }
    // The last column holds an item even inside a wall; the forms by position forward theirs.
    cellMap.at(width - 1, 1, 0) = std::make_unique<Cell>(map->wall);
    // The cell was swapped in directly, so it has to be told its position before items are laid on
    // it.
    cellMap.at(width - 1, 1, 0)->setPos(width - 1, 1, 0);
    EXPECT_TRUE(ADD_ITEM(width - 1, 1, 0, "Rifle", ""));
    EXPECT_TRUE(ADD_ITEM(Pos3D(width - 1, 1, 0), rifle, clip));
    const auto& lying = cellMap.at(width - 1, 1, 0)->getItems();
    ASSERT_EQ(lying.size(), 2u);
    // Two booleans that differ mean exactly one rifle is loaded, whichever order the cell keeps
    // them in.
    EXPECT_NE(lying[0]->hasAmmo(), lying[1]->hasAmmo()) << "one unloaded, one loaded";
}
