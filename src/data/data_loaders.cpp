/*
 * Returns the data layer to its state before loading by emptying the record tables and resetting
 * what was derived from them. The pointers to single records have to be nulled along with the
 * tables.
 */
#include "data/data_loaders.h"

#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/explosion_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/nameset_data.h"
#include "data/object_profiles.h"
#include "data/pending.h"
#include "data/prop_data.h"
#include "data/race_data.h"

std::string dataFolder = "data";

void DataLoaders::clearDatasets() {
    explosionCompendium.clear();
    traitCompendium.clear();
    materialCompendium.clear();
    soundClassCompendium.clear();
    propCompendium.clear();
    cellCompendium.clear();
    // The record it pointed to was owned by cellCompendium and is gone after the clear above; a
    // kept pointer would dangle.
    emptyCellRecord = nullptr;
    invSlotCompendium.clear();
    slotTUMatrix = Matrix2D<int>();
    groundSlotRecord = chamberSlotRecord = armorSlotRecord = nullptr;
    objectProfiles = {};
    pendingExplosionAbilityNames.clear();
    itemCompendium.clear();
    detonatorItemData = nullptr;
    pendingAmmoRoots.clear();
    bodyPartCompendium.clear();
    anatomyCompendium.clear();
    raceCompendium.clear();
    armorCompendium.clear();
    namesetCompendium.clear();
    entityCompendium.clear();
}
