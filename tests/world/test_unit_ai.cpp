#include <algorithm>
#include <string>

#include "ai_fixture.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "world/message_ids.h"
#include "world/movement/movement_rules.h"
#include "world/movement/reach_map.h"
#include "world/scorekeeper.h"
#include "world/traits/ability_types.h"
#include "world/trigger_context.h"

namespace {

using UnitAITest = AITest;

TEST_F(UnitAITest, StaticUnitStaysButStillPanicsAndAttacks) {
    openFloor(8, 8);
    Entity& idle = place(computer, Pos3D(1, 1, 0), AI_STATIC);
    EXPECT_EQ(playTurn(idle.getHandle()), 3) << "decide, end, done";
    EXPECT_EQ(idle.getOrigin(), Pos3D(1, 1, 0));
    EXPECT_EQ(idle.getReservedTU(), 0) << "a reservation chance of 0";

    idle.setAttribCurrent(ATTRIB_MO, 0);
    EXPECT_TRUE(tick(idle.getHandle()));
    EXPECT_TRUE(battle().hasStateOfKind(STATE_ENTITY_PANIC));
    // A turn ended by panic used to leave the routine at its first decision for the next turn.
    EXPECT_EQ(ai(idle).getStep(), 0);
    settle();

    idle.setAttribCurrent(ATTRIB_MO, 100);
    idle.restoreTime();
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    arm(idle, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    sees(idle, enemy);
    EntityAITestAccess::setState(ai(idle), AI_STATE_ATTACK, 1);
    EXPECT_FALSE(tick(idle.getHandle()));
    ASSERT_EQ(attacks().size(), 1u);
    EXPECT_EQ(attacks()[0]->target, enemy.getOrigin());
}

TEST_F(UnitAITest, AggressiveUnitAttacksWhileItSeesAHostile) {
    openFloor(8, 8);
    Entity& brute = place(computer, Pos3D(1, 1, 0), AI_AGG);
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    arm(brute, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    brute.setFacing(4);  // towards the enemy: the attacks need no turn, and the view holds
    sees(brute, enemy);
    int shots = 0;
    for (int i = 0; i < 1000 && !tick(brute.getHandle()); ++i) shots += static_cast<int>(newAttacks().size());
    EXPECT_EQ(shots, 5) << "50 TU at 10 a shot; then it has no time left";
    EXPECT_EQ(ai(brute).getState(), AI_STATE_ATTACK);
    EXPECT_EQ(ai(brute).getCounter(), -6) << "starts at -1 and only falls";

    brute.restoreTime();
    blind(brute);
    playTurn(brute.getHandle());
    EXPECT_EQ(ai(brute).getState(), AI_STATE_ROAM);
}

TEST_F(UnitAITest, WaitingCountsDownWhileUnseen) {
    openFloor(8, 8);
    Entity& waiter = place(computer, Pos3D(1, 1, 0));
    Entity& enemy = place(player, Pos3D(1, 6, 0));
    const struct {
        const char* name;
        int round, counter;
        bool seen;
        int state, counterAfter;
    } cases[] = {
        {"arrival round, seen", 3, 2, true, AI_STATE_WAIT, 1},
        {"later, unseen", 4, 2, false, AI_STATE_WAIT, 1},
        {"later, seen", 4, 2, true, AI_STATE_ROAM, 2},
        {"counted out", 4, 0, false, AI_STATE_ROAM, 0},
    };
    computer->spotEntityInCell(*cellMap.at(enemy.getOrigin()));
    for (const auto& c : cases) {
        battle().round = c.round;
        EntityAITestAccess::setState(ai(waiter), AI_STATE_WAIT, c.counter);
        EntityAITestAccess::setArrival(ai(waiter), 3);
        EntityAITestAccess::setStep(ai(waiter), 2);
        blind(enemy);
        if (c.seen) {
            Matrix3D<int32_t>& view = WorldTestAccess::fov(enemy);
            view.create(8, 8, 1);
            view.fill(0);
            view.at(waiter.getOrigin()) = enemy.getFOVStamp();
        }
        tick(waiter.getHandle());
        EXPECT_EQ(ai(waiter).getState(), c.state) << c.name;
        EXPECT_EQ(ai(waiter).getCounter(), c.counterAfter) << c.name;
        settle();
    }
}

TEST_F(UnitAITest, GuardWalksHomeTurnsToItsFacingThenLooksAroundEverySecondRound) {
    openFloor(8, 8);
    Entity& guard = place(computer, Pos3D(5, 5, 0), AI_GUARD);
    EntityAITestAccess::setHome(ai(guard), Pos3D(2, 2, 0), 4);
    playTurn(guard.getHandle());
    EXPECT_EQ(guard.getOrigin(), Pos3D(2, 2, 0));
    EXPECT_EQ(ai(guard).getState(), AI_STATE_GUARD);

    std::vector<int> stamps;
    for (int round = 2; round <= 7; ++round) {
        battle().round = round;
        guard.restoreTime();
        playTurn(guard.getHandle());
        EXPECT_EQ(guard.getFacing(), 4) << "back to its post's facing after looking round";
        stamps.push_back(ai(guard).getCounter());
    }
    EXPECT_EQ(stamps, (std::vector<int>{2, 2, 4, 4, 6, 6}));

    Entity& watcher = place(computer, Pos3D(6, 6, 0), AI_DGUARD);
    stamps.clear();
    for (int round = 1; round <= 5; ++round) {
        battle().round = round;
        playTurn(watcher.getHandle());
        stamps.push_back(ai(watcher).getCounter());
    }
    EXPECT_EQ(stamps, (std::vector<int>{0, 2, 2, 4, 4}));
    EXPECT_EQ(watcher.getOrigin(), Pos3D(6, 6, 0));
}

TEST_F(UnitAITest, WeaponWithoutRangedModesStrikesOnlyNextToItsTarget) {
    openFloor(8, 8);
    Entity& brawler = place(computer, Pos3D(1, 1, 0));
    Entity& enemy = place(player, Pos3D(1, 4, 0));
    arm(brawler, weaponKind({70, 0, 0, 0}, {20, 0, 0, 0}));
    EntityAITestAccess::setTarget(ai(brawler), enemy.getHandle());
    EXPECT_EQ(ai(brawler).fireAtTarget(), 4) << "walks towards it";
    EXPECT_TRUE(attacks().empty());
    settle();
    ASSERT_TRUE(brawler.isAdjacentToPoint(enemy.getOrigin()));
    EXPECT_EQ(ai(brawler).fireAtTarget(), 3);
    ASSERT_EQ(attacks().size(), 1u);
    EXPECT_EQ(attacks()[0]->attackMode, ATTACK_MODE_MELEE);
}

TEST_F(UnitAITest, TooFewRoundsForTheDrawnModeGivesUpWithoutTryingAnother) {
    openFloor(8, 8);
    Entity& gunner = place(computer, Pos3D(1, 1, 0));
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    ItemData* clipKind = item("Clip", ITEM_AM, 2);
    ItemData* gunKind = weaponKind({0, 0, 60, 60}, {0, 0, 10, 10});
    gunKind->compatibleAmmo = {clipKind->id};
    Item& gun = arm(gunner, gunKind);
    WorldTestAccess::load(gun, newItem(clipKind));
    EntityAITestAccess::setTarget(ai(gunner), enemy.getHandle());
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        const int r = ai(gunner).fireAtTarget();
        if (r == 3) {
            ASSERT_EQ(attacks().size(), 1u);
            EXPECT_EQ(attacks()[0]->attackMode, ATTACK_MODE_AIMED) << "a burst needs 3 rounds";
            battle().states.clear();
        }
        seen.push_back(r);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end()) << "the burst drawn first: no attack";
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3), seen.end());
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](int r) { return r != 2 && r != 3; }), 0);
}

