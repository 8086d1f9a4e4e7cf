#pragma once
// The handlers of the effect families, which the dispatch installs by effect type.

#include "abilities/effects/effect_dispatch.h"

/// MOD_ENT, MOD_PROP, MOD_ITEM and MOD_CELL: one statistic of the targets changed.
EffectOutcome runModEffect(EffectRun& run);
/// EXPLODE, DAMAGE_CELL, DAMAGE_PROP, KILL_ENT, DESTROY_ENT, DESTROY_PROP, DESTROY_ITEM,
/// DESTROY_CELL and REVEAL_CELL.
EffectOutcome runHarmEffect(EffectRun& run);
/// SCANNER, MIND_PROBE, OPEN_MEDKIT, the three medi-kit treatments and PANIC_ATTACK.
EffectOutcome runCareEffect(EffectRun& run);
/// PROJ_SHOOT and PROJ_RAIN: a projectile without a weapon.
EffectOutcome runProjectileEffect(EffectRun& run);
/// The granting and removing of abilities, the fluff forms, END_MISSION, SPECIAL and SCORE.
EffectOutcome runTellEffect(EffectRun& run);
