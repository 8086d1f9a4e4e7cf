// The flight of battlefield particles on the fixture map: hits through a unit's profile, walls,
// throws and their landing, leaving the map, blasts, and what every way of ending does to the
// attack waiting for a projectile and to a thrown item.

#include <algorithm>

#include "data/positions.h"
#include "particle3d_fixture.h"
#include "world/combat/entity_shoot.h"
#include "world/combat/explosion.h"
#include "world/units/entity.h"

namespace {

using Particle3D::cellCentrePoint;

class Particle3DFlight : public Particle3DTest {
protected:
    void SetUp() override {
        Particle3DTest::SetUp();
        placeShooters();
        he.tag = "HE";
        he.damageType = DAMAGE_HE;
        he.power = 10;
        he.radius = 1;
    }

    /// The combat messages that name the unit as hit.
    int hitsOn(const Entity* unit) const {
        int n = 0;
        for (const RecordedMessage& m : hooks.combat) n += m.actor1 == unit;
        return n;
    }

    const SExplosionExpand* queuedExplosion() const {
        for (const auto& s : battle_->states)
            if (s->getType() == STATE_EXPLOSION_EXPAND) return static_cast<const SExplosionExpand*>(s.get());
        return nullptr;
    }

    ExplosionData he;
    BattleState waiting;
};

TEST_F(Particle3DFlight, AShotHitsAUnitOnlyThroughAFilledSquareOfItsProfileAtOrBelowItsHeight) {
    // The soldier fills sub-cells 2..6 across and stands 8 sub-cells tall.
    struct Case {
        const char* name;
        Pos3D aim;
        bool hits;
    };
    for (const Case& c : {Case{"through the body", {4, 4, 4}, true}, Case{"beside it", {4, 0, 4}, false},
                          Case{"over its head", {4, 4, 7}, false}}) {
        SCOPED_TRACE(c.name);
        hooks.combat.clear();
        waiting.state = 0;
        shoot({1, 1, 0}, {3, 1, 0}, c.aim, shotData(round(), &waiting));
        runOut();
        EXPECT_EQ(hitsOn(foe.get()) > 0, c.hits);
        // A hit ends in the unit's cell with one mark; a miss flies on over the edge and leaves
        // none.
        EXPECT_EQ(liveOf(*mark), c.hits ? (std::vector<Pos3D>{{3, 1, 0}}) : std::vector<Pos3D>{});
        EXPECT_EQ(waiting.state, kProjectileArrivedStep);
        engine().killAll();
    }
}

TEST_F(Particle3DFlight, AnExplosiveShotAtAWallExplodesInTheCellBeforeItAStrikeNever) {
    ItemData* shell = round("Shell");
    shell->explosion = &he;
    shell->damageType = DAMAGE_HE;
    // A shot from the west along the wall's row.
    shoot({1, 2, 0}, {5, 2, 0}, cellCentrePoint, shotData(shell, &waiting));
    runOut();
    const SExplosionExpand* boom = queuedExplosion();
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->getSpread().getOrigin(), Pos3D(4, 2, 0));
    // The explosion takes the attack over: it is not resumed by the projectile.
    EXPECT_EQ(boom->getResume(), &waiting);
    EXPECT_EQ(waiting.state, 0);
    EXPECT_TRUE(engine().projectileParticles().empty());

    battle_->states.clear();
    auto strike = shotData(shell, &waiting, ATTACK_MODE_MELEE);
    strike->meleeWeapon = newItem(item("Club", ITEM_WE)).getHandle();
    shoot({4, 2, 0}, {5, 2, 0}, cellCentrePoint, std::move(strike));
    runOut();
    EXPECT_EQ(queuedExplosion(), nullptr);
    EXPECT_EQ(waiting.state, kProjectileArrivedStep);
}

