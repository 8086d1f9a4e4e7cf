#pragma once
// The pool both particle engines keep: the live particles in order of activation and the dead
// ones waiting to be handed out again, never freed while the engine lives. While particle code
// runs (a Busy hold) deaths and releases only mark; the live list is compacted once, keeping
// its order, when the outermost hold ends.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/log.h"

template <class Particle>
class ParticlePool {
public:
    bool hasParticles() const { return !active_.empty(); }
    size_t activeCount() const { return active_.size(); }
    /// The i-th live particle, oldest first.
    Particle* activeAt(size_t i) const { return active_[i].get(); }
    size_t freeCount() const { return free_.size(); }

    /// Held while particle code runs (the update walk, a birth): kills and releases meanwhile
    /// only mark their particles, so a handler may spawn or kill without breaking the walk.
    class Busy {
    public:
        explicit Busy(ParticlePool& pool) : pool_(pool) { ++pool_.busy_; }
        ~Busy() {
            if (--pool_.busy_ == 0 && pool_.pendingCompact_) pool_.compact();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        ParticlePool& pool_;
    };

protected:
    ParticlePool() = default;
    ~ParticlePool() = default;
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    /// Builds `count` particles into the pool ahead of need.
    void fillPool(size_t count) {
        free_.reserve(count);
        for (size_t i = 0; i < count; ++i) free_.push_back(std::make_unique<Particle>());
    }
    /// A pooled particle (a new one when the pool is empty), appended to the live list; a notice
    /// when the live list reaches `notice`.
    Particle* takeParticle(size_t notice) {
        if (free_.empty()) {
            active_.push_back(std::make_unique<Particle>());
        } else {
            active_.push_back(std::move(free_.back()));
            free_.pop_back();
        }
        if (active_.size() == notice)
            logNotice("Active Particle count reached " + std::to_string(notice), "Engine::getParticle()");
        return active_.back().get();
    }
    /// Kills every live particle, oldest first, under one hold.
    void killEach() {
        Busy busy(*this);
        for (size_t i = 0; i < active_.size(); ++i) active_[i]->kill();
    }
    /// Every live particle back to the pool without killing it (only marked while held).
    void releaseEach() {
        if (busy_ > 0) {
            for (auto& p : active_) p->release();
            pendingCompact_ = true;
            return;
        }
        for (auto& p : active_) free_.push_back(std::move(p));
        active_.clear();
        pendingCompact_ = false;
    }
    /// Moves the dead particles of the live list, in order, to the pool.
    void compact() {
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

    std::vector<std::unique_ptr<Particle>> active_;
    std::vector<std::unique_ptr<Particle>> free_;
    int busy_ = 0;
    bool pendingCompact_ = false;
};
