// The interface's particle engine on a bare grid: the pool, named triggers, movement and
// leaving the console, child lines, glyphs and colours, and the faults of short lives, endless
// births, targetless pooled particles and shrunk consoles.
#include <cstdlib>

#include "particle_engine_fixture.h"
#include "support/console_text.h"

namespace {

using namespace Particle2D;

class Particle2DEngine : public ParticleEngineTest {
protected:
    /// A static template drawing one glyph for ever.
    static ParticleData& glyphTemplate(const std::string& tag, int glyph) {
        // The template is returned by reference so that a test can go on changing it, even while
        // particles made from it are alive.
        ParticleData& p = addTemplate(tag);
        p.asciiType = ASCII_CONST;
        p.glyphs = {glyph};
        return p;
    }
    static ParticleData& moverTemplate(const std::string& tag, int msPerCell) {
        ParticleData& p = glyphTemplate(tag, '>');
        // The life stays endless, so a mover from here ends by leaving the grid unless the test
        // sets a life.
        p.moveRate = MOVE_CONST;
        p.moveBase = msPerCell;
        return p;
    }
};

TEST_F(Particle2DEngine, EmptyEngineDoesNothing) {
    GridOwner owner(4, 2);
    Engine engine(owner);
    // The bounds are the last valid cell, not the size: a grid of 4 by 2 ends at (3, 1).
    EXPECT_EQ(engine.getBounds(), Pos2D(3, 1));
    // With no particles update() returns false, and render() must leave the blank grid as it was.
    EXPECT_FALSE(engine.update());
    engine.render();
    EXPECT_EQ(consoleText(owner.grid), "    \n    \n");
}

TEST_F(Particle2DEngine, PoolHandsBackDeadParticlesAndNoticesTenThousand) {
    GridOwner owner(4, 2);
    Engine engine(owner);
    ParticleData& p = glyphTemplate("Dot", '.');
    Particle* first = spawn(engine, p, Pos2D(0, 0));
    // Killed particles are not destroyed but move to the free list, from which the next spawn
    // takes them.
    engine.killAll();
    EXPECT_EQ(engine.activeCount(), 0u);
    EXPECT_EQ(engine.freeCount(), 1u);
    // The same address shows that the pool reused the dead particle instead of making a second
    // one.
    EXPECT_EQ(spawn(engine, p, Pos2D(1, 1)), first);
    // One particle is already alive, so these 10000 bring the count to 10001. Going one past the
    // threshold shows that the notice comes on reaching 10000 and is not repeated by the next
    // spawn.
    for (int i = 1; i < 10001; ++i) spawn(engine, p, Pos2D(0, 0));
    EXPECT_EQ(entriesAt(LOG_NOTICE),
              std::vector<std::string>{"Active Particle count reached 10000 | Engine::getParticle()"});
}

TEST_F(Particle2DEngine, TriggersComeAtBirthOnTimeAndAtDeath) {
    ParticleData& p = addTemplate("Frame");
    p.lifeType = LIFE_CONST;
    p.lifeBase = 2000;
    // The sign of a time selects the kind of trigger: -500 comes again and again, 500 comes once.
    // When both are due in the same step, they fire in the order of this list.
    p.triggers = {{TRIGGER_BIRTH, 0, "born"},
                  {TRIGGER_TIME, -500, "tick"},
                  {TRIGGER_TIME, 500, "once"},
                  {TRIGGER_DEATH, 0, "gone"}};
    GridOwner owner(10, 5);
    Engine engine(owner);
    // The clock stands still during a spawn, so this is also the particle's time of birth.
    int32_t born = gameTime;
    spawn(engine, p, Pos2D(1, 1));
    // A step is 14 ms, so 150 of them make 2100 ms and outlast the life of 2000. Events fall on
    // multiples of 14: 36 steps give the 504 of the first tick, 143 steps the 2002 of the death.
    step(engine, 150);
    const auto timeline = [&] {
        std::vector<std::string> out;
        for (const auto& t : owner.triggers) out.push_back(t.name + "@" + std::to_string(t.time - born));
        return out;
    };
    // The repeating -500 fires in the first steps after more than 500 and more than 1000 ms.
    EXPECT_EQ(timeline(), (std::vector<std::string>{"born@0", "tick@504", "once@504", "tick@1008",
                                                    "tick@1512", "gone@2002"}));
    EXPECT_FALSE(engine.hasParticles());

    // A particle from the pool starts its clocks afresh: the one-time trigger comes again.
    owner.triggers.clear();
    born = gameTime;
    spawn(engine, p, Pos2D(1, 1));
    // 36 steps are 504 ms, the first step beyond 500, so the one-time trigger has just had its
    // chance to fire.
    step(engine, 36);
    EXPECT_EQ(timeline(), (std::vector<std::string>{"born@0", "tick@504", "once@504"}));
}

TEST_F(Particle2DEngine, MoverLeavingTheGridDiesWithItsDeathChildAtTheLastCellInside) {
    ParticleData& mark = glyphTemplate("Mark", 'x');
    ParticleData& mover = moverTemplate("Mover", 30);
    addChild(mover, mark, SPAWN_DEATH);
    GridOwner owner(20, 10);
    owner.keeps = false;  // no trail of the cells passed: the row shows the death child alone
    Engine engine(owner);
    // The target only sets the direction of the line; the mover does not stop there.
    const Pos2D target(18, 5);
    Particle* p = spawn(engine, mover, Pos2D(15, 5), &target);
    step(engine, 5);  // 70 ms: two cells of 30
    EXPECT_EQ(p->getPosition(), Pos2D(17, 5));
    step(engine, 10);  // the line runs on past its target and off the grid
    // The mover reaches column 19 after 120 ms and would enter column 20 after 150, so it is gone
    // after 210 ms. The one particle left is the mark, which is static and endless.
    ASSERT_EQ(engine.activeCount(), 1u);
    engine.render();
    // A row of the text is 20 glyphs and a line break, 21 characters, so row 5 starts at 5 * 21.
    // The mark stands in column 19, the last cell inside, not in the cell that the mover was about
    // to enter.
    EXPECT_EQ(consoleText(owner.grid).substr(5 * 21, 21), "                   x\n");
}

// A run faster than the frames (8 ms a cell at 14 ms frames), or one that leaves its birth cell
// in its first step (16 ms at 17 ms frames), used to leave holes where no frame drew it: the
// dashed rules of the profile and the first letter of every swept text.
TEST_F(Particle2DEngine, RunFasterThanTheFramesDrawsEveryCellItPasses) {
    // At 8 ms a cell and 14 ms a frame, the frames find the run in columns 1, 3, 5, 7 and 8, and
    // the sixth finds it off the grid. That is the third row's pattern. When the owner keeps its
    // cells, the engine must also fill in the columns between, the birth cell and the last one.
    struct Case {
        const char* name;
        int msPerCell, frame;
        bool keeps;
        const char* row;
    } cases[] = {{"twice as fast as the frames", 8, 14, true, "----------\n"},
                 {"a frame longer than a cell", 16, 17, true, "----------\n"},
                 {"a view drawn afresh keeps only its frames", 8, 14, false, " - - - -- \n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleData& run = moverTemplate(std::string("Run") + c.name, c.msPerCell);
        run.glyphs = {'-'};
        GridOwner owner(10, 1);
        // This switch tells the engine whether earlier drawing stays on the grid, and so whether
        // the cells passed between two frames have to be drawn too.
        owner.keeps = c.keeps;
        Engine engine(owner);
        const Pos2D target(9, 0);
        spawn(engine, run, Pos2D(0, 0), &target);
        // The slowest run needs 160 ms for ten cells, about ten frames; the limit of 30 only stops
        // the loop if a run fails to end.
        for (int i = 0; i < 30 && engine.activeCount() > 0; ++i) {
            // Clock and frame length are set by hand because step() advances in fixed steps of 14
            // ms. Drawing after each update matters, since the cells passed are filled in frame by
            // frame.
            gameTime += c.frame;
            frameStep = c.frame;
            engine.update();
            engine.render();
        }
        EXPECT_EQ(consoleText(owner.grid), c.row);
    }
}

TEST_F(Particle2DEngine, StartDelayHidesAMoverButNotItsClock) {
    ParticleData& mover = moverTemplate("Late", 30);
    mover.moveDelay = 100;
    // The trigger counts from birth, not from the end of the delay, so it comes at 56 ms, while
    // the mover is still hidden.
    mover.triggers = {{TRIGGER_TIME, 50, "half"}};
    GridOwner owner(10, 3);
    Engine engine(owner);
    const Pos2D target(9, 1);
    spawn(engine, mover, Pos2D(0, 1), &target);
    step(engine, 7);  // 98 ms
    engine.render();
    EXPECT_EQ(consoleText(owner.grid), "          \n          \n          \n");
    EXPECT_EQ(owner.triggerNames(), std::vector<std::string>{"half"});
    // The eighth step makes 112 ms, past the delay of 100. Only 12 ms of movement have gone by,
    // less than the 30 for a cell, so the glyph appears in the starting cell.
    step(engine);
    engine.render();
    EXPECT_EQ(owner.grid.getGlyph(0, 1), '>');
}

TEST_F(Particle2DEngine, DirectGlyphFollowsTheLine) {
    ParticleData& arrow = moverTemplate("Arrow", 30);
    arrow.asciiType = ASCII_DIRECT;
    // Eight glyphs stand for the eight directions, clockwise from straight up. With y growing
    // downwards, (10, 10) to (13, 7) is up and right and gives the second, 'b'; (5, 5) to (2, 8)
    // is down and left and gives the sixth, 'f'.
    arrow.glyphs = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    GridOwner owner(20, 20);
    Engine engine(owner);
    struct Case {
        Pos2D from, to;
        int glyph;
    } cases[] = {
        {{5, 5}, {9, 5}, 'c'}, {{10, 10}, {13, 7}, 'b'}, {{5, 5}, {5, 1}, 'a'}, {{5, 5}, {2, 8}, 'f'}};
    // The glyph is read straight after the spawn, without a step, so it must be settled at birth.
    for (const Case& c : cases) EXPECT_EQ(spawn(engine, arrow, c.from, &c.to)->glyph(), c.glyph);
    EXPECT_EQ(spawn(engine, arrow, Pos2D(5, 5))->glyph(), 'a') << "without a target: the first";
}

TEST_F(Particle2DEngine, ColoursAreDrawnAtTheSubStepStrength) {
    ParticleData& p = glyphTemplate("Tint", '*');
    p.foreBlend = {COLOR_SET, XColor(90, 180, 45), 0, RATE_CONST, 0};
    p.backBlend = {COLOR_SET, XColor(90, 90, 90), 0, RATE_CONST, 0};
    // The map view's engine: particles in map cells, drawn one cell right and two down.
    GridOwner owner(6, 4);
    Engine engine(owner, Pos2D(2, 1), Pos2D(1, 2));
    const Pos2D sub = cellCentreSubPos;
    // The particle is set up directly because the test needs to choose the last argument, the
    // strength. With 3 the colours come out at a third: (90, 180, 45) is drawn as (30, 60, 15).
    engine.getParticle()->initialize(&engine, &p, Pos2D(0, 0), sub, nullptr, nullptr, 3);
    engine.render();
    EXPECT_EQ(owner.grid.getGlyph(1, 2), '*');
    EXPECT_EQ(owner.grid.getForeColor(1, 2), XColor(30, 60, 15));
    EXPECT_EQ(owner.grid.getBackColor(1, 2), XColor(30, 30, 30));
    // The template is changed under a living particle and the next render follows it, so the flag
    // is read from the template when drawing, not copied at birth.
    p.fullFore = true;
    engine.render();
    EXPECT_EQ(owner.grid.getForeColor(1, 2), XColor(90, 180, 45));
    EXPECT_EQ(owner.grid.getBackColor(1, 2), XColor(30, 30, 30)) << "the back colour is always scaled";

    // A shift curve at a chosen age: from black towards white over a life of 1000 ms.
    ParticleData& fade = glyphTemplate("Fade", '#');
    fade.lifeType = LIFE_CONST;
    fade.lifeBase = 1000;
    // Full strength keeps the sub-step scaling out of the numbers below.
    fade.fullFore = true;
    fade.foreBlend = {COLOR_SET, XColor(0, 0, 0), 0, RATE_CONST, 0};
    fade.foreShift = {COLOR_LERP, XColor(200, 200, 200), 1.0f, RATE_AGE_UP, 0};
    Particle* f = spawn(engine, fade, Pos2D(2, 1));
    // The factor is age divided by life: 18 steps are 252 ms of 1000, or 0.252. A blend from 0
    // towards 200 then gives 50.4, drawn as 50.
    step(engine, 18);  // 252 ms
    EXPECT_NEAR(f->calculateModFactor(fade.foreShift), 0.252f, 1e-4f);
    engine.render();
    // Map cell (2, 1) moves by the offset of (1, 2) to grid cell (3, 3).
    EXPECT_EQ(owner.grid.getForeColor(3, 3), XColor(50, 50, 50));
}

TEST_F(Particle2DEngine, ChildCountOfMinusThreeSpawnsOneToThreeABatchUpToItsMaximum) {
    ParticleData& dot = glyphTemplate("Dot", '.');
    ParticleData& source = addTemplate("Source");
    ChildSpawn& line = addChild(source, dot, SPAWN_TIME, -3, 7);
    line.base = 14;  // one batch a step
    GridOwner owner(10, 5);
    Engine engine(owner);
    spawn(engine, source, Pos2D(2, 2));
    std::vector<size_t> batches;
    // The count starts at 1 for the source itself, so the loop ends at 8, with all 7 children
    // made.
    for (size_t before = 1; engine.activeCount() < 8;) {
        step(engine);
        batches.push_back(engine.activeCount() - before);
        before = engine.activeCount();
        // Batches of one would need seven steps, so an eighth means that a step spawned nothing or
        // too little. Stopping here also keeps the loop from running for ever.
        ASSERT_LT(batches.size(), 8u);
    }
    for (size_t b : batches) EXPECT_TRUE(b >= 1 && b <= 3) << b;
    step(engine, 5);
    EXPECT_EQ(engine.activeCount(), 8u) << "never past the maximum of 7";
}

// A "TIME" interval below 1 ms used to spawn without end within one step.
TEST_F(Particle2DEngine, TimeIntervalBelowOneMillisecondSpawnsNothingThatStep) {
    ParticleData& dot = glyphTemplate("Dot", '.');
    ParticleData& source = addTemplate("Source");
    // A constant interval of 0.9 ms stays below the limit, so this line spawns nothing during the
    // whole test.
    addChild(source, dot, SPAWN_TIME).base = 0.9f;
    // The maximum of 1 makes the final count exact, however often the interval comes round in the
    // later steps.
    ChildSpawn& oscillating = addChild(source, dot, SPAWN_TIME, 1, 1);
    oscillating.rate = RATE_OSC;  // below 1 ms in its first two steps
    oscillating.base = 10;
    oscillating.value = 1000;
    GridOwner owner(10, 5);
    Engine engine(owner);
    spawn(engine, source, Pos2D(2, 2));
    step(engine);
    // Only the source is alive: neither line had a usable interval in the first step.
    EXPECT_EQ(engine.activeCount(), 1u);
    step(engine, 20);
    EXPECT_EQ(engine.activeCount(), 2u) << "only the oscillating line, once its interval is long enough";
}

// A drawn life of 14 ms or less was FATAL although the loader accepts 20 +- 19.
TEST_F(Particle2DEngine, LifeOfFourteenMillisecondsOrLessIsRaisedToFifteenWithOneWarning) {
    ParticleData& brief = glyphTemplate("Brief", '!');
    brief.lifeType = LIFE_CONST;
    // A life of 10 ms would be over before the first step of 14 ms had drawn the particle.
    brief.lifeBase = 10;
    GridOwner owner(10, 5);
    Engine engine(owner);
    Particle* a = spawn(engine, brief, Pos2D(0, 0));
    spawn(engine, brief, Pos2D(1, 0));
    // The raised life of 15 ms is just longer than one step: at 14 ms the particle is still alive,
    // at 28 ms it is gone.
    EXPECT_EQ(a->diesAt() - a->bornAt(), 15u);
    step(engine);
    EXPECT_EQ(engine.activeCount(), 2u) << "seen for one step";
    step(engine);
    EXPECT_EQ(engine.activeCount(), 0u);
    // Two particles were spawned from the template, but it is reported once.
    EXPECT_EQ(entriesAt(LOG_WARNING),
              std::vector<std::string>{"Particle \"Brief\" life time is <= update interval (14), raised to "
                                       "15 | Particle::initialize()"});

    // A particle that stands on its target ends there anyway.
    ParticleData& there = moverTemplate("There", 30);
    // This life is derived from the distance to the target, which is zero here, so birth and death
    // coincide. Such a life is not raised and gives no further warning, and the particle goes in
    // the first step.
    there.lifeType = LIFE_F_TARG;
    const Pos2D own(3, 3);
    Particle* t = spawn(engine, there, own, &own);
    EXPECT_EQ(t->diesAt(), t->bornAt());
    step(engine);
    EXPECT_EQ(engine.activeCount(), 0u);
    EXPECT_EQ(entriesAt(LOG_WARNING).size(), 1u);
}

// Self children spawned on birth recursed without end.
TEST_F(Particle2DEngine, NestedBirthsStopAtDepth32WithOneError) {
    ParticleData& self = glyphTemplate("Self", 's');
    // At 100 the child comes each time, which makes the count below exact.
    addChild(self, self, SPAWN_BIRTH).chance = 100;  // the loader refuses only chance 0
    GridOwner owner(10, 5);
    Engine engine(owner);
    spawn(engine, self, Pos2D(0, 0));
    // The first particle and 32 generations below it make 33.
    EXPECT_EQ(engine.activeCount(), 33u);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Child particles nested 32 deep, spawning stopped | "
                                       "Particle::spawnParticle()"});

