// Moving an item between its places: nowhere, the ground of a cell, a slot of a unit's
// inventory, a unit's armour and a weapon's chamber. Every move takes the item out of its old
// place first, so that the cell lists, the units' item lists and armour, and the chamber links
// always name each item in exactly one place.

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/units/entity.h"

namespace {

bool isLit(const LightSource* light) {
    return light && light->on;
}

bool isHandSlot(const InvSlotData* slot) {
    return slot && slot->manipulable != SLOT_MANIPULABLE_NO;
}

/// The entry of a material's item-sound table; null where the table has none.
const SoundData* classSound(const MaterialData* material, int row, int classId) {
    if (!material || row < 0 || static_cast<size_t>(row) >= material->classSounds.size() || classId < 0)
        return nullptr;
    const std::vector<SoundData*>& sounds = material->classSounds[static_cast<size_t>(row)];
    return static_cast<size_t>(classId) < sounds.size() ? sounds[static_cast<size_t>(classId)] : nullptr;
}

/// A lit item in a hand changes the light its carrier casts.
void flagCarriedLightIfHeld(const InvSlotData* slot, const LightSource* light) {
    if (isHandSlot(slot) && isLit(light) && battleScape) battleScape->flagEntityLightChanged();
}

}  // namespace

void Item::playPlaceSound(int row, const Pos3D& at) const {
    if (!data->soundClass) return;
    const Cell* cell = mapCellAt(at);
    if (!cell) return;
    const int classId = data->soundClass->id;
    const SoundData* sound = nullptr;
    // A prop that items sound on (a table, a crate) answers first; the ground answers for the
    // rest and for what the prop's material has no sound of.
    if (const Prop* p = cell->getProp().get(); p && p->getData() && p->getData()->noFallDamage)
        sound = classSound(p->getData()->material, row, classId);
    if (!sound) sound = classSound(cell->getMaterial(), row, classId);
    if (sound) playBattleSound(at, sound, ISG_IMPACT);
}

void Item::removeFromSlot(int armorRemoveType) {
    if (!slot) return;
    if (slot == groundSlotRecord) {
        stopAnimation();
        if (Cell* cell = mapCellAt(pos)) cell->removeItem(handle);
    } else if (slot == chamberSlotRecord) {
        if (Item* gun = weapon.get()) gun->removeItem();
        weapon = Handle<Item>();
    } else if (slot == armorSlotRecord) {
        if (armorRemoveType == ARMOR_REMOVE_NOT_SET) {
            logFatal("removing armor but armorRemoveHandling not set", "Item::removeFromSlot()");
            return;
        }
        if (Entity* wearer = holder.get()) wearer->removeArmor(armorRemoveType);
        holder = Handle<Entity>();
    } else {
        if (Entity* carrier = holder.get()) carrier->removeItem(handle);
        holder = Handle<Entity>();
    }
    if (isLit(light.get()) && battleScape) battleScape->removeLightItem(handle);
}

bool Item::moveToCell(const Pos3D& position, int moveKind, int fallStartLevel, int armorRemoveType) {
    Cell* cell = mapCellAt(position);
    if (!cell) {
        logError("No cell at " + toString(position) + " for " + getName(), "Item::moveToCell()");
        return false;
    }
    flagCarriedLightIfHeld(slot, light.get());
    removeFromSlot(armorRemoveType);
    pos = position;
    const int fallHeight = fallStartLevel == -1 ? 0 : fallStartLevel - pos.z;
    if (data->thrownExplosion && landingFuseExplodes(moveKind, fallHeight)) {
        slot = nullptr;
        explodeThrown();
        return false;
    }
    slot = groundSlotRecord;
    cell->addItem(handle);

    // The landing triggers may destroy the item: the handle tells.
    const Handle<Item> self = handle;
    auto landingTrigger = [&](int trigger) {
        return triggerAbilities(trigger, nullptr, nullptr, nullptr, this, nullptr, nullptr, abilities.get(),
                                nullptr, nullptr, this, nullptr) &&
               !self.get();
    };
    if (moveKind == ITEM_MOVE_THROWN && landingTrigger(SA_TRIGGER_ITEM_THROWN)) return false;
    if ((moveKind == ITEM_MOVE_FELL || moveKind == ITEM_MOVE_THROWN) && landingTrigger(SA_TRIGGER_ITEM_FELL))
        return false;

    if (isLit(light.get()) && battleScape) battleScape->addLightItem(handle);
    if (moveKind == ITEM_MOVE_DROPPED) playPlaceSound(SOUND_CLASS_DROP, pos);
    if (moveKind == ITEM_MOVE_FELL || moveKind == ITEM_MOVE_THROWN) playPlaceSound(SOUND_CLASS_FALL, pos);
    startAnimation();
    return true;
}

