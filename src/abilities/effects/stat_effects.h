#pragma once
// The arithmetic of the MOD effects, which other rules share (an armour's view-range change).

/// `current` changed by the operatorType and the value, within the bounds (-1: none). A value
/// already past a bound is never pulled back to it; SET to the current value ignores the
/// bounds. Results beyond the int range are clamped to it.
int saModStat(int current, int op, float value, int minimum, int maximum);
