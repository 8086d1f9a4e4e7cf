#pragma once
// The handlers of the effect families, which the dispatch installs by effect type.

#include "abilities/effects/effect_dispatch.h"

/// MOD_ENT, MOD_PROP, MOD_ITEM and MOD_CELL: one statistic of the targets changed.
EffectOutcome runModEffect(EffectRun& run);
/// EXPLODE, DAMAGE_CELL, DAMAGE_PROP, KILL_ENT, DESTROY_ENT, DESTROY_PROP, DESTROY_ITEM,
/// DESTROY_CELL and REVEAL_CELL.
EffectOutcome runHarmEffect(EffectRun& run);
/// MUTATE, MUTATE_DELAYED, CONVERT_PROP, CONVERT_ITEM, CONVERT_CELL and SWITCH_FACTION.
EffectOutcome runChangeEffect(EffectRun& run);
/// SPAWN_ENT, SPAWN_PROP and SPAWN_ITEM.
EffectOutcome runSpawnEffect(EffectRun& run);
/// TELEPORT_ENT, TELEPORT_PROP and TELEPORT_ITEM.
EffectOutcome runTeleportEffect(EffectRun& run);

struct DelayedMutation;
class SpecialAbilityData;
/// The last MUTATE_DELAYED effect of the ability as the values the death of its unit uses;
/// false when it has none.
bool saDelayedMutation(const SpecialAbilityData& ability, DelayedMutation& out);
/// SCANNER, MIND_PROBE, OPEN_MEDKIT, the three medi-kit treatments and PANIC_ATTACK.
EffectOutcome runCareEffect(EffectRun& run);
/// PROJ_SHOOT and PROJ_RAIN: a projectile without a weapon.
EffectOutcome runProjectileEffect(EffectRun& run);
/// The granting and removing of abilities, the fluff forms, END_MISSION, SPECIAL and SCORE.
EffectOutcome runTellEffect(EffectRun& run);
