// The four spawners on small fixture maps: where each puts its unit, what it arms it with, the
// AI it gives it, the one-of-a-kind units of the ARRP pool, a map where nothing fits and a
// dataset that lacks what a spawner names.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "missions/spawners.h"
#include "support/battle_map.h"
#include "support/world_fixture.h"
#include "world/ai/entity_ai.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

// Runs the ARRP, Area 51 and Exodus spawners on a small hand-made dataset and checks the cell,
// faction, weapon and AI of the units they return. SetUp creates the races, units, items and
// factions that the spawners look up; a test then lays a map and fills in the battle's area tables
// before its first spawn. Units land in the shared entityManager, so expectEveryUnitPlaced() and
// liveUnits() walk its slots to find one that a spawner left behind. Several tests edit the
// records, view counts or flags in place to steer a spawner down another path.
class SpawnerTest : public WorldTest {
protected:
    std::unique_ptr<BattleScape> makeBattle() override { return std::make_unique<Battle>(); }

    void SetUp() override {
        WorldTest::SetUp();
        newBattle();
        map = std::make_unique<TestBattleMap>();
        // Added in rising order because the tests fetch factions by number: 0 for the view counts,
        // 1 for the aliens and 6 for the civilians.
        for (int kind = 0; kind <= 6; ++kind) addFaction(kind);
        rightHand = slot("R.Hand", SLOT_MANIPULABLE_PRIMARY, SLOT_USE_H);
        const InvSlotData* leftHand = slot("L.Hand", SLOT_MANIPULABLE_SECONDARY, SLOT_USE_H);
        // Has to be filled before the units are made, because raceFor() hands these parts to each
        // race it creates.
        parts = {bodyPart("Torso", {}), bodyPart("Arms", {rightHand, leftHand})};
        // The tag is passed twice, as tag and as name, so a test can compare getName() with the
        // same words the spawners use.
        for (const char* tag : {"Greyl Soldier", "Ravener", "Phase Beast", "Hive Mother", "Mega Ravener",
                                "Colossus", "Handler", "Shredder", "Civilian"})
            kinds[tag] = entity(tag, tag, raceFor(tag));
        // Made ahead of the weapons, which all six refer to it by its id.
        ItemData* clip = item("Plasma Clip", ITEM_AM);
        for (const char* tag :
             {"Plasma Pistol", "Plasma Rifle", "Heavy Plasma", "Stun Launcher", "Blaster Launcher", "Pistol"})
            item(tag, ITEM_WE)->compatibleAmmo = {clip->id};
        item("Alien Grenade", ITEM_GR);
        item("Psi-Amp", ITEM_GE);
        // These flags are not part of the fixture and keep their value between tests; one left
        // raised would keep its unit out of the next test's pool.
        arrpFirstUniqueSpawned = arrpSecondUniqueSpawned = false;
    }

    // Maps a unit to its race and creates the race on first use, so units of one race share one
    // record. "Phase Beast" gives "Ravener", which the Ravener itself has already created by then;
    // "Colossus" has no entry of its own and gives "Colossus".
    RaceData* raceFor(const std::string& tag) {
        const std::string r = tag == "Greyl Soldier" ? "Greyl"
                              : tag == "Phase Beast" ? "Ravener"
                              : tag == "Civilian"    ? "Human"
                                                     : tag;
        if (!races.count(r)) races[r] = race(r, 1, 17, 12, parts);
        return races[r];
    }

    /// A floor at level 0 and open air above it.
    void openMap(int width, int height, int depth) { build(width, height, depth, '.', ' '); }
    // Solid on all levels, so that no cell can take a unit.
    void walledMap(int width, int height, int depth) { build(width, height, depth, '#', '#'); }
    // Makes one layer per level, each with `height` strings of `width` characters. Only level 0
    // gets `ground`: build(30, 30, 4, '.', ' ') gives one layer of dots and three of blanks.
    void build(int width, int height, int depth, char ground, char above) {
        std::vector<std::vector<std::string>> layers;
        for (int z = 0; z < depth; ++z)
            layers.emplace_back(static_cast<size_t>(height),
                                std::string(static_cast<size_t>(width), z ? above : ground));
        map->build(layers);
    }

