// The map view's input: the debug switch and level change, the debug and cheat commands and the
// orders to the acting unit.

#include <algorithm>
#include <memory>
#include <vector>

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "effects/particle2d.h"
#include "effects/particle2d_data.h"
#include "effects/particle2d_engine.h"
#include "engine/command.h"
#include "game/map_orders.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/interface_msg.h"
#include "interface/inventory.h"
#include "interface/message.h"
#include "interface/message_log.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/entity_move.h"
#include "world/movement/movement_range.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// Null without a battle, or when the current faction's handle leads nowhere, so each caller tests
// the result before using it.
Faction* actingFaction() {
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

// Builds on actingFaction(): a unit returned here implies that battleScape is set, which lets the
// orders that hold an actor use the battle without testing it again.
Entity* actingUnit() {
    Faction* f = actingFaction();
    return f ? f->getActor().get() : nullptr;
}

/// The map's display modes by the battle's render mode.
const char* const kFovDisplayModeNames[4] = {"Normal", "Unlit", "Grayscale", "Unlit Grayscale"};

/// The direction of a step order; -1 for any other id.
int stepDirection(int id, const Entity* actor) {
    // A step forward takes the unit's own facing as its direction. Without a unit it yields -1, so
    // stepOrAttackOrder() does not treat the command as a step and it ends without effect.
    if (id == CMD_MOVE_FORWARD) return actor ? actor->getFacing() : -1;
    // Directions 0 to 7 are the compass steps, counted from CMD_MOVE_N, which leaves 8 and 9 for
    // up and down. The subtraction below needs the eight compass ids to stay consecutive and in
    // facing order.
    if (id == CMD_MOVE_UP) return 8;
    if (id == CMD_MOVE_DOWN) return 9;
    if (id >= CMD_MOVE_N && id <= CMD_MOVE_NW) return id - CMD_MOVE_N;
    return -1;
}

}  // namespace

// Routes one command through a series of gates, and the order of the gates matters: children
// first, then what must work while the battle is busy, then debug, cheats, unit orders and aiming.
// True means the command was taken; false leaves it to whoever called.
bool CMap::input(const Command& command) {
    if (isHidden()) return false;
    if (inputChildren(command)) return true;
    const int id = command.id;
    // Tested ahead of the blocked-input gate below, so that a move can be stopped while the battle
    // refuses other orders. If there was nothing to interrupt, the command runs through the
    // remaining gates and comes back untaken, since the order range leaves it out.
    if (inputMode == CMD_DOMAIN_BS && id == CMD_STOP_MOVE && battleScape && battleScape->interruptMove())
        return true;
    // A label key's release takes its labels whatever the battle is doing: only a press waits
    // until the side may act. The battle's timed labels are not the key's (a press refused while
    // the battle was busy held nothing): they keep their own end.
    if (id >= CMD_LAB_HOSTILES && id <= CMD_UNLAB_ITEMS && (id - CMD_LAB_HOSTILES) % 2 == 1) {
        // Press and release ids alternate, so an odd offset is a release and half of it is the
        // kind: offset 3 gives 3 / 2 = 1, the friendlies. The ids must stay paired in the order of
        // mapLabelType.
        const int kind = (id - CMD_LAB_HOSTILES) / 2;
        // An expiry of 0 marks labels held by the key. Any other value belongs to timed labels,
        // which the release leaves alone while still being taken.
        if (labelsExpireAt[kind] == 0 && battleHooks.hideMapLabels) battleHooks.hideMapLabels(kind);
        return true;
    }
    // Everything after this gate may use battleScape without a test, including the cheat, view and
    // end-of-turn handlers.
    if (!battleScape || battleScape->isInputBlocked()) return false;
    if (id >= CMD_DEBUG_TOGGLE && id <= CMD_Z_DOWN) {
        debugCommand(id);
        return true;
    }
    if (id >= CMD_BREAK && id <= CMD_TELEPORT) {
        // Cheat ids come back untaken unless their domain is active, which debugCommand() switches
        // together with debugMode.
        if (!commandMgr->isDomainActive(CMD_DOMAIN_CHEAT)) return false;
        cheatCommand(id);
        return true;
    }
    // The stop command lies inside this id range but was dealt with above, so it is excluded.
    // Otherwise order(), which returns true for any id, would claim it even when no move was
    // interrupted.
    if (inputMode == CMD_DOMAIN_BS && id >= CMD_SELECT_MOVE && id <= CMD_COMBAT_LOG && id != CMD_STOP_MOVE)
        return order(id);
    // While aiming, Space confirms and does nothing else: its game-wide binding, sent before the
    // aim's, would bring back the last notice on the strip (a refusal long since read).
    if (inputMode == CMD_DOMAIN_BS_TARGETING && id == CMD_INTERFACEMSG) return true;
    // While aiming, the ordinary unit orders above are out of reach because their range asks for
    // the battle domain; what arrives here goes to the targeting commands.
    if (inputMode == CMD_DOMAIN_BS_TARGETING && id >= CMD_TARG_CONF && id <= CMD_TOG_SIDEVIEW)
        return targetingCommand(id);
    return false;
}

