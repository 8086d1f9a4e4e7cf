#pragma once
// The program's fixed texts: its version and release, the command-line switches and display
// of the game modes (their display names are the battle's), and the marker around variable names
// of the particle files.

#include <string>

#include "world/settings.h"

extern const std::string versionString;
/// What a mod's release line must name.
extern const std::string programRelease;
/// The short release the head-up display shows.
extern const std::string releaseLabel;
/// By GameMode.
extern const char* const gameModeSwitches[kGameModeCount];
extern const std::string variableMarker;

/// "Quarrow v" + versionString + " (alpha)": the log's first line and the window's caption.
std::string titleText();
