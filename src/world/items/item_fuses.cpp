// Grenades and fuses: arming by hand, what a fuse does when its item reaches the ground, the
// proximity test and the explosion of the item itself.

#include <memory>

#include "data/explosion_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/explosion.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

void Item::primeGrenade(int turns) {
    if (data->grenadeUseType != GRENADE_USE_PRIME) {
        logFatal(data->tag + " is not GRENADE_USE_PRIME", "Item::primeGrenade()");
        return;
    }
    // Zero turns is accepted, but a negative count is not, because -1 in count is the value the
    // landing and proximity checks read as not armed.
    if (turns < 0) {
        logFatal(data->tag + " got invalid count (" + intToString(turns) + ")", "Item::primeGrenade()");
        return;
    }
    count = turns;
}

void Item::activateGrenadeProximity() {
    if (data->grenadeUseType != GRENADE_USE_PROXY && data->grenadeUseType != GRENADE_USE_PROXY_A) {
        logFatal(data->tag + " is not GRENADE_USE_PROXIMITY or GRENADE_USE_PROXIMITY_AUTO",
                 "Item::activateGrenadeProximity()");
        return;
    }
    // Zero marks the fuse as armed; with -1 here a landing "PROXY" item would not be listed and
    // checkProximity would refuse it.
    count = 0;
}

// moveToCell asks this once pos is the landing cell but before the item joins the cell's list, so
// true means it goes off without ever lying there. Placing by hand neither sets off nor lists any
// fuse.
bool Item::landingFuseExplodes(int moveKind, int fallHeight) {
    if (moveKind == ITEM_MOVE_PLACED) return false;
    const bool thrown = moveKind == ITEM_MOVE_THROWN;
    switch (data->grenadeUseType) {
        case GRENADE_USE_VOLAT:
            // A fall from level 2 to level 1 gives fallHeight 1 and explodes even when dropped; a
            // drop within one level gives 0 and does not, while a throw or a fall explodes at any
            // height.
            return moveKind != ITEM_MOVE_DROPPED || fallHeight >= 1;
        case GRENADE_USE_IMPACT:
            return thrown || (moveKind == ITEM_MOVE_FELL && fallHeight >= 1);
        case GRENADE_USE_PROXY_A:
            // Only a throw queues this fuse, and count is not consulted, unlike the case below.
            if (thrown && battleScape) battleScape->addPendingProximityItem(handle);
            return false;
        case GRENADE_USE_PROXY:
            if (count == 0 && battleScape) battleScape->addProximityItem(handle);
            return false;
        case GRENADE_USE_PRIME: {
            if (count == -1) return false;
            const Entity* thrower = user.get();
            // A primed grenade thrown by a unit that is gone lies unlisted.
            if (thrown && !thrower) return false;
            // The side is stored now, while the thrower can still be looked up; an item that
            // dropped or fell with its user gone takes the faction whose turn it is.
            ownerFaction = thrower       ? thrower->getFaction()
                           : battleScape ? battleScape->getCurrentFaction()
                                         : Handle<Faction>();
            if (battleScape) battleScape->addPrimedItem(handle);
            return false;
        }
        default:
            return false;
    }
}

bool Item::checkProximity(Handle<Entity> mover) {
    if (slot != groundSlotRecord) {
        logFatal("Called on item (" + data->tag + ") not in cell inventory", "Item::checkProximity()");
        return false;
    }
    if (count == -1) {
        logFatal("Called on non-active item (" + data->tag + ")", "Item::checkProximity()");
        return false;
    }
    Entity* unit = mover.get();
    if (!unit || !unit->isAdjacentTo(pos)) return false;
    COMBAT_MSG(kCombatMsgProximityTrip, data->name, "", "", unit);
    // This ends in destroy(), so the caller must not touch the item after a true result.
    explodeThrown();
    return true;
}

void Item::explodeThrown() {
    const ExplosionData* explosion = data->thrownExplosion;
    if (!explosion) {
        logFatal("Item (" + data->tag + ") at " + toString(getPos()) + " has no explosionThrown",
                 "Item::explodeThrown()");
        return;
    }
    // Position, user and faction are read and handed to the explosion state before destroy()
    // deletes the item that holds them.
    const Pos3D at = getPos();
    if (explosion->combatText2.empty())
        COMBAT_MSG(kCombatMsgItemExplodes, data->name, "", "", nullptr, nullptr, at);
    else
        COMBAT_MSG(kCombatMsgItemExplodesT, data->name, explosion->combatText2, "", nullptr, nullptr, at);
    // A primed grenade keeps its side: it goes off as his side's though its thrower is gone.
    if (battleScape)
        battleScape->addState(std::make_unique<SExplosionExpand>(user, explosion, at, nullptr, ownerFaction));
    destroy();
}
