// The ARRP and Exodus maps set up from the shipped area files: over a run of seeds the set-up logs
// nothing worse than a notice, and every cell the rosters place a unit or an item on is free,
// passable and held up; the same seed twice in one run builds the same map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/race_data.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "missions/mission_hooks.h"
#include "missions/spawners.h"
#include "shipped_battle.h"
#include "support/log_capture.h"
#include "support/sanitized.h"
#include "support/shipped_content.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

/// The cells of a 15 x 15 ARRP area the roster uses, as offsets from its corner: the squad and
/// its kit on the landing craft's deck (9), the alien stock (10), the depot's stock and tank (11).
struct RosterCells {
    int type;
    std::vector<Pos3D> offsets;
};

std::vector<Pos3D> box(int x0, int y0, int x1, int y1, int z) {
    std::vector<Pos3D> cells;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells.emplace_back(x, y, z);
    return cells;
}

const std::vector<RosterCells> kArrpRosterCells = {
    {9, box(4, 10, 10, 11, 1)},
    {10, {{3, 3, 0}, {3, 5, 0}, {3, 7, 0}, {5, 2, 0}, {7, 4, 0}, {8, 8, 0}, {9, 6, 0}}},
    {11, box(5, 5, 9, 10, 0)},
};

/// The evacuation slot's squad, guard and the guard's tank (two cells by two), from its corner.
const std::vector<Pos3D> kExodusEvacCells = {
    {5, 5, 0}, {8, 8, 0}, {5, 8, 0}, {8, 5, 0}, {0, 6, 0}, {11, 8, 0}, {6, 6, 0},  {7, 6, 0},
    {6, 7, 0}, {7, 7, 0}, {4, 4, 0}, {9, 9, 0}, {2, 9, 0}, {1, 2, 0},  {10, 3, 0}, {8, 11, 0},
};

class ShippedAreasTest : public ShippedBattleTest {
protected:
    void SetUp() override {
        ShippedBattleTest::SetUp();
        if (HasFatalFailure()) return;
        const auto load = battleHooks.loadMapChars;
        battleHooks.loadMapChars = [this, load](Matrix3D<int>& cells, Matrix3D<int>& props) {
            const bool built = load(cells, props);
            lastCells = cells;
            return built;
        };
    }
    /// Empty when a unit can stand at p: a floor it may cross, no prop, held up from below.
    static std::string standingFault(const Pos3D& p) {
        if (!cellMap.inBounds(p)) return "off the map";
        const Cell& cell = *cellMap.at(p);
        if (cell.isEmpty() || !cell.isPassable()) return "no floor to stand on (" + cell.getDataName() + ")";
        if (!cell.getProp().isNull()) return "a prop stands there";
        if (p.z > 0) {
            const Cell& below = *cellMap.at(p.x, p.y, p.z - 1);
            if (!below.getData() || below.getData()->verticalSupport == 0)
                return "nothing below holds it up (" + below.getDataName() + ")";
        }
        return "";
    }

    /// The first seed from 1 whose battle of the mode meets the test; 0 when none up to the bound.
    template <class Test>
    int seedWhere(int mode, Test&& test) {
        for (int seed = 1; seed <= 400; ++seed)
            if (build(mode, seed) && test()) return seed;
        return 0;
    }
    /// The units of the side of the kind (an index of factionNames), in the order they joined.
    std::vector<const Entity*> membersOf(int kind) const {
        std::vector<const Entity*> out;
        if (const Faction* f = battle->findFaction(kind).get())
            for (Handle<Entity> h : f->getMembers())
                if (const Entity* e = h.get()) out.push_back(e);
        return out;
    }
    static std::string tagOf(const Entity* e) { return e && e->getData() ? e->getData()->tag : "?"; }
    /// Hides an item from the roster's lookups, as a data folder without it would.
    static void hideItem(const std::string& tag) {
        for (auto& record : itemCompendium)
            if (record && record->tag == tag) record->tag = "(hidden) " + tag;
    }
    /// The loose items of the tag within the box of cells (every level).
    static int itemsIn(const std::string& tag, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int z = 0; z < cellMap.getSizeZ(); ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    for (Handle<Item> h : cellMap.at(x, y, z)->getItems())
                        if (const Item* i = h.get(); i && i->getData() && i->getData()->tag == tag) ++n;
        return n;
    }