TEST_F(UnitAITest, UnitsOnTheLineStopFireWallsDoNot) {
    build({{"........", "...#....", "........"}});
    const struct {
        const char* name;
        int blocker;  // 0 none, 1 the wall row, 2 a friend, 3 a neutral
        bool fires;
    } cases[] = {{"clear", 0, true}, {"wall", 1, true}, {"friend", 2, false}, {"neutral", 3, false}};
    for (const auto& c : cases) {
        const int y = c.blocker == 1 ? 1 : 0;
        Entity& gunner = place(computer, Pos3D(0, y, 0));
        Entity& enemy = place(player, Pos3D(7, y, 0));
        Entity* inTheWay = nullptr;
        if (c.blocker >= 2) inTheWay = &place(c.blocker == 2 ? computer : neutral, Pos3D(4, y, 0));
        arm(gunner, weaponKind({0, 60, 0, 0}, {0, 10, 0, 0}));
        EntityAITestAccess::setTarget(ai(gunner), enemy.getHandle());
        const int r = ai(gunner).fireAtTarget();
        EXPECT_EQ(r == 3, c.fires) << c.name;
        EXPECT_EQ(attacks().size(), c.fires ? 1u : 0u) << c.name;
        battle().states.clear();
        for (Entity* u : {&gunner, &enemy, inTheWay})
            if (u) u->destroy();
    }
}

