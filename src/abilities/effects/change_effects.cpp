// The effects that change what an object is or whom it serves: a unit mutated into another
// definition (now or at its death), props, items and cells converted, and a unit switched to
// another faction for good or for some rounds.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "abilities/conditions.h"
#include "abilities/effects/effect_families.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "data/armor_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/factions/faction_names.h"
#include "world/items/item.h"
#include "world/movement/entity_fall.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/units/unit_mutation.h"
#include "world/world_factories.h"

namespace {

using Outcome = EffectOutcome;

/// An item taken off the old unit, with the slot it goes back into.
struct KeptItem {
    Handle<Item> item;
    const InvSlotData* slot = nullptr;
};

/// Empties the unit's inventory onto the drop point: items of slots that cannot be emptied
/// are destroyed, the rest remembered with their slots.
std::vector<KeptItem> takeInventory(Entity& unit, const Pos3D& drop) {
    // The loop relies on each destroy or move taking the front item out of the unit's list. Its
    // guard allows one pass more than the starting count, so an item that stays at the front
    // cannot keep it running for ever.
    std::vector<KeptItem> kept;
    // Putting an item down can run its abilities, which may destroy others: handles only.
    for (size_t guard = unit.getItems().size() + 1; guard-- > 0 && !unit.getItems().empty();) {
        const Handle<Item> h = unit.getItems().front();
        Item* item = h.get();
        // A front handle that no longer resolves would come up again on every pass, so the loop
        // stops there.
        if (!item) break;
        const InvSlotData* slot = item->getSlot();
        // An item without a slot counts as removable and is dropped, not destroyed.
        const int removable = slot ? slot->removable : SLOT_REMOVABLE_YES;
        if (removable == SLOT_REMOVABLE_NO || removable == SLOT_REMOVABLE_INTEG) {
            item->destroy();
            continue;
        }
        // Recorded before the move, with the slot read above, because afterwards the item may be
        // in another slot or gone. returnItem copes with a handle that no longer resolves.
        kept.push_back({h, slot});
        item->moveToCell(drop, ITEM_MOVE_DROPPED, -1);
    }
    return kept;
}

/// The item back on the new unit in its old slot, else on the landing cell when that differs.
void returnItem(const KeptItem& kept, Handle<Entity> unit, const Pos3D& drop, const Pos3D& landing) {
    Item* item = kept.item.get();
    if (!item) return;
    Entity* u = unit.get();
    // A validity of 0 means the move is allowed. A unit that was never made, a missing slot or a
    // refused move all fall through to the landing cell.
    if (u && kept.slot && u->getMoveItemValidity(kept.item, kept.slot, true) == 0 &&
        item->moveToSlot(unit, kept.slot, false))
        return;
    // The handle is resolved again because the attempt above may have cost the item its life. An
    // item that some unit holds by now is left with it.
    if ((item = kept.item.get()) && landing != drop && item->getHolderEntity().isNull())
        item->moveToCell(landing, ITEM_MOVE_FELL, -1);
}

/// The old unit's armour wear per side, as a percentage of its definition's natural armour. A
/// side the definition gives no armour keeps the new unit's full value.
std::array<int, 5> armorWear(const Entity& unit) {
    std::array<int, 5> percent{100, 100, 100, 100, 100};
    const EntityData* data = unit.getData();
    if (!data) return percent;
    const std::array<int32_t, 5>& now = unit.getArmorValues();
    // Integer division rounds down: 30 left of a natural 40 gives 75, and 2 left of 3 gives 66.
    for (size_t s = 0; s < percent.size(); ++s)
        if (data->naturalArmor[s] != 0) percent[s] = now[s] * 100 / data->naturalArmor[s];
    return percent;
}

// Armour fits when its data lists the very anatomy record of the unit's race. Missing item data,
// armour data or race counts as no fit.
bool armorFits(const Item& armor, const Entity& unit) {
    const ItemData* data = armor.getData();
    const RaceData* race = unit.getRace();
    if (!data || !data->armor || !race) return false;
    for (const AnatomyData* a : data->armor->compatibleAnatomies)
        if (a == race->anatomy) return true;
    return false;
}

// Replaces the unit with a newly spawned one. The order matters: refusals come first, then
// everything worth keeping is read or taken off the old unit, which is destroyed before the new
// one spawns; only then are values, armour, items and abilities handed over. Many calls in between
// can run other abilities, so both units are held by handle and resolved again before use.
Outcome mutate(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> target = findEntityTarget(run.objects);
    Entity* old = target.get();
    if (!old || !e.entity || !battleScape) return Outcome::SKIPPED;
    if (old->getData() == e.entity) return Outcome::SKIPPED;
    // The source's faction cannot be worked out without a living actor, and this must be known
    // before anything is changed.
    if (e.faction == SA_FACTION_SOURCE && !run.ability.actor.get()) return Outcome::SKIPPED;

    Pos3D at = old->getOrigin();
    const RaceData* from = old->getRace();
    const RaceData* to = e.entity->race;
    // Only a body that is larger or taller than the old one needs a check for room. When either
    // race is missing, the check is left out.
    if (from && to && (to->size > from->size || to->getHeightInCells() > from->getHeightInCells())) {
        if (!saFitEntity(e, target, at)) return Outcome::SKIPPED;
        if (!(old = target.get())) return Outcome::SKIPPED;
    }
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, e.entity->name, "", "", old);

