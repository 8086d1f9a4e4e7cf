// Harm to a standing unit: where a hit lands (side and height, from the footprint's centre),
// armour and its wear, critical wounds, knock-back, morale and the hit's special damage types.

#include <gtest/gtest.h>

#include "data/armor_data.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "harm_fixture.h"
#include "toolkit/log.h"
#include "world/battle_state.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/message_ids.h"
#include "world/units/unit_harm.h"

namespace {

// One row of the geometry table: a unit of this size and facing, the cell the hit comes from and
// whether it is a blast, then the side and level expected of it.
struct SideCase {
    int size;
    int facing;
    Pos3D from;
    bool explosion;
    int side;
    int level;
};

}  // namespace

class UnitDamageTest : public HarmTest {
protected:
    /// Harm that always gets through: no armour counted, a cause that posts nothing.
    int hurt(Entity& u, int amount, int type = DAMAGE_AP, int cause = ENTITY_DAMAGE_ABILITY) {
        // The `true` skips armour, so the whole amount gets through whatever the unit wears.
        // Attacker, weapon and explosion stay empty, which leaves the harm with no one to credit.
        return u.takeDamage(cause, nullptr, nullptr, amount, type, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE, true,
                            nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
    }
    // Sums the three severities, so a test can tell that a wound was reported without depending on
    // how grave it turned out.
    int woundMessages() const {
        return combatCount(kCombatMsgWoundLight) + combatCount(kCombatMsgWoundBad) +
               combatCount(kCombatMsgWoundGrave);
    }
};

// The side once came from the bearing of the origin corner: a unit larger than one cell struck
// from due west of its middle took the hit on the rear.
TEST_F(UnitDamageTest, HitSideAndLevelComeFromTheFootprintsCentre) {
    // The unit stands at (3,3,1); facing 0 looks towards lower y, 2 towards higher x and 4 towards
    // higher y. A size 3 unit there has its middle at (4,4), so a hit from (2,4) comes from due
    // west, the left. Measured from the corner (3,3), the same cell would bear 225 degrees, the
    // rear. Both edges of the front quarter, 45 and 315 degrees, count as front. A source in the
    // unit's own column has no bearing and gives the rear.
    const SideCase cases[] = {
        {1, 0, {3, 2, 1}, false, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE},
        {1, 0, {4, 3, 1}, false, HIT_SIDE_RIGHT, HIT_LEVEL_MIDDLE},
        {1, 0, {3, 4, 1}, false, HIT_SIDE_REAR, HIT_LEVEL_MIDDLE},
        {1, 0, {2, 3, 1}, false, HIT_SIDE_LEFT, HIT_LEVEL_MIDDLE},
        {1, 0, {4, 2, 1}, false, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE},  // 45 degrees is still the front
        {1, 2, {4, 3, 1}, false, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE},
        {1, 4, {3, 2, 1}, false, HIT_SIDE_REAR, HIT_LEVEL_MIDDLE},
        {1, 0, {3, 3, 2}, false, HIT_SIDE_REAR, HIT_LEVEL_HIGH},  // straight above
        {1, 0, {3, 3, 0}, false, HIT_SIDE_REAR, HIT_LEVEL_LOW},   // straight below
        {1, 0, {3, 0, 2}, true, HIT_SIDE_FRONT, HIT_LEVEL_HIGH},
        {1, 0, {2, 2, 2}, true, HIT_SIDE_FRONT, HIT_LEVEL_LOW},  // a blast next to it, at 315 degrees
        {2, 0, {2, 4, 1}, false, HIT_SIDE_LEFT, HIT_LEVEL_MIDDLE},
        {2, 0, {4, 4, 1}, false, HIT_SIDE_REAR, HIT_LEVEL_MIDDLE},  // its own column
        {3, 0, {2, 4, 1}, false, HIT_SIDE_LEFT, HIT_LEVEL_MIDDLE},
        {3, 0, {6, 4, 1}, false, HIT_SIDE_RIGHT, HIT_LEVEL_MIDDLE},
        {3, 0, {4, 1, 1}, false, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE},
        {3, 2, {4, 7, 1}, false, HIT_SIDE_RIGHT, HIT_LEVEL_MIDDLE},
    };
    // Indexed by size, so slot 0 is a filler that no case may use.
    EntityData* kinds[4] = {nullptr, human, kind("Wide", 2), kind("Huge", 3)};
    for (const SideCase& c : cases) {
        Entity& u = newUnit(kinds[c.size]);
        // Level 1 leaves a level above and one below for the cases that strike from z 2 and z 0.
        WorldTestAccess::place(u, Pos3D(3, 3, 1));
        u.setFacing(c.facing);
        const HitGeometry g = hitGeometry(u, c.from, c.explosion);
        EXPECT_EQ(g.side, c.side) << "size " << c.size << " facing " << c.facing << " from "
                                  << toString(c.from);
        EXPECT_EQ(g.level, c.level) << "size " << c.size << " from " << toString(c.from);
    }
}

// Harm equal to the armour is the boundary: 5 against 5 lets nothing through, so the call returns
// 0.
TEST_F(UnitDamageTest, ArmourThatAbsorbsEverythingPostsTheCausesMessageAndWearsNothing) {
    Entity& u = unit(Pos3D(3, 3, 1));
    WorldTestAccess::naturalArmor(u) = {5, 5, 5, 5, 5};
    for (int cause = 0; cause <= ENTITY_DAMAGE_STRUCK_BY_FALL; ++cause) {
        hooks.combat.clear();
        EXPECT_EQ(u.takeDamage(cause, nullptr, nullptr, 5, DAMAGE_AP, HIT_SIDE_LEFT, HIT_LEVEL_MIDDLE, false,
                               nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir),
                  0);
        // The no-harm messages must be numbered in the same order as the causes: cause 1 looks for
        // kCombatMsgNoHarmAbility itself, cause 2 for the id after it. Inserting a cause or a
        // message in only one of the two lists breaks this. Cause 0 has no message of its own.
        EXPECT_EQ(combatCount(kCombatMsgNoHarmAbility - 1 + cause), cause == 0 ? 0 : 1) << "cause " << cause;
    }
    // Checked after the whole loop, so wear from even one of the causes would show here.
    EXPECT_EQ(u.getArmorValues()[HIT_SIDE_LEFT], 5);
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50);
}

