// The shipped Cataclysm areas laid out over many seeds and four scenario presets: every slot
// filled, the parts of every larger area beside each other in their turned order with one
// facing, junction codes matching their arms, and the placement rules and exclusions holding
// for every placement as it was made (replayed in order on an empty grid).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cataclysm_fixture.h"
#include "support/sanitized.h"

namespace {

constexpr int kSweepSeeds = kSanitized ? 25 : 1000;

const CataclysmArea& areaOf(int code) {
    return *cataclysmAreas[static_cast<size_t>(code)];
}

bool roadCode(int code) {
    return code >= 0 && code < kRoadPieceCount;
}

/// The slots beside a block that its rules look at: both first slots along each side (one for
/// a single slot), none off the grid.
std::vector<Pos2D> sideSlots(int x, int y, int n) {
    std::vector<Pos2D> out;
    for (int k = 0; k < std::min(n, 2); ++k)
        for (const Pos2D& s :
             {Pos2D(x - 1, y + k), Pos2D(x + k, y - 1), Pos2D(x + n, y + k), Pos2D(x + k, y + n)})
            if (s.x >= 0 && s.y >= 0 && s.x < 6 && s.y < 6) out.push_back(s);
    return out;
}

/// The rules of an area at the block, read afresh on the grid as it stood: "" when they hold.
std::string brokenRule(const Matrix2D<int32_t>& grid, int roadCount, const CataclysmArea& a, int x, int y,
                       int n) {
    const std::vector<Pos2D> sides = sideSlots(x, y, n);
    const auto any = [&](auto&& holds) {
        return std::any_of(sides.begin(), sides.end(), [&](const Pos2D& s) {
            const int code = grid.at(s.x, s.y);
            return code != kEmptyAreaSlot && holds(areaOf(code), code);
        });
    };
    if (roadCount && a.needsRoad && !any([](const CataclysmArea&, int code) { return roadCode(code); }))
        return "needs a road";
    const bool corner = (x == 0 || x == 6 - n) && (y == 0 || y == 6 - n);
    const bool edge = x == 0 || x == 6 - n || y == 0 || y == 6 - n;
    if ((a.cornerPreference == PREFER_ALWAYS && !corner) || (a.cornerPreference == PREFER_NEVER && corner))
        return "corner";
    if ((a.edgePreference == PREFER_ALWAYS && !edge) || (a.edgePreference == PREFER_NEVER && edge))
        return "edge";
    if (a.group.empty()) return "";
    if (!a.isGroupCore &&
        !any([&](const CataclysmArea& b, int) { return b.isGroupCore && b.group == a.group; }))
        return "no core beside";
    if (any([&](const CataclysmArea& b, int) {
            return std::count(b.repels.begin(), b.repels.end(), a.group) ||
                   std::count(a.repels.begin(), a.repels.end(), b.group);
        }))
        return "repelled";
    return "";
}

int partsOf(int size) {
    return size == AREA_3X3_SW ? 9 : size == AREA_2X2_SW ? 4 : size == AREA_1X1 ? 1 : 2;
}

/// The slots a placement wrote, with the code of each, from its first slot and facing.
std::vector<std::pair<Pos2D, int>> footprint(const CataclysmArea& a, const CataclysmPlacement& p,
                                             int facing) {
    std::vector<std::pair<Pos2D, int>> out;
    if (p.by == PLACED_BY_BACKUP || a.sizeType == AREA_1X1) return {{Pos2D(p.x, p.y), a.id}};
    if (a.sizeType == AREA_2X1_W || a.sizeType == AREA_2X1_S) {
        // The second part lies east (a west part) or north (a south part) as stored, turned.
        Pos2D d = a.sizeType == AREA_2X1_W ? Pos2D(1, 0) : Pos2D(0, -1);
        for (int turn = 0; turn < (facing / 90 + 2) % 4; ++turn) d = Pos2D(-d.y, d.x);
        return {{Pos2D(p.x, p.y), a.id}, {Pos2D(p.x + d.x, p.y + d.y), a.id + 1}};
    }
    const int n = a.sizeType == AREA_3X3_SW ? 3 : 2;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Part row * n + col stands at (col, n - 1 - row) as stored; each quarter turn
            // clockwise moves (a, b) to (n - 1 - b, a).
            int ax = col, by = n - 1 - row;
            for (int turn = 0; turn < (facing / 90 + 2) % 4; ++turn) {
                const int t = ax;
                ax = n - 1 - by;
                by = t;
            }
            out.push_back({Pos2D(p.x + ax, p.y + by), a.id + row * n + col});
        }
    return out;
}

class CataclysmSweepTest : public CataclysmTest {
protected:
    void SetUp() override {
        CataclysmTest::SetUp();
        JLog::setMinLevel(LOG_WARNING);
        ASSERT_TRUE(
            loadCataclysmAreas(std::string(VANGUARD_SOURCE_DIR) + "/content/data/maps/cataclysm_areas.xt"));
    }