TEST_F(UnitAITest, CataclysmGivesAFreeClipOnlyForClipsOfNineRounds) {
    openFloor(8, 8);
    gameMode = GAME_CATACLYSM;
    for (int rounds : {8, 9}) {
        Entity& gunner = place(computer, Pos3D(1, 1, 0));
        Entity& enemy = place(player, Pos3D(1, 5, 0));
        ItemData* clipKind = item("Clip" + std::to_string(rounds), ITEM_AM, rounds);
        ItemData* gunKind = weaponKind({0, 60, 0, 0}, {0, 10, 0, 0});
        gunKind->compatibleAmmo = {clipKind->id};
        Item& gun = arm(gunner, gunKind);
        EntityAITestAccess::setTarget(ai(gunner), enemy.getHandle());
        hooks.combat.clear();
        const int r = ai(gunner).fireAtTarget();
        if (rounds == 9) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(gun.getAmmoCount(), 9);
            EXPECT_EQ(gunner.getAttribCurrent(ATTRIB_TU), 0) << "its turn's time units end";
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, kCombatMsgLoads);
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_FALSE(gun.hasAmmo());
            EXPECT_EQ(gunner.getAttribCurrent(ATTRIB_TU), 50);
        }
        gunner.destroy();
        enemy.destroy();
    }
}

