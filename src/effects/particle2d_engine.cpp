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

Engine::Busy::~Busy() {
    if (--engine_.busy_ == 0 && engine_.pendingCompact_) engine_.compact();
}

Particle* Engine::getParticle() {
    if (free_.empty()) {
        active_.push_back(std::make_unique<Particle>());
    } else {
        active_.push_back(std::move(free_.back()));
        free_.pop_back();
    }
    if (active_.size() == kActiveNotice)
        logNotice("Active Particle count reached " + std::to_string(kActiveNotice), "Engine::getParticle()");
    return active_.back().get();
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
    {
        Busy busy(*this);
        for (size_t i = 0; i < active_.size(); ++i) active_[i]->kill();
    }
    releaseAll();
}

void Engine::releaseAll() {
    if (busy_ > 0) {
        for (auto& p : active_) p->release();
        pendingCompact_ = true;
        return;
    }
    for (auto& p : active_) free_.push_back(std::move(p));
    active_.clear();
    pendingCompact_ = false;
}

void Engine::compact() {
    pendingCompact_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        if (active_[i]->isAlive())
            active_[kept++] = std::move(active_[i]);
        else
            free_.push_back(std::move(active_[i]));
    }
    active_.resize(kept);
}

}  // namespace Particle2D