// The end of a projectile spawned its "HIT" children a second time: every grenade, bullet and
// blow left two marks where it ended.
TEST_F(Particle3DFlight, AGrenadeEndsOnLeavingItsTargetCellLandsAndMarksOnce) {
    ParticleData& lob = particle("LOB", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 20);
    lob.detectCollisions = true;
    childLine(lob, SPAWN_HIT, *mark);
    Item& grenade = newItem(item("Grenade", ITEM_GR));
    auto data = shotData(nullptr, &waiting);
    data->thrownItem = grenade.getHandle();
    // Into the hole: the landing search takes it from there.
    const Pos3D target(7, 7, 0);
    const Pos3D landing = battle().findItemLandingPos(target);
    fly(lob, {4, 7, 0}, cellCentrePoint, &target, &cellCentrePoint, std::move(data));
    // It needs 3.5 cells at 20 ms a cell: not yet out of the target cell after 4 steps.
    run(4);
    EXPECT_TRUE(engine().hasParticles());
    runOut();
    EXPECT_EQ(liveOf(*mark), (std::vector<Pos3D>{target}));
    EXPECT_EQ(grenade.getPos(), landing);
    EXPECT_EQ(waiting.state, kProjectileArrivedStep);
}

TEST_F(Particle3DFlight, LeavingOverTheEdgeGivesNoMarksNoExplosionAndTheAttackGoesOn) {
    ItemData* shell = round("Shell");
    shell->explosion = &he;
    shoot({8, 8, 0}, {9, 8, 0}, cellCentrePoint, shotData(shell, &waiting));
    runOut();
    EXPECT_TRUE(liveOf(*mark).empty());
    EXPECT_EQ(queuedExplosion(), nullptr);
    EXPECT_EQ(waiting.state, kProjectileArrivedStep);
}

// A round going down through a floor that lets rounds through (a shaft, open air) on the bottom
// level left the map unseen: no burst, no mark, no hit. The map's bottom is ground.
TEST_F(Particle3DFlight, TheMapsBottomUnderAnOpenFloorIsGround) {
    ItemData* shell = round("Shell");
    shell->explosion = &he;
    const Pos3D hole(7, 7, 0);
    shoot({7, 7, 2}, hole, cellCentrePoint, shotData(shell, &waiting));
    runOut();
    const SExplosionExpand* boom = queuedExplosion();
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->getSpread().getOrigin(), hole);
    EXPECT_EQ(liveOf(*mark), (std::vector<Pos3D>{hole}));
}

// A lobbed round that missed into open air (a scatter a level up over the ground) burst there in
// mid-air, at the point its last leg was aimed at: there is nothing to come down on, so it falls
// on to the ground.
TEST_F(Particle3DFlight, ALobbedRoundAimedIntoOpenAirFallsOnToTheGround) {
    ItemData* shell = round("Shell");
    shell->explosion = &he;
    auto data = shotData(shell, &waiting);
    data->lobbed = true;
    // Over the bend at (3,4,2), then down towards the floor point of the air cell (5,4,1).
    const Pos3D bend(3, 4, 2), air(5, 4, 1);
    data->waypoints = {Cube(air, Pos3D(4, 4, 0))};
    fly(*bullet, {1, 4, 0}, cellCentrePoint, &bend, &cellCentrePoint, std::move(data));
    runOut();
    const SExplosionExpand* boom = queuedExplosion();
    ASSERT_TRUE(boom);
    EXPECT_EQ(boom->getSpread().getOrigin().z, 0) << toString(boom->getSpread().getOrigin());
}

TEST_F(Particle3DFlight, ABlastInItsOwnCellBlastsInItsFirstUpdate) {
    ParticleData& blast = particle("BLAST", Particle3D::PARTICLE_BLAST, MOVE_CONST, 20);
    blast.detectCollisions = true;
    childLine(blast, SPAWN_DEATH, *mark);
    ExplosionSpread spread(&he, {4, 4, 0});
    spread.compute();
    auto payload = std::make_shared<ExplosionPayload>();
    payload->explosion = &he;
    payload->origin = {4, 4, 0};
    payload->blast = spread.getBlast();
    const int index = blast.id;
    ASSERT_TRUE(battleHooks.launchExplosionParticle(index, {4, 4, 0}, {4, 4, 0}, payload));
    ASSERT_TRUE(battleHooks.launchExplosionParticle(index, {4, 4, 0}, {5, 4, 0}, payload));
    run();
    EXPECT_EQ(liveOf(*mark), std::vector<Pos3D>{Pos3D(4, 4, 0)});
    EXPECT_EQ(liveOf(blast).size(), 1u);
    runOut(3);
    EXPECT_EQ(liveOf(*mark).size(), 2u);
    EXPECT_TRUE(liveOf(blast).empty());
}