    Matrix3D<int> lastCells;
};

TEST_F(ShippedAreasTest, RosterCellsAreFreeOnEveryArrpAndExodusMap) {
    for (int seed = 1; seed <= 40; ++seed) {
        ASSERT_TRUE(build(GAME_ARRP, seed)) << "seed " << seed;
        const Matrix2D<int32_t>& types = battle->spawnTerrain;
        for (const RosterCells& area : kArrpRosterCells)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    if (types.at(i, j) != area.type) continue;
                    for (const Pos3D& o : area.offsets) {
                        const Pos3D p(15 * i + o.x, 15 * j + o.y, o.z);
                        EXPECT_EQ(standingFault(p), "")
                            << "ARRP seed " << seed << " type " << area.type << " at " << toString(p);
                    }
                }

        ASSERT_TRUE(build(GAME_EXODUS, seed)) << "seed " << seed;
        const Pos2D slot = battle->exodusEvacArea;
        for (const Pos3D& o : kExodusEvacCells) {
            const Pos3D p(12 * slot.x + o.x, 12 * slot.y + o.y, 0);
            EXPECT_EQ(standingFault(p), "") << "Exodus seed " << seed << " at " << toString(p);
        }
        for (const Pos3D& p : battle->exodusEvacCells) EXPECT_EQ(standingFault(p), "") << toString(p);
    }
    EXPECT_EQ(entriesAt(LOG_FATAL), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_WARNING), std::vector<std::string>{});
}

// The pool shuffle draws from the runtime generator, which seeding randomGen did not restart: a
// second game of the same seed in one run built another map.
TEST_F(ShippedAreasTest, SameSeedTwiceInOneRunBuildsTheSameMap) {
    for (int mode : {GAME_ARRP, GAME_EXODUS}) {
        ASSERT_TRUE(build(mode, 42));
        const Matrix3D<int> first = lastCells;
        for (int k = 0; k < 777; ++k) crtRand();  // the rest of a game draws from it too
        ASSERT_TRUE(build(mode, 42));
        bool same = lastCells.getSizeZ() == first.getSizeZ();
        for (int z = 0; same && z < first.getSizeZ(); ++z)
            for (int y = 0; y < first.getSizeY(); ++y)
                for (int x = 0; x < first.getSizeX(); ++x)
                    same = same && lastCells.at(x, y, z) == first.at(x, y, z);
        EXPECT_TRUE(same) << "mode " << mode;
    }
}

TEST_F(ShippedAreasTest, ArrpSquadStandsOnTheLandingAreaAndTheHeavyTankWaitsInTheDepot) {
    // The landing area lies in another slot from seed to seed; the squad follows its corner.
    for (int seed = 1; seed <= 8; ++seed) {
        ASSERT_TRUE(build(GAME_ARRP, seed));
        Pos3D corner(-1, -1, -1);
        for (int ax = 0; ax < 4; ++ax)
            for (int ay = 0; ay < 4; ++ay)
                if (battle->spawnTerrain.at(ax, ay) == 9) corner = Pos3D(15 * ax, 15 * ay, 0);
        const std::vector<const Entity*> squad = membersOf(0);
        ASSERT_EQ(squad.size(), 9u) << "seed " << seed;
        EXPECT_EQ(tagOf(squad[0]), "Tank, Tracked");
        EXPECT_EQ(squad[0]->getOrigin(), corner + Pos3D(9, 10, 1)) << "seed " << seed;
        EXPECT_EQ(tagOf(squad[8]), "Commander");
        EXPECT_EQ(squad[8]->getOrigin(), corner + Pos3D(5, 11, 1)) << "seed " << seed;
        for (const Entity* e : squad) EXPECT_EQ(e->getFacing(), 2) << tagOf(e);
    }
    // No auto weapons on the tank's definition: the roster's cannon is what it carries.
    const Entity* ownTank = membersOf(0)[0];
    ASSERT_EQ(ownTank->getItems().size(), 1u);
    EXPECT_EQ(ownTank->getItems()[0].get()->getData()->tag, "HWP Cannon");

    const Entity* tank = battle->arrpTank.get();
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tagOf(tank), "Heavy Tank, Tracked");
    ASSERT_NE(tank->getAI(), nullptr);
    EXPECT_EQ(tank->getAI()->getType(), 0);
    EXPECT_EQ(membersOf(1).size(), 4u);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// The rosters used to take faction kinds for turn-order indices: the ARRP depot's tank and the
