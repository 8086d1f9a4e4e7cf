#pragma once
// The mechanics every particle runs whichever its family: the effect and spawn factor curves,
// the colour blends, the moving interval, its life and clock, the child lines of an event, the
// sound commands of an event, the glyph sets and rotatePoint. The interface's 2-D particles and
// the battlefield's 3-D particles both derive from ParticleCore and add only what is theirs
// (where a child starts, art layers, item colours, blasts).

#include <cstdint>
#include <string>
#include <vector>

#include "effects/particle_common.h"
#include "engine/color.h"
#include "toolkit/game_time.h"
#include "toolkit/points.h"

class AnimatedNoise;

/// Sub-cells per cell on each axis; a cell of movement is this many sub-cell steps.
inline constexpr int kSubcellsPerCell = 9;
/// A drawn life of this many ms or fewer would end before the particle was seen; it is raised to
/// kShortestParticleLife with one warning per template.
inline constexpr int kParticleLifeFloor = 14;
inline constexpr int kShortestParticleLife = 15;
/// The moving interval of the changing move rates never drops below this (ms per cell).
inline constexpr float kShortestMoveInterval = 15.0f;
/// Child spawns nested deeper than this are cut off, with one error for the whole chain.
inline constexpr int kMaxSpawnDepth = 32;
/// Tries of the random start and direction kinds, and the radius and factor of the far ones.
inline constexpr int kRandomPlaceTries = 25;
inline constexpr int kFarTargetRadius = 100;
inline constexpr int kRelativeTargetFactor = 5;

/// The random glyph kinds draw from these: 62 letters and digits, 32 symbols, all 94.
extern const std::string glyphsAlphanumeric;
extern const std::string glyphsSymbols;
extern const std::string glyphsPrintable;
/// A random character of a set.
int randomGlyphOf(const std::string& set);
/// The index into an eight-glyph "DIRECT" list (up, then clockwise) of a compass bearing.
int directionGlyphIndex(float bearing);
/// How the particles' messages name a template: Particle "TAG".
std::string quotedParticle(const ParticleRecordBase& t);
/// The glyph at an index of a list; a blank (32) past its end.
inline int glyphAt(const std::vector<int>& glyphs, size_t i) {
    return i < glyphs.size() ? glyphs[i] : 32;
}
/// A glyph of the list at random; a blank for an empty list.
int randomListGlyph(const std::vector<int>& glyphs);

/// A glyph drawn for a random kind of the table; -1 (nothing drawn) for any other kind.
int drawRandomGlyph(int kind, const RandomGlyphKinds& kinds, const std::vector<int>& list);

class XConsole;
/// Lays a particle onto a cell of a console (nothing outside it): its glyph unless its kind
/// shows none, then its fore and back colours through the family's `applyColor`, each shift at
/// the part of the cell `subSteps` says it has crossed (the fore colour whole when the record
/// says so).
template <class Particle>
void layParticleOnCell(Particle& p, const ParticleRecordBase& t, XConsole& canvas, int x, int y,
                       int subSteps);

/// The effect factor of a colour effect's curve at an age (ms) in a life (ms); `noise` is the
/// engine's noise at the particle. An unknown curve logs an ERROR and gives 1.0.
float effectCurve(int rate, float base, float value, float age, float life, float noise);
/// The interval (ms) of a "TIME" child line: the same curves, the rising sines going from the
/// base to the value rather than to 1.0.
float spawnCurve(int rate, float base, float value, float age, float life, float noise);
/// Whether a colour blend reads its effect's factor.
bool blendUsesFactor(int type);
/// One of the blends both families have ("NONE" to "OVERLAY"); any other logs an ERROR and
/// gives the base colour.
XColor blendColor(int type, const XColor& base, const XColor& effect, float factor);

/// The point turned about the centre by the angle (degrees, clockwise on the screen, whose y
/// grows downwards), each coordinate truncated.
Pos2D rotatePoint(const Pos2D& centre, const Pos2D& point, float degrees);

/// The counters a particle keeps per child line of its template.
struct ChildSpawnState {
    int time = 0;   ///< ms accumulated for a "TIME" line
    int count = 0;  ///< children counted so far
};

/// One nested child spawn. Spawns nest through births (a child's birth spawns its children)
/// and through console locations; past kMaxSpawnDepth the whole chain is cut off, with one
/// ERROR, until the outermost spawn has returned.
class SpawnNesting {
public:
    SpawnNesting();
    ~SpawnNesting();
    SpawnNesting(const SpawnNesting&) = delete;
    SpawnNesting& operator=(const SpawnNesting&) = delete;

    bool allowed() const { return allowed_; }
    /// True from the refused spawn until the chain has unwound.
    static bool chainCut();

private:
    bool allowed_ = true;
};