TEST_F(UnitDamageTest, ArmourWearsByOnePlusATenthOfWhatGotThroughStunIncluded) {
    struct Case {
        int type;
        bool ignoreArmor;
        int hp, stun, front;
    };
    // In the first row wear is 1 + 20 / 10 = 3, which takes the front from 5 to 2, and HP falls
    // from 50 to 30. The stun row lets the same 20 through and wears the armour alike, but the 20
    // goes to stun and HP stays at 50. When armour is ignored, all 25 comes off HP and the armour
    // keeps its 5.
    const Case cases[] = {
        {DAMAGE_AP, false, 30, 0, 2},  // 25 - 5 = 20 through: wear 3
        {DAMAGE_ST, false, 50, 20, 2},
        {DAMAGE_AP, true, 25, 0, 5},
    };
    for (const Case& c : cases) {
        Entity& u = unit(Pos3D(1, 1, 1));
        WorldTestAccess::naturalArmor(u) = {5, 5, 5, 5, 5};
        // Bravery above 100 costs no morale, so morale plays no part in these hits.
        u.setAttribCurrent(ATTRIB_BR, 200);
        u.takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, 25, c.type, HIT_SIDE_FRONT, HIT_LEVEL_MIDDLE,
                     c.ignoreArmor, nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), c.hp) << damageTypeNames[c.type];
        EXPECT_EQ(u.getStun(), c.stun);
        EXPECT_EQ(u.getArmorValues()[HIT_SIDE_FRONT], c.front);
        // Wear is confined to the side that was struck.
        EXPECT_EQ(u.getArmorValues()[HIT_SIDE_REAR], 5);
        u.destroy();
    }
}