bool Item::moveToSlot(Handle<Entity> unit, const InvSlotData* target, bool pickUpTrigger,
                      int armorRemoveType) {
    Entity* carrier = unit.get();
    if (!carrier || !target) {
        logError(std::string(carrier ? "No slot" : "Entity does not exist (null)") + " for " + getName(),
                 "Item::moveToSlot()");
        return false;
    }
    const bool fromGround = slot == groundSlotRecord;
    const Pos3D groundPos = pos;
    removeFromSlot(armorRemoveType);
    holder = unit;
    slot = target;
    carrier->addItem(handle);
    user = holder;
    if (data->itemType == ITEM_WE)
        if (Item* clip = ammo.get()) clip->user = holder;

    if (pickUpTrigger && fromGround) {
        const Handle<Item> self = handle;
        const std::string name = data->name;
        if (triggerAbilities(SA_TRIGGER_ITEM_ACQUIRED, carrier, nullptr, nullptr, this, nullptr, &name,
                             abilities.get(), nullptr, nullptr, this, nullptr) &&
            !self.get())
            return false;
    }
    flagCarriedLightIfHeld(slot, light.get());
    // The sound comes from where the item lay.
    if (fromGround) playPlaceSound(SOUND_CLASS_PICK_UP, groundPos);
    return true;
}

bool Item::moveToArmorSlot(Handle<Entity> unit) {
    Entity* wearer = unit.get();
    if (!wearer) {
        logError("Entity does not exist (null) for " + getName(), "Item::moveToArmorSlot()");
        return false;
    }
    flagCarriedLightIfHeld(slot, light.get());
    removeFromSlot(ARMOR_REMOVE_NOT_SET);
    holder = unit;
    slot = armorSlotRecord;
    if (!wearer->equipArmor(handle)) {
        // Refused: the item would claim a place that does not hold it.
        holder = Handle<Entity>();
        slot = nullptr;
        return false;
    }
    user = holder;
    return true;
}

bool Item::moveToChamber(Handle<Item> weaponHandle) {
    Item* gun = weaponHandle.get();
    if (!gun) {
        logError("Weapon does not exist (null) for " + getName(), "Item::moveToChamber()");
        return false;
    }
    // Two clips must never claim one chamber: the loaded one stays, this one where it is.
    if (const Item* loaded = gun->ammo.get(); loaded && loaded != this) {
        logError(gun->getName() + " already loaded with " + loaded->getName() + ", cannot load " + getName(),
                 "Item::moveToChamber()");
        return false;
    }
    flagCarriedLightIfHeld(slot, light.get());
    removeFromSlot(ARMOR_REMOVE_NOT_SET);
    weapon = weaponHandle;
    gun->ammo = handle;
    slot = chamberSlotRecord;
    return true;
}

void Item::removeFromPlay() {
    if (isLit(light.get()) && battleScape) battleScape->flagEntityLightChanged();
    removeFromSlot(ARMOR_REMOVE_NOT_SET);
    slot = nullptr;
}