// An empty weapon with a fitting clip in the unit's own kit used to end the attack as "no usable
// weapon": the unit went to hide with the clip in its pack, turn after turn.
TEST_F(UnitAITest, EmptyWeaponIsLoadedFromTheKitThenFired) {
    openFloor(8, 8);
    const Matrix2D<int> costs = slotTUMatrix;
    slotTUMatrix = Matrix2D<int>(64, 64, 0);
    slotTUMatrix.at(body.pack->id, chamberSlotRecord->id) = 8;
    const struct {
        const char* name;
        bool fits;  // the clip in the pack fits the weapon
        int tu;     // the unit's time units
        int result;
    } cases[] = {{"a fitting clip", true, 50, 5},
                 {"a clip of another weapon", false, 50, 0},
                 {"too little time to load", true, 7, 0}};
    for (const auto& c : cases) {
        Entity& gunner = place(computer, Pos3D(1, 1, 0), AI_AGG);
        Entity& enemy = place(player, Pos3D(1, 5, 0));
        ItemData* clipKind = item(std::string("Clip") + c.name, ITEM_AM, 5);
        ItemData* gunKind = weaponKind({0, 60, 0, 0}, {0, 10, 0, 0});
        gunKind->compatibleAmmo = {c.fits ? clipKind->id
                                          : item(std::string("Other") + c.name, ITEM_AM, 5)->id};
        Item& gun = arm(gunner, gunKind);
        Item& spare = newItem(clipKind);
        WorldTestAccess::carry(gunner, spare, body.pack);
        gunner.setAttribCurrent(ATTRIB_TU, c.tu);
        EntityAITestAccess::setTarget(ai(gunner), enemy.getHandle());
        hooks.combat.clear();
        EXPECT_EQ(ai(gunner).fireAtTarget(), c.result) << c.name;
        if (c.result == 5) {
            EXPECT_EQ(gun.getAmmoCount(), 5) << c.name;
            EXPECT_EQ(gunner.getAttribCurrent(ATTRIB_TU), 42) << "the inventory's price of the move";
            ASSERT_EQ(hooks.combat.size(), 1u);
            EXPECT_EQ(hooks.combat[0].index, kCombatMsgLoads);
            EXPECT_EQ(ai(gunner).fireAtTarget(), 3) << "then it fires";
        } else {
            EXPECT_FALSE(gun.hasAmmo()) << c.name;
            EXPECT_EQ(spare.getSlot(), body.pack) << c.name;
            EXPECT_EQ(gunner.getAttribCurrent(ATTRIB_TU), c.tu) << c.name;
        }
        battle().states.clear();
        gunner.destroy();
        enemy.destroy();
    }

    // In a turn: the aggressive unit that sees its enemy loads and fires in the same turn.
    Entity& gunner = place(computer, Pos3D(1, 1, 0), AI_AGG);
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    ItemData* clipKind = item("TurnClip", ITEM_AM, 5);
    ItemData* gunKind = weaponKind({0, 60, 0, 0}, {0, 10, 0, 0});
    gunKind->compatibleAmmo = {clipKind->id};
    arm(gunner, gunKind);
    Item& spare = newItem(clipKind);
    WorldTestAccess::carry(gunner, spare, body.pack);
    const Handle<Item> clip = spare.getHandle();
    gunner.setFacing(4);
    sees(gunner, enemy);
    int shots = 0;
    for (int i = 0; i < 1000 && !tick(gunner.getHandle()); ++i)
        shots += static_cast<int>(newAttacks().size());
    EXPECT_GE(shots, 1);
    // The clip went into the gun; fired empty, it is gone.
    const Item* loaded = clip.get();
    EXPECT_TRUE(!loaded || loaded->getSlot() == chamberSlotRecord);
    slotTUMatrix = costs;
}

TEST_F(UnitAITest, CivilianInTheEvacuationZoneScoresAndLeaves) {
    openFloor(8, 8);
    gameMode = GAME_EXODUS;
    Entity& civilian = place(computer, Pos3D(3, 3, 0));
    auto civ = std::make_unique<Trait>();
    civ->data = trait("Civ");
    civilian.addTrait(std::move(civ));
    battle().exodusEvacCells = {Pos3D(3, 3, 0)};
    const Handle<Entity> h = civilian.getHandle();
    const int before = scorekeeper.getScore(8);
    EXPECT_TRUE(tick(h));
    EXPECT_TRUE(h.get() == nullptr);
    EXPECT_EQ(scorekeeper.getScore(8), before + (scoreEnabled[8][GAME_EXODUS] ? 1 : 0));
}

// A townsman in the map's corner area before any evacuation zone was called was sent to a cell of
// no zone: "No evacuation cells", and a goal at the corner. Once a zone is called, he heads for it.
TEST_F(UnitAITest, CivilianInTheCornerAreaHeadsForTheEvacuationOnlyOnceAZoneIsCalled) {
    openFloor(8, 8);
    gameMode = GAME_CATACLYSM;
    for (const bool called : {false, true}) {
        SCOPED_TRACE(called ? "zone called" : "no zone yet");
        Entity& civilian = place(computer, Pos3D(3, 3, 0));
        auto civ = std::make_unique<Trait>();
        civ->data = trait("Civ");
        civilian.addTrait(std::move(civ));
        battle().cataclysmEvacArea = Pos2D(0, 0);
        battle().cataclysmEvacCells.clear();
        if (called) battle().cataclysmEvacCells = {Pos3D(6, 6, 0)};
        const EntityAI* ai = civilian.getAI();
        ASSERT_NE(ai, nullptr);
        ASSERT_EQ(ai->getAssignedGoal().x, -1) << "no goal of his own";
        for (int i = 0; i < 3; ++i) tick(civilian.getHandle());  // the turn's start, then its first decision
        EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
        EXPECT_EQ(ai->getAssignedGoal().x, called ? 6 : -1);
        civilian.destroy();
    }
}

