// Attacks: bursts, volleys, hits and misses, throws and melee, their announcements, and what
// happens when the shooter vanishes while a projectile flies.

#include <gtest/gtest.h>

#include "data/links.h"
#include "data/material_data.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/combat/entity_shoot.h"
#include "world/combat/particle_special_data.h"
#include "world/fire_fixture.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/world_objects.h"

namespace {
constexpr int kProjectileParticle = 11;
constexpr int kMeleeMissParticle = 77;
}  // namespace

class ShootTest : public FireTest {
protected:
    void SetUp() override {
        FireTest::SetUp();
        hands = biped("Gunner", 8, 6);
        kind = entity("Gunner", "Gunner", hands.race);
        datasetLinks.particle3DIndex = [](const std::string& tag) {
            return tag == "MELEE_MISS" ? kMeleeMissParticle : -1;
        };
        build({{"........"}});
        gunner = unitAt(us, {0, 0, 0}, kind);
        gunner->setFacing(2);  // east, towards every target: turning costs nothing
        set(ATTRIB_TU, 50, 50);
        foe = unitAt(them, {5, 0, 0});
    }
    void TearDown() override {
        datasetLinks = DatasetLinks();
        FireTest::TearDown();
    }

    void set(int attribute, int current, int max = -1) {
        auto& a = WorldTestAccess::attributes(*gunner)[static_cast<size_t>(attribute)];
        a.current = current;
        if (max >= 0) a.max = max;
    }

    /// A burst gun of `shots` shots a burst at 30 % of the TU, loaded with a clip of `rounds`.
    Handle<Item> burstGun(int shots, int rounds, bool volley = false) {
        ItemData* clip = item("Clip", ITEM_AM, rounds);
        clip->projectileParticle = kProjectileParticle;
        ItemData* gun = item("Smg", ITEM_WE, 0);
        gun->accuracy = {0, 60, 50, 70};
        gun->tuCost = {0, 20, 30, 40};
        gun->burstCount = IntRange(shots, shots);
        gun->allShotsAtOnce = volley;
        gun->compatibleAmmo = {clip->id};
        gun->range = 20;
        gun->weaponWieldType = 0;
        Item& g = newItem(gun);
        Item& c = newItem(clip);
        WorldTestAccess::carry(*gunner, g, hands.rightHand);
        WorldTestAccess::load(g, c);
        return g.getHandle();
    }

    SEntityShoot& attack(Handle<Item> weapon, int mode, const Pos3D& target, bool* failFlag = nullptr) {
        auto state = std::make_unique<SEntityShoot>(gunner, weapon, mode, target, Pos3D(4, 4, 4),
                                                    std::vector<Cube>{}, 0, failFlag, 3);
        SEntityShoot& s = *state;
        battle().addState(std::move(state));
        return s;
    }

    /// Runs the queue until it is empty, letting every projectile arrive after each step.
    int runToEnd() {
        int updates = 0;
        while (battle().getStateCount() > 0 && updates < 50) {
            battle().runStates();
            hooks.releaseParticles();
            ++updates;
        }
        return updates;
    }

    int refreshes() const { return static_cast<const RecordingBattleScape&>(*battle_).refreshes; }

    Biped hands{};
    EntityData* kind = nullptr;
    Handle<Entity> gunner, foe;
};

TEST_F(ShootTest, ABurstPaysOnceAndFiresItsRoundsOneByOne) {
    const Handle<Item> gun = burstGun(3, 10);
    bool failed = false;
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0}, &failed);
    battle().runStates();  // turns
    EXPECT_EQ(hooks.spawns.size(), 0u);
    battle().runStates();  // the first shot
    EXPECT_EQ(gunner->getAttribCurrent(ATTRIB_TU), 50 - 15);
    EXPECT_EQ(hooks.spawns.size(), 1u);
    EXPECT_TRUE(hooks.spawns[0].data->resume.get());
    battle().runStates();  // waits for the projectile
    EXPECT_EQ(hooks.spawns.size(), 1u);
    runToEnd();
    EXPECT_FALSE(failed);
    EXPECT_EQ(gunner->getAttribCurrent(ATTRIB_TU), 50 - 15);
    EXPECT_EQ(gun->getAmmoCount(), 7);
    ASSERT_EQ(hooks.spawns.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& spawn = hooks.spawns[i];
        EXPECT_EQ(spawn.templateIndex, kProjectileParticle);
        EXPECT_EQ(spawn.cell, Pos3D(0, 0, 0));
        EXPECT_EQ(spawn.sub, gunner->getEyeOffset());
        ASSERT_TRUE(spawn.data);
        EXPECT_EQ(spawn.data->shooter, gunner);
        EXPECT_EQ(spawn.data->attackMode, ATTACK_MODE_BURST);
        // The attack is over: no projectile reaches it any more.
        EXPECT_EQ(spawn.data->resume.get(), nullptr);
    }
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(gunner->getLastWeapon(), gun);
    EXPECT_EQ(battle().pendingTriggerers, std::vector<Handle<Entity>>{gunner});
}

