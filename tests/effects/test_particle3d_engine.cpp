// The battlefield's particle engines: motion and timing of one particle, the pool and its notice,
// the battle engine's time-out, kills during a step, object particles, and the child spawns that
// used to run away.

#include "particle3d_fixture.h"
#include "world/traits/ability_types.h"

namespace {

using Particle3D::cellCentrePoint;

// Each test builds its particle templates with particle() and childLine(), puts them into play
// through stand(), across(), fly() or shoot(), then moves the clock and checks the outcome. Time
// passes either through run(), in fixed steps, or by setting gameTime directly where a limit must
// be met to the millisecond. The tests read counts, positions and log entries, and several index
// the active list, so the order in which particles are spawned matters to them.
class Particle3DEngine : public Particle3DTest {
protected:
    /// A standing, endless particle of the battle engine at the cell.
    Particle* stand(const ParticleData& t, const Pos3D& at = {4, 4, 0}, int subSteps = 9) {
        return engine().spawn(t, at, cellCentrePoint, nullptr, nullptr, Particle3D::ParticleCarried(),
                              subSteps);
    }
    /// A flight across the map's first row from west to east.
    Particle* across(const ParticleData& t) {
        const Pos3D to(9, 0, 0);
        return fly(t, {0, 0, 0}, cellCentrePoint, &to, &cellCentrePoint);
    }

