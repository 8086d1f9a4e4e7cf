#pragma once
// Test support for the Cataclysm map: area files written from lines (the seven road pieces
// first), loaded through the game's reader, and an empty slot grid to place areas on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "missions/maps/cataclysm_layout.h"
#include "missions/scripts/cataclysm_map.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"
#include "toolkit/random.h"

/// One line of an area file; every field has a plain default.
struct AreaLine {
    std::string tag = "A", size = "1X1", min = "0", max = "1", phase = "-", weight = "1", exclusion = "-",
                road = "0", corner = "NONE", edge = "NONE", core = "0", group = "-", repels = "-",
                rotation = "NONE", weights = "0 0 0 0 0 0", backup = "0";

    std::string text() const {
        return tag + " " + size + " " + min + " " + max + " " + phase + " " + weight + " " + exclusion + " " +
               road + " " + corner + " " + edge + " " + core + " " + group + " " + repels + " " + rotation +
               " " + weights + " " + backup + "\n";
    }
};

/// A first line and its "ATTACH" parts (1, 1, 3 or 8 by its size).
inline std::vector<AreaLine> withParts(const AreaLine& first) {
    const int parts = first.size == "3X3_SW" ? 8 : first.size == "2X2_SW" ? 3 : first.size == "1X1" ? 0 : 1;
    std::vector<AreaLine> lines{first};
    for (int k = 0; k < parts; ++k)
        lines.push_back({.tag = first.tag + "_" + std::to_string(k + 1), .size = "ATTACH"});
    return lines;
}

/// Lines one after the other.
inline std::vector<AreaLine> joined(std::initializer_list<std::vector<AreaLine>> groups) {
    std::vector<AreaLine> out;
    for (const auto& g : groups) out.insert(out.end(), g.begin(), g.end());
    return out;
}

class CataclysmTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch.open("cataclysm");
        cataclysmAreas.clear();
        randomGen.seed(1);
    }
    void TearDown() override {
        cataclysmAreas.clear();
        scratch.close();
        LogCapture::TearDown();
    }

    /// The seven road pieces, ids 0 to 6.
    static std::string roadLines() {
        std::string text;
        for (const char* tag : {"RoadNS", "RoadWE", "RoadNES", "RoadESW", "RoadNSW", "RoadNEW", "RoadCross"})
            text += AreaLine{.tag = tag, .max = "0", .weight = "0"}.text();
        return text;
    }
    /// The road pieces and the lines (ids from 7), loaded; the path of the file.
    std::string load(const std::vector<AreaLine>& lines) {
        std::string text = roadLines();
        for (const AreaLine& line : lines) text += line.text();
        const std::string path = scratch.write("cataclysm_areas.xt", text);
        EXPECT_TRUE(loadCataclysmAreas(path)) << lastEntry();
        return path;
    }
    /// The FATAL entry that loading the text ends in ("" when it loads).
    std::string loadFatal(const std::string& text) {
        areaPath = scratch.write("cataclysm_areas.xt", text);
        return fatalOf([&] { loadCataclysmAreas(areaPath); });
    }
    /// An empty grid over the loaded records, without roads.
    void start() { startCataclysmMap(map); }
    /// Marks slots as taken (by road piece 0 unless a code is given).
    void fill(const std::vector<Pos2D>& slots, int code = 0, int facing = 180) {
        for (const Pos2D& s : slots) {
            map.slots.at(s.x, s.y) = code;
            map.rotations.at(s.x, s.y) = facing;
        }
    }
    /// Every slot taken but the given ones.
    void fillAllBut(const std::vector<Pos2D>& free, int code = 7) {
        for (int x = 0; x < kCataclysmGrid; ++x)
            for (int y = 0; y < kCataclysmGrid; ++y) {
                bool keep = false;
                for (const Pos2D& s : free) keep = keep || (s.x == x && s.y == y);
                if (!keep) fill({{x, y}}, code);
            }
    }
    /// The blocks (north-west slots) of size n where the area passes its placement rules.
    std::vector<Pos2D> fitting(int area, int n) const {
        std::vector<Pos2D> out;
        for (int x = 0; x <= kCataclysmGrid - n; ++x)
            for (int y = 0; y <= kCataclysmGrid - n; ++y)
                if (cataclysmFits(map, area, x, y, n)) out.emplace_back(x, y);
        return out;
    }

    ScratchFolder scratch;
    std::string areaPath;
    CataclysmMap map;
};