TEST_F(UnitDamageTest, CriticalsComeWithElevenAlwaysAndWithOneOnARollUpToNine) {
    struct Case {
        int amount;
        int roll;
        bool critical;
    };
    // The rows fit a limit of nine per point of harm, with a roll up to the limit being critical.
    // One point gives 9, so 9 wounds and 10 does not; two points give 18, so 19 fails; eleven give
    // 99, the highest roll there is.
    const Case cases[] = {{11, 99, true}, {11, 1, true}, {1, 9, true},
                          {1, 10, false}, {1, 1, true},  {2, 19, false}};
    for (const Case& c : cases) {
        Entity& u = unit(Pos3D(1, 1, 1), vanguard);
        u.setAttribCurrent(ATTRIB_HP, 40);
        hooks.combat.clear();
        // The predicate makes the same draw that the hit will make first, so the seed it settles
        // on gives the hit the wanted roll. If takeDamage came to draw anything before its
        // critical roll, this would no longer select the case.
        seedWhere([&] { return randomGen.randInt(1, 99) == c.roll; });
        hurt(u, c.amount);
        EXPECT_EQ(woundMessages(), c.critical ? 1 : 0) << c.amount << " with a roll of " << c.roll;
        EXPECT_EQ(u.getWoundCount() > 0, c.critical);
        EXPECT_EQ(score(SCORE_WOUNDS_SUSTAINED) > 0, c.critical);
        // The score adds up over the units, so without the reset a row that expects no wound would
        // still see the points of an earlier one.
        scorekeeper.reset();
        u.destroy();
    }
}

TEST_F(UnitDamageTest, ALowHitFromTheFrontBeyondItsNinetyPercentFallsBackToTheMiddle) {
    Entity& u = unit(Pos3D(1, 1, 1));
    // The first draw stands for the critical roll and may have any value, because 11 points of
    // harm are critical on every roll. It still has to be made, so that the second draw lines up
    // with the choice of body part; above 90 that choice finds none for a low front hit.
    seedWhere([] {
        randomGen.randInt(1, 99);
        return randomGen.randInt(1, 100) > 90;
    });
    u.takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, 11, DAMAGE_AP, HIT_SIDE_FRONT, HIT_LEVEL_LOW, true,
                 nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
    EXPECT_EQ(
        entriesAt(LOG_WARNING),
        std::vector<std::string>{"unable to determine critical hit orientation | Entity::takeDamage()"});
    // The only wounded part is the one of the middle.
    EXPECT_GT(u.getWounds()[BODYPART_MIDDLE], 0);
    // Equal totals mean that no other part was wounded.
    EXPECT_EQ(u.getWoundCount(), u.getWounds()[BODYPART_MIDDLE]);
}

TEST_F(UnitDamageTest, ArmourThatBlocksCriticalsProtectsOnlyWhileItsSideHoldsSomething) {
    ItemData* vestItem = item("Vest", ITEM_AR);
    // Only the front holds any armour; the other sides are at 0 although the same vest covers
    // them.
    ArmorData* vest = armour(vestItem, {20, 0, 0, 0, 0});
    vest->blocksCriticals = true;
    Entity& u = unit(Pos3D(1, 1, 1));
    WorldTestAccess::wear(u, newItem(vestItem));
    // Enough HP to live through both hits, since the unit is shared by the two rounds.
    u.setAttribCurrent(ATTRIB_HP, 500);
    // At the front 40 - 20 = 20 gets through, which would be critical on any roll, so a missing
    // wound there can only come from the vest. On the left the vest holds 0, its blocking does not
    // count, and all 40 gets through and wounds.
    for (int side : {HIT_SIDE_FRONT, HIT_SIDE_LEFT}) {
        hooks.combat.clear();
        u.takeDamage(ENTITY_DAMAGE_ABILITY, nullptr, nullptr, 40, DAMAGE_AP, side, HIT_LEVEL_MIDDLE, false,
                     nullptr, Handle<Entity>(), false, 0, kNoKnockbackDir);
        EXPECT_EQ(woundMessages(), side == HIT_SIDE_FRONT ? 0 : 1) << "side " << side;
    }
}