// Handles the whole range from CMD_DEBUG_TOGGLE to CMD_Z_DOWN. Any id that is not a level change
// flips debug mode, so a new id placed in that range needs its own branch here.
void CMap::debugCommand(int id) {
    if (id == CMD_Z_UP) {
        zViewUp();
    } else if (id == CMD_Z_DOWN) {
        zViewDown();
    } else {
        debugMode = !debugMode;
        // The cheat domain follows the new value of debugMode, so the two agree after each toggle;
        // input() consults the domain, not the flag.
        commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, debugMode);
        showToggleMessage("Debug Mode: ", debugMode);
    }
}

// Expects a running battle, which input() has checked, but copes with a missing side or unit:
// those cases test their pointer and do nothing without it. The toggles flip their flag first and
// then report it, so the message shows the new state.
void CMap::cheatCommand(int id) {
    Faction* side = actingFaction();
    Entity* actor = actingUnit();
    Pos2D mouseCell;
    switch (id) {
        case CMD_CLEAR_KMAP:
        case CMD_FILL_KMAP:
            // Both ids share one path: a fill value of 1 marks every cell as explored and 0
            // forgets them all. Without a side there is no map, and nothing is reset.
            if (Matrix3D<uint8_t>* known = side ? side->getExploredMap() : nullptr) {
                known->fill(id == CMD_FILL_KMAP ? 1 : 0);
                // A walk leads only through known cells: the walk and reach shown are priced anew.
                resetPathTarget();
                dijkstraEntityMovementData::invalidate();
            }
            break;
        case CMD_TOG_GRAVITY:
            battleScape->gravityOn = !battleScape->gravityOn;
            showToggleMessage("Gravity: ", battleScape->gravityOn);
            break;
        case CMD_INCR_HOUR:
            battleScape->nextHour();
            break;
        case CMD_DECR_HOUR:
            battleScape->previousHour();
            break;
        case CMD_TOG_LENIENT:
            battleScape->toggleLenientLOF();
            showToggleMessage("Lenient LOF: ", battleScape->isLenientLOF());
            break;
        case CMD_MAX_ATTRIB:
        case CMD_RAND_ATTRIB:
            // The flag tells the two ids apart: true for the maximum, false for a random roll.
            if (actor) actor->rollAttributes(id == CMD_MAX_ATTRIB);
            break;
        case CMD_SHOW_EXPLOSN:
            showExplosion = !showExplosion;
            showToggleMessage("Show Explosion: ", showExplosion);
            break;
        case CMD_SHOW_LIGHT:
            showLight = !showLight;
            showToggleMessage("Show Light: ", showLight);
            break;
        case CMD_SHOW_AMBIENCE:
            showAmbience = !showAmbience;
            showToggleMessage("Show Ambience: ", showAmbience);
            break;
        case CMD_TOG_FLYING:
            if (actor) {
                actor->setFlying(!actor->isFlying());
                showToggleMessage(actor->getName() + " Flying: ", actor->isFlying());
            }
            break;
        case CMD_UNLIM_TU:
            battleScape->unlimitedTU = !battleScape->unlimitedTU;
            showToggleMessage("Unlimited TU: ", battleScape->unlimitedTU);
            break;
        case CMD_UNLIM_AMMO:
            battleScape->unlimitedAmmo = !battleScape->unlimitedAmmo;
            showToggleMessage("Unlimited Ammo: ", battleScape->unlimitedAmmo);
            break;
        case CMD_PERFECT_ACC:
            battleScape->perfectAccuracy = !battleScape->perfectAccuracy;
            showToggleMessage("Perfect Accuracy: ", battleScape->perfectAccuracy);
            break;
        case CMD_SHOW_RELATION:
            for (const std::string& line : relationLines()) combatLog.add(makeRawMessage(line));
            if (interfaceMsgConsole)
                interfaceMsgConsole->showMsg(makeRawMessage("Faction Relations added to Combat Log"));
            break;
        case CMD_TELEPORT:
            // The mouse gives only a column and a row; the level comes from the one in view. The
            // && order matters, as mouseCell means something only after getMouseCell() has
            // succeeded.
            if (actor && getMouseCell(mouseCell))
                teleportOrder(*actor, Pos3D(mouseCell.x, mouseCell.y, zView));
            break;
        default:
            break;
    }
}

