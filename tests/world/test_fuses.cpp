/*
 * Checks what a grenade does when it comes to rest, by its fuse kind, the way it got there, the
 * height it fell and whether it was armed first. The fixture builds a small map and one explosion
 * record, grenade() wraps that record in item data, and land() moves the item and boils the
 * outcome down to one word. That word is read from lists kept by the battle, so they are emptied
 * before the move. Later tests follow the blast itself: whose side it counts for, which message it
 * gives and how a proximity fuse trips.
 */
#include <string>
#include <vector>

#include "destruction_fixture.h"
#include "world/combat/explosion.h"
#include "world/message_ids.h"

class FuseTest : public DestructionTest {
protected:
    void SetUp() override {
        DestructionTest::SetUp();
        map->build({{"......"}, {"      "}});
        side = addFaction(0);
        blast = explosion(DAMAGE_HE, 30, 1);
    }
    // All grenades of a test point to the same blast record, so a text set on blast reaches them
    // without rebuilding the data. A count of -1 stands for a fuse not armed yet.
    ItemData* grenade(int fuse) {
        ItemData* data = item("Grenade" + std::to_string(fuse), ITEM_GR);
        data->thrownExplosion = blast;
        data->grenadeUseType = fuse;
        data->count = -1;
        return data;
    }
    /// What became of the item after landing: exploded, listed (and in which list) or nothing.
    std::string land(Item& it, int moveKind, int height) {
        // The handle is taken before the move because landing may destroy the item, after which
        // the reference must not be used.
        const Handle<Item> h = it.getHandle();
        battle().primedItems.clear();
        battle().proximityItems.clear();
        battle().pendingProximityItems.clear();
        battle().states.clear();
        // A height of 0 is passed on as -1, the value the other tests give for a move without a
        // fall.
        h->moveToCell(Pos3D(1, 0, 0), moveKind, height == 0 ? -1 : height);
        // Destruction is asked first: "explodes" needs both a dead handle and an expansion state,
        // while a grenade lost without a blast reads "gone", which fails each row of the table.
        if (!h.get()) return battle().hasStateOfKind(STATE_EXPLOSION_EXPAND) ? "explodes" : "gone";
        if (!battle().primedItems.empty()) return "primed";
        if (!battle().proximityItems.empty()) return "proximity";
        if (!battle().pendingProximityItems.empty()) return "pending";
        return "lies";
    }

    Handle<Faction> side;
    ExplosionData* blast = nullptr;
};

TEST_F(FuseTest, WhatAFuseDoesWhenItsItemLands) {
    Entity& thrower = soldier(Pos3D(0, 0, 0));
    side->addMember(thrower.getHandle(), true);
    struct Case {
        int fuse;
        int armed;  // count before landing
        int moveKind, height;
        const char* result;
    };
    const int D = ITEM_MOVE_DROPPED, F = ITEM_MOVE_FELL, T = ITEM_MOVE_THROWN;
    // A row reads fuse, armed count, move kind, height. The volatile fuse lies when dropped at
    // height 0 but explodes at height 1; the impact fuse, dropped at height 1, still lies and
    // needs a throw or a real fall.
    const std::vector<Case> cases = {
        {GRENADE_USE_VOLAT, -1, D, 0, "lies"},      {GRENADE_USE_VOLAT, -1, D, 1, "explodes"},
        {GRENADE_USE_VOLAT, -1, F, 0, "explodes"},  {GRENADE_USE_VOLAT, -1, T, 0, "explodes"},
        {GRENADE_USE_IMPACT, -1, D, 1, "lies"},     {GRENADE_USE_IMPACT, -1, F, 0, "lies"},
        {GRENADE_USE_IMPACT, -1, F, 1, "explodes"}, {GRENADE_USE_IMPACT, -1, T, 0, "explodes"},
        {GRENADE_USE_PROXY_A, -1, D, 0, "lies"},    {GRENADE_USE_PROXY_A, -1, T, 0, "pending"},
        {GRENADE_USE_PROXY, -1, T, 0, "lies"},      {GRENADE_USE_PROXY, 0, D, 0, "proximity"},
        {GRENADE_USE_PRIME, -1, T, 0, "lies"},      {GRENADE_USE_PRIME, 2, T, 0, "primed"},
        {GRENADE_USE_PRIME, 0, F, 1, "primed"},     {GRENADE_USE_REMOTE, -1, T, 1, "lies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(grenadeUseTypeNames[c.fuse]) + " kind " + std::to_string(c.moveKind) +
                     " height " + std::to_string(c.height));
        Item& it = newItem(grenade(c.fuse));
        // The arming call has to match the fuse, since the wrong one throws. For a timed fuse 0 is
        // a valid count, so just -1 leaves it unarmed.
        if (c.armed == 0 && c.fuse != GRENADE_USE_PRIME) it.activateGrenadeProximity();
        if (c.fuse == GRENADE_USE_PRIME && c.armed >= 0) it.primeGrenade(c.armed);
        it.setUser(thrower.getHandle());
        EXPECT_EQ(land(it, c.moveKind, c.height), c.result);
        if (std::string(c.result) == "primed") {
            EXPECT_EQ(it.getOwnerFaction(), side);
        }
    }
}

