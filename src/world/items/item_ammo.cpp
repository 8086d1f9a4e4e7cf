// What an item does as a weapon or a clip (the chamber link, the ammunition check and the
// spending of rounds), as the body of a fallen unit, when it is destroyed, and with the
// abilities that effects grant it.

#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

bool isUnlimitedAmmo() {
    return battleScape && battleScape->isUnlimitedAmmo();
}

}  // namespace

void Item::removeItem() {
    if (ammo.isNull()) {
        logFatal("Item does not exist (null)", "Item::removeItem()");
        return;
    }
    ammo = Handle<Item>();
}

bool Item::hasEnoughAmmo(int attackMode) const {
    if (attackMode == ATTACK_MODE_MELEE)
        logWarning("Not supposed to call this method w/ATTACK_MODE_MELEE", "Item::hasEnoughAmmo()");
    if (data->itemType != ITEM_WE) return false;
    const int needed = data->getShotsPerAttack(attackMode);
    if (data->compatibleAmmo.empty()) return count == -1 || count >= needed;
    const Item* clip = ammo.get();
    return clip && clip->count >= needed;
}

void Item::decrementAmmo() {
    const char* const place = "Item::decrementAmmo()";
    if (data->itemType != ITEM_WE) {
        logFatal(getName() + " is not a weapon", place);
        return;
    }
    if (data->compatibleAmmo.empty()) {
        if (count == -1) return;
        if (count == 0) {
            logFatal(getName() + " already depleted", place);
            return;
        }
        if (isUnlimitedAmmo()) return;
        if (--count == 0) destroy();
        return;
    }
    Item* clip = ammo.get();
    if (!clip) {
        logFatal(getName() + " is not loaded", place);
        return;
    }
    if (clip->count == 0) {
        logFatal(getName() + " ammo (" + clip->getName() + ") already depleted", place);
        return;
    }
    if (isUnlimitedAmmo()) return;
    if (clip->setAmmoCount(clip->count - 1, true)) ammo = Handle<Item>();
}

bool Item::setAmmoCount(int n, bool removeWhenEmpty) {
    if (!removeWhenEmpty || n != 0) {
        count = n;
        return false;
    }
    // The chamber is the spent clip's only place, and its weapon forgets it next.
    if (battleScape) battleScape->checkRemoveSAItem(this);
    itemManager.remove(handle, true);
    return true;
}

void Item::setEntity(Handle<Entity> unit) {
    if (unit.isNull()) {
        logFatal("Entity does not exist (null)", "Item::setEntity()");
        return;
    }
    if (attachedEntity.notNull()) {
        const Entity* attached = attachedEntity.get();
        logFatal(
            "Item already has attached entity (" + (attached ? attached->getName() : std::string()) + ")",
            "Item::setEntity()");
        return;
    }
    attachedEntity = unit;
}

void Item::killEntity() {
    if (attachedEntity.isNull()) return;
    const Handle<Entity> owner = attachedEntity;
    Entity* unit = owner.get();
    if (!unit) {
        // Its unit left play before its bodies were let go (removed by its own abilities).
        logWarning("Entity data already gone", "Item::killEntity()");
        attachedEntity = Handle<Entity>();
        return;
    }
    COMBAT_MSG(kCombatMsgDies, "", "", "", unit);
    unit->die(DAMAGE_NA, Handle<Entity>());
}

void Item::destroy() {
    const Handle<Item> self = handle;
    if (attachedEntity.notNull()) {
        // The unit's death may destroy its bodies, this one among them: the body leaves its
        // place and its unit first, and is looked up again once the death is over.
        removeFromSlot(ARMOR_REMOVE_DESTROY);
        slot = nullptr;
        const Handle<Entity> owner = attachedEntity;
        attachedEntity = Handle<Entity>();
        if (Entity* unit = owner.get()) {
            COMBAT_MSG(kCombatMsgDies, "", "", "", unit);
            unit->die(DAMAGE_NA, Handle<Entity>());
        } else {
            logWarning("Entity data already gone", "Item::killEntity()");
        }
        if (self.get() != this) return;
    }
    if (data->itemType == ITEM_WE && ammo.notNull()) {
        Item* clip = ammo.get();
        if (!clip) {
            logFatal("Ammo data already gone", "Item::destroy()");
            return;
        }
        if (battleScape) battleScape->checkRemoveSAItem(clip);
        itemManager.remove(ammo, true);
        ammo = Handle<Item>();
    }
    removeFromSlot(ARMOR_REMOVE_DESTROY);
    if (battleScape) battleScape->checkRemoveSAItem(this);
    itemManager.remove(self, true);
}

void Item::addGrantedAbility(const SpecialAbilityData* ability, bool addEvenWhenHeld) {
    if (!abilities)
        abilities = std::make_unique<SpecialAbilities>();
    else if (!addEvenWhenHeld && abilities->hasAbility(ability))
        return;
    abilities->addAbility(ability);
}

void Item::removeSpecialAbility(const SpecialAbility* instance) {
    removeHeldAbility(abilities, instance, "Item::removeSpecialAbility()");
}
