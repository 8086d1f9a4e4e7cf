/*
 * Turns the objects of an event into the unit, prop, cell or items an effect acts on, and gives
 * the effect families their shared messages, particles, sounds and follow orders. The finders
 * prefer the object of their own kind and otherwise look into the cell where another object of the
 * event stands. They hand out handles for units, props and items, since acting on a target can end
 * its life; a caller resolves them again after each step that may do so. The announcing routines
 * read the target's place and name, so they belong before the action that moves or removes it.
 */
#include "abilities/effects/effect_targets.h"

#include <memory>

#include "abilities/special_ability.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/particle_special_data.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/movement/entity_fall.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

// Last resort of the finders, used when the event names no object or position, and also when the
// object asked for its place no longer exists.
const Pos3D kMapStart(0, 0, 0);

/// The position each target kind falls back to, in the order the kind asks.
Pos3D propPos(const EffectObjects& o) {
    const Prop* p = o.prop.get();
    return p ? p->getPos() : kMapStart;
}

Pos3D itemPos(const EffectObjects& o) {
    const Item* i = o.item.get();
    return i ? i->getPos() : kMapStart;
}

Pos3D entityCentre(const EffectObjects& o) {
    const Entity* e = o.entity.get();
    return e ? saEntityCentre(*e) : kMapStart;
}

}  // namespace

// A handle that was set but whose unit is gone gives the null handle at once: the effect does not
// slide over to some other unit standing at the prop, item or position.
Handle<Entity> findEntityTarget(const EffectObjects& o) {
    if (o.entity.notNull()) return o.entity.get() ? o.entity : Handle<Entity>();
    Pos3D at = kMapStart;
    if (o.prop.notNull())
        at = propPos(o);
    else if (o.item.notNull())
        at = itemPos(o);
    else if (o.pos)
        at = *o.pos;
    // A position off the map gives no cell and thus no target. The handle found in the cell is
    // resolved as well, so a caller gets either a live unit or the null handle.
    const Cell* cell = mapCellAt(at);
    if (!cell) return Handle<Entity>();
    const Handle<Entity> found = cell->getEntity();
    return found.get() ? found : Handle<Entity>();
}

// Same scheme as for units, but without its own prop the search starts from the unit's centre,
// then the item, then the position.
Handle<Prop> findPropTarget(const EffectObjects& o) {
    if (o.prop.notNull()) return o.prop.get() ? o.prop : Handle<Prop>();
    Pos3D at = kMapStart;
    if (o.entity.notNull())
        at = entityCentre(o);
    else if (o.item.notNull())
        at = itemPos(o);
    else if (o.pos)
        at = *o.pos;
    const Cell* cell = mapCellAt(at);
    if (!cell) return Handle<Prop>();
    const Handle<Prop> found = cell->getProp();
    return found.get() ? found : Handle<Prop>();
}

// Here the position comes first, ahead of the objects, the reverse of the unit and prop finders.
// An event with both a unit at (4, 4, 0) and the position (7, 2, 0) gives the cell at (7, 2, 0).
Cell* findCellTarget(const EffectObjects& o) {
    if (o.pos) return mapCellAt(*o.pos);
    if (o.entity.notNull()) return mapCellAt(entityCentre(o));
    if (o.prop.notNull()) return mapCellAt(propPos(o));
    if (o.item.notNull()) return mapCellAt(itemPos(o));
    return mapCellAt(kMapStart);
}

std::vector<Handle<Item>> findItemTargets(const EffectObjects& o, const ConditionItemTargets& picked) {
    std::vector<Handle<Item>> items;
    // The flag tells "conditions chose nothing" from "there were no such conditions". When it is
    // set and the list is empty, the result stays empty and the general gathering is not tried.
    if (picked.set) {
        for (Handle<Item> h : picked.items)
            if (h.get()) items.push_back(h);
        return items;
    }
    saGatherItemTargets(o.entity, o.prop, o.item, o.pos, items);
    return items;
}

// The fall is queued as a battle state, not carried out here, so the caller still finds the unit
// where it left it. A dead handle or a missing battle is passed over.
void queueFallIfNeeded(Handle<Entity> unit) {
    Entity* e = unit.get();
    if (e && battleScape && e->shouldFall(false, false))
        battleScape->addState(std::make_unique<SEntityFall>(unit));
}

std::vector<Pos3D> entityCells(const Entity& entity) {
    return entity.getWhereabouts();
}

void announceEntityTarget(const SpecialAbilityEffect& effect, const Entity& entity) {
    // An effectMessage of -1 means no message; 0 is a real message number. The cast is needed
    // because the message call takes a unit that is not const, while this routine has a const one.
    if (effect.effectMessage != -1)
        COMBAT_MSG(effect.effectMessage, "", "", "", const_cast<Entity*>(&entity), nullptr, Pos3D());
    saSpawnParticles(effect.particle, entityCells(entity), nullptr);
    Pos3D centre;
    entity.getCenter(centre);
    saPlaySound(effect, centre);
}

