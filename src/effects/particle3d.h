#pragma once
// One battlefield particle: it lives in a cell of the battle map at a sub-cell point, may fly
// along a sub-cell line towards a target and on beyond it, strikes floors, walls, props and
// units on its way, sets off explosions and blasts, puts down what was thrown, spawns children
// and runs sound commands. The mechanics it shares with the interface's particles are
// ParticleCore's.

#include "effects/particle3d_data.h"
#include "effects/particle3d_engine.h"
#include "effects/particle_mechanics.h"
#include "toolkit/line_stepper.h"

class Entity;

namespace Particle3D {

/// The middle of a cell, for callers without a sub-cell point.
inline const Pos3D cellCentrePoint(4, 4, 4);

class Particle : public PlacedParticle<Pos3D> {
public:
    Particle();
    ~Particle();
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    /// Gives the particle its life (the birth children and sounds run here). A moving template
    /// needs both target points. False, dead again, when the birth failed.
    bool initialize(Engine* engine, const ParticleData* particle, const Pos3D& position,
                    const Pos3D& subPosition, const Pos3D* target, const Pos3D* targetSub,
                    ParticleCarried carried, int subSteps, Particle* parent);
    /// One step; true when the particle died in it.
    bool update();
    /// Ends it at once without children or sounds; what it carries is settled as by any death.
    void kill();
    /// Dead without any of its events (the engine's release).
    void release() { bornAt_ = 0; }

    float calculateModFactor(const ColorEffect& e);
    /// A blend of this family: the shared ones, an item's colour and the parent's colour.
    XColor applyColor(const XColor& base, const ColorEffect& e, const XColor& effect);

    bool isForProp(Handle<Prop> prop) const;
    bool isForItem(Handle<Item> item) const;
    /// Alive and past its start delay: it is drawn.
    bool isShown() const { return isAlive() && moveClock_ >= 0.0f; }
    /// Its glyph and colours onto a console cell (the drawing tests are the engine's).
    void draw(XConsole& canvas, int x, int y);
    const ParticleData* getTemplate() const { return template_; }
    const Pos3D& getPosition() const { return position_; }
    const Pos3D& getSubPosition() const { return subPosition_; }
    const Pos3D& getTarget() const { return target_; }
    const ParticleCarried& carried() const { return carried_; }

private:
    void chooseGlyph(const Pos3D* target, const Particle* parent);
    void animateGlyph();
    void spawnCheck(int event, const Pos3D& cell);
    bool spawnParticle(const ChildSpawn& line, const Pos3D& cell);
    void soundCheck(int event);

    /// One sub-cell step of movement; true when the particle died in it.
    bool subStep();
    bool leaveMap(const Pos3D& lastPos);
    bool collide(const Pos3D& lastPos, bool newCell);
    /// A projectile strikes a cell or prop: only a shot (with its data) does damage.
    void strikeCell(const Pos3D& at, Handle<Item> item);
    void strikeProp(Prop& prop);
    void strikeEntity(Entity& unit);

    // ---- The ways to die; each returns true.
    bool projectileEnd(const Pos3D& p);
    /// A lobbed round at the point it was aimed at: it strikes its cell and ends there, unless
    /// the cell is open air. True when it ended.
    bool comeDown();
    bool hitEnd();
    bool blast();
    /// "DEATH" children and sounds.
    void deathSteps();
    /// Out of the side lists, what it carries settled, dead.
    bool die();
    /// The attack waiting for a projectile goes on and a thrown item is put down at the landing
    /// place of `cell`; each at most once whatever way the particle ends.
    void settleCarried(const Pos3D& cell);
    void putDownThrown(const Pos3D& cell);
    void releaseShot();

    ParticleData* template_ = nullptr;
    Engine* engine_ = nullptr;
    Bresenham3DStepperSubcell stepper_;
    /// The last cell inside the map it stood in.
    Pos3D lastInside_;
    int hitProfile_ = 0;
    int hitKind_ = 0;  ///< 0 nothing, 3 a prop, 5 a unit
    int hitHeight_ = 0;
    Handle<Entity> hitEntity_;
    Handle<Prop> hitProp_;
    XColor inheritedColor_;
    ParticleCarried carried_;
};

}  // namespace Particle3D