TEST_F(FuseTest, APrimedGrenadeOfAThrowerNoLongerThereLiesUnlisted) {
    Item& it = newItem(grenade(GRENADE_USE_PRIME));
    it.primeGrenade(1);
    EXPECT_EQ(land(it, ITEM_MOVE_THROWN, 0), "lies");
    // No user is set on either grenade, so the owner found below comes from the side whose turn it
    // is.
    battle().currentFaction = side;
    Item& dropped = newItem(grenade(GRENADE_USE_PRIME));
    dropped.primeGrenade(1);
    EXPECT_EQ(land(dropped, ITEM_MOVE_DROPPED, 0), "primed");
    EXPECT_EQ(dropped.getOwnerFaction(), side);
}

// A primed grenade goes off at its side's turn, its thrower perhaps dead by then: the blast stays
// his side's, and a squad mate it catches is told as friendly fire (it was told as no one's).
TEST_F(FuseTest, APrimedGrenadeWhoseThrowerDiedGoesOffAsHisSides) {
    battle().alliances.create(1, 1, kAllianceNotHostile);
    blast->combatText1 = "is caught in the blast";
    Entity& thrower = soldier(Pos3D(0, 0, 0));
    Entity& mate = soldier(Pos3D(2, 0, 0));
    for (Entity* u : {&thrower, &mate}) side->addMember(u->getHandle(), true);
    mate.setAttribCurrent(ATTRIB_HP, 500);
    Item& it = newItem(grenade(GRENADE_USE_PRIME));
    it.primeGrenade(1);
    it.setUser(thrower.getHandle());
    ASSERT_EQ(land(it, ITEM_MOVE_THROWN, 0), "primed");
    // The thrower goes after the landing but before the blast, so the side has to come from the
    // grenade.
    entityManager.remove(thrower.getHandle(), true);
    it.explodeThrown();
    ASSERT_TRUE(battle().hasStateOfKind(STATE_EXPLOSION_EXPAND));
    battle().states.back()->update();
    hooks.combat.clear();
    // The hooks only record launches, so the test delivers each particle that carries a payload by
    // hand.
    for (const auto& launch : hooks.explosionLaunches)
        if (launch.payload) explosionParticleArrives(*launch.payload, launch.to);
    const std::vector<int> told = hooks.blastHitsTold(mate);
    ASSERT_FALSE(told.empty());
    // Compares with a list of equal length filled with the ally message, so every hit must carry
    // it; the check above keeps an empty list from passing.
    EXPECT_EQ(told, std::vector<int>(told.size(), kCombatMsgBlastHitAlly));
}

TEST_F(FuseTest, TheExplosionMessageNamesTheExplosionsTextWhenItHasOne) {
    for (const char* text : {"", "bursts"}) {
        SCOPED_TRACE(text);
        blast->combatText2 = text;
        hooks.combat.clear();
        Item& it = newItem(grenade(GRENADE_USE_VOLAT));
        const Handle<Item> h = it.getHandle();
        land(it, ITEM_MOVE_THROWN, 0);
        EXPECT_EQ(h.get(), nullptr);
        ASSERT_EQ(hooks.combat.size(), 1u);
        EXPECT_EQ(hooks.combat[0].index, *text ? kCombatMsgItemExplodesT : kCombatMsgItemExplodes);
        EXPECT_EQ(hooks.combat[0].t2, text);
        EXPECT_EQ(hooks.combat[0].pos, Pos3D(1, 0, 0));
    }
}

TEST_F(FuseTest, AProximityFuseWaitsForAUnitNextToIt) {
    Item& mine = newItem(grenade(GRENADE_USE_PROXY));
    mine.activateGrenadeProximity();
    mine.moveToCell(Pos3D(1, 0, 0), ITEM_MOVE_DROPPED, -1);
    const Handle<Item> h = mine.getHandle();
    Entity& walker = soldier(Pos3D(3, 0, 0));
    EXPECT_FALSE(mine.checkProximity(walker.getHandle()));
    EXPECT_NE(h.get(), nullptr);
    EXPECT_EQ(mine.getCount(), 0);
    // The mine lies at x = 1. At x = 3 the walker is two cells off and nothing happens; at x = 2
    // it is adjacent and the mine goes off.
    walker.changePos(Pos3D(2, 0, 0), true);
    EXPECT_TRUE(mine.checkProximity(walker.getHandle()));
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(hooks.combat.front().index, kCombatMsgProximityTrip);
    EXPECT_TRUE(battle().hasStateOfKind(STATE_EXPLOSION_EXPAND));
}

TEST_F(FuseTest, ArmingAnotherFuseIsFatal) {
    Item& volatileItem = newItem(grenade(GRENADE_USE_VOLAT));
    EXPECT_THROW(volatileItem.primeGrenade(1), FatalLogError);
    EXPECT_THROW(volatileItem.activateGrenadeProximity(), FatalLogError);
    Item& timed = newItem(grenade(GRENADE_USE_PRIME));
    EXPECT_THROW(timed.primeGrenade(-1), FatalLogError);
}