TEST_F(UnitDamageTest, MoraleFallsByBraveryAndNotAtAllAboveAHundred) {
    struct Case {
        int bravery;
        int loss;
    };
    // Up to bravery 100 the losses fit (110 - bravery) / 10 for this one point of harm: 100 gives
    // 1, 50 gives 6 and 0 gives 11. The 101 row pins the edge above which nothing is lost.
    for (const Case c : {Case{150, 0}, Case{101, 0}, Case{100, 1}, Case{50, 6}, Case{0, 11}}) {
        Entity& u = unit(Pos3D(1, 1, 1), vanguard);
        u.setAttribCurrent(ATTRIB_BR, c.bravery);
        // One point of harm is critical on a roll up to 9, so a higher roll keeps wounds out of
        // the morale count.
        seedWhere([] { return randomGen.randInt(1, 99) > 9; });
        hurt(u, 1);
        // The unit starts with a morale of 50.
        EXPECT_EQ(50 - u.getAttribCurrent(ATTRIB_MO), c.loss) << "bravery " << c.bravery;
        u.destroy();
    }
}

TEST_F(UnitDamageTest, KnockBack) {
    ItemData* club = item("Club", ITEM_WE, 0, 1000);
    club->meleeDamageType = DAMAGE_MB;
    club->meleeDamage = 10;
    EntityData* wide = kind("Ogre", 2);
    struct Case {
        const char* what;
        EntityData* of;
        bool wall;
        bool air;
        Pos3D expected;
    };
    // The unit starts at (3,3,1), so an expected (3,3,1) means that it was not moved. The wide
    // unit stays put even with open floor behind it.
    const Case cases[] = {
        {"open floor", human, false, false, {2, 3, 1}},
        {"a wall behind", human, true, false, {3, 3, 1}},
        {"open air behind", human, false, true, {2, 3, 1}},
        {"two cells wide", wide, false, false, {3, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the wall or the hole of the one before changes its
        // cells.
        map->build({{"......", "......", "......", "......", "......", "......"},
                    {"......", "......", "......", "......", "......", "......"},
                    {"      ", "      ", "      ", "      ", "      ", "      "}});
        // (2,3,1) is the cell directly west of the unit, where the push would take it.
        if (c.wall) cellMap.at(2, 3, 1)->changeType(map->wall->id);
        // The cell below is emptied too, so the unit has no support there. It is still expected at
        // (2,3,1) after the hit, because the fall is only queued as a battle state and not played
        // out here.
        if (c.air)
            cellMap.at(2, 3, 1)->changeType(map->empty->id), cellMap.at(2, 3, 0)->changeType(map->empty->id);
        battle().states.clear();
        Entity& attacker = unit(Pos3D(5, 3, 1), aliens);
        attacker.setAttribCurrent(ATTRIB_ST, 90);
        Entity& u = unit(Pos3D(3, 3, 1), vanguard, c.of);
        u.setAttribCurrent(ATTRIB_HP, 500);
        u.setAttribCurrent(ATTRIB_ST, 20);
        // Hit from the east: pushed west.
        u.takeHit(attacker.getHandle(), attacker.getFaction(), ATTACK_MODE_MELEE, nullptr, club,
                  Pos3D(5, 3, 1), nullptr, 0, Handle<Item>());
        EXPECT_EQ(u.getOrigin(), c.expected);
        // Whatever the push sets on strength and smashing has to be undone on every path,
        // including those where the unit never moves.
        EXPECT_EQ(u.getAttribCurrent(ATTRIB_ST), 20) << "strength restored";
        EXPECT_FALSE(u.isSmashing()) << "smashing restored";
        EXPECT_EQ(battle().hasStateOfKind(STATE_ENTITY_FALL), c.air);
        // A unit that was moved must also have left its old cell; a raw handle of 0 means the cell
        // is empty.
        if (c.expected != Pos3D(3, 3, 1)) {
            EXPECT_EQ(cellMap.at(3, 3, 1)->getEntity().getRaw(), 0u);
        }
        // Drops the queued fall before the unit it concerns is destroyed, and keeps it from
        // counting in the next case.
        battle().states.clear();
        u.destroy();
        attacker.destroy();
    }
}

TEST_F(UnitDamageTest, ABludgeoningHitWithoutADirectionIsFatal) {
    Entity& attacker = unit(Pos3D(4, 3, 1), aliens);
    Entity& u = unit(Pos3D(3, 3, 1), vanguard);
    EXPECT_EQ(fatalOf([&] {
                  // Bludgeoning harm needs a direction to push in. With kNoKnockbackDir the call
                  // stops with a fatal error instead of choosing one, so a caller that deals
                  // DAMAGE_MB must supply it.
                  u.takeDamage(ENTITY_DAMAGE_MELEE, nullptr, nullptr, 5, DAMAGE_MB, 0, 1, true, nullptr,
                               attacker.getHandle(), false, 1000, kNoKnockbackDir);
              }),
              "knockbackDir not set for DAMAGE_BLUDGEONING | Entity::takeDamage()");
}

TEST_F(UnitDamageTest, SmokeStunAndNoDamageTypesOfAHit) {
    ExplosionData blast;
    blast.combatText1 = "scorched";
    Entity& u = unit(Pos3D(3, 3, 1));
    u.setFireLevel(3);
    blast.damageType = DAMAGE_SM;
    u.takeExplosionDamage(Handle<Entity>(), Handle<Faction>(), &blast, Pos3D(3, 1, 1), 50);
    EXPECT_EQ(u.getFireLevel(), 0);
    EXPECT_EQ(combatCount(kCombatMsgFireOut), 1);
    // One message in all means that the blast's own text, "scorched", was not posted either.
    EXPECT_EQ(hooks.combat.size(), 1u) << "putting out is all a smoke hit does";

    hooks.combat.clear();
    blast.damageType = DAMAGE_NA;
    u.takeExplosionDamage(Handle<Entity>(), Handle<Faction>(), &blast, Pos3D(3, 1, 1), 50);
    EXPECT_TRUE(hooks.combat.empty()) << "not even the hit message";

    // 100 points are twice the unit's HP, so an unchanged 50 afterwards shows that this damage
    // type does no ordinary harm.
    ItemData* stinger = item("Stinger", ITEM_WE);
    stinger->damageType = DAMAGE_SP;
    stinger->damage = 100;
    TriggeredAbilityList carried;
    u.takeHit(Handle<Entity>(), Handle<Faction>(), ATTACK_MODE_SNAP, &carried, stinger, Pos3D(3, 1, 1),
              nullptr, 0, Handle<Item>());
    EXPECT_EQ(u.getAttribCurrent(ATTRIB_HP), 50);
    // The list is compared whole and in order, and it was not cleared since the start of the test,
    // so it also shows that the two blasts above ran no triggers.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"checkTriggers 21", "checkTriggers 25"}))
        << "the hit triggers run (no attacker: no second one)";
    EXPECT_EQ(combatCount(kCombatMsgShotHitNeutral), 1) << "hit message of a neutral projectile";
}

TEST_F(UnitDamageTest, AHitTriggerThatRemovesTheUnitEndsTheHit) {
    ItemData* rifle = item("Rifle", ITEM_WE);
    rifle->damage = 200;
    Entity& u = unit(Pos3D(3, 3, 1), vanguard);
    const Handle<Entity> h = u.getHandle();
    // Destroys the target in the middle of its own hit. After each trigger takeHit has to find out
    // whether the unit still exists before it touches it again.
    hooks.script = [&](int type, Entity*, Entity* target) {
        if (type == SA_TRIGGER_PROJ_HIT_ENT && target) target->destroy();
        return true;
    };
    TriggeredAbilityList carried;
    u.takeHit(Handle<Entity>(), Handle<Faction>(), ATTACK_MODE_SNAP, &carried, rifle, Pos3D(3, 1, 1), nullptr,
              0, Handle<Item>());
    EXPECT_EQ(h.get(), nullptr);
    // A unit that survives goes on to trigger 25, as the stinger's hit above does; here the hit
    // stops after 21.
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"checkTriggers 21"});
    EXPECT_EQ(cellMap.at(3, 3, 1)->getEntity().getRaw(), 0u);
}

