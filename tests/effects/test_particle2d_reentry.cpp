// Trigger handlers that re-enter the engine walking the particles that called them: spawning,
// killing a group or all, and closing the console that owns the engine. Run under ASan+UBSan.
#include <algorithm>

#include "particle_engine_fixture.h"

namespace {

using namespace Particle2D;

class Particle2DReentry : public ParticleEngineTest {
protected:
    /// A template that lives a second and says "go" at 100 ms.
    static ParticleData& talker(const std::string& tag) {
        ParticleData& p = addTemplate(tag);
        p.lifeType = LIFE_CONST;
        p.lifeBase = 1000;
        p.triggers = {{TRIGGER_TIME, 100, "go"}};
        return p;
    }
};

// Only one of the five talkers may speak: the handler empties the list that the engine is walking,
// so the walk must stop there and leave the newly spawned child alone. With 14 ms steps, the 100
// ms trigger is still waiting after step 7 (98 ms) and fires in step 8 (112 ms).
TEST_F(Particle2DReentry, KillAllInsideAHandlerEndsTheWalkCleanly) {
    ParticleData& p = talker("Talker");
    ParticleData& child = addTemplate("Child");
    addChild(p, child, SPAWN_TIME).base = 14;
    GridOwner owner(8, 8);
    Engine engine(owner);
    for (int i = 0; i < 5; ++i) spawn(engine, p, Pos2D(i, 0));
    owner.onTrigger = [&](const std::string&) {
        engine.killAll();
        spawn(engine, child, Pos2D(7, 7));  // a fresh one, first updated next step
    };
    step(engine, 8);  // 112 ms: the newest talker speaks first and kills everything
    EXPECT_EQ(owner.triggers.size(), 1u);
    EXPECT_EQ(engine.activeCount(), 1u);
    EXPECT_TRUE(engine.activeAt(0)->isAlive());
    // The template tells the handler's own particle from a leftover talker, which a count of one
    // could not do.
    EXPECT_EQ(engine.activeAt(0)->getTemplate(), &child);
    step(engine, 3);
    EXPECT_EQ(engine.activeCount(), 1u);
}

TEST_F(Particle2DReentry, KillGroupInsideAHandlerLeavesTheOthersRunning) {
    particleGroupNames = {"hover", "sweep"};
    ParticleData& sweeper = talker("Sweeper");
    sweeper.group = 1;
    ParticleData& steady = addTemplate("Steady");
    steady.group = 0;
    // The negative time makes the trigger repeat, so each steady particle still says "tick" in the
    // ninth step, long after the first 14 ms.
    steady.triggers = {{TRIGGER_TIME, -14, "tick"}};
    GridOwner owner(8, 8);
    Engine engine(owner);
    // One steady particle is spawned before the sweepers and one after them, so the killed group
    // has a survivor on either side of it in the walk.
    spawn(engine, steady, Pos2D(0, 0));
    for (int i = 0; i < 3; ++i) spawn(engine, sweeper, Pos2D(i, 1));
    spawn(engine, steady, Pos2D(0, 2));
    owner.onTrigger = [&](const std::string& name) {
        // The ticks come through this handler too, so the kill has to be tied to "go".
        if (name == "go") engine.killGroup("sweep");
    };
    step(engine, 8);
    std::vector<std::string> names = owner.triggerNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "go"), 1);
    EXPECT_EQ(engine.activeCount(), 2u);
    // The first eight steps left their own ticks here. Clearing them lets the last check count a
    // single step: one tick from each survivor.
    owner.triggers.clear();
    step(engine);
    EXPECT_EQ(owner.triggerNames(), (std::vector<std::string>{"tick", "tick"}));
}

// The parent bears its children before its own trigger and sound. The first child's birth trigger
// kills everything, so the other two children, the "parent" trigger and the "boom" must all fail
// to appear.
TEST_F(Particle2DReentry, KillAllWhileAParticleIsBornStopsItsBirth) {
    ParticleData& child = addTemplate("Child");
    child.triggers = {{TRIGGER_BIRTH, 0, "child"}};
    ParticleData& parent = addTemplate("Parent");
    addChild(parent, child, SPAWN_BIRTH, 3);
    addSoundCommand(parent, SOUND_EVENT_BIRTH, SOUND_PLAY, "boom", "");
    parent.triggers = {{TRIGGER_BIRTH, 0, "parent"}};
    GridOwner owner(8, 8);
    Engine engine(owner);
    owner.onTrigger = [&](const std::string&) { engine.killAll(); };
    spawn(engine, parent, Pos2D(3, 3));
    EXPECT_EQ(owner.triggerNames(), std::vector<std::string>{"child"});
    EXPECT_TRUE(sound.calls.empty()) << "the killed parent's birth goes no further";
    EXPECT_EQ(engine.activeCount(), 0u);
    EXPECT_EQ(engine.freeCount(), 2u);
}

