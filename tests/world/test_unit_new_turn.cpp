// The start of a unit's turn: burning, burning cells, bleeding and its blood, smoke and stun,
// unconsciousness, and the order in which a unit dies of them. The odds are counted over
// seeded trials.

#include <gtest/gtest.h>

#include <map>

#include "data/armor_data.h"
#include "data/cell_data.h"
#include "unit_turn_fixture.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"

namespace {

constexpr int kTurns = 100000;

}  // namespace

class UnitNewTurnTest : public UnitTurnTest {
protected:
    /// The floor cells burn with this material's fuel.
    void setFloorFuel(int fuel) {
        MaterialData& wood = addTestMaterial("Wood");
        wood.burnFuel = fuel;
        map->floor->material = &wood;
    }
    static void setFire(const Pos3D& p, int level) {
        TestBattleMap::cellAt(p.x, p.y, p.z).modFireLevel(level);
    }
    /// The cells that carry blood, anywhere on the map.
    static std::vector<Pos3D> bloodied() {
        std::vector<Pos3D> out;
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z)
                    if (cellMap.at(x, y, z)->getBlood()) out.emplace_back(x, y, z);
        return out;
    }
    static void clearBlood() {
        for (const Pos3D& p : bloodied()) cellMap.at(p)->setBlood(nullptr);
    }
};

TEST_F(UnitNewTurnTest, BurningAtHalfFireDamageLosesTwoToFiveOnce) {
    Entity& u = unit(Pos3D(1, 1, 0), 50);
    std::map<int, int> losses;
    for (int i = 0; i < kTurns; ++i) {
        u.setAttribCurrent(ATTRIB_HP, 50);
        u.setFireLevel(1);
        hooks.combat.clear();
        ASSERT_EQ(u.newTurn(), 0);
        ++losses[50 - u.getAttribCurrent(ATTRIB_HP)];
        ASSERT_EQ(u.getFireLevel(), 0);
        ASSERT_EQ(combatCount(kCombatMsgBurns), 1);
    }
    // randInt(5, 10) × 50 / 100: 5 gives 2, 6 and 7 give 3, 8 and 9 give 4, 10 gives 5.
    ASSERT_EQ(losses.size(), 4u);
    EXPECT_NEAR(losses[2] / double(kTurns), 1.0 / 6, 0.01);
    EXPECT_NEAR(losses[3] / double(kTurns), 1.0 / 3, 0.01);
    EXPECT_NEAR(losses[4] / double(kTurns), 1.0 / 3, 0.01);
    EXPECT_NEAR(losses[5] / double(kTurns), 1.0 / 6, 0.01);
    // Burnt out, the next turn costs nothing.
    u.setAttribCurrent(ATTRIB_HP, 50);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50);
}

TEST_F(UnitNewTurnTest, WornArmourMaterialTakesThePlaceOfTheRaceAgainstFire) {
    MaterialData& asbestos = addTestMaterial("Asbestos");
    asbestos.damageTypePercent[DAMAGE_IN] = 0;
    ItemData* suit = item("FireSuit", ITEM_AR);
    armour(suit, {5, 5, 5, 5, 5})->material = &asbestos;
    Entity& u = unit(Pos3D(1, 1, 0), 100);
    WorldTestAccess::wear(u, newItem(suit));
    u.setFireLevel(3);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50);
    EXPECT_EQ(u.getFireLevel(), 2);
    EXPECT_EQ(combatCount(kCombatMsgBurns), 0);
}

