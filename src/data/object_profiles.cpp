#include "data/object_profiles.h"

#include "data/data_loaders.h"
#include "data/dataset_file.h"
#include "toolkit/log.h"

std::array<ObjectProfile, OBJECT_PROFILE_TYPE_COUNT> objectProfiles;

namespace {
constexpr int kSide = 9;
}

void findExtremePoints(ObjectProfile& profile) {
    auto filled = [&](int x, int y) { return profile.grid.at(x, y) != 0; };
    profile.extremePoints.fill(Pos2D(4, 4));
    // Leftmost filled sub-cell of the lowest row that has one.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (filled(x, y)) {
                profile.extremePoints[0] = Pos2D(x, y);
                break;
            }
    // Topmost filled sub-cell of the leftmost column that has one.
    for (int x = kSide - 1; x >= 0; --x)
        for (int y = 0; y < kSide; ++y)
            if (filled(x, y)) {
                profile.extremePoints[1] = Pos2D(x, y);
                break;
            }
    // Rightmost filled sub-cell of the topmost row that has one.
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = kSide - 1; x >= 0; --x)
            if (filled(x, y)) {
                profile.extremePoints[2] = Pos2D(x, y);
                break;
            }
    // Lowest filled sub-cell of the rightmost column that has one.
    for (int x = 0; x < kSide; ++x)
        for (int y = kSide - 1; y >= 0; --y)
            if (filled(x, y)) {
                profile.extremePoints[3] = Pos2D(x, y);
                break;
            }
}

bool DataLoaders::loadProfiles(const std::string& path) {
    DatasetFile file(path, "Profiles");
    if (!file.isOpen()) return false;
    ObjectProfile& none = objectProfiles[PROFILE_NONE];
    none.extremePoints = {Pos2D(0, 0), Pos2D(8, 0), Pos2D(8, 8), Pos2D(0, 8)};
    // The file may end early: what is missing reads as empty lines (empty sub-cells), and the
    // comment skip stops at the end instead of waiting for a line that never comes.
    bool ended = false;
    auto readLine = [&](std::string& line) {
        line.clear();
        if (!ended && !file.nextRawLine(line)) ended = true;
    };
    std::string line;
    for (int p = PROFILE_SQ3X3; p < OBJECT_PROFILE_TYPE_COUNT; ++p) {
        do {
            readLine(line);
        } while (!ended && !line.empty() && line[0] == '/');
        ObjectProfile& profile = objectProfiles[p];
        profile.grid.resize(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            readLine(line);
            for (int x = 0; x < kSide; ++x)
                profile.grid.at(x, y) = x < static_cast<int>(line.size()) && line[x] == '1';
        }
        findExtremePoints(profile);
        logVerbose(std::string("...") + objectProfileTypeNames[p]);
    }
    return true;
}
