// Quarrow's entry point. Until the game shell stands, it starts the engine with the settings
// the shell will use, loads every dataset as the game manager will (a bad file ends on the
// fatal screen) and runs the main loop over the bare root console; closing the window ends the
// program with code 0.

#include <cstdlib>
#include <cstring>
#include <string>

#include "abilities/ability_hooks.h"
#include "data/data_loaders.h"
#include "effects/sound_data.h"
#include "engine/engine.h"
#include "engine/startup.h"
#include "game/dataset_registration.h"
#include "game/engine_hooks.h"
#include "toolkit/log.h"

namespace {

const char* const kVersionString = "0.17.130815r9.4";

void exitVANGUARD() {
    // After a FATAL entry the program is in no state to tidy up.
    if (JLog::lastIsFatal()) return;
    logInfo("Cleaning up program before exit", "exitVANGUARD()");
}

}  // namespace

int main(int argc, char** argv) {
    bool showFatal = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-showFatal") == 0) showFatal = true;
        if (std::strcmp(argv[i], "-noAudio") == 0) noAudio = true;
        if (std::strcmp(argv[i], "-fullSound") == 0)
            for (bool& enabled : soundTypeEnabled) enabled = true;
    }

    const std::string title = std::string("Quarrow v") + kVersionString + " (alpha)";
    KILN::startLog(LOG_VERBOSE, &title, nullptr, showFatal);
    std::atexit(exitVANGUARD);

    EngineSettings settings;
    settings.argc = argc;
    settings.argv = argv;
    settings.logStarted = true;
    KILN_Init(settings);
    engine.setCaption(title, "Quarrow");
    engine.setActiveHook(onActiveEvent);
    // The game manager installs this one once it exists; until then the entry point does.
    engine.setFontSetHook(onFontSetChanged);

    // The layers' entries of the battle's hook table, before anything can call through them.
    installAbilityHooks();

    // The game manager's data loading, in its one fixed order; a failure is fatal.
    registerDatasetLoaders();
    DataLoaders::loadDataset();
    engine.run();
}
