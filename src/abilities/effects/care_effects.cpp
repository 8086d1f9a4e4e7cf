// The effects that hand a unit or a cell over to a window or treat a unit: the scanner, the
// mind probe, the medi-kit and its three treatments, and the panic attack.

#include <algorithm>
#include <string>

#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "data/body_data.h"
#include "data/name_tables.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

using Outcome = EffectOutcome;

Outcome scan(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Cell* cell = findCellTarget(run.objects);
    if (!cell) return Outcome::SKIPPED;
    const Pos3D at = cell->getPos();
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, "", "", "", nullptr, nullptr, at);
    saSpawnParticle(e.particle, at, nullptr);
    saPlaySound(e, at);
    const int side = 2 * e.range.max + 3;
    const Pos2D corner = battleHooks.mapViewCorner ? battleHooks.mapViewCorner() : Pos2D(0, 0);
    const Rect frame(at.x + corner.x - side / 2, at.y + corner.y - side / 2, side, side);
    if (battleHooks.openScanner) battleHooks.openScanner(at, e, run.ability.actor, frame);
    return Outcome::PERFORMED;
}

Outcome probe(EffectRun& run) {
    const Handle<Entity> target = findEntityTarget(run.objects);
    if (!target.get()) return Outcome::SKIPPED;
    announceEntityTarget(run.effect, *target.get());
    if (target.get() && battleHooks.openProfile) battleHooks.openProfile(target);
    return Outcome::PERFORMED;
}

/// The opening every medical effect shares: the patient, the announcement naming the medi-kit
/// (and for a heal the body part) and the sound at the actor. A medi-kit or body part nobody
/// chose leaves its name out of the message.
Entity* openTreatment(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    Entity* patient = findEntityTarget(run.objects).get();
    Entity* actor = run.ability.actor.get();
    if (!patient || !actor) return nullptr;
    if (e.effectMessage != -1) {
        const Item* kit = saTarget.mediKit.get();
        const BodyPartData* part = e.effectType == SA_EFFECT_MED_HEAL ? saTarget.bodyPart : nullptr;
        COMBAT_MSG(e.effectMessage, kit ? kit->getName() : "", part ? part->name : "", "", actor, patient,
                   Pos3D());
    }
    Pos3D centre;
    actor->getCenter(centre);
    saPlaySound(e, centre);
    return patient;
}

Outcome treat(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    Entity* patient = openTreatment(run);
    if (!patient) return Outcome::SKIPPED;
    switch (e.effectType) {
        case SA_EFFECT_MED_PAINKILLER: {
            // More painkillers taken than the health lacking make k negative: morale and the
            // amount taken both fall back.
            const int lacking = patient->getAttribMax(ATTRIB_HP) - patient->getAttribCurrent(ATTRIB_HP);
            const int k =
                std::min(100 - patient->getAttribCurrent(ATTRIB_MO), lacking - patient->getPainkillers());
            patient->modMorale(k);
            patient->addPainkillers(k);
            break;
        }
        case SA_EFFECT_MED_STIMULANT: {
            patient->modStamina(e.staminaBoost);
            const bool wasOut = patient->isUnconscious();
            patient->setStun(std::max(0, patient->getStun() - e.recoverStun));
            // Woken where it has no room to rise, it stays down as at the start of a turn: awake
            // but lying it would have no cell, yet its side could give it orders.
            if (wasOut && !patient->isUnconscious() && !patient->revive() && patient->liesDown())
                patient->setStun(patient->getAttribCurrent(ATTRIB_HP));
            break;
        }
        case SA_EFFECT_MED_HEAL:
            patient->modHealth(e.healHp);
            // Without a chosen body part the treatment heals health only.
            if (saTarget.bodyPart) patient->healCritical(*saTarget.bodyPart, e.healCritical);
            saTarget.bodyPart = nullptr;
            break;
        default:
            break;
    }
    return Outcome::PERFORMED;
}

Outcome panic(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> targetHandle = findEntityTarget(run.objects);
    Entity* target = targetHandle.get();
    const Entity* actor = run.ability.actor.get();
    if (!target || !actor) return Outcome::SKIPPED;
    if (randomGen.percent(actor->getPsiChance(targetHandle, 1))) {
        if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, "", "", "", target, nullptr, Pos3D());
        const int morale = target->getAttribCurrent(ATTRIB_MO) - (110 - target->getAttribCurrent(ATTRIB_BR));
        target->setAttribCurrent(ATTRIB_MO, std::clamp(morale, 0, 100));
    }
    saSpawnParticles(e.particle, entityCells(*target), nullptr);
    Pos3D centre;
    target->getCenter(centre);
    saPlaySound(e, centre);
    return Outcome::PERFORMED;
}

}  // namespace

EffectOutcome runCareEffect(EffectRun& run) {
    switch (run.effect.effectType) {
        case SA_EFFECT_SCANNER:
            return scan(run);
        case SA_EFFECT_MIND_PROBE:
            return probe(run);
        case SA_EFFECT_OPEN_MEDKIT:
            return openTreatment(run) ? Outcome::PERFORMED : Outcome::SKIPPED;
        case SA_EFFECT_MED_PAINKILLER:
        case SA_EFFECT_MED_STIMULANT:
        case SA_EFFECT_MED_HEAL:
            return treat(run);
        case SA_EFFECT_PANIC_ATTACK:
            return panic(run);
        default:
            return Outcome::SKIPPED;
    }
}