    // From here on the old unit's values are copied, since it no longer exists when they are
    // applied.
    const int facing = old->getFacing();
    const int tu = old->getAttribCurrent(ATTRIB_TU);
    const int hp = old->getAttribCurrent(ATTRIB_HP);
    const int hpPercent = old->getAttribPercent(ATTRIB_HP);
    // Wear carries over only from a unit without an armour item. Otherwise the percentages stay at
    // zero, so they must be applied under this flag alone or they would strip the new unit's
    // armour.
    const bool keepWear = e.carryArmorDmg && old->getArmor().isNull();
    const std::array<int, 5> wear = keepWear ? armorWear(*old) : std::array<int, 5>{};
    const Handle<Faction> side = mutationFaction(e.faction, *old, run.ability.actor.get());

    // The items wait on this point while neither unit exists to hold them.
    const Pos3D drop = saEntityCentre(*old);
    std::vector<KeptItem> kept;
    Handle<Item> armor;
    const int inv = e.inventory;
    // With any other inventory mode the items are not taken off and are still on the old unit when
    // it is destroyed.
    if (inv == SA_INVENTORY_TRANSFER || inv == SA_INVENTORY_TRANSFER_FULL || inv == SA_INVENTORY_DROP) {
        kept = takeInventory(*old, drop);
        // Worn armour is fetched separately from the inventory, and only if the unit outlived the
        // dropping of its items.
        if (inv == SA_INVENTORY_TRANSFER_FULL && (old = target.get())) {
            armor = old->getArmor();
            if (Item* a = armor.get()) a->moveToCell(drop, ITEM_MOVE_DROPPED, -1, ARMOR_REMOVE_DROP);
        }
    }
    // Every mode but destroy takes the ability list off the unit, so that it outlives the unit.
    // Only the transfer mode hands it on near the end; in other modes it is freed when this
    // function returns.
    std::unique_ptr<SpecialAbilities> abilities;
    // Dropping the items may already have removed the old unit. The new one is spawned all the
    // same, and without abilities to inherit.
    if ((old = target.get())) {
        if (e.saHandling != SA_SA_HANDLING_DESTROY) abilities = old->takeSpecialAbilities();
        old->destroy();
    }

    const Handle<Entity> made = battleScape->spawnEntity(side, false, e.entity->tag, &at, facing, "", "", "",
                                                         "", "", "", AI_TYPE_COUNT);
    saSetFollowEntity(e, made, run.ability.actor);
    Entity* unit = made.get();
    if (unit) {
        // Any other mode leaves the new unit the time units it spawned with.
        if (e.tuHandling == SA_TU_DEFAULT)
            unit->setAttribCurrent(ATTRIB_TU, tu);
        else if (e.tuHandling == SA_TU_DEPLETE)
            unit->zeroTime();
        // The percentage mode scales to the new maximum: a unit at 45 percent turned into one with
        // 30 health gets 13. The same-value mode only lowers: from 20 health, a new unit with 35
        // drops to 20, while one with 15 keeps 15.
        if (e.hpHandling == SA_HP_PERCENT && hpPercent < 100)
            unit->setAttribCurrent(ATTRIB_HP, unit->getAttribMax(ATTRIB_HP) * hpPercent / 100);
        else if (e.hpHandling == SA_HP_SAME && unit->getAttribCurrent(ATTRIB_HP) > hp)
            unit->setAttribCurrent(ATTRIB_HP, hp);
        if (keepWear) {
            std::array<int32_t, 5>& values = unit->getArmorValues();
            // A side worn to 75 percent turns a new value of 60 into 45.
            for (size_t s = 0; s < values.size(); ++s) values[s] = values[s] * wear[s] / 100;
        }
    }

