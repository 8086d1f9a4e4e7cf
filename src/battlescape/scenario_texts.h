#pragma once
// The texts of the Cataclysm scenario file that the mission brief and results show: who made
// the mod, its name and version, its briefing and its closing texts. Empty outside the
// Cataclysm mode.

#include <string>

extern std::string scenarioModder;
extern std::string scenarioModName;
extern std::string scenarioVersion;
extern std::string scenarioBrief;
extern std::string scenarioSuccessText;
extern std::string scenarioFailureText;
