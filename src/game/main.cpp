// VANGUARD's entry point. Until the engine and the game shell stand, it starts the log the way
// the shell will (title line, every level written) and reports that there is nothing to run yet.

#include <cstdio>

#include "toolkit/log.h"

namespace {
const char* const kVersionString = "0.17.130815r9.4";
}

int main(int, char**) {
    JLog::setFileName("run.log");
    JLog::setMinLevel(LOG_VERBOSE);
    JLog::setFirstLine(std::string("VANGUARD v") + kVersionString + " (alpha)");
    JLog::setCallback(exitOnFatal);

    logOpenBlock("Starting VANGUARD", "main()");
    logNotice("The engine layer is not built yet: nothing to show", "main()");
    JLog::closeBlock(2);
    std::printf("VANGUARD v%s (alpha): the engine is not built yet; see run.log\n", kVersionString);
    return 0;
}
