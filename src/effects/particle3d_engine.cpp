/*
 * Runs the battlefield's particles in two engines, one for particles tied to props and items and
 * one for shots, blasts and effects, and connects them to the world code through battleHooks. A
 * spawn takes a particle from the pool and initializes it, update steps the active ones, and a
 * death reports to noteDeath, which clears the side lists and leaves removal from the active list
 * until no walk is running. The engines must be created before the hooks can start anything;
 * without them the hooks answer false or do nothing.
 */
#include "effects/particle3d_engine.h"

#include <algorithm>

#include "effects/particle3d.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/combat/particle_special_data.h"
#include "world/items/item.h"

Particle3D::Engine* battleParticleEngine = nullptr;
Particle3D::Engine* objectParticleEngine = nullptr;

namespace Particle3D {

// Only an engine built with `timesOut` true is cut off by update() after running too long.
Engine::Engine(bool timesOut) : timesOut_(timesOut) {
    noise_.init(2, 0.01f, 30);
    fillPool(kParticlePoolSize);
}

Engine::~Engine() = default;

Particle* Engine::getParticle() {
    // The timeout clock starts when an idle engine gets its first particle, and later spawns leave
    // it alone. If one starts at 1000 and another at 4000 while the first is active, both count
    // from 1000.
    if (active_.empty()) startTime_ = gameTime;
    return takeParticle(kActiveParticleNotice);
}

Particle* Engine::spawn(const ParticleData& particle, const Pos3D& cell, const Pos3D& sub,
                        const Pos3D* target, const Pos3D* targetSub, ParticleCarried carried, int subSteps,
                        Particle* parent) {
    // Birth can spawn children or end in death, so compaction is held off while initialize runs;
    // otherwise the active list could shift beneath a caller.
    Busy busy(*this);
    Particle* p = getParticle();
    // What is carried is handed over even when the birth fails, so the caller has nothing left to
    // settle.
    if (!p->initialize(this, &particle, cell, sub, target, targetSub, std::move(carried), subSteps, parent))
        return nullptr;
    return p;
}

void Engine::update() {
    if (active_.empty()) return;
    noise_.advance();
    // Tested before the walk begins, so killAll can empty the lists without an update loop still
    // indexing them.
    if (timesOut_ && gameTime - startTime_ > kBattleEngineTimeout) {
        logNotice("Forcing engine timeout (" + std::to_string(kBattleEngineTimeout) + "ms)",
                  "Engine::update()");
        killAll();
        return;
    }
    // Deaths during the walk only mark the list for compaction. Each pass indexes active_ afresh
    // because a spawned child may make the vector reallocate.
    Busy busy(*this);
    // Children appended meanwhile lie past the first index and wait for the next step; the
    // dead stay in place until the walk is over.
    for (size_t i = active_.size(); i-- > 0;) active_[i]->update();
}

// Forgets a dying particle in the side lists; a particle that is in none of them is simply not
// found. It remains in active_ until compact() runs.
void Engine::noteDeath(Particle* p) {
    pendingCompact_ = true;
    const auto drop = [p](std::vector<Particle*>& list) {
        const auto it = std::find(list.begin(), list.end(), p);
        if (it != list.end()) list.erase(it);
    };
    drop(projectiles_);
    drop(objects_);
    dropObjectIndex(p);
    // Outside any walk or spawn no index can be upset, so the list is tidied at once.
    if (busy_ == 0) compact();
}

void Engine::killAll() {
    // Killing comes first so that waiting attacks and thrown items are settled; a bare release
    // runs none of a particle's events.
    killEach();
    releaseAll();
}

void Engine::releaseAll() {
    // These lists hold plain pointers to particles, so they are emptied together with the release
    // of the particles themselves.
    projectiles_.clear();
    objects_.clear();
    propParticles_.clear();
    itemParticles_.clear();
    releaseEach();
}

bool Engine::killPropParticle(Handle<Prop> prop) {
    const auto it = propParticles_.find(prop.getRaw());
    if (it == propParticles_.end()) return false;
    // The death can erase this map entry through noteDeath, so the iterator must not be used after
    // this call.
    it->second->kill();
    return true;
}

bool Engine::killItemParticle(Handle<Item> item) {
    const auto it = itemParticles_.find(item.getRaw());
    if (it == itemParticles_.end()) return false;
    it->second->kill();
    return true;
}

}  // namespace Particle3D

void createParticleEngines() {
    // Removes an existing pair first, so a repeated call replaces the engines instead of leaking
    // them.
    deleteParticleEngines();
    objectParticleEngine = new Particle3D::Engine(false);
    battleParticleEngine = new Particle3D::Engine(true);
}

void deleteParticleEngines() {
    delete battleParticleEngine;
    delete objectParticleEngine;
    // Nulled because the hooks test these pointers on every call.
    battleParticleEngine = objectParticleEngine = nullptr;
}

