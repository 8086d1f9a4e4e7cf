/*
 * Carries one console particle from birth through timed updates, movement over cells and drawing
 * to its death. initialize takes course, lifetime and glyph from a template shared with other
 * particles and sets off the birth events; update first tests for the end of life, then runs timed
 * events, moves and animates; render draws the result. Bounds, noise and new particles come from
 * the engine, art layers and canvas from its owner. Events may end the particle itself, so update
 * asks isAlive after spawns and timed triggers; die and kill both clear bornAt_ and report to
 * noteDeath.
 */
#include "effects/particle2d.h"

#include <cstdlib>

#include "effects/particle_spawn.h"
#include "effects/sound_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace Particle2D {

namespace {

constexpr const char* kInitPlace = "Particle::initialize()";

bool isLayerColor(int type) {
    return type >= COLOR_L1_FGD && type <= COLOR_LAYER_LAST;
}

}  // namespace

void Particle::initialize(Engine* engine, const ParticleData* particle, const Pos2D& cell,
                          const Pos2D& subCell, const Pos2D* target, const Pos2D* targetSub, int subSteps) {
    // The compendium owns its templates; a console that cannot give art layers switches parts of
    // a template off for the rest of the run.
    template_ = const_cast<ParticleData*>(particle);
    engine_ = engine;
    ParticleData& t = *template_;
    place(cell, subCell, target, targetSub);
    drawnHere_ = false;

    if (target) {
        // targetSub is read on the next line only when moves_ is set, so startMoving, told here
        // whether there is one, must not set moves_ without it.
        if (!startMoving(t, targetSub != nullptr, moves_, kInitPlace)) return;
        if (moves_) stepper_.init(origin_, originSub_, *target, *targetSub, kSubcellsPerCell);
    }

    subSteps_ = subSteps;
    startClock(t.children.size(), t.sounds.size());
    triggerClocks_.assign(t.triggers.size(), 0);

    const bool onTarget = hasTarget_ && position_ == target_;
    // The longer axis counts as the distance: from (2, 3) to (7, 5) is 5 cells. -1 means there is
    // no full target.
    const int targetCells =
        target && targetSub ? std::max(std::abs(target->x - position_.x), std::abs(target->y - position_.y))
                            : -1;
    if (!startLife(t, kLifeKinds, onTarget, targetCells, kInitPlace)) return;

    chooseGlyph(target, targetSub);
    checkArtColor();

    Engine::Busy busy(*engine_);
    if (!t.children.empty()) {
        spawnCheck(SPAWN_BIRTH, position_);
        if (!isAlive()) return;
    }
    if (!t.sounds.empty() && !noAudio) soundEvent(t.sounds, SOUND_EVENT_BIRTH, true);
    if (!t.triggers.empty()) triggerCheck(TRIGGER_BIRTH);
}

// Callers answer a false by clearing the setting in the shared template, so later particles of
// that template go without it too and do not log the message again.
bool Particle::hasLayers(int layers, const char* what) const {
    const Owner& owner = engine_->owner();
    if (owner.getConsoleType() != 1) {
        logError(quotedParticle(*template_) + " parent is not ConsoleArt type, permanently removing " + what,
                 kInitPlace);
        return false;
    }
    const int count = owner.getArtLayerCount();
    if (count < layers) {
        logError(quotedParticle(*template_) + " parent ConsoleArt does not have " + std::to_string(layers) +
                     " layers, found " + std::to_string(count) + ", permanently removing " + what,
                 kInitPlace);
        return false;
    }
    return true;
}

const XCell* Particle::layerCell(int layer, const Pos2D& cell) const {
    return engine_->owner().getArtLayerCell(layer, cell);
}

