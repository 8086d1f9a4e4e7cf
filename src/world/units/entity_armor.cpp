// Putting armour on and taking it off: the unit gains the armour's slots, traits, abilities,
// light, flight and view while it wears it, and gives them back when it comes off.

#include <algorithm>

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/items/item.h"
#include "world/traits/special_abilities.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

// Outside a battle there is no battlescape whose lighting could go stale, so the call does nothing
// then.
void flagCarriedLight() {
    if (battleScape) battleScape->flagEntityLightChanged();
}

}  // namespace

// Every check up to the anatomy test comes before the first change, so an item refused there
// leaves the unit and the item as they were. What is applied after that is what removeArmor()
// takes back, so an effect added here needs its counterpart there.
bool Entity::equipArmor(Handle<Item> itemHandle) {
    const char* const place = "Entity::equipArmor()";
    Item* item = itemHandle.get();
    if (!item) {
        logError("Item does not exist (null)", place);
        return false;
    }
    // Armour is never swapped in place: the slots, trait degrees and abilities of the old one
    // would otherwise stay mixed with the new one's.
    if (const Item* worn = armor.get()) {
        logError("Current armor on " + name + " not yet removed: " + worn->getName(), place);
        return false;
    }
    if (item->getItemType() != ITEM_AR) {
        logError("Unable to equip non-armor item " + item->getName() + " on " + name, place);
        return false;
    }
    const ArmorData* armour = item->getData()->armor;
    const RaceData* race = getRace();
    // An item without an armour record or a unit without a race fits nothing. The code after this
    // test therefore reads both pointers without asking again.
    const auto fits = [&] {
        if (!armour || !race) return false;
        const auto& anatomies = armour->compatibleAnatomies;
        return std::find(anatomies.begin(), anatomies.end(), race->anatomy) != anatomies.end();
    };
    if (!fits()) {
        logError(name + "'s anatomy (" + (race && race->anatomy ? race->anatomy->tag : std::string()) +
                     ") incompatible with " + item->getName(),
                 place);
        return false;
    }

    armor = itemHandle;
    // Mode -1 grounds the wearer, 0 leaves flight to the race and 1 grants it; with another value
    // the flag stays as it was.
    if (armour->flightMode == -1) flying = false;
    if (armour->flightMode == 0) flying = race->flies;
    if (armour->flightMode == 1) flying = true;
    // The slots go to the end of the unit's list. removeArmor() finds them again by their
    // INV_SLOT_ARMOR type, not by their position or by this armour's list.
    inventorySlots.insert(inventorySlots.end(), armour->inventorySlots.begin(), armour->inventorySlots.end());
    for (const Trait& t : armour->traits) {
        // Degrees add up instead of making a second entry: a unit with degree 2 that puts on
        // armour giving 1 has 3, and taking it off brings it back to 2.
        auto same = std::find_if(traits.begin(), traits.end(),
                                 [&](const auto& own) { return own->data && own->data == t.data; });
        if (same != traits.end())
            (*same)->degree += t.degree;
        else
            traits.push_back(std::make_unique<Trait>(t));
    }
    if (ArmorState* state = item->getArmorState()) {
        // The abilities move to the unit rather than being shared. They are merged into its own
        // set when it has one, else the whole set changes owner, and in both cases the armour's
        // pointer ends up empty.
        if (state->specialAbilities) {
            if (specialAbilities) {
                specialAbilities->takeAbilities(*state->specialAbilities, false);
                state->specialAbilities.reset();
            } else {
                specialAbilities = std::move(state->specialAbilities);
            }
        }
        if (state->light) {
            state->light->on = true;
            flagCarriedLight();
        }
    }
    // FOV_SHAPE_TYPE_COUNT stands for armour that names no view shape. The view is worked out anew
    // only when the shape really differs from the race's and the unit belongs to a faction.
    if (faction.get() && armour->fovShape != FOV_SHAPE_TYPE_COUNT && armour->fovShape != race->fovShape)
        updateFOV(true, true);

    // One primary and one secondary hand at most: the datasets of armours and body parts decide.
    const std::pair<int, const char*> hands[] = {{SLOT_MANIPULABLE_PRIMARY, "primary"},
                                                 {SLOT_MANIPULABLE_SECONDARY, "secondary"}};
    for (const auto& [handType, word] : hands) {
        const int type = handType;
        if (std::count_if(inventorySlots.begin(), inventorySlots.end(),
                          [type](const InvSlotData* s) { return s->manipulable == type; }) > 1) {
            logFatal(name + " has more than one " + word + " manipulable inventory slot after equipping " +
                         item->getName(),
                     place);
            return false;
        }
    }
    return true;
}