// One click has three meanings. On the acting unit it opens the inventory, on another unit of the
// same side it makes that unit the actor, and on a cell without a listed unit it orders a walk
// there.
void CMap::selectOrMove() {
    Pos2D m;
    if (!getMouseCell(m)) return;
    Faction* side = actingFaction();
    for (auto it = visualEntities.begin(); it != visualEntities.end(); ++it) {
        // Matches column and row but not level, so a unit shown at (5, 7) is hit whichever level
        // is in view. Its own level still comes from the list entry, which is used for the cell
        // lookup below.
        if (it->x != m.x || it->y != m.y) continue;
        const Cell* cell = cellMap.inBounds(*it) ? cellMap.at(*it).get() : nullptr;
        Handle<Entity> unit = cell ? cell->getEntity() : Handle<Entity>();
        // The list can lag behind the map. The stale entry is dropped and the click ends here,
        // because erasing invalidates the iterator the loop would go on with. A second click then
        // finds no such entry.
        if (!unit.get()) {
            logError("Erased missing Entity, visualEntities outdated", "CMap::mouse()");
            visualEntities.erase(it);
            return;
        }
        // A click on another side's unit is swallowed, and does not turn into a walk to its cell.
        if (!side || unit->getFaction().get() != side) return;
        if (side->getActor() == unit) {
            if (inventoryOpener) inventoryOpener(unit);
        } else {
            side->setActor(unit);
            viewActiveActor();
        }
        return;
    }
    Entity* actor = actingUnit();
    if (!actor) return;
    // The clicked cell is a wish, not yet the goal: pathDestination() settles the actual cell, and
    // takes into account whether the unit flies.
    const Pos3D goal = pathDestination(Pos3D(m.x, m.y, zView), actor->isFlying());
    // Held by a unique_ptr because the move state takes the path over. findPath() fills it first,
    // and it is handed on only when a route was found; otherwise it is freed here.
    auto path = std::make_unique<std::vector<Pos3D>>();
    int tu = 0, stamina = 0;
    if (battleScape->findPath(actor->getOrigin(), goal, actor, *path, tu, stamina))
        battleScape->addState(
            std::make_unique<SEntityMove>(actor->getHandle(), goal, std::move(path), nullptr, false));
    else
        SHOW_MSG(kMsgNoRoute, "", "", "", actor);
}

// Turns an accepted attack order into aiming; the attack itself is not carried out here. It
// records the item, mode and ranges that the targeting commands work from, then switches on the
// preview that suits the mode.
void CMap::startAttack(Entity& actor, int hand, int mode) {
    Handle<Item> item = attackOrder(actor, hand, mode);
    // An empty handle means the order was not accepted, and the map stays in its present input
    // mode with the former targeting values untouched.
    if (!item.get()) return;
    targetingItem = item;
    targetingMode = mode;
    setInputMode(CMD_DOMAIN_BS_TARGETING);
    // -1 stands before the first index, so cycling through targets begins afresh with each aim.
    targetCycleIndex = -1;
    // Melee leaves before the ranges are set, so targetingMaxRange, targetingMinRange and
    // explosionPreview may still hold values of an earlier aim while a melee attack is being
    // targeted.
    if (mode == ATTACK_MODE_MELEE) {
        setLofPreview(true);
        return;
    }
    // A throw's reach depends on the thrower and the item together, whereas other modes use the
    // range of the item alone.
    targetingMaxRange = mode == ATTACK_MODE_THROW ? actor.getThrowRange(item) : item->getRange();
    targetingMinRange = 0;
    explosionPreview = ExplosionSpread();
    // Thrown items and those with a targeting value of -1 get the POF preview, and the rest get
    // the LOF one.
    if (mode == ATTACK_MODE_THROW || item->getTargetingValue() == -1)
        setPofPreview(true);
    else
        setLofPreview(true);
}

