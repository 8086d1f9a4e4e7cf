/*
 * Turns tags into units and items and puts them into the battle. Battle::spawnEntity drives the
 * unit path: it has the unit made from its definition, sets cell and facing, arms it with up to
 * two weapons and enrols it in a side. The ADD_ITEM overloads all end in the one taking
 * coordinates and definitions, which makes the item, lays it on the cell and loads it. Tags are
 * looked up in the shared compendiums, so those must be filled first. New objects travel as
 * handles, which are resolved and tested for null before use.
 */
#include "battlescape/unit_creation.h"

#include <algorithm>
#include <memory>

#include "battlescape/battle.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// Linear search in which the first record with the tag wins. An empty tag gives null without a
// search, and the compendium keeps ownership of the record returned.
const ItemData* findItemData(const std::string& tag) {
    if (tag.empty()) return nullptr;
    for (const auto& record : itemCompendium)
        if (record->tag == tag) return record.get();
    return nullptr;
}

}  // namespace

Handle<Entity> CREATE_ENTITY(const std::string& entityTag) {
    const EntityData* found = nullptr;
    if (!entityTag.empty())
        for (const auto& record : entityCompendium)
            if (record->tag == entityTag) {
                found = record.get();
                break;
            }
    // If logFatal returns, the caller receives an empty handle; spawnEntity tests for that and
    // hands it straight back.
    if (!found) {
        logFatal("Entity not found: " + printableText(entityTag), "CREATE_ENTITY()");
        return Handle<Entity>();
    }
    return WorldFactories::createEntity(found);
}

// The handle comes back whether or not the unit was enrolled. A null side means no membership and
// no AI. With noAI set, the unit still joins its side but gets no EntityAI. The last EntityAI
// argument is true only when aiType names a concrete type rather than AI_TYPE_COUNT.
Handle<Entity> addToFaction(Handle<Entity> unit, Handle<Faction> faction, bool deferVision, int aiType) {
    Faction* side = faction.get();
    if (!side) return unit;
    side->addMember(unit, deferVision);
    // The player's organisation is the first side; its units are never played by the computer.
    if (!noAI && side->getId() != 0)
        if (Entity* member = unit.get())
            member->setAI(std::make_unique<EntityAI>(unit, aiType, aiType != AI_TYPE_COUNT));
    return unit;
}

// Weapon, ammunition, slot and unit are all checked before the first createItem, so a wrong tag or
// an unsuitable unit leaves no stray item behind.
void ARM_ENTITY(Handle<Entity> unit, const std::string& weapon, const std::string& ammo,
                const std::string& slot) {
    const char* const place = "ARM_ENTITY()";
    const ItemData* weaponData = findItemData(weapon);
    if (!weaponData) {
        logError("Weapon not found: " + printableText(weapon), place);
        return;
    }
    const ItemData* ammoData = nullptr;
    // The word is compared before any lookup, so an item whose own tag is AUTO cannot be chosen as
    // ammunition here.
    if (ammo == "AUTO") {
        if (weaponData->compatibleAmmo.empty()) {
            logFatal("AUTO specified for an item with no compatible ammo (" + printableText(weapon) + ")",
                     place);
            return;
        }
        // The list holds indexes into itemCompendium: with {12, 40}, record 12 is taken. The sign
        // is tested before the cast because -1 would turn into a huge size_t. An index out of
        // range leaves ammoData null, and the weapon is then given without a clip.
        const int first = weaponData->compatibleAmmo.front();
        if (first >= 0 && static_cast<size_t>(first) < itemCompendium.size())
            ammoData = itemCompendium[static_cast<size_t>(first)].get();
    } else if (!ammo.empty()) {
        ammoData = findItemData(ammo);
        if (!ammoData) {
            logError("Ammo not found: " + printableText(ammo), place);
            return;
        }
    }
    const InvSlotData* slotData = nullptr;
    if (!getCompendiumObject(invSlotCompendium, slot, slotData)) {
        logError("Slot not found: " + printableText(slot), place);
        return;
    }
    Entity* armed = unit.get();
    if (!armed) return;
    const auto& slots = armed->getInventory();
    // Slots are compared by address, which works because the inventory list and the lookup both
    // refer to the slot definitions themselves.
    if (std::find(slots.begin(), slots.end(), slotData) == slots.end()) {
        logError("Entity does not have required slot: " + printableText(slot), place);
        return;
    }
    const Handle<Item> made = WorldFactories::createItem(weaponData);
    Item* item = made.get();
    if (!item || !item->moveToSlot(unit, slotData, false)) return;
    if (!ammoData) return;
    const Handle<Item> clip = WorldFactories::createItem(ammoData);
    // A clip the weapon refuses would be left with no holder, so it is destroyed; the weapon stays
    // in its slot.
    if (Item* loaded = clip.get(); loaded && !loaded->moveToChamber(made)) loaded->destroy();
}