// The worn armour is destroyed before the tag is looked up, so an unknown tag does not bring it
// back.
void Entity::equipArmor(const std::string& armorTag) {
    if (Item* worn = armor.get()) worn->destroy();
    const int index = getCompendiumIndex(itemCompendium, armorTag);
    if (index < 0) {
        logError("Armor not found (" + armorTag + ")", "Entity::equipArmor()");
        return;
    }
    const Handle<Item> made = WorldFactories::createItem(itemCompendium[static_cast<size_t>(index)].get());
    // A refused armour would be left registered in no place.
    if (Item* fresh = made.get(); fresh && !fresh->moveToArmorSlot(handle)) fresh->destroy();
}

// The type decides only what becomes of items carried in the armour's slots: destroyed with it or
// dropped to the ground. The armour item itself is not moved here; the unit merely lets go of its
// handle.
void Entity::removeArmor(int armorRemoveType) {
    const char* const place = "Entity::removeArmor()";
    Item* worn = armor.get();
    if (!worn) {
        logError("No armor to remove from " + name, place);
        return;
    }
    const ArmorData* armour = worn->getData()->armor;
    const RaceData* race = getRace();
    // Whatever the flight mode of the armour did, the race alone decides again; a unit without a
    // race cannot fly.
    flying = race && race->flies;

    // The index moves on only past slots that stay. Erasing an armour slot pulls the next one into
    // the same position, which must be looked at too.
    for (size_t i = 0; i < inventorySlots.size();) {
        const InvSlotData* slot = inventorySlots[i];
        if (slot->slotType != INV_SLOT_ARMOR) {
            ++i;
            continue;
        }
        if (armorRemoveType != ARMOR_REMOVE_DESTROY && armorRemoveType != ARMOR_REMOVE_DROP) {
            logFatal("unknown armorRemoveType: " + intToString(armorRemoveType), place);
            return;
        }
        // Every item in the slot leaves with it; a slot may hold more than one.
        std::vector<Handle<Item>> inSlot;
        // The handles are gathered first because destroying or moving an item can change the
        // unit's item list, which must not happen while it is being walked.
        for (Handle<Item> h : items)
            if (const Item* carried = h.get(); carried && carried->getSlot() == slot) inSlot.push_back(h);
        for (Handle<Item> h : inSlot) {
            Item* carried = h.get();
            if (!carried) continue;
            if (armorRemoveType == ARMOR_REMOVE_DESTROY) {
                carried->destroy();
            } else {
                const Pos3D origin = getOrigin();
                // The landing place is asked for again for each item. Without a battlescape the
                // item goes to the unit's own origin.
                const Pos3D landing = battleScape ? battleScape->findItemLandingPos(origin) : origin;
                carried->moveToCell(landing, ITEM_MOVE_DROPPED, origin.z);
            }
        }
        auto at = std::find(inventorySlots.begin(), inventorySlots.end(), slot);
        if (at != inventorySlots.end()) inventorySlots.erase(at);
    }

    if (armour)
        for (const Trait& t : armour->traits) {
            // This undoes the sum made when the armour was put on. A trait that came from the
            // armour alone falls from 1 to 0 and is erased, while one the unit also has itself
            // keeps its own degree.
            auto own = std::find_if(traits.begin(), traits.end(),
                                    [&](const auto& mine) { return mine->data && mine->data == t.data; });
            if (own == traits.end()) continue;
            (*own)->degree -= t.degree;
            if ((*own)->degree < 1) traits.erase(own);
        }

    ArmorState* state = worn->getArmorState();
    if (specialAbilities && state && armour) {
        // Only as many instances of each ability as the armour brought go back to it: the
        // unit keeps the ones its race, its definition or an effect gave it.
        if (specialAbilities->transferAbilities(armour->specialAbilities, state->specialAbilities))
            specialAbilities.reset();
    }
    if (state && state->light && state->light->on) {
        state->light->on = false;
        flagCarriedLight();
    }
    // The handle is cleared before the view is updated, so that updateFOV() already runs on a unit
    // without armour.
    armor = Handle<Item>();
    if (faction.get() && armour && armour->fovShape != FOV_SHAPE_TYPE_COUNT && race &&
        armour->fovShape != race->fovShape)
        updateFOV(true, true);
}
