/*
 * Forwards the loaders' questions about sounds, particles and abilities to the functions held in
 * datasetLinks. Each wrapper tests its function first, because calling an empty std::function
 * throws. An empty one yields a neutral answer: null, -1, 0, false, an empty string or no action.
 */
#include "data/links.h"

#include "data/dataset_file.h"
#include "toolkit/log.h"

DatasetLinks datasetLinks;

SoundData* findSound(const std::string& tag) {
    SoundData* sound = datasetLinks.soundByTag ? datasetLinks.soundByTag(tag) : nullptr;
    // A lookup that is not installed is logged like an unknown tag.
    if (!sound) logError(datasetMessage("Object not found: " + tag), "getCompendiumObject()");
    return sound;
}

int soundFileCount(const SoundData& sound) {
    return datasetLinks.soundFileCount ? datasetLinks.soundFileCount(sound) : 0;
}

int findParticle3D(const std::string& tag) {
    // Callers cannot tell a missing lookup from an unknown tag; readParticle reports both as
    // unknown.
    return datasetLinks.particle3DIndex ? datasetLinks.particle3DIndex(tag) : -1;
}

int particle3DType(int index) {
    // The fallback -1 equals no particle3DKind, so a test for a kind fails.
    return datasetLinks.particle3DType ? datasetLinks.particle3DType(index) : -1;
}

SpecialAbilityData* findSpecialAbility(const std::string& tag) {
    return datasetLinks.abilityByTag ? datasetLinks.abilityByTag(tag) : nullptr;
}

int abilityHolderType(const SpecialAbilityData& ability) {
    return datasetLinks.abilityHolderType ? datasetLinks.abilityHolderType(ability) : -1;
}

std::string abilityTag(const SpecialAbilityData* ability) {
    // The pointer is tested before it is dereferenced, so null gives an empty tag.
    return ability && datasetLinks.abilityTag ? datasetLinks.abilityTag(*ability) : std::string();
}

bool particle3DUsesItemGlyph(int index) {
    return datasetLinks.particle3DItemGlyph && datasetLinks.particle3DItemGlyph(index);
}

std::string abilityTriggerName(const SpecialAbilityData& ability) {
    return datasetLinks.abilityTriggerName ? datasetLinks.abilityTriggerName(ability) : std::string();
}

std::string effectTypeName(const SpecialAbilityEffect& effect) {
    return datasetLinks.effectTypeName ? datasetLinks.effectTypeName(effect) : std::string();
}

void setEffectItem(SpecialAbilityEffect& effect, const ItemData* item) {
    if (datasetLinks.setEffectItem) datasetLinks.setEffectItem(effect, item);
}

void setEffectAmmo(SpecialAbilityEffect& effect, const ItemData* ammo) {
    if (datasetLinks.setEffectAmmo) datasetLinks.setEffectAmmo(effect, ammo);
}

void setEffectEntity(SpecialAbilityEffect& effect, const EntityData* entity) {
    if (datasetLinks.setEffectEntity) datasetLinks.setEffectEntity(effect, entity);
}

const ItemData* effectItem(const SpecialAbilityEffect& effect) {
    // Null also when no lookup is installed, which resolveEffectAmmo treats as an effect without
    // an item.
    return datasetLinks.effectItem ? datasetLinks.effectItem(effect) : nullptr;
}
