#pragma once
// Test support for the particle engines: a bare cell grid as the particles' console that
// records their triggers and set-location spawns, templates built in code, a recording sound
// output, and game time stepped by hand.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/particle2d.h"
#include "effects/particle2d_engine.h"
#include "effects/sound_commands.h"
#include "recording_sound_output.h"
#include "test_particle_fixture.h"

/// A console that is nothing but its cells. Point locations are its corners (30 to 33); the
/// set location "FILL" (1) spawns one particle per cell as a console does; the others are
/// only recorded.
class GridOwner : public Particle2D::Owner {
public:
    struct Trigger {
        std::string name;
        int32_t time;
    };
    struct SetSpawn {
        std::string tag;
        int location, fillStart, fillExtend;
    };

    GridOwner(int width, int height) : grid(nullptr, width, height, 0, 0) {}

    XConsole& particleCanvas() override { return grid; }
    int getConsoleType() const override { return 0; }
    bool keepsCells() const override { return keeps; }
    void trigger(const std::string& name) override {
        triggers.push_back({name, gameTime});
        if (onTrigger) onTrigger(name);
    }
    void spawnParticle(const Particle2D::ParticleData* p, int location, int, int fillStart,
                       int fillExtend) override {
        sets.push_back({p->tag, location, fillStart, fillExtend});
        if (location != 1 || !engine) return;
        for (int x = fillStart; x < grid.getWidth() + fillExtend; ++x)
            for (int y = fillStart; y < grid.getHeight() + fillExtend; ++y)
                engine->getParticle()->initialize(engine, p, Pos2D(x, y), Particle2D::cellCentreSubPos,
                                                  nullptr, nullptr, 9);
    }
    Pos2D getConsoleLoc(int location) override {
        const int w = grid.getWidth() - 1, h = grid.getHeight() - 1;
        switch (location) {
            case 30:
                return Pos2D(0, 0);
            case 31:
                return Pos2D(w, 0);
            case 32:
                return Pos2D(0, h);
            default:
                return Pos2D(w, h);
        }
    }

    std::vector<std::string> triggerNames() const {
        std::vector<std::string> out;
        for (const Trigger& t : triggers) out.push_back(t.name);
        return out;
    }

    XConsole grid;
    /// A window's canvas keeps its cells; false plays the map view, drawn afresh every frame.
    bool keeps = true;
    Particle2D::Engine* engine = nullptr;  ///< where "FILL" spawns
    std::vector<Trigger> triggers;
    std::vector<SetSpawn> sets;
    std::function<void(const std::string&)> onTrigger;
};

class ParticleEngineTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        savedTime_ = gameTime, savedStep_ = frameStep;
        gameTime = 1000, frameStep = 14;
        noAudio = false;
        setSoundOutput(&sound);
        randomGen.seed(46);
    }
    void TearDown() override {
        setSoundOutput(nullptr);
        gameTime = savedTime_, frameStep = savedStep_;
        ParticleTest::TearDown();
    }

    /// A static, endless template in the compendium; the test changes what it needs.
    static Particle2D::ParticleData& addTemplate(const std::string& tag) {
        auto p = std::make_unique<Particle2D::ParticleData>();
        p->id = static_cast<int>(particle2DCompendium.size());
        p->tag = tag;
        particle2DCompendium.push_back(std::move(p));
        return *particle2DCompendium.back();
    }
    /// A child line of `child`, spawned at the event, one at a time, in place.
    static Particle2D::ChildSpawn& addChild(Particle2D::ParticleData& parent, Particle2D::ParticleData& child,
                                            int event, int count = 1, int maximum = 0) {
        Particle2D::ChildSpawn s;
        s.child = &child;
        s.event = event;
        s.count = count;
        s.maximum = maximum;
        parent.children.push_back(s);
        return parent.children.back();
    }
    static void addSoundCommand(Particle2D::ParticleData& p, int event, int command, const std::string& sound,
                                const std::string& group, int value = 0) {
        SoundCommand c;
        c.event = event;
        c.command = command;
        c.sound = sound.empty() ? nullptr : soundByTag(sound);
        const int g = group.empty() ? -1 : getCompendiumIndex(soundGroupCompendium, group);
        c.group = g < 0 ? nullptr : soundGroupCompendium[static_cast<size_t>(g)].get();
        c.value = value;
        p.sounds.push_back(c);
    }
    static SoundGroupData& group(const std::string& tag) {
        return *soundGroupCompendium[static_cast<size_t>(getCompendiumIndex(soundGroupCompendium, tag))];
    }

    /// A particle at a cell, with a target or without.
    static Particle2D::Particle* spawn(Particle2D::Engine& engine, const Particle2D::ParticleData& p,
                                       const Pos2D& cell, const Pos2D* target = nullptr) {
        Particle2D::Particle* q = engine.getParticle();
        const Pos2D sub = Particle2D::cellCentreSubPos;
        q->initialize(&engine, &p, cell, sub, target, target ? &sub : nullptr, 9);
        return q;
    }

    /// Advances game time by one 14 ms step and updates the engine, n times.
    static void step(Particle2D::Engine& engine, int n = 1) {
        for (int i = 0; i < n; ++i) {
            gameTime += 14;
            engine.update();
        }
    }

    RecordingSoundOutput sound;

private:
    int32_t savedTime_ = 0, savedStep_ = 0;
};
