#pragma once
// Explosions: how much blast reaches every cell around an origin (ExplosionSpread), and the
// battle state that spreads one (SExplosionExpand): it computes the blast, sends one particle
// from the origin to every reached cell, waits until the battle's particles have died away,
// re-slopes the cells around and lets the attack that waited for it go on.

#include <memory>

#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"

class Entity;
class Faction;
struct ExplosionData;

/// The blast of every cell of an explosion's box; 0 outside it.
using BlastGrid = WindowMatrix3D<int32_t>;

/// What an explosion particle carries to its cell.
struct ExplosionPayload {
    const ExplosionData* explosion = nullptr;
    Handle<Entity> attacker;
    /// The attacker's side when the blast was set off: a blast that kills its firer is still his
    /// side's at every cell it reaches after.
    Handle<Faction> attackerSide;
    Pos3D origin;
    std::shared_ptr<const BlastGrid> blast;
};

/// An explosion particle reached its cell: the cell's explosion impact with the blast there and,
/// for the cell's own damage above the origin's level, the blast of the cell below.
void explosionParticleArrives(const ExplosionPayload& payload, const Pos3D& cell);

class ExplosionSpread {
public:
    ExplosionSpread() = default;
    ExplosionSpread(const ExplosionData* data, const Pos3D& origin);

    /// Sets the type and the origin and computes (the map view's preview).
    void computeFor(const ExplosionData* data, const Pos3D& origin);
    void compute();
    /// One ray from the origin towards the target: every cell it reaches keeps the most blast
    /// any ray brought it.
    void traceRay(int ox, int oy, int oz, int tx, int ty, int tz);

    /// The box of cells tried: the radius around the origin, cut to the map, on the origin's
    /// level only unless explosions spread in 3-D.
    Cube box() const;
    int blastAt(const Pos3D& p) const;
    const std::shared_ptr<BlastGrid>& getBlast() const { return blast; }
    const ExplosionData* getData() const { return data; }
    const Pos3D& getOrigin() const { return origin; }

private:
    const ExplosionData* data = nullptr;
    Pos3D origin;
    std::shared_ptr<BlastGrid> blast;
};

class SExplosionExpand : public BattleState {
public:
    enum Step { NEW = 0, COMPUTE = 12, LAUNCH = 13, WAIT = 14, FINISH = 15 };
    /// The step the waiting attack resumes at.
    static constexpr int kResumeStep = 6;

    /// `resume`, when given, is the attack that waits for the explosion; it is not owned, and
    /// the explosion forgets it when it ends first. The blast is told as the attacker's side, or
    /// as `side` when the attacker is gone (a primed grenade whose thrower died).
    SExplosionExpand(Handle<Entity> attacker, const ExplosionData* data, const Pos3D& origin,
                     BattleState* resume, Handle<Faction> side = Handle<Faction>());

    int getType() const override { return STATE_EXPLOSION_EXPAND; }
    bool update() override;
    /// Forgets the waiting attack.
    void clearResume() { resume.clear(); }
    BattleState* getResume() const { return resume.get(); }
    const ExplosionSpread& getSpread() const { return spread; }

private:
    void launchParticles();

    Handle<Entity> attacker;
    Handle<Faction> attackerSide;
    const ExplosionData* data = nullptr;
    Pos3D origin;
    ExplosionSpread spread;
    StateLink resume;
};
