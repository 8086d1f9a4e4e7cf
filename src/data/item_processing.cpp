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
#include "toolkit/compendium.h"
#include "toolkit/log.h"

namespace {

const char* const kPlace = "GM::processItems()";

void findCompatibleAmmo() {
    const size_t count = std::min(pendingAmmoRoots.size(), itemCompendium.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string& root = pendingAmmoRoots[i];
        if (!root.empty() && root[0] == '-') continue;
        ItemData& item = *itemCompendium[i];
        for (size_t j = 0; j < itemCompendium.size(); ++j) {
            const ItemData& ammo = *itemCompendium[j];
            if (ammo.itemType == ITEM_AM && ammo.tag.find(root) != std::string::npos)
                item.compatibleAmmo.push_back(static_cast<int>(j));
        }
        if (item.compatibleAmmo.empty())
            logError(datasetMessage(item.tag + " could not find any ID for ammo with root (" + root + ")"),
                     kPlace);
    }
}

void markFusedExplosions() {
    for (const auto& item : itemCompendium)
        if (item->grenadeUseType >= GRENADE_USE_PROXY_A && item->thrownExplosion)
            item->thrownExplosion->noFusedItem = false;
}

void resolveEffectItems() {
    logInfo("Finding special ability effect items...");
    const size_t count = std::min(
        {pendingEffectItemNames.size(), pendingEffectItemAbilities.size(), pendingEffectItemEffects.size()});
    for (size_t k = 0; k < count; ++k) {
        const std::string& name = pendingEffectItemNames[k];
        const std::string ability = abilityTag(pendingEffectItemAbilities[k]);
        int index = getCompendiumIndex(itemCompendium, name);
        if (index < 0) DatasetFile::failAt(ability + " specifies unknown effect item (" + name + ")", kPlace);
        const ItemData* item = itemCompendium[static_cast<size_t>(index)].get();
        SpecialAbilityEffect* effect = pendingEffectItemEffects[k];
        if (effect) setEffectItem(*effect, item);
        const std::string type = effect ? effectTypeName(*effect) : std::string();
        if ((type == "PROJ_SHOOT" || type == "PROJ_RAIN") && item->itemType != ITEM_SA)
            DatasetFile::failAt(ability + " specifies effect item of incompatible type: " + name + " is " +
                                    itemTypeNames[item->itemType] + ", should be " + itemTypeNames[ITEM_SA],
                                kPlace);
    }
}

void resolveEffectAmmo() {
    logInfo("Finding special ability effect ammo...");
    const size_t count = std::min(
        {pendingEffectAmmoNames.size(), pendingEffectAmmoAbilities.size(), pendingEffectAmmoEffects.size()});
    for (size_t m = 0; m < count; ++m) {
        const std::string& name = pendingEffectAmmoNames[m];
        const std::string ability = abilityTag(pendingEffectAmmoAbilities[m]);
        int index = getCompendiumIndex(itemCompendium, name);
        if (index < 0) DatasetFile::failAt(ability + " specifies unknown effect ammo (" + name + ")", kPlace);
        SpecialAbilityEffect* effect = pendingEffectAmmoEffects[m];
        if (!effect) continue;
        setEffectAmmo(*effect, itemCompendium[static_cast<size_t>(index)].get());
        const ItemData* weapon = effectItem(*effect);
        if (!weapon)
            DatasetFile::failAt(ability + " specifies effect ammo (" + name + ") without an effect item",
                                kPlace);
        if (std::find(weapon->compatibleAmmo.begin(), weapon->compatibleAmmo.end(), index) ==
            weapon->compatibleAmmo.end())
            DatasetFile::failAt(
                ability + " specifies ammo incompatible with effect item (" + weapon->tag + ")", kPlace);
    }
}

}  // namespace

void DataLoaders::processItems() {
    DatasetFile::runStep([] {
        findCompatibleAmmo();
        markFusedExplosions();
        ItemData* detonator = nullptr;
        getCompendiumObject(itemCompendium, "Detonator", detonator);
        detonatorItemData = detonator;
        if (!detonator) DatasetFile::failAt("Could not find \"Detonator\" item", kPlace);
        resolveEffectItems();
        resolveEffectAmmo();
    });
}
