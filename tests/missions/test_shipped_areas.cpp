// The ARRP and Exodus maps set up from the shipped area files: over a run of seeds the set-up logs
// nothing worse than a notice, and every cell the rosters place a unit or an item on is free,
// passable and held up; the same seed twice in one run builds the same map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "missions/mission_hooks.h"
#include "support/log_capture.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/cell.h"
#include "world/prop.h"
#include "world/settings.h"
#include "world/world_objects.h"

namespace fs = std::filesystem;

namespace {

/// The cells of a 15 x 15 ARRP area the roster uses, as offsets from its corner: the squad and
/// its kit on the landing craft's deck (9), the alien stock (10), the depot's stock and tank (11).
struct RosterCells {
    int type;
    std::vector<Pos3D> offsets;
};

std::vector<Pos3D> box(int x0, int y0, int x1, int y1, int z) {
    std::vector<Pos3D> cells;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells.emplace_back(x, y, z);
    return cells;
}

const std::vector<RosterCells> kArrpRosterCells = {
    {9, box(4, 10, 10, 11, 1)},
    {10, {{3, 3, 0}, {3, 5, 0}, {3, 7, 0}, {5, 2, 0}, {7, 4, 0}, {8, 8, 0}, {9, 6, 0}}},
    {11, box(5, 5, 9, 10, 0)},
};

/// The evacuation slot's squad, guard and the guard's tank (two cells by two), from its corner.
const std::vector<Pos3D> kExodusEvacCells = {
    {5, 5, 0}, {8, 8, 0}, {5, 8, 0}, {8, 5, 0}, {0, 6, 0}, {11, 8, 0}, {6, 6, 0},  {7, 6, 0},
    {6, 7, 0}, {7, 7, 0}, {4, 4, 0}, {9, 9, 0}, {2, 9, 0}, {1, 2, 0},  {10, 3, 0}, {8, 11, 0},
};

class ShippedAreasTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        previous = fs::current_path();
        fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
        dataFolder = "data";
        buildNamedColors();
        registerDatasetLoaders();
        ASSERT_TRUE(DataLoaders::loadDataset());
        installMissionHooks();
        const auto load = battleHooks.loadMapChars;
        battleHooks.loadMapChars = [this, load](Matrix3D<int>& cells, Matrix3D<int>& props) {
            const bool built = load(cells, props);
            lastCells = cells;
            return built;
        };
    }
    void TearDown() override {
        clearBattle();
        clearDatasetRecords();
        battleHooks.loadMapChars = nullptr;
        battleHooks.loadFactions = nullptr;
        resetSettings();
        fs::current_path(previous);
        LogCapture::TearDown();
    }
    void clearBattle() {
        clearWorldObjects();
        battleScape = nullptr;
        battle.reset();
        cellMap.deleteAll();
    }
    /// Sets up the battle of the mode with the seed file's clock seed, as the game does.
    bool build(int mode, int seed) {
        clearBattle();
        gameMode = mode;
        clockSeedSource = [seed] { return seed; };
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        const Pos3D size = battleMapSize(mode);
        return battle->initialize(size.x, size.y, size.z);
    }
    /// Empty when a unit can stand at p: a floor it may cross, no prop, held up from below.
    static std::string standingFault(const Pos3D& p) {
        if (!cellMap.inBounds(p)) return "off the map";
        const Cell& cell = *cellMap.at(p);
        if (cell.isEmpty() || !cell.isPassable()) return "no floor to stand on (" + cell.getDataName() + ")";
        if (!cell.getProp().isNull()) return "a prop stands there";
        if (p.z > 0) {
            const Cell& below = *cellMap.at(p.x, p.y, p.z - 1);
            if (!below.getData() || below.getData()->verticalSupport == 0)
                return "nothing below holds it up (" + below.getDataName() + ")";
        }
        return "";
    }

    fs::path previous;
    std::unique_ptr<Battle> battle;
    Matrix3D<int> lastCells;
};

TEST_F(ShippedAreasTest, RosterCellsAreFreeOnEveryArrpAndExodusMap) {
    for (int seed = 1; seed <= 40; ++seed) {
        ASSERT_TRUE(build(GAME_ARRP, seed)) << "seed " << seed;
        const Matrix2D<int32_t>& types = battle->spawnTerrain;
        for (const RosterCells& area : kArrpRosterCells)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    if (types.at(i, j) != area.type) continue;
                    for (const Pos3D& o : area.offsets) {
                        const Pos3D p(15 * i + o.x, 15 * j + o.y, o.z);
                        EXPECT_EQ(standingFault(p), "")
                            << "ARRP seed " << seed << " type " << area.type << " at " << toString(p);
                    }
                }

        ASSERT_TRUE(build(GAME_EXODUS, seed)) << "seed " << seed;
        const Pos2D slot = battle->exodusEvacArea;
        for (const Pos3D& o : kExodusEvacCells) {
            const Pos3D p(12 * slot.x + o.x, 12 * slot.y + o.y, 0);
            EXPECT_EQ(standingFault(p), "") << "Exodus seed " << seed << " at " << toString(p);
        }
        for (const Pos3D& p : battle->exodusEvacCells) EXPECT_EQ(standingFault(p), "") << toString(p);
    }
    EXPECT_EQ(entriesAt(LOG_FATAL), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
    EXPECT_EQ(entriesAt(LOG_WARNING), std::vector<std::string>{});
}

// The pool shuffle draws from the runtime generator, which seeding randomGen did not restart: a
// second game of the same seed in one run built another map.
TEST_F(ShippedAreasTest, SameSeedTwiceInOneRunBuildsTheSameMap) {
    for (int mode : {GAME_ARRP, GAME_EXODUS}) {
        ASSERT_TRUE(build(mode, 42));
        const Matrix3D<int> first = lastCells;
        for (int k = 0; k < 777; ++k) crtRand();  // the rest of a game draws from it too
        ASSERT_TRUE(build(mode, 42));
        bool same = lastCells.getSizeZ() == first.getSizeZ();
        for (int z = 0; same && z < first.getSizeZ(); ++z)
            for (int y = 0; y < first.getSizeY(); ++y)
                for (int x = 0; x < first.getSizeX(); ++x)
                    same = same && lastCells.at(x, y, z) == first.at(x, y, z);
        EXPECT_TRUE(same) << "mode " << mode;
    }
}

}  // namespace