namespace {

using Particle3D::cellCentrePoint;
using Particle3D::ParticleCarried;

/// The template at the index; -1 names none.
const Particle3D::ParticleData* templateAt(int index) {
    // A negative index is an ordinary "no particle" and stays quiet, while one past the end is
    // logged: with 40 templates, 39 is the last valid index.
    if (index < 0) return nullptr;
    if (static_cast<size_t>(index) >= particle3DCompendium.size()) {
        logError("Particle template out of range: " + std::to_string(index), "installParticleEngineHooks()");
        return nullptr;
    }
    return particle3DCompendium[static_cast<size_t>(index)].get();
}

bool startObjectParticle(int templateIndex, const Pos3D& cell, Handle<Prop> prop, Handle<Item> item) {
    const Particle3D::ParticleData* t = templateAt(templateIndex);
    if (!t || !objectParticleEngine) return false;
    ParticleCarried carried;
    carried.object =
        std::make_unique<Particle3D::ParticleObjectRef>(Particle3D::ParticleObjectRef{prop, item});
    // No target points are given, so a moving template fails its birth and the result is false.
    return objectParticleEngine->spawn(*t, cell, cellCentrePoint, nullptr, nullptr, std::move(carried)) !=
           nullptr;
}

/// A projectile that never flew: its attack goes on and what was thrown comes down at the start.
void settleUnflown(ParticleSpecialData& data, const Pos3D& cell) {
    // The attack resumes before the item is put down, and the step is then cleared so it cannot
    // run twice. The item handle may no longer resolve, in which case nothing is moved.
    data.resume.resume(kProjectileArrivedStep);
    data.resume.clear();
    if (Item* item = data.thrownItem.get())
        item->moveToCell(battleScape ? battleScape->findItemLandingPos(cell) : cell, ITEM_MOVE_THROWN, -1, 0);
}

}  // namespace

void installParticleEngineHooks() {
    // The lambdas capture nothing and read the engine pointers when called, so the engines may be
    // recreated without installing the hooks again.
    BattleHooks& h = battleHooks;
    h.updateParticleEngines = [] {
        if (objectParticleEngine) objectParticleEngine->update();
        if (battleParticleEngine) battleParticleEngine->update();
    };
    h.battleParticlesAlive = [] { return battleParticleEngine && battleParticleEngine->hasParticles(); };
    h.battleParticlesSeen = [] {
        if (!battleParticleEngine) return false;
        for (size_t i = 0; i < battleParticleEngine->activeCount(); ++i)
            if (isPosVisibleInView(battleParticleEngine->activeAt(i)->getPosition())) return true;
        return false;
    };
    h.startItemParticle = [](Handle<Item> item, int templateIndex, const Pos3D& pos) {
        return startObjectParticle(templateIndex, pos, Handle<Prop>(), item);
    };
    h.startPropParticle = [](int templateIndex, const Pos3D& cell, Handle<Prop> prop) {
        return startObjectParticle(templateIndex, cell, prop, Handle<Item>());
    };
    h.killItemParticle = [](Handle<Item> item) {
        return objectParticleEngine && objectParticleEngine->killItemParticle(item);
    };
    h.killPropParticle = [](Handle<Prop> prop) {
        return objectParticleEngine && objectParticleEngine->killPropParticle(prop);
    };
    h.spawnBattleParticle = [](int templateIndex, const Pos3D& cell, const Pos3D& sub, const Pos3D* endCell,
                               const Pos3D* endSub, std::unique_ptr<ParticleSpecialData> data) {
        const Particle3D::ParticleData* t = templateAt(templateIndex);
        if (t && battleParticleEngine) {
            ParticleCarried carried;
            // From here the particle answers for the shot. If its birth fails, its own death
            // settles the shot, so settleUnflown must not run as well; it is kept for a missing
            // template or engine.
            carried.shot = std::move(data);
            if (battleParticleEngine->spawn(*t, cell, sub, endCell, endSub, std::move(carried))) return true;
            return false;
        }
        if (data) settleUnflown(*data, cell);
        return false;
    };
    h.spawnParticles3D = [](int templateIndex, const std::vector<Pos3D>& cells) {
        const Particle3D::ParticleData* t = templateAt(templateIndex);
        if (!t || !battleParticleEngine) return;
        for (const Pos3D& cell : cells)
            battleParticleEngine->spawn(*t, cell, cellCentrePoint, nullptr, nullptr, ParticleCarried());
    };
    h.launchExplosionParticle = [](int templateIndex, const Pos3D& from, const Pos3D& to,
                                   std::shared_ptr<const ExplosionPayload> payload) {
        const Particle3D::ParticleData* t = templateAt(templateIndex);
        if (!t || !battleParticleEngine) return false;
        // A fluff particle carries nothing and stays at the origin.
        const bool stays = !payload && from == to;
        ParticleCarried carried;
        // `stays` had to be worked out before this move, which empties `payload`. A blast with a
        // payload keeps both target points even when `from` equals `to`.
        carried.blast = std::move(payload);
        // Both ends at the middle of their cells: a blast's glyphs spread evenly, each ray the
        // mirror of its opposite. A point off the middle would lean every ray the same way.
        return battleParticleEngine->spawn(*t, from, cellCentrePoint, stays ? nullptr : &to,
                                           stays ? nullptr : &cellCentrePoint, std::move(carried)) != nullptr;
    };
}
