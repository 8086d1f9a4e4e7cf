// A battlefield particle's flight: its sub-cell steps, leaving the map, striking floors, walls,
// ceilings, props and units, and the ways it ends (a projectile's end with its explosion and
// thrown item, a hit, a blast).

#include "data/item_data.h"
#include "data/object_profiles.h"
#include "effects/particle3d.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/combat/particle_special_data.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace Particle3D {

namespace {

// A profile number out of range or a sub-cell outside the grid counts as empty. Only x and y are
// looked up here; collide() compares the height itself.
bool profileFilled(int profile, const Pos3D& sub) {
    if (profile < 0 || profile >= OBJECT_PROFILE_TYPE_COUNT) return false;
    const Matrix2D<uint8_t>& grid = objectProfiles[static_cast<size_t>(profile)].grid;
    return grid.inBounds(sub.x, sub.y) && grid.at(sub.x, sub.y) != 0;
}

}  // namespace

// Returns true when the step ended the particle. The order matters: leaving the map is tested
// before any cell is looked up, and waypoints come before collisions and the come-down, so a shot
// that turns here is already aimed at its next target when those tests run.
bool Particle::subStep() {
    const Pos3D lastPos = position_;
    ++subSteps_;
    const bool below = stepper_.step(position_, subPosition_);
    if (below || !cellMap.inBounds(position_)) return leaveMap(lastPos);
    // Kept for die(), which may run when position_ is already off the map and still needs a cell
    // for a thrown item.
    lastInside_ = position_;
    const bool newCell = position_ != lastPos;
    const ParticleData& t = *template_;
    if (newCell) {
        // Spawning can end this particle, hence the test of isAlive() before going on.
        if (!t.children.empty()) {
            spawnCheck(SPAWN_EXIT, lastPos);
            spawnCheck(SPAWN_ENTER, position_);
            if (!isAlive()) return true;
        }
        if (const ParticleSpecialData* shot = carried_.shot.get()) {
            // A throw or a strike crosses its target cell and ends on the step out of it.
            if ((!shot->shotData || !shot->meleeWeapon.isNull()) && lastPos == target_ &&
                shot->waypoints.empty()) {
                // Steps back into the target cell, so that the end and its children are placed
                // there. With target (5, 5, 0) and a step into (6, 5, 0), the throw ends at (5, 5,
                // 0).
                position_ = lastInside_ = lastPos;
                return projectileEnd(lastPos);
            }
        }
        // Comes before collide(), so a blast particle arrives even in a target cell that would
        // block it.
        if (t.particleType == PARTICLE_BLAST && position_ == target_) return blast();
        subSteps_ = 1;
    }
    // The next leg starts only on the exact target sub-cell. A waypoint keeps its cell in min and
    // its sub-cell in max, and it is removed as soon as it becomes the target.
    if (ParticleSpecialData* shot = carried_.shot.get();
        shot && !shot->waypoints.empty() && position_ == target_ && subPosition_ == targetSub_) {
        target_ = shot->waypoints.front().min;
        targetSub_ = shot->waypoints.front().max;
        shot->waypoints.erase(shot->waypoints.begin());
        stepper_.init(position_, subPosition_, target_, targetSub_, kSubcellsPerCell);
        if (t.asciiType == ASCII_DIRECT) chooseGlyph(&target_, nullptr);
        if (!t.children.empty()) {
            spawnCheck(SPAWN_WP, position_);
            if (!isAlive()) return true;
        }
        soundCheck(SOUND_EVENT_WP);
    }
    // Nothing is struck in the cell of origin, whatever stands there.
    if (t.detectCollisions && position_ != origin_ && collide(lastPos, newCell)) return true;
    if (const ParticleSpecialData* shot = carried_.shot.get();
        shot && shot->lobbed && shot->waypoints.empty() && position_ == target_ && subPosition_ == targetSub_)
        return comeDown();
    return false;
}

bool Particle::comeDown() {
    // Open air holds nothing to come down on (a miss scattered into the air over the ground): the
    // round falls on until something stops it.
    const Cell* cell = mapCellAt(position_);
    if (!cell || cell->isEmpty()) return false;
    // Nothing stopped it on the way: it strikes the cell it was aimed at, even a shaft's open
    // floor or the ground it would otherwise skid along into the next cell.
    strikeCell(position_, Handle<Item>());
    return projectileEnd(position_);
}

