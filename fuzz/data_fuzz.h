#pragma once
// Shared driver of the dataset fuzz targets: the input bytes become a dataset file that one
// loader reads after the datasets below it (traits, materials, props) were loaded from small
// valid texts. A FATAL entry is an expected outcome; a crash, a sanitizer report or a hang is
// not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "data/data_loaders.h"
#include "engine/color.h"
#include "toolkit/log.h"

namespace datafuzz {

/// The scratch file of that name: a file in memory, made at its first use and read through its
/// link in /proc. No end of the run leaves it behind, where files on disk stayed whenever
/// libFuzzer ended an interrupted run (with _Exit, past every destructor and atexit handler).
inline std::string scratchPath(const char* name) {
    static std::map<std::string, std::string> paths;
    auto [entry, made] = paths.try_emplace(name);
    if (made) {
        const int fd = memfd_create((std::string("vanguard-fuzz-") + name).c_str(), MFD_CLOEXEC);
        if (fd < 0) std::abort();
        entry->second = "/proc/self/fd/" + std::to_string(fd);
    }
    return entry->second;
}

/// A scratch folder of this run, for readers that need files beside each other; the caller
/// removes it.
inline std::string scratchFolder(const char* name) {
    // Memory-backed when possible: its files are rewritten for every input.
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/vanguard-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline std::string writeScratch(const char* name, const uint8_t* data, size_t size) {
    std::string path = scratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

/// The input of one reading in a scratch file, emptied when the reading is over, whether it loaded
/// or a FATAL entry threw out of it, so that no input outlives its reading.
class ScratchFile {
public:
    ScratchFile(const char* name, const uint8_t* data, size_t size) : path_(writeScratch(name, data, size)) {}
    ~ScratchFile() { std::ofstream(path_, std::ios::binary | std::ios::trunc); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline bool loadText(bool (*loader)(const std::string&), const char* name, const std::string& text) {
    return loader(writeScratch(name, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

/// A fresh log that keeps nothing on disk and throws on FATAL entries.
inline void freshLog() {
    JLog::reset();
    JLog::setFileName("/dev/null");
    JLog::setMinLevel(LOG_VERBOSE);
    JLog::setCallback(throwOnFatal);
}

/// The datasets loaded before the fuzzed one, in loading order: each level includes the ones
/// before it. A target stops below its own dataset, so a seed that repeats a context tag is
/// not refused as a duplicate.
enum class Context { None, Traits, Materials, Props };

/// Valid datasets for the fuzzed one to refer to; they cover every tag the seeds name.
inline void loadContext(Context context) {
    if (context >= Context::Traits)
        loadText(DataLoaders::loadTraits, "traits", "FLAMMABLE\nMETALLIC\nORGANIC\n");
    if (context >= Context::Materials)
        loadText(DataLoaders::loadMaterials, "materials",
                 "STONE -2 0 0 100 100 100 100 100 100 100 100 100 100 100 100 - - - - - - -\n"
                 "WOOD 10 3 2 100 150 120 100 100 100 100 100 100 100 100 100 FLAMMABLE - - - - - -\n"
                 "METAL -1 0 0 80 50 100 100 100 100 100 100 100 100 100 100 METALLIC - - - - - -\n");
    if (context >= Context::Props)
        loadText(
            DataLoaders::loadProps, "props",
            "DEBRIS - NONE NONE ; ; ; ; gray5 - - 0 STONE 0 10 0 1 NONE 0 0 0 -1 -1 - 1 0 0 0 1 0 0 0 1 4 "
            "0 0 0 0 - - 0 - - - - - -\n");
}

/// Runs one loader (and what follows it in the driver) over the bytes.
inline void run(const uint8_t* data, size_t size, bool (*loader)(const std::string&), Context context,
                void (*after)() = nullptr) {
    static bool colors = (buildNamedColors(), true);
    (void)colors;
    freshLog();
    DataLoaders::clearDatasets();
    try {
        loadContext(context);
        loader(writeScratch("input", data, size));
        if (after) after();
    } catch (const FatalLogError&) {
    }
    DataLoaders::clearDatasets();
}

}  // namespace datafuzz
