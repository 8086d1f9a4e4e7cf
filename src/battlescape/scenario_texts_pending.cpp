#include "battlescape/scenario_texts.h"

// The scenario reader fills these when it comes; until then they stay empty.
std::string scenarioModder;
std::string scenarioModName;
std::string scenarioVersion;
std::string scenarioBrief;
std::string scenarioSuccessText;
std::string scenarioFailureText;