TEST_F(UnitNewTurnTest, BurningCellsHurtUpToTwiceTheFuelAndSetAboutAThirdOnFire) {
    setFloorFuel(3);
    setFire(Pos3D(1, 1, 0), 2);
    Entity& u = unit(Pos3D(1, 1, 0), 100);
    std::map<int, int> losses, fireLevels;
    int caught = 0;
    for (int i = 0; i < kTurns; ++i) {
        u.setAttribCurrent(ATTRIB_HP, 50);
        u.setFireLevel(0);
        hooks.combat.clear();
        ASSERT_EQ(u.newTurn(), 0);
        ++losses[50 - u.getAttribCurrent(ATTRIB_HP)];
        ASSERT_EQ(combatCount(kCombatMsgBurns), 1);
        if (u.getFireLevel() != 0) {
            ++caught;
            ++fireLevels[u.getFireLevel()];
            ASSERT_EQ(combatCount(kCombatMsgCatchesFire), 1);
        }
    }
    // max(1, randInt(1, 6)) at full fire damage: 1 to 6, each about a sixth.
    ASSERT_EQ(losses.size(), 6u);
    EXPECT_EQ(losses.begin()->first, 1);
    EXPECT_EQ(losses.rbegin()->first, 6);
    for (const auto& [loss, n] : losses) EXPECT_NEAR(n / double(kTurns), 1.0 / 6, 0.01) << loss;
    EXPECT_NEAR(caught / double(kTurns), 0.33, 0.01);
    ASSERT_EQ(fireLevels.size(), 5u);
    EXPECT_EQ(fireLevels.begin()->first, 1);
    EXPECT_EQ(fireLevels.rbegin()->first, 5);
}

TEST_F(UnitNewTurnTest, AWideUnitOnBurningCellsBurnsOnceAndCatchesFireOnce) {
    setFloorFuel(1);
    for (const Pos3D& p : {Pos3D(1, 1, 0), Pos3D(2, 1, 0), Pos3D(1, 2, 0), Pos3D(2, 2, 0)}) setFire(p, 1);
    Entity& u = unit(Pos3D(1, 1, 0), 100, 2);
    int caught = 0;
    for (int i = 0; i < 2000; ++i) {
        u.setAttribCurrent(ATTRIB_HP, 50);
        u.setFireLevel(0);
        hooks.combat.clear();
        ASSERT_EQ(u.newTurn(), 0);
        // Every cell hurts (randInt(1, 2) raised to at least 1), one message tells it.
        const int loss = 50 - u.getAttribCurrent(ATTRIB_HP);
        ASSERT_GE(loss, 4);
        ASSERT_LE(loss, 8);
        ASSERT_EQ(combatCount(kCombatMsgBurns), 1);
        ASSERT_LE(combatCount(kCombatMsgCatchesFire), 1);
        caught += u.getFireLevel() != 0;
    }
    // Four chances of a third: about 80 percent catch fire.
    EXPECT_NEAR(caught / 2000.0, 1 - (0.67 * 0.67 * 0.67 * 0.67), 0.04);
}

TEST_F(UnitNewTurnTest, BleedingStainsEachCellByWoundsAndAlwaysFromFour) {
    struct Case {
        int wounds;
        double share;
    };
    const Case cases[] = {{1, 0.25}, {2, 0.5}, {3, 0.75}, {4, 1.0}, {6, 1.0}};
    // The arm bleeds; a part that loses nothing keeps the unit alive through every trial.
    arm->bleeding = 0;
    Entity& u = unit(Pos3D(1, 1, 0), 100, 2);
    const std::vector<Pos3D> cells = u.getOccupied();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wounds << " wounds");
        wound(u, ARM, c.wounds);
        std::vector<int> stains(cells.size(), 0);
        for (int i = 0; i < kTurns; ++i) {
            clearBlood();
            ASSERT_EQ(u.newTurn(), 0);
            ASSERT_LE(bloodied().size(), cells.size());
            for (size_t k = 0; k < cells.size(); ++k)
                stains[k] += cellMap.at(cells[k])->getBlood() != nullptr;
        }
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50);
        for (size_t k = 0; k < cells.size(); ++k)
            EXPECT_NEAR(stains[k] / double(kTurns), c.share, 0.01) << toString(cells[k]);
    }
}

