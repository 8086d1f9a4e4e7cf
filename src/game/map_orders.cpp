/*
 * Carries out orders for a unit on the map and turns each refusal into an interface message. An
 * order runs its checks one after another and stops at the first that fails, so the order of the
 * checks decides which message is shown. A step ends as a movement state queued on the battle,
 * while kneeling, reserving and teleporting act on the unit at once. The attack order only checks
 * and hands back the item, leaving the attack to its caller.
 */
#include "game/map_orders.h"

#include <memory>
#include <vector>

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "interface/interface_msg.h"
#include "interface/message.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/movement/entity_move.h"
#include "world/movement/movement_rules.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

// battleScape takes ownership of the new state and must not be null here; stepOrder tests it
// before any path that leads to this call.
void queueStep(Entity& actor, const Pos3D& to) {
    battleScape->addState(std::make_unique<SEntityMove>(actor.getHandle(), to, nullptr, nullptr, false));
}

}  // namespace

void stepOrder(Entity& actor, int direction) {
    if (!battleScape || direction < 0 || direction >= kFacingCount) return;
    // Directions from 8 up have no facing to turn to and go straight on to the move. For the
    // others a turn uses up the whole order: a unit facing 2 that is ordered to 4 turns now and
    // needs a second order to walk.
    if (direction < 8 && actor.getFacing() != direction) {
        actor.changeFacing(direction, false, false, false);
        return;
    }
    // Standing up also uses up the order, whether it succeeds or not.
    if (actor.isKneeling()) {
        const actionResultType result = actor.toggleKneelState(false);
        if (result == KNEEL_FAIL_TU)
            SHOW_MSG(kMsgNoTu, "", "", "", &actor);
        else if (result == KNEEL_FAIL_ROOM)
            SHOW_MSG(kMsgNoRoomToStand, "", "", "", &actor);
        return;
    }
    const Pos3D origin = actor.getOrigin();
    const Pos3D target = origin + facingVectors[direction];
    // This comes before the cell tests below, so they are asked only about positions where the
    // footprint fits in the map.
    if (!actor.fitsInMap(target)) {
        SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
        return;
    }
    // checkStep needs somewhere to write its cost; the value is not used here.
    int cost = 0;
    if (entityMovementCallback.canStandAt(target, &actor)) {
        if (actor.isOccupiedAt(target))
            SHOW_MSG(kMsgStepOccupied, "", "", "", &actor);
        else if (entityMovementCallback.checkStep(origin, target, &actor, &cost))
            queueStep(actor, target);
        else
            SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
        return;
    }
    // From here on the unit cannot stand at the target. Only a level move may be changed into one
    // that ends a level lower or higher, so a vertical order stops here.
    if (target.z != origin.z) {
        SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
        return;
    }
    if (actor.isFootprintEmpty(target)) {
        if (actor.isOccupiedAt(target)) {
            SHOW_MSG(kMsgStepOccupied, "", "", "", &actor);
            return;
        }
        if (actor.isBlockedAt(target)) {
            SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
            return;
        }
        const Pos3D below(target.x, target.y, target.z - 1);
        // With the target at level 2, level 1 is tried first and the target itself is queued if
        // that check fails. At level 0 the first test keeps checkStep from being asked about level
        // -1.
        queueStep(actor, target.z > 0 && entityMovementCallback.checkStep(origin, below, &actor, &cost)
                             ? below
                             : target);
        return;
    }
    // The footprint is not empty, so the step may lead up instead. In a map of 4 levels a target
    // at level 3 has nothing above it and is refused.
    const Pos3D above(target.x, target.y, target.z + 1);
    if (above.z < cellMap.getSizeZ() && entityMovementCallback.checkStep(origin, above, &actor, &cost))
        queueStep(actor, above);
    else
        SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
}

void kneelOrder(Entity& actor) {
    if (!actor.canKneel()) {
        SHOW_MSG(kMsgCannotKneel, "", "", "", &actor);
        return;
    }
    const actionResultType result = actor.toggleKneelState(false);
    if (result == KNEEL_FAIL_TU)
        SHOW_MSG(kMsgNoTu, "", "", "", &actor);
    else if (result == KNEEL_FAIL_ROOM)
        SHOW_MSG(kMsgNoRoomToStand, "", "", "", &actor);
    else
        SHOW_MSG(actor.isKneeling() ? kMsgKnelt : kMsgStoodUp, "", "", "", &actor);
}

void toggleReservation(Entity& actor, int hand, int mode) {
    // Only the mode is compared, not the hand: ordering the reserved mode with the other hand also
    // clears the reservation.
    if (actor.getReservationMode() == mode) {
        actor.clearTimeReservation();
        return;
    }
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) {
        SHOW_MSG(kMsgNoSuchHand, "", "", "", &actor);
        return;
    }
    // Result 0 means the reservation was made and 1 to 3 are refusals with a message each; any
    // other value passes silently.
    switch (actor.updateTimeReservation(hand, mode)) {
        case 0: {
            const Item* weapon = actor.getReservationWeapon().get();
            SHOW_MSG(kMsgReserveSet, weapon ? weapon->getName() : "", std::to_string(actor.getReservedTU()),
                     attackModeNames[mode], &actor);
            break;
        }
        case 1:
            SHOW_MSG(kMsgCannotThrow, "", "", "", &actor);
            break;
        case 2:
            SHOW_MSG(kMsgReserveNoWeapon, slot->name, "", "", &actor);
            break;
        case 3:
            SHOW_MSG(kMsgNoTu, "", "", "", &actor);
            break;
        default:
            break;
    }
}

