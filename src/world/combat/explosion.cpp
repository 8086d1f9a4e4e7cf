/*
 * Works out how much blast reaches the cells around an origin and plays it out as a battle state.
 * The spread walks one ray to each cell of a box clipped to the map and keeps, per cell, the
 * strongest value brought there. The battle state computes that grid, hands it to the particles as
 * a shared payload, waits, then resumes the attack linked to it. Damage is dealt when a particle
 * arrives and reads the grid, so the spread must be computed before the launch.
 */
#include "world/combat/explosion.h"

#include <algorithm>
#include <cstdlib>

#include "data/explosion_data.h"
#include "toolkit/game_time.h"
#include "toolkit/line_stepper.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/damage_roll.h"
#include "world/terrain/cell.h"

namespace {

bool explosions3D() {
    return !battleScape || battleScape->isExplosion3D();
}

int coordinate(const Pos3D& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace

void explosionParticleArrives(const ExplosionPayload& payload, const Pos3D& at) {
    Cell* cell = mapCellAt(at);
    if (!cell || !payload.blast) return;
    const int damage = payload.blast->at(at);
    const int below = at.z > 0 ? payload.blast->at(Pos3D(at, 0, 0, -1)) : 0;
    cell->takeExplosionHit(payload.attacker, payload.attackerSide, payload.explosion, payload.origin, damage,
                           below);
}

// ---- The spread.

ExplosionSpread::ExplosionSpread(const ExplosionData* d, const Pos3D& o) : data(d), origin(o) {}

void ExplosionSpread::computeFor(const ExplosionData* d, const Pos3D& o) {
    data = d;
    origin = o;
    compute();
}

Cube ExplosionSpread::box() const {
    const int r = data ? data->radius : 0;
    return cellMap.clipBox(origin, r, r, explosions3D() ? r : 0);
}

int ExplosionSpread::blastAt(const Pos3D& p) const {
    return blast ? blast->at(p) : 0;
}

// A null type or an origin off the map leaves the grid as it was, or absent. The grid object is
// reused from one call to the next, so whoever still holds it from getBlast() sees the new values.
void ExplosionSpread::compute() {
    if (!data || !cellMap.inBounds(origin)) return;
    const Cube b = box();
    if (!blast) blast = std::make_shared<BlastGrid>();
    blast->reset(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ(), 0);
    // Both corners of the box belong to it, hence the + 1: x from 4 to 10 is a window 7 wide.
    blast->setWindow(b.min.x, b.min.y, b.min.z, b.max.x - b.min.x + 1, b.max.y - b.min.y + 1,
                     b.max.z - b.min.z + 1, true);
    for (int x = b.min.x; x <= b.max.x; ++x)
        for (int y = b.min.y; y <= b.max.y; ++y)
            for (int z = b.min.z; z <= b.max.z; ++z) traceRay(origin.x, origin.y, origin.z, x, y, z);
    // Set after the rays, because they write the origin too, with their own random power and its
    // cell's resistance; the origin ends up with the plain power.
    blast->at(origin) = data->power;
}

// Walks from the origin to the target, losing power per step, per level changed and to whatever
// blocks. A cell's value is written before the ray is tested for its end, so the last cell reached
// still counts. Cells keep a maximum, so the order in which rays are traced does not change how
// their values combine.
void ExplosionSpread::traceRay(int ox, int oy, int oz, int tx, int ty, int tz) {
    if (!data || !blast) return;
    const int dx = std::abs(tx - ox), dy = std::abs(ty - oy), dz = std::abs(tz - oz);
    float factor = 1.01f;
    // Diagonal steps are longer, so they use up the radius faster: the factor runs from 1.01 along
    // an axis to 1.42 on a full diagonal. The test keeps a purely vertical ray from dividing 0 by
    // 0.
    if (dx != 0 || dy != 0)
        factor = static_cast<float>(std::min(dx, dy)) / static_cast<float>(std::max(dx, dy)) * 0.41f + 1.01f;
    // With radius 5, a straight ray gets 6 / 1.01 = 5 steps and a diagonal one 6 / 1.42 = 4. The
    // origin uses up one step, but the ray ends when the count drops below 0, so these are the
    // cells reached beyond the origin.
    int steps = static_cast<int>(static_cast<float>(data->radius + 1) / factor);
    int power = data->power;
    if (data->powerSpread != 0)
        power = std::max(0, data->power + randomGen.randInt(static_cast<float>(-data->powerSpread),
                                                            static_cast<float>(data->powerSpread)));
    // The power left after the last cell, before the loss for the step out of it; a blocking cell
    // is given this value.
    int previous = power;
    const bool resisted = !data->ignoresTerrain;
    // A damage type outside 0 to 13 uses entry 13, which keeps the table index in range.
    const int type = data->damageType >= 0 && data->damageType < 14 ? data->damageType : 13;
    const int stepLoss = damageRollTable[DAMAGE_ROLL_BLAST_LOSS][type].min;
    const int levelLoss = damageRollTable[DAMAGE_ROLL_BLAST_LOSS][type].max;
    // The driving axis of the walk: the longest, ties to x, then y.
    const int axis = dx >= dy && dx >= dz ? 0 : dy >= dz ? 1 : 2;
    const Pos3D target(tx, ty, tz);

    Bresenham3DStepper walk;
    walk.init(ox, oy, oz, tx, ty, tz);
    Pos3D at(ox, oy, oz);
    int lastZ = oz;
    for (;;) {
        const Cell* cell = mapCellAt(at);
        if (!cell) break;
        int32_t& value = blast->at(at);
        // Going down, the blast must pass the floor of the cell above before it enters this one,
        // so that floor weakens it first. A ray spent by the floor or the level loss ends here
        // without marking the cell.
        if (at.z < lastZ) {
            if (resisted)
                if (const Cell* above = mapCellAt(Pos3D(at, 0, 0, 1));
                    above && above->floorBlocksExplosions())
                    above->attenuateBlast(power, factor);
            power -= levelLoss;
            if (power <= 0) break;
            if (resisted && cell->blocksExplosions()) {
                value = std::max(value, previous);
                cell->attenuateBlast(power, factor);
            } else {
                value = std::max(value, power);
            }
        } else if (resisted && cell->blocksExplosions()) {
            // A wall takes the blast that reached it; only what it lets through goes on.
            value = std::max(value, previous);
            cell->attenuateBlast(power, factor);
            if (at.z > lastZ) power -= levelLoss;
        } else {
            // Going up, the floor in the way belongs to the cell being entered.
            if (at.z > lastZ) {
                if (resisted && cell->floorBlocksExplosions()) cell->attenuateBlast(power, factor);
                power -= levelLoss;
            }
            value = std::max(value, power);
        }
        previous = power;
        --steps;
        power -= stepLoss;
        // The longest axis advances at every step, so reaching the target's coordinate on it ends
        // the walk. A ray aimed at the origin itself stops after one cell.
        if (steps < 0 || power <= 0 || coordinate(at, axis) == coordinate(target, axis)) break;
        lastZ = at.z;
        at = walk.step();
    }
}

// ---- The battle state.

SExplosionExpand::SExplosionExpand(Handle<Entity> a, const ExplosionData* d, const Pos3D& o, BattleState* r,
                                   Handle<Faction> side)
    : attacker(a), attackerSide(side), data(d), origin(o), spread(d, o) {
    // A living handle decides the side; the one passed in stands when the attacker no longer
    // resolves.
    if (const Entity* by = attacker.get()) attackerSide = by->getFaction();
    if (!data) {
        logFatal("received NULL data", "SExplosionExpand()");
        return;
    }
    // Linked before the early return below, so an explosion that leaves the view alone still
    // resumes its attack.
    if (r) resume = r->link();
    if (data->noViewFocus) return;
    if (battleHooks.noteExplosion) battleHooks.noteExplosion(origin);
    if (isPosVisibleInView(origin) && battleHooks.setZView) battleHooks.setZView(origin.z);
}

// The first call runs from NEW through LAUNCH and returns false; later calls wait for the
// particles. True means the state is finished. With an origin off the map nothing is launched, yet
// the steps still run through and the waiting attack is resumed.
bool SExplosionExpand::update() {
    elapsed += frameStep;
    if (state == NEW) state = COMPUTE;
    if (state == COMPUTE) {
        spread.compute();
        if (battleScape && battleHooks.isShowingBlast && battleHooks.isShowingBlast() && spread.getBlast())
            battleScape->setBlastDebugMap(*spread.getBlast());
        state = LAUNCH;
    }
    if (state == LAUNCH) {
        launchParticles();
        state = WAIT;
        return false;
    }
    if (state == WAIT) {
        if (battleHooks.battleParticlesAlive && battleHooks.battleParticlesAlive()) return false;
        state = FINISH;
    }
    if (state != FINISH) return false;
    if (data && battleScape) {
        // One cell wider than the blast, since slopes next to it may have lost their neighbours.
        const Cube around = cellMap.clipBox(origin, data->radius + 1);
        battleScape->adjustSlopes(around.min, Pos3D(around.max, 1, 1, 1));
    }
    resume.resume(kResumeStep);
    return true;
}

// Needs the grid from compute(). Each blast particle gets its own payload, but they share one
// grid, which the payloads keep alive.
void SExplosionExpand::launchParticles() {
    if (!data || !cellMap.inBounds(origin)) return;
    auto payload = [this] {
        auto p = std::make_shared<ExplosionPayload>();
        p->explosion = data;
        p->attacker = attacker;
        p->attackerSide = attackerSide;
        p->origin = origin;
        p->blast = spread.getBlast();
        return p;
    };
    auto launch = [](int particle, const Pos3D& from, const Pos3D& to,
                     std::shared_ptr<const ExplosionPayload> carried) {
        if (battleHooks.launchExplosionParticle)
            battleHooks.launchExplosionParticle(particle, from, to, carried);
    };
    const Cube b = spread.box();
    for (int x = b.min.x; x <= b.max.x; ++x)
        for (int y = b.min.y; y <= b.max.y; ++y)
            for (int z = b.min.z; z <= b.max.z; ++z) {
                const Pos3D cell(x, y, z);
                // Cells without blast get no particle and so no impact; the origin is left for
                // last, and gets one whatever its value.
                if (cell == origin || spread.blastAt(cell) == 0) continue;
                launch(data->particle, origin, cell, payload());
            }
    launch(data->particle, origin, origin, payload());
    // This particle carries no payload, so it brings no blast of its own; a negative number means
    // there is none.
    if (data->fluffParticle >= 0) launch(data->fluffParticle, origin, origin, nullptr);
    if (data->sound) playBattleSoundAtPos(origin, data->sound, -1);
}