// Checks run from unit to hand to item to time, and the first failure gives its message and ends
// the order with nothing changed. The hand is 1 for primary and 2 for secondary; byHand asks for
// the panel where the fuse can be chosen.
void CMap::primeOrder(Entity& actor, int hand, bool byHand) {
    if (actor.cannotUseItems()) {
        SHOW_MSG(kMsgCannotPrime, "", "", "", &actor);
        return;
    }
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    Handle<Item> handle = actor.getItemInSlot(slot);
    Item* grenade = handle.get();
    if (!grenade) {
        SHOW_MSG(kMsgHandEmpty, slot->name, "", "", &actor);
        return;
    }
    if (!grenade->isManualGrenade()) {
        SHOW_MSG(kMsgNotPrimable, grenade->getName(), "", "", &actor);
        return;
    }
    // The time is tested here for all kinds of grenade but deducted inside the cases, since not
    // each of them spends it.
    const int cost = actor.getPrimeCost();
    if (!actor.hasEnoughTime(cost)) {
        SHOW_MSG(kMsgNoTu, "", "", "", &actor);
        return;
    }
    const std::string name = grenade->getName();
    switch (const int use = grenade->getGrenadeUseType()) {
        case GRENADE_USE_PROXY:
            // Arming a proximity grenade asks for the time of a prime but spends none.
            grenade->activateGrenadeProximity();
            SHOW_MSG(kMsgProximityArmed, name, "", "", &actor);
            COMBAT_MSG(kCombatMsgArmsProximity, name, "", "", &actor);
            break;
        case GRENADE_USE_PRIME:
            // With byHand the order hands over to the panel and deducts nothing itself. The direct
            // order primes with 0, the same figure its two messages carry.
            if (byHand) {
                if (primeOpener) primeOpener(actor.getHandle(), handle);
                break;
            }
            grenade->primeGrenade(0);
            actor.deductTime(cost);
            SHOW_MSG(kMsgPrimed, name, "0", "", &actor);
            COMBAT_MSG(kCombatMsgPrimes, name, "0", "", &actor);
            break;
        case GRENADE_USE_REMOTE: {
            // Setting a remote charge produces a detonator that needs a hand of its own, so a
            // second, empty hand is required besides the one holding the grenade.
            const InvSlotData* freeHand = actor.getFreeSlotOfType(SLOT_USE_H);
            const ItemData* record = nullptr;
            if (!freeHand) {
                SHOW_MSG(kMsgNoHandDetonator, name, "", "", &actor);
                break;
            }
            if (!getCompendiumObject(itemCompendium, "Detonator", record)) break;
            Handle<Item> detonator = WorldFactories::createItem(record);
            // Time is deducted after the detonator has reached the hand: if it could not be
            // created or placed, the order ends with no cost and no message.
            if (!detonator.get() || !detonator->moveToSlot(actor.getHandle(), freeHand, false)) break;
            // This is the link between the two items: the detonator carries the grenade as its
            // ammo, and useItemOrder() later asks the held detonator for its linked charge.
            detonator->setAmmo(handle);
            actor.deductTime(cost);
            SHOW_MSG(kMsgRemoteSet, name, "", "", &actor);
            COMBAT_MSG(kCombatMsgSetsRemote, name, "", "", &actor);
            break;
        }
        default:
            logError("Unrecognized grenadeUseType: " + std::to_string(use), "CMap::input()");
            break;
    }
}

// Picks up the top item, bodies excepted, from the actor's own cell into the given hand. All
// refusals come before the first change, so a failed order costs nothing.
void CMap::getOrder(Entity& actor, int hand) {
    if (actor.cannotUseItems()) {
        SHOW_MSG(kMsgCannotGet, "", "", "", &actor);
        return;
    }
    const Pos3D origin = actor.getOrigin();
    const Cell* cell = cellMap.inBounds(origin) ? cellMap.at(origin).get() : nullptr;
    Handle<Item> handle = cell ? cell->getTopNonBodyItem() : Handle<Item>();
    Item* item = handle.get();
    if (!item) {
        SHOW_MSG(kMsgNothingToGet, "", "", "", &actor);
        return;
    }
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    // Code 0 means the move is allowed; any other value selects the refusal text. This is asked
    // before the time, so an item that does not fit is reported as such even to a unit that is out
    // of time.
    if (const int code = actor.getMoveItemValidity(handle, slot, false); code != 0) {
        actor.showMoveItemValidityMsg(code, handle, slot);
        return;
    }
    // Priced from the ground slot to the hand; dropOrder() passes the same pair the other way
    // round, so the two directions can have different costs.
    const int cost = slotMoveTU(groundSlotRecord, slot);
    if (!actor.hasEnoughTime(cost)) {
        SHOW_MSG(kMsgNoTu, "", "", "", &actor);
        return;
    }
    SHOW_MSG(kMsgPickedUp, item->getName(), "", "", &actor);
    COMBAT_MSG(kCombatMsgPicksUp, item->getName(), "", "", &actor);
    actor.deductTime(cost);
    item->moveToSlot(actor.getHandle(), slot, true);
}

