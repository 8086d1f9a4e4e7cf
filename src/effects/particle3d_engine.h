#pragma once
// The battlefield's particle engines: a pool of 3-D particles that are never freed while the
// engine lives, the live list in order of activation, the projectiles and the object particles
// as side views, the step of every live particle and the battle engine's time-out. There are
// two: the battle engine (shots, strikes, throws, blasts, effects; the battle waits for it) and
// the object engine (the animations of items and props; nothing waits for it).

#include <memory>
#include <unordered_map>
#include <vector>

#include "effects/particle_pool.h"
#include "toolkit/handles.h"
#include "toolkit/noise.h"
#include "toolkit/points.h"

class Item;
class Prop;
class XConsole;
template <typename T>
class Matrix2D;
struct ParticleSpecialData;
struct ExplosionPayload;

namespace Particle3D {

struct ParticleData;
class Particle;

/// Particles built with an engine; beyond them the pool grows.
inline constexpr size_t kParticlePoolSize = 20000;
/// Live particles at which a notice is logged (not a cap).
inline constexpr size_t kActiveParticleNotice = 50000;
/// Game time (ms) after which the battle engine ends a burst that has not died away.
inline constexpr int kBattleEngineTimeout = 8000;

/// The item or prop an object particle belongs to (one of the two is set).
struct ParticleObjectRef {
    Handle<Prop> prop;
    Handle<Item> item;
};

/// What a particle carries, by its template's type: a projectile its shot, a blast its
/// explosion, an object particle its owner; a generic particle nothing.
struct ParticleCarried {
    std::unique_ptr<ParticleSpecialData> shot;
    std::shared_ptr<const ExplosionPayload> blast;
    std::unique_ptr<ParticleObjectRef> object;

    ParticleCarried();
    ParticleCarried(ParticleCarried&&) noexcept;
    ParticleCarried& operator=(ParticleCarried&&) noexcept;
    ~ParticleCarried();
    bool empty() const { return !shot && !blast && !object; }
};

/// Where the map view draws battlefield particles this frame: its console, the console cell of
/// map cell (0, 0), the level that gave each map column its glyph, and the viewed level.
struct MapCanvas {
    XConsole* console = nullptr;
    Pos2D offset;
    const Matrix2D<int>* glyphLevels = nullptr;
    int zView = 0;
};

class Engine : public ParticlePool<Particle> {
public:
    /// `timesOut`: the battle engine's guard against bursts that never die away.
    explicit Engine(bool timesOut);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// A pooled particle, already live; initialise it at once.
    Particle* getParticle();
    /// getParticle and initialize: the particle, or null when the birth failed.
    Particle* spawn(const ParticleData& particle, const Pos3D& cell, const Pos3D& sub, const Pos3D* target,
                    const Pos3D* targetSub, ParticleCarried carried, int subSteps = 9,
                    Particle* parent = nullptr);
    /// One step of every live particle; children born meanwhile wait for the next step. The dead
    /// go back to the pool after the walk, the survivors keeping their order.
    void update();
    /// Kills every live particle (a projectile lets its attack go on) and pools them all.
    void killAll();
    /// Every live particle back to the pool without killing it.
    void releaseAll();
    /// Kills the animation particle of the prop or item; false when it has none.
    bool killPropParticle(Handle<Prop> prop);
    bool killItemParticle(Handle<Item> item);

    // ---- Drawing (the map view and the side view call these while they render).
    /// Moves the view to the highest level of a visible projectile, then draws every shown
    /// particle, the newest first so that the oldest ends on top.
    void renderMap(MapCanvas& canvas);
    /// The animation particle of the prop or item, drawn while its owner is drawn.
    void renderPropParticle(Handle<Prop> prop, const MapCanvas& canvas);
    void renderItemParticle(Handle<Item> item, const MapCanvas& canvas);
    /// The shown particles in the slice's map row, drawn at (x, depth - 1 - z) on the side view.
    void renderSideview(XConsole& side, const Pos3D& slice, int depth);

    const std::vector<Particle*>& projectileParticles() const { return projectiles_; }
    const std::vector<Particle*>& objectParticles() const { return objects_; }
    AnimatedNoise& noise() { return noise_; }

    // ---- What its particles tell it.
    void addProjectile(Particle* p) { projectiles_.push_back(p); }
    void addObject(Particle* p);
    /// The particle leaves the side lists and goes back to the pool at the next compaction.
    void noteDeath(Particle* p);

private:
    void drawOnMap(Particle& p, const MapCanvas& canvas);
    void dropObjectIndex(Particle* p);

    bool timesOut_;
    int startTime_ = 0;
    std::vector<Particle*> projectiles_;
    std::vector<Particle*> objects_;
    /// The first live object particle of each owner, by the owner's raw handle.
    std::unordered_map<uint32_t, Particle*> propParticles_;
    std::unordered_map<uint32_t, Particle*> itemParticles_;
    AnimatedNoise noise_;
};

}  // namespace Particle3D

/// Created when a game starts and deleted when it ends; null meanwhile.
extern Particle3D::Engine* battleParticleEngine;
extern Particle3D::Engine* objectParticleEngine;
void createParticleEngines();
void deleteParticleEngines();
/// The battle's particle entries of battleHooks, onto the two engines.
void installParticleEngineHooks();