// The end of the turn walked saPendingMutations while each death erased records from it.
TEST_F(UnitAITest, MutationLoopSurvivesDeathsErasingRecords) {
    openFloor(8, 8);
    Entity& caster = place(computer, Pos3D(1, 1, 0));
    Entity& a = place(player, Pos3D(3, 3, 0));
    Entity& b = place(player, Pos3D(4, 4, 0));
    Entity& other = place(player, Pos3D(5, 5, 0));
    Entity& spared = place(player, Pos3D(6, 6, 0));
    battleHooks.abilityFirstEffectType = [](const SpecialAbilityData& data) {
        return &data == fakeAbility(0) ? static_cast<int>(SA_EFFECT_MUTATE_DELAYED) : 0;
    };
    auto record = [&](const SpecialAbilityData* data, Entity& actor, Entity& victim) {
        auto r = std::make_unique<TriggeredAbility>();
        r->data = data;
        r->actor = actor.getHandle();
        r->mutationTarget = victim.getHandle();
        saPendingMutations.push_back(std::move(r));
    };
    record(fakeAbility(0), caster, a);
    record(fakeAbility(1), caster, spared);
    record(fakeAbility(0), caster, b);
    record(fakeAbility(0), a, other);
    const Handle<Entity> ha = a.getHandle(), hb = b.getHandle(), ho = other.getHandle(),
                         hs = spared.getHandle();
    EntityAITestAccess::setStep(ai(caster), 4);
    tick(caster.getHandle());
    auto dead = [](Handle<Entity> h) { return !h.get() || h.get()->isDead(); };
    EXPECT_TRUE(dead(ha));
    EXPECT_TRUE(dead(hb));
    EXPECT_FALSE(dead(ho)) << "another unit's mutation";
    EXPECT_FALSE(dead(hs)) << "an ability whose first effect is no delayed mutation";
    EXPECT_EQ(ai(caster).getStep(), 5);
}

// Every soldier's weapon was compared with the civilian's weapon from before its first swap,
// so a civilian could take several in one turn and end with the worse.
TEST_F(UnitAITest, CataclysmHandOverComparesWithTheWeaponJustTaken) {
    openFloor(8, 8);
    gameMode = GAME_CATACLYSM;
    Entity& civilian = place(computer, Pos3D(3, 3, 0), AI_STATIC);
    auto civ = std::make_unique<Trait>();
    civ->data = trait("Civ");
    civilian.addTrait(std::move(civ));
    Entity& first = place(player, Pos3D(2, 3, 0));
    Entity& second = place(player, Pos3D(4, 3, 0));
    ItemData* better = weaponKind({0, 60, 0, 0}, {0, 10, 0, 0});
    ItemData* worse = weaponKind({0, 60, 0, 0}, {0, 10, 0, 0});
    better->stackRank = 1;
    worse->stackRank = 5;
    Item& good = arm(first, better, true);
    arm(second, worse, true);
    hooks.combat.clear();
    tick(civilian.getHandle());
    EXPECT_EQ(civilian.getHeldItem(SLOT_MANIPULABLE_PRIMARY), good.getHandle());
    EXPECT_EQ(std::count_if(hooks.combat.begin(), hooks.combat.end(),
                            [](auto& m) { return m.index == kCombatMsgTakesWeapon; }),
              1);
    EXPECT_EQ(civilian.getAttribCurrent(ATTRIB_TU), 40);
}