bool Particle::leaveMap(const Pos3D& lastPos) {
    const ParticleData& t = *template_;
    if (!t.detectCollisions) {
        deathSteps();
        return die();
    }
    const Cell* last = mapCellAt(lastPos);
    if (!last) {
        logFatal("lastPos " + toString(lastPos) + " is out of bounds for ground impact test",
                 "Particle::update()");
        return die();
    }
    // The map's bottom is ground, whatever the floor of the cell above it lets through.
    if (subPosition_.z < 0) {
        if (!carried_.shot) return hitEnd();
        strikeCell(lastPos, Handle<Item>());
        return projectileEnd(lastPos);
    }
    // Flown off: no "HIT" children, no explosion; the attack goes on.
    settleCarried(lastPos);
    // If the resumed attack has already ended this particle, deathSteps() does nothing; die() then
    // finds the shot settled and does not settle it twice.
    deathSteps();
    return die();
}

// Floors, walls and occupants are looked up once per cell, on entering it. hitKind_ and its
// companion fields remember the occupant (5 a unit, 3 a prop, 0 nothing to strike), so later
// sub-steps only test its shape.
bool Particle::collide(const Pos3D& lastPos, bool newCell) {
    const bool explosive = template_->particleType == PARTICLE_BLAST;
    const ParticleSpecialData* shot = carried_.shot.get();
    Cell& cell = *cellMap.at(position_);
    if (newCell) {
        hitKind_ = 0;
        const Handle<Item> melee = shot ? shot->meleeWeapon : Handle<Item>();
        // Going down, the floor in the way belongs to the cell above the new one: from z 2 to z 1
        // it is the floor at z 2, and the projectile ends on top of it.
        if (position_.z < lastPos.z) {
            const Pos3D above(position_, 0, 0, 1);
            if (cellMap.at(above)->floorBlocks(explosive)) {
                if (!shot) return hitEnd();
                strikeCell(above, melee);
                return projectileEnd(above);
            }
        }
        // The end is placed at lastPos, in front of the obstacle, so an explosion or a landing
        // starts from outside it.
        if (cell.blocks(explosive)) {
            if (!shot) return hitEnd();
            if (shot->shotData) {
                Prop* prop = cell.getProp().get();
                if (prop && prop->blocks(false))
                    strikeProp(*prop);
                else
                    strikeCell(position_, melee);
            }
            return projectileEnd(lastPos);
        }
        // Going up, the floor in the way is the new cell's own, and the end stays below it.
        if (position_.z > lastPos.z && cell.floorBlocks(explosive)) {
            if (!shot) return hitEnd();
            strikeCell(position_, melee);
            return projectileEnd(lastPos);
        }
        // A unit takes precedence over a prop in the same cell: the prop's shape is then not
        // tested.
        if (Entity* unit = cell.getEntity().get()) {
            hitKind_ = 5;
            hitEntity_ = unit->getHandle();
            hitProfile_ = unit->getProfile();
            hitHeight_ = unit->getHeightOnLevel(position_.z);
        } else if (Prop* prop = cell.getProp().get()) {
            if (prop->getProfile() != 0) {
                hitKind_ = 3;
                hitProp_ = prop->getHandle();
                hitProfile_ = prop->getProfile();
                hitHeight_ = prop->getHeight();
            } else if (shot) {
                // A prop with profile 0 has no shape to strike; the shot burns it and flies on,
                // unless the burning ended the particle.
                prop->burn();
                if (!isAlive()) return true;
            }
        }
    }
    // The height itself still counts as a hit: with hitHeight_ 4, z 4 strikes and z 5 passes over.
    if (hitKind_ == 0 || !profileFilled(hitProfile_, subPosition_) || subPosition_.z > hitHeight_)
        return false;
    if (!shot) return hitEnd();
    if (hitKind_ == 5) {
        Entity* unit = hitEntity_.get();
        // The handle dates from entering the cell. The unit may have gone or moved since, so the
        // cell must still hold it.
        if (unit && cell.getEntity() == hitEntity_) {
            strikeEntity(*unit);
            return projectileEnd(position_);
        }
    } else {
        Prop* prop = hitProp_.get();
        if (prop && cell.getProp() == hitProp_) {
            strikeProp(*prop);
            return projectileEnd(position_);
        }
    }
    // The thing has gone meanwhile.
    hitKind_ = 0;
    return hitEnd();
}

