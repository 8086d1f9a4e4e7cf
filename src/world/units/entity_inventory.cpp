// The unit's side of carrying items: whether an item may move into a slot, whether a weapon
// may be loaded, whether armour may go on or come off (each as a code and the interface
// message that explains it), and the list of carried items.

#include <algorithm>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

namespace {

const ArmorData* armorOf(const Item* item) {
    return item ? item->getData()->armor : nullptr;
}

// Missing armour data or a missing race counts as no fit, so a true result also tells the caller
// that the armour pointer is not null.
bool fitsAnatomy(const ArmorData* armour, const RaceData* race) {
    if (!armour || !race) return false;
    const auto& fits = armour->compatibleAnatomies;
    return std::find(fits.begin(), fits.end(), race->anatomy) != fits.end();
}

std::string nameOf(const Item* item) {
    return item ? item->getName() : std::string();
}

std::string slotName(const InvSlotData* slot) {
    return slot ? slot->name : std::string();
}

}  // namespace

// The order of the tests decides which refusal the player reads: an item too big for a slot that
// is also full gives 5, not 6. The item's present slot is judged before the target, and time comes
// last, so code 8 means that nothing but time stands in the way.
int Entity::getMoveItemValidity(Handle<Item> itemHandle, const InvSlotData* target, bool ignoreTime) const {
    const Item* item = itemHandle.get();
    // Nothing to move, or nowhere to move it: refused as a move that changes nothing.
    if (!item || !target) return 1;
    const InvSlotData* cur = item->getSlot();
    if (cur == target) return 1;
    if (cur) {
        if (cur->removable == SLOT_REMOVABLE_NO) return 2;
        if (cur->removable == SLOT_REMOVABLE_INTEG || cur->removable == SLOT_REMOVABLE_ASSIST) return 3;
        if (cur->removable == SLOT_REMOVABLE_YES && cur == groundSlotRecord && !target->pickUpFromGround)
            return 4;
    }
    // A limit of 0 means no limit, here as well as for the capacity and the item count below.
    if (target->maxItemSize != 0 && item->getSize() > target->maxItemSize) return 5;
    if (target->slotType != INV_SLOT_SPECIAL) {
        // The item is not yet in the target, so its size is added to what lies there. With a
        // capacity of 6 and a load of 4, size 2 still fits (6 > 6 is false) and size 3 gives code
        // 6.
        if (target->capacity != 0 && item->getSize() + getSlotLoad(target) > target->capacity) return 6;
        if (target->maxItems != 0 && countItemsInSlot(target) + 1 > target->maxItems) return 7;
    }
    // An item that has no slot yet costs no time to place, and ignoreTime lets a caller ask about
    // the slots alone.
    if (cur && !ignoreTime && !hasEnoughTime(slotMoveTU(cur, target))) return 8;
    return 0;
}

void Entity::showMoveItemValidityMsg(int code, Handle<Item> itemHandle, const InvSlotData* target) {
    const Item* item = itemHandle.get();
    const std::string name = nameOf(item);
    switch (code) {
        case 0:
            logError("No need for message", "Entity::showMoveItemValidityMsg()");
            return;
        case 1:
            SHOW_MSG(kMsgAlreadyInSlot, name, slotName(target), "", this);
            return;
        case 2:
        case 3:
            // The slot named here is the one the item sits in, since that slot holds it fast; the
            // other messages name the target.
            SHOW_MSG(kMsgSlotLocked, name, slotName(item ? item->getSlot() : nullptr), "", this);
            return;
        case 4:
            SHOW_MSG(kMsgSlotNotGround, name, slotName(target), "", this);
            return;
        case 5:
            SHOW_MSG(kMsgSlotTooSmall, name, slotName(target), "", this);
            return;
        case 6:
            SHOW_MSG(kMsgSlotFull, name, slotName(target), "", this);
            return;
        case 7:
            SHOW_MSG(kMsgSlotCount, name, slotName(target), "", this);
            return;
        case 8:
            SHOW_MSG(kMsgNoTu, "", "", "", this);
            return;
        default:
            return;
    }
}

// A weapon that already holds ammunition is refused before the clip's type is looked at, so a
// wrong clip for a loaded weapon gives 1 rather than 2.
int Entity::getLoadAmmoValidity(Handle<Item> ammoHandle, Handle<Item> weaponHandle) const {
    const Item* weapon = weaponHandle.get();
    const Item* clip = ammoHandle.get();
    // A weapon or clip that is gone takes nothing.
    if (!weapon || !clip) return 2;
    if (weapon->getAmmo().get()) return 1;
    if (!weapon->isCompatibleAmmo(clip->getData())) return 2;
    if (!hasEnoughTime(slotMoveTU(clip->getSlot(), chamberSlotRecord))) return 3;
    return 0;
}

void Entity::showLoadAmmoValidityMsg(int code, Handle<Item> ammoHandle, Handle<Item> weaponHandle) {
    switch (code) {
        case 0:
            logError("No need for message", "Entity::showLoadAmmoValidityMsg()");
            return;
        case 1:
            SHOW_MSG(kMsgCannotLoad, nameOf(weaponHandle.get()), "", "", this);
            return;
        case 2:
            SHOW_MSG(kMsgCannotLoad, nameOf(weaponHandle.get()), nameOf(ammoHandle.get()), "", this);
            return;
        case 3:
            SHOW_MSG(kMsgNoTu, "", "", "", this);
            return;
        default:
            return;
    }
}

