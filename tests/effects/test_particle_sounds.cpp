// The particles' sound commands through a recording mixer: what each command plays, the users of
// a shared ("CONTINU") loop across kills, deleted engines and "KILL", and random sequences of
// all of them.
#include "particle_engine_fixture.h"

namespace {

using namespace Particle2D;

// Spawns particles with sound commands and reads what reaches the mixer as text in sound.calls.
// The prepared template hum plays a looping sound on the LOOP group at birth and gives it up at
// death, while loop->users counts the holders of that loop. The first holder has to start the loop
// and the last to let go has to halt it, whether particles die, engines are deleted or a command
// silences the group.
class ParticleSounds : public ParticleEngineTest {
protected:
    void SetUp() override {
        ParticleEngineTest::SetUp();
        loop = &group("LOOP");
        hum = &addTemplate("Hum");
        addSoundCommand(*hum, SOUND_EVENT_BIRTH, SOUND_G_PLAY, "hum", "LOOP", -1);
        addSoundCommand(*hum, SOUND_EVENT_DEATH, SOUND_G_STOP, "", "LOOP");
        hum->hasStoppingDeathSound = true;
    }

    SoundGroupData* loop = nullptr;
    ParticleData* hum = nullptr;
};

TEST_F(ParticleSounds, CommandsReachTheMixer) {
    struct Case {
        const char* name;
        int command;
        const char* sound;
        const char* group;
        int value;
        // A play entry reads sound, group, value. Group -1 stands for none, 0 is SHOTS, 1 is WIDE
        // and 2 is LOOP.
        std::vector<std::string> calls;
        int usersAfter;
    } cases[] = {
        {"PLAY loops as its value says", SOUND_PLAY, "boom", "", 2, {"play boom -1 2"}, 3},
        {"G_PLAY on a NORMAL group", SOUND_G_PLAY, "boom", "SHOTS", 0, {"play boom 0 0"}, 3},
        {"G_NEW halts first", SOUND_G_NEW, "boom", "SHOTS", 0, {"haltGroup 0", "play boom 0 0"}, 3},
        {"G_FADE", SOUND_G_FADE, "", "WIDE", 300, {"fade 1 300"}, 3},
        {"G_HALT forgets the users", SOUND_G_HALT, "", "LOOP", 0, {"haltGroup 2"}, 0},
        {"KILL halts everything and forgets every user", SOUND_KILL, "boom", "", 0, {"haltAll"}, 0},
    };
    GridOwner owner(4, 4);
    Engine engine(owner);
    for (const Case& c : cases) {
        ParticleData& p = addTemplate(c.name);
        addSoundCommand(p, SOUND_EVENT_BIRTH, c.command, c.sound, c.group, c.value);
        // Three users are pretended, without holders, so a command that forgets them shows as 0
        // and one that leaves them alone as 3.
        loop->users = 3;
        sound.calls.clear();
        spawn(engine, p, Pos2D(0, 0));
        EXPECT_EQ(sound.calls, c.calls) << c.name;
        EXPECT_EQ(loop->users, c.usersAfter) << c.name;
    }

    // Without audio no command runs.
    noAudio = true;
    sound.calls.clear();
    spawn(engine, *particle2DCompendium.back(), Pos2D(0, 0));
    EXPECT_TRUE(sound.calls.empty());
}

TEST_F(ParticleSounds, DelayedSoundRunsOnceWhenItsAgeComes) {
    ParticleData& p = addTemplate("Late");
    p.lifeType = LIFE_CONST;
    p.lifeBase = 1000;
    addSoundCommand(p, SOUND_EVENT_DELAY, SOUND_PLAY, "boom", "");
    p.sounds.back().delay = 300;
    GridOwner owner(4, 4);
    Engine engine(owner);
    spawn(engine, p, Pos2D(0, 0));
    // A step is 14 ms: 21 steps reach 294, short of the delay of 300, and one more reaches 308.
    // Thirty further steps bring the age to 728, still under the life of 1000, so the particle is
    // alive and could repeat the sound.
    step(engine, 21);  // 294 ms
    EXPECT_TRUE(sound.calls.empty());
    step(engine);
    EXPECT_EQ(sound.calls, std::vector<std::string>{"play boom -1 0"});
    step(engine, 30);
    EXPECT_EQ(sound.calls.size(), 1u);
}

TEST_F(ParticleSounds, TwoHoldersOfOneLoopStartItOnceAndStopItAtTheSecondStop) {
    GridOwner owner(4, 4);
    Engine engine(owner);
    // Separate groups let killGroup() end one holder at a time.
    particleGroupNames = {"first", "second"};
    ParticleData& second = addTemplate("Hum2");
    second.sounds = hum->sounds;
    second.hasStoppingDeathSound = true;
    hum->group = 0;
    second.group = 1;
    spawn(engine, *hum, Pos2D(0, 0));
    spawn(engine, second, Pos2D(1, 0));
    EXPECT_EQ(sound.calls, std::vector<std::string>{"play hum 2 -1"});
    EXPECT_EQ(loop->users, 2);
    engine.killGroup("first");
    EXPECT_EQ(sound.calls.size(), 1u) << "the loop survives the first G_STOP";
    EXPECT_EQ(loop->users, 1);
    engine.killGroup("second");
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play hum 2 -1", "haltGroup 2"}));
    EXPECT_EQ(loop->users, 0);
}

// An engine deleted with live particles (a closed console, the map's tear-down) kept their users.
TEST_F(ParticleSounds, DeletingAHoldersEngineStopsTheLoop) {
    GridOwner owner(4, 4);
    auto engine = std::make_unique<Engine>(owner);
    spawn(*engine, *hum, Pos2D(0, 0));
    // The live particle's G_STOP has to run as part of the engine's destruction; nothing later
    // would give its user back.
    engine.reset();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play hum 2 -1", "haltGroup 2"}));
    EXPECT_EQ(loop->users, 0);
}

// "KILL" halted every channel but left the users counted, so the loop never played again.
TEST_F(ParticleSounds, AfterKillANewHolderRestartsTheLoop) {
    ParticleData& killer = addTemplate("Silence");
    addSoundCommand(killer, SOUND_EVENT_BIRTH, SOUND_KILL, "boom", "");
    GridOwner owner(4, 4);
    Engine engine(owner);
    spawn(engine, *hum, Pos2D(0, 0));
    spawn(engine, killer, Pos2D(1, 0));
    EXPECT_EQ(loop->users, 0);
    spawn(engine, *hum, Pos2D(2, 0));
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play hum 2 -1", "haltAll", "play hum 2 -1"}));
    EXPECT_EQ(loop->users, 1);
    engine.killAll();  // both holders let go; the first's stop finds no user left to count
    // Two stops meet a count of 1. It must end at 0 and not at -1, or the next holder would not be
    // counted as the first.
    EXPECT_EQ(loop->users, 0);
}

// Mixes births, deaths, engine changes and silencing commands on three engines and checks three
// rules after each round: the count is not negative, it does not exceed the living holders, and
// while it is above 0 the loop plays. The count may be lower than the holders, because a halt
// forgets the users while their particles live on.
TEST_F(ParticleSounds, RandomSequencesKeepTheUsersTrue) {
    ParticleData& killer = addTemplate("Silence");
    addSoundCommand(killer, SOUND_EVENT_BIRTH, SOUND_KILL, "boom", "");
    ParticleData& halter = addTemplate("Halt");
    addSoundCommand(halter, SOUND_EVENT_BIRTH, SOUND_G_HALT, "", "LOOP");
    ParticleData& brief = addTemplate("BriefHum");
    brief.sounds = hum->sounds;
    brief.hasStoppingDeathSound = true;
    brief.lifeType = LIFE_CONST;
    brief.lifeBase = 100;
    brief.lifeRandom = 60;
    particleGroupNames = {"hums"};
    hum->group = brief.group = 0;

    // Declared before the engines, so that the engines, which were built on these owners, are
    // destroyed first.
    std::vector<std::unique_ptr<GridOwner>> owners;
    std::vector<std::unique_ptr<Engine>> engines;
    for (int i = 0; i < 3; ++i) {
        owners.push_back(std::make_unique<GridOwner>(5, 5));
        engines.push_back(std::make_unique<Engine>(*owners.back()));
    }
    bool playing = false;
    size_t seen = 0;
    const auto holders = [&] {
        size_t n = 0;
        for (const auto& e : engines)
            for (size_t i = 0; i < e->activeCount(); ++i) {
                const Particle& p = *e->activeAt(i);
                // Dead particles may stay in the active list until it is compacted, so they are
                // filtered out.
                n += p.isAlive() && (p.getTemplate() == hum || p.getTemplate() == &brief);
            }
        return n;
    };
    for (int round = 0; round < 3000; ++round) {
        Engine& e = *engines[static_cast<size_t>(randomGen.randInt(0.0f, 2.0f))];
        switch (randomGen.randInt(0.0f, 9.0f)) {
            case 0:
            case 1:
            case 2:
                spawn(e, randomGen.percent(50) ? *hum : brief, Pos2D(1, 1));
                break;
            case 3:
                step(e, randomGen.randInt(1.0f, 5.0f));
                break;
            case 4:
                e.killGroup("hums");
                break;
            case 5:
                e.killAll();
                break;
            case 6: {
                const size_t i = static_cast<size_t>(randomGen.randInt(0.0f, 2.0f));
                // The new engine is built before the assignment deletes the old one, so for a
                // moment two share the owner. The old one's holders must give up their users here.
                engines[i] = std::make_unique<Engine>(*owners[i]);
                break;
            }
            case 7:
                spawn(e, randomGen.percent(80) ? halter : killer, Pos2D(2, 2));
                break;
            case 8:
                stopAllSounds();
                EXPECT_EQ(loop->users, 0);
                break;
            default:
                step(e);
                break;
        }
        // One round can halt and restart the loop, so the entries are read in order and the last
        // one decides.
        for (; seen < sound.calls.size(); ++seen) {
            const std::string& c = sound.calls[seen];
            if (c == "play hum 2 -1") playing = true;
            if (c == "haltGroup 2" || c == "haltAll") playing = false;
        }
        // The sign is checked first: cast to size_t, a count of -1 would become a huge number and
        // fail the next check with a misleading message.
        ASSERT_GE(loop->users, 0) << round;
        ASSERT_LE(static_cast<size_t>(loop->users), holders()) << round;
        ASSERT_TRUE(loop->users == 0 || playing) << "a counted loop that is not playing, round " << round;
    }
}

}  // namespace
