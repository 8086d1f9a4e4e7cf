#pragma once
// The engine started once per benchmark run, headless (SDL's dummy drivers), in a scratch folder
// that sees the shipped fonts, with the game's input domains made.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"

/// "<temp>/vanguard_bench_screen_<pid>", made empty and removed with all it holds when the
/// program ends: every run of the benchmarks (CI runs them) used to leave its folder behind. The
/// process id keeps runs of several checkouts at once apart.
class BenchScratchFolder {
public:
    BenchScratchFolder()
        : path(std::filesystem::temp_directory_path() /
               ("vanguard_bench_screen_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~BenchScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    BenchScratchFolder(const BenchScratchFolder&) = delete;
    BenchScratchFolder& operator=(const BenchScratchFolder&) = delete;

    const std::filesystem::path path;
};

inline XRoot& headlessRoot() {
    // Made before the engine starts, so it goes after everything the engine leaves at exit.
    static const BenchScratchFolder scratch;
    static XRoot* root = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        namespace fs = std::filesystem;
        const fs::path& dir = scratch.path;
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
