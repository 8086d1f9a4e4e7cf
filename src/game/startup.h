#pragma once
// The program's start-up after the command line: each layer's entries of the battle's hook
// table, and the game's own.

/// Installs the abilities', the missions', the effects' and the interface's hooks, then the
/// game's own (the version text, the stat modifier, the mission record's writer).
void installGameHooks();
