#pragma once
// The ways the engine reaches the game outside the console tree: the font-set hook and the
// window-activity hook. Both do nothing while no battle and no map view exist.

/// After a change of font set: names the new set in an interface message during a battle.
void onFontSetChanged();
/// On a window focus change: the map view drops all its labels.
void onActiveEvent();
