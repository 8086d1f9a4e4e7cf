// The pool both particle engines keep: survivors keep their order through a compaction, the dead
// are handed out again, and kills and releases under a hold only mark until the hold ends.

#include <gtest/gtest.h>

#include <vector>

#include "effects/particle_pool.h"

namespace {

struct Dot {
    int name = 0;
    bool alive = true;
    bool isAlive() const { return alive; }
    void kill() { alive = false; }
    void release() { alive = false; }
};

struct DotPool : ParticlePool<Dot> {
    Dot* take(int name) {
        Dot* d = takeParticle(1000);
        d->name = name;
        d->alive = true;
        return d;
    }
    void kill(size_t i) {
        active_[i]->kill();
        pendingCompact_ = true;
    }
    void killAll() {
        killEach();
        releaseEach();
    }
    void releaseAll() { releaseEach(); }
    std::vector<int> names() const {
        std::vector<int> out;
        for (size_t i = 0; i < activeCount(); ++i) out.push_back(activeAt(i)->name);
        return out;
    }
};

TEST(ParticlePoolTest, DeathsUnderAHoldCompactOnceItEndsKeepingTheSurvivorsInOrder) {
    DotPool pool;
    for (int n = 1; n <= 5; ++n) pool.take(n);
    {
        DotPool::Busy outer(pool);
        {
            DotPool::Busy inner(pool);
            pool.kill(1);
            pool.kill(3);
        }
        // Only the outermost hold compacts: the walk over the live list stays valid.
        EXPECT_EQ(pool.activeCount(), 5u);
    }
    EXPECT_EQ(pool.names(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(pool.freeCount(), 2u);
    // A dead particle is handed out again before a new one is built.
    const Dot* again = pool.take(6);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(again, pool.activeAt(3));
    EXPECT_EQ(pool.names(), (std::vector<int>{1, 3, 5, 6}));
}

TEST(ParticlePoolTest, KillingOrReleasingEverythingPoolsEveryParticleHeldOrNot) {
    struct Case {
        const char* what;
        bool held;
        bool kill;
    };
    for (const Case& c : {Case{"release", false, false}, Case{"release held", true, false},
                          Case{"kill", false, true}, Case{"kill held", true, true}}) {
        SCOPED_TRACE(c.what);
        DotPool pool;
        for (int n = 1; n <= 4; ++n) pool.take(n);
        {
            DotPool::Busy hold(pool);
            if (c.held) {
                c.kill ? pool.killAll() : pool.releaseAll();
                for (size_t i = 0; i < pool.activeCount(); ++i) EXPECT_FALSE(pool.activeAt(i)->isAlive());
                EXPECT_EQ(pool.activeCount(), 4u);
            }
        }
        if (!c.held) c.kill ? pool.killAll() : pool.releaseAll();
        EXPECT_FALSE(pool.hasParticles());
        EXPECT_EQ(pool.freeCount(), 4u);
    }
}

}  // namespace
