#pragma once
// The engine started once per benchmark run, headless (SDL's dummy drivers), in a scratch folder
// that sees the shipped fonts, with the game's input domains made.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"

inline XRoot& headlessRoot() {
    static XRoot* root = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vanguard_bench_screen";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::create_directory_symlink(std::string(VANGUARD_SOURCE_DIR) + "/content/core", dir / "core");
        fs::current_path(dir);
        JLog::setFileName((dir / "run.log").string());
        JLog::setMinLevel(LOG_ERROR);
        static std::string arg0 = "vanguard",
                           arg1 = "-basedir:" + std::string(VANGUARD_SOURCE_DIR) + "/content",
                           arg2 = "-noAudio";
        static char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
        EngineSettings s;
        s.argc = 3;
        s.argv = argv;
        s.logStarted = true;
        KILN_Init(s);
        while (commandMgr->getDomainCount() < kInputDomainCount) commandMgr->addDomain();
        return engine.getRootConsole();
    }();
    return *root;
}