// A blast's particles leave from the middle of the cell and aim at the middle of theirs, so the
// glyphs of a blast spread evenly: the cells a ray crosses one way mirror those the opposite ray
// crosses. Any other sub-cell point skews every ray the same way.
TEST_F(Particle3DFlight, ABlastsRaysCrossMirroredCellsEitherWay) {
    ParticleData& ray = particle("RAY", Particle3D::PARTICLE_BLAST, MOVE_CONST, 20);
    ParticleData& trail = particle("TRAIL");
    childLine(ray, SPAWN_ENTER, trail);
    const Pos3D origin(4, 4, 1);
    ExplosionSpread spread(&he, origin);
    spread.compute();
    auto payload = std::make_shared<ExplosionPayload>();
    payload->explosion = &he;
    payload->origin = origin;
    payload->blast = spread.getBlast();
    using Cells = std::vector<std::pair<int, int>>;
    // The cells the ray to origin + (dx, dy) enters, as offsets from the origin, each mirrored
    // by (sx, sy).
    auto crossed = [&](int dx, int dy, int sx, int sy) {
        EXPECT_TRUE(battleHooks.launchExplosionParticle(ray.id, origin, Pos3D(origin, dx, dy, 0), payload));
        runOut();
        Cells cells;
        for (const Pos3D& p : liveOf(trail)) cells.emplace_back((p.x - origin.x) * sx, (p.y - origin.y) * sy);
        std::sort(cells.begin(), cells.end());
        engine().killAll();
        return cells;
    };
    for (int dx = 0; dx <= 3; ++dx)
        for (int dy = 0; dy <= 3; ++dy) {
            if (dx == 0 && dy == 0) continue;
            SCOPED_TRACE(::testing::Message() << "to (" << dx << ", " << dy << ")");
            const Cells there = crossed(dx, dy, 1, 1);
            ASSERT_FALSE(there.empty());
            EXPECT_EQ(crossed(-dx, dy, -1, 1), there);
            EXPECT_EQ(crossed(dx, -dy, 1, -1), there);
            EXPECT_EQ(crossed(-dx, -dy, -1, -1), there);
        }
}

TEST_F(Particle3DFlight, AProjectileThatHitAWallLeavesTheProjectileList) {
    Particle* p = shoot({1, 2, 0}, {5, 2, 0}, cellCentrePoint, shotData(round()));
    ASSERT_TRUE(p);
    EXPECT_EQ(engine().projectileParticles(), std::vector<Particle*>{p});
    runOut();
    EXPECT_TRUE(engine().projectileParticles().empty());
    EXPECT_EQ(liveOf(*mark).size(), 1u);
}

