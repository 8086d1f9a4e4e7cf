// The shipped Cataclysm mission and the sample mod on a stand-in town (open ground, the landing
// area in one corner, the police post in another and houses everywhere else, turned every way):
// the scenario file reads, the spawning script places the squad, the police with their named
// sergeant, the aliens, townsfolk, supplies and props, and nothing in the log is worse than a
// notice.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "support/sanitized.h"
#include "support/shipped_content.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

constexpr int kTownSeeds = kSanitized ? 3 : 25;

/// A mission's folder (its maps; the datasets are the game's own) and the tags of the areas its
/// script names: the landing area, the police post, the houses.
struct Mission {
    const char* folder;
    const char* landing;
    const char* post;
    const char* house;
    size_t squad;
};

void PrintTo(const Mission& m, std::ostream* os) {
    *os << m.folder;
}

class ShippedCataclysmTest : public ShippedContentTest, public ::testing::WithParamInterface<Mission> {
protected:
    void SetUp() override {
        ShippedContentTest::SetUp();
        if (HasFatalFailure()) return;
        installMissionHooks();
        gameMode = GAME_CATACLYSM;
        clockSeedSource = [] { return 17; };
        const auto load = battleHooks.loadMapChars;
        const Mission m = GetParam();
        battleHooks.loadMapChars = [load, m](Matrix3D<int>& cells, Matrix3D<int>& props) {
            if (!load || !load(cells, props)) return false;
            // Open ground everywhere: level 0 of the ground type, open air above.
            for (int x = 0; x < cells.getSizeX(); ++x)
                for (int y = 0; y < cells.getSizeY(); ++y)
                    for (int z = 0; z < cells.getSizeZ(); ++z) {
                        cells.at(x, y, z) = z ? emptyCellRecord->mapKey : groundCellRecord->mapKey;
                        props.at(x, y, z) = ' ';
                    }
            cataclysmAreas.clear();
            for (const char* tag : {m.landing, m.post, m.house}) {
                auto a = std::make_unique<CataclysmArea>();
                a->id = static_cast<int>(cataclysmAreas.size());
                a->tag = tag;
                a->spawnWeights = {a->id / 2, a->id, a->id / 2, 0, 0, 0};
                cataclysmAreas.push_back(std::move(a));
            }
            BattleScape& b = *battleScape;
            b.cataclysmAreaTypes.create(6, 6, 2);
            b.cataclysmAreaRotations.create(6, 6, 180);
            b.cataclysmAreaTypes.at(0, 0) = 0;
            b.cataclysmAreaTypes.at(5, 4) = 1;
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 6; ++y) b.cataclysmAreaRotations.at(x, y) = 90 * ((x + 2 * y) % 4);
            return true;
        };
    }
    void TearDown() override {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        cataclysmAreas.clear();
        battleHooks.loadMapChars = nullptr;
        battleHooks.loadFactions = nullptr;
        dataFolder = "data";  // the mod's row must not leave its folder to the tests after it
        ShippedContentTest::TearDown();
    }

    // A fresh battle in the town the seed draws.
    void newTown(int seed) {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
        clockSeedSource = [seed] { return seed; };
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(GAME_CATACLYSM);
        ASSERT_TRUE(battle->initialize(size.x, size.y, size.z));
    }

    std::unique_ptr<Battle> battle;
};

TEST_P(ShippedCataclysmTest, TheScriptPlacesEveryForceWithoutAnError) {
    dataFolder = GetParam().folder;
    for (int seed = 1; seed <= kTownSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NO_FATAL_FAILURE(newTown(seed));
        ASSERT_EQ(entriesAt(LOG_FATAL), std::vector<std::string>{});
        ASSERT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
        EXPECT_EQ(roadChances[0], 100) << "the evacuation needs a road";

        std::set<int> sides;
        int sergeants = 0;
        for (Handle<Faction> fh : battle->getFactions()) {
            const Faction* side = fh.get();
            ASSERT_NE(side, nullptr);
            for (Handle<Entity> h : side->getMembers()) {
                const Entity* unit = h.get();
                ASSERT_NE(unit, nullptr);
                sides.insert(side->getId());
                sergeants += side->getId() == 10 && unit->getName() == scenarioSergeantName;
                for (const Pos3D& c : unit->getOccupied())
                    EXPECT_EQ(cellMap.at(c)->getEntity(), h) << unit->getName() << " at " << toString(c);
            }
        }
        EXPECT_EQ(sergeants, 1);
        EXPECT_EQ(sides, (std::set<int>{0, 1, 6, 10})) << "squad, aliens, townsfolk and police";
        EXPECT_EQ(battle->getFaction(0)->getMembers().size(), GetParam().squad);
    }
}

// The squad's own landing pad used to carry an alien signal beacon, whose trait keeps a Cataclysm
// from being won: with every alien dead the battle went on for ever.
TEST_P(ShippedCataclysmTest, TownsHoldNoPropThatKeepsTheAliensDeadVictoryAway) {
    dataFolder = GetParam().folder;
    installMissionHooks();  // the real town, not the stand-in
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NO_FATAL_FAILURE(newTown(seed));
        if (!successTriggers[OBJECTIVE_ALIENS_DEAD]) continue;
        for (Handle<Prop> h : battle->saProps) {
            if (const Prop* prop = h.get()) {
                EXPECT_EQ(prop->getTraitDegreeByTag("BLOCK_SUCCESS"), 0) << prop->getName();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Missions, ShippedCataclysmTest,
                         ::testing::Values(Mission{"data", "LandingZone", "PoliceStation", "House", 5},
                                           Mission{"data-lighthouse", "LANDING", "LIGHTHOUSE", "COTTAGE", 4}),
                         [](const ::testing::TestParamInfo<Mission>& info) {
                             return std::string(info.param.folder[4] ? "Lighthouse" : "Shipped");
                         });

}  // namespace