void announcePropTarget(const SpecialAbilityEffect& effect, const Prop& prop) {
    if (effect.effectMessage != -1)
        COMBAT_MSG(effect.effectMessage, prop.getDataName(), "", "", nullptr, nullptr, prop.getPos());
    saSpawnParticle(effect.particle, prop.getPos(), nullptr);
    saPlaySound(effect, prop.getPos());
}

void announceItemTarget(const SpecialAbilityEffect& effect, const Item& item) {
    const Pos3D at = item.getPos();
    saSpawnParticle(effect.particle, at, nullptr);
    if (effect.effectMessage != -1)
        COMBAT_MSG(effect.effectMessage, item.getName(), "", "", nullptr, nullptr, at);
    saPlaySound(effect, at);
}

void announceCellTarget(const SpecialAbilityEffect& effect, const Cell& cell) {
    if (effect.effectMessage != -1)
        COMBAT_MSG(effect.effectMessage, cell.getName(), "", "", nullptr, nullptr, cell.getPos());
    saSpawnParticle(effect.particle, cell.getPos(), nullptr);
    saPlaySound(effect, cell.getPos());
}

// Without a target both the target cell and its subcell are passed as null. The view's level
// changes for a cell in sight and stays put for one the player cannot see.
bool saSpawnParticle(int particle, const Pos3D& pos, const Pos3D* target) {
    if (particle < 0) return false;
    spawnBattleParticle(particle, pos, subcellCenter, target, target ? &subcellCenter : nullptr, nullptr);
    if (!isPosVisibleInView(pos)) return false;
    if (battleHooks.setZView) battleHooks.setZView(pos.z);
    return true;
}

bool saSpawnParticles(int particle, const std::vector<Pos3D>& positions, const Pos3D* target) {
    if (particle < 0 || positions.empty()) return false;
    bool seen = false;
    const Pos3D first = positions.front();
    // Going backwards brings the origin last, so when several levels are in sight the view ends on
    // the origin's level. The test i-- > 0 keeps the unsigned index from wrapping below zero.
    for (size_t i = positions.size(); i-- > 0;) {
        const Pos3D& p = positions[i];
        Pos3D moved;
        // Keeps the shape of the group at the target: with the first position (4, 5, 1) and the
        // target (10, 8, 0), the particle from (5, 5, 1) is aimed at (11, 8, 0).
        if (target)
            moved = Pos3D(target->x + p.x - first.x, target->y + p.y - first.y, target->z + p.z - first.z);
        if (saSpawnParticle(particle, p, target ? &moved : nullptr)) seen = true;
    }
    return seen;
}

bool saSpawnParticle2D(const Particle2D::ParticleData* particle, const Pos3D& pos) {
    if (particle && battleHooks.spawnMapParticle2DFrom)
        battleHooks.spawnMapParticle2DFrom(*particle, Pos2D(pos.x, pos.y));
    return false;
}

// The result tells whether the effect has a sound, not whether it was heard: without an installed
// playSound hook a sound that is not relative still gives true.
bool saPlaySound(const SpecialAbilityEffect& effect, const Pos3D& pos) {
    if (!effect.sound) return false;
    if (effect.soundRelative)
        playBattleSoundAtPos(pos, effect.sound, -1);
    else if (battleHooks.playSound)
        battleHooks.playSound(effect.sound, -1);
    return true;
}

void saSetFollowEntity(const SpecialAbilityEffect& effect, Handle<Entity> entityHandle,
                       Handle<Entity> actor) {
    Entity* entity = entityHandle.get();
    EntityAI* ai = entity ? entity->getAI() : nullptr;
    if (!ai) return;
    if (effect.follow == SA_FOLLOW_ACTOR) {
        if (actor.get()) ai->setFollowTarget(actor);
    } else if (effect.follow == SA_FOLLOW_ALLY) {
        const Faction* faction = entity->getFaction().get();
        Handle<Entity> nearest;
        // Starts above the distances expected on a map. The strict comparison below keeps the
        // first of equally near members: at distances 7, 4 and 4, in that order, the second is
        // followed.
        int best = 999999;
        if (faction)
            for (Handle<Entity> h : faction->getMembers()) {
                const Entity* member = h.get();
                // Dead handles, the unit itself and unconscious members are passed over. If nobody
                // remains, the unit keeps the follow target it had.
                if (!member || member == entity || member->isUnconscious()) continue;
                const int d = distance(entity->getOrigin(), member->getOrigin());
                if (d < best) {
                    best = d;
                    nearest = h;
                }
            }
        if (nearest.notNull()) ai->setFollowTarget(nearest);
    }
    // Catches the case where the unit is its own actor, which SA_FOLLOW_ACTOR would accept. The
    // check stands outside the branches, so it also clears a self-reference left from before.
    if (ai->getFollowTarget() == entityHandle) {
        logError("Entity " + entity->getName() + " set to follow self", "saSetFollowEntity()");
        ai->setFollowTarget(Handle<Entity>());
    }
}