    // Through a set location every level multiplies by the console's cells; the cut ends it.
    ParticleData& fill = glyphTemplate("Fill", 'f');
    ChildSpawn& everywhere = addChild(fill, fill, SPAWN_BIRTH);
    everywhere.chance = 100;
    everywhere.location = 1;  // FILL
    // The owner needs the engine in order to place the children of a location that covers a set of
    // cells.
    owner.engine = &engine;
    // Clearing the 33 particles of the first chain leaves the next count to the second template
    // alone.
    engine.killAll();
    spawn(engine, fill, Pos2D(0, 0));
    // The grid has 10 * 5 = 50 cells, so 32 sets can add at most 1600 particles to the first.
    // Without the cut, the second level alone would ask for up to 50 sets of 50.
    EXPECT_LE(engine.activeCount(), 1u + 32u * 50u);
    // One entry comes from each of the two templates, however many particles run into the limit.
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 2u);
    EXPECT_EQ(owner.sets.size(), 32u);
}

// A pooled particle spawned without a target kept the target of its former life.
TEST_F(Particle2DEngine, ParticleWithoutTargetAimsItsChildrenAtItsOwnCell) {
    ParticleData& spark = moverTemplate("Spark", 30);
    ParticleData& p = glyphTemplate("Source", 'o');
    // The child takes its parent's target as its own, so a stale target in the parent would show
    // up in the child.
    addChild(p, spark, SPAWN_BIRTH).direction = DIR_TARGET;
    GridOwner owner(10, 10);
    Engine engine(owner);
    const Pos2D far(8, 8);
    // Both particles now carry (8, 8) as their target, so whichever of them the pool hands back
    // next holds an old value that must be replaced.
    spawn(engine, p, Pos2D(2, 2), &far);
    EXPECT_EQ(engine.activeCount(), 2u);
    engine.killAll();
    Particle* again = spawn(engine, p, Pos2D(5, 5));
    // Without a target a particle gets its own cell as one.
    EXPECT_EQ(again->getTarget(), Pos2D(5, 5));
    EXPECT_EQ(engine.activeCount(), 1u) << "a child on its own target counts but is not made";
}

