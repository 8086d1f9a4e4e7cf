// Damage to props: destruction by one hit that reaches the type's integrity, what a destroyed
// prop leaves behind, hits by weapons, thrown objects and explosions, and ability effects.

#include <memory>
#include <set>

#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/damage_roll.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/sight/sight_map.h"
#include "world/terrain/cell.h"
#include "world/terrain/object_damage.h"
#include "world/terrain/prop.h"
#include "world/terrain/prop_fall.h"
#include "world/terrain/support.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

/// The group of scores counting destroyed props by trait.
constexpr int kTraitScoreGroup = 2;

// Without a battle scape there is no gravity, so a true result also tells the caller that
// battleScape can be dereferenced.
bool propGravityOn() {
    return battleScape && battleScape->isGravityOn();
}

}  // namespace

// Returns true once destruction has begun, and by then the prop may already be gone: outside a
// support walk, supportChecks() runs the whole collapse, finishDestruction() included, before it
// returns. Inside a running walk the same work is only queued. After true, callers must therefore
// reach the prop through its handle or not at all. The value of cause only selects the destruction
// message; hits pass 1, falls 3, collapses and trigger damage 0.
bool Prop::takeDamage(int amount, int damageType, bool destroy, bool noRubble, int cause) {
    if (!data) return false;
    // Its destruction has begun (an ability of its own crushing it again): nothing is left to do.
    if (beingDestroyed) return true;
    const MaterialData* material = data->material;
    // Fire is raised before the integrity test, so DAMAGE_IN too weak to destroy the prop can
    // still set it alight. A burning prop is given 2 more; one not yet burning is given burnFuel +
    // 2, which is 5 for a burnFuel of 3.
    if (amount != 0 && material && material->ignitionThreshold != -2 && damageType == DAMAGE_IN)
        modFireLevel(fireLevel != 0 ? 2 : material->burnFuel + 2);
    const int integrity = data->integrity;
    // An integrity of -1 withstands every amount and yields only to destroy. Otherwise reaching
    // the value is enough: at integrity 30, an amount of 29 leaves the prop standing and 30
    // destroys it.
    if (!destroy && (integrity == -1 || amount < integrity)) return false;

    beingDestroyed = true;
    // Only this prop leaves the cell: another may stand there by now.
    if (Cell* cell = mapCellAt(pos); cell && cell->getProp() == handle) cell->clearProp();
    requestViewUpdates();
    const Handle<Prop> self = handle;
    // The walk is a stack, so this entry, pushed before supportChecks() pushes the prop's links,
    // runs after everything the prop held up has been examined. With the two calls swapped, the
    // walk could end before the finish was even queued. The handle is captured because the prop
    // may be removed in between.
    supportThen([=] { finishDestruction(self, amount, damageType, noRubble, cause); });
    supportChecks();
    return true;
}