    const Pos3D landing = battleScape->findItemLandingPos(drop);
    if (inv == SA_INVENTORY_TRANSFER_FULL) {
        if (Item* a = armor.get()) {
            // The new unit's own armour is destroyed first to free the slot. Carried armour that
            // does not fit, cannot be put on or has no new unit to wear it is destroyed instead of
            // being left on the ground.
            if ((unit = made.get()) && armorFits(*a, *unit)) {
                if (Item* worn = unit->getArmor().get()) worn->destroy();
                if ((a = armor.get()) && !a->moveToArmorSlot(made))
                    if ((a = armor.get())) a->destroy();
            } else {
                a->destroy();
            }
        }
    }
    if (inv == SA_INVENTORY_TRANSFER || inv == SA_INVENTORY_TRANSFER_FULL) {
        for (const KeptItem& k : kept) returnItem(k, made, drop, landing);
    } else if (inv == SA_INVENTORY_DROP && landing != drop) {
        // These items already lie on the drop point, so they are moved only when the landing cell
        // is a different one.
        for (const KeptItem& k : kept)
            if (Item* item = k.item.get()) item->moveToCell(landing, ITEM_MOVE_FELL, -1);
    }

    // Handing back armour and items can run abilities too, so the unit may be gone again by now.
    if ((unit = made.get())) {
        // The new body's own abilities come first, the old unit's after them.
        if (e.saHandling == SA_SA_HANDLING_TRANSFER) unit->mergeSpecialAbilities(std::move(abilities));
        saSpawnParticles(e.particle, entityCells(*unit), nullptr);
        saPlaySound(e, saEntityCentre(*unit));
        queueFallIfNeeded(made);
    }
    return Outcome::PERFORMED;
}

// Puts the mutation off by moving the whole ability out of the running list into
// saPendingMutations, with the target noted on it. It applies only to an actor with an AI, and not
// at all while noAI is set.
Outcome mutateDelayed(EffectRun& run) {
    const Entity* actor = run.ability.actor.get();
    if (noAI || !actor || !actor->hasAI()) return Outcome::SKIPPED;
    // An ability with the same data that already waits counts as done, so the same data is not
    // queued twice. This one then stays in its list.
    for (const auto& pending : saPendingMutations)
        if (pending && pending->data == run.ability.data) return Outcome::PERFORMED;
    const Handle<Entity> target = findEntityTarget(run.objects);
    if (!target.get() || run.index >= run.list.size()) return Outcome::SKIPPED;
    run.list[run.index]->mutationTarget = target;
    // Ownership moves to the pending list and the emptied slot is erased. The index then names the
    // following ability or the end of the list, which is what LEFT_LIST tells the caller.
    saPendingMutations.push_back(std::move(run.list[run.index]));
    run.list.erase(run.list.begin() + static_cast<std::ptrdiff_t>(run.index));
    return Outcome::LEFT_LIST;
}

Outcome convertProp(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Prop> target = findPropTarget(run.objects);
    Prop* prop = target.get();
    if (!prop || !e.prop) return Outcome::SKIPPED;
    if (prop->getData() == e.prop) return Outcome::PERFORMED;
    const Pos3D at = prop->getPos();
    if (e.effectMessage != -1)
        COMBAT_MSG(e.effectMessage, prop->getDataName(), e.prop->name, "", nullptr, nullptr, at);
    saSpawnParticle(e.particle, at, nullptr);
    saPlaySound(e, at);
    // The message, particle and sound come before the change, so the message can still give the
    // old name. The prop is resolved again in case it did not survive them.
    if ((prop = target.get())) prop->triggerChangeType(e.prop->id, e.support);
    return Outcome::PERFORMED;
}

// Only a weapon's ammunition can be kept, and only if the new item type lists its id as
// compatible.
bool loadedAmmoFits(const Item& weapon, const Item& ammo, const ItemData& into) {
    if (!weapon.getData() || weapon.getData()->itemType != ITEM_WE || !ammo.getData()) return false;
    for (int id : into.compatibleAmmo)
        if (id == ammo.getData()->id) return true;
    return false;
}

