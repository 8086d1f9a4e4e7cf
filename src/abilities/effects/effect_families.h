#pragma once
// The handlers of the effect families, which the dispatch installs by effect type.

#include "abilities/effects/effect_dispatch.h"

/// MOD_ENT, MOD_PROP, MOD_ITEM and MOD_CELL: one statistic of the targets changed.
EffectOutcome runModEffect(EffectRun& run);
/// EXPLODE, DAMAGE_CELL, DAMAGE_PROP, KILL_ENT, DESTROY_ENT, DESTROY_PROP, DESTROY_ITEM,
/// DESTROY_CELL and REVEAL_CELL.
EffectOutcome runHarmEffect(EffectRun& run);
