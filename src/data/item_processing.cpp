// The item checks that need the whole item list: compatible ammunition, explosions of armable
// charges, the detonator, and the items that special-ability effects name.

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset_file.h"
#include "data/explosion_data.h"
#include "data/item_data.h"
#include "data/links.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/pending_lookup.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"

namespace {

const char* const kPlace = "GM::processItems()";

// Fills compatibleAmmo by looking for the root anywhere in the tags of ITEM_AM items. If the root
// is "9mm" and such items with ids 4 and 7 are tagged "9mm_std" and "box_9mm", the list becomes
// {4, 7}. The match is case-sensitive, and the rising j keeps the ids in order.
void findCompatibleAmmo() {
    // A record that fails after its root was pushed leaves a root without an item, so the shorter
    // list bounds the loop.
    const size_t count = std::min(pendingAmmoRoots.size(), itemCompendium.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string& root = pendingAmmoRoots[i];
        // A leading '-' marks an item that takes no ammunition.
        if (!root.empty() && root[0] == '-') continue;
        ItemData& item = *itemCompendium[i];
        for (size_t j = 0; j < itemCompendium.size(); ++j) {
            const ItemData& ammo = *itemCompendium[j];
            if (ammo.itemType == ITEM_AM && ammo.tag.find(root) != std::string::npos)
                item.compatibleAmmo.push_back(static_cast<int>(j));
        }
        // Logged without stopping the step; the item simply keeps an empty list.
        if (item.compatibleAmmo.empty())
            logError(datasetMessage(item.tag + " could not find any ID for ammo with root (" + root + ")"),
                     kPlace);
    }
}

// Clears noFusedItem on the thrown explosion of items whose use type is GRENADE_USE_PROXY_A or
// later in the enum. One such item is enough for a shared explosion, and nothing here sets the
// flag back.
void markFusedExplosions() {
    for (const auto& item : itemCompendium)
        if (item->grenadeUseType >= GRENADE_USE_PROXY_A && item->thrownExplosion)
            item->thrownExplosion->noFusedItem = false;
}

void resolveEffectItems() {
    logInfo("Finding special ability effect items...");
    resolvePendingEffects(
        itemCompendium, "item", pendingEffectItemNames, pendingEffectItemAbilities, pendingEffectItemEffects,
        kPlace, [](size_t index, const SpecialAbilityData* ability, SpecialAbilityEffect* effect) {
            const ItemData* item = itemCompendium[index].get();
            if (effect) setEffectItem(*effect, item);
            // A null effect gives an empty type name, so the ITEM_SA requirement below is skipped
            // for it.
            const std::string type = effect ? effectTypeName(*effect) : std::string();
            if ((type == "PROJ_SHOOT" || type == "PROJ_RAIN") && item->itemType != ITEM_SA)
                DatasetFile::failAt(
                    abilityTag(ability) + " specifies effect item of incompatible type: " + item->tag +
                        " is " + itemTypeNames[item->itemType] + ", should be " + itemTypeNames[ITEM_SA],
                    kPlace);
        });
}

// Has to run after findCompatibleAmmo and resolveEffectItems, because it checks the ammunition
// against the list of the item already set on the effect.
void resolveEffectAmmo() {
    logInfo("Finding special ability effect ammo...");
    resolvePendingEffects(
        itemCompendium, "ammo", pendingEffectAmmoNames, pendingEffectAmmoAbilities, pendingEffectAmmoEffects,
        kPlace, [](size_t index, const SpecialAbilityData* ability, SpecialAbilityEffect* effect) {
            if (!effect) return;
            const ItemData& ammo = *itemCompendium[index];
            setEffectAmmo(*effect, &ammo);
            const ItemData* weapon = effectItem(*effect);
            if (!weapon)
                DatasetFile::failAt(
                    abilityTag(ability) + " specifies effect ammo (" + ammo.tag + ") without an effect item",
                    kPlace);
            // compatibleAmmo holds positions in itemCompendium, so the index can be compared
            // directly.
            if (std::find(weapon->compatibleAmmo.begin(), weapon->compatibleAmmo.end(),
                          static_cast<int>(index)) == weapon->compatibleAmmo.end())
                DatasetFile::failAt(abilityTag(ability) + " specifies ammo incompatible with effect item (" +
                                        weapon->tag + ")",
                                    kPlace);
        });
}

}  // namespace

void DataLoaders::processItems() {
    DatasetFile::runStep([] {
        findCompatibleAmmo();
        markFusedExplosions();
        ItemData* detonator = nullptr;
        getCompendiumObject(itemCompendium, "Detonator", detonator);
        // Assigned before the check, so a failed search leaves null here and not a pointer from an
        // earlier load.
        detonatorItemData = detonator;
        if (!detonator) DatasetFile::failAt("Could not find \"Detonator\" item", kPlace);
        resolveEffectItems();
        resolveEffectAmmo();
    });
}