    /// Every unit that exists stands on its own cells, in a side: none waits on no cell.
    static void expectEveryUnitPlaced() {
        for (size_t slotIndex = 0; slotIndex < entityManager.getSlotCount(); ++slotIndex) {
            const Entity* unit = entityManager.getInSlot(slotIndex);
            // Slots of destroyed units stay in the count and come back null.
            if (!unit) continue;
            const Pos3D o = unit->getOrigin();
            // Must come before the cell lookup, which needs a position on the map. The ASSERT
            // leaves only this helper, not the test that called it.
            ASSERT_TRUE(cellMap.inBounds(o)) << unit->getName() << " stands nowhere";
            // Checks the link in both directions: the unit names a cell, and that cell has to name
            // the same unit as its occupant.
            EXPECT_EQ(cellMap.at(o)->getEntity(), unit->getHandle());
            EXPECT_TRUE(unit->getFaction().notNull());
        }
    }
    static size_t liveUnits() {
        size_t n = 0;
        for (size_t i = 0; i < entityManager.getSlotCount(); ++i) n += entityManager.getInSlot(i) != nullptr;
        return n;
    }
    // Both corners belong to the box, so x from 24 to 35 is 12 cells.
    static bool inside(const Pos3D& p, const Cube& c) {
        return p.x >= c.min.x && p.x <= c.max.x && p.y >= c.min.y && p.y <= c.max.y && p.z >= c.min.z &&
               p.z <= c.max.z;
    }
    /// The ERROR entries of a spawn that must give no unit.
    static std::vector<std::string> errorsOf(const std::function<Handle<Entity>()>& spawn,
                                             const std::string& what) {
        // The log grows through the whole test, so the count is taken before the spawn and only
        // later entries are returned. Otherwise a table of cases would see the errors of the cases
        // before it.
        const size_t before = entriesAt(LOG_ERROR).size();
        EXPECT_TRUE(spawn().isNull()) << what;
        const std::vector<std::string> all = entriesAt(LOG_ERROR);
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
    /// The goal handed to the unit's AI, as text.
    static std::string goalOf(const Entity& unit) { return toString(unit.getAI()->getAssignedGoal()); }

    std::unique_ptr<TestBattleMap> map;
    InvSlotData* rightHand = nullptr;
    std::vector<const BodyPartData*> parts;
    // Keyed by race name as first created; tests rename a race or swap its anatomy through these
    // pointers, and the key stays the same.
    std::map<std::string, RaceData*> races;
    std::map<std::string, EntityData*> kinds;
};

TEST_F(SpawnerTest, ArrpLandsOnlyInAreasThatTakeAliensAndEachOneOfAKindOncePerBattle) {
    openMap(30, 30, 4);
    // An area is 15 cells a side, so this 30 x 30 map uses only the slots (0,0) to (1,1) of the
    // table. With the three lines below they hold 11, 10, 0 and, at (1,1), the default 9.
    battle().spawnTerrain.create(4, 4, 9);
    battle().spawnTerrain.at(0, 0) = 11;
    battle().spawnTerrain.at(1, 0) = 10;  // always accepted
    battle().spawnTerrain.at(0, 1) = 0;
    std::map<std::string, int> chosen;
    std::set<std::pair<int, int>> slots;
    for (int i = 0; i < 80; ++i) {
        const Handle<Entity> h = spawnAlienARRP(true);
        ASSERT_TRUE(h.notNull());
        ++chosen[h->getName()];
        const Pos3D o = h->getOrigin();
        // Turns a cell into its area: x 17, y 4 gives slot (1,0).
        slots.insert({o.x / 15, o.y / 15});
        EXPECT_EQ(h->getFaction(), battle().getFaction(1));
        EXPECT_EQ(o.z, 0) << "sinks to the floor";
    }
    expectEveryUnitPlaced();
    EXPECT_EQ(slots.count({0, 0}) + slots.count({1, 1}), 0u) << "types 11 and 9 take no alien";
    EXPECT_TRUE(slots.count({1, 0}));
    // Eighty draws make it very likely that both units have come up, while the flags hold each to
    // a single appearance.
    EXPECT_EQ(chosen["Hive Mother"], 1);
    EXPECT_EQ(chosen["Mega Ravener"], 1);
    // This unit is of the Ravener race, so sharing a race is not enough to enter the pool. count()
    // is used because [] would add an entry.
    EXPECT_EQ(chosen.count("Phase Beast"), 0u);
    // A loaded battle starts with both flags down: the pool offers them again.
    arrpFirstUniqueSpawned = arrpSecondUniqueSpawned = false;
    int again = 0;
    // The units of the first batch are still on the map, so a second appearance shows that the
    // flags alone decide, not who is alive. The loop stops once two have come.
    for (int i = 0; i < 80 && again < 2; ++i) {
        const std::string name = spawnAlienARRP(false)->getName();
        again += name == "Hive Mother" || name == "Mega Ravener";
    }
    EXPECT_EQ(again, 2);
}

TEST_F(SpawnerTest, OverManySeedsNoAlienLandsInAnAreaThatRefusesIt) {
    openMap(60, 60, 2);
    // 60 cells make 4 areas of 15 a side, so here the whole table is in use. Only (1,2) with type
    // 10 and (2,3) with type 6 take an alien.
    battle().spawnTerrain.create(4, 4, 9);
    battle().spawnTerrain.at(3, 0) = 11;
    battle().spawnTerrain.at(1, 2) = 10;
    battle().spawnTerrain.at(2, 3) = 6;
    // Exodus divides the same 60 cells differently, into 5 areas of 12 a side.
    battle().exodusAreaTypes.create(5, 5, 0);
    for (int x = 0; x < 5; ++x) battle().exodusAreaTypes.at(x, 1) = 4;  // the road
    // The areas touching the evacuation are closed as well. Around the corner (0,4) these are
    // (0,3), (1,3) and (1,4), which is what `evac` tests below.
    battle().exodusEvacArea = Pos2D(0, 4);
    for (unsigned seed = 1; seed <= 500; ++seed) {
        // Seeding in each round ties a failure to the number printed with it.
        randomGen.seed(seed);
        const Handle<Entity> arrp = spawnAlienARRP(true);
        ASSERT_TRUE(arrp.notNull()) << seed;
        const Pos3D a = arrp->getOrigin();
        const int type = battle().spawnTerrain.at(a.x / 15, a.y / 15);
        EXPECT_TRUE(type == 10 || type == 6) << "seed " << seed << " at " << toString(a);
        // The remainder runs through the groups 0, 1 and 2 in turn.
        const Handle<Entity> exodus = spawnAlienExodus(true, static_cast<int>(seed % 3));
        ASSERT_TRUE(exodus.notNull()) << seed;
        // Its area's own cells: never the road's row of slots or the slots by the evacuation.
        const Pos3D e = exodus->getOrigin();
        const bool road = e.y / 12 == 1;
        const bool evac = e.x / 12 <= 1 && e.y / 12 >= 3;
        EXPECT_FALSE(road || evac) << "seed " << seed << " at " << toString(e);
        expectEveryUnitPlaced();
        // Both go before the next seed, so the map does not fill up over 500 rounds and the final
        // count can be zero.
        arrp->destroy();
        exodus->destroy();
    }
    EXPECT_EQ(liveUnits(), 0u);
}

TEST_F(SpawnerTest, Area51HandlersStandByTheirLeaderAndTheOthersGoForTheGoals) {
    openMap(40, 40, 4);
    const Pos3D at(30, 30, 1);
    const Handle<Entity> leader = battle().spawnEntity(battle().getFaction(1), true, "Colossus", &at, 0, "",
                                                       "", "R.Hand", "", "", "L.Hand", 6);
    for (int i = 0; i < 12; ++i) {
        const Handle<Entity> h = spawnAlienArea51(true, 3, leader);
        ASSERT_TRUE(h.notNull());
        // The leader's position give or take 8 cells in x and y, 30 - 8 = 22 to 30 + 8 = 38, on
        // any of the four levels.
        EXPECT_TRUE(inside(h->getOrigin(), Cube(Pos3D(22, 22, 0), Pos3D(38, 38, 3))))
            << toString(h->getOrigin());
        EXPECT_EQ(h->getAI()->getFollowTarget(), leader);
        EXPECT_EQ(h->getItemInSlot(rightHand)->getData()->tag, "Plasma Pistol");
    }
    // A goal need not lie on the map: of these nine only (39,35,1) is within the 40 x 40 cells
    // laid here. The check compares text only.
    const std::set<std::string> goals{"(27,53,1)", "(39,35,1)", "(53,37,1)", "(47,53,1)", "(35,54,1)",
                                      "(38,43,1)", "(56,55,0)", "(55,40,1)", "(29,55,1)"};
    for (int group = 0; group < 3; ++group) {
        const Handle<Entity> h = spawnAlienArea51(true, group, Handle<Entity>());
        ASSERT_TRUE(h.notNull());
        EXPECT_TRUE(goals.count(goalOf(*h))) << goalOf(*h);
    }
    // A Colossus that found no place, or one gone since: the Handler keeps to the strips.
    const Handle<Entity> gone = leader;
    leader->destroy();
    // One handle is null and the other still names the destroyed leader. Both have to count as
    // having no leader.
    for (const Handle<Entity> lead : {Handle<Entity>(), gone}) {
        const Handle<Entity> h = spawnAlienArea51(false, 3, lead);
        ASSERT_TRUE(h.notNull());
        // The strips run along two edges of the map, 14 cells deep (0 to 13), well away from the
        // box around the leader.
        EXPECT_TRUE(h->getOrigin().x <= 13 || h->getOrigin().y <= 13) << toString(h->getOrigin());
        EXPECT_TRUE(h->getAI()->getFollowTarget().isNull());
    }
    // Comes last because units made from here on have no AI, and the goal and follow checks above
    // would dereference null.
    noAI = true;
    EXPECT_EQ(spawnAlienArea51(true, 0, Handle<Entity>())->getAI(), nullptr);
    expectEveryUnitPlaced();
}

TEST_F(SpawnerTest, ExodusAliensAvoidTheEvacuationAndTheRoadAndPreferUnseenAreas) {
    openMap(60, 60, 2);
    battle().exodusAreaTypes.create(5, 5, 0);
    for (int x = 0; x < 5; ++x) battle().exodusAreaTypes.at(x, 2) = 3;  // the road
    battle().exodusEvacArea = Pos2D(4, 2);
    // Gives the slot that holds the cell, or an empty set if that slot is on the road or next to
    // the evacuation. Cell (13,50) gives (1,4); cell (40,15) is in (3,1), beside the evacuation at
    // (4,2), and gives nothing.
    const auto allowedSlots = [](const Pos3D& o) {
        std::set<std::pair<int, int>> s;
        for (int sx = 0; sx < 5; ++sx)
            for (int sy = 0; sy < 5; ++sy)
                if (sy != 2 && !(sx >= 3 && sy >= 1 && sy <= 3) && o.x >= 12 * sx && o.x <= 12 * sx + 11 &&
                    o.y >= 12 * sy && o.y <= 12 * sy + 11)
                    s.insert({sx, sy});
        return s;
    };
    // One corner of every area seen but those of the area (0, 0): it is the only unseen one.
    Matrix3D<int32_t>& seen = battle().getFaction(0)->getViewCounts();
    seen.resize(60, 60, 2);
    seen.fill(0);
    // Marks one corner per area and varies which one, so that a spawner looking at a single fixed
    // corner would take a seen area for unseen. Area (1,0) is marked at (23,11), area (1,1) at
    // (12,23) and area (2,1) at (35,12).
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (i > 0 || j > 0) seen.at(12 * i + 11 * ((i + j) % 2), 12 * j + 11 * (i % 2), 0) = 1;
    for (int group = 0; group < 3; ++group) {
        const Handle<Entity> h = spawnAlienExodus(true, group);
        ASSERT_TRUE(h.notNull());
        EXPECT_TRUE(allowedSlots(h->getOrigin()).count({0, 0})) << toString(h->getOrigin());
        EXPECT_EQ(goalOf(*h), "(-1,-1,-1)") << "no goal";
    }
    // With no unseen area left, the preference has nothing to pick from and the spawner has to
    // fall back on the seen ones.
    seen.fill(1);
    std::set<std::pair<int, int>> used;
    for (int i = 0; i < 30; ++i) {
        const Handle<Entity> h = spawnAlienExodus(false, i % 3);
        ASSERT_TRUE(h.notNull());
        const auto s = allowedSlots(h->getOrigin());
        EXPECT_FALSE(s.empty()) << toString(h->getOrigin());
        used.insert(s.begin(), s.end());
    }
    // Sixteen areas are open: five each in rows 0 and 4, three each in rows 1 and 3. Thirty units
    // in no more than three of them would mean the choice is stuck.
    EXPECT_GT(used.size(), 3u) << "all seen: every area outside the evacuation and the road";
    expectEveryUnitPlaced();
}

TEST_F(SpawnerTest, CiviliansStandInTheirAreaArmedAndDrivenBySlot) {
    openMap(60, 60, 2);
    // The civilians get one of these cells as their goal, so the list has to be there before the
    // first spawn.
    battle().exodusEvacCells = {Pos3D(50, 50, 0), Pos3D(51, 50, 0)};
    // A negative x in the slot means the whole map, where -1 brings an unarmed scout and -2 an
    // armed unit with AI_NORM. Slot (2,3) means its own 12 x 12 cells, x from 2 * 12 = 24 to 35
    // and y from 3 * 12 = 36 to 47.
    const struct {
        Pos2D slot;
        Cube box;
        int ai;
        bool armed;
    } cases[] = {{Pos2D(-1, 0), Cube(0, 0, 0, 59, 59, 1), AI_SCOUT, false},
                 {Pos2D(-2, 0), Cube(0, 0, 0, 59, 59, 1), AI_NORM, true},
                 {Pos2D(2, 3), Cube(24, 36, 0, 35, 47, 1), AI_SCOUT, false}};
    for (const auto& c : cases)
        for (int i = 0; i < 5; ++i) {
            const Handle<Entity> h = spawnCivilianExodus(true, c.slot);
            ASSERT_TRUE(h.notNull());
            EXPECT_TRUE(inside(h->getOrigin(), c.box)) << toString(h->getOrigin());
            EXPECT_EQ(h->getFaction(), battle().getFaction(6));
            EXPECT_EQ(h->getAI()->getType(), c.ai);
            const Item* held = h->getItemInSlot(rightHand).get();
            // Compared both ways, so a weapon in the hand of an unarmed civilian fails as well as
            // a missing one.
            EXPECT_EQ(held != nullptr, c.armed);
            if (held) {
                EXPECT_EQ(held->getData()->tag, "Pistol");
            }
            EXPECT_TRUE(goalOf(*h) == "(50,50,0)" || goalOf(*h) == "(51,50,0)") << goalOf(*h);
        }
    expectEveryUnitPlaced();
}

// The Exodus spawners used 13 cells a side and levels up to 12, so a unit sent to a slot could
// land one row or column into the next slot, or (its tries falling off the map) anywhere.
TEST_F(SpawnerTest, ExodusSlotSpawnsKeepToTheSlotsOwnCells) {
    openMap(60, 60, 2);
    battle().exodusEvacCells = {Pos3D(50, 50, 0)};
    // A single draw would seldom touch the border. Over 300 seeds a box one cell too wide should
    // show up as x 36 or y 48.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        randomGen.seed(seed);
        const Handle<Entity> h = spawnCivilianExodus(true, Pos2D(2, 3));
        ASSERT_TRUE(h.notNull()) << seed;
        EXPECT_TRUE(inside(h->getOrigin(), Cube(24, 36, 0, 35, 47, 1)))
            << "seed " << seed << " at " << toString(h->getOrigin());
        // The slot has only 144 floor cells, so 300 units left standing would run out of room.
        h->destroy();
    }
    EXPECT_EQ(liveUnits(), 0u);
}

