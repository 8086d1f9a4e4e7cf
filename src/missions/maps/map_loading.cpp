#include "missions/maps/map_loading.h"

#include <fstream>

#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

const char* const kWholeMapPlace = "BS::loadMapChars_Sandbox()";

const CellData* firstCellWithTag(const std::string& tag) {
    for (const auto& record : cellCompendium)
        if (record && record->tag == tag) return record.get();
    return nullptr;
}

/// Looks up the ground and the earth types by tag; false after a FATAL entry.
bool findGroundAndEarth(const std::string& groundTag, const std::string& earthTag, const char* place) {
    groundCellRecord = firstCellWithTag(groundTag);
    if (!groundCellRecord) {
        logFatal("Ground cell record (" + groundTag + ") not found among objects", place);
        return false;
    }
    earthCellRecord = firstCellWithTag(earthTag);
    if (!earthCellRecord) {
        logFatal("Earth cell record (" + earthTag + ") not found among objects", place);
        return false;
    }
    logInfo("...found ground/earth cells", place);
    return true;
}

/// One line without its break (a carriage return of a file written elsewhere goes too).
bool readLine(std::istream& in, std::string& line, int& lineNumber) {
    if (!std::getline(in, line)) return false;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

bool loadWholeMapFile(const std::string& path, Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        logFatal("Unable to open " + path, kWholeMapPlace);
        return false;
    }
    const int width = cellChars.getSizeX(), height = cellChars.getSizeY(), depth = cellChars.getSizeZ();
    const size_t rowLength = static_cast<size_t>(2 * width);
    int lineNumber = 0;
    std::string groundTag, earthTag, line;
    // A file that ends early would leave key cells unset, and a short row would be read past its
    // end: both are refused with the file and line, and the set-up stops.
    const auto endedEarly = [&](const std::string& what) {
        logError(path + " ends after line " + intToString(lineNumber) + ", before " + what, kWholeMapPlace);
        return false;
    };
    if (!readLine(file, groundTag, lineNumber)) return endedEarly("the ground tag");
    if (!readLine(file, earthTag, lineNumber)) return endedEarly("the earth tag");
    if (!findGroundAndEarth(groundTag, earthTag, kWholeMapPlace)) return false;
    for (int z = 0; z < depth; ++z) {
        if (!readLine(file, line, lineNumber)) return endedEarly("the heading of level " + intToString(z));
        for (int y = 0; y < height; ++y) {
            if (!readLine(file, line, lineNumber))
                return endedEarly("row " + intToString(y) + " of level " + intToString(z));
            if (line.size() < rowLength) {
                logError(path + " line " + intToString(lineNumber) + ": a row of " +
                             intToString(static_cast<int>(line.size())) + " characters, " +
                             intToString(static_cast<int>(rowLength)) + " needed",
                         kWholeMapPlace);
                return false;
            }
            for (int x = 0; x < width; ++x) {
                cellChars.at(x, y, z) = static_cast<signed char>(line[static_cast<size_t>(x)]);
                propChars.at(x, y, z) = static_cast<signed char>(line[static_cast<size_t>(width + x)]);
            }
        }
    }
    return true;
}

bool loadMapChars(Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
    switch (gameMode) {
        case GAME_SANDBOX:
            return loadWholeMapFile(dataFolder + "/maps/sandbox.xt", cellChars, propChars);
        case GAME_AREA51:
            return loadWholeMapFile(dataFolder + "/maps/area51.xt", cellChars, propChars);
        // The area maps of these modes come with the modes; until then their maps are the grids
        // as they come, on the modes' own ground and earth.
        case GAME_ARRP:
            return findGroundAndEarth("Dirt", "Earth", "BS::loadMapChars_ARRP()");
        case GAME_EXODUS:
            return findGroundAndEarth("Concrete", "Earth", "BS::loadMapChars_Exodus()");
        case GAME_CATACLYSM:
            return findGroundAndEarth("Dirt", "Earth", "BS::loadMapChars_Cataclysm()");
        default:
            logError("unrecognized GameMode: " + intToString(gameMode), "BS::loadMapChars()");
            return false;
    }
}
