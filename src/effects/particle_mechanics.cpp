/*
 * Computes what a particle does over its life: which glyph it draws, how its colours and spawn
 * intervals follow a curve, how long it lives, how fast it steps and when its sounds run. The
 * family's keyword numbers come in as LifeKinds and RandomGlyphKinds, so nothing here depends on
 * one family's enumerations. A birth has a fixed order: startClock resets the state, startMoving
 * draws the step interval, and startLife multiplies distances by that interval to get a life.
 * After that, modFactor and spawnFactor feed age and life into one shared curve function.
 * SpawnNesting guards share a file-wide depth count that ends runaway chains of children.
 */
#include "effects/particle_mechanics.h"

#include <algorithm>
#include <cmath>

#include "effects/sound_commands.h"
#include "toolkit/log.h"
#include "toolkit/noise.h"
#include "toolkit/random.h"

const std::string glyphsAlphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string glyphsSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Built from the two strings above, so it must stay below them: strings in one file are
// initialised in the order they are defined.
const std::string glyphsPrintable = glyphsAlphanumeric + glyphsSymbols;

namespace {

constexpr float kPi = 3.14159265f;

// Shared by all living SpawnNesting guards: how many are open, and whether the current chain has
// been cut.
int spawnDepth = 0;
bool spawnCut = false;

/// The curves both tables share; `top` is where the rising sines end (1.0 for colours, the
/// value for spawn intervals). False for a rate outside the table.
bool curve(int rate, float b, float v, float t, float life, float noise, float top, float& out) {
    // The part of its period an oscillation has run at age t; a period whose whole part is 0
    // has none, and the curve keeps its base.
    float w = 0.0f;
    // The remainder uses the whole part of the period, the division the full value. A period of
    // 1000 at age 2500 gives 500 / 1000 = 0.5. The zero test also prevents an integer remainder by
    // 0 for periods such as 0.5.
    const auto wave = [&w, t](float v) {
        const int64_t period = static_cast<int64_t>(v);
        if (period == 0) return false;
        w = static_cast<float>(static_cast<int64_t>(t) % period) / v;
        return true;
    };
    switch (rate) {
        case RATE_CONST:
            out = b;
            return true;
        case RATE_LINEAR:
            // Capped at 1: base 0.2 with value 0.001 gets there at age 800 and stays.
            out = std::min(1.0f, b + t * v);
            return true;
        case RATE_OSC:
            out = wave(v) ? b * std::sin(kPi * w) : b;
            return true;
        case RATE_OSC_HALF:
            // The sine is negative in the second half of the period, so the result rests at 0
            // there.
            out = wave(v) ? b * std::max(0.0f, std::sin(2.0f * kPi * w)) : b;
            return true;
        case RATE_OSC_50:
            // Swings between half the base and the base, once every half period. With value 1000,
            // age 250 gives w = 0.5 and the full base, and age 500 is back at half.
            out = wave(v / 2.0f) ? b / 2.0f + (b / 2.0f) * std::sin(kPi * w) : b;
            return true;
        case RATE_NOISE:
            // Noise 0 gives the base, noise 1 the value.
            out = b + noise * (v - b);
            return true;
        case RATE_AGE_UP:
            // This curve and those down to SINE_BACKSLASH divide by life, so they need a finite
            // one above 0; rateNeedsLife covers the same range and must be kept in step.
            out = b * t / life;
            return true;
        case RATE_AGE_DOWN:
            out = b - b * t / life;
            return true;
        case RATE_SINE_UP:
            out = b * std::sin(t / life * kPi / 2.0f);
            return true;
        case RATE_SINE_SLASH:
            out = b + (top - b) * std::sin(t / life * kPi / 2.0f);
            return true;
        case RATE_SINE_LT:
            out = b * std::sin(t / life * kPi);
            return true;
        case RATE_SINE_GT:
            out = b + (top - b) * std::sin(t / life * kPi);
            return true;
        case RATE_SINE_DOWN:
            out = b - b * std::sin(t / life * kPi / 2.0f);
            return true;
        case RATE_SINE_BACKSLASH:
            // Runs backwards, from top at birth to the base at death.
            out = b + (top - b) * std::sin((1.0f - t / life) * kPi / 2.0f);
            return true;
        default:
            return false;
    }
}

}  // namespace

