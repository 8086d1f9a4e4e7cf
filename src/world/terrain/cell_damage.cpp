// Damage to terrain cells: fire and smoke, destruction into a damaged type, ground or open
// air with what falls from it, hits by weapons and thrown objects, and the explosion impact on
// everything a cell holds.

#include <memory>
#include <vector>

#include "data/cell_data.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/damage_roll.h"
#include "world/items/item.h"
#include "world/movement/entity_fall.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/terrain/object_damage.h"
#include "world/terrain/prop.h"
#include "world/terrain/prop_fall.h"
#include "world/terrain/support.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"

namespace {

// False without a battle as well, so checkPropInOpenAir then skips the prop's support check and
// goes straight on to finishOpenAir.
bool gravityOn() {
    return battleScape && battleScape->isGravityOn();
}

/// Turns the cell into the map's ground; false (logged) when the map has none.
bool becomeGround(Cell& cell) {
    // Without a ground type the cell keeps its present type, and callers run the support checks
    // only on true, since nothing has changed for the neighbours.
    if (!groundCellRecord) {
        logError("No ground cell type for " + toString(cell.getPos()), "Cell::takeDamage()");
        return false;
    }
    cell.changeType(groundCellRecord->id);
    return true;
}

}  // namespace

// Works in a fixed order: smoke ends early, then ignition, then the integrity test, and only a
// cell that fails it is replaced. The result is true only past that test; catching fire alone
// returns false.
bool Cell::takeDamage(int amount, int damageType, bool destroy, bool noRubble, int cause) {
    if (!data) return false;
    if (damageType == DAMAGE_SM) {
        // Smoke puts out the fire first, then the amount is added to the smoke level. It never
        // wears down the cell, whatever its integrity.
        if (!blocksGas()) {
            extinguish();
            modSmokeLevel(amount);
        }
        return false;
    }
    const MaterialData* material = data->material;
    // A threshold of -2 rules out ignition by either damage type below, while -1 rules out only
    // the DAMAGE_HE case.
    if (amount != 0 && material && material->ignitionThreshold != -2) {
        const int threshold = material->ignitionThreshold;
        const int fuel = material->burnFuel;
        if (damageType == DAMAGE_IN) {
            // A cell already burning gains just 2, so repeated hits don't add the full fuel each
            // time; with fuel 6, a fresh fire starts at 8.
            modFireLevel(fireLevel != 0 ? 2 : fuel + 2);
            scorekeeper.addScore(SCORE_FIRES_STARTED, 1, "");
        } else if (damageType == DAMAGE_HE && threshold != -1 && fireLevel == 0 && amount >= threshold &&
                   fuel != 0 && randomGen.percent((amount - threshold) / 2)) {
            // The chance is half the excess over the threshold, in whole percent: amount 60
            // against threshold 20 gives 20 percent, and an excess of 0 or 1 gives none.
            modFireLevel(randomGen.randInt(0.0f, static_cast<float>(2 * fuel)));
            scorekeeper.addScore(SCORE_FIRES_STARTED, 1, "");
        }
    }
    const int integrity = data->integrity;
    // An integrity of -1 withstands any amount and yields only to destroy. Otherwise reaching the
    // integrity is enough: at 40, an amount of 39 holds and 40 breaks the cell.
    if (!destroy && (integrity == -1 || amount < integrity)) return false;

    if (!noRubble) {
        // The fire level is read after the ignition above, so a cell that this same hit set alight
        // gives off no destruction smoke.
        if (material && material->destructionSmoke > 0 && fireLevel == 0)
            modSmokeLevel(randomGen.randInt(1.0f, static_cast<float>(material->destructionSmoke)));
        if (data->destructionSound) playBattleSound(pos, data->destructionSound, ISG_DEST);
    }
    // A type with a damaged form stops there, without a message, support checks or falls. With
    // destroy set this step is skipped and the cell goes on to ground or open air.
    if (data->destroyedCell >= 0 && !destroy) {
        changeType(data->destroyedCell);
        return true;
    }
    if (data->announceDestruction) {
        const int message = destructionMessage(cause, "Cell::takeDamage()");
        if (message >= 0) COMBAT_MSG(message, data->name, "", "", nullptr, nullptr, pos);
    }

    const Pos3D p = pos;
    const Cell* below = p.z > 0 ? mapCellAt(Pos3D(p, 0, 0, -1)) : nullptr;
    // The damage left after breaking this cell decides. With amount 70 and integrity 40, 30 is
    // left: earth below of integrity 50 holds and this cell becomes ground, while earth of
    // integrity 30 gives way and this cell becomes open air.
    if (p.z == 0 || (below && below->isEarth() && amount - integrity < below->getDataValueB())) {
        if (becomeGround(*this)) supportChecks();
        return true;
    }
    if (!emptyCellRecord) {
        logError("No open air cell type for " + toString(p), "Cell::takeDamage()");
        return true;
    }
    // Kept because changeType replaces data, and the rubble and the excess damage are later worked
    // out from the type that was destroyed.
    const CellData* oldType = data;
    changeType(emptyCellRecord->id);
    // The follow-up is handed over before supportChecks starts the examination it has to wait for.
    // It carries the position instead of the cell, which is looked up again when it runs.
    supportThen([=] { checkPropInOpenAir(p, oldType, amount, damageType, noRubble); });
    supportChecks();
    return true;
}