namespace {

/// In a slot meant for handling whose use type is the item's own.
bool isWieldedProperly(const Item& item) {
    const InvSlotData* slot = item.getSlot();
    return slot && slot->manipulable && slot->useType == item.getData()->slotUseType;
}

}  // namespace

Handle<Item> attackOrder(Entity& actor, int hand, int mode) {
    const bool melee = mode == ATTACK_MODE_MELEE, thrown = mode == ATTACK_MODE_THROW;
    // Shows the message and returns a null handle, so each failed check can leave the function in
    // one statement.
    const auto refuse = [&](int index, const std::string& t1 = "", const std::string& t2 = "",
                            const std::string& t3 = "") {
        SHOW_MSG(index, t1, t2, t3, &actor);
        return Handle<Item>();
    };
    if (thrown && actor.cannotUseItems()) return refuse(kMsgCannotThrow);
    const InvSlotData* slot = actor.getManipulableSlot(hand);
    if (!slot) return refuse(kMsgNoSuchHand);
    Handle<Item> handle = actor.getItemInSlot(slot);
    const Item* item = handle.get();
    if (!item) return refuse(thrown ? kMsgThrowEmptyHand : kMsgAttackEmptyHand, slot->name);
    if (!(thrown ? slot->canThrow : slot->canAttack))
        return refuse(thrown  ? kMsgThrowNotFrom
                      : melee ? kMsgMeleeNotFrom
                              : kMsgShootNotFrom,
                      slot->name, item->getName());
    // A throw skips the grip and accuracy checks. For the other modes an accuracy of 0 or less
    // means that the item does not offer the mode.
    if (!thrown) {
        // The sandbox lets a badly held gun fire, never strike.
        if (!isWieldedProperly(*item) && (melee || !fullSandbox))
            return refuse(melee ? kMsgMeleeNotWielded : kMsgShootNotWielded, item->getName());
        if (item->getAttackModeAccuracy(mode) <= 0)
            return melee ? refuse(kMsgNoMelee, item->getName())
                         : refuse(kMsgNoFireMode, item->getName(), attackModeNames[mode]);
    }
    if (!melee && !thrown) {
        const int rounds = item->getAmmoCount();
        const int needed = item->getData()->getShotsPerAttack(mode);
        if (rounds == 0) return refuse(kMsgOutOfAmmo, item->getName());
        // A count of -1 passes without being compared with the need. With 2 rounds and 3 needed
        // the message gives both numbers, while 0 rounds was already refused above with its own
        // message.
        if (rounds != -1 && rounds < needed)
            return refuse(kMsgLowAmmo, item->getName(), std::to_string(rounds), std::to_string(needed));
    }
    const int cost = thrown ? actor.getThrowCost() : actor.getPercentOfMaxTU(item->getAttackModeCost(mode));
    if (!actor.hasEnoughTime(cost)) return refuse(kMsgNoTu);
    return handle;
}

bool teleportOrder(Entity& actor, const Pos3D& to) {
    // The whole footprint must land inside the map: a large unit at the border would otherwise be
    // written into cells that do not exist.
    if (!actor.fitsInMap(to)) {
        SHOW_MSG(kMsgStepBlocked, "", "", "", &actor);
        return false;
    }
    if (actor.isOccupiedAt(to)) {
        SHOW_MSG(kMsgStepOccupied, "", "", "", &actor);
        return false;
    }
    // The unit sees from where it lands, and is seen there, at once, as after a step (entering
    // the cell may have removed it).
    const Handle<Entity> self = actor.getHandle();
    actor.changePos(to, true);
    // The handle was taken before the move, because the unit may be gone by now. Comparing
    // addresses does not touch it.
    if (self.get() == &actor) actor.seeFromNewPlace();
    return true;
}

// A row label and a header column are four characters wide, like the padded values, so the table
// lines up while the indices have one digit. Without a battle the list is empty.
std::vector<std::string> relationLines() {
    std::vector<std::string> lines;
    if (!battleScape) return lines;
    const Matrix2D<int32_t>& grid = battleScape->alliances;
    std::string header = "    ";
    for (int c = 0; c < grid.getSizeX(); ++c) header += "   " + std::to_string(c);
    lines.push_back(header);
    for (int r = 0; r < grid.getSizeY(); ++r) {
        std::string line = "  " + std::to_string(r) + " ";
        for (int c = 0; c < grid.getSizeX(); ++c) {
            std::string value = std::to_string(grid.at(r, c));
            padLeft(value, 4, ' ');
            line += value;
        }
        lines.push_back(line);
    }
    return lines;
}

void showToggleMessage(const std::string& label, bool on) {
    // The label is joined as it stands, so it must bring its own separator: "Light: " gives
    // "Light: On".
    if (interfaceMsgConsole) interfaceMsgConsole->showMsg(makeRawMessage(label + (on ? "On" : "Off")));
}
