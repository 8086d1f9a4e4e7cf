#pragma once
// The loaded game checked whole before it is played. Each manager and the battle check their
// own sections as they read them; what no single section can tell is whether the sections belong
// together: whether the handles the cells, units, items and factions hold resolve, and whether
// every object's place agrees with what holds it. A save put together from two games (or from
// one game at two moments) passes each section's own checks and then crashes in play.

#include <string>

class Battle;

/// The first disagreement between the four managers, the map and the battle, as one line
/// ("item 123 (Heavy Plasma) is held by cell (3,4,0) but names unit 7"); empty when the world
/// agrees with itself. Reads the managers and the map, changes nothing; one pass over each.
std::string checkSaveConsistency(const Battle& battle);
