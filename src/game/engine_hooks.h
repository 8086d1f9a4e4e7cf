#pragma once
// The ways the engine reaches the game outside the console tree: the font-set hook and the
// window-activity hook.

/// After a change of font set: names the new set in kMsgFontSet while a battle runs
/// (its turn phase is past the set-up).
void onFontSetChanged();
/// The font-set keys with no other set loaded: the strip says so during a battle.
void onNoOtherFontSet();
/// On a window focus change: the map view drops all its labels.
void onActiveEvent();