// The set must not be empty, because size() - 1 would wrap to a huge bound. The unsigned char cast
// keeps codes above 127 from turning negative.
int randomGlyphOf(const std::string& set) {
    return static_cast<unsigned char>(
        set[static_cast<size_t>(randomGen.randInt(0.0f, static_cast<float>(set.size() - 1)))]);
}

// Splits the circle into eight sectors of 45 degrees centred on 0, 45, 90 and so on: bearing 90
// gives (4 + 1) / 2 = 2.5, so index 2. From 337.5 on the formula would give 8, past the eight
// glyphs of a "DIRECT" list, so that half sector is sent back to 0.
int directionGlyphIndex(float bearing) {
    if (bearing >= 337.5f) return 0;
    return static_cast<int>(std::floor((bearing / 22.5f + 1.0f) / 2.0f));
}

std::string quotedParticle(const ParticleRecordBase& t) {
    return "Particle \"" + t.tag + "\"";
}

// An empty list gives a space (32) instead of indexing into nothing.
int randomListGlyph(const std::vector<int>& glyphs) {
    if (glyphs.empty()) return 32;
    return glyphs[static_cast<size_t>(randomGen.randInt(0.0f, static_cast<float>(glyphs.size() - 1)))];
}

// Both the drawn-once and the animated kind of a set draw alike; when to draw again is up to the
// caller. -1 means the kind is none of the random ones.
int drawRandomGlyph(int kind, const RandomGlyphKinds& kinds, const std::vector<int>& list) {
    if (kind == kinds.list || kind == kinds.listAnimated) return randomListGlyph(list);
    if (kind == kinds.printable || kind == kinds.printableAnimated) return randomGlyphOf(glyphsPrintable);
    if (kind == kinds.alphanumeric || kind == kinds.alphanumericAnimated)
        return randomGlyphOf(glyphsAlphanumeric);
    if (kind == kinds.symbols || kind == kinds.symbolsAnimated) return randomGlyphOf(glyphsSymbols);
    return -1;
}

// Rising sines end at 1 here. A rate without a curve, RATE_DAMAGE among them, is logged and counts
// as factor 1.
float effectCurve(int rate, float base, float value, float age, float life, float noise) {
    float out = 1.0f;
    if (!curve(rate, base, value, age, life, noise, 1.0f, out)) {
        logError("colorEffectRateType not implemented (" + std::to_string(rate) + ")",
                 "Particle::calculateModFactor()");
        return 1.0f;
    }
    return out;
}

// Differs from effectCurve in where the sines lead: base 100 and value 500 on SINE_SLASH climb
// from 100 to 500 over the life, not towards 1.
float spawnCurve(int rate, float base, float value, float age, float life, float noise) {
    float out = 1.0f;
    if (!curve(rate, base, value, age, life, noise, value, out)) {
        logError("spawnEffectRate not implemented (" + std::to_string(rate) + ")",
                 "Particle::calculateSpawnFactor()");
        return 1.0f;
    }
    return out;
}

// Must name exactly the types whose case in blendColor reads `f`; ParticleCore::blend passes 0 for
// the others without working out a factor.
bool blendUsesFactor(int type) {
    return type == COLOR_SCALE || type == COLOR_LERP || type == COLOR_ADD_ALPHA;
}

XColor blendColor(int type, const XColor& base, const XColor& c, float f) {
    switch (type) {
        case COLOR_NONE:
            return base;
        case COLOR_SET:
            return c;
        case COLOR_ADD:
            return base + c;
        case COLOR_SUB:
            return base - c;
        case COLOR_MULT:
            return base * c;
        case COLOR_SCALE:
            return base * f;
        case COLOR_LERP:
            return colorLerp(base, c, f);
        case COLOR_ADD_ALPHA:
            return colorAddScaled(base, c, f);
        case COLOR_SCREEN:
            return colorScreen(base, c);
        case COLOR_C_DODGE:
            return colorDodge(base, c);
        case COLOR_C_BURN:
            return colorBurn(base, c);
        case COLOR_BURN:
            return colorLinearBurn(base, c);
        case COLOR_OVERLAY:
            return colorOverlay(base, c);
        // The art layer colours, COLOR_ITEM and COLOR_INHERIT have no case above, so they also end
        // here and leave the base unchanged.
        default:
            logError("colorEffectType not implemented (" + std::to_string(type) + ")",
                     "Particle::applyColor()");
            return base;
    }
}