void CMap::dropOrder(Entity& actor, int hand) {
    if (actor.cannotUseItems()) {
        SHOW_MSG(kMsgCannotDrop, "", "", "", &actor);
        return;
    }
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    Item* item = actor.getItemInSlot(slot).get();
    if (!item) {
        SHOW_MSG(kMsgHandEmpty, slot->name, "", "", &actor);
        return;
    }
    // A slot marked as not removable keeps its item, for which swapOrder() applies the same rule
    // to both hands.
    if (slot->removable == 0) {
        SHOW_MSG(kMsgSlotLocked, item->getName(), slot->name, "", &actor);
        return;
    }
    const int cost = slotMoveTU(slot, groundSlotRecord);
    if (!actor.hasEnoughTime(cost)) {
        SHOW_MSG(kMsgNoTu, "", "", "", &actor);
        return;
    }
    SHOW_MSG(kMsgDropped, item->getName(), "", "", &actor);
    COMBAT_MSG(kCombatMsgDrops, item->getName(), "", "", &actor);
    actor.deductTime(cost);
    const Pos3D origin = actor.getOrigin();
    // The landing cell is looked up from the actor's position instead of being taken as that same
    // cell, so the item may come to rest elsewhere.
    item->moveToCell(battleScape->findItemLandingPos(origin), 1, origin.z, 0);
}

// Exchanges the contents of both hands, or moves a single item across. It works in two phases:
// both items are lifted out and tested, then either both are placed crosswise or both go back.
void CMap::swapOrder(Entity& actor) {
    if (actor.cannotUseItems()) return;
    const InvSlotData* primary = actor.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY);
    const InvSlotData* secondary = actor.getManipulableSlot(SLOT_MANIPULABLE_SECONDARY);
    if (!primary || !secondary) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    Handle<Item> a = actor.getItemInSlot(primary), b = actor.getItemInSlot(secondary);
    if (!a.get() && !b.get()) {
        SHOW_MSG(kMsgSwapNothing, "", "", "", &actor);
        return;
    }
    // Both hands are tested before either is emptied, so a locked item in the secondary hand
    // cannot leave the primary one already stripped.
    for (const auto& [item, slot] : {std::pair(a, primary), std::pair(b, secondary)})
        if (item.get() && slot->removable == 0) {
            SHOW_MSG(kMsgSlotLocked, item->getName(), slot->name, "", &actor);
            return;
        }
    // Both items must be out before the validity checks, or each would find its target hand
    // occupied by the other.
    if (a.get()) a->removeFromSlot(0);
    if (b.get()) b->removeFromSlot(0);
    // Returns each item to the hand it came from. Every refusal after the lifting must call this
    // before leaving, or the items would be left in no slot.
    const auto putBack = [&] {
        if (a.get()) a->moveToSlot(actor.getHandle(), primary, false);
        if (b.get()) b->moveToSlot(actor.getHandle(), secondary, false);
    };
    if (a.get())
        if (const int code = actor.getMoveItemValidity(a, secondary, true); code != 0) {
            actor.showMoveItemValidityMsg(code, a, secondary);
            putBack();
            return;
        }
    if (b.get())
        if (const int code = actor.getMoveItemValidity(b, primary, true); code != 0) {
            actor.showMoveItemValidityMsg(code, b, primary);
            putBack();
            return;
        }
    // One message covers the swap: it names the primary hand's item if there was one, and
    // otherwise the secondary's, which is known to exist because two empty hands were refused
    // above.
    if (a.get())
        SHOW_MSG(kMsgSwapped, a->getName(), secondary->name, "", &actor);
    else
        SHOW_MSG(kMsgSwapped, b->getName(), primary->name, "", &actor);
    if (a.get()) a->moveToSlot(actor.getHandle(), secondary, false);
    if (b.get()) b->moveToSlot(actor.getHandle(), primary, false);
}