// A terror unit of a race without a hand slot used to end the game with a FATAL entry, though it
// is given nothing to hold; a unit that is armed still needs the hand.
TEST_F(SpawnerTest, OnlyAnArmedAlienNeedsAHandSlot) {
    openMap(60, 60, 2);
    battle().spawnTerrain.create(4, 4, 10);
    battle().exodusAreaTypes.create(5, 5, 0);
    battle().exodusEvacArea = Pos2D(4, 4);
    // This race is made only for its anatomy, one body part without slots.
    auto* const handless = race("Handless", 1, 17, 12, {bodyPart("Body", {})})->anatomy;
    // Phase Beast is affected too, through its Ravener race, so whichever terror unit is drawn has
    // no hand.
    for (const char* r : {"Ravener", "Colossus", "Handler"}) races[r]->anatomy = handless;
    // An empty `fatal` means the spawn has to succeed with a unit that holds nothing.
    const struct {
        const char* what;
        std::function<Handle<Entity>()> spawn;
        std::string fatal;
    } cases[] = {
        {"Exodus terror unit", [] { return spawnAlienExodus(false, 1); }, ""},
        {"Area 51 Colossus", [] { return spawnAlienArea51(false, 2, Handle<Entity>()); }, ""},
        {"Area 51 Handler", [] { return spawnAlienArea51(false, 3, Handle<Entity>()); },
         "Could not find SLOT_MANIPULABLE_1 for alien race: Handler | BS::spawnAlien_Area51()"},
    };
    for (const auto& c : cases) {
        // fatalOf() returns the logged text, so the unit is carried out of the lambda through this
        // variable. It stays null in the Handler case, which is why the loop skips the checks
        // below for it.
        Handle<Entity> made;
        EXPECT_EQ(fatalOf([&] { made = c.spawn(); }), c.fatal) << c.what;
        if (!c.fatal.empty()) continue;
        ASSERT_TRUE(made.notNull()) << c.what;
        EXPECT_TRUE(made->getItems().empty()) << c.what;
    }
    expectEveryUnitPlaced();
}

