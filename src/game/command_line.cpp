/*
 * Turns the program's arguments into a settings record and copies such a record into the globals.
 * Each argument is tried as a plain flag, then as the sound switch, then as a mod, then as a game
 * mode, and the first kind that matches ends its handling. Because applying is a separate step, a
 * caller can look at the record or compare it before it takes effect.
 */
#include "game/command_line.h"

#include "data/data_loaders.h"
#include "effects/sound_data.h"
#include "interface/program_texts.h"
#include "interface/window_services.h"
#include "world/settings.h"

GameSettings readCommandLine(const std::vector<std::string>& args) {
    GameSettings s;
    const std::pair<const char*, bool GameSettings::*> flags[] = {
        {"-debug", &GameSettings::debugMode},
        {"-cheat", &GameSettings::cheatMode},
        {"-noAI", &GameSettings::noAI},
        {"-autoRun", &GameSettings::autoRun},
        {"-fullSandbox", &GameSettings::fullSandbox},
        {"-showFatal", &GameSettings::showFatal},
        {"-noPanic", &GameSettings::noPanic},
        {"-noHelp", &GameSettings::noHelp},
        {"-noAudio", &GameSettings::noAudio},
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool matched = false;
        for (const auto& [name, member] : flags)
            if (arg == name) {
                s.*member = true;
                matched = true;
            }
        if (matched) continue;
        if (arg == "-fullSound") {
            s.soundTypeEnabled.fill(true);
            continue;
        }
        // Only a leading "-mod" names a mod: an engine option such as "-basedir:/srv/x-mods/"
        // holds "-mod" and a colon too.
        if (arg.compare(0, 4, "-mod") == 0) {
            const size_t colon = arg.find(':');
            // The colon must directly follow "-mod": "-mod:abc" gives the folder "data-abc", while
            // "-model:x" has its colon at 6 and is passed over without effect.
            if (colon == 4) {
                s.dataFolder = "data-" + arg.substr(colon + 1);
                s.gameMode = GAME_CATACLYSM;
            }
            continue;
        }
        // A mod's folder begins with "data-" and so never equals "data". A mod therefore wins over
        // a mode switch on either side of it; among mode switches alone the last one wins.
        if (s.dataFolder != "data") continue;
        for (int mode = 0; mode < kGameModeCount; ++mode)
            if (arg == gameModeSwitches[mode]) {
                s.gameMode = mode;
                break;
            }
    }
    return s;
}

GameSettings readCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry becomes an empty string, so the arguments after it keep their places and index
    // 0 remains the program's path.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return readCommandLine(args);
}

void applySettings(const GameSettings& s) {
    debugMode = s.debugMode;
    cheatMode = s.cheatMode;
    noAI = s.noAI;
    autoRun = s.autoRun;
    fullSandbox = s.fullSandbox;
    noPanic = s.noPanic;
    noHelp = s.noHelp;
    noAudio = s.noAudio;
    for (size_t i = 0; i < s.soundTypeEnabled.size(); ++i) soundTypeEnabled[i] = s.soundTypeEnabled[i];
    gameMode = s.gameMode;
    dataFolder = s.dataFolder;
}