void CMap::useItemOrder(Entity& actor, int hand) {
    if (actor.cannotUseItems()) {
        SHOW_MSG(kMsgCannotUse, "", "", "", &actor);
        return;
    }
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    Handle<Item> item = actor.getItemInSlot(slot);
    Item* held = item.get();
    if (!held) {
        SHOW_MSG(kMsgHandEmpty, slot->name, "", "", &actor);
        return;
    }
    // Anything but an item of type ITEM_DE is passed on as a special ability; the rest of this
    // method deals with the detonator alone.
    if (held->getItemType() != ITEM_DE) {
        useSpecialAbility(actor, item, false);
        return;
    }
    if (!actor.hasEnoughTime(actor.getQuarterTU())) {
        SHOW_MSG(kMsgNoTu, "", "", "", &actor);
        return;
    }
    // The press costs its time whether or not the grenade is still there to hear it.
    actor.deductTime(actor.getQuarterTU());
    // A link no arming makes (the load refuses it) answers as a charge gone does: what it names
    // may have no blast to set off, or be the detonator itself.
    Item* grenade = held->getLinkedCharge();
    if (!grenade) {
        SHOW_MSG(kMsgDetonatorDead, "", "", "", &actor);
        return;
    }
    SHOW_MSG(kMsgDetonated, grenade->getName(), "", "", &actor);
    COMBAT_MSG(kCombatMsgDetonates, grenade->getName(), "", "", &actor);
    // The user is set before the blast, so that the grenade already carries who set it off when it
    // explodes.
    grenade->setUser(actor.getHandle());
    // The grenade may be carried by someone who has moved since, so its position is refreshed from
    // the holder before the view level and the blast rely on it.
    grenade->updatePosFromHolder();
    zView = grenade->getPos().z;
    grenade->explodeThrown();
    // The detonator serves for one blast. It goes last, since the grenade was reached through it.
    held->destroy();
}

// Marks each cell occupied by a follower with a particle and raises the view to the highest level
// among them.
void CMap::highlightFollowers() {
    // Repeats within 500 units of game time are ignored: after a highlight at 2000, the next one
    // works from 2500 on.
    if (gameMode != GAME_CATACLYSM || !battleScape || gameTime < followerHighlightAt + 500) return;
    followerHighlightAt = gameTime;
    const Particle2D::ParticleData* follower = nullptr;
    if (!getParticle2D("Follower", follower) || !follower) return;
    int top = -1;
    for (const Handle<Faction>& f : battleScape->getFactions()) {
        if (!f.get()) continue;
        for (const Handle<Entity>& h : f->getMembers()) {
            const Entity* member = h.get();
            const EntityAI* ai = member ? member->getAI() : nullptr;
            // A follower knocked out follows no one while it lies.
            if (!ai || !ai->isFollowingPlayerUnit() || member->getOccupied().empty()) continue;
            for (const Pos3D& p : member->getOccupied())
                if (mapParticleEngine)
                    mapParticleEngine->getParticle()->initialize(mapParticleEngine, follower, Pos2D(p.x, p.y),
                                                                 Particle2D::cellCentreSubPos, nullptr,
                                                                 nullptr, 9);
            // Starting from -1, the maximum also tells whether a follower was found: levels 1 and
            // 3 give 3, while none leaves -1 and brings the message instead.
            top = std::max(top, member->getTopLevel());
        }
    }
    if (top >= 0)
        setZView(top);
    else
        showMsgDirect(kMsgNoFollowers);
}

// The handlers are tried in turn, and the first to return true ends the chain. They report whether
// the id was theirs, not whether the order succeeded, so an order without an actor is still taken.
bool CMap::order(int id) {
    Faction* side = actingFaction();
    Entity* actor = actingUnit();
    // Every order of the map's domain is taken by one of these; any other id is taken without effect.
    if (!unitOrder(id, side, actor) && !viewOrder(id) && !stepOrAttackOrder(id, actor) &&
        !panelOrder(id, actor))
        equipmentOrder(id, actor);
    return true;
}

