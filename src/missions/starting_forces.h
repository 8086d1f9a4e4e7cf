#pragma once
// The forces a new battle starts with: the dispatch on the game mode and the sandbox display,
// a soldier for each hand-held item of the game facing an armed alien.

#include "toolkit/handles.h"

class Entity;

/// Places the current mode's starting forces into the factions the set-up made. Modes whose
/// rosters do not exist yet, and any other value, place nothing.
void loadFactions();

/// The sandbox display on the map of the battle in progress; returns the last soldier placed
/// (null when none was).
Handle<Entity> loadSandboxForces();