// The glyph starts as 32, a space, and stays so when the kind finds nothing to show. Random kinds
// are tried first, since drawRandomGlyph answers other kinds with a negative number.
void Particle::chooseGlyph(const Pos2D* target, const Pos2D* targetSub) {
    ParticleData& t = *template_;
    const std::vector<int>& g = t.glyphs;
    animClock_ = 0;
    glyph_ = 32;
    const auto layerGlyph = [this](int layer, const Pos2D& at) {
        const XCell* c = layerCell(layer, at);
        return c ? c->code : 32;
    };
    const int kind = t.asciiType;
    if (const int drawn = drawRandomGlyph(kind, kGlyphKinds.random, g); drawn >= 0) {
        glyph_ = drawn;
        return;
    }
    switch (kind) {
        case ASCII_NONE:
            return;
        case ASCII_CONST:
        case ASCII_ANIM:
            glyph_ = glyphAt(g, 0);
            return;
        case ASCII_DIRECT:
            glyph_ = glyphAt(g, target ? static_cast<size_t>(directionGlyphIndex(
                                             bearingDegrees(origin_.x, origin_.y, target->x, target->y)))
                                       : 0);
            return;
        default:
            break;
    }
    int layers = 0;
    // The number is how many layers the owner must have, not only the one to read: the third layer
    // kind needs 3, the random and animated ones just 1.
    if (kind == ASCII_L_RAND || kind == ASCII_L_ANIM || kind == ASCII_L_ARAND)
        layers = 1;
    else if (kind >= ASCII_LAYER_1 && kind <= ASCII_LAYER_4)
        layers = kind - ASCII_LAYER_1 + 1;
    else if (kind >= ASCII_L1_TARG && kind <= ASCII_L4_TARG)
        layers = kind - ASCII_L1_TARG + 1;
    if (layers == 0) {
        logError("Unrecognized particleAsciiType: " + std::to_string(kind), kInitPlace);
        return;
    }
    if (!hasLayers(layers, "ASCII")) {
        t.asciiType = ASCII_NONE;
        return;
    }
    const int count = engine_->owner().getArtLayerCount();
    if (kind == ASCII_L_ANIM) {
        glyph_ = layerGlyph(1, origin_);
    } else if (kind == ASCII_L_RAND || kind == ASCII_L_ARAND) {
        glyph_ = layerGlyph(randomGen.randInt(1.0f, static_cast<float>(count)), origin_);
    } else if (kind >= ASCII_LAYER_1 && kind <= ASCII_LAYER_4) {
        glyph_ = layerGlyph(layers, origin_);
    } else {
        if (!target || !targetSub) {
            logFatal(quotedParticle(t) + " has ASCII based on target loc but has no target data", kInitPlace);
            return;
        }
        glyph_ = layerGlyph(layers, *target);
    }
}

void Particle::checkArtColor() {
    ParticleData& t = *template_;
    if (!isLayerColor(t.foreBlend.type)) return;
    // The remainder by 4 gives the layer: an offset of 6 from the first type needs 3 layers. Later
    // blends then find COLOR_NONE in the template.
    if (!hasLayers((t.foreBlend.type - COLOR_L1_FGD) % 4 + 1, "art-based color"))
        t.foreBlend.type = COLOR_NONE;
}

// True comes back only when this call ran die, at the end of life or off the console; a particle
// ended by its own events, or dead before, gives false.
bool Particle::update() {
    if (!isAlive()) return false;
    ParticleData& t = *template_;
    // A LIFE_F_TARG particle outlives its clock until it stands in its target cell.
    if (lifeIsOver() && (t.lifeType != LIFE_F_TARG || position_ == target_)) {
        die(position_);
        return true;
    }
    if (!t.children.empty()) {
        spawnCheck(SPAWN_TIME, position_);
        if (!isAlive()) return false;
    }
    if (!t.triggers.empty()) {
        triggerCheck(TRIGGER_TIME);
        if (!isAlive()) return false;
    }
    if (!t.sounds.empty() && !noAudio) soundEvent(t.sounds, SOUND_EVENT_DELAY, true);

    if (moves_) {
        stepMoveInterval(t);
        // An interval of 0 or below would never finish its cell.
        if (moveInterval_ > 0.0f) {
            // Each full interval takes kSubcellsPerCell small steps, one cell's worth, and the
            // rest carries over: with an interval of 40, a clock of 0 and a frame of 100 the loop
            // runs twice and keeps 20.
            moveClock_ += static_cast<float>(frameStep);
            while (moveClock_ >= moveInterval_) {
                for (int k = 0; k < kSubcellsPerCell; ++k) {
                    const Pos2D previous = position_;
                    ++subSteps_;
                    const bool negative = stepper_.step(position_, subPosition_);
                    // Comes before the bounds test, so the last cell can still be drawn when this
                    // step leaves the console.
                    if (position_ != previous) leaveCell(previous);
                    if (negative || !engine_->isInBounds(position_)) {
                        die(position_ != previous ? previous : position_);
                        return true;
                    }
                    if (position_ == previous) continue;
                    if (!t.children.empty()) {
                        spawnCheck(SPAWN_EXIT, previous);
                        if (!isAlive()) return false;
                        spawnCheck(SPAWN_ENTER, position_);
                        if (!isAlive()) return false;
                    }
                    subSteps_ = 1;
                }
                moveClock_ -= moveInterval_;
            }
        }
        // A clock below 0 holds the particle back: its glyph does not change and render skips it,
        // though the life test and timed events above already run.
        if (moveClock_ < 0.0f) return false;
    }
    animateGlyph();
    return false;
}

