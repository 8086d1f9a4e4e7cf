#pragma once
// Small rules that the damage of props and cells share.

#include <string>

struct ItemData;
struct MaterialData;
class SoundData;

/// The combat message announcing a destruction by objectDamageCauseType; -1 for the causes that
/// announce nothing. FATAL (naming `place`) for a cause outside 0 to 6.
int destructionMessage(int cause, const char* place);
/// The material's damage percentage for the damage type; 100 without a material or for a type
/// it keeps none for.
int materialPercent(const MaterialData* material, int damageType);
/// The damage type's name for the abilities' context; empty outside the table.
std::string damageTypeName(int damageType);
/// The combat message judging a melee weapon against a prop or cell of that integrity: 117
/// useless, 118 weak, 119 fair, 120 strong.
int weaponReportMessage(int base, int damageType, int percent, int integrity);
/// The sound of the weapon's hit on the material: a projectile's impact sound of its kind (or
/// the weapon's own), a melee blow's sound for the weapon's sound class; null for none.
const SoundData* weaponHitSound(const MaterialData* material, const ItemData& weapon, bool ranged);
