#pragma once
// Where the map view, the ability effects and a medi-kit use open the unit profile, the medi-kit
// window and the combat log: the game shell installs these openers once the map view exists.

class CMap;

/// The map view's "profile" and "combat_log" orders, and the battle's entries that open the
/// profile (a mind probe) and the medi-kit window (an opened medi-kit).
void installUnitWindowOpeners(CMap& map);