// Particles of a console that shrank were drawn outside its cells.
TEST_F(Particle2DEngine, ParticlesOutsideAShrunkConsoleAreSkipped) {
    ParticleData& dot = glyphTemplate("Dot", '.');
    ParticleData& mover = moverTemplate("Mover", 30);
    GridOwner owner(10, 5);
    Engine engine(owner);
    spawn(engine, dot, Pos2D(8, 3));
    spawn(engine, dot, Pos2D(1, 1));
    const Pos2D target(9, 4);
    spawn(engine, mover, Pos2D(7, 4), &target);
    owner.grid.resize(5, 5);
    // The engine holds bounds of its own, so resizing the grid is not enough; the new last cell
    // has to be passed on.
    engine.setBounds(owner.grid.getLastCell());
    engine.render();
    EXPECT_EQ(consoleText(owner.grid), "     \n .   \n     \n     \n     \n");
    // Three steps are 42 ms, enough for one move at 30 ms a cell. The mover is still outside the
    // new bounds after it and dies, while a static particle has no move at which this would be
    // noticed.
    step(engine, 3);
    EXPECT_EQ(engine.activeCount(), 2u) << "the mover dies at its next move; the still ones stay";
}

TEST_F(Particle2DEngine, KillGroupKillsOnlyItsGroup) {
    // The names must be in sorted order, as processParticles() leaves them, because a template's
    // group is a position in this list.
    particleGroupNames = {"fadein", "hover"};
    ParticleData& a = glyphTemplate("A", 'a');
    a.group = 0;
    ParticleData& b = glyphTemplate("B", 'b');
    b.group = 1;
    GridOwner owner(5, 1);
    Engine engine(owner);
    // Even columns get the group "hover" and odd ones "fadein", so the row starts as "baba" and
    // only the two a's survive.
    for (int x = 0; x < 4; ++x) spawn(engine, x % 2 ? a : b, Pos2D(x, 0));
    // A search in a sorted list for this absent name ends at its neighbour "hover". Killing
    // whatever stands there would be wrong, so the count afterwards must still be 4.
    engine.killGroup("glow");  // sorts between the two
    EXPECT_EQ(lastEntry(), "Compendium does not contain group: glow | Engine::killGroup()");
    EXPECT_EQ(engine.activeCount(), 4u);
    engine.killGroup("hover");
    engine.render();
    EXPECT_EQ(consoleText(owner.grid), " a a \n");
    EXPECT_EQ(engine.freeCount(), 2u);
}

