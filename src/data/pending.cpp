/*
 * Defines the global lists, empty at start, that carry unresolved names from one dataset's loader
 * to the processing step of a later one.
 */
#include "data/pending.h"

std::vector<std::string> pendingExplosionAbilityNames;

// Append to all three lists of a kind together: resolvePendingEffects pairs them by index and
// stops at the shortest. The pointers do not own their records.
std::vector<std::string> pendingEffectEntityNames;
std::vector<const SpecialAbilityData*> pendingEffectEntityAbilities;
std::vector<SpecialAbilityEffect*> pendingEffectEntityEffects;
std::vector<std::string> pendingEffectPropNames;
std::vector<const SpecialAbilityData*> pendingEffectPropAbilities;
std::vector<SpecialAbilityEffect*> pendingEffectPropEffects;
std::vector<std::string> pendingEffectItemNames;
std::vector<const SpecialAbilityData*> pendingEffectItemAbilities;
std::vector<SpecialAbilityEffect*> pendingEffectItemEffects;
std::vector<std::string> pendingEffectAmmoNames;
std::vector<const SpecialAbilityData*> pendingEffectAmmoAbilities;
std::vector<SpecialAbilityEffect*> pendingEffectAmmoEffects;
std::vector<std::string> pendingEffectCellNames;
std::vector<const SpecialAbilityData*> pendingEffectCellAbilities;
std::vector<SpecialAbilityEffect*> pendingEffectCellEffects;
std::vector<std::string> pendingAmmoRoots;