bool CMap::unitOrder(int id, Faction* side, Entity* actor) {
    Pos2D m;
    switch (id) {
        case CMD_SELECT_MOVE:
            selectOrMove();
            return true;
        case CMD_FACE_CURSOR:
            if (actor && getMouseCell(m)) actor->faceTowards(m, false, false, false);
            return true;
        case CMD_TURN_RIGHT:
        case CMD_TURN_LEFT:
            // Adding 7 modulo 8 is one step left without going negative: facing 0 turns left to 7,
            // and facing 7 turns right to 0.
            if (actor)
                actor->changeFacing((actor->getFacing() + (id == CMD_TURN_RIGHT ? 1 : 7)) % 8, false, false,
                                    false);
            return true;
        case CMD_TOG_KNEEL:
            if (actor) kneelOrder(*actor);
            return true;
        case CMD_NEXT_MEMBER:
        case CMD_NEXT_MEMBER_D:
        case CMD_PREV_MEMBER:
        case CMD_PREV_MEMBER_D: {
            if (!side) return true;
            const bool next = id == CMD_NEXT_MEMBER || id == CMD_NEXT_MEMBER_D;
            const bool done = id == CMD_NEXT_MEMBER_D || id == CMD_PREV_MEMBER_D;
            // The view moves only when a new actor was selected. The flag separates the _D
            // variants, which pass true to the selection.
            if (next ? side->selectNextActor(done) : side->selectPrevActor(done))
                viewActiveActor();
            else
                showMsgDirect(kMsgNoNextMember);
            return true;
        }
        case CMD_DEPLETE_TU:
            if (actor) {
                actor->zeroTime();
                SHOW_MSG(kMsgTuDepleted, "", "", "", actor);
            }
            return true;
        case CMD_TOG_SMASH:
            if (actor) actor->setSmashing(!actor->isSmashing());
            return true;
        case CMD_INVENTORY:
            if (actor && inventoryOpener) inventoryOpener(actor->getHandle());
            return true;
        default:
            return false;
    }
}

bool CMap::viewOrder(int id) {
    switch (id) {
        case CMD_TOG_LOF:
            setLofPreview(!lofPreview);
            return true;
        case CMD_TOG_POF:
            setPofPreview(!pofPreview);
            return true;
        case CMD_NEXT_PATH_VIS:
            // Cycles through 0, 1 and 2; ending the turn puts it back to 0.
            pathPreviewMode = (pathPreviewMode + 1) % 3;
            resetPathTarget();
            // The reach shown anew is flooded anew.
            dijkstraEntityMovementData::invalidate();
            return true;
        case CMD_TOG_ROOF:
            roofView = !roofView;
            return true;
        case CMD_HL_FOLLOWERS:
            highlightFollowers();
            return true;
        case CMD_NEXT_FOV_HL:
            battleScape->secondaryViewMode = (battleScape->secondaryViewMode + 1) % 3;
            return true;
        case CMD_NEXT_FOV_MODE:
        case CMD_PREV_FOV_MODE: {
            // A reference, so the assignment below changes the battle's own render mode. Going
            // back from 0 gives 3, Unlit Grayscale, and going on from 3 gives 0; the extra + 4
            // keeps the index within the four names even for a negative start.
            int& mode = battleScape->renderMode;
            mode = ((id == CMD_NEXT_FOV_MODE ? mode + 1 : mode + 3) % 4 + 4) % 4;
            SHOW_MSG(kMsgViewMode, kFovDisplayModeNames[mode]);
            return true;
        }
        case CMD_END_TURN:
            // The view aids of this turn are cleared before endTurn() runs, so roof view, path
            // preview and LOF or POF previews do not carry over.
            roofView = false;
            pathPreviewMode = 0;
            resetPathTarget();
            if (pofPreview) setPofPreview(false);
            if (lofPreview) setLofPreview(false);
            battleScape->secondaryViewMode = 0;
            scorekeeper.addScore(66, 1, "");
            battleScape->endTurn();
            return true;
        default:
            return false;
    }
}