TEST_F(Particle2DEngine, ChildrenStartAndAimByTheirLines) {
    ParticleData& dot = glyphTemplate("Dot", '.');
    ParticleData& spark = moverTemplate("Spark", 30);
    GridOwner owner(30, 30);
    Engine engine(owner);
    struct Case {
        const char* name;
        ChildSpawn line;
        bool made;
        Pos2D start, target;
    };
    const auto line = [&](ParticleData& child, int start, int p1, int p2, int dir, int d1, int d2) {
        ChildSpawn s;
        // A birth event makes the child appear within the spawn of its parent, so no step is
        // needed and the parent is still in its first cell.
        s.child = &child, s.event = SPAWN_BIRTH, s.count = 1;
        s.start = start, s.pos1 = p1, s.pos2 = p2, s.direction = dir, s.dir1 = d1, s.dir2 = d2;
        return s;
    };
    ChildSpawn corner = line(dot, SPAWN_POS_NONE, 0, 0, DIR_IMM, 0, 0);
    // A point location decides the starting cell by itself: on a grid of 30 by 30 the corner is
    // (29, 29), wherever the parent stands.
    corner.location = 33;  // COR_BR
    ChildSpawn toCorner = line(spark, SPAWN_POS_NONE, 0, 0, DIR_IMM, 0, 0);
    // The corner (0, 0) plus the direction values 2 and 1 gives the expected target (2, 1).
    toCorner.target = 30;  // COR_TL, moved by the direction values
    toCorner.dir1 = 2, toCorner.dir2 = 1;
    ChildSpawn blankOnly = line(dot, SPAWN_POS_NONE, 0, 0, DIR_IMM, 0, 0);
    // The grid is blank and nothing has been rendered, so the child finds no glyph in its cell and
    // is not made.
    blankOnly.needsGlyph = true;
    // The parent stands at (10, 10) and aims at (20, 14). DIR_T_OFF counts from the starting cell:
    // 10 - 3 and 10 + 4 give (7, 14). A compass angle of 90 points right, to a spot 100 cells
    // away. For the turned line, the parent's course of (10, 4) becomes (-4, 10) after a quarter
    // turn, and 45 times that, added to (10, 10), gives (-170, 460). An offset of 25 would land in
    // column 35, beyond the last one, 29, so that child is not made.
    const Case cases[] = {
        {"in place", line(dot, SPAWN_POS_NONE, 0, 0, DIR_IMM, 0, 0), true, {10, 10}, {10, 10}},
        {"offset", line(dot, SPAWN_POS_OFFSET, 3, -2, DIR_IMM, 0, 0), true, {13, 8}, {13, 8}},
        {"offset off the grid", line(dot, SPAWN_POS_OFFSET, 25, 0, DIR_IMM, 0, 0), false, {}, {}},
        {"absolute", line(dot, SPAWN_POS_ABS, 4, 6, DIR_IMM, 0, 0), true, {4, 6}, {4, 6}},
        {"point location", corner, true, {29, 29}, {29, 29}},
        {"to the parent's target",
         line(spark, SPAWN_POS_NONE, 0, 0, DIR_TARGET, 0, 0),
         true,
         {10, 10},
         {20, 14}},
        {"to the parent's origin from elsewhere",
         line(spark, SPAWN_POS_OFFSET, 1, 0, DIR_ORIGIN, 0, 0),
         true,
         {11, 10},
         {10, 10}},
        {"target offset", line(spark, SPAWN_POS_NONE, 0, 0, DIR_T_OFF, -3, 4), true, {10, 10}, {7, 14}},
        {"compass 90", line(spark, SPAWN_POS_NONE, 0, 0, DIR_ABS, 90, 0), true, {10, 10}, {110, 10}},
        {"turned 90 from the line",
         line(spark, SPAWN_POS_NONE, 0, 0, DIR_REL, 90, 0),
         true,
         {10, 10},
         {-170, 460}},
        {"console target", toCorner, true, {10, 10}, {2, 1}},
        {"on a blank cell when it needs a glyph", blankOnly, false, {}, {}},
    };
    for (const Case& c : cases) {
        ParticleData& parent = glyphTemplate(std::string("P ") + c.name, 'p');
        // A move rate makes the parent a mover, which the loader demands of a parent whose child
        // uses ORIGIN. It stays in its cell here because no step runs.
        parent.moveRate = MOVE_CONST;
        parent.moveBase = 1000;
        parent.children = {c.line};
        // Clearing first makes the parent number 0 and its child number 1 in the active list,
        // which activeAt(1) relies on.
        engine.killAll();
        const Pos2D target(20, 14);
        spawn(engine, parent, Pos2D(10, 10), &target);
        ASSERT_EQ(engine.activeCount(), c.made ? 2u : 1u) << c.name;
        if (!c.made) continue;
        const Particle& child = *engine.activeAt(1);
        EXPECT_EQ(child.getPosition(), c.start) << c.name;
        EXPECT_EQ(child.getTarget(), c.target)
            << c.name << ": " << child.getTarget().x << "," << child.getTarget().y;
    }
}