void Particle::animateGlyph() {
    const ParticleData& t = *template_;
    const int kind = t.asciiType;
    if (kind < ASCII_LAYER_1) return;
    const int a = t.animInterval;
    const auto layerGlyph = [this](int layer, const Pos2D& at) {
        if (const XCell* c = layerCell(layer, at)) glyph_ = c->code;
    };
    if (kind >= ASCII_LAYER_1 && kind <= ASCII_LAYER_4) {
        layerGlyph(kind - ASCII_LAYER_1 + 1, position_);
        return;
    }
    // The loader refuses animated kinds without a clock; a template without one keeps its glyph.
    if (a <= 0) return;
    switch (kind) {
        case ASCII_ANIM:
            // The frame follows from the age alone: with 3 glyphs at 50 each, age 170 gives 170 /
            // 50 = 3, and 3 % 3 = 0, the first glyph.
            if (!t.glyphs.empty()) glyph_ = t.glyphs[(age() / static_cast<uint32_t>(a)) % t.glyphs.size()];
            return;
        case ASCII_L_ANIM: {
            const int count = engine_->owner().getArtLayerCount();
            if (count > 0)
                layerGlyph(static_cast<int>((age() / static_cast<uint32_t>(a)) % count) + 1, origin_);
            return;
        }
        case ASCII_A_RAND:
        case ASCII_A_ASCII:
        case ASCII_A_ANUM:
        case ASCII_A_SYM:
        case ASCII_L_ARAND:
            animClock_ += frameStep;
            if (animClock_ < a) return;
            // The remainder is kept, but a long frame still draws once: 130 at an interval of 50
            // leaves 30.
            animClock_ %= a;
            if (const int drawn = drawRandomGlyph(kind, kGlyphKinds.random, t.glyphs); drawn >= 0)
                glyph_ = drawn;
            else if (const int count = engine_->owner().getArtLayerCount(); count > 0)
                layerGlyph(randomGen.randInt(1.0f, static_cast<float>(count)), origin_);
            return;
        default:
            logError("Unrecognized particleAsciiType: " + std::to_string(kind), "Particle::update()");
            return;
    }
}

void Particle::die(const Pos2D& cell) {
    const ParticleData& t = *template_;
    if (!t.children.empty()) {
        spawnCheck(SPAWN_DEATH, cell);
        // If a child's start ended this particle, its death is already noted; going on would note
        // it twice.
        if (!isAlive()) return;
    }
    if (!t.sounds.empty() && !noAudio) {
        // Set before the sounds run, so that a kill from within them does not play them again.
        deathSoundsRun_ = true;
        soundEvent(t.sounds, SOUND_EVENT_DEATH, true);
    }
    if (!t.triggers.empty()) triggerCheck(TRIGGER_DEATH);
    bornAt_ = 0;
    engine_->noteDeath();
}

// Ends the particle without death children or triggers; death sounds run only for a template
// marked hasStoppingDeathSound, and only if they have not run yet.
void Particle::kill() {
    if (!isAlive()) return;
    const ParticleData& t = *template_;
    if (t.hasStoppingDeathSound && !t.sounds.empty() && !noAudio && !deathSoundsRun_) {
        deathSoundsRun_ = true;
        soundEvent(t.sounds, SOUND_EVENT_DEATH, true);
    }
    bornAt_ = 0;
    engine_->noteDeath();
}

// A trigger's clock means two things: for a time of 0 or more it is 0 until the trigger has fired
// its one time, for a negative time it is the age up to which firings are made.
void Particle::triggerCheck(int event) {
    const ParticleData& t = *template_;
    for (size_t i = 0; i < t.triggers.size() && isAlive(); ++i) {
        const TriggerData& trigger = t.triggers[i];
        if (trigger.event != event) continue;
        int& clock = triggerClocks_[i];
        switch (event) {
            case TRIGGER_BIRTH:
            case TRIGGER_DEATH:
                engine_->owner().trigger(trigger.name);
                break;
            case TRIGGER_TIME: {
                const int64_t now = age();
                if (trigger.time >= 0) {
                    if (clock == 0 && trigger.time <= now) {
                        clock += 1;
                        engine_->owner().trigger(trigger.name);
                    }
                    break;
                }
                const int64_t period = -static_cast<int64_t>(trigger.time);
                // Missed periods are made up: with time -200 at age 650 and the clock at 0 it
                // fires three times and the clock ends at 600. At exactly 200 it still waits, as
                // the test is strict.
                while (now - clock > period && isAlive()) {
                    clock += static_cast<int>(period);
                    engine_->owner().trigger(trigger.name);
                }
                break;
            }
            default:
                logError("Unrecognized triggerEventType: " + std::to_string(event),
                         "Particle::triggerCheck()");
                return;
        }
    }
}