// A map where nothing fits used to keep every spawner searching for ever.
TEST_F(SpawnerTest, AWalledInMapEndsEverySearchWithOneErrorAndNoUnitLeft) {
    walledMap(30, 30, 4);
    // Type 10 takes aliens, so the searches fail on the walls and not on the area types.
    battle().spawnTerrain.create(4, 4, 10);
    const auto started = std::chrono::steady_clock::now();
    const struct {
        const char* place;
        std::function<Handle<Entity>()> spawn;
    } cases[] = {
        {"BS::spawnAlien_ARRP()", [] { return spawnAlienARRP(false); }},
        {"BS::spawnAlien_Area51()", [] { return spawnAlienArea51(false, 0, Handle<Entity>()); }},
        {"BS::spawnAlien_Area51()", [] { return spawnAlienArea51(false, 3, Handle<Entity>()); }},
        {"BS::spawnAlien_Exodus()", [] { return spawnAlienExodus(false, 1); }},
        {"BS::spawnCivilian_Exodus()", [] { return spawnCivilianExodus(false, Pos2D(-2, 0)); }},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> errors = errorsOf(c.spawn, c.place);
        // Ends the test unless there is exactly one entry, since errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << c.place;
        EXPECT_TRUE(errors[0].starts_with("No place found for ")) << errors[0];
        EXPECT_TRUE(errors[0].ends_with(std::string(" | ") + c.place)) << errors[0];
        // A spawner makes the unit before it has a place for it, so a failed search has to remove
        // it again.
        EXPECT_EQ(liveUnits(), 0u) << c.place;
    }
    // One limit for the five searches together, not for each.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // No area left outside the evacuation and the road: the unit made for it goes too.
    battle().exodusAreaTypes.create(5, 5, 4);
    // Type 4 marks road, as in the test over many seeds, so all 25 areas are closed. The expected
    // text names BS::update() as its place, unlike the other spawner errors here.
    EXPECT_EQ(errorsOf([] { return spawnAlienExodus(true, 0); }, "no area"),
              std::vector<std::string>{"Somehow absolutely no okay areas... | BS::update()"});
    EXPECT_EQ(liveUnits(), 0u);
    // An ARRP map whose areas all refuse aliens would draw areas for ever.
    battle().spawnTerrain.create(4, 4, 9);
    // The map is still walled in, yet the error is about areas: they are checked before any search
    // for a cell begins.
    EXPECT_EQ(errorsOf([] { return spawnAlienARRP(true); }, "no ARRP area"),
              std::vector<std::string>{"No area takes an alien | BS::spawnAlien_ARRP()"});
}