void Cell::checkPropInOpenAir(const Pos3D& p, const CellData* oldType, int amount, int damageType,
                              bool noRubble) {
    Cell* cell = mapCellAt(p);
    if (!cell) return;
    const Handle<Prop> held = cell->prop;
    // With no prop to examine, or one already falling, the rest follows at once with a null
    // handle, so finishOpenAir adds no second fall for that prop.
    if (gravityOn() && held.notNull() && !battleScape->isPropFalling(held)) {
        supportThen([=] { finishOpenAir(p, oldType, amount, damageType, noRubble, held); });
        held->checkSupport();
        return;
    }
    finishOpenAir(p, oldType, amount, damageType, noRubble, Handle<Prop>());
}

void Cell::finishOpenAir(const Pos3D& p, const CellData* oldType, int amount, int damageType, bool noRubble,
                         Handle<Prop> fallingProp) {
    Cell* cell = mapCellAt(p);
    if (!cell) return;
    if (fallingProp.notNull() && battleScape) battleScape->addState(std::make_unique<SPropFall>(fallingProp));
    if (const Entity* unit = cell->entity.get(); unit && unit->shouldFall(false, false) && battleScape)
        battleScape->addState(std::make_unique<SEntityFall>(cell->entity));

    // The bodies of units larger than one cell take their units with them.
    for (;;) {
        // The search restarts from the front each round, because killEntity can change the item
        // list and would invalidate a running iterator.
        Item* body = nullptr;
        for (Handle<Item> h : cell->items)
            if (Item* item = h.get(); item && item->isLargeBody()) {
                body = item;
                break;
            }
        if (!body) break;
        const size_t before = cell->items.size();
        body->killEntity();
        // Ends the loop when the kill took nothing off the cell; the same body would otherwise be
        // found again forever.
        if (cell->items.size() >= before) break;
    }
    // The items fall to where they come to rest; one that cannot leave stays.
    while (!cell->items.empty() && battleScape) {
        const Handle<Item> top = cell->items.front();
        Item* item = top.get();
        if (!item) {
            cell->items.erase(cell->items.begin());
            continue;
        }
        const Pos3D landing = battleScape->findItemLandingPos(p);
        if (landing == p || !cellMap.inBounds(landing)) break;
        item->moveToCell(landing, ITEM_MOVE_FELL, p.z, 0);
        // An item still on top after its move would be picked again without end, so the loop gives
        // up on it and on those beneath.
        if (!cell->items.empty() && cell->items.front() == top) break;
    }
    // Rubble needs an empty prop slot, and gets the damage left over from breaking the old type.
    if (!noRubble && cell->prop.isNull() && oldType)
        placeRubble(oldType->rubble, p, amount - oldType->integrity, damageType);
    if (p.z > 0)
        if (Cell* below = mapCellAt(Pos3D(p, 0, 0, -1)); below && below->isEarth() && becomeGround(*below))
            below->supportChecks();
}

bool Cell::takeTriggerDamage(int amount, int damageType) {
    if (!data) return false;
    // The material's percentage is applied here, so takeDamage can compare the result directly
    // with the integrity.
    const int damage =
        maxDamage(amount, damageType, DAMAGE_ROLL_FIXED, materialPercent(getMaterial(), damageType));
    return takeDamage(damage, damageType, false, false, 0);
}

void Cell::triggerChangeType(int typeId, bool noSupportCheck) {
    changeType(typeId);
    if (!noSupportCheck) supportChecks();
}

void Cell::attenuateBlast(int& power, float factor) const {
    // The result is cut to a whole number: power 100, resistance 25 and factor 0.5 leave 87. The
    // prop then weakens what remains, not the original power.
    if (data)
        power =
            static_cast<int>(static_cast<float>(power) - static_cast<float>(data->blastResistance) * factor);
    if (const Prop* p = prop.get()) p->attenuateBlast(power, factor);
}

