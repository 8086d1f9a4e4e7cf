#include <gtest/gtest.h>

#include <type_traits>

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
    datasetLinks = DatasetLinks();
}

// The pending references of abilities named by effects used to keep the effect and the naming
// ability as 32-bit numbers, which cut 64-bit pointers; they are typed pointers and texts now.
TEST(AbilityLinks, TaggedPairKeepsFullPointers) {
    static_assert(std::is_same_v<decltype(PendingAbilityReference::effect), SpecialAbilityEffect*>);
    static_assert(std::is_same_v<decltype(PendingAbilityReference::referrer), std::string>);
    SpecialAbilityEffect effect;
    PendingAbilityReference ref{"Zap", &effect, "Holder"};
    std::vector<PendingAbilityReference> list{ref};
    EXPECT_EQ(list[0].effect, &effect);
}

}  // namespace
