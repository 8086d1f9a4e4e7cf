// The effects that change no game value directly: abilities given to and taken from units,
// props and items, the fluff that only shows and tells, the end of the mission asked for, a
// unit made to follow the actor in the Cataclysm mode, and a mission statistic counted.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

using Outcome = EffectOutcome;

constexpr int kKeepOwnAIType = 6;
constexpr int kAggressiveAI = 2;

std::string abilityName(const SpecialAbilityEffect& e) {
    return e.sa ? e.sa->name : "";
}

Pos3D centreOf(const Entity& unit) {
    Pos3D centre;
    unit.getCenter(centre);
    return centre;
}

// ---- Abilities given and taken.

Outcome grantEntity(EffectRun& run, bool give) {
    const SpecialAbilityEffect& e = run.effect;
    Entity* unit = findEntityTarget(run.objects).get();
    if (!unit || !e.sa) return Outcome::SKIPPED;
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, abilityName(e), "", "", unit, nullptr, Pos3D());
    saSpawnParticles(e.particle, entityCells(*unit), nullptr);
    saPlaySound(e, centreOf(*unit));
    if (give)
        unit->addGrantedAbility(e.sa, e.duplicatesOk);
    else
        unit->removeSpecialAbilities(e.sa, e.firstOnly);
    return Outcome::PERFORMED;
}

void announceGrant(const SpecialAbilityEffect& e, const std::string& objectName, const Pos3D& at) {
    if (e.effectMessage != -1)
        COMBAT_MSG(e.effectMessage, abilityName(e), objectName, "", nullptr, nullptr, at);
    saSpawnParticle(e.particle, at, nullptr);
    saPlaySound(e, at);
}

/// The place of the holder in a round list; the list's size when it is not there.
template <typename T>
size_t placeIn(const std::vector<Handle<T>>& list, Handle<T> holder) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), holder) - list.begin());
}

/// Puts the holder back at its old place in the round list (at the end when it had none).
template <typename T>
void returnTo(std::vector<Handle<T>>& list, Handle<T> holder, size_t place) {
    if (std::find(list.begin(), list.end(), holder) != list.end()) return;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(place, list.size())), holder);
}

bool hasPropRound(const Prop& prop) {
    const SpecialAbilities* held = prop.getSpecialAbilities();
    return held && held->hasPropRoundTrigger();
}

bool hasItemRound(const Item& item) {
    const SpecialAbilities* held = item.getSpecialAbilities();
    return held && held->hasItemRoundTrigger();
}

Outcome grantProp(EffectRun& run, bool give) {
    const SpecialAbilityEffect& e = run.effect;
    Prop* prop = findPropTarget(run.objects).get();
    if (!prop || !e.sa) return Outcome::SKIPPED;
    announceGrant(e, prop->getDataName(), prop->getPos());
    if (give) {
        prop->addGrantedAbility(e.sa, e.duplicatesOk);
        if (battleScape) battleScape->addSAProp(prop);
        return Outcome::PERFORMED;
    }
    // The round list is left before the change, while the prop still has its round trigger;
    // a prop that keeps one goes back to its place, so the round order stays as it was.
    const bool wasListed = hasPropRound(*prop);
    if (wasListed && battleScape) {
        const size_t place = placeIn(battleScape->saProps, prop->getHandle());
        battleScape->checkRemoveSAProp(prop);
        prop->removeSpecialAbilities(e.sa, e.firstOnly);
        if (hasPropRound(*prop)) returnTo(battleScape->saProps, prop->getHandle(), place);
    } else {
        prop->removeSpecialAbilities(e.sa, e.firstOnly);
    }
    return Outcome::PERFORMED;
}

Outcome grantItems(EffectRun& run, bool give) {
    const SpecialAbilityEffect& e = run.effect;
    const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
    if (targets.empty() || !e.sa) return Outcome::SKIPPED;
    for (Handle<Item> h : targets) {
        Item* item = h.get();
        if (!item) continue;
        announceGrant(e, item->getName(), item->getPos());
        if (!(item = h.get())) continue;
        if (give) {
            item->addGrantedAbility(e.sa, e.duplicatesOk);
            if (battleScape) battleScape->addSAItem(item);
            continue;
        }
        const bool wasListed = hasItemRound(*item);
        if (wasListed && battleScape) {
            const size_t place = placeIn(battleScape->saItems, h);
            battleScape->checkRemoveSAItem(item);
            item->removeSpecialAbilities(e.sa, e.firstOnly);
            if (hasItemRound(*item)) returnTo(battleScape->saItems, h, place);
        } else {
            item->removeSpecialAbilities(e.sa, e.firstOnly);
        }
    }
    return Outcome::PERFORMED;
}

// ---- Fluff.

/// Particles, the 2-D particle and the sound on a unit, and its message naming it as actor.
void fluffUnit(const SpecialAbilityEffect& e, Entity& unit) {
    const Pos3D centre = centreOf(unit);
    saSpawnParticles(e.particle, entityCells(unit), nullptr);
    saSpawnParticle2D(e.particle2D, centre);
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, "", "", "", &unit, nullptr, Pos3D());
    saPlaySound(e, centre);
}

