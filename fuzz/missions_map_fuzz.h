#pragma once
// Shared driver of the fixed modes' map reader targets: the input bytes become the map file of
// each given mode in a data folder of its own, read by the mode's own reader into key grids of
// the mode's size. Each read ends complete or at one FATAL entry; a crash or a sanitizer report
// is a finding.
#include <cstdlib>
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

/// A data folder of its own for the map files, and the ground and earth cell types the modes
/// ask for.
struct Folder {
    std::filesystem::path root;
    Folder() {
        root = std::filesystem::path(datafuzz::scratchPath("maps")).replace_extension("");
        std::filesystem::create_directories(root / "maps");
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