// A queued attack or walk kept a raw pointer to its AI's fail flag: a unit that died during its
// own attack (and its AI with it) had the attack's failure written into freed memory.
TEST_F(UnitAITest, QueuedActionsOutlivingTheirAIWriteNoFlag) {
    openFloor(8, 8);
    Entity& gunner = place(computer, Pos3D(1, 1, 0));
    Entity& walker = place(computer, Pos3D(6, 1, 0));
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    arm(gunner, weaponKind({0, 60, 0, 0}, {0, 10, 0, 0}));
    arm(walker, weaponKind({70, 0, 0, 0}, {20, 0, 0, 0}));
    EntityAITestAccess::setTarget(ai(gunner), enemy.getHandle());
    EntityAITestAccess::setTarget(ai(walker), enemy.getHandle());
    ASSERT_EQ(ai(gunner).fireAtTarget(), 3);
    ASSERT_EQ(ai(walker).fireAtTarget(), 4) << "a club walks towards its target";
    SEntityMove* walk = nullptr;
    for (const auto& s : battle_->states)
        if (auto* w = dynamic_cast<SEntityMove*>(s.get())) walk = w;
    ASSERT_TRUE(walk && walk->failFlag);
    ASSERT_EQ(attacks().size(), 1u);
    SEntityShoot* attack = attacks()[0];
    ASSERT_TRUE(attack->failFlag);

    // A change of side hands the walker a new AI; the gunner dies before its attack runs.
    walker.setAI(std::make_unique<EntityAI>(walker.getHandle(), AI_AGG, true));
    gunner.destroy();
    EXPECT_EQ(walk->failFlag, nullptr);
    EXPECT_EQ(attack->failFlag, nullptr);
    settle();  // the attack fails for want of its shooter, under ASan without a stray write
    EXPECT_FALSE(battle().isBusyOrReacting());
}