// A kill in a death trigger ran the stopping sounds a second time: a shared loop lost a user
// that another particle still held.
TEST_F(Particle2DReentry, KillDuringTheDeathEventsDoesNotStopTwice) {
    particleGroupNames = {"a", "b"};
    SoundGroupData& loop = group("LOOP");
    ParticleData& dying = addTemplate("Dying");
    dying.group = 0;
    dying.lifeType = LIFE_CONST;
    dying.lifeBase = 100;
    dying.triggers = {{TRIGGER_DEATH, 0, "bye"}};
    ParticleData& staying = addTemplate("Staying");
    staying.group = 1;
    for (ParticleData* p : {&dying, &staying}) {
        addSoundCommand(*p, SOUND_EVENT_BIRTH, SOUND_G_PLAY, "hum", "LOOP", -1);
        addSoundCommand(*p, SOUND_EVENT_DEATH, SOUND_G_STOP, "", "LOOP");
        p->hasStoppingDeathSound = true;
    }
    GridOwner owner(8, 8);
    Engine engine(owner);
    owner.onTrigger = [&](const std::string&) { engine.killGroup("a"); };
    // Both particles join the loop, which takes it to two users but starts the sound once. The
    // dying one goes in step 8 (112 ms, past its life of 100), and its trigger then kills its own
    // group while its death is still under way.
    spawn(engine, staying, Pos2D(0, 0));
    spawn(engine, dying, Pos2D(1, 0));
    step(engine, 8);
    // One stop takes the users from 2 to 1. A second would reach 0 and halt the sound under the
    // particle that stays.
    EXPECT_EQ(loop.users, 1);
    EXPECT_EQ(sound.calls, std::vector<std::string>{"play hum 2 -1"});
}

/// A console that owns its engine, as the game's consoles do.
class ParticleConsole : public XConsole, public Owner {
public:
    ParticleConsole(XConsole* parent, int w, int h) : XConsole(parent, w, h, 0, 0), engine(*this) {}

    XConsole& particleCanvas() override { return *this; }
    int getConsoleType() const override { return 0; }
    void trigger(const std::string& name) override {
        // Calling an empty std::function throws, so a console without a handler has to skip the
        // call.
        if (onTrigger) onTrigger(name);
    }
    void spawnParticle(const ParticleData*, int, int, int, int) override {}
    Pos2D getConsoleLoc(int) override { return Pos2D(0, 0); }
    void update() override { engine.update(); }

    // Held by value, so deleting the console destroys the engine with it, even if one of the
    // engine's own handlers asked for the removal.
    Engine engine;
    std::function<void(const std::string&)> onTrigger;
};

TEST_F(Particle2DReentry, ClosingTheConsoleInsideAHandlerWaitsForTheWalk) {
    ParticleData& p = talker("Closer");
    addSoundCommand(p, SOUND_EVENT_BIRTH, SOUND_G_PLAY, "hum", "LOOP", -1);
    addSoundCommand(p, SOUND_EVENT_DEATH, SOUND_G_STOP, "", "LOOP");
    p.hasStoppingDeathSound = true;
    XConsole root(nullptr, 20, 10, 0, 0);
    // The parent console owns the window and deletes it after removal, so the test has no delete
    // of its own.
    auto* window = new ParticleConsole(&root, 8, 4);
    for (int i = 0; i < 4; ++i) spawn(window->engine, p, Pos2D(i, 0));
    window->onTrigger = [&](const std::string&) { root.removeChild(window); };
    for (int i = 0; i < 8; ++i) {
        gameTime += 14;
        root.updateChildren();  // the tree's walk holds the removed console until it ends
    }
    EXPECT_FALSE(root.hasChildren());
    EXPECT_EQ(group("LOOP").users, 0) << "the deleted engine killed its particles";
    // Four particles share the loop, so there is one play for the first user and one halt after
    // the last.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play hum 2 -1", "haltGroup 2"}));
}

}  // namespace