TEST_F(Particle2DEngine, RandomPlacesStayInTheirRanges) {
    ParticleData& spark = moverTemplate("Spark", 30);
    GridOwner owner(30, 30);
    Engine engine(owner);
    ParticleData& parent = glyphTemplate("Scatter", 'p');
    ChildSpawn& around = addChild(parent, spark, SPAWN_BIRTH);
    // Each child line is filled in before the next one is added, so the test does not depend on
    // the reference outliving a growth of the parent's list.
    around.start = SPAWN_POS_OFF_R, around.pos1 = 2, around.pos2 = 1;
    around.direction = DIR_R_XY;
    ChildSpawn& near = addChild(parent, spark, SPAWN_BIRTH);
    // Unlike DIR_T_OFF in the table above, this random form scatters around the parent's target
    // (20, 14): up to 1 column and 3 rows to either side.
    near.direction = DIR_T_OFF_R, near.dir1 = 1, near.dir2 = 3;
    const Pos2D target(20, 14);
    // The places are drawn at random, so a single spawn would prove little; 200 rounds give the
    // edges of the ranges a fair chance to come up.
    for (int i = 0; i < 200; ++i) {
        engine.killAll();
        spawn(engine, parent, Pos2D(10, 10), &target);
        // Starts between (8, 9) and (12, 11) lie well inside the grid, so no child is lost and the
        // positions 1 and 2 in the active list are dependable.
        ASSERT_EQ(engine.activeCount(), 3u);
        const Particle& a = *engine.activeAt(1);
        EXPECT_LE(std::abs(a.getPosition().x - 10), 2);
        EXPECT_LE(std::abs(a.getPosition().y - 10), 1);
        // A point on the circle of radius 100 around the start, rounded towards it.
        const int dx = a.getTarget().x - a.getPosition().x, dy = a.getTarget().y - a.getPosition().y;
        EXPECT_TRUE(dx * dx + dy * dy <= 10000 && dx * dx + dy * dy > 99 * 99) << dx << "," << dy;
        const Particle& b = *engine.activeAt(2);
        EXPECT_LE(std::abs(b.getTarget().x - 20), 1);
        EXPECT_LE(std::abs(b.getTarget().y - 14), 3);
        EXPECT_NE(b.getTarget(), Pos2D(10, 10));
    }
}

