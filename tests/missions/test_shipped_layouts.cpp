// The shipped Cataclysm layouts (Quiet Harbour and the sample mod) laid out over many seeds with
// their own scenario's road and 3 x 3 chances: hardly a map logs a WARNING or a NOTICE (the game
// shows each one as its status text over the brief), and every area of the area file stands on
// some map.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "shipped_battle.h"
#include "support/sanitized.h"
#include "support/shipped_content.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

namespace {

constexpr int kLayoutSeeds = kSanitized ? 100 : 1000;

class ShippedLayoutTest : public ShippedBattleTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ShippedBattleTest::SetUp();
        if (HasFatalFailure()) return;
        dataFolder = GetParam();
        // One battle set up as the game does reads the scenario's chances and the area file.
        ASSERT_TRUE(build(GAME_CATACLYSM, 1));
        ASSERT_FALSE(cataclysmAreas.empty());
    }

    /// The entries at `level` or worse logged since entry `first`.
    static std::vector<std::string> entriesSince(int first, int level) {
        std::vector<std::string> out;
        for (int i = first; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level >= level && JLog::entry(i).closeKind < 0)
                out.push_back(JLog::entry(i).text);
        return out;
    }

    /// Lays out every seed; the maps that logged an entry at `level` or worse, with the first one
    /// of them as the example.
    static int mapsLogging(int level, std::string& example) {
        int logged = 0;
        for (int seed = 1; seed <= kLayoutSeeds; ++seed) {
            const int first = JLog::entryCount();
            randomGen.seed(seed);
            CataclysmMap map;
            EXPECT_TRUE(layOutCataclysmMap(map, roadChances, chances3X3)) << "seed " << seed;
            const std::vector<std::string> entries = entriesSince(first, level);
            if (entries.empty()) continue;
            ++logged;
            if (example.empty()) example = "seed " + std::to_string(seed) + ": " + entries.front();
        }
        return logged;
    }
};

// Almost every Quiet Harbour map (and one mod map in five) used to log "All validLocs for 1X1 were
// invalidated" again and again: the random fill kept drawing houses, shops and farm buildings
// whose road side or farmhouse had no free slot left.
TEST_P(ShippedLayoutTest, HardlyAMapLogsAWarning) {
    std::string example;
    const int warned = mapsLogging(LOG_WARNING, example);
    EXPECT_LE(warned, kLayoutSeeds / 20) << warned << " of " << kLayoutSeeds << " maps, e.g. " << example;
}

// Half the Quiet Harbour maps and every mod map used to log a NOTICE: a filling station or clinic
// drawn in the random fill found no two free slots ("All validLocs for 2X1 were invalidated"), more
// 2 x 2 blocks were asked for than the area file allowed (the mod had none: "Fewer possible 2X2
// than available slots"), and the blocks found no place left ("No validLocs for 2X2", "... 3X3").
TEST_P(ShippedLayoutTest, HardlyAMapLogsANotice) {
    std::string example;
    const int noted = mapsLogging(LOG_NOTICE, example);
    EXPECT_LE(noted, kLayoutSeeds / 20) << noted << " of " << kLayoutSeeds << " maps, e.g. " << example;
}

// The Stadium, Quiet Harbour's one 3 x 3 area, never stood on a map: the scenario's 3 x 3
// chances always drew none.
TEST_P(ShippedLayoutTest, EveryAreaStandsOnSomeMap) {
    std::set<int> placed;
    for (int seed = 1; seed <= kLayoutSeeds; ++seed) {
        randomGen.seed(seed);
        CataclysmMap map;
        ASSERT_TRUE(layOutCataclysmMap(map, roadChances, chances3X3)) << "seed " << seed;
        for (const CataclysmPlacement& p : map.placements) placed.insert(p.area);
    }
    for (const auto& a : cataclysmAreas) {
        if (a->id >= kRoadPieceCount && a->sizeType != AREA_ATTACH) {
            EXPECT_TRUE(placed.count(a->id)) << a->tag << " on none of " << kLayoutSeeds << " maps";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Missions, ShippedLayoutTest, ::testing::Values("data", "data-lighthouse"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[4] ? "Lighthouse" : "QuietHarbour");
                         });

}  // namespace
