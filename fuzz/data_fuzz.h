#pragma once
// Shared driver of the dataset fuzz targets: the input bytes become a dataset file that one
// loader reads after the datasets below it (traits, materials, props) were loaded from small
// valid texts. A FATAL entry is an expected outcome; a crash, a sanitizer report or a hang is
// not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "data/data_loaders.h"
#include "engine/color.h"
#include "toolkit/log.h"

namespace datafuzz {

inline std::string scratchPath(const char* name) {
    // Memory-backed when possible: these files are rewritten for every input.
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/vanguard-fuzz-" + std::to_string(getpid()) + "-" + name + ".xt";
}

/// Removes the scratch files when the fuzzer exits.
struct ScratchCleanup {
    ~ScratchCleanup() {
        for (const char* name : {"input", "traits", "materials", "props", "tokens"})
            std::remove(scratchPath(name).c_str());
    }
};

inline std::string writeScratch(const char* name, const uint8_t* data, size_t size) {
    std::string path = scratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

/// The input of one reading in a scratch file, removed when the reading is over, whether it loaded
/// or a FATAL entry threw out of it, so that no file outlives the input it holds.
class ScratchFile {
public:
    ScratchFile(const char* name, const uint8_t* data, size_t size) : path_(writeScratch(name, data, size)) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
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
    static ScratchCleanup cleanup;
    (void)colors;
    (void)cleanup;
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