TEST_F(SpawnerTest, WhatTheDataLacksIsNamedAndDrawsNothing) {
    openMap(30, 30, 4);
    battle().spawnTerrain.create(4, 4, 10);
    // The Handler comes unarmed without its pistol and amplifier.
    itemCompendium[static_cast<size_t>(getCompendiumIndex(itemCompendium, "Plasma Pistol"))]->tag = "Gone";
    // Lookups go by tag, so a changed tag makes the item impossible to find while its record stays
    // in the list and the indices of the others hold.
    itemCompendium[static_cast<size_t>(getCompendiumIndex(itemCompendium, "Psi-Amp"))]->tag = "Gone too";
    Handle<Entity> handler = spawnAlienArea51(true, 3, Handle<Entity>());
    ASSERT_TRUE(handler.notNull());
    EXPECT_TRUE(handler->getItems().empty());
    // The full list of errors so far, which also fixes the order: pistol first, then amplifier.
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{"Item not found: Plasma Pistol | BS::spawnAlien_Area51()",
                                        "Item not found: Psi-Amp | BS::spawnAlien_Area51()"}));
    // The draws by race compare the race's name, so renaming these five empties those pools.
    // Handler and Human keep their names.
    for (const char* race : {"Greyl", "Ravener", "Colossus", "Hive Mother", "Mega Ravener"})
        races[race]->name = "Extinct";
    // The Shredder is fetched by its tag and not through a race, so its own record has to change.
    kinds["Shredder"]->tag = "Scrapped";
    kinds["Hive Mother"]->tag = kinds["Mega Ravener"]->tag = "Lost";
    const struct {
        std::function<Handle<Entity>()> spawn;
        std::string error;
    } cases[] = {
        {[] { return spawnAlienARRP(false); }, "Nothing to draw from: ARRP aliens | BS::spawnAlien_ARRP()"},
        {[] { return spawnAlienArea51(false, 0, Handle<Entity>()); },
         "Nothing to draw from: rank-and-file aliens | BS::spawnAlien_Area51()"},
        {[] { return spawnAlienArea51(false, 2, Handle<Entity>()); },
         "Nothing to draw from: race Colossus | BS::spawnAlien_Area51()"},
        {[] { return spawnAlienExodus(false, 1); },
         "Nothing to draw from: terror units | BS::spawnAlien_Exodus()"},
        {[] { return spawnAlienExodus(false, 2); }, "Object not found: Shredder | getCompendiumObject()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorsOf(c.spawn, c.error), std::vector<std::string>{c.error});
    }
    // The one unit is the Handler spawned at the start; none of the five failed spawns added
    // another.
    EXPECT_EQ(liveUnits(), 1u);
}

}  // namespace