/// What every particle keeps and does whichever its family.
class ParticleCore {
public:
    bool isAlive() const { return bornAt_ != 0; }
    uint32_t bornAt() const { return bornAt_; }
    uint32_t diesAt() const { return diesAt_; }
    int glyph() const { return glyph_; }
    int subSteps() const { return subSteps_; }
    float moveInterval() const { return moveInterval_; }

protected:
    /// Milliseconds since birth and the whole life (huge for an endless one), unsigned.
    uint32_t age() const { return static_cast<uint32_t>(gameTime) - bornAt_; }
    uint32_t lifeSpan() const { return diesAt_ - bornAt_; }
    /// A timed life whose end has come.
    bool lifeIsOver() const { return diesAt_ != 0 && age() >= lifeSpan(); }

    /// Starts the clock now: bornAt = gameTime, fresh counters for the template's lines.
    void startClock(size_t childLines, size_t soundCommands);
    /// The end of a drawn life of `ms` milliseconds. A life of kParticleLifeFloor or less is
    /// raised to kShortestParticleLife (one WARNING per template) unless `exempt` (a particle
    /// that stands on its target ends there anyway).
    void setLife(int64_t ms, bool exempt, ParticleRecordBase& record);

    /// The interval of the changing move rates for this step.
    void stepMoveInterval(const ParticleRecordBase& record);

    /// The move start of a particle born with a target (drawMoveStart): the interval and the
    /// clock set and `moves` told. False after a FATAL entry at `place` when the record moves
    /// but no target sub-cell was given.
    bool startMoving(const ParticleRecordBase& record, bool hasTargetSub, bool& moves, const char* place);
    /// The life kinds both families have: endless, a drawn constant, the drawn life times the
    /// move interval, or the cells to the target (`targetCells` along the longest axis, -1
    /// without target data) times the move interval. Any other kind is an ERROR at `place`
    /// and leaves the life endless. False after a FATAL entry (a life from the target without
    /// target data).
    bool startLife(ParticleRecordBase& record, const LifeKinds& lives, bool onTarget, int targetCells,
                   const char* place);

    float modFactor(const ColorEffect& e, AnimatedNoise& noise, const Pos2D& at) const;
    float spawnFactor(const ChildSpawnBase& line, AnimatedNoise& noise, const Pos2D& at) const;
    /// A blend both families have, with its factor read only when the blend uses it.
    XColor blend(const XColor& base, const ColorEffect& e, const XColor& effect, AnimatedNoise& noise,
                 const Pos2D& at) const;

    /// Runs the sound commands of an event; `valueIsLoops`: the play commands loop as their
    /// value says (the interface's particles), else they play once. Callers test noAudio.
    void soundEvent(const std::vector<SoundCommand>& sounds, int event, bool valueIsLoops);

    /// Runs the child lines of an event: `spawnOne(line)` makes one child and says whether it
    /// counts. `wholeInterval`: a "TIME" line's interval is truncated and subtracted whole (the
    /// interface), else the remainder is truncated after subtracting the exact interval. An
    /// interval below 1 ms spawns nothing that step. Stops as soon as this particle is killed
    /// (a trigger handler may kill it) or the spawn chain is cut.
    template <class Line, class SpawnOne>
    void spawnLines(const std::vector<Line>& lines, int event, bool wholeInterval, AnimatedNoise& noise,
                    const Pos2D& noiseAt, SpawnOne&& spawnOne);

    uint32_t bornAt_ = 0;  ///< 0: dead
    uint32_t diesAt_ = 0;  ///< 0: endless
    float moveInterval_ = 0.0f;
    float moveClock_ = 0.0f;
    int subSteps_ = kSubcellsPerCell;
    int glyph_ = 32;
    int animClock_ = 0;
    std::vector<ChildSpawnState> childStates_;
    std::vector<char> soundDone_;
    /// Set once the "DEATH" sounds have run, so a kill during the death events does not run
    /// them twice.
    bool deathSoundsRun_ = false;

private:
    /// One batch of a line; false when the particle died or the chain was cut meanwhile.
    template <class Line, class SpawnOne>
    bool spawnBatch(const Line& line, ChildSpawnState& state, SpawnOne& spawnOne);
    void unknownSpawnEvent(int event) const;
};

/// A particle of a family whose points are `Pos`: where it stands, where it started and where it
/// aims.
template <class Pos>
class PlacedParticle : public ParticleCore {
protected:
    /// Stands at `cell` (at `sub` within it), where it starts, with a still move clock. Without a
    /// target it aims at its own cell: a pooled particle must not keep the target of its former
    /// life, which "TARGET" and "T_OFF_R" children would read.
    void place(const Pos& cell, const Pos& sub, const Pos* target, const Pos* targetSub) {
        position_ = origin_ = cell;
        subPosition_ = originSub_ = sub;
        moveClock_ = 0.0f;
        moveInterval_ = 0.0f;
        moves_ = false;
        hasTarget_ = target != nullptr;
        target_ = target ? *target : cell;
        targetSub_ = targetSub ? *targetSub : sub;
    }

    Pos position_, subPosition_;
    Pos origin_, originSub_;
    Pos target_, targetSub_;
    bool hasTarget_ = false;
    /// Set when the line was laid out: only such a particle moves or reads its line.
    bool moves_ = false;
};

#include "effects/particle_mechanics_impl.h"
