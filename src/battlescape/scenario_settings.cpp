/*
 * Defines the globals that a scenario load fills and later code reads, and gives them their
 * starting values through one reset function that can be called again.
 */
#include "battlescape/scenario_settings.h"

std::string scenarioModder;
std::string scenarioModName;
std::string scenarioVersion;
std::string scenarioBrief;
std::string scenarioSuccessText;
std::string scenarioFailureText;
std::string scenarioFont;
std::array<int32_t, 3> roadChances;
std::array<int32_t, 5> chances3X3;
std::vector<ScenarioMessage> scenarioMessages;
int32_t evacATurn = 0;
int32_t evacBTurn = 0;
int32_t nukeTurn = 0;
std::string successItemTag;
std::string successPropTag;

const char* const scenarioSergeantName = "Sergeant Walt Brody";

// Also runs as the initializer of settingsAtStart. That constant must stay below the globals: they
// are constructed in order of definition, and the reset assigns to strings and vectors.
void resetScenarioSettings() {
    scenarioModName = "Unnamed";
    scenarioModder = "Unknown";
    scenarioVersion = "1";
    scenarioBrief = "Unknown mission";
    scenarioFont.clear();
    scenarioSuccessText.clear();
    scenarioFailureText.clear();
    roadChances = {100, 100, 50};
    chances3X3.fill(0);
    scenarioMessages.clear();
    evacATurn = evacBTurn = nukeTurn = 0;
    successItemTag.clear();
    successPropTag.clear();
}

namespace {

// The values at program start.
[[maybe_unused]] const bool settingsAtStart = (resetScenarioSettings(), true);

}  // namespace