// Turns p about c. The casts cut the fraction instead of rounding: c (10,10), p (13,10) and 30
// degrees give 12.6 and 11.5, so (12,11).
Pos2D rotatePoint(const Pos2D& c, const Pos2D& p, float degrees) {
    const float r = degrees * kPi / 180.0f;
    const float dx = static_cast<float>(p.x - c.x), dy = static_cast<float>(p.y - c.y);
    const float cosR = std::cos(r), sinR = std::sin(r);
    return Pos2D(static_cast<int>(static_cast<float>(c.x) + cosR * dx - sinR * dy),
                 static_cast<int>(static_cast<float>(c.y) + sinR * dx + cosR * dy));
}

// The depth is raised even for a refused spawn, because the destructor lowers it regardless. Once
// the limit is passed the cut holds for the whole chain, so siblings at lower depths are refused
// too and the error is logged once per chain.
SpawnNesting::SpawnNesting() {
    ++spawnDepth;
    if (spawnCut) {
        allowed_ = false;
    } else if (spawnDepth > kMaxSpawnDepth) {
        spawnCut = true;
        allowed_ = false;
        logError("Child particles nested " + std::to_string(kMaxSpawnDepth) + " deep, spawning stopped",
                 "Particle::spawnParticle()");
    }
}

SpawnNesting::~SpawnNesting() {
    // Only the outermost guard lifts the cut, so the next chain starts afresh.
    if (--spawnDepth == 0) spawnCut = false;
}

bool SpawnNesting::chainCut() {
    return spawnCut;
}

// Must run before setLife, which adds to bornAt_. `soundCommands` has to be the size of the list
// later given to soundEvent, which indexes soundDone_ by position in that list.
void ParticleCore::startClock(size_t childLines, size_t soundCommands) {
    bornAt_ = static_cast<uint32_t>(gameTime);
    diesAt_ = 0;
    animClock_ = 0;
    childStates_.assign(childLines, ChildSpawnState{});
    soundDone_.assign(soundCommands, 0);
    deathSoundsRun_ = false;
}

// A life at or below the floor is raised unless `exempt`. The warning flag sits on the record, so
// later particles of the same template are raised silently.
void ParticleCore::setLife(int64_t ms, bool exempt, ParticleRecordBase& record) {
    if (ms <= kParticleLifeFloor && !exempt) {
        if (!record.shortLifeWarned) {
            record.shortLifeWarned = true;
            logWarning("Particle \"" + record.tag + "\" life time is <= update interval (" +
                           std::to_string(kParticleLifeFloor) + "), raised to " +
                           std::to_string(kShortestParticleLife),
                       "Particle::initialize()");
        }
        ms = kShortestParticleLife;
    }
    diesAt_ = bornAt_ + static_cast<uint32_t>(ms);
}

// Linear and sine rates work the interval out afresh from the age: base 50, factor 0.01 and age
// 1000 give 60. L_RAND adds to the current interval, so its drift depends on how often this is
// called. The sine runs from base to factor and needs a finite life.
void ParticleCore::stepMoveInterval(const ParticleRecordBase& record) {
    const float b = static_cast<float>(record.moveBase), f = record.moveFactor;
    switch (record.moveRate) {
        case MOVE_STATIC:
        case MOVE_CONST:
            return;
        case MOVE_LINEAR:
            moveInterval_ = b + static_cast<float>(age()) * f;
            break;
        case MOVE_L_RAND:
            moveInterval_ += randomGen.randFloat(0.0f, f);
            break;
        case MOVE_SINE:
            moveInterval_ = b + (f - b) * std::sin(static_cast<float>(age()) /
                                                   static_cast<float>(lifeSpan()) * kPi / 2.0f);
            break;
        default:
            logError("Unrecognized moveRateType: " + std::to_string(record.moveRate), "Particle::update()");
            return;
    }
    // A negative factor can pull the interval to 0 or below, where a moving particle would never
    // settle.
    moveInterval_ = std::max(moveInterval_, kShortestMoveInterval);
}

