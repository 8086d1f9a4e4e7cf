// The sandbox display: one soldier for each hand-held item in compendium order, in rows from
// the south of the map, a further clip of a weapon shown loaded in a second soldier; the body
// items end the list unless the full display is asked for; the alien; the last soldier's flying
// suit, with no soldier to wear it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "missions/starting_forces.h"
#include "support/log_capture.h"
#include "support/world_fixture.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

struct Spawn {
    std::string entity;
    Pos3D pos;
    int facing;
    std::string weapon, ammo;

    bool operator==(const Spawn&) const = default;
};

/// Records every unit asked for and makes none.
class SpawnRecorder : public BattleScape {
public:
    Handle<Entity> spawnEntity(Handle<Faction>, bool deferVision, const std::string& entityTag,
                               const Pos3D* position, int facing, const std::string& firstWeapon,
                               const std::string& firstAmmo, const std::string& firstSlot,
                               const std::string& secondWeapon, const std::string&,
                               const std::string& secondSlot, int aiType) override {
        EXPECT_TRUE(deferVision);
        EXPECT_EQ(firstSlot, "R.Hand");
        EXPECT_EQ(secondWeapon, "");
        EXPECT_EQ(secondSlot, "L.Hand");
        EXPECT_EQ(aiType, 6);
        spawns.push_back({entityTag, position ? *position : Pos3D(), facing, firstWeapon, firstAmmo});
        return Handle<Entity>();
    }
    std::vector<Spawn> spawns;
};

class SandboxDisplayTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        battleScape = &recorder;
        gameMode = GAME_SANDBOX;
    }
    void TearDown() override {
        battleScape = nullptr;
        itemCompendium.clear();
        resetSettings();
        LogCapture::TearDown();
    }

    ItemData& item(const std::string& tag, int type, int slotUse = SLOT_USE_H) {
        ItemData& d = addRecord(itemCompendium, tag);
        d.itemType = type;
        d.slotUseType = slotUse;
        return d;
    }

    /// The soldiers, without the alien that always comes last.
    std::vector<Spawn> soldiers() const {
        std::vector<Spawn> s = recorder.spawns;
        EXPECT_FALSE(s.empty());
        if (!s.empty()) {
            EXPECT_EQ(s.back(), (Spawn{"Greyl Soldier", Pos3D(6, 6, 0), 4, "Heavy Plasma", "H Plasma Clip"}));
            s.pop_back();
        }
        return s;
    }

    SpawnRecorder recorder;
};

TEST_F(SandboxDisplayTest, AHundredItemsStandInTheRowsOfTheDisplay) {
    for (int i = 0; i < 100; ++i) item("W" + std::to_string(i), ITEM_WE);
    loadFactions();
    // The rows from the south: y, first x, soldiers (every second cell).
    const struct {
        int y, firstX, count;
    } rows[] = {{28, 1, 20}, {26, 2, 19}, {24, 1, 20}, {22, 2, 19}, {20, 1, 11}, {18, 2, 11}};
    std::vector<Spawn> golden;
    for (const auto& row : rows)
        for (int k = 0; k < row.count; ++k)
            golden.push_back(
                {"Soldier", Pos3D(row.firstX + 2 * k, row.y, 0), 0, "W" + std::to_string(golden.size()), ""});
    ASSERT_EQ(golden.size(), 100u);
    EXPECT_EQ(golden[20].pos, Pos3D(2, 26, 0));
    EXPECT_EQ(soldiers(), golden);
}

TEST_F(SandboxDisplayTest, ClipsAreShownOnlyAsFurtherLoadsOfTheLastWeapon) {
    item("Orphan Clip", ITEM_AM);  // no weapon before it
    ItemData& rifle = item("Rifle", ITEM_WE);
    ItemData& clip = item("Rifle Clip", ITEM_AM);  // right after its weapon
    ItemData& tracer = item("Tracer Clip", ITEM_AM);
    item("Armour", ITEM_AR, SLOT_USE_NONE);  // not held in the hand
    item("Other Clip", ITEM_AM);             // the rifle does not take it
    ItemData& special = item("Special Clip", ITEM_AM);
    rifle.compatibleAmmo = {clip.id, tracer.id, special.id};
    item("Medi-Kit", ITEM_GE);
    item("Body", ITEM_BO, SLOT_USE_H);
    item("Pistol", ITEM_WE);  // after the first body: not shown
    loadFactions();
    EXPECT_EQ(soldiers(), (std::vector<Spawn>{
                              {"Soldier", Pos3D(1, 28, 0), 0, "Rifle", "Rifle Clip"},
                              {"Soldier", Pos3D(3, 28, 0), 0, "Rifle", "Tracer Clip"},
                              {"Soldier", Pos3D(5, 28, 0), 0, "Rifle", "Special Clip"},
                              {"Soldier", Pos3D(7, 28, 0), 0, "Medi-Kit", ""},
                          }));
}

TEST_F(SandboxDisplayTest, TheFullDisplaySkipsBodiesAndShowsWhatFollows) {
    fullSandbox = true;
    item("Body", ITEM_BO, SLOT_USE_H);
    item("Pistol", ITEM_WE);
    loadFactions();
    EXPECT_EQ(soldiers(), (std::vector<Spawn>{{"Soldier", Pos3D(1, 28, 0), 0, "Pistol", ""}}));
}

// With no soldier shown the last soldier is null: the flying suit used to be put on it.
TEST_F(SandboxDisplayTest, NoSoldierToDressIsNoCrash) {
    item("Flying Suit", ITEM_AR, SLOT_USE_NONE);
    EXPECT_FALSE(loadSandboxForces().notNull());
    EXPECT_TRUE(soldiers().empty());
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(SandboxDisplayTest, WithoutAFlyingSuitTheLookupIsLogged) {
    item("Pistol", ITEM_WE);
    loadFactions();
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Object not found: Flying Suit | getCompendiumObject()"});
}

// The 200th hand-held item used to put its soldier at y = -2, off the map.
TEST_F(SandboxDisplayTest, AFullDisplayStopsAtTheNorthEdgeWithOneWarning) {
    for (int i = 0; i < 250; ++i) item("W" + std::to_string(i), ITEM_WE);
    loadFactions();
    const std::vector<Spawn> shown = soldiers();
    ASSERT_EQ(shown.size(), 199u);
    EXPECT_EQ(shown.back().pos, Pos3D(21, 0, 0));
    for (const Spawn& s : shown) EXPECT_GE(s.pos.y, 0) << s.weapon;
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"The display is full: W199 and the items after it are not shown | "
                                       "BS::loadFactions()"});
}

}  // namespace
