#pragma once
// The four spawners that put one computer-controlled unit on a finished map: an alien of the
// ARRP mode in an area drawn by a chance per area type, an Area 51 alien by group along the
// west or north edge or around its leader, an Exodus alien by group in an area away from the
// evacuation end and preferably unseen, and an Exodus civilian sent to the evacuation end.
// The starting forces call them with deferred vision; the battle's round events call them
// during play through battleHooks.
//
// Every search is bounded: after the ordinary tries and a limited number of further rounds a
// last resort scans the candidate cells in order; a unit that still finds no place is
// destroyed (with one ERROR) and the null handle is returned.

#include "toolkit/handles.h"
#include "toolkit/points.h"

class Entity;

/// The ARRP pool's first one-of-a-kind unit: its definition's tag and name.
inline constexpr const char* kArrpFirstUnique = "Hive Mother";
inline constexpr const char* kArrpSecondUnique = "Mega Ravener";

/// Set once the ARRP spawner has chosen the first or second one-of-a-kind unit; the ARRP
/// starting forces clear both, and a loaded battle starts with both false.
extern bool arrpFirstUniqueSpawned;
extern bool arrpSecondUniqueSpawned;

/// Further rounds of a box search in its fallback box (100 tries each) before the last-resort
/// scan, and further ARRP restarts (50 tries each); ordinary maps never need this many.
inline constexpr int kSpawnExtraRounds = 20;

Handle<Entity> spawnAlienARRP(bool deferVision);
/// group 0 rank and file, 1 terror unit, 2 the Colossus, 3 a Handler following the leader.
Handle<Entity> spawnAlienArea51(bool deferVision, int group, Handle<Entity> leader);
/// group 0 soldier, 1 terror unit, 2 Shredder.
Handle<Entity> spawnAlienExodus(bool deferVision, int group);
/// slot.x -1: anywhere; -2: anywhere and armed with a pistol; else a slot of the 5 x 5 grid.
Handle<Entity> spawnCivilianExodus(bool deferVision, const Pos2D& slot);

/// Puts the spawners into battleHooks (during play: vision not deferred).
void installSpawnerHooks();
