#include "battlescape/save_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/printable.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

// Objects are named by their handle's raw value, as the game's other unit notices name them, and
// their name, so that the log line can be matched to what the player saw. A unit's name is the
// save's own text, quoted escaped.
std::string rawText(uint32_t raw) {
    return std::to_string(raw);
}
std::string unitText(const Entity& unit) {
    return "unit " + rawText(unit.getHandle().getRaw()) + " (" + printableText(unit.getName()) + ")";
}
std::string itemText(const Item& item) {
    return "item " + rawText(item.getHandle().getRaw()) + " (" +
           (item.getData() ? item.getData()->name : "") + ")";
}
std::string propText(const Prop& prop) {
    return "prop " + rawText(prop.getHandle().getRaw()) + " (" + prop.getName() + ")";
}
std::string factionText(const Faction& side) {
    return "faction " + std::to_string(side.getId());
}
std::string cellText(const Pos3D& p) {
    return "cell " + toString(p);
}
template <typename T>
std::string handleText(const char* kind, Handle<T> h) {
    return std::string(kind) + " " + rawText(h.getRaw());
}

/// Where a place off the map lies: outside the map, and how large the map is.
std::string outsideText(const Pos3D& p) {
    return toString(p) + ", outside the map of " +
           coordText(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ()) + " cells";
}

template <typename T>
size_t countOf(const std::vector<Handle<T>>& list, Handle<T> h) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), h));
}

/// Every object sits in the slot its own handle names: a manager section from another save may
/// hold objects that call themselves by other handles.
template <typename T>
std::string checkSelfHandles(const ObjectManager<T>& manager, const char* kind) {
    for (size_t slot = 0; slot < manager.getSlotCount(); ++slot) {
        const T* object = manager.getInSlot(slot);
        if (object && manager.get(object->getHandle()) != object)
            return std::string(kind) + " in slot " + std::to_string(slot) + " names itself " +
                   handleText(kind, object->getHandle());
    }
    return std::string();
}

std::string checkCells() {
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                const Cell& cell = *cellMap.at(x, y, z);
                const Pos3D p(x, y, z);
                if (const Handle<Prop> h = cell.getProp(); h.notNull()) {
                    const Prop* prop = h.get();
                    if (!prop)
                        return cellText(p) + " holds " + handleText("prop", h) + ", which does not exist";
                    if (prop->getPos() != p)
                        return propText(*prop) + " is held by " + cellText(p) + " but stands at " +
                               toString(prop->getPos());
                }
                if (const Handle<Entity> h = cell.getEntity(); h.notNull()) {
                    const Entity* unit = h.get();
                    if (!unit)
                        return cellText(p) + " holds " + handleText("unit", h) + ", which does not exist";
                    if (!unit->occupies(p))
                        return unitText(*unit) + " is held by " + cellText(p) + " but stands at " +
                               toString(unit->getOrigin());
                }
                for (const Handle<Item> h : cell.getItems()) {
                    const Item* item = h.get();
                    if (!item)
                        return cellText(p) + " holds " + handleText("item", h) + ", which does not exist";
                    if (item->getSlot() != groundSlotRecord) {
                        const Handle<Entity> holder = item->getHolderEntity();
                        return itemText(*item) + " is held by " + cellText(p) + " but " +
                               (holder.notNull() ? "names " + handleText("unit", holder)
                                                 : std::string("is not on the ground"));
                    }
                    if (item->getPos() != p)
                        return itemText(*item) + " is held by " + cellText(p) + " but lies at " +
                               toString(item->getPos());
                    if (countOf(cell.getItems(), h) > 1)
                        return itemText(*item) + " is held twice by " + cellText(p);
                }
            }
    return std::string();
}