// Under the unlimited-TU cheat walks and attacks cost nothing and a unit's turn never ended.
TEST_F(UnitAITest, UnlimitedTimeUnitsStillEndTheTurn) {
    openFloor(12, 12);
    battle().unlimitedTU = battle().unlimitedAmmo = true;
    Entity& roamer = place(computer, Pos3D(1, 1, 0), AI_NORM);
    EXPECT_GT(playTurn(roamer.getHandle()), 0);

    Entity& brute = place(computer, Pos3D(6, 1, 0), AI_AGG);
    Entity& enemy = place(player, Pos3D(6, 6, 0));
    arm(brute, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    brute.setFacing(4);  // towards the enemy: the attacks need no turn, and the view holds
    sees(brute, enemy);
    int shots = 0;
    for (int i = 0; i < 1000 && !tick(brute.getHandle()); ++i) shots += static_cast<int>(newAttacks().size());
    EXPECT_EQ(shots, 5) << "as many as its 50 TU would pay";
}

// The cheat switched on after the unit had spent time let its AI start an attack that the unit's
// time units could not pay, and creating such an attack is fatal.
TEST_F(UnitAITest, CheatSwitchedOnMidTurnStartsNoAttackTheUnitCannotPay) {
    openFloor(8, 8);
    Entity& brute = place(computer, Pos3D(1, 1, 0), AI_AGG);
    Entity& enemy = place(player, Pos3D(1, 5, 0));
    arm(brute, weaponKind({0, 60, 0, 0}, {0, 20, 0, 0}));
    brute.setFacing(4);
    sees(brute, enemy);
    EntityAITestAccess::setState(ai(brute), AI_STATE_ATTACK, -1);
    EXPECT_FALSE(tick(brute.getHandle()));
    settle();
    ASSERT_EQ(hooks.spawns.size(), 1u) << "an attack paid from the turn's 50 TU";
    brute.setAttribCurrent(ATTRIB_TU, 5);
    battle().unlimitedTU = true;
    EXPECT_GT(playTurn(brute.getHandle()), 0);
    EXPECT_EQ(hooks.spawns.size(), 1u) << "5 TU pay no shot of 10";
}

// Every unit's turn ends, whatever its type, its surroundings and the cheats: 1,000 seeded
// maps, each played with the cheats off and on.
TEST_F(UnitAITest, EveryTurnEndsOnSeededRandomMaps) {
    const ItemData* rifle = weaponKind({0, 60, 60, 60}, {0, 20, 30, 40});
    const ItemData* club = weaponKind({70, 0, 0, 0}, {25, 0, 0, 0});
    long totalCalls = 0;
    for (int seed = 1; seed <= 1000; ++seed) {
        randomGen.seed(seed);
        std::vector<std::string> rows(10, std::string(10, '.'));
        for (auto& row : rows)
            for (char& c : row) c = randomGen.randInt(0, 99) < 20 ? '#' : '.';
        build({rows});
        auto freeCell = [&] {
            while (true) {
                const Pos3D p(randomGen.randInt(0, 9), randomGen.randInt(0, 9), 0);
                const Cell* cell = cellMap.at(p).get();
                if (cell->isPassable() && cell->getEntity().isNull()) return p;
            }
        };
        std::vector<Entity*> hostiles, units;
        for (int i = 0; i < 2; ++i) hostiles.push_back(&place(player, freeCell()));
        for (int type = 0; type < AI_TYPE_COUNT; ++type) {
            Entity& u = place(computer, freeCell(), type);
            const int kit = randomGen.randInt(0, 3);
            if (kit < 2) arm(u, kit == 0 ? rifle : club);
            u.setAttribCurrent(ATTRIB_MO, randomGen.randInt(20, 100));
            for (Entity* h : hostiles)
                if (randomGen.percent(50)) sees(u, *h);
            units.push_back(&u);
        }
        for (bool cheat : {false, true}) {
            battle().unlimitedTU = battle().unlimitedAmmo = cheat;
            for (int type = 0; type < AI_TYPE_COUNT; ++type) {
                Entity& u = *units[static_cast<size_t>(type)];
                u.restoreTime();
                const int calls = playTurn(u.getHandle());
                ASSERT_NE(calls, -1) << "seed " << seed << " type " << type << " cheat " << cheat;
                totalCalls += calls;
            }
        }
        for (Entity* u : units) u->destroy();
        for (Entity* h : hostiles) {
            computer->forgetSpotted(h->getHandle());
            h->destroy();
        }
    }
    EXPECT_GT(totalCalls, 3L * 1000 * 2 * AI_TYPE_COUNT) << "most turns walk or attack";
}

// Three 10x10 levels of walls, open sky, doors and floor drawn from the seed, with a floor cell
// on the ground level to start from.
std::vector<std::vector<std::string>> randomLevels(int seed, Pos3D& start) {
    randomGen.seed(seed);
    std::vector<std::vector<std::string>> layers(3, std::vector<std::string>(10, std::string(10, '.')));
    for (size_t z = 0; z < layers.size(); ++z)
        for (auto& row : layers[z])
            for (char& c : row) {
                const int r = randomGen.randInt(0, 99);
                c = r < 25 ? '#' : (z > 0 && r < 55) ? ' ' : r < 60 ? '+' : '.';
            }
    start = Pos3D(randomGen.randInt(0, 9), randomGen.randInt(0, 9), 0);
    layers[0][static_cast<size_t>(start.y)][static_cast<size_t>(start.x)] = '.';
    return layers;
}

// The goal searches test each candidate against one flood instead of a path search apiece; the
// answer must be findPath's for every cell, so both give the same goals.
TEST_F(UnitAITest, ReachFloodAnswersAsFindPath) {
    for (int seed = 1; seed <= 12; ++seed) {
        Pos3D start;
        build(randomLevels(seed, start));
        Entity& walker = place(computer, start);
        ReachMap reach;
        reach.flood(walker);
        int reached = 0;
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 3; ++z) {
                    std::vector<Pos3D> path;
                    int tu = 0, en = 0;
                    const Pos3D p(x, y, z);
                    const bool found = battle().findPath(walker.getOrigin(), p, &walker, path, tu, en);
                    ASSERT_EQ(reach.reaches(p), found) << "seed " << seed << " at " << toString(p);
                    reached += found;
                }
        EXPECT_GT(reached, 0);
        walker.destroy();
    }
}