// No console of the game has art layers: a template that asks for them loses that part, once.
TEST_F(Particle2DEngine, ArtLayersOnAPlainConsoleAreRemovedForGood) {
    ParticleData& layered = addTemplate("Layered");
    layered.asciiType = ASCII_LAYER_2;
    layered.foreBlend = {COLOR_L1_FGD + 5, XColor(), 0, RATE_CONST, 0};  // "L2_BKG"
    GridOwner owner(5, 5);
    Engine engine(owner);
    spawn(engine, layered, Pos2D(1, 1));
    // The second spawn finds the template already changed by the first, which is why each error
    // below appears once.
    spawn(engine, layered, Pos2D(2, 2));
    // The change is made in the shared template, not in the particle, so it holds for all later
    // spawns from it.
    EXPECT_EQ(layered.asciiType, ASCII_NONE);
    EXPECT_EQ(layered.foreBlend.type, COLOR_NONE);
    EXPECT_EQ(
        entriesAt(LOG_ERROR),
        (std::vector<std::string>{"Particle \"Layered\" parent is not ConsoleArt type, permanently removing "
                                  "ASCII | Particle::initialize()",
                                  "Particle \"Layered\" parent is not ConsoleArt type, permanently removing "
                                  "art-based color | Particle::initialize()"}));
}

TEST_F(Particle2DEngine, TemplatesThatCannotLiveAreFatal) {
    ParticleData& mover = moverTemplate("Mover", 30);
    ParticleData& distance = moverTemplate("Distance", 30);
    distance.lifeType = LIFE_F_TARG;
    GridOwner owner(5, 5);
    Engine engine(owner);
    const Pos2D target(4, 4);
    EXPECT_EQ(fatalOf([&] {
                  // This bypasses spawn(), through which a mover without a target is accepted in
                  // the direct glyph test above. Here a cell is passed as the fifth argument and
                  // null as the sixth, and that combination is refused.
                  engine.getParticle()->initialize(&engine, &mover, Pos2D(0, 0), cellCentreSubPos, &target,
                                                   nullptr, 9);
              }),
              "Particle \"Mover\" is mobile but has no target data | Particle::initialize()");
    // A life measured by the distance to a target cannot be worked out without one, so here even
    // the plain spawn is fatal.
    EXPECT_EQ(fatalOf([&] { spawn(engine, distance, Pos2D(0, 0)); }),
              "Particle \"Distance\" has life based on target distance but has no target data | "
              "Particle::initialize()");
}

}  // namespace
