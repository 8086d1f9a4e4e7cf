#pragma once
// The interface's particle engine: one per console (and one more for the map view), a pool of
// 2-D particles handed out, updated once per step, drawn into the console's cells and killed
// singly, by group or all at once; and the narrow view of its console that the particles need.

#include <memory>
#include <string>
#include <vector>

#include "effects/particle_pool.h"
#include "engine/console.h"
#include "toolkit/noise.h"
#include "toolkit/points.h"

namespace Particle2D {

struct ParticleData;
class Particle;

/// What the particles of an engine need of the console that owns it. The game's Console
/// implements it; a console reports kind 1 ("ConsoleArt") to give art layers.
class Owner {
public:
    virtual ~Owner() = default;
    /// The cells the particles draw into and read back.
    virtual XConsole& particleCanvas() = 0;
    virtual int getConsoleType() const = 0;
    /// A particle's named trigger; the handler may spawn, kill particles or close the console.
    virtual void trigger(const std::string& name) = 0;
    /// One particle per cell of a set or stream location (1 to 29), or one at a point location.
    virtual void spawnParticle(const ParticleData* particle, int location, int target, int fillStart,
                               int fillExtend) = 0;
    /// The cell of a point location (30 to 49).
    virtual Pos2D getConsoleLoc(int location) = 0;
    /// The art layers of a "ConsoleArt" console: their number and one layer's cell (layers
    /// counted from 1; null outside the layer).
    virtual int getArtLayerCount() const { return 0; }
    /// Whether the canvas keeps its cells from frame to frame (a window), so what a particle
    /// lays on a cell lasts; a view drawn afresh every frame says no.
    virtual bool keepsCells() const { return true; }
    virtual const XCell* getArtLayerCell(int /*layer*/, const Pos2D& /*cell*/) const { return nullptr; }
};

class Engine : public ParticlePool<Particle> {
public:
    /// Bounds (width - 1, height - 1) of the owner's canvas, no offset.
    explicit Engine(Owner& owner);
    /// The map view's: particles move in map cells up to `bounds` and are drawn at cell + offset.
    Engine(Owner& owner, const Pos2D& bounds, const Pos2D& offset);
    /// Kills the live particles first, so their stopping "DEATH" sounds let go of shared loops.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// A pooled particle, already on the active list; initialise it at once.
    Particle* getParticle();
    /// One step of every live particle; false (nothing done) when there were none.
    bool update();
    /// Draws the live particles, the oldest last.
    void render();
    void killGroup(const std::string& name);
    void killAll();
    /// Every active particle back to the pool without killing it.
    void releaseAll();

    bool isInBounds(const Pos2D& cell) const {
        return cell.x >= 0 && cell.x <= bounds_.x && cell.y >= 0 && cell.y <= bounds_.y;
    }
    void setBounds(const Pos2D& bounds) { bounds_ = bounds; }
    const Pos2D& getBounds() const { return bounds_; }
    const Pos2D& getOffset() const { return offset_; }
    Owner& owner() const { return owner_; }
    AnimatedNoise& noise() { return noise_; }

    /// A particle of this engine died or was killed: the next compaction moves it to the pool.
    void noteDeath() { pendingCompact_ = true; }

private:
    Owner& owner_;
    Pos2D bounds_;
    Pos2D offset_{0, 0};
    AnimatedNoise noise_;
};

}  // namespace Particle2D
