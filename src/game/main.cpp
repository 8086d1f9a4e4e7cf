// Quarrow's entry point: the command line into the program-wide settings, the log and the
// engine, the mod's release check, the game manager and its first game, then the main loop.

#include <cstdlib>

#include "data/data_loaders.h"
#include "effects/sound_playback.h"
#include "engine/engine.h"
#include "engine/startup.h"
#include "game/command_line.h"
#include "game/engine_hooks.h"
#include "game/gm.h"
#include "game/release_check.h"
#include "game/startup.h"
#include "interface/program_texts.h"
#include "toolkit/log.h"
#include "world/settings.h"

namespace {

/// The internal sound of leaving the program.
constexpr int kExitSound = 4;

void exitVANGUARD() {
    // After a FATAL entry or a refused mod the program is in no state to tidy up.
    if (JLog::lastIsFatal() || modVersionMismatch) return;
    logInfo("Cleaning up program before exit", "exitVANGUARD()");
    playInternalSound(kExitSound);
    KILN::loopSleep(220);
    delete gm;
}

}  // namespace

int main(int argc, char** argv) {
    const GameSettings settings = readCommandLine(argc, argv);
    applySettings(settings);

    const std::string title = titleText();
    KILN::startLog(LOG_VERBOSE, &title, nullptr, settings.showFatal);
    std::atexit(exitVANGUARD);

    EngineSettings engineSettings;
    engineSettings.argc = argc;
    engineSettings.argv = argv;
    engineSettings.logStarted = true;
    KILN_Init(engineSettings);
    engine.setCaption(title, "Quarrow");
    engine.setActiveHook(onActiveEvent);
    installGameHooks();

    if (gameMode == GAME_CATACLYSM && checkModName(modNameOf(dataFolder))) checkModRelease();

    gm = new GM();
    gm->initialize();
    if (!gm->startGame(true)) return 1;
    engine.run();
}