Outcome convertItems(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const std::vector<Handle<Item>> targets = findItemTargets(run.objects, run.itemTargets);
    if (targets.empty() || !e.item) return Outcome::SKIPPED;
    for (Handle<Item> h : targets) {
        Item* item = h.get();
        if (!item) continue;
        if (item->getData() == e.item) break;
        const Pos3D at = item->getPos();
        if (e.effectMessage != -1)
            COMBAT_MSG(e.effectMessage, item->getName(), e.item->name, "", nullptr, nullptr, at);
        saSpawnParticle(e.particle, at, nullptr);
        saPlaySound(e, at);
        if (!(item = h.get())) continue;

        Handle<Item> ammo;
        // Ammunition named by the effect takes precedence over what is loaded. Otherwise fitting
        // ammunition is taken out before the weapon is destroyed, so that it can be loaded into
        // the new item.
        if (const Item* loaded = item->getAmmo().get();
            loaded && !e.ammo && loadedAmmoFits(*item, *loaded, *e.item)) {
            ammo = item->getAmmo();
            if (Item* a = ammo.get()) a->removeFromSlot(0);
        }
        // Slot, position and holder are read before the item is destroyed, because the new item is
        // placed by them.
        const InvSlotData* slot = item->getSlot();
        const Pos3D pos = item->getPos();
        const Handle<Entity> holder = item->getHolderEntity();
        item->destroy();

        const Handle<Item> made = WorldFactories::createItem(e.item);
        if (made.isNull()) continue;
        if (ammo.get()) {
            ammo.get()->moveToChamber(made);
        } else if (e.ammo) {
            const Handle<Item> fresh = WorldFactories::createItem(e.ammo);
            if (Item* f = fresh.get()) f->moveToChamber(made);
        }
        Item* fresh = made.get();
        if (!fresh) continue;
        const Entity* unit = holder.get();
        // The ground and chamber slots are not places on a unit, so an item from either goes to a
        // landing cell, as does one the holder cannot take back.
        const bool inSlot = slot && slot != groundSlotRecord && slot != chamberSlotRecord;
        if (inSlot && unit && unit->getMoveItemValidity(made, slot, true) == 0 &&
            fresh->moveToSlot(holder, slot, false))
            continue;
        if ((fresh = made.get()) && battleScape)
            fresh->moveToCell(battleScape->findItemLandingPos(pos), ITEM_MOVE_DROPPED, -1);
    }
    return Outcome::PERFORMED;
}

Outcome convertCell(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    Cell* cell = findCellTarget(run.objects);
    if (!cell || !e.cell) return Outcome::SKIPPED;
    if (cell->getData() == e.cell) return Outcome::PERFORMED;
    const Pos3D at = cell->getPos();
    if (e.effectMessage != -1)
        COMBAT_MSG(e.effectMessage, cell->getName(), e.cell->tag, "", nullptr, nullptr, at);
    saSpawnParticle(e.particle, at, nullptr);
    saPlaySound(e, at);
    // The cell is looked up again by its position instead of reusing the pointer from before the
    // particle and sound.
    if ((cell = mapCellAt(at))) cell->triggerChangeType(e.cell->id, e.support);
    return Outcome::PERFORMED;
}

std::string factionName(Handle<Faction> side) {
    const Faction* f = side.get();
    // A missing faction or a kind outside the name table gives an empty name, which keeps the
    // index below in range.
    if (!f || f->getKind() < 0 || f->getKind() >= kFactionKindCount) return std::string();
    return factionNames[f->getKind()];
}