// Without shotData, as for a throw, nothing is damaged; strikeProp() and strikeEntity() keep the
// same rule.
void Particle::strikeCell(const Pos3D& at, Handle<Item> item) {
    const ParticleSpecialData& shot = *carried_.shot;
    Cell* cell = mapCellAt(at);
    if (!cell || !shot.shotData) return;
    cell->takeHit(shot.shooter, shot.attackMode != ATTACK_MODE_MELEE, shot.abilities.get(), shot.shotData,
                  item);
}

void Particle::strikeProp(Prop& prop) {
    const ParticleSpecialData& shot = *carried_.shot;
    if (!shot.shotData) return;
    int explosionDamage = 0;
    prop.takeHit(shot.shooter, shot.attackMode != ATTACK_MODE_MELEE, shot.abilities.get(), shot.shotData,
                 nullptr, explosionDamage, shot.meleeWeapon);
}

void Particle::strikeEntity(Entity& unit) {
    const ParticleSpecialData& shot = *carried_.shot;
    if (!shot.shotData) return;
    // The shooter may no longer exist when the shot arrives; the faction is then an empty handle.
    const Entity* shooter = shot.shooter.get();
    unit.takeHit(shot.shooter, shooter ? shooter->getFaction() : Handle<Faction>(), shot.attackMode,
                 shot.abilities.get(), shot.shotData, origin_, nullptr, 0, shot.meleeWeapon);
}

// Requires a carried shot. The waiting attack is either handed to the explosion or resumed here,
// never both.
bool Particle::projectileEnd(const Pos3D& p) {
    ParticleSpecialData& shot = *carried_.shot;
    const ExplosionData* explosion = shot.shotData ? shot.shotData->explosion : nullptr;
    if (explosion && shot.meleeWeapon.isNull() && battleScape) {
        // The explosion takes the waiting attack over.
        BattleState* waiting = shot.resume.get();
        // Cleared so that die(), which settles the shot again, does not resume an attack the
        // explosion now holds.
        shot.resume.clear();
        battleScape->addState(std::make_unique<SExplosionExpand>(shot.shooter, explosion, p, waiting));
        if (isAlive()) spawnCheck(SPAWN_HIT, p);
    } else {
        releaseShot();
        if (isAlive()) spawnCheck(SPAWN_HIT, position_);
    }
    if (!shot.shotData) putDownThrown(p);
    // The "HIT" children came above, once: the end spawns no second set.
    engine_->noteDeath(this);
    deathSteps();
    return die();
}

bool Particle::hitEnd() {
    spawnCheck(SPAWN_HIT, position_);
    deathSteps();
    return die();
}

bool Particle::blast() {
    if (carried_.blast) explosionParticleArrives(*carried_.blast, position_);
    deathSteps();
    return die();
}

void Particle::deathSteps() {
    if (!isAlive()) return;
    if (!template_->children.empty()) spawnCheck(SPAWN_DEATH, position_);
    soundCheck(SOUND_EVENT_DEATH);
}

// Settling here serves the ends that have not done it themselves, such as hitEnd(). Returning true
// lets callers pass the result straight on as the answer of subStep().
bool Particle::die() {
    settleCarried(lastInside_);
    bornAt_ = 0;
    engine_->noteDeath(this);
    return true;
}

void Particle::settleCarried(const Pos3D& cell) {
    if (!carried_.shot) return;
    releaseShot();
    putDownThrown(cell);
}

void Particle::releaseShot() {
    ParticleSpecialData& shot = *carried_.shot;
    if (!shot.resume) return;
    // The link is copied and cleared before resuming: should the resumed state reach this particle
    // again, there is nothing left to resume.
    const StateLink waiting = shot.resume;
    shot.resume.clear();
    waiting.resume(kProjectileArrivedStep);
}

void Particle::putDownThrown(const Pos3D& cell) {
    ParticleSpecialData& shot = *carried_.shot;
    // The handle is emptied before the move, so a second call puts nothing down.
    const Handle<Item> thrown = shot.thrownItem;
    shot.thrownItem = Handle<Item>();
    Item* item = thrown.get();
    if (!item) return;
    const Pos3D landing = battleScape ? battleScape->findItemLandingPos(cell) : cell;
    item->moveToCell(landing, ITEM_MOVE_THROWN, -1, 0);
}

}  // namespace Particle3D
