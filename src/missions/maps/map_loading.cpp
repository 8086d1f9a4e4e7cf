/*
 * Fills the cell and prop key grids for the current game mode. loadMapChars picks the loader; the
 * sandbox and Area 51 maps are read whole from one text file, the other modes have loaders of
 * their own. Along the way the ground and earth records are set, and the battle notes which file
 * line each key came from. Failures in the whole-map path are logged as fatal and returned as
 * false, possibly with the grids partly filled.
 */
#include "missions/maps/map_loading.h"

#include <fstream>

#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "missions/maps/area_maps.h"
#include "missions/maps/cataclysm_layout.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

const char* const kWholeMapPlace = "BS::loadMapChars_Sandbox()";

// With duplicate tags the first record wins. The pointer still belongs to cellCompendium, which
// must be filled before a map is loaded.
const CellData* firstCellWithTag(const std::string& tag) {
    for (const auto& record : cellCompendium)
        if (record && record->tag == tag) return record.get();
    return nullptr;
}

}  // namespace

bool findGroundAndEarth(const std::string& groundTag, const std::string& earthTag, const char* place) {
    groundCellRecord = firstCellWithTag(groundTag);
    if (!groundCellRecord) {
        logFatal("Ground cell record (" + printableText(groundTag) + ") not found among objects", place);
        return false;
    }
    earthCellRecord = firstCellWithTag(earthTag);
    if (!earthCellRecord) {
        logFatal("Earth cell record (" + printableText(earthTag) + ") not found among objects", place);
        return false;
    }
    logInfo("...found ground/earth cells", place);
    return true;
}

// Line numbers count from 1, so the 0 filled in here marks a key with no line noted. This has to
// run before noteMapKeyLine, which ignores positions outside the grid sized here.
void startMapKeySource(const std::string& path, int sizeX, int sizeY, int sizeZ) {
    if (!battleScape) return;
    battleScape->mapKeyFile = path;
    battleScape->mapKeyLines = Matrix3D<int32_t>(sizeX, sizeY, sizeZ, 0);
}

void noteMapKeyLine(int x, int y, int z, int line) {
    if (battleScape && battleScape->mapKeyLines.inBounds(x, y, z))
        battleScape->mapKeyLines.at(x, y, z) = line;
}

// lineNumber must start at 0 and be passed to every read of the same file, so that it names the
// line just read. The carriage return is removed because a file opened in binary mode keeps it,
// and it would make each row one character too long.
bool readMapLine(std::istream& in, std::string& line, int& lineNumber) {
    if (!std::getline(in, line)) return false;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool loadWholeMapFile(const std::string& path, Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    std::ifstream file(contentPath(path), std::ios::binary);
    if (!file) {
        logFatal("Unable to open " + path, kWholeMapPlace);
        return false;
    }
    // The sizes come from cellChars alone, so propChars must be at least as large.
    const int width = cellChars.getSizeX(), height = cellChars.getSizeY(), depth = cellChars.getSizeZ();
    const size_t rowLength = static_cast<size_t>(2 * width);
    int lineNumber = 0;
    std::string groundTag, earthTag, line;
    // A file that ends early would leave key cells unset, a short row would be read past its end,
    // and the end of a long one was dropped without a word: each stops the set-up with the file
    // and line named.
    const auto next = [&](std::string& into) {
        if (readMapLine(file, into, lineNumber)) return true;
        logFatal(path + " ends before line " + intToString(lineNumber + 1), kWholeMapPlace);
        return false;
    };
    if (!next(groundTag) || !next(earthTag)) return false;
    if (!findGroundAndEarth(groundTag, earthTag, kWholeMapPlace)) return false;
    startMapKeySource(path, width, height, depth);
    for (int z = 0; z < depth; ++z) {
        if (!next(line)) return false;
        for (int y = 0; y < height; ++y) {
            if (!next(line)) return false;
            if (line.size() != rowLength) {
                logFatal(path + " line " + intToString(lineNumber) + ": needs " +
                             intToString(static_cast<int>(rowLength)) + " characters, has " +
                             intToString(static_cast<int>(line.size())),
                         kWholeMapPlace);
                return false;
            }
            for (int x = 0; x < width; ++x) {
                // The left half of a row holds the cells and the right half the props. The cast
                // gives bytes above 127 the same negative key on every platform: 200 becomes -56.
                cellChars.at(x, y, z) = static_cast<signed char>(line[static_cast<size_t>(x)]);
                propChars.at(x, y, z) = static_cast<signed char>(line[static_cast<size_t>(width + x)]);
                noteMapKeyLine(x, y, z, lineNumber);
            }
        }
    }
    return true;
}

bool loadMapChars(Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    // Cleared before the mode is chosen, so a loader that notes no key source does not leave the
    // previous map's path and lines in place.
    if (battleScape) {
        battleScape->mapKeyFile.clear();
        battleScape->mapKeyLines = Matrix3D<int32_t>();
    }
    switch (gameMode) {
        case GAME_SANDBOX:
            return loadWholeMapFile(dataFolder + "/maps/sandbox.xt", cellChars, propChars);
        case GAME_AREA51:
            return loadWholeMapFile(dataFolder + "/maps/area51.xt", cellChars, propChars);
        case GAME_ARRP:
            return loadMapCharsArrp(cellChars, propChars);
        case GAME_EXODUS:
            return loadMapCharsExodus(cellChars, propChars);
        case GAME_CATACLYSM:
            return loadMapCharsCataclysm(cellChars, propChars);
        default:
            // A mode with no map would leave the set-up building on unset keys.
            logFatal("unrecognized GameMode: " + intToString(gameMode), "BS::loadMapChars()");
            return false;
    }
}