// Area 51 war machines joined Area 51, the garrison and its tank Onigumo, and the Exodus guard the
// civilians. Every roster unit of a tag must be in a side of a kind its rows name (0 VANGUARD,
// 1 Alien, 2 Civilian, 3 Reinforcements, 4 Area 51, 6 National Guard), and every row is met.
TEST_F(ShippedAreasTest, RosterUnitsJoinTheSideOfTheirKind) {
    struct Row {
        int mode;
        const char* tag;
        int kind;
    };
    static const Row rows[] = {
        {GAME_ARRP, "Tank, Tracked", 0},
        {GAME_ARRP, "Rookie", 0},
        {GAME_ARRP, "Sergeant", 0},
        {GAME_ARRP, "Captain", 0},
        {GAME_ARRP, "Commander", 0},
        {GAME_ARRP, "Heavy Tank, Tracked", 3},
        {GAME_AREA51, "Rookie", 0},
        {GAME_AREA51, "Sergeant", 0},
        {GAME_AREA51, "Captain", 0},
        {GAME_AREA51, "Commander", 0},
        {GAME_AREA51, "Tank, Tracked", 0},
        {GAME_AREA51, "Striderbot MkII", 3},
        {GAME_AREA51, "Captured Striderbot", 3},
        {GAME_AREA51, "Area 51 Soldier", 4},
        {GAME_AREA51, "Area 51 Tank", 4},
        {GAME_EXODUS, "Rookie", 0},
        {GAME_EXODUS, "Sergeant", 0},
        {GAME_EXODUS, "Captain", 0},
        {GAME_EXODUS, "Nat.Guard M1A1", 6},
        {GAME_EXODUS, "Nat.Guard Soldier", 6},
    };
    for (int mode : {GAME_ARRP, GAME_AREA51, GAME_EXODUS})
        for (int seed : {1, 42}) {
            ASSERT_TRUE(build(mode, seed)) << "mode " << mode << " seed " << seed;
            std::vector<int> met(std::size(rows), 0);
            for (Handle<Faction> fh : battle->getFactions()) {
                const Faction* side = fh.get();
                if (!side) continue;
                for (Handle<Entity> h : side->getMembers()) {
                    const Entity* e = h.get();
                    if (!e) continue;
                    bool named = false, matched = false;
                    for (size_t i = 0; i < std::size(rows); ++i) {
                        if (rows[i].mode != mode || tagOf(e) != rows[i].tag) continue;
                        named = true;
                        if (rows[i].kind != side->getKind()) continue;
                        matched = true;
                        ++met[i];
                    }
                    EXPECT_TRUE(!named || matched)
                        << tagOf(e) << " (mode " << mode << ", seed " << seed << ") in side " << side->getId()
                        << " of kind " << side->getKind();
                }
            }
            for (size_t i = 0; i < std::size(rows); ++i) {
                if (rows[i].mode != mode) continue;
                EXPECT_GT(met[i], 0) << rows[i].tag << " in a side of kind " << rows[i].kind << " (mode "
                                     << mode << ", seed " << seed << ")";
            }
        }
}