// The result tells only whether the item reached the cell: a clip that will not load is destroyed
// and the call still returns true. A null item gives false without a log entry.
bool ADD_ITEM(int x, int y, int z, const ItemData* item, const ItemData* ammo) {
    if (!item) return false;
    if (!cellMap.inBounds(x, y, z)) {
        logError("Item out of map bounds: " + item->tag, "ADD_ITEM()");
        return false;
    }
    const Handle<Item> made = WorldFactories::createItem(item);
    Item* placed = made.get();
    if (!placed || !placed->moveToCell(Pos3D(x, y, z), ITEM_MOVE_PLACED, -1)) return false;
    if (ammo) {
        const Handle<Item> clip = WorldFactories::createItem(ammo);
        if (Item* loaded = clip.get(); loaded && !loaded->moveToChamber(made)) loaded->destroy();
    }
    return true;
}

bool ADD_ITEM(const Pos3D& position, const ItemData* item, const ItemData* ammo) {
    return ADD_ITEM(position.x, position.y, position.z, item, ammo);
}

bool ADD_ITEM(int x, int y, int z, const std::string& itemTag, const std::string& ammoTag) {
    // The bounds are tested here as well as in the overload called below, so that a bad position
    // is reported with the requested tag before any lookup.
    if (!cellMap.inBounds(x, y, z)) {
        logError("Item out of map bounds: " + printableText(itemTag), "ADD_ITEM()");
        return false;
    }
    const ItemData* item = findItemData(itemTag);
    if (!item) {
        logError("Item not found: " + printableText(itemTag), "ADD_ITEM()");
        return false;
    }
    const ItemData* ammo = nullptr;
    if (!ammoTag.empty()) {
        ammo = findItemData(ammoTag);
        // An unknown ammunition tag rejects the whole call before the item is made, unlike a known
        // clip that merely fails to load.
        if (!ammo) {
            logError("Ammo not found: " + printableText(ammoTag), "ADD_ITEM()");
            return false;
        }
    }
    return ADD_ITEM(x, y, z, item, ammo);
}

bool ADD_ITEM(const Pos3D& position, const std::string& itemTag, const std::string& ammoTag) {
    return ADD_ITEM(position.x, position.y, position.z, itemTag, ammoTag);
}

Handle<Entity> Battle::spawnEntity(Handle<Faction> faction, bool deferVision, const std::string& entityTag,
                                   const Pos3D* position, int facing, const std::string& firstWeapon,
                                   const std::string& firstAmmo, const std::string& firstSlot,
                                   const std::string& secondWeapon, const std::string& secondAmmo,
                                   const std::string& secondSlot, int aiType) {
    const Handle<Entity> made = CREATE_ENTITY(entityTag);
    Entity* unit = made.get();
    if (!unit) return made;
    // Without a position the unit stays on no cell, as CREATE_ENTITY made it.
    if (position) unit->changePos(*position, false);
    unit->setFacing(facing);
    // A definition with its own autoWeapons list makes both weapon arguments, with their
    // ammunition and slots, go unused. ARM_ENTITY reports no result, so a failed weapon does not
    // stop the spawn.
    if (unit->getData()->autoWeapons.empty()) {
        if (!firstWeapon.empty()) ARM_ENTITY(made, firstWeapon, firstAmmo, firstSlot);
        if (!secondWeapon.empty()) ARM_ENTITY(made, secondWeapon, secondAmmo, secondSlot);
    }
    // Enrolment comes last, so the unit already has its cell, facing and weapons when addMember
    // receives it. With a null faction it belongs to no side and gets no AI.
    if (faction.notNull()) addToFaction(made, faction, deferVision, aiType);
    return made;
}
