#pragma once
// One interface particle: it lives on its engine's console, stands in one cell (moving cell by
// cell along a line with sub-cell precision when it has a target), sets the cell's glyph, lays
// its colours onto the cell's, spawns children, runs sound commands and sends named triggers to
// its console. The mechanics it shares with the battlefield's particles are ParticleCore's.

#include "effects/particle2d_data.h"
#include "effects/particle2d_engine.h"
#include "effects/particle_mechanics.h"
#include "toolkit/line_stepper.h"

namespace Particle2D {

/// The sub-cell every particle spawned at a console cell starts at.
inline const Pos2D cellCentreSubPos(4, 4);

class Particle : public PlacedParticle<Pos2D> {
public:
    /// Gives the particle its life. Without a target it stays where it starts (and aims at its
    /// own cell); a moving template needs targetSub too. Runs the birth events.
    void initialize(Engine* engine, const ParticleData* particle, const Pos2D& cell, const Pos2D& subCell,
                    const Pos2D* target, const Pos2D* targetSub, int subSteps);
    /// One step; true when the particle died in it.
    bool update();
    void render();
    /// Ends the particle at once: only its stopping "DEATH" sounds run; no children, no trigger.
    void kill();
    /// Dead without any of its events (the engine's release).
    void release() { bornAt_ = 0; }

    /// The named triggers of an event (triggerEventType).
    void triggerCheck(int event);
    float calculateModFactor(const ColorEffect& e);
    /// A blend of this family, art layers included.
    XColor applyColor(const XColor& base, const ColorEffect& e, const XColor& effect);

    const ParticleData* getTemplate() const { return template_; }
    const Pos2D& getPosition() const { return position_; }
    const Pos2D& getTarget() const { return target_; }
    /// Spawned with a target (a particle without one aims at its own cell).
    bool hasTarget() const { return hasTarget_; }

private:
    void spawnCheck(int event, const Pos2D& cell);
    bool spawnParticle(const ChildSpawn& line, const Pos2D& cell);
    /// Death at a cell: "DEATH" children, sounds and triggers, then dead.
    void die(const Pos2D& cell);
    void chooseGlyph(const Pos2D* target, const Pos2D* targetSub);
    void checkArtColor();
    void animateGlyph();
    /// A layer's cell, or null; `what` names the part the template loses when there is none.
    const XCell* layerCell(int layer, const Pos2D& cell) const;
    /// The test of the layer kinds at birth; false after its ERROR (the template loses `what`).
    bool hasLayers(int layers, const char* what) const;
    bool glyphShown(const Pos2D& cell) const;
    /// Lays the particle onto a cell of its canvas, as far along the cell as `subSteps` says.
    void draw(const Pos2D& cell, int subSteps);
    /// The particle left `cell`: a canvas that keeps its cells gets it drawn there when no frame
    /// drew it (a run faster than the frames, or one leaving its birth cell in its first step).
    void leaveCell(const Pos2D& cell);

    ParticleData* template_ = nullptr;
    Engine* engine_ = nullptr;
    /// Drawn in its present cell since it came there.
    bool drawnHere_ = false;
    Bresenham2DStepperSubcell stepper_;
    std::vector<int> triggerClocks_;
};

}  // namespace Particle2D