// Used to leave the attack waiting for ever (the battle hung) after a hit end, kill, age or time-out.
TEST_F(Particle3DFlight, ShotStateReleasedExactlyOnceByEveryWayAProjectileDies) {
    ParticleData& aging = particle("AGING", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 200);
    aging.lifeType = Particle3D::LIFE_CONST;
    aging.lifeBase = 100;
    ParticleData& endless = particle("ENDLESS", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 1000000);
    enum Way { END, EDGE, GONE, KILL, AGE, TIMEOUT };
    for (const Way way : {END, EDGE, GONE, KILL, AGE, TIMEOUT}) {
        SCOPED_TRACE(way);
        waiting.state = 0;
        Particle* p = nullptr;
        switch (way) {
            case END:
                p = shoot({1, 2, 0}, {5, 2, 0}, cellCentrePoint, shotData(round(), &waiting));
                break;
            case EDGE:
                p = shoot({8, 8, 0}, {9, 8, 0}, cellCentrePoint, shotData(round(), &waiting));
                break;
            case GONE:
                // Cell by cell along the western edges: it stops in the unit's cell short of its body.
                p = shoot({1, 1, 0}, {3, 1, 0}, Pos3D(0, 4, 4), shotData(round(), &waiting));
                for (int i = 0; i < 10 && p->getPosition() != Pos3D(3, 1, 0); ++i) run();
                ASSERT_EQ(p->getSubPosition(), Pos3D(0, 4, 4));
                foe->destroy();
                break;
            case KILL:
                p = shoot({1, 1, 0}, {1, 8, 0}, cellCentrePoint, shotData(round(), &waiting), &endless);
                p->kill();
                break;
            case AGE:
                p = shoot({1, 3, 0}, {1, 8, 0}, cellCentrePoint, shotData(round(), &waiting), &aging);
                break;
            case TIMEOUT:
                p = shoot({1, 3, 0}, {1, 8, 0}, cellCentrePoint, shotData(round(), &waiting), &endless);
                run(Particle3D::kBattleEngineTimeout / 14 + 1);
                break;
        }
        ASSERT_TRUE(p);
        runOut(1000);
        EXPECT_TRUE(engine().projectileParticles().empty());
        EXPECT_EQ(waiting.state, kProjectileArrivedStep);
        waiting.state = 0;
        p->kill();
        engine().killAll();
        EXPECT_EQ(waiting.state, 0);
        if (way == GONE) foe = unitAt(them, {3, 1, 0});
    }
}

// Used to leave a thrown item nowhere (a primed grenade lost) after a kill, time-out or age.
TEST_F(Particle3DFlight, ThrownItemPutDownOnceWhereverTheThrowEnds) {
    ParticleData& aging = particle("AGING", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 1000);
    aging.lifeType = Particle3D::LIFE_CONST;
    aging.lifeBase = 100;
    ParticleData& endless = particle("ENDLESS", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 1000000);
    ParticleData& bouncing = particle("BOUNCE", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 20);
    bouncing.detectCollisions = true;
    enum Way { KILL, TIMEOUT, AGE, WALL, EDGE };
    for (const Way way : {KILL, TIMEOUT, AGE, WALL, EDGE}) {
        SCOPED_TRACE(way);
        Item& grenade = newItem(item("Grenade", ITEM_GR));
        grenade.removeFromPlay();
        auto data = shotData(nullptr);
        data->thrownItem = grenade.getHandle();
        Pos3D last(4, 4, 0);
        switch (way) {
            case KILL:
                fly(endless, last, cellCentrePoint, nullptr, nullptr, std::move(data))->kill();
                break;
            case TIMEOUT:
                fly(endless, last, cellCentrePoint, nullptr, nullptr, std::move(data));
                run(Particle3D::kBattleEngineTimeout / 14 + 1);
                break;
            case AGE:
                fly(aging, last, cellCentrePoint, nullptr, nullptr, std::move(data));
                break;
            case WALL: {
                const Pos3D wall(5, 2, 0);
                fly(bouncing, {2, 2, 0}, cellCentrePoint, &wall, &cellCentrePoint, std::move(data));
                last = {4, 2, 0};
                break;
            }
            case EDGE: {
                const Pos3D edge(9, 6, 0);
                fly(bouncing, {7, 6, 0}, cellCentrePoint, &edge, &cellCentrePoint, std::move(data));
                // A throw ends in its target cell unless the map ends first: it ends there.
                last = edge;
                break;
            }
        }
        runOut(1000);
        EXPECT_EQ(grenade.getPos(), battle().findItemLandingPos(last));
        const auto& lying = cellMap.at(grenade.getPos())->getItems();
        EXPECT_EQ(std::count(lying.begin(), lying.end(), grenade.getHandle()), 1);
    }
}

