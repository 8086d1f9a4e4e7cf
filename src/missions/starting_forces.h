#pragma once
// The forces a new battle starts with: the dispatch on the game mode and the sandbox display,
// a soldier for each hand-held item of the game facing an armed alien.

#include "toolkit/handles.h"

class Entity;

/// Places the current mode's starting forces into the factions the set-up made; any other
/// mode value places nothing.
void loadFactions();

/// The sandbox display on the map of the battle in progress; returns the last soldier placed
/// (null when none was).
Handle<Entity> loadSandboxForces();

/// The rosters of the fixed modes and the Cataclysm spawning script's forces.
void loadArrpForces();
void loadArea51Forces();
void loadExodusForces();
void loadCataclysmForces();