// A projectile that could not fly told its attack of the arrival from inside the launch, and
// the attack then set itself waiting over it: the burst waited for ever.
TEST_F(ShootTest, AProjectileThatArrivesInsideItsLaunchLetsTheBurstGoOn) {
    battleHooks.spawnBattleParticle = [](int, const Pos3D&, const Pos3D&, const Pos3D*, const Pos3D*,
                                         std::unique_ptr<ParticleSpecialData> data) {
        if (data) data->resume.resume(kProjectileArrivedStep);
        return false;
    };
    const Handle<Item> gun = burstGun(3, 10);
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0});
    EXPECT_LT(runToEnd(), 10);
    EXPECT_EQ(battle().getStateCount(), 0u);
    EXPECT_EQ(gun->getAmmoCount(), 7);
}

TEST_F(ShootTest, ABurstIsLimitedByTheRoundsLeft) {
    const Handle<Item> gun = burstGun(5, 2);
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0});
    runToEnd();
    EXPECT_EQ(hooks.spawns.size(), 2u);
}

TEST_F(ShootTest, AVolleyLeavesInOneUpdate) {
    const Handle<Item> gun = burstGun(3, 10, true);
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0});
    battle().runStates();
    battle().runStates();
    EXPECT_EQ(hooks.spawns.size(), 3u);
    EXPECT_EQ(battle().getStateCount(), 0);
    EXPECT_EQ(refreshes(), 0);
}

TEST_F(ShootTest, PerfectAccuracyHitsEveryShot) {
    battle().perfectAccuracy = true;
    const Handle<Item> gun = burstGun(3, 10);
    set(ATTRIB_FA, 0);
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0});
    runToEnd();
    ASSERT_EQ(hooks.spawns.size(), 3u);
    for (const auto& spawn : hooks.spawns) {
        EXPECT_EQ(spawn.endCell, Pos3D(5, 0, 0));
        EXPECT_EQ(spawn.endSub, Pos3D(4, 4, 4));
    }
    ASSERT_EQ(recentShots.size(), 3u);
    EXPECT_EQ(recentShots.front().positions[0], recentShots.front().positions[1]);
}

class ShotCountTest : public ShootTest, public testing::WithParamInterface<bool> {};

// A volley's rounds all leave in one pass, which counted as one shot fired while each round
// that hit counted: the results showed more hits than shots.
TEST_P(ShotCountTest, EveryRoundOfABurstCountsAsAShotFired) {
    battle().perfectAccuracy = true;
    attack(burstGun(3, 10, GetParam()), ATTACK_MODE_BURST, {5, 0, 0});
    runToEnd();
    EXPECT_EQ(scorekeeper.getScore(SCORE_SHOTS_FIRED), 3);
    EXPECT_EQ(scorekeeper.getScore(SCORE_SHOTS_HIT), 3);
}

INSTANTIATE_TEST_SUITE_P(Bursts, ShotCountTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Volley" : "OneByOne";
                         });

TEST_F(ShootTest, ScatteredPointsStayNearButOffTheAimAndTheShooter) {
    randomGen.seed(5);
    const Pos3D origin(10, 10, 0), aimCell(20, 10, 0);
    const int reach = 3;  // distance 10: trunc(10 x 0.25 + 1)
    int far = 0;
    for (int i = 0; i < 100000; ++i) {
        Pos3D sub;
        const Pos3D p = scatterAimPoint(origin, aimCell, &sub, 0.25f, 0.08f);
        ASSERT_NE(p, aimCell);
        ASSERT_FALSE(p.x == origin.x && p.y == origin.y);
        ASSERT_EQ(p.z, 0);
        ASSERT_LE(distance(Pos2D(p.x, p.y), Pos2D(aimCell.x, aimCell.y)), reach);
        ASSERT_TRUE(sub.x >= 0 && sub.x <= 8 && sub.y >= 0 && sub.y <= 8 && sub.z >= 0 && sub.z <= 8);
        far += distance(Pos2D(p.x, p.y), Pos2D(aimCell.x, aimCell.y)) == reach;
    }
    EXPECT_GT(far, 0);
    // Right next to the shooter its own column is never chosen.
    for (int i = 0; i < 10000; ++i)
        ASSERT_NE(scatterAimPoint({5, 5, 0}, {6, 5, 0}, nullptr, 0.25f, 0.08f), Pos3D(5, 5, 0));
}