std::string checkProps() {
    for (size_t slot = 0; slot < propManager.getSlotCount(); ++slot) {
        const Prop* prop = propManager.getInSlot(slot);
        if (!prop) continue;
        const Cell* cell = mapCellAt(prop->getPos());
        if (!cell) return propText(*prop) + " stands at " + toString(prop->getPos()) + ", outside the map";
        if (cell->getProp() != prop->getHandle()) {
            const Handle<Prop> there = cell->getProp();
            return propText(*prop) + " stands at " + toString(prop->getPos()) + " but the cell holds " +
                   (there.notNull() ? handleText("prop", there) : std::string("no prop"));
        }
    }
    return std::string();
}

/// The places an AI walks to, turns to or draws its goals from lie on the map, unless play marks
/// them unset (x = -1; a goal area with x = -1 is the whole map): the walk and the turn take them
/// as they are. `whose` names the AI.
std::string checkAIPlaces(const EntityAI& ai, const std::string& whose) {
    const struct {
        const char* name;
        const Pos3D& place;
        bool mayBeUnset;
    } places[] = {{"goal", ai.getGoal(), true},
                  {"assigned goal", ai.getAssignedGoal(), true},
                  {"home", ai.getHome(), false},
                  {"attacker's place", ai.getAttackedFrom(), true}};
    for (const auto& [name, place, mayBeUnset] : places)
        if (!(mayBeUnset && place.x == -1) && !cellMap.inBounds(place))
            return whose + " has its " + name + " at " + outsideText(place);
    // Goals are drawn between the area's corners, whichever way round they lie.
    const Cube& area = ai.getGoalArea();
    for (const Pos3D& corner : {area.min, area.max})
        if (area.min.x != -1 && !cellMap.inBounds(corner))
            return whose + " draws its goals from " + toString(area.min) + " to " + toString(area.max) +
                   ", a corner " + outsideText(corner);
    return std::string();
}