TEST_F(ShippedAreasTest, ArrpWithoutAIOrPersonalArmorKeepsTheRosterOtherwise) {
    noAI = true;
    hideItem("Personal Armor");
    ASSERT_TRUE(build(GAME_ARRP, 42));
    const std::vector<const Entity*> squad = membersOf(0);
    ASSERT_GE(squad.size(), 9u);
    for (int i : {5, 6}) {
        EXPECT_EQ(tagOf(squad[static_cast<size_t>(i)]), "Sergeant");
        EXPECT_TRUE(squad[static_cast<size_t>(i)]->getArmor().isNull()) << "member " << i;
    }
    ASSERT_NE(battle->arrpTank.get(), nullptr);
    EXPECT_EQ(battle->arrpTank.get()->getAI(), nullptr);
    const std::vector<const Entity*> aliens = membersOf(1);
    EXPECT_EQ(aliens.size(), 4u);
    for (const Entity* e : aliens) EXPECT_EQ(e->getAI(), nullptr) << tagOf(e);
}

TEST_F(ShippedAreasTest, ExodusForcesFaceIntoTheMapFromTheEvacuationSlot) {
    struct Case {
        Pos2D slot;
        int facing;
        Pos3D tank;
    };
    const Case cases[] = {{{4, 2}, 6, {54, 30, 0}}, {{2, 0}, 4, {30, 6, 0}}};
    for (const Case& c : cases) {
        const int seed = seedWhere(GAME_EXODUS, [&] { return battle->exodusEvacArea == c.slot; });
        ASSERT_NE(seed, 0) << toString(Pos3D(c.slot, 0));
        // The guard's detachment: its tank first, then six soldiers.
        std::vector<const Entity*> guard = membersOf(6);
        ASSERT_EQ(guard.size(), 7u);
        EXPECT_EQ(tagOf(guard[0]), "Nat.Guard M1A1");
        EXPECT_EQ(guard[0]->getOrigin(), c.tank);
        std::vector<const Entity*> evacuees = membersOf(0);
        EXPECT_EQ(evacuees.size(), 6u);
        evacuees.insert(evacuees.end(), guard.begin(), guard.end());
        for (const Entity* e : evacuees)
            EXPECT_EQ(e->getFacing(), c.facing) << "seed " << seed << " " << tagOf(e);
    }
}

TEST_F(ShippedAreasTest, ExodusBodiesKeepToTheirSlotBoundsAndLeaveTheEvacuationSlot) {
    static const int bounds[19][2] = {{2, 8},  {2, 8},  {2, 8},   {2, 4}, {2, 4},  {8, 12}, {8, 16},
                                      {4, 8},  {6, 10}, {10, 15}, {2, 2}, {6, 10}, {6, 10}, {6, 10},
                                      {6, 10}, {0, 2},  {0, 2},   {0, 2}, {0, 2}};
    for (int seed = 1; seed <= 10; ++seed) {
        ASSERT_TRUE(build(GAME_EXODUS, seed));
        for (int ax = 0; ax < 5; ++ax)
            for (int ay = 0; ay < 5; ++ay) {
                const int n = itemsIn("Mutilated Body", 12 * ax, 12 * ay, 12 * ax + 11, 12 * ay + 11);
                if (battle->exodusEvacArea == Pos2D(ax, ay)) {
                    EXPECT_EQ(n, 0) << "seed " << seed;
                    continue;
                }
                const int type = battle->exodusAreaTypes.at(ax, ay);
                ASSERT_TRUE(type >= 0 && type < 19);
                EXPECT_GE(n, bounds[type][0]) << "seed " << seed << " type " << type;
                EXPECT_LE(n, bounds[type][1]) << "seed " << seed << " type " << type;
            }
    }
}