void Prop::finishDestruction(Handle<Prop> self, int amount, int damageType, bool noRubble, int cause) {
    Prop* prop = self.get();
    if (!prop) return;
    const PropData* type = prop->data;
    const Pos3D at = prop->pos;
    if (!noRubble) {
        // takeDamage() has already cleared the prop from its cell, which leaves room for the
        // rubble. At integrity 30 an amount of 45 passes on an excess of 15, while a forced
        // destruction with amount 0 passes -30, which uses up no rubble.
        placeRubble(type->rubble, at, amount - type->integrity, damageType);
        const MaterialData* material = type->material;
        Cell* cell = mapCellAt(at);
        if (material && material->destructionSmoke > 0 && cell && cell->getFireLevel() == 0)
            cell->modSmokeLevel(randomGen.randInt(1.0f, static_cast<float>(material->destructionSmoke)));
        if (type->destructionSound) playBattleSound(at, type->destructionSound, ISG_DEST);
    }
    if (type->announceDestruction) {
        const int message = destructionMessage(cause, "Prop::takeDamage()");
        if (message >= 0) COMBAT_MSG(message, type->name, "", "", nullptr, nullptr, at);
    }

    saTriggerContext.DMG_TYPE = damageTypeName(damageType);
    triggerAbilities(SA_TRIGGER_PROP_DESTROYED, nullptr, nullptr, prop, nullptr, nullptr, nullptr,
                     prop->abilities.get(), nullptr, prop, nullptr, nullptr);
    // The abilities may have removed the prop, so the old pointer cannot be used until the handle
    // confirms it. If it is gone, the scoring and removal below are skipped.
    prop = self.get();
    if (!prop) return;

    scorekeeper.addScore(SCORE_OBJECTS_DESTROYED, 1, "");
    if (prop->getTraitDegreeByTag("Necrospore") > 0 && type->tag != "Dead Necrospore" &&
        !(battleScape && battleScape->isNukeLaunched()))
        scorekeeper.addScore(SCORE_NECROSPORES_KILLED, 1, "");
    // Each slot names one trait tag, and a slot holding "-" counts nothing. A prop with several of
    // the named traits adds to several scores.
    for (int i = 0; i < kDynamicScoresPerGroup; ++i) {
        const std::string& tag = scoreTraitTags[kTraitScoreGroup][static_cast<size_t>(i)];
        if (tag != "-" && prop->getTraitDegreeByTag(tag) > 0)
            scorekeeper.addScore(SCORE_DYNAMIC_DEATH + i, 1, "");
    }
    if (battleScape) battleScape->checkRemoveSAProp(prop);
    if (battleHooks.ambientRemoveSound) battleHooks.ambientRemoveSound(prop);
    // The cell may still name the prop: without it the cell reads as having none.
    sightMap.markCell(prop->pos);
    // Removal comes last because the steps above still read the prop through its pointer.
    propManager.remove(self, true);
}

// Puts the prop type with index rubble into the cell; an index out of range, a missing cell or a
// cell that already holds a prop leaves things as they are. The excess is the damage left over
// from destroying the first prop and matters only for DAMAGE_HE.
void placeRubble(int rubble, const Pos3D& pos, int excess, int damageType) {
    if (rubble < 0 || static_cast<size_t>(rubble) >= propCompendium.size()) return;
    const PropData* type = propCompendium[static_cast<size_t>(rubble)].get();
    if (damageType == DAMAGE_HE) {
        // The loader refuses a chain that turns back on itself; a guard keeps any other from
        // walking for ever.
        std::set<const PropData*> seen;
        while (type && type->rubble >= 0 && static_cast<size_t>(type->rubble) < propCompendium.size()) {
            if (!seen.insert(type).second) {
                logError("Rubble of " + type->tag + " turns back on itself", "placeRubble()");
                return;
            }
            // Leftover blast damage eats through the chain. With an excess of 50, a first type of
            // integrity 20 is passed with 30 left, and a second of integrity 40 stops the walk; it
            // is placed if it has rubble of its own.
            if (excess > 0 && excess >= type->integrity) {
                excess -= type->integrity;
                type = propCompendium[static_cast<size_t>(type->rubble)].get();
                continue;
            }
            break;
        }
        // The walk ran out at a type without rubble of its own: the blast left nothing.
        if (!type || type->rubble < 0) return;
    }
    Cell* cell = mapCellAt(pos);
    if (!cell || cell->getProp().notNull()) return;
    const Handle<Prop> h = WorldFactories::createProp(type);
    Prop* prop = h.get();
    if (!prop) return;
    cell->setProp(h);
    prop->setPosition(pos);
    prop->startEffects();
    prop->requestViewUpdates();
    if (cell->getProp().notNull() && cell->isEmpty() && propGravityOn())
        battleScape->addState(std::make_unique<SPropFall>(cell->getProp()));
}