TEST_F(ShootTest, AThrowAtTheOwnCellDropsTheItem) {
    ItemData* rock = item("Rock", ITEM_GE, 0, 1);
    Item& r = newItem(rock);
    WorldTestAccess::carry(*gunner, r, hands.rightHand);
    attack(r.getHandle(), ATTACK_MODE_THROW, {0, 0, 0});
    runToEnd();
    EXPECT_EQ(gunner->getAttribCurrent(ATTRIB_TU), 50 - 12);
    EXPECT_EQ(r.getPos(), Pos3D(0, 0, 0));
    EXPECT_EQ(cellMap.at(0, 0, 0)->getItems(), std::vector<Handle<Item>>{r.getHandle()});
    ASSERT_FALSE(hooks.shown.empty());
    EXPECT_EQ(hooks.shown.back().index, kMsgDropped);
    EXPECT_EQ(hooks.combat.back().index, kCombatMsgDrops);
    EXPECT_TRUE(hooks.spawns.empty());
    EXPECT_TRUE(battle().pendingTriggerers.empty());
}

TEST_F(ShootTest, AThrowFliesAsTheItem) {
    ItemData* rock = item("Rock", ITEM_GE, 0, 1);
    rock->throwingParticle = 5;
    Item& r = newItem(rock);
    WorldTestAccess::carry(*gunner, r, hands.rightHand);
    battle().perfectAccuracy = true;
    attack(r.getHandle(), ATTACK_MODE_THROW, {4, 0, 0});
    runToEnd();
    ASSERT_EQ(hooks.spawns.size(), 1u);
    EXPECT_EQ(hooks.spawns[0].templateIndex, 5);
    EXPECT_EQ(hooks.spawns[0].endCell, Pos3D(4, 0, 0));
    EXPECT_EQ(hooks.spawns[0].data->thrownItem, r.getHandle());
    EXPECT_EQ(r.getSlot(), nullptr);
    EXPECT_EQ(hooks.combat.back().index, kCombatMsgThrows);
    EXPECT_EQ(battle().pendingTriggerers, std::vector<Handle<Entity>>{gunner});
}

TEST_F(ShootTest, AMeleeMissSpawnsTheMissParticle) {
    ItemData* knife = item("Knife", ITEM_WE, -1);
    knife->accuracy = {50, 0, 0, 0};
    knife->tuCost = {10, 0, 0, 0};
    knife->meleeParticle = 3;
    Item& k = newItem(knife);
    WorldTestAccess::carry(*gunner, k, hands.rightHand);
    unitAt(them, {1, 0, 0});
    set(ATTRIB_ME, 0);
    attack(k.getHandle(), ATTACK_MODE_MELEE, {1, 0, 0});
    runToEnd();
    ASSERT_EQ(hooks.spawns.size(), 1u);
    EXPECT_EQ(hooks.spawns[0].templateIndex, kMeleeMissParticle);
    EXPECT_EQ(hooks.spawns[0].cell, Pos3D(1, 0, 0));
    EXPECT_FALSE(hooks.spawns[0].hasEnd);
    EXPECT_TRUE(recentShots.empty());
}

TEST_F(ShootTest, Announcements) {
    hooks.focus = us.get();
    const Handle<Item> gun = burstGun(1, 10);
    attack(gun, ATTACK_MODE_AIMED, {5, 0, 0});
    runToEnd();
    ASSERT_FALSE(hooks.combat.empty());
    EXPECT_EQ(hooks.combat.front().index, kCombatMsgAimedAlly);
    EXPECT_EQ(hooks.combat.front().t1, "Smg");
    hooks.combat.clear();
    const_cast<ItemData*>(gun->getData())->attackTexts[ATTACK_MODE_AIMED] = "takes careful aim with";
    attack(gun, ATTACK_MODE_AIMED, {5, 0, 0});
    runToEnd();
    EXPECT_EQ(hooks.combat.front().index, kCombatMsgAimedTAlly);
    EXPECT_EQ(hooks.combat.front().t1, "takes careful aim with");
    EXPECT_EQ(hooks.combat.front().t2, "Smg");
}