TEST_F(UnitNewTurnTest, BloodRunsDownThroughOpenAirToAPassableCell) {
    // Level 0: floor and a wall; level 1: open air over both; level 2: a floor.
    map->build({{"..#"}, {"   "}, {"..."}});
    struct Case {
        Pos3D at;
        std::vector<Pos3D> stained;
    };
    const Case cases[] = {
        {Pos3D(0, 0, 1), {Pos3D(0, 0, 0)}},
        {Pos3D(2, 0, 1), {}},  // the wall below takes no blood
        {Pos3D(1, 0, 2), {Pos3D(1, 0, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.at));
        clearBlood();
        Entity& u = unit(c.at);
        wound(u, CHEST, 4);
        u.newTurn();
        EXPECT_EQ(bloodied(), c.stained);
        if (!c.stained.empty()) {
            EXPECT_EQ(cellMap.at(c.stained[0])->getBlood(), u.getRace());
        }
    }
}

// Bleeding over open air on the bottom level walked on below level 0, reading cells outside
// the map (or, through the flat index, the wrong cells) and staining them.
TEST_F(UnitNewTurnTest, BleedingOverOpenAirStopsAtLevelZero) {
    map->build({{"   ", "   "}, {"   ", "   "}});
    for (const Pos3D& at : {Pos3D(0, 0, 0), Pos3D(1, 0, 0), Pos3D(2, 1, 0), Pos3D(0, 1, 1)}) {
        SCOPED_TRACE(toString(at));
        clearBlood();
        Entity& u = unit(at);
        wound(u, CHEST, 4);
        EXPECT_EQ(u.newTurn(), 0);
        // Open air on level 0 is passable: the blood stays in the bottom cell of the column.
        EXPECT_EQ(bloodied(), std::vector<Pos3D>{Pos3D(at.x, at.y, 0)});
    }
}

TEST_F(UnitNewTurnTest, BloodLossTakesHealthAndCountsForTheOrganisationOnly) {
    struct Case {
        int kind;
        int score;
    };
    for (const Case& c : {Case{0, 7}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "faction kind " << c.kind);
        scorekeeper.reset();
        newBattle();
        Entity& u = unit();
        u.setFaction(addFaction(c.kind));
        wound(u, ARM, 3);  // 2 each
        wound(u, LEG, 1);  // 1
        EXPECT_EQ(u.newTurn(), 0);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50 - 7);
        EXPECT_EQ(scorekeeper.getScore(SCORE_BLOODLOSS_DAMAGE), c.score);
    }
}

TEST_F(UnitNewTurnTest, DeathsOfTheNewTurnAsOneTable) {
    struct Case {
        const char* name;
        int hp, fire, armWounds;
        int message;
        bool error;
        bool bled;  // the bleeding step ran (the organisation counts its blood loss)
    };
    const Case cases[] = {
        {"burnt to death", 3, 1, 0, kCombatMsgBurnsToDeath, false, false},
        {"burnt to death before bleeding", 3, 1, 4, kCombatMsgBurnsToDeath, false, false},
        {"bled to death", 5, 0, 4, kCombatMsgBleedsOut, false, true},
        {"dead already", 0, 0, 4, kCombatMsgBurnsToDeath, true, false},
    };
    // A death spills blood of its own: the bleeding shows in the score of a unit of the
    // organisation instead.
    const Handle<Faction> side = addFaction(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scorekeeper.reset();
        hooks.combat.clear();
        const size_t errorsBefore = entriesAt(LOG_ERROR).size();
        Entity& u = unit(Pos3D(1, 1, 0), 100);
        u.setAttribCurrent(ATTRIB_HP, c.hp);
        u.setFireLevel(c.fire);
        wound(u, ARM, c.armWounds);
        u.setFaction(side);
        // The unit is gone after its death: only its name and address are kept to compare.
        const std::string name = u.getName();
        const Entity* address = &u;
        // Fire damage of at least 5 leaves nothing of 3 HP.
        EXPECT_EQ(u.newTurn(), 2);
        ASSERT_FALSE(hooks.combat.empty());
        EXPECT_EQ(hooks.combat.back().index, c.message);
        EXPECT_EQ(hooks.combat.back().actor1, address);
        EXPECT_EQ(scorekeeper.getScore(SCORE_BLOODLOSS_DAMAGE) > 0, c.bled);
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        ASSERT_EQ(errors.size(), errorsBefore + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(errors.back(),
                      "Dead Entity (" + name + ") should not get a new turn | Entity::newTurn()");
        }
    }
}