    void check(int seed) {
        const std::string at = "seed " + std::to_string(seed);
        Matrix2D<int32_t> grid;
        grid.create(6, 6, kEmptyAreaSlot);
        // The roads were laid first; the rest is replayed placement by placement.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) {
                const int code = map.slots.at(x, y);
                ASSERT_TRUE(code >= 0 && static_cast<size_t>(code) < cataclysmAreas.size()) << at;
                ASSERT_TRUE(map.rotations.at(x, y) >= 0 && map.rotations.at(x, y) <= 270 &&
                            map.rotations.at(x, y) % 90 == 0)
                    << at;
                if (roadCode(code)) grid.at(x, y) = code;
            }
        checkJunctions(at);
        for (size_t i = 0; i < map.placements.size(); ++i) {
            const CataclysmPlacement& p = map.placements[i];
            const CataclysmArea& a = areaOf(p.area);
            const int facing = map.rotations.at(p.x, p.y);
            if (p.by != PLACED_BY_BACKUP) {
                EXPECT_EQ(brokenRule(grid, map.roadCount, a, p.x, p.y, p.size), "") << at << " " << a.tag;
                ASSERT_EQ(p.size, a.sizeType == AREA_3X3_SW ? 3 : a.sizeType == AREA_2X2_SW ? 2 : 1);
            }
            const auto parts = footprint(a, p, facing);
            ASSERT_EQ(static_cast<int>(parts.size()), p.by == PLACED_BY_BACKUP ? 1 : partsOf(a.sizeType));
            for (const auto& [slot, code] : parts) {
                ASSERT_TRUE(slot.x >= 0 && slot.y >= 0 && slot.x < 6 && slot.y < 6) << at << " " << a.tag;
                ASSERT_EQ(grid.at(slot.x, slot.y), kEmptyAreaSlot) << at << " " << a.tag;
                EXPECT_EQ(map.slots.at(slot.x, slot.y), code) << at << " " << a.tag;
                EXPECT_EQ(map.rotations.at(slot.x, slot.y), facing) << at << " " << a.tag;
                grid.at(slot.x, slot.y) = code;
            }
            checkExclusion(i, at);
        }
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y)
                ASSERT_EQ(grid.at(x, y), map.slots.at(x, y)) << at << " slot not accounted for";
    }

    void checkJunctions(const std::string& at) {
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) {
                const int code = map.slots.at(x, y);
                if (!roadCode(code)) continue;
                if (x == 0 || y == 0 || x == 5 || y == 5) {
                    EXPECT_LE(code, 1) << at;
                    continue;
                }
                const bool n = roadCode(map.slots.at(x, y - 1)), e = roadCode(map.slots.at(x + 1, y)),
                           s = roadCode(map.slots.at(x, y + 1)), w = roadCode(map.slots.at(x - 1, y));
                // Arms north, east, south, west as four bits.
                const int arms = n * 8 + e * 4 + s * 2 + w;
                const int expected = arms == 0b1010   ? 0
                                     : arms == 0b0101 ? 1
                                     : arms == 0b1110 ? 2
                                     : arms == 0b0111 ? 3
                                     : arms == 0b1011 ? 4
                                     : arms == 0b1101 ? 5
                                     : arms == 0b1111 ? 6
                                                      : -1;
                EXPECT_EQ(code, expected) << at << " road at " << x << "," << y;
            }
    }

    /// An area placed after another that shares an exclusion tag with it: only a 3 x 3 block
    /// (its pools ignore the excluded list), a 2 x 2 block after a 2 x 2 block from the other
    /// pool, or a backup.
    void checkExclusion(size_t i, const std::string& at) {
        const CataclysmPlacement& later = map.placements[i];
        for (size_t j = 0; j < i; ++j) {
            const CataclysmPlacement& earlier = map.placements[j];
            if (earlier.area == later.area || earlier.by == PLACED_BY_BACKUP) continue;
            if (!areaOf(later.area).hasAnyOf(areaOf(earlier.area).exclusionTags)) continue;
            const bool allowed = later.by == PLACED_BY_3X3 || later.by == PLACED_BY_BACKUP ||
                                 (later.by == PLACED_BY_2X2 && earlier.by == PLACED_BY_2X2);
            EXPECT_TRUE(allowed) << at << ": " << areaOf(later.area).tag << " after "
                                 << areaOf(earlier.area).tag;
        }
    }
};

TEST_F(CataclysmSweepTest, ShippedAreasKeepEveryRuleOverSeedsAndPresets) {
    const struct {
        const char* name;
        std::array<int32_t, 3> roads;
        std::array<int32_t, 5> chances3X3;
    } presets[] = {
        {"no roads", {0, 0, 0}, {}},
        {"one road", {100, 0, 0}, {}},
        {"three roads", {100, 100, 100}, {}},
        {"3X3 chances", {100, 60, 40}, {20, 60, 20, 0, 0}},
    };
    for (const auto& preset : presets) {
        int stadiums = 0, roadsSeen = 0;
        for (int seed = 1; seed <= kSweepSeeds; ++seed) {
            randomGen.seed(seed);
            ASSERT_TRUE(layOutCataclysmMap(map, preset.roads, preset.chances3X3)) << preset.name;
            check(seed);
            if (HasFatalFailure()) return;
            for (const CataclysmPlacement& p : map.placements) stadiums += p.by == PLACED_BY_3X3;
            roadsSeen += !map.roadRows.empty() || !map.roadColumns.empty();
            if (preset.roads[0] == 0) {
                ASSERT_EQ(map.roadCount, 0);
            }
        }
        EXPECT_EQ(stadiums > 0, preset.chances3X3[1] > 0) << preset.name;
        EXPECT_EQ(roadsSeen, preset.roads[0] ? kSweepSeeds : 0) << preset.name;
        // The shipped areas fill the map without the backup fill's errors.
        EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{}) << preset.name;
    }
}

}  // namespace
