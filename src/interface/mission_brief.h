#pragma once
// The first screen of a run: the title, the engine line, the mod and seed notes when they apply
// and the briefing of the game mode. Return hides it for good and shows the map view and the
// head-up display.

#include "interface/console.h"

class CMissionBrief : public Console {
public:
    /// Full screen on the mission console, shown.
    explicit CMissionBrief(XConsole* parent);
    ~CMissionBrief() override;

    bool input(const Command& command) override;
    /// Prints the page over whatever it holds (it never clears).
    void render() override;
};

/// The mission console's brief.
extern CMissionBrief* briefConsole;

/// The briefing of a game mode as the page prints it; empty for a value that names no mode.
std::string missionBriefModeText(int mode);
