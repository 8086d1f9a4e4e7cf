#pragma once
// Names of records that a dataset meets before their own dataset is loaded. The loader that
// meets a name appends it (with what refers to it) in record order; the processing step of the
// later dataset looks every name up and completes the referring record. The loading driver
// empties every list once all datasets are loaded.

#include <string>
#include <vector>

class SpecialAbilityData;
class SpecialAbilityEffect;

/// Per explosion, in file order, the text of its special-ability column ("-" included).
extern std::vector<std::string> pendingExplosionAbilityNames;

// Effects of special abilities that name records of later datasets: the same index of the three
// lists of a kind is one reference (the name, the ability that holds the effect, the effect).
extern std::vector<std::string> pendingEffectEntityNames;
extern std::vector<const SpecialAbilityData*> pendingEffectEntityAbilities;
extern std::vector<SpecialAbilityEffect*> pendingEffectEntityEffects;
extern std::vector<std::string> pendingEffectPropNames;
extern std::vector<const SpecialAbilityData*> pendingEffectPropAbilities;
extern std::vector<SpecialAbilityEffect*> pendingEffectPropEffects;
extern std::vector<std::string> pendingEffectItemNames;
extern std::vector<const SpecialAbilityData*> pendingEffectItemAbilities;
extern std::vector<SpecialAbilityEffect*> pendingEffectItemEffects;
extern std::vector<std::string> pendingEffectAmmoNames;
extern std::vector<const SpecialAbilityData*> pendingEffectAmmoAbilities;
extern std::vector<SpecialAbilityEffect*> pendingEffectAmmoEffects;
extern std::vector<std::string> pendingEffectCellNames;
extern std::vector<const SpecialAbilityData*> pendingEffectCellAbilities;
extern std::vector<SpecialAbilityEffect*> pendingEffectCellEffects;

/// Per item, in file order, the text of its ammunition column: a root that the tags of its
/// ammunition items contain.
extern std::vector<std::string> pendingAmmoRoots;