// A blast that killed its firer first told its hits on his squad after as no one's, without
// "Friendly fire!": the attacker was looked up at each cell it reached, and a dead one is gone.
TEST_F(UnitDamageTest, ABlastThatKillsItsFirerFirstStaysHisSidesAtEveryCellAfter) {
    // The factions are friendly to themselves and hostile to each other, so the squad mate and the
    // alien must get different messages from the same blast.
    battle().alliances.create(2, 2, kAllianceNotHostile);
    battle().alliances.at(0, 1) = battle().alliances.at(1, 0) = kAllianceHostile;
    ExplosionData he;
    he.damageType = DAMAGE_HE;
    he.power = 60;
    he.radius = 2;
    he.particle = 7;
    he.combatText1 = "is caught in the blast";
    const Pos3D origin(3, 3, 1);
    Entity& firer = unit(origin, vanguard);
    // One HP makes sure that the firer dies, while the 500 given to the others keeps them alive to
    // be told of their hits.
    firer.setAttribCurrent(ATTRIB_HP, 1);
    Entity& mate = unit(Pos3D(4, 3, 1), vanguard);
    Entity& alien = unit(Pos3D(2, 3, 1), aliens);
    for (Entity* u : {&mate, &alien}) u->setAttribCurrent(ATTRIB_HP, 500);
    const Handle<Entity> fired = firer.getHandle();

    // The blast gets the firer only as a handle, which goes empty once he is dead. His side
    // therefore has to be settled before the first particle arrives.
    SExplosionExpand blast(fired, &he, origin, nullptr);
    blast.update();
    // The burst at the firer's feet reaches him before any other cell.
    const auto arrive = [&](bool atOrigin) {
        // The hooks only record the launches, so the test delivers them by hand and decides the
        // order: first the origin cell, then all others. Launches without a payload carry no hit
        // and are skipped.
        for (const auto& launch : hooks.explosionLaunches)
            if (launch.payload && (launch.to == origin) == atOrigin)
                explosionParticleArrives(*launch.payload, launch.to);
    };
    arrive(true);
    ASSERT_EQ(fired.get(), nullptr) << "the blast killed its firer";
    // Drops what was posted about the firer's own cell, so that only later arrivals are judged.
    hooks.combat.clear();
    arrive(false);
    // Each unit is told once for every cell of it the blast reaches.
    const auto toldOnly = [&](const Entity& u, int message) {
        SCOPED_TRACE(&u == &mate ? "his squad mate" : "the alien");
        const std::vector<int> told = hooks.blastHitsTold(u);
        // Needed because the comparison below would also hold for an empty list, that is, for a
        // unit that was told nothing.
        EXPECT_FALSE(told.empty());
        EXPECT_EQ(told, std::vector<int>(told.size(), message));
    };
    toldOnly(mate, kCombatMsgBlastHitAlly);
    toldOnly(alien, kCombatMsgBlastHit);
}

