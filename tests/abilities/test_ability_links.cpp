/*
 * Checks that linkAbilitiesToDatasets installs the entries through which other datasets fill in an
 * effect's pointers and read the names of its types.
 */
#include <gtest/gtest.h>

#include "abilities/ability_enums.h"
#include "abilities/loader/ability_loader.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/links.h"

namespace {

TEST(AbilityLinks, LaterDatasetsCompleteEffectsThroughTheLinks) {
    linkAbilitiesToDatasets();
    SpecialAbilityEffect effect;
    effect.effectType = SA_EFFECT_PROJ_SHOOT;
    ItemData gun, clip;
    EntityData kind;
    setEffectItem(effect, &gun);
    setEffectAmmo(effect, &clip);
    setEffectEntity(effect, &kind);
    EXPECT_EQ(effect.item, &gun);
    EXPECT_EQ(effect.ammo, &clip);
    EXPECT_EQ(effect.entity, &kind);
    EXPECT_EQ(effectItem(effect), &gun);
    EXPECT_EQ(effectTypeName(effect), "PROJ_SHOOT");
    SpecialAbilityData ability;
    ability.triggerType = SA_TRIGGER_USE_MEDKIT;
    EXPECT_EQ(abilityTriggerName(ability), "USE_MEDKIT");
    // The links are global, so they go back to their default state and later tests do not inherit
    // these entries.
    datasetLinks = DatasetLinks();
}

}  // namespace
