#pragma once
// Where the map view and the ability effects open the unit profile, the medi-kit window and the
// combat log: the game shell installs these openers once the map view exists.

class CMap;

/// The map view's "profile" and "combat_log" orders and its medi-kit use, and the battle's
/// entries that open the profile (a mind probe) and the medi-kit window.
void installUnitWindowOpeners(CMap& map);
