/*
 * Draws a particle onto a console cell and runs the child lines of an event. spawnLines picks the
 * lines due for the event and hands each batch to spawnBatch, which calls the family's spawner
 * once per child. Both count in childStates_, indexed like the template's lines, so startClock
 * must have sized it first.
 */
#pragma once
// The child-line loop of ParticleCore, a template over each family's child line and spawner.
// Included by particle_mechanics.h only.

#include "engine/console.h"
#include "toolkit/random.h"

template <class Particle>
void layParticleOnCell(Particle& p, const ParticleRecordBase& t, XConsole& canvas, int x, int y,
                       int subSteps) {
    if (!canvas.isInside(x, y)) return;
    // The glyph kinds of both families number "NONE" 0.
    if (t.asciiType != 0) canvas.setGlyph(x, y, p.glyph());
    // With 9 sub-cells, 3 steps give a third of each scaled colour and 9 give it whole.
    const float s = static_cast<float>(subSteps) / static_cast<float>(kSubcellsPerCell);
    const XColor fore = t.fullFore ? p.applyColor(t.foreBlend.color, t.foreShift, t.foreShift.color)
                                   : p.applyColor(t.foreBlend.color * s, t.foreShift, t.foreShift.color * s);
    canvas.setForeColor(x, y, p.applyColor(canvas.getForeColor(x, y), t.foreBlend, fore));
    const XColor back = p.applyColor(t.backBlend.color * s, t.backShift, t.backShift.color * s);
    canvas.setBackColor(x, y, p.applyColor(canvas.getBackColor(x, y), t.backBlend, back), BLEND_SET);
}

template <class Line, class SpawnOne>
bool ParticleCore::spawnBatch(const Line& line, ChildSpawnState& state, SpawnOne& spawnOne) {
    // A count of -4 draws from 1 to 4; a count of 0 spawns nothing and still returns true.
    const int n = line.count < 0 ? randomGen.randInt(1.0f, static_cast<float>(-line.count)) : line.count;
    for (int i = 0; i < n; ++i) {
        if (line.maximum != 0 && state.count >= line.maximum) break;
        bool counts = false;
        {
            // The inner block closes this nesting level before chainCut is read, so the outermost
            // spawn finds the chain unwound and may go on, while the inner ones stop.
            SpawnNesting nesting;
            if (!nesting.allowed()) return false;
            counts = spawnOne(line);
        }
        if (counts) ++state.count;
        if (!isAlive() || SpawnNesting::chainCut()) return false;
    }
    return true;
}

template <class Line, class SpawnOne>
void ParticleCore::spawnLines(const std::vector<Line>& lines, int event, bool wholeInterval,
                              AnimatedNoise& noise, const Pos2D& noiseAt, SpawnOne&& spawnOne) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        ChildSpawnState& state = childStates_[i];
        if (line.event != event) continue;
        if (line.maximum != 0 && state.count >= line.maximum) continue;
        // One roll covers the whole line. For a SPAWN_TIME line a failed roll also skips adding
        // frameStep, so its clock stands still that step.
        if (line.chance != 0 && !randomGen.percent(line.chance)) continue;
        switch (line.event) {
            case SPAWN_TIME: {
                const float f = spawnFactor(line, noise, noiseAt);
                const float interval = wholeInterval ? static_cast<float>(static_cast<int>(f)) : f;
                // Below a millisecond the line would spawn without end in this one step.
                if (!(interval >= 1.0f)) break;
                state.time += frameStep;
                while (static_cast<float>(state.time) >= interval) {
                    if (line.maximum != 0 && state.count >= line.maximum) break;
                    if (!spawnBatch(line, state, spawnOne)) return;
                    // From 40 ms at an interval of 16.7, the whole form leaves 24 then 8, the
                    // exact form 23 then 6.
                    state.time = wholeInterval ? state.time - static_cast<int>(interval)
                                               : static_cast<int>(static_cast<float>(state.time) - interval);
                }
                break;
            }
            case SPAWN_BIRTH:
            case SPAWN_ENTER:
            case SPAWN_EXIT:
            case SPAWN_DEATH:
            case SPAWN_WP:
            case SPAWN_HIT:
                // SPAWN_DEATH lines need bornAt_ still set while they run, or spawnBatch stops
                // after the first child.
                if (!spawnBatch(line, state, spawnOne)) return;
                break;
            default:
                unknownSpawnEvent(line.event);
                break;
        }
    }
}