void Cell::takeHit(Handle<Entity> attacker, bool ranged, TriggeredAbilityList* attackAbilities,
                   const ItemData* weapon, Handle<Item> thrownItem) {
    if (!data || !weapon) return;
    const int type = ranged ? weapon->damageType : weapon->meleeDamageType;
    if (type == DAMAGE_SM || type == DAMAGE_NA) return;
    const int percent = materialPercent(getMaterial(), type);
    const int base = getItemDamage(*weapon, attacker, ranged);
    // DAMAGE_SP rolls nothing but still goes on to the triggers; it leaves the method right after
    // them.
    const int damage = type == DAMAGE_SP ? 0 : rollDamage(base, type, DAMAGE_ROLL_OBJECT, percent);
    // The shared trigger context must describe this hit before checkTriggers runs.
    saTriggerContext.DMG_TYPE = damageTypeName(type);
    saTriggerContext.DMG_AMT = damage;
    if (attackAbilities && battleHooks.checkTriggers) {
        const Pos3D at = pos;
        for (int trigger : {SA_TRIGGER_MELEE_HIT_CELL, SA_TRIGGER_PROJ_HIT_CELL, SA_TRIGGER_PROJ_HIT_OBJECT})
            battleHooks.checkTriggers(*attackAbilities, trigger, attacker.get(), nullptr, nullptr, &at);
    }
    if (type == DAMAGE_SP) return;
    if (!ranged && weapon->grenadeUseType == GRENADE_USE_VOLAT)
        if (Item* thrown = thrownItem.get()) thrown->explodeThrown();
    // A destroyed cell has had its own sound and message in takeDamage, so the impact sound and
    // report are only for one that held.
    if (takeDamage(damage, type, false, false, 1)) return;
    if (const SoundData* sound = weaponHitSound(getMaterial(), *weapon, ranged))
        playBattleSound(pos, sound, ISG_IMPACT);
    if (!ranged)
        COMBAT_MSG(weaponReportMessage(base, type, percent, data->integrity), data->name, "", "", nullptr,
                   nullptr, pos);
}

void Cell::takeExplosionHit(Handle<Entity> attacker, Handle<Faction> attackerSide,
                            const ExplosionData* explosion, const Pos3D& origin, int damage,
                            int damageBelow) {
    if (!explosion) return;
    const int type = explosion->damageType;
    if (!items.empty()) {
        const bool listsAbilities = !explosion->specialAbilities.empty();
        if (listsAbilities) {
            // Abilities may add or remove items while the loop runs, so it walks a copy of the
            // handles and resolves each one anew.
            const std::vector<Handle<Item>> struck = items;
            for (Handle<Item> h : struck) {
                Item* item = h.get();
                if (!item) continue;
                SpecialAbilities blast(explosion->specialAbilities);
                triggerAbilities(SA_TRIGGER_EXPL_HIT_ITEM, attacker.get(), nullptr, nullptr, item, nullptr,
                                 nullptr, &blast, nullptr, nullptr, item, nullptr);
            }
        }
        if (type != DAMAGE_SP) {
            // One roll serves all items here: at 30, durability 30 is destroyed, 31 survives, and
            // -1 is exempt.
            const int rolled = rollDamage(damage, type, DAMAGE_ROLL_GROUND_ITEM, 100);
            if (rolled > 0) {
                const std::vector<Handle<Item>> struck = items;
                for (Handle<Item> h : struck) {
                    Item* item = h.get();
                    if (!item || item->getDurability() == -1 || item->getDurability() > rolled) continue;
                    item->triggerDestroyed(type);
                    // Its ITEM_DESTROYED ability may have taken it already.
                    if (Item* still = h.get()) still->destroy();
                }
            }
        }
    }
    // Unit and prop are struck before the cell, whose destruction could send them falling. Both
    // get the full damage, even above the origin's level.
    if (Entity* unit = entity.get())
        unit->takeExplosionDamage(attacker, attackerSide, explosion, origin, damage);
    if (Prop* p = prop.get()) p->takeExplosionHit(attacker, explosion, damage);
    if (!explosion->specialAbilities.empty()) {
        saTriggerContext.DMG_AMT = damage;
        SpecialAbilities blast(explosion->specialAbilities);
        const Pos3D at = pos;
        triggerAbilities(SA_TRIGGER_EXPL_HIT_CELL, attacker.get(), nullptr, nullptr, nullptr, &at, nullptr,
                         &blast, nullptr, nullptr, nullptr, &at);
    }
    if (type == DAMAGE_SP) return;
    // For an origin on level 2, a cell on level 3 takes damageBelow, while cells on levels 2 and 1
    // take damage.
    const int struck = pos.z > origin.z ? damageBelow : damage;
    takeDamage(rollDamage(struck, type, DAMAGE_ROLL_OBJECT, materialPercent(getMaterial(), type)), type,
               false, false, 1);
}
