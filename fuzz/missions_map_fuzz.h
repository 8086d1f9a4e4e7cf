#pragma once
// Shared driver of the fixed modes' map reader targets: the input bytes become the map file of
// each given mode in a data folder of its own, read by the mode's own reader into key grids of
// the mode's size. Each read ends complete or at one FATAL entry; a crash or a sanitizer report
// is a finding.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>

#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data_fuzz.h"
#include "missions/maps/map_loading.h"
#include "toolkit/random.h"
#include "world/settings.h"

namespace mapfuzz {

/// What the interrupt handler removes, in fixed buffers, each complete before it is counted: the
/// map files written, then the maps folder and the folder.
inline char files[8][4096];
inline std::atomic<int> fileCount{0};
inline char folders[2][4096];
/// libFuzzer's own handlers of SIGINT and SIGTERM, which end the run.
inline struct sigaction fuzzerAction[2];

inline void copyPath(char (&to)[4096], const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.size() >= sizeof to) std::abort();
    std::memcpy(to, text.c_str(), text.size() + 1);
}

/// A map file the handler removes when it is there.
inline void noteFile(const std::filesystem::path& path) {
    const int n = fileCount.load();
    for (int i = 0; i < n; ++i)
        if (path == files[i]) return;
    if (n == static_cast<int>(std::size(files))) std::abort();
    copyPath(files[n], path);
    fileCount.store(n + 1);
}

/// libFuzzer ends an interrupted run (SIGINT, SIGTERM) with _Exit from its handler, past every
/// destructor: the folder is removed here first (unlink and rmdir may be called in a handler),
/// then libFuzzer's handler ends the run as it would have.
inline void removeFolderThenStop(int signal, siginfo_t* info, void* context) {
    const int n = fileCount.load();
    for (int i = 0; i < n; ++i) unlink(files[i]);
    for (const char* folder : folders) rmdir(folder);
    const struct sigaction& next = fuzzerAction[signal == SIGTERM];
    if (next.sa_flags & SA_SIGINFO)
        next.sa_sigaction(signal, info, context);
    else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN)
        next.sa_handler(signal);
    else {
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
}

/// Puts the folder's removal before libFuzzer's handlers of SIGINT and SIGTERM: called once they
/// are in place (from the first input on), and not for a signal the run ignores.
inline void removeFolderOnInterrupt() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction own {};
        own.sa_sigaction = removeFolderThenStop;
        own.sa_flags = SA_SIGINFO;
        sigemptyset(&own.sa_mask);
        struct sigaction& before = fuzzerAction[signal == SIGTERM];
        if (sigaction(signal, nullptr, &before) != 0) std::abort();
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
        if (sigaction(signal, &own, nullptr) != 0) std::abort();
    }
}

/// A data folder of its own for the map files, and the ground and earth cell types the modes
/// ask for.
struct Folder {
    std::filesystem::path root;
    Folder() {
        root = datafuzz::scratchFolder("maps");
        std::filesystem::create_directories(root / "maps");
        copyPath(folders[0], root / "maps");
        copyPath(folders[1], root);
        removeFolderOnInterrupt();
        for (const char* tag : {"Dirt", "Earth", "Concrete"}) {
            auto cell = std::make_unique<CellData>();
            cell->id = static_cast<int>(cellCompendium.size());
            cell->tag = tag;
            cellCompendium.push_back(std::move(cell));
        }
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

struct Mode {
    int mode;
    const char* file;
    int width, height, depth;
};

inline void readAs(const uint8_t* data, size_t size, std::initializer_list<Mode> modes) {
    static Folder folder;
    dataFolder = folder.root.string();
    for (const Mode& m : modes) {
        const std::filesystem::path file = folder.root / "maps" / m.file;
        noteFile(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        datafuzz::freshLog();
        gameMode = m.mode;
        randomGen.seed(1);
        Matrix3D<int> cells(m.width, m.height, m.depth), props(m.width, m.height, m.depth);
        try {
            // A false answer comes after a FATAL entry, which throws.
            if (!loadMapChars(cells, props)) std::abort();
        } catch (const FatalLogError&) {
        }
        std::filesystem::remove(file);
    }
}

}  // namespace mapfuzz
