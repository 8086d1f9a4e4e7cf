#pragma once
// The program's start-up after the command line: each layer's entries of the battle's hook
// table, and the game's own.

/// Installs the abilities', the missions', the effects' and the interface's hooks: every rule
/// of play the layers below the game implement. The game and the headless tools both start
/// from it, so a tool plays by the same rules as the game.
void installLayerHooks();

/// Installs the layers' hooks, then the game's own (the window's font set, the mission
/// record's writer).
void installGameHooks();