TEST_F(ShippedAreasTest, ExodusWithoutMutilatedBodyLogsTwiceAndStrewsNone) {
    hideItem("Mutilated Body");
    ASSERT_TRUE(build(GAME_EXODUS, 42));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              (std::vector<std::string>{"Object not found: Mutilated Body | getCompendiumObject()",
                                        "Mutilated Body item not found | BS::loadFactions()"}));
    EXPECT_EQ(itemsIn("(hidden) Mutilated Body", 0, 0, 59, 59), 0);
    EXPECT_EQ(membersOf(0).size(), 6u);
}

TEST_F(ShippedAreasTest, Area51RosterFillsItsFieldsAndSharedCells) {
    ASSERT_TRUE(build(GAME_AREA51, 42));
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    struct Field {
        Handle<Entity> unit;
        const char* tag;
        Pos3D at;
    };
    for (const Field& f : {Field{battle->area51Machine, "Striderbot MkII", {46, 54, 0}},
                           Field{battle->breachTurncoatA, "Captured Striderbot", {52, 43, 1}},
                           Field{battle->breachTurncoatB, "Captured Striderbot", {52, 47, 1}}}) {
        ASSERT_NE(f.unit.get(), nullptr) << f.tag;
        EXPECT_EQ(tagOf(f.unit.get()), f.tag);
        EXPECT_EQ(f.unit.get()->getOrigin(), f.at);
    }
    EXPECT_EQ(itemsIn("Rocket Launcher", 22, 51, 22, 51), 1);
    EXPECT_EQ(itemsIn("Large Rocket", 22, 51, 22, 51), 1);
    EXPECT_EQ(itemsIn("Small Rocket", 22, 51, 22, 51), 1);
    EXPECT_EQ(itemsIn("Remote Charge", 43, 51, 43, 51), 2);
    EXPECT_EQ(itemsIn("Smoke Grenade", 25, 49, 25, 49), 2);
    const std::vector<const Entity*> squad = membersOf(0);
    ASSERT_EQ(squad.size(), 9u);
    const Item* gatling = squad[8]->getItems().empty() ? nullptr : squad[8]->getItems()[0].get();
    ASSERT_NE(gatling, nullptr);
    EXPECT_EQ(gatling->getData()->tag, "Gatling Laser");
    EXPECT_TRUE(gatling->getAmmo().isNull());
    // The clan lands on the field by the deck, and the garrison's goal points are open ground.
    for (int y = 37; y <= 47; ++y)
        for (int x = 35; x <= 45; ++x)
            EXPECT_EQ(standingFault(Pos3D(x, y, 1)), "") << toString(Pos3D(x, y, 1));
    const std::vector<const Entity*> garrison = membersOf(4);
    ASSERT_EQ(garrison.size(), 18u);
    for (size_t i = 6; i < 16; ++i) {
        const Cube& goal = garrison[i]->getAI()->getGoalArea();
        EXPECT_TRUE(goal.min == clanGoalBox.min && goal.max == clanGoalBox.max) << i;
    }
}