    // Adds one for an entry that holds the text, however often the text occurs in it.
    static size_t entriesContaining(int level, const std::string& text) {
        size_t n = 0;
        for (const std::string& e : entriesAt(level)) n += e.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(Particle3DEngine, LinearIntervalFollowsAgeAndRandomOnlyGrows) {
    ParticleData& linear = particle("LINEAR", Particle3D::PARTICLE_GENERIC, MOVE_LINEAR, 30);
    linear.moveFactor = 0.01f;
    Particle* p = across(linear);
    EXPECT_FLOAT_EQ(p->moveInterval(), 30.0f);
    // Setting the clock by hand makes the age exactly 1000 ms, so the interval becomes 30 + 0.01 *
    // 1000 = 40.
    gameTime += 1000;
    p->update();
    EXPECT_FLOAT_EQ(p->moveInterval(), 40.0f);

    ParticleData& wandering = particle("L_RAND", Particle3D::PARTICLE_GENERIC, MOVE_L_RAND, 30);
    wandering.moveFactor = 5.0f;
    Particle* q = across(wandering);
    float last = q->moveInterval();
    for (int i = 0; i < 20; ++i) {
        run();
        EXPECT_GE(q->moveInterval(), last);
        last = q->moveInterval();
    }
    // A single step may add nothing, so the loop only forbids shrinking; this check demands that
    // some growth happened over the 20 steps.
    EXPECT_GT(last, 30.0f);
}

TEST_F(Particle3DEngine, AStartDelayHoldsAndHidesWhileTimeChildrenCount) {
    ParticleData& late = particle("LATE", Particle3D::PARTICLE_GENERIC, MOVE_CONST, 20);
    late.moveDelay = 500;
    childLine(late, SPAWN_TIME, *mark).base = 100.0f;
    Particle* p = across(late);
    // A step is 14 ms, so 35 steps end at 490 ms, just inside the 500 ms delay.
    run(35);
    EXPECT_FALSE(p->isShown());
    EXPECT_EQ(p->getPosition(), Pos3D(0, 0, 0));
    EXPECT_EQ(liveOf(*mark).size(), 4u);  // 490 ms of 100 ms each
    // One more step reaches 504 ms and ends the delay.
    run();
    EXPECT_TRUE(p->isShown());
}

TEST_F(Particle3DEngine, APassSubcellChildStartsAtItsParentsSubSteps) {
    ParticleData& child = particle("CHILD");
    ParticleData& parent = particle("PARENT");
    childLine(parent, SPAWN_BIRTH, child).passSubcell = true;
    childLine(parent, SPAWN_BIRTH, child);
    stand(parent, {4, 4, 0}, 3);
    ASSERT_EQ(engine().activeCount(), 3u);
    // Index 0 is the parent, and the children follow in the order of their lines: the first takes
    // over the parent's 3, the second, without the flag, starts at 9.
    EXPECT_EQ(engine().activeAt(1)->subSteps(), 3);
    EXPECT_EQ(engine().activeAt(2)->subSteps(), 9);
}

TEST_F(Particle3DEngine, ADirectGlyphPointsAlongItsFlight) {
    ParticleData& arrow = particle("ARROW", Particle3D::PARTICLE_GENERIC, MOVE_CONST, 20);
    arrow.asciiType = Particle3D::ASCII_DIRECT;
    // The eight glyphs run clockwise from north, with keypad digits for the diagonals. The flight
    // goes 3 east and 3 towards smaller y, which is north-east, hence the second glyph.
    arrow.glyphs = {'N', '9', 'E', '3', 'S', '1', 'W', '7'};
    const Pos3D to(13, 7, 0);
    EXPECT_EQ(fly(arrow, {10, 10, 0}, cellCentrePoint, &to, &cellCentrePoint)->glyph(), '9');
}

TEST_F(Particle3DEngine, TheFiftyThousandthLiveParticleIsNoticedOnce) {
    ParticleData& dot = particle("DOT");
    // Spawns one more than the threshold, so a notice repeated for each particle beyond it would
    // show up as a second entry.
    for (size_t i = 0; i < Particle3D::kActiveParticleNotice + 1; ++i) stand(dot);
    EXPECT_EQ(entriesAt(LOG_NOTICE),
              std::vector<std::string>{"Active Particle count reached 50000 | Engine::getParticle()"});
}

TEST_F(Particle3DEngine, OnlyTheBattleEngineTimesOutAndOnlyPast8000Ms) {
    ParticleData& dot = particle("DOT");
    const int start = gameTime;
    stand(dot);
    objectParticleEngine->spawn(dot, {4, 4, 0}, cellCentrePoint, nullptr, nullptr,
                                Particle3D::ParticleCarried());
    // At exactly 8000 ms the engine must still hold its particle; the limit is exceeded only at
    // 8001.
    gameTime = start + 8000;
    battleHooks.updateParticleEngines();
    EXPECT_TRUE(engine().hasParticles());
    gameTime = start + 8001;
    battleHooks.updateParticleEngines();
    EXPECT_FALSE(engine().hasParticles());
    EXPECT_EQ(entriesAt(LOG_NOTICE),
              std::vector<std::string>{"Forcing engine timeout (8000ms) | Engine::update()"});
    gameTime = start + 100000;
    battleHooks.updateParticleEngines();
    EXPECT_TRUE(objectParticleEngine->hasParticles());
}

TEST_F(Particle3DEngine, AParticleKilledDuringTheStepIsPooledAfterItInOrder) {
    placeShooters();
    ParticleData& dot = particle("DOT");
    Particle* first = stand(dot);
    // The victim stands between two survivors, so a removal that swapped or reordered the list
    // would show in the checks at the end.
    Particle* victim = stand(dot);
    Particle* last = stand(dot);
    auto data = shotData(round());
    data->abilities = std::make_unique<TriggeredAbilityList>();
    shoot({1, 1, 0}, {3, 1, 0}, cellCentrePoint, std::move(data));
    size_t freeDuringKill = 0;
    bool killed = false;
    // The hook is called while the projectile's hit is being handled, so the kill falls inside the
    // engine's step. The flag limits it to the first hit.
    hooks.script = [&](int type, Entity*, Entity*) {
        if (type != SA_TRIGGER_PROJ_HIT_ENT || killed) return false;
        killed = true;
        freeDuringKill = engine().freeCount();
        victim->kill();
        EXPECT_EQ(engine().freeCount(), freeDuringKill);
        return false;
    };
    // Taken after the shot, so the projectile is already out of the pool. Two particles come back,
    // and each live mark takes one out again: with one mark the count rises by 1.
    const size_t freeBefore = engine().freeCount();
    runOut();
    // Without this the test could pass with the hook never having run.
    ASSERT_TRUE(killed);
    EXPECT_FALSE(victim->isAlive());
    // The victim and the projectile are back; the survivors keep their order.
    EXPECT_EQ(engine().freeCount(), freeBefore + 2 - liveOf(*mark).size());
    ASSERT_GE(engine().activeCount(), 2u);
    EXPECT_EQ(engine().activeAt(0), first);
    EXPECT_EQ(engine().activeAt(1), last);
}

TEST_F(Particle3DEngine, ObjectParticlesBelongToTheirItemOrProp) {
    ParticleData& glow = particle("GLOW", Particle3D::PARTICLE_OBJECT);
    const Handle<Item> lamp = newItem(item("Lamp", ITEM_GE)).getHandle();
    EXPECT_FALSE(battleHooks.killItemParticle(lamp));
    ASSERT_TRUE(battleHooks.startItemParticle(lamp, glow.id, {2, 2, 0}));
    // A second start replaces the first.
    ASSERT_TRUE(battleHooks.startItemParticle(lamp, glow.id, {2, 2, 0}));
    EXPECT_EQ(entriesContaining(LOG_ERROR, "being created again for the same item (Lamp)"), 1u);
    EXPECT_EQ(objectParticleEngine->objectParticles().size(), 1u);
    EXPECT_TRUE(battleHooks.killItemParticle(lamp));
    // The first kill removed the particle, so a repeated one finds nothing and reports false.
    EXPECT_FALSE(battleHooks.killItemParticle(lamp));
    EXPECT_FALSE(objectParticleEngine->hasParticles());
}

// Used to recurse until the stack broke: a self-child's maximum counts per particle.
TEST_F(Particle3DEngine, RunawayBirthsStopAt32DeepWithOneError) {
    for (const int maximum : {0, 1}) {
        SCOPED_TRACE(maximum);
        ParticleData& self = particle("SELF" + std::to_string(maximum));
        childLine(self, SPAWN_BIRTH, self).maximum = maximum;
        // The log keeps the entries of the previous round, so the new error is counted against
        // this.
        const size_t errorsBefore = entriesAt(LOG_ERROR).size();
        stand(self);
        EXPECT_EQ(entriesAt(LOG_ERROR).size(), errorsBefore + 1);
        EXPECT_EQ(entriesAt(LOG_ERROR).back(),
                  "Child particles nested 32 deep, spawning stopped | Particle::spawnParticle()");
        // The particle spawned by stand() plus 32 generations of children.
        EXPECT_EQ(engine().activeCount(), 33u);
        engine().killAll();
    }
}

// Used to spawn batch after batch within one step, for ever without a maximum.
TEST_F(Particle3DEngine, ATimeLineOfNoIntervalSpawnsNothing) {
    ParticleData& fountain = particle("FOUNTAIN");
    childLine(fountain, SPAWN_TIME, *mark);  // base 0, constant
    childLine(fountain, SPAWN_TIME, *mark).base = -5.0f;
    stand(fountain);
    run(3);
    EXPECT_TRUE(liveOf(*mark).empty());
}

// Used to aim at the target of the pooled particle's former life.
TEST_F(Particle3DEngine, ChildrenOfATargetlessParticleAimAtItsPosition) {
    // With an interval this long the dart does not move during the test.
    ParticleData& dart = particle("DART", Particle3D::PARTICLE_GENERIC, MOVE_CONST, 1000000);
    ParticleData& spray = particle("SPRAY");
    Particle3D::ChildSpawn& line = childLine(spray, SPAWN_BIRTH, dart);
    line.direction = DIR_T_OFF_R;
    line.dir1 = line.dir2 = 1;
    const Pos3D far(9, 9, 0);
    // Leaves a pooled particle that last aimed at (9,9,0), ready to be reused by the spawns below.
    fly(dart, {0, 0, 0}, cellCentrePoint, &far, &cellCentrePoint)->kill();
    // The offset is random, so the spawn is repeated.
    for (int i = 0; i < 5; ++i) {
        stand(spray, {4, 4, 1});
        // The child is spawned after its parent and so is last in the list.
        const Particle* child = engine().activeAt(engine().activeCount() - 1);
        ASSERT_EQ(child->getTemplate(), &dart);
        // A radius of 1 around the parent allows 3 to 5; the old target's 9 would be off by 5.
        EXPECT_LE(std::abs(child->getTarget().x - 4), 1);
        EXPECT_LE(std::abs(child->getTarget().y - 4), 1);
        EXPECT_EQ(child->getTarget().z, 1);
        engine().killAll();
    }
}

}  // namespace
