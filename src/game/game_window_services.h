#pragma once
// The game's help panels and commands window behind the windows' services.

/// Installs them for the windows (the mission console does, at its creation).
void installGameWindowServices();
/// Back to windows that open nothing.
void removeGameWindowServices();