TEST_F(ShippedAreasTest, Area51WithoutAIGivesTheRoamersNoGoal) {
    noAI = true;
    ASSERT_TRUE(build(GAME_AREA51, 42));
    const std::vector<const Entity*> garrison = membersOf(4);
    ASSERT_EQ(garrison.size(), 18u);
    for (const Entity* e : garrison) EXPECT_EQ(e->getAI(), nullptr);
    EXPECT_EQ(garrison[6]->getOrigin(), Pos3D(56, 54, 0));
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// A spawner that gives no unit is passed over: a Colossus too tall for the map finds no place, its
// two Handlers keep to the strips with nobody to follow, and every later call of the roster still
// places its alien as on the same seed with the Colossus.
TEST_F(ShippedAreasTest, Area51RosterGoesOnPastAColossusThatFindsNoPlace) {
    struct Count {
        size_t aliens = 0, colossi = 0, handlers = 0, following = 0, inStrips = 0, squad = 0, garrison = 0;
    };
    const auto count = [&] {
        Count c;
        const Entity* colossus = nullptr;
        for (const Entity* e : membersOf(1))
            if (tagOf(e) == "Colossus") colossus = e;
        for (const Entity* e : membersOf(1)) {
            ++c.aliens;
            c.colossi += tagOf(e) == "Colossus";
            if (tagOf(e) != "Handler") continue;
            ++c.handlers;
            c.following += colossus && e->getAI() && e->getAI()->getFollowTarget().get() == colossus;
            c.inStrips += e->getOrigin().x <= 13 || e->getOrigin().y <= 13;
        }
        c.squad = membersOf(0).size();
        c.garrison = membersOf(4).size();
        return c;
    };
    ASSERT_TRUE(build(GAME_AREA51, 42));
    const Count whole = count();
    EXPECT_EQ(whole.colossi, 1u);
    EXPECT_EQ(whole.handlers, 2u);
    EXPECT_EQ(whole.following, 2u);
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});

    for (auto& race : raceCompendium)
        if (race && race->tag == "Colossus") race->standingHeight = 9 * 5;  // five levels: the map has four
    ASSERT_TRUE(build(GAME_AREA51, 42));
    const Count without = count();
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"No place found for Colossus | BS::spawnAlien_Area51()"});
    EXPECT_EQ(without.colossi, 0u);
    EXPECT_EQ(without.aliens, whole.aliens - 1);
    EXPECT_EQ(without.handlers, 2u);
    EXPECT_EQ(without.following, 0u);
    EXPECT_EQ(without.inStrips, 2u);
    EXPECT_EQ(without.squad, whole.squad);
    EXPECT_EQ(without.garrison, whole.garrison);
}

constexpr int kGeneratedMapSeeds = kSanitized ? 5 : 150;

// The spawners on generated maps: an ARRP alien never lands in an area of type 9 or 11, and an
// Exodus alien never only in the evacuation block (the evacuation slot and its neighbours) or on
// the road; a slot's search box reaches one cell into the next area east and south.
TEST_F(ShippedAreasTest, SpawnersOnGeneratedMapsKeepOutOfTheAreasThatRefuseThem) {
    for (int seed = 1; seed <= kGeneratedMapSeeds; ++seed) {
        ASSERT_TRUE(build(GAME_ARRP, seed)) << "seed " << seed;
        for (int k = 0; k < 4; ++k) {
            const Handle<Entity> alien = spawnAlienARRP(true);
            ASSERT_TRUE(alien.notNull()) << "seed " << seed;
            const Pos3D o = alien->getOrigin();
            const int type = battle->spawnTerrain.at(o.x / 15, o.y / 15);
            EXPECT_TRUE(type != 9 && type != 11)
                << "ARRP seed " << seed << " type " << type << " at " << toString(o);
        }

        ASSERT_TRUE(build(GAME_EXODUS, seed)) << "seed " << seed;
        const Pos2D evac = battle->exodusEvacArea;
        const auto refused = [&](int sx, int sy) {
            if (sx < 0 || sy < 0 || sx > 4 || sy > 4) return true;
            const int type = battle->exodusAreaTypes.at(sx, sy);
            return (std::abs(sx - evac.x) <= 1 && std::abs(sy - evac.y) <= 1) || type == 3 || type == 4;
        };
        for (int k = 0; k < 4; ++k) {
            const Handle<Entity> alien = spawnAlienExodus(true, k % 3);
            ASSERT_TRUE(alien.notNull()) << "seed " << seed;
            const Pos3D o = alien->getOrigin();
            bool inAllowedBox = false;
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy)
                    inAllowedBox = inAllowedBox || !refused((o.x - dx) / 12, (o.y - dy) / 12);
            EXPECT_TRUE(inAllowedBox) << "Exodus seed " << seed << " at " << toString(o);
        }
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

}  // namespace
