#pragma once
// Test support for the battlefield's particle engines: the line-of-fire fixture's map legend on
// a 10 x 10 x 3 battle (slab ground that stops shots, a wall at (5,2), a hole at (7,7), a crate
// at (2,5), open air above), our side and theirs, both engines created and their hooks
// installed over the recording fakes, and particle templates made in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/explosion_data.h"
#include "effects/particle3d.h"
#include "effects/particle3d_data.h"
#include "effects/particle3d_engine.h"
#include "world/combat/particle_special_data.h"
#include "world/fire_fixture.h"
#include "world/items/item.h"

class Particle3DTest : public FireTest {
protected:
    using ParticleData = Particle3D::ParticleData;
    using Particle = Particle3D::Particle;

    void SetUp() override {
        FireTest::SetUp();
        const std::string slabs(10, '=');
        std::vector<std::string> ground(10, slabs);
        ground[2][5] = '#';
        ground[7][7] = ' ';
        ground[5][2] = 'c';
        const std::vector<std::string> air(10, std::string(10, ' '));
        build({ground, air, air});
        createParticleEngines();
        installParticleEngineHooks();
        // The ground-level marks of what ends where.
        mark = &particle("MARK");
        bullet = &particle("BULLET", Particle3D::PARTICLE_PROJECTILE, MOVE_CONST, 20);
        bullet->detectCollisions = true;
        childLine(*bullet, SPAWN_HIT, *mark);
    }

    void TearDown() override {
        deleteParticleEngines();
        Particle3D::clearParticles();
        FireTest::TearDown();
    }

    static Particle3D::Engine& engine() { return *battleParticleEngine; }

    /// A template of the compendium; endless, standing and blank unless the test says otherwise.
    static ParticleData& particle(const std::string& tag, int type = Particle3D::PARTICLE_GENERIC,
                                  int moveRate = MOVE_STATIC, int moveBase = 0) {
        ParticleData& p = addRecord(particle3DCompendium, tag);
        p.particleType = type;
        p.moveRate = moveRate;
        p.moveBase = moveBase;
        return p;
    }

    static Particle3D::ChildSpawn& childLine(ParticleData& parent, int event, ParticleData& child,
                                             int count = 1) {
        Particle3D::ChildSpawn line;
        line.event = event;
        line.child = &child;
        line.count = count;
        parent.children.push_back(line);
        return parent.children.back();
    }

    /// A shot's data: the round, the shooter, the attack waiting for it.
    std::unique_ptr<ParticleSpecialData> shotData(const ItemData* round, BattleState* waiting = nullptr,
                                                  int mode = ATTACK_MODE_SNAP) {
        auto data = std::make_unique<ParticleSpecialData>();
        data->shotData = round;
        data->shooter = gunner;
        data->attackMode = mode;
        if (waiting) data->resume = waiting->link();
        return data;
    }

    /// A particle of the battle engine with what it carries; a flight when `to` is given.
    Particle* fly(const ParticleData& t, const Pos3D& from, const Pos3D& fromSub, const Pos3D* to,
                  const Pos3D* toSub, std::unique_ptr<ParticleSpecialData> data = nullptr) {
        Particle3D::ParticleCarried carried;
        carried.shot = std::move(data);
        return engine().spawn(t, from, fromSub, to, toSub, std::move(carried));
    }
    Particle* shoot(const Pos3D& from, const Pos3D& to, const Pos3D& sub,
                    std::unique_ptr<ParticleSpecialData> data, const ParticleData* t = nullptr) {
        return fly(t ? *t : *bullet, from, sub, &to, &sub, std::move(data));
    }

    /// Steps of game time, each updating both engines as the battle does.
    static void run(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            step();
            battleHooks.updateParticleEngines();
        }
    }
    /// Runs until no particle but the endless marks lives (at most `limit` steps); the steps.
    int runOut(int limit = 200) const {
        const auto busy = [this] {
            for (size_t i = 0; i < engine().activeCount(); ++i)
                if (const Particle* p = engine().activeAt(i); p->isAlive() && p->getTemplate() != mark)
                    return true;
            return false;
        };
        int n = 0;
        while (busy() && n < limit) run(), ++n;
        return n;
    }

    /// The live particles of a template, at their cells.
    static std::vector<Pos3D> liveOf(const ParticleData& t) {
        std::vector<Pos3D> out;
        for (size_t i = 0; i < engine().activeCount(); ++i)
            if (const Particle* p = engine().activeAt(i); p->isAlive() && p->getTemplate() == &t)
                out.push_back(p->getPosition());
        return out;
    }

    ItemData* round(const std::string& tag = "Round") { return item(tag, ITEM_AM); }

    /// The soldiers stand 5 sub-cells tall: a shot at 6 or above passes over them.
    void placeShooters() {
        soldierRace->standingHeight = 5;
        gunner = unitAt(us, {1, 1, 0});
        foe = unitAt(them, {3, 1, 0});
    }

    ParticleData* mark = nullptr;
    ParticleData* bullet = nullptr;
    Handle<Entity> gunner, foe;
};