float Particle::calculateModFactor(const ColorEffect& e) {
    return modFactor(e, engine_->noise(), position_);
}

XColor Particle::applyColor(const XColor& base, const ColorEffect& e, const XColor& effect) {
    if (!isLayerColor(e.type)) return blend(base, e, effect, engine_->noise(), position_);
    // Fore or back colour of a layer, at the particle or at its target.
    const int kind = (e.type - COLOR_L1_FGD) / 4;
    // Types come in blocks of 4 layers: fore and back at the particle, then fore and back at the
    // target. An offset of 9 is block 2 and layer 2, the fore colour at the target.
    const int layer = (e.type - COLOR_L1_FGD) % 4 + 1;
    const XCell* c = layerCell(layer, kind < 2 ? position_ : target_);
    if (!c) return base;
    return kind % 2 == 0 ? c->fore : c->back;
}

void Particle::render() {
    if (!isAlive() || moveClock_ < 0.0f) return;
    draw(position_, subSteps_);
    drawnHere_ = true;
}

// A particle can cross cells between two renders. When the owner keeps drawn cells, a cell left
// undrawn is laid down here as fully crossed, so the trail has no gaps.
void Particle::leaveCell(const Pos2D& cell) {
    if (!drawnHere_ && engine_->owner().keepsCells()) {
        // The colour blends read the cell they are laid on (noise, art layers).
        const Pos2D now = position_;
        position_ = cell;
        draw(cell, kSubcellsPerCell);
        position_ = now;
    }
    drawnHere_ = false;
}

void Particle::draw(const Pos2D& cell, int subSteps) {
    const Pos2D at(cell, engine_->getOffset());
    // A console that shrank keeps its particles until they move on; they are not drawn.
    layParticleOnCell(*this, *template_, engine_->owner().particleCanvas(), at.x, at.y, subSteps);
}

void Particle::spawnCheck(int event, const Pos2D& cell) {
    if (!engine_->isInBounds(cell)) return;
    spawnLines(template_->children, event, true, engine_->noise(), position_,
               [this, &cell](const ChildSpawn& line) { return spawnParticle(line, cell); });
}

bool Particle::glyphShown(const Pos2D& cell) const {
    const Pos2D at(cell, engine_->getOffset());
    const XConsole& canvas = engine_->owner().particleCanvas();
    return canvas.isInside(at.x, at.y) && canvas.getGlyph(at.x, at.y) != 32;
}

// True means the spawn counts, even where no child starts: a target equal to the start, or
// COUNT_ONLY. False means it was refused, for want of a start, a glyph or an aim.
bool Particle::spawnParticle(const ChildSpawn& line, const Pos2D& cell) {
    Owner& owner = engine_->owner();
    if (line.location != 0 && line.location <= kConsoleLocSetLast) {
        owner.spawnParticle(line.child, line.location, 0, line.pos1, line.pos2);
        return true;
    }
    const auto inside = [this](const Pos2D& p) { return engine_->isInBounds(p); };
    Pos2D start;
    if (line.location != 0)
        start = owner.getConsoleLoc(line.location);
    else if (!placeChildStart(line, cell, inside, start))
        return false;
    if (line.needsGlyph && !glyphShown(start)) return false;

    Pos2D target, targetSub;
    ChildAim aim = ChildAim::TARGET;
    if (line.target != 0) {
        target = owner.getConsoleLoc(line.target);
        target.offset(line.dir1, line.dir2);
        targetSub = cellCentreSubPos;
        if (target == start) return true;
    } else {
        // A particle that does not move passes a zero delta, since its stepper_ was not set up for
        // this life.
        const ChildAimSource<Pos2D> source{origin_,      originSub_,
                                           target_,      targetSub_,
                                           subPosition_, moves_ ? stepper_.getDelta() : Pos2D(0, 0)};
        aim = placeChildTarget(
            line, start, source, inside, [] { return 0; }, target, targetSub);
        if (aim == ChildAim::COUNT_ONLY) return true;
        if (aim == ChildAim::REFUSE) return false;
    }
    const Pos2D sub = subPosition_;
    // With passSubcell the child takes over the sub-step count; otherwise it starts as if its cell
    // were fully crossed.
    const int steps = line.passSubcell ? subSteps_ : kSubcellsPerCell;
    const bool aimed = aim == ChildAim::TARGET;
    engine_->getParticle()->initialize(engine_, line.child, start, sub, aimed ? &target : nullptr,
                                       aimed ? &targetSub : nullptr, steps);
    return true;
}

}  // namespace Particle2D