Outcome fluff(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const EffectObjects& o = run.objects;
    std::string text;
    Pos3D at(0, 0, 0);
    if (const Entity* unit = o.entity.get()) {
        const Pos3D centre = centreOf(*unit);
        saSpawnParticles(e.particle, entityCells(*unit), nullptr);
        saSpawnParticle2D(e.particle2D, centre);
        saPlaySound(e, centre);
        text = unit->getName();
        at = saEntityCentre(*unit);
    } else {
        if (const Prop* prop = o.prop.get()) {
            at = prop->getPos();
            text = prop->getDataName();
        } else if (const Item* item = o.item.get()) {
            at = item->getPos();
            text = item->getName();
        } else {
            // Without an event position the map's first cell is named.
            if (o.pos) at = *o.pos;
            if (cellMap.inBounds(at) && cellMap.at(at)) text = cellMap.at(at)->getName();
        }
        saSpawnParticle(e.particle, at, nullptr);
        saSpawnParticle2D(e.particle2D, at);
        saPlaySound(e, at);
    }
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, text, "", "", nullptr, nullptr, at);
    return Outcome::PERFORMED;
}

Outcome fluffEntity(EffectRun& run) {
    Entity* unit = findEntityTarget(run.objects).get();
    if (!unit) return Outcome::SKIPPED;
    fluffUnit(run.effect, *unit);
    if (run.ability.data && run.ability.data->tag.find("Scroll_of") != std::string::npos)
        scorekeeper.addScore(SCORE_SCROLLS_READ, 1, "");
    return Outcome::PERFORMED;
}

Outcome fluffProp(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Prop* prop = findPropTarget(run.objects).get();
    if (!prop) return Outcome::SKIPPED;
    const Pos3D at = prop->getPos();
    saSpawnParticle(e.particle, at, nullptr);
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, prop->getDataName(), "", "", nullptr, nullptr, at);
    saPlaySound(e, at);
    return Outcome::PERFORMED;
}

Outcome fluffItems(EffectRun& run) {
    const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
    if (targets.empty()) return Outcome::SKIPPED;
    for (Handle<Item> h : targets)
        if (const Item* item = h.get()) announceItemTarget(run.effect, *item);
    return Outcome::PERFORMED;
}

/// FLUFF_CELL and END_MISSION announce their cell; the mission's end is asked of the turn loop,
/// which ends the battle at its next check, so the rest of the run still executes. A position
/// off the map has no cell to announce, yet the mission's end is not lost.
Outcome onCell(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    if (const Cell* cell = findCellTarget(run.objects)) announceCellTarget(e, *cell);
    if (e.effectType == SA_EFFECT_END_MISSION) {
        if (e.result == MISSION_RESULT_FAILURE) missionFailureRequest = true;
        if (e.result == MISSION_RESULT_SUCCESS) missionSuccessRequest = true;
    }
    return Outcome::PERFORMED;
}

// ---- Followers.

Outcome special(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> targetHandle = findEntityTarget(run.objects);
    Entity* target = targetHandle.get();
    if (!target) return Outcome::SKIPPED;
    const Handle<Entity> actor = run.ability.actor;
    // A unit without an AI (one the player controls) has no one to follow and is left as it is.
    const EntityAI* ai = target->getAI();
    if (gameMode != GAME_CATACLYSM || noAI || !actor.get() || !ai) return Outcome::PERFORMED;
    const bool dog = target->getName() == "Dog";
    if (dog) {
        if (ai->getFollowTarget() == actor) return Outcome::PERFORMED;
    } else {
        const Entity* followed = ai->getFollowTarget().get();
        if (followed && !followed->isDead()) return Outcome::PERFORMED;
    }
    auto fresh = std::make_unique<EntityAI>(targetHandle, dog ? kKeepOwnAIType : kAggressiveAI, !dog);
    fresh->setFollowTarget(actor);
    target->replaceAI(std::move(fresh));
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, "", "", "", target, nullptr, Pos3D());
    return Outcome::PERFORMED;
}

}  // namespace

EffectOutcome runTellEffect(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    switch (e.effectType) {
        case SA_EFFECT_GIVE_SA_ENT:
        case SA_EFFECT_REMOVE_SA_ENT:
            return grantEntity(run, e.effectType == SA_EFFECT_GIVE_SA_ENT);
        case SA_EFFECT_GIVE_SA_PROP:
        case SA_EFFECT_REMOVE_SA_PROP:
            return grantProp(run, e.effectType == SA_EFFECT_GIVE_SA_PROP);
        case SA_EFFECT_GIVE_SA_ITEM:
        case SA_EFFECT_REMOVE_SA_ITEM:
            return grantItems(run, e.effectType == SA_EFFECT_GIVE_SA_ITEM);
        case SA_EFFECT_FLUFF:
            return fluff(run);
        case SA_EFFECT_FLUFF_ENT:
            return fluffEntity(run);
        case SA_EFFECT_FLUFF_ACTOR: {
            Entity* actor = run.ability.actor.get();
            if (!actor) return Outcome::SKIPPED;
            fluffUnit(e, *actor);
            return Outcome::PERFORMED;
        }
        case SA_EFFECT_FLUFF_PROP:
            return fluffProp(run);
        case SA_EFFECT_FLUFF_ITEM:
            return fluffItems(run);
        case SA_EFFECT_FLUFF_CELL:
        case SA_EFFECT_END_MISSION:
            return onCell(run);
        case SA_EFFECT_SPECIAL:
            return special(run);
        case SA_EFFECT_SCORE:
            scorekeeper.addStat(e.scoreType, e.scoreName, e.scoreValue);
            return Outcome::PERFORMED;
        default:
            return Outcome::SKIPPED;
    }
}