bool CMap::stepOrAttackOrder(int id, Entity* actor) {
    if (const int d = stepDirection(id, actor); d >= 0) {
        if (actor) stepOrder(*actor, d);
        return true;
    }
    if (id >= CMD_ATTACK_AIM_R && id <= CMD_THROW_L) {
        // Aimed, burst, snap, melee and throw, each for the primary then the secondary hand.
        static constexpr int kModes[] = {3, 2, 1, 0, 5};
        // Ids run in pairs, primary hand first: offset 3 gives hand 3 % 2 + 1 = 2 and kModes[1] =
        // 2, a burst from the secondary hand. Reordering the ids or the table alone would attach
        // keys to the wrong modes.
        const int k = id - CMD_ATTACK_AIM_R;
        if (actor) startAttack(*actor, k % 2 + 1, kModes[k / 2]);
        return true;
    }
    if (id >= CMD_PRIME_R && id <= CMD_PRIME_MAN_L) {
        // The two direct ids come before the two by-hand ones, so offset 2 is the primary hand
        // with byHand set.
        if (actor) primeOrder(*actor, (id - CMD_PRIME_R) % 2 + 1, id >= CMD_PRIME_MAN_R);
        return true;
    }
    if (id >= CMD_GET_R && id <= CMD_DROP_L) {
        if (actor)
            (id <= CMD_GET_L ? getOrder(*actor, id == CMD_GET_R ? 1 : 2)
                             : dropOrder(*actor, id == CMD_DROP_R ? 1 : 2));
        return true;
    }
    return false;
}

bool CMap::panelOrder(int id, Entity* actor) {
    // Even offsets are the presses, and half the offset is the kind: offset 4 shows kind 2, the
    // soldiers. The odd ones never get this far, as input() takes them.
    if (id >= CMD_LAB_HOSTILES && id <= CMD_LAB_ITEMS && (id - CMD_LAB_HOSTILES) % 2 == 0) {
        // Each kind's key shows its labels while held: the press shows here, the release (taken
        // before the orders) hides.
        if (battleHooks.showMapLabels) battleHooks.showMapLabels((id - CMD_LAB_HOSTILES) / 2, false, {});
        return true;
    }
    if (id == CMD_PROFILE) {
        if (actor && profileOpener) profileOpener(actor->getHandle());
        return true;
    }
    if (id == CMD_COMBAT_LOG) {
        if (combatLogOpener) combatLogOpener();
        return true;
    }
    return false;
}

bool CMap::equipmentOrder(int id, Entity* actor) {
    if (id == CMD_SWAP) {
        if (actor) swapOrder(*actor);
        return true;
    }
    if (id == CMD_ARMOR) {
        if (!actor || actor->cannotUseItems()) return true;
        // One key serves both ways: worn armor comes off, otherwise armor is put on. Each way has
        // its own validity check, where 0 allows the change and any other code picks the refusal
        // text.
        if (actor->getArmor().get()) {
            if (const int code = actor->getRemoveArmorValidity(); code != 0)
                actor->showRemoveArmorValidityMsg(code);
            else
                actor->takeOffArmor();
        } else if (const int code = actor->getEquipArmorValidity(); code != 0) {
            actor->showEquipArmorValidityMsg(code);
        } else {
            actor->putOnArmor();
        }
        return true;
    }
    if (id == CMD_USE_R || id == CMD_USE_L) {
        if (actor) useItemOrder(*actor, id == CMD_USE_R ? 1 : 2);
        return true;
    }
    if (id == CMD_USE_INTRINSIC) {
        // The empty item handle tells useSpecialAbility() that no held item is involved; the
        // manipulate order below passes the same handle and differs by its last argument.
        if (actor) useSpecialAbility(*actor, Handle<Item>(), false);
        return true;
    }
    if (id == CMD_MANIPULATE) {
        if (!actor) return true;
        // Manipulating needs at least one hand slot, which may be either; a unit with neither is
        // refused just like one that cannot use items.
        if (actor->cannotUseItems() || (!actor->getManipulableSlot(SLOT_MANIPULABLE_PRIMARY) &&
                                        !actor->getManipulableSlot(SLOT_MANIPULABLE_SECONDARY)))
            SHOW_MSG(kMsgCannotManipulate, "", "", "", actor);
        else
            useSpecialAbility(*actor, Handle<Item>(), true);
        return true;
    }
    if (id >= CMD_RESERVE_AIM_R && id <= CMD_RESERVE_THR_L) {
        // Aimed, burst, snap, melee and throw, each for the primary then the secondary hand.
        static constexpr int kModes[] = {3, 2, 1, 0, 5};
        // Decoded like the attack ids: offset 9 gives hand 2 and kModes[4] = 5, a throw with the
        // secondary hand. The two tables must stay alike for a reservation to match its attack.
        const int k = id - CMD_RESERVE_AIM_R;
        if (actor) toggleReservation(*actor, k % 2 + 1, kModes[k / 2]);
        return true;
    }
    return false;
}
