// The effects that hurt, remove or expose objects: explosions, damage to cells and props,
// deaths and removals of units, props, items and cells, and cells revealed to the actor's side.
// The world objects do the work; an explosion is queued and unfolds after the run.

#include <memory>
#include <string>
#include <vector>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

using Outcome = EffectOutcome;

/// The explosion's centre and the name its message gives, from the first object of the event.
bool explosionCentre(const EffectObjects& o, Pos3D& centre, std::string& name) {
    // Each test resolves the handle, so an object that is already gone is passed over in favour of
    // the next one. The target finders differ: there a set but dead handle of the wanted kind ends
    // the search.
    if (const Entity* e = o.entity.get()) {
        centre = saEntityCentre(*e);
        name = e->getName();
    } else if (const Prop* p = o.prop.get()) {
        centre = p->getPos();
        name = p->getDataName();
    } else if (const Item* i = o.item.get()) {
        centre = i->getPos();
        name = i->getName();
    } else {
        // Reached when no unit, prop or item of the event is alive; the position then decides, if
        // there is one. False means that no cell of the map could be found.
        const Cell* cell = findCellTarget(o);
        if (!cell) return false;
        centre = cell->getPos();
        name = cell->getName();
    }
    return true;
}

Outcome explode(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    Pos3D centre;
    std::string name;
    // All that can fail is checked before the message, so a skipped explosion leaves no trace in
    // the log.
    if (!e.explosion || !battleScape || !explosionCentre(run.objects, centre, name)) return Outcome::SKIPPED;
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, name, "", "", nullptr, nullptr, centre);
    // The centre is handed over as worked out now. The explosion is attributed to no unit: its
    // entity handle is null.
    battleScape->addState(std::make_unique<SExplosionExpand>(Handle<Entity>(), e.explosion, centre, nullptr));
    return Outcome::PERFORMED;
}

/// Runs `act` on the announced unit the effect targets; skips without one.
template <typename Act>
Outcome onEntity(EffectRun& run, Act&& act) {
    // Shared frame for killing and destroying a unit: find, announce, act. The action comes last
    // because afterwards the unit may have no name or cells to announce.
    const Handle<Entity> target = findEntityTarget(run.objects);
    if (!target.get()) return Outcome::SKIPPED;
    announceEntityTarget(run.effect, *target.get());
    // Resolved again because the announcement runs message, particle and sound code. If the unit
    // vanished meanwhile, the action is left out and the effect still counts.
    if (Entity* e = target.get()) act(*e);
    return Outcome::PERFORMED;
}

template <typename Act>
Outcome onProp(EffectRun& run, Act&& act) {
    // The prop's version of the same frame, with the action passed in by the caller. Without a
    // live prop the effect is skipped before anything is shown.
    const Handle<Prop> target = findPropTarget(run.objects);
    if (!target.get()) return Outcome::SKIPPED;
    announcePropTarget(run.effect, *target.get());
    if (Prop* p = target.get()) act(*p);
    return Outcome::PERFORMED;
}

Outcome destroyItems(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    // The list is fixed before the first item is destroyed; destroying one does not add or reorder
    // targets.
    const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
    if (targets.empty()) return Outcome::SKIPPED;
    for (Handle<Item> h : targets) {
        // An item destroyed before its turn (a body whose unit took its items along) is passed.
        Item* item = h.get();
        if (!item) continue;
        // The place is copied because the particle and sound need it after the message, and the
        // item is resolved once more just before it is destroyed.
        const Pos3D at = item->getPos();
        if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, item->getName(), "", "", nullptr, nullptr, at);
        saSpawnParticle(e.particle, at, nullptr);
        saPlaySound(e, at);
        if ((item = h.get())) item->destroy();
    }
    return Outcome::PERFORMED;
}

Outcome destroyCell(EffectRun& run) {
    Cell* cell = findCellTarget(run.objects);
    if (!cell) return Outcome::SKIPPED;
    // An empty cell has nothing to destroy, yet the effect counts as performed, without message,
    // particle or sound.
    if (cell->isEmpty()) return Outcome::PERFORMED;
    announceCellTarget(run.effect, *cell);
    // Destruction goes through the cell's fire damage, with the effect's noRubble flag passed
    // along.
    cell->takeFireDamage(run.effect.noRubble);
    return Outcome::PERFORMED;
}

Outcome revealCell(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    Entity* actor = run.ability.actor.get();
    Cell* cell = findCellTarget(run.objects);
    // The actor is required because its faction is the one that gains the knowledge. Without an
    // actor nothing is announced either.
    if (!actor || !cell) return Outcome::SKIPPED;
    const Pos3D at = cell->getPos();
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, cell->getName(), "", "", actor, nullptr, at);
    saSpawnParticle(e.particle, at, nullptr);
    saSpawnParticle2D(e.particle2D, at);
    saPlaySound(e, at);
    if (Faction* side = actor->getFaction().get()) {
        // The faction may have no explored map, and the position is tested against the map's
        // bounds before the write. The stored 1 marks the cell as explored.
        if (Matrix3D<uint8_t>* known = side->getExploredMap(); known && known->inBounds(at))
            known->at(at) = 1;
        // Looks the cell up anew by its copied position instead of trusting the pointer taken
        // before the announcements. Spotting the unit there is an extra that revealEnt asks for.
        if (e.revealEnt && (cell = mapCellAt(at))) side->spotEntityInCell(*cell);
    }
    return Outcome::PERFORMED;
}

}  // namespace

// Counts on the dispatch to bring in types of this family; another type falls to the default and
// is skipped. The small cases are written out here, the longer ones have their own routine.
EffectOutcome runHarmEffect(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    switch (e.effectType) {
        case SA_EFFECT_EXPLODE:
            return explode(run);
        case SA_EFFECT_DAMAGE_CELL: {
            Cell* cell = findCellTarget(run.objects);
            if (!cell) return Outcome::SKIPPED;
            // Announced before the damage, so the message carries the name the cell had when it
            // was hit.
            announceCellTarget(e, *cell);
            cell->takeTriggerDamage(e.damage, e.damageType);
            return Outcome::PERFORMED;
        }
        case SA_EFFECT_DAMAGE_PROP:
            return onProp(run, [&](Prop& p) { p.takeTriggerDamage(e.damage, e.damageType); });
        case SA_EFFECT_KILL_ENT:
            // Killing goes through the unit's death with the effect's damage type, while
            // SA_EFFECT_DESTROY_ENT below removes the unit without passing one.
            return onEntity(run, [&](Entity& u) { u.die(e.damageType); });
        case SA_EFFECT_DESTROY_ENT:
            return onEntity(run, [](Entity& u) { u.destroy(); });
        case SA_EFFECT_DESTROY_PROP:
            return onProp(run, [&](Prop& p) { p.crush(e.noRubble, 0); });
        case SA_EFFECT_DESTROY_ITEM:
            return destroyItems(run);
        case SA_EFFECT_DESTROY_CELL:
            return destroyCell(run);
        case SA_EFFECT_REVEAL_CELL:
            return revealCell(run);
        default:
            return Outcome::SKIPPED;
    }
}
