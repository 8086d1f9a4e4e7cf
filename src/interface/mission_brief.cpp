/*
 * Draws the opening page over the full console and waits for the continue command. While the page
 * is shown, render() prints it afresh on each call from the current settings, scenario texts and
 * battle, and input() lets child consoles take a command first. Continuing hides the page and
 * hands over to the map view; from then on both methods return at once, so later commands pass
 * through to others.
 */
#include "interface/mission_brief.h"

#include <string>

#include "battlescape/scenario_texts.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "engine/command.h"
#include "interface/command_ids.h"
#include "interface/window_services.h"
#include "world/battlescape.h"
#include "world/settings.h"

CMissionBrief* briefConsole = nullptr;

namespace {

// The middle column of the 160 columns the constructor asks for; the page's texts are all centred
// on it.
constexpr int kCentre = 80;

// The inline colours are a list shared beyond this page, so only slot 0 is overwritten; the list
// grows first when it is empty, as indexing it then would be out of bounds.
void setInlineColor0(const XColor& color) {
    if (inlineColors.empty()) inlineColors.resize(1);
    inlineColors[0] = color;
}

}  // namespace

std::string missionBriefModeText(int mode) {
    switch (mode) {
        case GAME_SANDBOX:
            // Clips run down in the sandbox as anywhere else: only -cheat gives unlimited ammunition.
            return "SANDBOX MODE\n\nYou have lots of weapons, plenty of ammo, and plenty of time. If you "
                   "kill the lone alien in the UFO, the game will end.\n\n";
        case GAME_ARRP:
            return "ARRP 2011 MODE\n\nEight VANGUARD soldiers have just landed at a UFO site to investigate "
                   "an unusual "
                   "spatial disturbance near an experimental weapons storage bunker...\n\n";
        case GAME_AREA51:
            return "AREA 51\n\nAlert! A VANGUARD squad returning from a mission has been rerouted to "
                   "provide defensive "
                   "support at a secret Area 51 base. The facility has come under attack from an alien force "
                   "of "
                   "unknown size, possibly due to ongoing sensitive experiments aimed at reverse engineering "
                   "alien "
                   "technology.\n\n";
        case GAME_EXODUS:
            return "EXODUS\n\nIt was over so fast. An unknown number of aliens descended on the city, "
                   "terrorized its "
                   "inhabitants, then mysteriously disappeared. Your first priority is to assist the "
                   "National Guard in "
                   "protecting and evacuating any survivors, and if you see any aliens, make them pay. Be "
                   "careful "
                   "though, we have yet to determine a motive for the attack.\n\n";
        // The one briefing put together at run time, which is why the function returns a string by
        // value. Its line breaks keep it from being empty even when both scenario texts are, so
        // the page still prints its prompt.
        case GAME_CATACLYSM:
            return scenarioModName + "\n\n" + scenarioBrief + "\n\n";
        default:
            return std::string();
    }
}

CMissionBrief::CMissionBrief(XConsole* parent) : Console(parent, 160, 60, 0, 0, 0, false, -1) {}

// Clears the global only when it still points here, so destroying an old page does not drop a
// newer one.
CMissionBrief::~CMissionBrief() {
    if (briefConsole == this) briefConsole = nullptr;
}

bool CMissionBrief::input(const Command& command) {
    if (isHidden()) return false;
    // Children come before the page's own key, so a child that takes the continue command keeps
    // the page open.
    if (inputChildren(command)) return true;
    if (command.id != CMD_CONTINUE) return false;
    setHidden(true);
    mapViewService().showMapAndHud();
    return true;
}

void CMissionBrief::render() {
    if (isHidden()) return;
    setForeColor(green3);
    setBackColor(black);
    printWrapped(kCentre, 2, 80, 1, 1, "Quarrow: The VANGUARD RL by Morvell");
    setForeColor(green1);
    printWrapped(kCentre, 4, 80, 1, 1, "Powered by Kiln");
    if (dataFolder != "data") {
        setForeColor(orange3);
        printWrapped(kCentre, 8, 80, 1, 1,
                     "You are playing a mod by " + scenarioModder + " (" + scenarioModName + " v" +
                         scenarioVersion + ")");
    }
    // The battle may not exist yet while the page is drawn, so the pointer is tested before the
    // seed is read.
    if (battleScape && battleScape->isSeedManual()) {
        setForeColor(orange3);
        printWrapped(kCentre, 9, 80, 1, 1,
                     "This map/mission has been generated with a non-random seed: " +
                         std::to_string(battleScape->getMapSeed()));
    }
    setForeColor(green3);
    setInlineColor0(green1);
    const std::string modeText = missionBriefModeText(gameMode);
    // An unknown mode prints neither briefing nor prompt, though input() still accepts the
    // continue command.
    if (!modeText.empty())
        printWrapped(kCentre, 25, 60, 58, 1, modeText + "\\f0\\(Press Enter to Continue)\\x\\");
    setForeColor(red2);
    printWrapped(
        kCentre, 58, 160, 1, 1,
        "This is an early alpha demo. See the README file for info. Press F1 or ? for in-game help.");
    renderChildren();
}
