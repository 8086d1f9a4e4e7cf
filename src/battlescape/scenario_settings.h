#pragma once
// The settings a Cataclysm scenario file gives: its texts, font set, the map generator's
// chances, timed log messages, the evacuation and nuke rounds and the tags of its success
// item and prop. They are globals, not fields of the battle: a key the file does not mention
// keeps its value from the last game of the run. The scenario's ignore-morale flags and
// success triggers live with the program's settings.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battlescape/scenario_texts.h"

/// A timed log message: shown in its round, with a banner when flash is set.
struct ScenarioMessage {
    int32_t round = 0;
    bool flash = false;
    std::string text;
};

extern std::string scenarioFont;
/// Percent chances of the Cataclysm map generator: "[ROAD_CHANCE_1]" to "_3", "[3X3_CHANCE_0]" to "_4".
extern std::array<int32_t, 3> roadChances;
extern std::array<int32_t, 5> chances3X3;
extern std::vector<ScenarioMessage> scenarioMessages;
/// Rounds of the two evacuation zones and of the nuclear strike; 0 none.
extern int32_t evacATurn;
extern int32_t evacBTurn;
extern int32_t nukeTurn;
/// The item whose use, and the prop whose manipulation, wins the mission; empty none.
extern std::string successItemTag;
extern std::string successPropTag;

/// The name of the police unit that leads the civilians to the second evacuation zone.
extern const char* const scenarioSergeantName;

/// Every scenario setting back to its value at program start.
void resetScenarioSettings();