std::string checkUnits() {
    for (size_t slot = 0; slot < entityManager.getSlotCount(); ++slot) {
        const Entity* unit = entityManager.getInSlot(slot);
        if (!unit) continue;
        const Handle<Entity> self = unit->getHandle();
        // Play finds a standing unit at its footprint and looks up every cell of it (one lying
        // down has none: the load let go of what older saves kept).
        for (const Pos3D& p : unit->getOccupied())
            if (!cellMap.inBounds(p)) return unitText(*unit) + " stands at " + outsideText(p);
        // Its last view leaves its side's counts as it was cast, from the map (or not yet at all).
        if (const Pos3D& eye = unit->getEyeCell(); eye != Pos3D() && !cellMap.inBounds(eye))
            return unitText(*unit) + " last looked from " + outsideText(eye);
        // A unit dies the moment its health runs out, and the dead leave the battle.
        if (const int health = unit->getAttribCurrent(ATTRIB_HP); health <= 0)
            return unitText(*unit) + " has health " + intToString(health) + ", must be above 0";
        if (const EntityAI* ai = unit->getAI()) {
            // An AI plays the unit it names: one naming another would play that one twice a turn
            // and leave its holder standing.
            if (ai->getUnit() != self)
                return "the AI of " + unitText(*unit) + " plays " + handleText("unit", ai->getUnit());
            if (std::string what = checkAIPlaces(*ai, "the AI of " + unitText(*unit)); !what.empty())
                return what;
        }
        if (const Handle<Faction> h = unit->getFaction(); h.notNull()) {
            const Faction* side = h.get();
            if (!side)
                return unitText(*unit) + " names " + handleText("faction", h) + ", which does not exist";
            if (countOf(side->getMembers(), self) != 1)
                return unitText(*unit) + " names " + factionText(*side) + ", which does not list it";
        }
        // A unit out cold lies as its bodies and occupies no cell; one standing holds every cell
        // of its footprint.
        if (unit->getBodyItems().empty() && !unit->isUnconscious())
            for (const Pos3D& p : unit->getOccupied()) {
                const Cell* cell = mapCellAt(p);
                if (cell && cell->getEntity() != self)
                    return unitText(*unit) + " stands at " + toString(p) + " but the cell holds " +
                           (cell->getEntity().notNull() ? handleText("unit", cell->getEntity())
                                                        : std::string("no unit"));
            }
        for (const Handle<Item> h : unit->getItems()) {
            const Item* item = h.get();
            if (!item)
                return unitText(*unit) + " carries " + handleText("item", h) + ", which does not exist";
            const InvSlotData* place = item->getSlot();
            if (item->getHolderEntity() != self || !place || place == groundSlotRecord ||
                place == chamberSlotRecord || place == armorSlotRecord)
                return itemText(*item) + " is carried by " + unitText(*unit) + " but names " +
                       handleText("unit", item->getHolderEntity()) + " and slot " +
                       (place ? place->tag : "none");
            if (countOf(unit->getItems(), h) > 1)
                return itemText(*item) + " is carried twice by " + unitText(*unit);
        }
        if (const Handle<Item> h = unit->getArmor(); h.notNull()) {
            const Item* worn = h.get();
            if (!worn) return unitText(*unit) + " wears " + handleText("item", h) + ", which does not exist";
            if (worn->getHolderEntity() != self || worn->getSlot() != armorSlotRecord)
                return itemText(*worn) + " is worn by " + unitText(*unit) + " but names " +
                       handleText("unit", worn->getHolderEntity());
        }
        for (const Handle<Item> h : unit->getBodyItems()) {
            const Item* body = h.get();
            if (!body)
                return unitText(*unit) + " lies as " + handleText("item", h) + ", which does not exist";
            // An item that is no body at all (a rifle a soldier holds) names no unit, and neither
            // does the corpse of a unit that died.
            if (body->getAttachedEntity().isNull()) {
                const Handle<Entity> holder = body->getHolderEntity();
                const bool isBody = body->getItemType() == ITEM_BO;
                return unitText(*unit) + " lies as " + itemText(*body) +
                       (isBody ? ", a body that names no unit" : ", which is no body") +
                       (holder.notNull() ? std::string(isBody ? " and" : " but") + " is held by " +
                                               handleText("unit", holder)
                                         : std::string());
            }
            if (body->getAttachedEntity() != self)
                return itemText(*body) + " is a body of " + unitText(*unit) + " but names " +
                       handleText("unit", body->getAttachedEntity());
            if (countOf(unit->getBodyItems(), h) > 1)
                return unitText(*unit) + " lies as " + itemText(*body) + " twice";
        }
    }
    return std::string();
}

std::string checkSuspendedAIs() {
    for (const TimedFactionChange& change : timedFactionChanges)
        if (const EntityAI* ai = change.suspendedAI.get()) {
            const std::string whose =
                "the AI kept for " + handleText("unit", change.entity) + " while it changes side";
            // It goes back to that unit when the change ends.
            if (ai->getUnit() != change.entity) return whose + " plays " + handleText("unit", ai->getUnit());
            if (std::string what = checkAIPlaces(*ai, whose); !what.empty()) return what;
        }
    return std::string();
}

/// A detonator is linked to the charge whose arming made it, wherever that has gone since (a hand,
/// a belt, another unit, the ground), and the link outlives it: a charge gone leaves the detonator
/// useless, not the save damaged. A link no arming makes (to the detonator itself, or to an item
/// not set to go off by remote, such as a rifle or another detonator) is a damaged save: the press
/// would set off what may have no blast.
std::string checkDetonatorLink(const Item& detonator) {
    const Item* linked = detonator.getAmmo().get();
    if (!linked || detonator.getLinkedCharge()) return std::string();
    if (linked == &detonator) return itemText(detonator) + " is linked to itself";
    return itemText(detonator) + " is linked to " + itemText(*linked) +
           ", which is no charge set to go off by remote";
}