// Used to leave the carried hit abilities without an owner: leaked, or freed twice.
TEST_F(Particle3DFlight, HitAbilitiesGoToTheHitAndBelongToTheProjectile) {
    auto data = shotData(round(), &waiting);
    data->abilities = std::make_unique<TriggeredAbilityList>();
    data->abilities->push_back(std::make_unique<TriggeredAbility>());
    shoot({1, 1, 0}, {3, 1, 0}, cellCentrePoint, std::move(data));
    runOut();
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(),
                         "checkTriggers " + std::to_string(SA_TRIGGER_PROJ_HIT_ENT)),
              1);
}

TEST_F(Particle3DFlight, TheRealEngineCarriesABurstThatKillsAndEndsTheAttack) {
    soldierRace->damagePercent.fill(100);
    bullet->children.clear();  // nothing may outlive the shots: the attack waits for the engine
    ItemData* clip = item("Clip", ITEM_AM, 10);
    clip->projectileParticle = bullet->id;
    clip->damage = 500;
    ItemData* gunData = item("Smg", ITEM_WE, 0);
    gunData->accuracy = {0, 60, 50, 70};
    gunData->tuCost = {0, 20, 30, 40};
    gunData->burstCount = IntRange(3, 3);
    gunData->compatibleAmmo = {clip->id};
    gunData->range = 20;
    Biped hands = biped("Gunner", 8, 6);
    gunner->destroy();
    gunner = unitAt(us, {1, 1, 0}, entity("Gunner", "Gunner", hands.race));
    gunner->setFacing(2);
    Item& gun = newItem(gunData);
    Item& ammo = newItem(clip);
    WorldTestAccess::carry(*gunner, gun, hands.rightHand);
    WorldTestAccess::load(gun, ammo);
    battle().perfectAccuracy = true;
    battle().addState(std::make_unique<SEntityShoot>(gunner, gun.getHandle(), ATTACK_MODE_BURST,
                                                     Pos3D(3, 1, 0), Pos3D(4, 4, 4), std::vector<Cube>{}, 0,
                                                     nullptr, 3));
    const Entity* target = foe.get();
    int steps = 0;
    while ((battle().getStateCount() > 0 || engine().hasParticles()) && steps < 500) {
        step();
        battle().runStates();
        battleHooks.updateParticleEngines();
        ++steps;
    }
    EXPECT_LT(steps, 500);
    EXPECT_GT(hitsOn(target), 0);
    const Entity* victim = foe.get();
    EXPECT_TRUE(!victim || victim->isDead());
    EXPECT_FALSE(engine().hasParticles());
}