TEST_F(UnitDamageTest, DeathMessageByCause) {
    ItemData* rifle = item("Rifle", ITEM_WE);
    rifle->rangedKillText = "shot down";
    ExplosionData blast;
    struct Case {
        int cause;
        const ItemData* weapon;
        const ExplosionData* explosion;
        int message;
        const char* error;
    };
    // A message of -1 means that none may be posted. A melee kill without a weapon and an unknown
    // cause each log an error, yet the unit still dies; a death by its own fall is silent without
    // being an error.
    const Case cases[] = {
        {ENTITY_DAMAGE_ABILITY, nullptr, nullptr, kCombatMsgDies, nullptr},
        {ENTITY_DAMAGE_PROJECTILE, rifle, nullptr, kCombatMsgKilledShot, nullptr},
        {ENTITY_DAMAGE_EXPLOSION, nullptr, &blast, kCombatMsgDies, nullptr},  // no kill text
        {ENTITY_DAMAGE_MELEE, nullptr, nullptr, -1, "NULL particle ptr | Entity::takeDamage()"},
        {ENTITY_DAMAGE_OWN_FALL, nullptr, nullptr, -1, nullptr},
        {9, nullptr, nullptr, -1, "Unknown entityDamageCauseType (9) | Entity::takeDamage()"},
    };
    for (const Case& c : cases) {
        Entity& u = unit(Pos3D(3, 3, 1));
        const Handle<Entity> h = u.getHandle();
        hooks.combat.clear();
        // The log keeps the errors of earlier cases, so only those added after this point are
        // compared.
        const size_t errorsBefore = entriesAt(LOG_ERROR).size();
        // The result is 2 for a death, against 0 for harm that was wholly absorbed.
        EXPECT_EQ(u.takeDamage(c.cause, c.weapon, c.explosion, 100, DAMAGE_AP, 0, 1, true, nullptr,
                               Handle<Entity>(), false, 0, kNoKnockbackDir),
                  2);
        EXPECT_EQ(h.get(), nullptr);
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(hooks.combat.empty() && c.message >= 0);
        if (c.message >= 0) {
            EXPECT_EQ(hooks.combat.front().index, c.message) << "cause " << c.cause;
        } else {
            EXPECT_TRUE(hooks.combat.empty()) << "cause " << c.cause;
        }
        if (c.message == kCombatMsgKilledShot) {
            EXPECT_EQ(hooks.combat.front().t1, "shot down");
        }
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<long>(errorsBefore), errors.end()),
                  c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(UnitDamageTest, FallDamageRangesAndAFallingBlow) {
    for (int i = 0; i < 200; ++i) {
        // The results are random, so many draws are checked against their bounds. A last argument
        // of 7 in place of -1 moves the range up by 3, from 10..20 to 13..23.
        const int own = fallDamage(10, 2, -1);
        EXPECT_TRUE(own >= 10 && own <= 20) << own;
        const int struck = fallDamage(10, 2, 7);
        EXPECT_TRUE(struck >= 13 && struck <= 23) << struck;
    }
    // Walls all round: a unit struck by a load heavier than itself cannot step aside.
    map->build({{"###", "#.#", "###"}, {"###", "#.#", "###"}, {"###", "# #", "###"}});
    Entity& u = unit(Pos3D(1, 1, 1));
    // Enough HP to survive the blow, so that being crushed shows as unconsciousness and not as
    // death.
    u.setAttribCurrent(ATTRIB_HP, 1000);
    bool destroyed = false;
    EXPECT_TRUE(u.takeFallingImpact(5, 1, true, nullptr, Handle<Prop>(), destroyed))
        << "lighter than it: held";
    // False means that the load was not held. It is returned both for a unit that is crushed on
    // the spot and for one that steps aside, so the caller cannot tell the two apart by it.
    EXPECT_FALSE(u.takeFallingImpact(50, 1, true, nullptr, Handle<Prop>(), destroyed));
    EXPECT_TRUE(u.isUnconscious()) << "crushed";
}

TEST_F(UnitDamageTest, AUnitStruckByAFallingLoadStepsAsideAndMayFall) {
    // On level 1 the unit is walled in except for the corner (2,0), which is open but has no
    // floor. The step aside must therefore be diagonal, and it ends over a drop to the floor of
    // level 0.
    map->build({{"...", "...", "..."}, {"## ", "#.#", "###"}, {"   ", "   ", "   "}});
    Entity& u = unit(Pos3D(1, 1, 1));
    u.setAttribCurrent(ATTRIB_HP, 1000);
    bool destroyed = false;
    EXPECT_FALSE(u.takeFallingImpact(50, 1, true, nullptr, Handle<Prop>(), destroyed));
    EXPECT_EQ(u.getOrigin(), Pos3D(2, 0, 1));
    // As with the knock-back, the unit is moved at once and the fall itself is left to a queued
    // state.
    EXPECT_TRUE(battle().hasStateOfKind(STATE_ENTITY_FALL));
}
