// Drawing the battlefield particles into the map view and the side view, and the index that
// finds an item's or a prop's animation particle while its owner is drawn.

#include "effects/particle3d.h"
#include "effects/particle3d_engine.h"
#include "engine/console.h"
#include "toolkit/grid.h"
#include "world/battle_hooks.h"

namespace Particle3D {

void Particle::draw(XConsole& canvas, int x, int y) {
    // A particle that has just entered a cell glows at the fraction of the cell it has crossed.
    layParticleOnCell(*this, *template_, canvas, x, y, subSteps_);
}

void Engine::addObject(Particle* p) {
    objects_.push_back(p);
    const ParticleObjectRef* ref = p->carried().object.get();
    if (!ref) return;
    if (ref->prop.getRaw() != 0) propParticles_.emplace(ref->prop.getRaw(), p);
    if (ref->item.getRaw() != 0) itemParticles_.emplace(ref->item.getRaw(), p);
}

void Engine::dropObjectIndex(Particle* p) {
    const ParticleObjectRef* ref = p->carried().object.get();
    if (!ref) return;
    // The owner's next particle, if it has one, takes the place of the one that died.
    const auto reindex = [this, p](std::unordered_map<uint32_t, Particle*>& index, uint32_t key, auto isFor) {
        const auto it = index.find(key);
        if (it == index.end() || it->second != p) return;
        index.erase(it);
        for (Particle* other : objects_)
            if (isFor(*other)) {
                index.emplace(key, other);
                return;
            }
    };
    const Handle<Prop> prop = ref->prop;
    const Handle<Item> item = ref->item;
    reindex(propParticles_, prop.getRaw(), [prop](const Particle& o) { return o.isForProp(prop); });
    reindex(itemParticles_, item.getRaw(), [item](const Particle& o) { return o.isForItem(item); });
}

void Engine::drawOnMap(Particle& p, const MapCanvas& canvas) {
    if (!p.isShown()) return;
    const Pos3D& at = p.getPosition();
    if (at.z > canvas.zView) return;
    if (canvas.glyphLevels && canvas.glyphLevels->inBounds(at.x, at.y) &&
        canvas.glyphLevels->at(at.x, at.y) > at.z)
        return;
    if (!isPosVisibleInView(at)) return;
    p.draw(*canvas.console, at.x + canvas.offset.x, at.y + canvas.offset.y);
}

void Engine::renderMap(MapCanvas& canvas) {
    if (active_.empty() || !canvas.console) return;
    // The view follows the highest visible projectile; an unseen one leaves the view alone.
    int highest = -1;
    for (const Particle* p : projectiles_) {
        const Pos3D& at = p->getPosition();
        if (at.z > highest && isPosVisibleInView(at)) highest = at.z;
    }
    if (highest >= 0 && highest != canvas.zView) {
        canvas.zView = highest;
        if (battleHooks.setZView) battleHooks.setZView(highest);
    }
    for (size_t i = active_.size(); i-- > 0;) drawOnMap(*active_[i], canvas);
}

void Engine::renderPropParticle(Handle<Prop> prop, const MapCanvas& canvas) {
    if (!canvas.console) return;
    const auto it = propParticles_.find(prop.getRaw());
    if (it != propParticles_.end()) drawOnMap(*it->second, canvas);
}

void Engine::renderItemParticle(Handle<Item> item, const MapCanvas& canvas) {
    if (!canvas.console) return;
    const auto it = itemParticles_.find(item.getRaw());
    if (it != itemParticles_.end()) drawOnMap(*it->second, canvas);
}

void Engine::renderSideview(XConsole& side, const Pos3D& slice, int depth) {
    for (size_t i = active_.size(); i-- > 0;) {
        Particle& p = *active_[i];
        if (!p.isShown()) continue;
        const Pos3D& at = p.getPosition();
        if (at.y != slice.y || !isPosVisibleInView(at)) continue;
        p.draw(side, at.x, depth - 1 - at.z);
    }
}

}  // namespace Particle3D
