/*
 * Steps, draws and kills the 2-D particles of one console. The walks go from the newest particle
 * to the oldest, and a dead one keeps its place until a later compaction, so that events may spawn
 * or kill during a walk without upsetting the indices.
 */
#include "effects/particle2d_engine.h"

#include <algorithm>

#include "effects/particle2d.h"
#include "toolkit/log.h"

namespace Particle2D {

namespace {

constexpr size_t kActiveNotice = 10000;

}  // namespace

Engine::Engine(Owner& owner) : owner_(owner), bounds_(owner.particleCanvas().getLastCell()) {
    noise_.init(2, 0.01f, 30);
}

Engine::Engine(Owner& owner, const Pos2D& bounds, const Pos2D& offset)
    : owner_(owner), bounds_(bounds), offset_(offset) {
    noise_.init(2, 0.01f, 30);
}

Engine::~Engine() {
    killAll();
}

Particle* Engine::getParticle() {
    return takeParticle(kActiveNotice);
}

bool Engine::update() {
    if (active_.empty()) return false;
    noise_.advance();
    Busy busy(*this);
    // Children appended meanwhile lie past the first index and wait for the next step; the
    // dead stay in place until the walk is over.
    for (size_t i = active_.size(); i-- > 0;)
        if (active_[i]->update()) pendingCompact_ = true;
    return true;
}

void Engine::render() {
    for (size_t i = active_.size(); i-- > 0;) active_[i]->render();
}

void Engine::killGroup(const std::string& name) {
    // The binary search needs the names sorted by processParticles, which also gave the templates
    // the matching numbers.
    const auto it = std::lower_bound(particleGroupNames.begin(), particleGroupNames.end(), name);
    if (it == particleGroupNames.end() || *it != name) {
        logError("Compendium does not contain group: " + name, "Engine::killGroup()");
        return;
    }
    const int group = static_cast<int>(it - particleGroupNames.begin());
    Busy busy(*this);
    for (size_t i = active_.size(); i-- > 0;) {
        Particle& p = *active_[i];
        if (p.isAlive() && p.getTemplate()->group == group) p.kill();
    }
}

void Engine::killAll() {
    // Killing comes first because a plain release would skip the stopping death sounds.
    killEach();
    releaseEach();
}

void Engine::releaseAll() {
    releaseEach();
}

}  // namespace Particle2D