// Validates the request, rolls the chance, settles the timed record and the AI, and only then
// changes the side. The record has to be made first, because it stores the faction the unit is
// about to leave.
Outcome switchFaction(EffectRun& run) {
    const SpecialAbilityEffect& e = run.effect;
    const Handle<Entity> target = findEntityTarget(run.objects);
    Entity* unit = target.get();
    if (!unit) return Outcome::SKIPPED;
    const Entity* actor = run.ability.actor.get();
    // A switchPercent of -1 means the chance comes from the actor's psi ability, so without an
    // actor there is nothing to roll.
    if (e.switchPercent == -1 && !actor) return Outcome::PERFORMED;
    if (e.faction == SA_FACTION_SAME) {
        logError(
            "SA_EFFECT_SWITCH_FACTION uses invalid/meaningless effectRelativeFaction "
            "(SA_RELATIVE_FACTION_UNCHANGED)",
            "checkTriggers()");
        return Outcome::SKIPPED;
    }
    if (e.faction == SA_FACTION_SOURCE && !actor) {
        logWarning(
            "SA_EFFECT_SWITCH_FACTION uses SA_RELATIVE_FACTION_SOURCE effectRelativeFaction, but source "
            "does not exist (or never existed)",
            "checkTriggers()");
        return Outcome::SKIPPED;
    }
    const Handle<Faction> side = mutationFaction(e.faction, *unit, actor);
    // Neither a side the battle lacks nor a unit outside every side can change faction.
    if (unit->getFaction() == side || side.isNull() || unit->getFaction().isNull()) return Outcome::SKIPPED;

    const int chance = e.switchPercent != -1 ? e.switchPercent : (actor ? actor->getPsiChance(target, 0) : 0);
    if (!randomGen.percent(chance)) {
        // A failed roll has its own text and particle, and the unit keeps its side. The outcome is
        // SKIPPED although something was shown.
        saSetFollowEntity(e, target, run.ability.actor);
        if ((unit = target.get())) {
            if (e.altText != -1) COMBAT_MSG(e.altText, factionName(side), "", "", unit);
            saSpawnParticles(e.particle2, entityCells(*unit), nullptr);
            saPlaySound(e, saEntityCentre(*unit));
        }
        return Outcome::SKIPPED;
    }

    const int round = battleScape ? battleScape->getRound() : 0;
    // The pointer refers into timedFactionChanges, so adding or removing a record invalidates it.
    // Each branch below does this as its last use of the entry.
    TimedFactionChange* entry = nullptr;
    for (TimedFactionChange& c : timedFactionChanges)
        if (c.entity == target) {
            entry = &c;
            break;
        }
    // Sent back to the side a timed change took it from: the change is over, and the unit's own
    // AI returns with it (the record would otherwise send it "back" into the side it is in).
    std::unique_ptr<EntityAI> homeAI;
    if (entry && entry->formerFaction == side) {
        // The AI must be moved out before the record that owns it is removed.
        homeAI = std::move(entry->suspendedAI);
        removeTimedFactionChange(target);
    } else if (e.duration > 0) {
        if (!entry) {
            // The unit's own AI waits in the record until the switch ends.
            timedFactionChanges.emplace_back(target, unit->getFaction(), unit->takeAI(), round + e.duration);
        } else if (entry->endRound > round + e.duration) {
            return Outcome::SKIPPED;
        } else {
            // Only the end moves. The record keeps the first former faction and AI, so a chain of
            // timed switches still leads back to the original side.
            entry->endRound = round + e.duration;
        }
    } else if (entry) {
        // A switch without a duration is for good, so the record that would send the unit back is
        // dropped.
        removeTimedFactionChange(target);
    }
    // With no AI of its own to return to, the unit has its present one cleared before the change
    // of side, unless noAI is set.
    if (homeAI)
        unit->setAI(std::move(homeAI));
    else if (!noAI)
        unit->setAI(nullptr);
    unit->changeFaction(side, AI_TYPE_COUNT);
    if (!(unit = target.get())) return Outcome::PERFORMED;
    if (e.tuHandling == SA_TU_DEPLETE)
        unit->zeroTime();
    else if (e.tuHandling == SA_TU_RESTORE)
        unit->setAttribCurrent(ATTRIB_TU, unit->getAttribMax(ATTRIB_TU));
    if (e.effectMessage != -1) COMBAT_MSG(e.effectMessage, factionName(side), "", "", unit);
    saSpawnParticles(e.particle, entityCells(*unit), nullptr);
    saPlaySound(e, saEntityCentre(*unit));
    return Outcome::PERFORMED;
}

}  // namespace

// Types outside this family are SKIPPED. Of the handlers, only mutateDelayed can return LEFT_LIST,
// after which the run's index no longer names the same ability.
EffectOutcome runChangeEffect(EffectRun& run) {
    switch (run.effect.effectType) {
        case SA_EFFECT_MUTATE:
            return mutate(run);
        case SA_EFFECT_MUTATE_DELAYED:
            return mutateDelayed(run);
        case SA_EFFECT_CONVERT_PROP:
            return convertProp(run);
        case SA_EFFECT_CONVERT_ITEM:
            return convertItems(run);
        case SA_EFFECT_CONVERT_CELL:
            return convertCell(run);
        case SA_EFFECT_SWITCH_FACTION:
            return switchFaction(run);
        default:
            return Outcome::SKIPPED;
    }
}

// Copies the settings of the ability's delayed mutation for use when it falls due. If several
// effects are of that type the last one counts; if there is none, the result is false and `out` is
// left untouched.
bool saDelayedMutation(const SpecialAbilityData& ability, DelayedMutation& out) {
    const SpecialAbilityEffect* last = nullptr;
    for (const auto& effect : ability.effects)
        if (effect && effect->effectType == SA_EFFECT_MUTATE_DELAYED) last = effect.get();
    if (!last) return false;
    out.definition = last->entity;
    out.relativeFaction = last->faction;
    out.tuMode = last->tuHandling;
    out.keepArmor = last->carryArmorDmg;
    out.particle = last->particle;
    out.message = last->effectMessage;
    out.sound = last->sound;
    return true;
}