// A decision floods its reach a share of the map per update step: whatever the share, and when
// another flood cuts in between two shares, the whole flood answers as one flood does, and a
// walk read from it finds a route exactly where the search finds one.
TEST_F(UnitAITest, ReachFloodInPartsAnswersAsTheWholeFlood) {
    for (int seed = 1; seed <= 8; ++seed) {
        Pos3D start;
        build(randomLevels(seed, start));
        Entity& walker = place(computer, start);
        for (const int share : {1, 7, 100000}) {
            for (const bool cutIn : {false, true}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(share) +
                             " cells a share" + (cutIn ? ", cut in" : ""));
                ReachMap parts, other;
                int calls = 1;
                bool whole = parts.floodInParts(walker, share);
                EXPECT_EQ(parts.isFlooded(), whole) << "no answers from part of a flood";
                if (cutIn) {
                    other.flood(walker);
                    EXPECT_FALSE(parts.isFlooded());
                    whole = false;
                }
                for (; !whole && calls < 1000; ++calls) whole = parts.floodInParts(walker, share);
                ASSERT_TRUE(whole);
                ASSERT_TRUE(parts.isFlooded());
                if (share == 1) {
                    EXPECT_GT(calls, 2);
                }
                for (int x = 0; x < 10; ++x)
                    for (int y = 0; y < 10; ++y)
                        for (int z = 0; z < 3; ++z) {
                            const Pos3D p(x, y, z);
                            std::vector<Pos3D> path, read;
                            int tu = 0, en = 0;
                            const bool found = battle().findPath(start, p, &walker, path, tu, en);
                            ASSERT_EQ(parts.reaches(p), found) << toString(p);
                            ASSERT_EQ(findPathFromReach(parts, p, &walker, read, tu, en), found)
                                << toString(p);
                        }
            }
        }
        walker.destroy();
    }
}

// A decision's walk reads its route back from the decision's flood instead of searching again:
// the route must be one the walker can take, step by step, and cost what the search's route
// costs (only the choice between equally cheap routes may differ), on every map and goal.
TEST_F(UnitAITest, RouteReadFromTheFloodCostsWhatTheSearchFinds) {
    const auto price = [](const std::vector<Pos3D>& path, const Entity& walker, bool& walkable) {
        int total = 0;
        walkable = true;
        for (size_t i = 1; i < path.size(); ++i) {
            int step = 0;
            walkable = walkable && entityMovementCallback.checkStep(path[i - 1], path[i], &walker, &step);
            total += step;
        }
        return total;
    };
    int compared = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        Pos3D start;
        build(randomLevels(seed, start));
        Entity& walker = place(computer, start);
        ReachMap reach;
        reach.flood(walker);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 3; ++z) {
                    const Pos3D p(x, y, z);
                    SCOPED_TRACE("seed " + std::to_string(seed) + " at " + toString(p));
                    std::vector<Pos3D> searched, read;
                    const bool found =
                        cartographer3D.findPath(start, p, entityMovementCallback, &walker, searched);
                    ASSERT_EQ(reach.cheapestRoute(p, read), found);
                    if (!found) continue;
                    ASSERT_EQ(read.front(), start);
                    ASSERT_EQ(read.back(), p);
                    bool searchedWalkable = false, readWalkable = false;
                    const int searchedPrice = price(searched, walker, searchedWalkable);
                    EXPECT_EQ(price(read, walker, readWalkable), searchedPrice);
                    EXPECT_TRUE(readWalkable);
                    // The walk the decision queues: the same price, straight line first.
                    std::vector<Pos3D> walk, walkRead;
                    int tu = 0, en = 0, tuRead = 0, enRead = 0;
                    ASSERT_TRUE(battle().findPath(start, p, &walker, walk, tu, en));
                    ASSERT_TRUE(findPathFromReach(reach, p, &walker, walkRead, tuRead, enRead));
                    bool walkWalkable = false, walkReadWalkable = false;
                    const int walkPrice = price(walk, walker, walkWalkable);
                    EXPECT_EQ(price(walkRead, walker, walkReadWalkable), walkPrice);
                    EXPECT_TRUE(walkReadWalkable);
                    ++compared;
                }
        walker.destroy();
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