// The primary slot is searched first, so with armour in both hands the primary one is meant. A
// unit lacking either slot gets a null handle even if the other slot holds armour.
Handle<Item> Entity::getImpliedArmor() const {
    if (!getManipulableSlot(SLOT_MANIPULABLE_PRIMARY) || !getManipulableSlot(SLOT_MANIPULABLE_SECONDARY))
        return Handle<Item>();
    for (int hand : {SLOT_MANIPULABLE_PRIMARY, SLOT_MANIPULABLE_SECONDARY}) {
        const Handle<Item> held = getHeldItem(hand);
        if (const Item* item = held.get(); item && item->getItemType() == ITEM_AR) return held;
    }
    return Handle<Item>();
}

// The held armour fills one slot, and at least one more of use type SLOT_USE_H must be free. Code
// 3 stands both for that and for a missing manipulable slot.
int Entity::getEquipArmorValidity() const {
    if (!getManipulableSlot(SLOT_MANIPULABLE_PRIMARY) || !getManipulableSlot(SLOT_MANIPULABLE_SECONDARY))
        return 3;
    if (multiturnAction) return 1;
    const Item* held = getImpliedArmor().get();
    if (!held) return 2;
    if (countFreeSlotsOfType(SLOT_USE_H) < 1) return 3;
    const ArmorData* armour = armorOf(held);
    if (!fitsAnatomy(armour, getRace())) return 4;
    if (armour->equipCost == 0) return 5;
    // Time is tested just for armour that goes on within one turn, with equipCost taken as a
    // percentage of the unit's maximum. Other armour passes here whatever time is left.
    if (armour->oneTurnEquip && !hasEnoughTime(getPercentOfMaxTU(armour->equipCost))) return 6;
    return 0;
}

void Entity::showEquipArmorValidityMsg(int code) {
    // Without hands there is no held armour to name.
    const std::string name = nameOf(getImpliedArmor().get());
    switch (code) {
        case 0:
            logError("No need for message", "Entity::showEquipArmorValidityMsg()");
            return;
        case 1:
            SHOW_MSG(kMsgArmorBusy, "", "", "", this);
            return;
        case 2:
            SHOW_MSG(kMsgArmorNoneHeld, "", "", "", this);
            return;
        case 3:
            SHOW_MSG(kMsgArmorOnHands, name, "", "", this);
            return;
        case 4:
            SHOW_MSG(kMsgArmorNoFit, name, "", "", this);
            return;
        case 5:
            SHOW_MSG(kMsgArmorNotWearable, name, "", "", this);
            return;
        case 6:
            SHOW_MSG(kMsgNoTu, "", "", "", this);
            return;
        default:
            return;
    }
}

// Unlike equipping, this needs two free SLOT_USE_H slots, because the armour is still on the body
// and not in a hand. Asking while nothing is worn is logged as an error and answered with 2.
int Entity::getRemoveArmorValidity() const {
    const Item* worn = armor.get();
    if (!worn) {
        logError("No armor equipped on " + name, "Entity::getRemoveArmorValidity()");
        return 2;
    }
    if (!getManipulableSlot(SLOT_MANIPULABLE_PRIMARY) || !getManipulableSlot(SLOT_MANIPULABLE_SECONDARY))
        return 3;
    if (multiturnAction) return 1;
    const ArmorData* armour = armorOf(worn);
    if (!armour || armour->removableType != SLOT_REMOVABLE_YES) return 2;
    if (countFreeSlotsOfType(SLOT_USE_H) < 2) return 3;
    if (armour->oneTurnRemove && !hasEnoughTime(getPercentOfMaxTU(armour->removeCost))) return 4;
    return 0;
}

void Entity::showRemoveArmorValidityMsg(int code) {
    const std::string armourName = nameOf(armor.get());
    switch (code) {
        case 0:
            logError("No need for message", "Entity::showRemoveArmorValidityMsg()");
            return;
        case 1:
            SHOW_MSG(kMsgArmorBusy, "", "", "", this);
            return;
        case 2:
            SHOW_MSG(kMsgArmorNoRemove, armourName, "", "", this);
            return;
        case 3:
            SHOW_MSG(kMsgArmorOffHands, armourName, "", "", this);
            return;
        case 4:
            SHOW_MSG(kMsgNoTu, "", "", "", this);
            return;
        default:
            return;
    }
}

// The item's slot must not be a special one when this is called; an item with no slot is accepted.
// New items go to the end, and lookups that return the first match follow that order.
void Entity::addItem(Handle<Item> itemHandle) {
    const Item* item = itemHandle.get();
    if (!item) {
        logFatal("Item does not exist (null)", "Entity::addItem()");
        return;
    }
    if (const InvSlotData* slot = item->getSlot(); slot && slot->slotType == INV_SLOT_SPECIAL) {
        logFatal("Not an Entity invSlot (" + slot->tag + ")", "Entity::addItem()");
        return;
    }
    items.push_back(itemHandle);
}

// Call this while the item still has its old slot: once it has been given a special slot the
// removal is refused and the item stays in the list.
void Entity::removeItem(Handle<Item> itemHandle) {
    const char* const place = "Entity::removeItem()";
    const Item* item = itemHandle.get();
    if (!item) {
        logFatal("Item does not exist (null)", place);
        return;
    }
    auto it = std::find(items.begin(), items.end(), itemHandle);
    if (it == items.end()) {
        logFatal("Cannot find item (" + item->getName() + ")", place);
        return;
    }
    if (const InvSlotData* slot = item->getSlot(); slot && slot->slotType == INV_SLOT_SPECIAL) {
        logFatal("Not an Entity invSlot (" + slot->tag + ")", place);
        return;
    }
    items.erase(it);
    // Time held back for a shot with this weapon is released once the weapon has left the unit.
    if (reservedTU > 0 && reservationWeapon == itemHandle) clearTimeReservation();
}
