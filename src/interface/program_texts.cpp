/*
 * Holds the program's fixed texts. titleText joins versionString into the caption at each call,
 * here "Quarrow v0.17.130815r9.4 (alpha)".
 */
#include "interface/program_texts.h"

const std::string versionString = "0.17.130815r9.4";
const std::string programRelease = "R9.4";
const std::string releaseLabel = "R9";
const char* const gameModeSwitches[kGameModeCount] = {"-sandbox", "-arrp", "-area51", "-exodus",
                                                      "-cataclysm"};
const std::string variableMarker = "__";

std::string titleText() {
    return "Quarrow v" + versionString + " (alpha)";
}