// A lobbed round aimed at open floor two cells away, or a level up nearby, flew its last leg at
// mid-height over the target and on: it left the map or burst cells beyond. A level down it came
// down in the target cell already. And from three cells on, or a level down, it flew through
// cells the preview did not show: the preview drew every leg from the shooter's eye height.
// Where it cannot simply come down, the preview was clear and the round ended elsewhere: aimed
// at a shaft's open floor it left the map's bottom unseen (level 0) or fell down the shaft; aimed
// from under a roof at the roof, or at the cell straight above, it struck the roof from below and
// burst underneath; under a long roof its flat last leg skidded on into the next cell. And aimed
// a level up nearby, the shooter fired without turning: the arc first rose in his own column.
TEST_F(Particle3DFlight, ALobbedRoundComesDownInItsTargetCellAlongThePreviewedPath) {
    // A ladder's shaft: its floor lets rounds through.
    CellData& ladder = addTestCellType("Ladder", 'H', true, map->stone);
    ladder.zMove = ZMOVE_VERT;
    map->define('H', &ladder);
    // The round leaves a mark in every cell it enters.
    ParticleData& trail = particle("TRAIL");
    ParticleData& lob = particle("LOB", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 20);
    lob.detectCollisions = true;
    childLine(lob, SPAWN_ENTER, trail);
    // The bomb bursts where it ends; the spit ends without a burst, striking what it lands on;
    // the grenade is thrown and put down where it ends.
    ItemData* bomb = item("Bomb", ITEM_AM, 10);
    bomb->projectileParticle = lob.id;
    bomb->explosion = &he;
    bomb->damageType = DAMAGE_HE;
    bomb->damage = 20;
    ItemData* launcher = item("Launcher", ITEM_WE);
    launcher->compatibleAmmo = {bomb->id};
    ItemData* spit = item("Spit", ITEM_WE, -1);
    spit->projectileParticle = lob.id;
    spit->damageType = DAMAGE_AC;
    spit->damage = 20;
    for (ItemData* weapon : {launcher, spit}) {
        weapon->targetingValue = -1;  // lobbed over a raised path
        weapon->accuracy = {0, 60, 0, 0};
        weapon->tuCost = {0, 20, 0, 0};
        weapon->range = 30;
    }
    ItemData* grenade = item("Grenade", ITEM_GR);
    grenade->throwingParticle = lob.id;
    const Biped hands = biped("Gunner", 8, 6);
    const EntityData* kind = entity("Gunner", "Gunner", hands.race);
    Pos3D struck;
    battleHooks.checkTriggers = [&](TriggeredAbilityList&, int type, Entity*, Prop*, Item*, const Pos3D* at) {
        if (type == SA_TRIGGER_PROJ_HIT_CELL && at) struck = *at;
        return false;
    };
    battle().perfectAccuracy = true;
    const auto text = [](const std::vector<Pos3D>& cells) {
        std::string s;
        for (const Pos3D& c : cells) s += toString(c);
        return s;
    };

    struct Row {
        std::string name;
        std::vector<std::vector<std::string>> layers;
        Pos3D from, target;
        bool refused;  ///< the preview says the round cannot come down there
    };
    std::vector<Row> rows;
    const auto level = [](int size, char c) { return std::vector<std::string>(size, std::string(size, c)); };
    const auto with = [](std::vector<std::string> level, const Pos3D& at, char c) {
        level[static_cast<size_t>(at.y)][static_cast<size_t>(at.x)] = c;
        return level;
    };
    // Open slab ground under air, the shooter in the middle; a shooter or a target one level up
    // stands on a slab alone in the air.
    const auto ground = level(13, '='), air = level(13, ' '), roof = level(13, '=');
    for (int rise = -1; rise <= 1; ++rise)
        for (int distance = 1; distance <= 4; ++distance)
            for (int facing = 0; facing < 8; ++facing) {
                const Pos3D from(6, 6, rise < 0 ? 1 : 0);
                const Pos3D target = from + Pos3D(facingVectors[facing].x * distance,
                                                  facingVectors[facing].y * distance, rise);
                rows.push_back({"open ground",
                                {ground, rise ? with(air, rise < 0 ? from : target, '=') : air, air},
                                from,
                                target,
                                false});
            }
    const Pos3D shooter(6, 6, 0), aloft(6, 6, 1);
    for (int distance = 1; distance <= 3; ++distance) {
        // The shaft on the bottom level, and one level up over the shaft's foot.
        const Pos3D low(6, 6 - distance, 0), high(6, 6 - distance, 1);
        rows.push_back({"a ladder on level 0", {with(ground, low, 'H'), air, air}, shooter, low, false});
        rows.push_back({"a ladder on level 1",
                        {with(ground, low, 'H'), with(roof, high, 'H'), air},
                        aloft,
                        high,
                        false});
        // Under a roof one level up, at the roof.
        if (distance > 1)
            rows.push_back({"the roof from under it", {ground, roof, air}, shooter, high, true});
    }
    rows.push_back({"the roof straight above", {ground, roof, air}, shooter, aloft, true});
    rows.push_back(
        {"an open floor straight above", {ground, with(air, aloft, ':'), air}, shooter, aloft, false});
    // A long roofed hall, where every raised arc is blocked.
    for (int distance = 19; distance <= 24; ++distance)
        for (const Pos3D way : {Pos3D(1, 0, 0), Pos3D(1, 1, 0)}) {
            const Pos3D from(2, 2, 0);
            rows.push_back({"a roofed hall",
                            {level(28, '='), level(28, '=')},
                            from,
                            from + Pos3D(way.x * distance, way.y * distance, 0),
                            false});
        }

    std::vector<std::string> astray, offPath, unturned;
    int rounds = 0;
    for (const ItemData* weapon : {launcher, spit, static_cast<ItemData*>(grenade)})
        for (const Row& r : rows) {
            const std::string row =
                r.name + ": " + weapon->name + " from " + toString(r.from) + " at " + toString(r.target);
            SCOPED_TRACE(row);
            build(r.layers);
            const Handle<Entity> shooter = unitAt(us, r.from, kind);
            const Pos2D from2D(r.from.x, r.from.y), target2D(r.target.x, r.target.y);
            const bool turns = from2D != target2D;
            const int towards = turns ? facingTowards(from2D, target2D) : 0;
            // Facing away from the target.
            shooter->setFacing((towards + 4) % 8);
            Item& gun = newItem(weapon);
            WorldTestAccess::carry(*shooter, gun, hands.rightHand);
            if (weapon == launcher) WorldTestAccess::load(gun, newItem(bomb));
            const bool thrown = weapon == grenade;

            // Aimed as the map view aims: along the path it previews.
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> path;
            Pos3D aim;
            int apex = 0;
            const bool clear =
                battle().getPOF(shooter, r.target, cells, blockers, steps, &aim, path, &apex, thrown);
            ++rounds;
            EXPECT_EQ(clear, !r.refused);
            if (!clear) continue;
            struck = Pos3D(-1, -1, -1);
            battle().addState(std::make_unique<SEntityShoot>(shooter, gun.getHandle(),
                                                             thrown ? ATTACK_MODE_THROW : ATTACK_MODE_SNAP,
                                                             r.target, aim, path, apex, nullptr, 3));
            // The attack and its round's flight, up to the burst, which is left queued.
            for (int i = 0; i < 1000 && !queuedExplosion() &&
                            (battle().getStateCount() > 0 || !engine().projectileParticles().empty());
                 ++i) {
                step();
                battle().runStates();
                battleHooks.updateParticleEngines();
            }
            EXPECT_TRUE(engine().projectileParticles().empty());
            const SExplosionExpand* burst = queuedExplosion();
            const Pos3D burstAt = burst ? burst->getSpread().getOrigin() : Pos3D(-1, -1, -1);
            if (thrown) {
                if (gun.getPos() != battle().findItemLandingPos(r.target))
                    astray.push_back(row + ": put down at " + toString(gun.getPos()));
            } else if (struck != r.target || (weapon == launcher) != (burstAt == r.target)) {
                astray.push_back(row + ": struck " + toString(struck) + ", burst " + toString(burstAt));
            }
            if (turns && shooter->getFacing() != towards)
                unturned.push_back(row + ": faces " + std::to_string(shooter->getFacing()));

            // The cells it flew through up to its target are the cells previewed.
            std::vector<Pos3D> flown{r.from};
            for (const Pos3D& c : liveOf(trail))
                if (flown.back() != r.target) flown.push_back(c);
            cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
            if (flown != cells) offPath.push_back(row + ": flew " + text(flown) + ", shown " + text(cells));
            battle().states.clear();
            engine().killAll();
        }
    EXPECT_EQ(rounds, 3 * (3 * 4 * 8 + 3 * 2 + 2 + 2 + 6 * 2));
    EXPECT_TRUE(astray.empty()) << astray.size() << " astray: " << ::testing::PrintToString(astray);
    EXPECT_TRUE(offPath.empty()) << offPath.size()
                                 << " off the path shown: " << ::testing::PrintToString(offPath);
    EXPECT_TRUE(unturned.empty()) << unturned.size() << " fired without turning to the target: "
                                  << ::testing::PrintToString(unturned);
}

}  // namespace
