/*
 * Carries one battlefield particle through its life: initialize sets up path, life span, glyph and
 * colour and runs the birth events, update advances it by a step, and kill ends it early. The
 * shot, blast or object data moved in at birth feeds the special template types and the item and
 * damage colours. Children are spawned through the engine with this particle as parent, from which
 * they can take life, glyph and colour. An event may end the particle that caused it, so isAlive
 * is asked again before work goes on.
 */
#include "effects/particle3d.h"

#include <algorithm>
#include <cstdlib>

#include "data/item_data.h"
#include "data/prop_data.h"
#include "effects/particle_spawn.h"
#include "effects/sound_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/combat/particle_special_data.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"

namespace Particle3D {

namespace {

constexpr const char* kInitPlace = "Particle::initialize()";

// Drops the height, because the shared noise and blend calls take a flat position.
Pos2D xy(const Pos3D& p) {
    return Pos2D(p.x, p.y);
}

}  // namespace

ParticleCarried::ParticleCarried() = default;
ParticleCarried::ParticleCarried(ParticleCarried&&) noexcept = default;
ParticleCarried& ParticleCarried::operator=(ParticleCarried&&) noexcept = default;
ParticleCarried::~ParticleCarried() = default;

Particle::Particle() = default;
Particle::~Particle() = default;

// Returns false when the particle is not alive at the end, be it through bad data or through its
// own birth events; the caller must then leave it alone. target and targetSub may be null, and the
// special data passes into the particle.
bool Particle::initialize(Engine* engine, const ParticleData* particle, const Pos3D& position,
                          const Pos3D& subPosition, const Pos3D* target, const Pos3D* targetSub,
                          ParticleCarried carried, int subSteps, Particle* parent) {
    // The compendium owns its templates; the short-life warning is remembered on them.
    template_ = const_cast<ParticleData*>(particle);
    engine_ = engine;
    ParticleData& t = *template_;
    place(position, subPosition, target, targetSub);
    lastInside_ = position;
    carried_ = std::move(carried);
    // Stays 0 until the clock starts, so the early returns below leave the particle dead.
    bornAt_ = 0;

    const bool needsData = (t.particleType == PARTICLE_PROJECTILE && !carried_.shot) ||
                           (t.particleType == PARTICLE_BLAST && !carried_.blast) ||
                           (t.particleType == PARTICLE_OBJECT && !carried_.object);
    if (needsData) {
        logFatal(quotedParticle(t) + " requires special data, but none provided", kInitPlace);
        engine_->noteDeath(this);
        return false;
    }
    if (t.particleType == PARTICLE_OBJECT) {
        const ParticleObjectRef& ref = *carried_.object;
        // One object has at most one particle, so an existing one is killed before this one is
        // registered further down. The prop handle decides which: the item is used only when the
        // prop is null.
        const bool replaced =
            ref.prop.isNull() ? engine_->killItemParticle(ref.item) : engine_->killPropParticle(ref.prop);
        if (replaced) {
            std::string owner;
            if (const Prop* p = ref.prop.get(); p && p->getData())
                owner = p->getData()->tag;
            else if (const Item* i = ref.item.get(); i && i->getData())
                owner = i->getData()->tag;
            logError(quotedParticle(t) + " being created again for the same item (" + owner + ")",
                     "Particle::intialize()");
        }
    }

    // A blast aimed at its own cell has no way to travel. It skips the movement setup and needs no
    // targetSub; update sends it to blast() since it already stands on its target.
    const bool blastsHere = t.particleType == PARTICLE_BLAST && target && *target == position;
    if (target && !blastsHere) {
        if (!startMoving(t, targetSub != nullptr, moves_, kInitPlace)) {
            engine_->noteDeath(this);
            return false;
        }
        // The stepper dereferences targetSub, which is why startMoving is told beforehand whether
        // there is one.
        if (moves_) stepper_.init(origin_, originSub_, *target, *targetSub, kSubcellsPerCell);
    }

    subSteps_ = subSteps;
    // Has to come before the life span is worked out, because that is reckoned from bornAt_.
    startClock(t.children.size(), t.sounds.size());

    const bool onTarget = hasTarget_ && position_ == target_;
    if (t.lifeType == LIFE_PARENT) {
        if (!parent) {
            logWarning(t.tag + " particle set to PARENT life, will die immediately", kInitPlace);
            diesAt_ = bornAt_ + 1;
        } else if (parent->diesAt() != 0) {
            // The child gets what is left of its parent's life: born at 4200 under a parent that
            // dies at 5000, it has 800. The 64-bit difference cannot wrap when the parent's end
            // has already passed. A parent with diesAt 0 has no end to pass on.
            setLife(static_cast<int64_t>(parent->diesAt()) - static_cast<int64_t>(bornAt_), onTarget, t);
        }
    } else {
        // The distance is the longest of the three axes, so from (2,3,0) to (7,1,0) it is 5.
        // Without a target it is -1, which cannot be mistaken for a distance of 0.
        const int targetCells =
            target ? std::max({std::abs(target->x - position.x), std::abs(target->y - position.y),
                               std::abs(target->z - position.z)})
                   : -1;
        if (!startLife(t, kLifeKinds, onTarget, targetCells, kInitPlace)) {
            engine_->noteDeath(this);
            bornAt_ = 0;
            return false;
        }
    }

    hitKind_ = 0;
    hitEntity_ = Handle<Entity>();
    hitProp_ = Handle<Prop>();
    chooseGlyph(target, parent);
    if (t.foreBlend.type == COLOR_INHERIT) {
        if (parent) {
            const ParticleData& pt = *parent->getTemplate();
            // The parent's colour is taken once, at birth, and does not follow later changes. A
            // parent that itself inherits hands on its own inherited colour, so a colour can pass
            // down several generations.
            inheritedColor_ = parent->applyColor(pt.foreBlend.color, pt.foreBlend, pt.foreBlend.color);
        } else {
            logWarning(t.tag + " particle set to INHERIT color, but has no parent", kInitPlace);
            inheritedColor_ = gray0;
        }
    }

    // Glyph and inherited colour must be settled by now, because children born here may copy both
    // from this particle.
    if (!t.children.empty()) {
        spawnCheck(SPAWN_BIRTH, position_);
        if (!isAlive()) return false;
    }
    soundCheck(SOUND_EVENT_BIRTH);
    // Registration comes last, so a particle that failed or died in its birth events does not
    // enter these lists.
    if (t.particleType == PARTICLE_PROJECTILE) engine_->addProjectile(this);
    if (t.particleType == PARTICLE_OBJECT) engine_->addObject(this);
    return true;
}

void Particle::chooseGlyph(const Pos3D* target, const Particle* parent) {
    const ParticleData& t = *template_;
    const std::vector<int>& g = t.glyphs;
    // A blank is the fallback for the kinds that find nothing to show, such as ITEM without an
    // item or INHERIT without a parent.
    glyph_ = 32;
    if (const int drawn = drawRandomGlyph(t.asciiType, kGlyphKinds.random, g); drawn >= 0) {
        glyph_ = drawn;
        return;
    }
    switch (t.asciiType) {
        case ASCII_NONE:
            return;
        case ASCII_DIRECT:
            if (target) {
                // The bearing uses x and y only, so a target straight above or below gives no
                // direction of its own.
                glyph_ = glyphAt(g, static_cast<size_t>(directionGlyphIndex(
                                        bearingDegrees(position_.x, position_.y, target->x, target->y))));
                return;
            }
            [[fallthrough]];
        case ASCII_CONST:
        case ASCII_ANIM:
            glyph_ = glyphAt(g, 0);
            return;
        case ASCII_ITEM: {
            const ParticleSpecialData* shot = carried_.shot.get();
            const Item* item = nullptr;
            // A melee weapon takes precedence over a thrown item when the shot carries both.
            if (shot) item = !shot->meleeWeapon.isNull() ? shot->meleeWeapon.get() : shot->thrownItem.get();
            if (item) glyph_ = item->getAscii();
            return;
        }
        case ASCII_INHERIT:
            if (parent) {
                glyph_ = parent->glyph();
            } else {
                logWarning(t.tag + " particle set to INHERIT ASCII, but has no parent", kInitPlace);
            }
            return;
        default:
            logError("Unrecognized particleAsciiType: " + std::to_string(t.asciiType), kInitPlace);
            return;
    }
}

void Particle::animateGlyph() {
    const ParticleData& t = *template_;
    const int kind = t.asciiType;
    const int a = t.animInterval;
    // The loader refuses animated kinds without a clock; a template without one keeps its glyph.
    if (kind < ASCII_ANIM || a <= 0) return;
    if (kind == ASCII_ANIM) {
        // The frame follows from the age alone, with no clock to keep: at an interval of 100 and
        // three glyphs, an age of 450 gives 4 % 3 = 1, the second glyph.
        if (!t.glyphs.empty()) glyph_ = t.glyphs[(age() / static_cast<uint32_t>(a)) % t.glyphs.size()];
        return;
    }
    animClock_ += frameStep;
    // One draw is made for each interval that has passed, and the remainder stays on the clock for
    // the next step.
    while (animClock_ >= a) {
        // The kinds past ANIM are the animated random ones.
        const int drawn = drawRandomGlyph(kind, kGlyphKinds.random, t.glyphs);
        if (drawn < 0) {
            logError("Unrecognized particleAsciiType: " + std::to_string(kind), "Particle::update()");
            animClock_ = 0;
            return;
        }
        glyph_ = drawn;
        animClock_ -= a;
    }
}

// True means the particle died in this step; one that was already dead gives false. Spawning comes
// first, then delayed sounds, then either the blast or movement and glyph animation.
bool Particle::update() {
    if (!isAlive()) return false;
    ParticleData& t = *template_;
    // A life of F_TARG may run out on the clock before the last cell is reached; the particle then
    // lives on until it stands on its target.
    if (lifeIsOver() && (t.lifeType != LIFE_F_TARG || position_ == target_)) {
        deathSteps();
        return die();
    }
    if (!t.children.empty()) {
        spawnCheck(SPAWN_TIME, position_);
        if (!isAlive()) return true;
    }
    soundCheck(SOUND_EVENT_DELAY);
    if (t.particleType == PARTICLE_BLAST && hasTarget_ && position_ == target_) return blast();

    if (moves_) {
        stepMoveInterval(t);
        // An interval of 0 or below would never finish its cell.
        if (moveInterval_ > 0.0f) {
            moveClock_ += static_cast<float>(frameStep);
            // A fast particle crosses several cells in a step: with 50 on the clock and an
            // interval of 20 it crosses two and keeps 10. Each cell is walked in sub-cell steps,
            // and the walk stops as soon as one of them ends the particle.
            while (moveClock_ >= moveInterval_) {
                for (int k = 0; k < kSubcellsPerCell; ++k)
                    if (subStep() || !isAlive()) return true;
                moveClock_ -= moveInterval_;
            }
        }
        // While the move clock is below zero the glyph is not animated either.
        if (moveClock_ < 0.0f) return false;
    }
    animateGlyph();
    return false;
}

void Particle::kill() {
    if (!isAlive()) return;
    // Goes straight to die() without the deathSteps that update runs when a life ends by itself.
    die();
}

bool Particle::isForProp(Handle<Prop> prop) const {
    return carried_.object && carried_.object->prop == prop;
}

bool Particle::isForItem(Handle<Item> item) const {
    return carried_.object && carried_.object->item == item;
}

float Particle::calculateModFactor(const ColorEffect& e) {
    if (e.rate != RATE_DAMAGE) return modFactor(e, engine_->noise(), xy(position_));
    if (!carried_.blast || !carried_.blast->blast) return 0.0f;
    const BlastGrid& grid = *carried_.blast->blast;
    const int atOrigin = grid.at(origin_);
    // The damage factor is the blast's strength here as a share of that at its origin: 15 against
    // 60 gives 0.25. An origin of 0 gives 0, which avoids a division by zero.
    return atOrigin == 0 ? 0.0f : static_cast<float>(grid.at(position_)) / static_cast<float>(atOrigin);
}

XColor Particle::applyColor(const XColor& base, const ColorEffect& e, const XColor& effect) {
    switch (e.type) {
        case COLOR_ITEM: {
            const ParticleSpecialData* shot = carried_.shot.get();
            if (!shot) return base;
            const Handle<Item> item = !shot->meleeWeapon.isNull() ? shot->meleeWeapon : shot->thrownItem;
            if (!item.isNull()) {
                const Item* i = item.get();
                // A handle that is set but no longer leads to an item gives gray0; only a shot
                // without any item handle falls back to its shot data.
                return i ? i->getColor() : gray0;
            }
            return shot->shotData ? shot->shotData->color : base;
        }
        case COLOR_INHERIT:
            return inheritedColor_;
        default:
            // ITEM and INHERIT were handled above, so what is left past OVERLAY has no blend here
            // and keeps the base colour.
            if (e.type > COLOR_OVERLAY) {
                logError("colorEffectType not implemented (" + std::to_string(e.type) + ")",
                         "Particle::applyColor()");
                return base;
            }
            // The damage rate needs the blast grid this particle carries, so its factor is worked
            // out here and not by the shared blend.
            if (e.rate == RATE_DAMAGE && blendUsesFactor(e.type))
                return blendColor(e.type, base, effect, calculateModFactor(e));
            return blend(base, e, effect, engine_->noise(), xy(position_));
    }
}

void Particle::soundCheck(int event) {
    if (template_->sounds.empty() || noAudio) return;
    // Set only when there are sounds to run and audio is on, because the return above comes first.
    if (event == SOUND_EVENT_DEATH) deathSoundsRun_ = true;
    soundEvent(template_->sounds, event, false);
}

void Particle::spawnCheck(int event, const Pos3D& cell) {
    // A cell outside the map spawns nothing, whatever the event.
    if (!cellMap.inBounds(cell)) return;
    spawnLines(template_->children, event, false, engine_->noise(), xy(position_),
               [this, &cell](const ChildSpawn& line) { return spawnParticle(line, cell); });
}

bool Particle::spawnParticle(const ChildSpawn& line, const Pos3D& cell) {
    const auto inside = [](const Pos3D& p) { return cellMap.inBounds(p); };
    Pos3D start;
    if (!placeChildStart(line, cell, inside, start)) return false;
    Pos3D target, targetSub;
    // A standing particle has no path, so directions relative to its movement get a delta of zero.
    const Pos3D delta = moves_ ? stepper_.getDelta() : Pos3D(0, 0, 0);
    const ChildAimSource<Pos3D> source{origin_,    originSub_,   target_,
                                       targetSub_, subPosition_, Pos2D(delta.x, delta.y)};
    const ChildAim aim = placeChildTarget(
        line, start, source, inside,
        [] { return randomGen.randInt(0.0f, static_cast<float>(std::max(0, cellMap.getSizeZ() - 1))); },
        target, targetSub);
    // The line counts as having spawned although no child is made.
    if (aim == ChildAim::COUNT_ONLY) return true;
    if (aim == ChildAim::REFUSE) return false;
    const bool aimed = aim == ChildAim::TARGET;
    // With passSubcell the child continues from the parent's progress within the cell; otherwise
    // it starts with the full number of sub-steps.
    const int steps = line.passSubcell ? subSteps_ : kSubcellsPerCell;
    // Children are given empty special data, so a PROJECTILE, BLAST or OBJECT template is refused
    // by initialize when a child line names it.
    engine_->spawn(*line.child, start, subPosition_, aimed ? &target : nullptr, aimed ? &targetSub : nullptr,
                   ParticleCarried(), steps, this);
    return true;
}

}  // namespace Particle3D