// Works in a fixed order: abilities of the attack, abilities of the prop, then damage. Any of
// these can end the prop's life while this method is still running on it, so the handle is checked
// after each and the method leaves at once when the prop is gone. The explosionDamage value is
// read only when there is no weapon.
void Prop::takeHit(Handle<Entity> attacker, bool ranged, TriggeredAbilityList* attackAbilities,
                   const ItemData* weapon, const ExplosionData* explosion, int& explosionDamage,
                   Handle<Item> thrownItem) {
    if (!data) return;
    int type = DAMAGE_NA;
    if (weapon)
        type = ranged ? weapon->damageType : weapon->meleeDamageType;
    else if (explosion)
        type = explosion->damageType;
    // DAMAGE_SM only puts out fire: no ability is triggered and no damage is rolled.
    if (type == DAMAGE_SM) {
        extinguish();
        return;
    }
    if (type == DAMAGE_NA) return;

    const int percent = materialPercent(data->material, type);
    const int base = weapon ? getItemDamage(*weapon, attacker, ranged) : explosionDamage;
    const int damage = type == DAMAGE_SP ? 0 : rollDamage(base, type, DAMAGE_ROLL_OBJECT, percent);
    saTriggerContext.DMG_TYPE = damageTypeName(type);
    saTriggerContext.DMG_AMT = damage;

    const Handle<Prop> self = handle;
    if (attackAbilities) {
        for (int trigger :
             {SA_TRIGGER_MELEE_HIT_PROP, SA_TRIGGER_PROJ_HIT_PROP, SA_TRIGGER_PROJ_HIT_OBJECT}) {
            Prop* prop = self.get();
            if (battleHooks.checkTriggers)
                battleHooks.checkTriggers(*attackAbilities, trigger, attacker.get(), prop, nullptr, nullptr);
            if (!self.get()) return;
        }
    } else if (explosion && !explosion->specialAbilities.empty()) {
        SpecialAbilities blast(explosion->specialAbilities);
        triggerAbilities(SA_TRIGGER_EXPL_HIT_PROP, attacker.get(), nullptr, this, nullptr, nullptr, nullptr,
                         &blast, nullptr, this, nullptr, nullptr);
        if (!self.get()) return;
    }
    if (abilities) {
        triggerAbilities(SA_TRIGGER_PROP_HIT, attacker.get(), nullptr, this, nullptr, nullptr, nullptr,
                         abilities.get(), nullptr, this, nullptr, nullptr);
        if (!self.get()) return;
    }
    // A DAMAGE_SP hit ends after its triggers, which ran with a damage of 0. Going on to
    // takeDamage() would destroy a prop of integrity 0, since an amount of 0 reaches it.
    if (type == DAMAGE_SP) return;

    if (!ranged && weapon && weapon->grenadeUseType == GRENADE_USE_VOLAT)
        if (Item* thrown = thrownItem.get()) {
            thrown->explodeThrown();
            if (!self.get()) return;
        }
    // Everything below is for a prop that survived the hit; after true, even pos and data may be
    // gone.
    if (takeDamage(damage, type, false, false, 1)) return;

    if (weapon)
        if (const SoundData* sound = weaponHitSound(data->material, *weapon, ranged))
            playBattleSound(pos, sound, ISG_IMPACT);
    if (abilities) {
        triggerAbilities(SA_TRIGGER_PROP_HIT_OKAY, attacker.get(), nullptr, this, nullptr, nullptr, nullptr,
                         abilities.get(), nullptr, this, nullptr, nullptr);
        if (!self.get()) return;
    }
    if (!ranged && weapon)
        COMBAT_MSG(weaponReportMessage(base, type, percent, data->integrity), data->name, "", "", nullptr,
                   nullptr, pos);
}

// The result is cut to a whole number and not held at 0: power 60 with attenuation 25 and factor
// 0.5 gives 47, and power 10 with factor 1 gives -15.
void Prop::attenuateBlast(int& power, float factor) const {
    if (!data) return;
    power = static_cast<int>(static_cast<float>(power) - static_cast<float>(data->blastAttenuation) * factor);
}

// Applies the material's percentage as takeHit() does, but takes the amount from maxDamage()
// instead of a roll and triggers no hit abilities. Returns true when destruction has begun.
bool Prop::takeTriggerDamage(int amount, int damageType) {
    if (!data) return false;
    const int damage =
        maxDamage(amount, damageType, DAMAGE_ROLL_FIXED, materialPercent(data->material, damageType));
    return takeDamage(damage, damageType, false, false, 0);
}

void Prop::triggerChangeType(int typeIndex, bool noSupportCheck) {
    changeType(typeIndex);
    // This cuts the prop from its supporters and tests again whatever it held up, so a change of
    // type can bring neighbours down.
    if (!noSupportCheck) supportChecks();
}