std::string checkItems() {
    for (size_t slot = 0; slot < itemManager.getSlotCount(); ++slot) {
        const Item* item = itemManager.getInSlot(slot);
        if (!item) continue;
        const Handle<Item> self = item->getHandle();
        const InvSlotData* place = item->getSlot();
        if (place == groundSlotRecord) {
            const Cell* cell = mapCellAt(item->getPos());
            if (!cell) return itemText(*item) + " lies at " + toString(item->getPos()) + ", outside the map";
            if (countOf(cell->getItems(), self) != 1)
                return itemText(*item) + " lies at " + toString(item->getPos()) +
                       " but the cell does not hold it";
        } else if (place == chamberSlotRecord) {
            const Item* gun = item->getWeapon().get();
            if (!gun)
                return itemText(*item) + " is loaded in " + handleText("item", item->getWeapon()) +
                       ", which does not exist";
            if (gun->getAmmo() != self)
                return itemText(*item) + " is loaded in " + itemText(*gun) + ", which holds " +
                       handleText("item", gun->getAmmo());
        } else if (place) {
            const Entity* unit = item->getHolderEntity().get();
            if (!unit)
                return itemText(*item) + " is held by " + handleText("unit", item->getHolderEntity()) +
                       ", which does not exist";
            const bool held =
                place == armorSlotRecord ? unit->getArmor() == self : countOf(unit->getItems(), self) == 1;
            if (!held)
                return itemText(*item) + " names " + unitText(*unit) +
                       " as its holder, which does not hold it";
        }
        if (item->getItemType() == ITEM_DE) {
            if (std::string what = checkDetonatorLink(*item); !what.empty()) return what;
        } else if (const Handle<Item> h = item->getAmmo(); h.notNull()) {
            const Item* clip = h.get();
            if (!clip)
                return itemText(*item) + " is loaded with " + handleText("item", h) +
                       ", which does not exist";
            if (clip->getSlot() != chamberSlotRecord || clip->getWeapon() != self)
                return itemText(*item) + " is loaded with " + itemText(*clip) +
                       ", which is not in its chamber";
        }
        if (const Entity* unit = item->getAttachedEntity().get();
            unit && countOf(unit->getBodyItems(), self) != 1)
            return itemText(*item) + " is a body of " + unitText(*unit) + ", which does not list it";
        // Where play takes the item to be (its holder's place, its weapon's, its own) is on the
        // map: the units are by now, and an item in no place, or in a chamber that leads back to
        // itself, is where its saved place says.
        if (const Pos3D at = item->getPos(); !cellMap.inBounds(at))
            return itemText(*item) + " is at " + outsideText(at);
    }
    return std::string();
}

std::string checkFactions(const Battle& battle) {
    for (const Handle<Faction> h : battle.getFactions())
        if (!h.get())
            return "the battle's turn order names " + handleText("faction", h) + ", which does not exist";
    for (size_t slot = 0; slot < factionManager.getSlotCount(); ++slot) {
        const Faction* side = factionManager.getInSlot(slot);
        if (!side) continue;
        for (const Handle<Entity> h : side->getMembers()) {
            const Entity* unit = h.get();
            if (!unit)
                return factionText(*side) + " lists " + handleText("unit", h) + ", which does not exist";
            if (unit->getFaction() != side->getHandle())
                return factionText(*side) + " lists " + unitText(*unit) + ", which names " +
                       handleText("faction", unit->getFaction());
        }
    }
    return std::string();
}

}  // namespace

std::string checkSaveConsistency(const Battle& battle) {
    std::string what = checkSelfHandles(entityManager, "unit");
    if (what.empty()) what = checkSelfHandles(itemManager, "item");
    if (what.empty()) what = checkSelfHandles(propManager, "prop");
    if (what.empty()) what = checkSelfHandles(factionManager, "faction");
    if (what.empty()) what = checkFactions(battle);
    if (what.empty()) what = checkCells();
    if (what.empty()) what = checkProps();
    if (what.empty()) what = checkUnits();
    if (what.empty()) what = checkSuspendedAIs();
    if (what.empty()) what = checkItems();
    return what;
}