TEST_F(ShootTest, TooFewTimeUnitsAtTheFirstShotFail) {
    const Handle<Item> gun = burstGun(3, 10);
    bool failed = false;
    attack(gun, ATTACK_MODE_SNAP, {5, 0, 0}, &failed);
    set(ATTRIB_TU, 5);
    runToEnd();
    EXPECT_TRUE(failed);
    EXPECT_EQ(hooks.shown.back().index, kMsgNoTu);
    EXPECT_TRUE(hooks.spawns.empty());
    EXPECT_EQ(gun->getAmmoCount(), 10);
}

// A burst range starting at 0 could draw no shot; the attack then fired with -1, -2, ... shots
// left until spending from an empty weapon was fatal (or for ever with unlimited rounds).
TEST_F(ShootTest, ABurstOfNoShotsIsRefused) {
    const Handle<Item> gun = burstGun(0, 10);
    bool failed = false;
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0}, &failed);
    EXPECT_LT(runToEnd(), 10);
    EXPECT_TRUE(failed);
    EXPECT_EQ(gunner->getAttribCurrent(ATTRIB_TU), 50);
    EXPECT_EQ(gun->getAmmoCount(), 10);
    EXPECT_TRUE(hooks.spawns.empty());
}

// A shooter that vanished mid-burst ended the attack while the last projectile still pointed at
// it; the projectile's arrival then wrote into the deleted state.
TEST_F(ShootTest, AShooterRemovedMidBurstLeavesNothingPointingAtTheAttack) {
    const Handle<Item> gun = burstGun(3, 10);
    bool failed = false;
    attack(gun, ATTACK_MODE_BURST, {5, 0, 0}, &failed);
    battle().runStates();
    battle().runStates();
    ASSERT_EQ(hooks.spawns.size(), 1u);
    ASSERT_TRUE(hooks.spawns[0].data->resume.get());
    for (const Pos3D& p : gunner->getOccupied()) cellMap.at(p)->entityLeaves();
    us->removeMember(gunner);
    entityManager.remove(gunner, true);
    battle().runStates();
    EXPECT_EQ(battle().getStateCount(), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(hooks.spawns[0].data->resume.get(), nullptr);
    hooks.releaseParticles();  // the arrival finds nothing to resume
    EXPECT_EQ(hooks.spawns.size(), 1u);
}

// An ATTACK_ENT ability that destroyed the weapon left the attack reading the freed weapon, and
// a burst then waited for ever for a projectile it never fired.
TEST_F(ShootTest, AWeaponDestroyedByTheAttacksTriggerEndsTheAttack) {
    auto abilities = std::make_unique<SpecialAbilities>();
    abilities->addAbility(fakeAbility(0));
    gunner->mergeSpecialAbilities(std::move(abilities));
    for (const int mode : {ATTACK_MODE_SNAP, ATTACK_MODE_BURST}) {
        SCOPED_TRACE(attackModeShortNames[mode]);
        const Handle<Item> gun = burstGun(3, 10);
        hooks.script = [&](int type, Entity*, Entity*) {
            if (type == SA_TRIGGER_ATTACK_ENT)
                if (Item* g = gun.get()) g->destroy();
            return true;
        };
        hooks.spawns.clear();
        set(ATTRIB_TU, 50);
        bool failed = false;
        attack(gun, mode, {5, 0, 0}, &failed);
        EXPECT_LT(runToEnd(), 10);
        EXPECT_EQ(battle().getStateCount(), 0);
        EXPECT_EQ(gun.get(), nullptr);
        EXPECT_TRUE(hooks.spawns.empty());
        EXPECT_FALSE(failed) << "the attack was paid for and ended, it did not fail";
        EXPECT_EQ(lastEntry().find("Weapon missing"), std::string::npos);
    }
}

// A lobbed attack took the first bend of its arc as its target: a fired round rolled the chance
// of the bend's distance, not the one the aim panel showed, and the unit aimed at was never told
// it was attacked (neither its triggers nor, for a throw too, its AI); a unit standing under the
// bend was told instead. And in a burst every round that missed after the first scattered around
// the round before it, not around the target, so the burst wandered off; and a round that hit
// after a miss came down where the miss had, along the missed round's path.
TEST_F(ShootTest, ALobbedAttackIsAimedAtItsTargetNotAtTheFirstBend) {
    struct Row {
        const char* name;
        bool thrown;
        int distance;
        bool bystanderUnderTheBend;
        int shots;    ///< more than one: a burst
        int missing;  ///< the first rounds that miss (the shooter's accuracy 0), the rest hit
    };
    const Row rows[] = {
        {"fired two cells away", false, 2, false, 1, 0},
        {"fired two cells away over a bystander", false, 2, true, 1, 0},
        {"fired six cells away", false, 6, false, 1, 0},
        {"thrown six cells away", true, 6, false, 1, 0},
        {"a burst fired six cells away, every round missing", false, 6, false, 8, 8},
        {"a burst fired six cells away, its first round missing", false, 6, false, 4, 1},
    };
    const auto withAbilities = [](Entity& unit) {
        auto abilities = std::make_unique<SpecialAbilities>();
        abilities->addAbility(fakeAbility(0));
        unit.mergeSpecialAbilities(std::move(abilities));
    };
    const auto withAI = [](Handle<Entity> unit) {
        unit->setAI(std::make_unique<EntityAI>(unit, AI_NORM, true));
        return unit;
    };
    ItemData* rock = item("Rock", ITEM_GE, 0, 1);
    rock->throwingParticle = 5;
    // A floor of 12 x 13 cells under open air, the shooter at the middle of its western edge, so
    // that a round may scatter every way around the target.
    const std::vector<std::string> floor(13, std::string(12, '.')), air(13, std::string(12, ' '));
    const Pos3D shooter(0, 6, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        build({floor, air});
        hooks.spawns.clear();
        gunner = unitAt(us, shooter, kind);
        gunner->setFacing(2);
        set(ATTRIB_TU, 50, 50);
        if (row.missing > 0) set(ATTRIB_FA, 0);
        withAbilities(*gunner);
        const Pos3D aimed = shooter + Pos3D(row.distance, 0, 0);
        const Handle<Entity> aimedAt = withAI(unitAt(them, aimed));
        withAbilities(*aimedAt);
        Handle<Entity> bystander;
        if (row.bystanderUnderTheBend) {
            bystander = withAI(unitAt(them, shooter + Pos3D(1, 0, 0)));
            withAbilities(*bystander);
        }
        Handle<Item> weapon;
        if (row.thrown) {
            Item& r = newItem(rock);
            WorldTestAccess::carry(*gunner, r, hands.rightHand);
            weapon = r.getHandle();
        } else {
            weapon = burstGun(row.shots, 10);
            const_cast<ItemData*>(weapon->getData())->targetingValue = -1;
        }
        const int mode = row.thrown      ? ATTACK_MODE_THROW
                         : row.shots > 1 ? ATTACK_MODE_BURST
                                         : ATTACK_MODE_SNAP;

        // Aimed as the map view aims, along the arc it previews.
        std::vector<Pos3D> cells;
        std::vector<int> blockers, steps;
        std::vector<Cube> path;
        Pos3D aim;
        int apex = 0;
        ASSERT_TRUE(battle().getPOF(gunner, aimed, cells, blockers, steps, &aim, path, &apex, row.thrown));
        ASSERT_GT(path.size(), 1u);
        ASSERT_NE(path.front().min, aimed) << "the arc bends before its target";
        if (row.bystanderUnderTheBend) {
            ASSERT_EQ(path.front().min, bystander->getOrigin());
        }
        // What the aim panel shows.
        const float shown = battle().getAttackChance(gunner, weapon, mode, aimed, apex);

        auto state = std::make_unique<SEntityShoot>(gunner, weapon, mode, aimed, aim, path, apex, nullptr, 3);
        SEntityShoot& shooting = *state;
        battle().addState(std::move(state));
        float rolled = -1.0f;
        int fired = 0;
        const auto spawn = battleHooks.spawnBattleParticle;
        battleHooks.spawnBattleParticle = [&](int particle, const Pos3D& cell, const Pos3D& sub,
                                              const Pos3D* end, const Pos3D* endSub,
                                              std::unique_ptr<ParticleSpecialData> data) {
            if (fired == 0) rolled = shooting.hitChance;
            // The rounds after the missing ones are sure to hit.
            if (++fired == row.missing) shooting.hitChance = 1.0f;
            return spawn(particle, cell, sub, end, endSub, std::move(data));
        };
        std::vector<std::pair<int, Entity*>> told;
        hooks.script = [&](int type, Entity*, Entity* target) {
            told.emplace_back(type, target);
            return false;
        };
        runToEnd();
        battleHooks.spawnBattleParticle = spawn;
        hooks.script = nullptr;

        EXPECT_EQ(rolled, shown);
        if (row.missing > 0) {
            // A missing round comes down within the scatter's reach of the target (six cells
            // away: trunc(6 x 0.25 + 1) = 2) at the end of the path of its own; a hitting round
            // comes down on the target.
            EXPECT_EQ(shown, 0.0f);
            ASSERT_EQ(hooks.spawns.size(), static_cast<size_t>(row.shots));
            for (size_t i = 0; i < hooks.spawns.size(); ++i) {
                const auto& legs = hooks.spawns[i].data->waypoints;
                const Pos3D landing = legs.empty() ? hooks.spawns[i].endCell : legs.back().min;
                if (static_cast<int>(i) < row.missing)
                    EXPECT_LE(distance(Pos2D(landing.x, landing.y), Pos2D(aimed.x, aimed.y)), 2)
                        << "round " << i << " landed at " << toString(landing);
                else
                    EXPECT_EQ(landing, aimed) << "round " << i;
            }
        }
        EXPECT_EQ(aimedAt->getAI()->getAttackedFrom(), shooter);
        if (bystander.notNull()) {
            EXPECT_EQ(bystander->getAI()->getAttackedFrom(), Pos3D());
        }
        // A throw sets off none of the attack's triggers.
        using Told = std::vector<std::pair<int, Entity*>>;
        Told expected;
        if (!row.thrown) {
            expected.emplace_back(SA_TRIGGER_ATTACK_ENT, aimedAt.get());
            for (int shot = 0; shot < row.shots; ++shot) {
                expected.emplace_back(SA_TRIGGER_ENT_ATK_BY_PROJ, aimedAt.get());
                expected.emplace_back(SA_TRIGGER_ENT_ATTACKED, aimedAt.get());
            }
        }
        EXPECT_EQ(told, expected);
    }
}

TEST_F(ShootTest, SpentShellsSoundOnTheFloorOrOnAPropItemsSoundOn) {
    SoundData* onStone = hooks.addSound("ShellOnStone");
    SoundData* onWood = hooks.addSound("ShellOnWood");
    map->stone->shellImpactSounds[SHELL_IMPACT_SINGLE] = onStone;
    MaterialData& wood = addTestMaterial("Wood");
    wood.shellImpactSounds[SHELL_IMPACT_SINGLE] = onWood;
    const Handle<Item> gun = burstGun(1, 10);
    ItemData* gunData = const_cast<ItemData*>(gun->getData());
    gunData->shellImpactSoundType = SHELL_IMPACT_SINGLE;
    attack(gun, ATTACK_MODE_SNAP, {5, 0, 0});
    runToEnd();
    ASSERT_EQ(hooks.sounds.size(), 1u);
    EXPECT_EQ(hooks.sounds[0].sound, onStone);
    EXPECT_EQ(hooks.sounds[0].pos, Pos3D(0, 0, 0));
    EXPECT_EQ(hooks.sounds[0].group, ISG_IMPACT);

    // A table at the shooter's feet that items sound on answers instead.
    PropData& table = addTestPropType("Table", 't', &wood);
    table.noFallDamage = true;
    Handle<Prop> prop = WorldFactories::createProp(&table);
    prop->setPos(0, 0, 0);
    cellMap.at(0, 0, 0)->setProp(prop);
    attack(gun, ATTACK_MODE_SNAP, {5, 0, 0});
    runToEnd();
    ASSERT_EQ(hooks.sounds.size(), 2u);
    EXPECT_EQ(hooks.sounds[1].sound, onWood);

    // A laser leaves no shell.
    const_cast<ItemData*>(gun->getAmmo()->getData())->damageType = DAMAGE_LA;
    attack(gun, ATTACK_MODE_SNAP, {5, 0, 0});
    runToEnd();
    EXPECT_EQ(hooks.sounds.size(), 2u);
}