TEST_F(UnitNewTurnTest, StunWearsOffAndSmokeAddsToIt) {
    TestBattleMap::cellAt(2, 2, 0).modSmokeLevel(9);
    struct Case {
        const char* name;
        Pos3D at;
        int smPercent;
        int stun;
        int low, high;
    };
    const Case cases[] = {
        {"clean air", Pos3D(1, 1, 0), 100, 5, 4, 4},
        {"no stun to lose", Pos3D(1, 1, 0), 100, 0, 0, 0},
        {"smoke 9: one to three", Pos3D(2, 2, 0), 100, 5, 5, 7},
        {"smoke 9 at half", Pos3D(2, 2, 0), 50, 0, 0, 1},
        {"a resistant race", Pos3D(2, 2, 0), 0, 5, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity& u = unit(c.at, 100, 1, c.smPercent);
        std::map<int, int> seen;
        for (int i = 0; i < 1000; ++i) {
            u.setStun(c.stun);
            ASSERT_EQ(u.newTurn(), 0);
            ++seen[u.getStun()];
        }
        EXPECT_EQ(seen.begin()->first, c.low);
        EXPECT_EQ(seen.rbegin()->first, c.high);
    }
}

TEST_F(UnitNewTurnTest, UnconsciousUnitsLoseTheirTurn) {
    struct Case {
        const char* name;
        int stun;
        bool body;
        int result, stunAfter, fallMessages;
    };
    // Walls all round: a body lying here has no room to rise.
    map->build({{"###", "###", "###"}});
    // HP 50; a turn takes one off the stun before the unit is looked at.
    const Case cases[] = {
        {"wakes up", 50, false, 0, 49, 0},
        {"falls unconscious", 51, false, 1, 50, 1},
        {"stays unconscious on its body", 60, true, 1, 59, 0},
        {"cannot rise from its body", 20, true, 1, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.combat.clear();
        Entity& u = unit();
        setTU(u, 0, 50);
        u.setStun(c.stun);
        if (c.body) {
            Item& body = newItem(item("Body", ITEM_BO));
            WorldTestAccess::lay(body, Pos3D(1, 1, 0));
            WorldTestAccess::bodyItems(u).push_back(body.getHandle());
        }
        EXPECT_EQ(u.newTurn(), c.result);
        EXPECT_EQ(u.getStun(), c.stunAfter);
        EXPECT_EQ(combatCount(kCombatMsgPassesOut), c.fallMessages);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_TU), c.result == 0 ? 50 : 0);
    }
    // A race that cannot be stunned senseless always acts.
    Entity& tough = unit();
    raceCompendium.back()->immuneToStun = true;  // the race unit() just made
    tough.setStun(500);
    EXPECT_EQ(tough.newTurn(), 0);
}

TEST_F(UnitNewTurnTest, NewTurnStillsTheUnitAndClearsTheLostTurn) {
    Entity& u = unit();
    WorldTestAccess::setMotion(u, 7);
    u.setPanic(3, true);
    EXPECT_EQ(u.newTurn(), 0);
    EXPECT_EQ(u.getMotion(), 0);
    EXPECT_FALSE(u.getLosesNextTurn());
    // The panic itself ends with the faction's turn, not with the unit's new one.
    EXPECT_EQ(u.getPanicType(), 3);
}