// Call before startLife, which reads the interval set here. False means the particle should move
// but has no target data; `moves`, interval and clock are filled in even then.
bool ParticleCore::startMoving(const ParticleRecordBase& record, bool hasTargetSub, bool& moves,
                               const char* place) {
    const MoveStart start = drawMoveStart(record, place);
    moves = start.moves;
    moveInterval_ = start.interval;
    moveClock_ = start.clock;
    if (moves && !hasTargetSub) {
        logFatal(quotedParticle(record) + " is mobile but has no target data", place);
        return false;
    }
    return true;
}

// Needs startClock and startMoving to have run. `onTarget` exempts the life from setLife's
// minimum; an endless life leaves diesAt_ at the 0 set by startClock.
bool ParticleCore::startLife(ParticleRecordBase& record, const LifeKinds& lives, bool onTarget,
                             int targetCells, const char* place) {
    const int kind = record.lifeType;
    // The spread goes both ways: base 500 with random 100 draws around 500, between 400 and 600.
    const auto drawnLife = [&record] {
        return record.lifeBase + (record.lifeRandom != 0
                                      ? randomGen.randInt(static_cast<float>(-record.lifeRandom),
                                                          static_cast<float>(record.lifeRandom))
                                      : 0);
    };
    if (kind == lives.endless) return true;
    if (kind == lives.constant) {
        setLife(drawnLife(), onTarget, record);
    } else if (kind == lives.fromOrigin) {
        // The drawn number counts cells here, and the interval is milliseconds per cell: 10 cells
        // at 30 give 300 ms.
        setLife(static_cast<int64_t>(static_cast<float>(drawnLife()) * moveInterval_), onTarget, record);
    } else if (kind == lives.fromTarget) {
        // A negative count stands for no target data; 0 is a valid distance.
        if (targetCells < 0) {
            logFatal(quotedParticle(record) + " has life based on target distance but has no target data",
                     place);
            return false;
        }
        setLife(static_cast<int64_t>(static_cast<float>(targetCells) * moveInterval_), onTarget, record);
    } else {
        logError("Unrecognized particleLifeType: " + std::to_string(kind), place);
    }
    return true;
}

// Noise is sampled only for the rate that reads it; the other curves ignore the 0.
float ParticleCore::modFactor(const ColorEffect& e, AnimatedNoise& noise, const Pos2D& at) const {
    const float n = e.rate == RATE_NOISE ? noise.sample(at) : 0.0f;
    return effectCurve(e.rate, e.base, e.value, static_cast<float>(age()), static_cast<float>(lifeSpan()), n);
}

float ParticleCore::spawnFactor(const ChildSpawnBase& s, AnimatedNoise& noise, const Pos2D& at) const {
    const float n = s.rate == RATE_NOISE ? noise.sample(at) : 0.0f;
    return spawnCurve(s.rate, s.base, s.value, static_cast<float>(age()), static_cast<float>(lifeSpan()), n);
}

// The colour laid on is `effect`; e.color is not read, so the caller can pass a colour resolved
// elsewhere.
XColor ParticleCore::blend(const XColor& base, const ColorEffect& e, const XColor& effect,
                           AnimatedNoise& noise, const Pos2D& at) const {
    return blendColor(e.type, base, effect, blendUsesFactor(e.type) ? modFactor(e, noise, at) : 0.0f);
}

// Runs the commands of one event in list order. When `valueIsLoops` is false, the command's value
// is withheld and 0 is passed.
void ParticleCore::soundEvent(const std::vector<SoundCommand>& sounds, int event, bool valueIsLoops) {
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundCommand& c = sounds[i];
        if (c.event != event) continue;
        switch (event) {
            case SOUND_EVENT_BIRTH:
            case SOUND_EVENT_DEATH:
            case SOUND_EVENT_WP:
                runSoundCommand(c, valueIsLoops ? c.value : 0);
                break;
            case SOUND_EVENT_DELAY:
                // The delay event has to be raised repeatedly: each command waits for its age,
                // then runs once. This break leaves only the switch, so later commands are still
                // checked.
                if (soundDone_[i] || static_cast<float>(age()) < c.delay) break;
                soundDone_[i] = 1;
                runSoundCommand(c, valueIsLoops ? c.value : 0);
                break;
            default:
                logError("Unrecognized soundEventType: " + std::to_string(event), "Particle::soundCheck()");
                return;
        }
    }
}

void ParticleCore::unknownSpawnEvent(int event) const {
    logError("Unrecognized spawnEventType: " + std::to_string(event), "Particle::spawnCheck()");
}
