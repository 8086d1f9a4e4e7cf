// The round's fire and smoke on single cells and props: ignition odds, smoke drift odds and
// direction, shielding floors, fires that go out.

#include <gtest/gtest.h>

#include <set>

#include "toolkit/random.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world_map_fixture.h"

namespace {

// At odds of 10 % the measured share strays by about 0.1 points (one standard deviation), well
// inside the tolerances of 0.4 and 0.5 used with this count.
constexpr int kTrials = 100000;

}  // namespace

class FireSpreadTest : public WorldMapTest {
protected:
    void SetUp() override {
        WorldMapTest::SetUp();
        wood = &addTestMaterial("Wood");
        // planks and shelf share this material, so a test that changes its threshold or fuel
        // changes both the cell and the prop.
        wood->ignitionThreshold = 0;
        wood->burnFuel = 2;
        planks = &addTestCellType("Planks", 'w', true, wood);
        map->define('w', planks);
        shelf = &addTestPropType("Shelf", 's', wood);
        map->define('s', map->floor, shelf);
        groundCellRecord = map->floor;
    }

    Cell& cell(int x, int y, int z = 0) { return *cellMap.at(x, y, z); }
    // A change grid with 0 for no change. It takes its size from cellMap, so call it after the map
    // is built.
    Matrix3D<int32_t> grid() const {
        Matrix3D<int32_t> g;
        g.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        g.fill(0);
        return g;
    }

    MaterialData* wood = nullptr;
    CellData* planks = nullptr;
    PropData* shelf = nullptr;
};

TEST_F(FireSpreadTest, IgnitionOddsFollowThresholdAndHeat) {
    struct Case {
        int threshold, fuel, heat;
        double percent;
    };
    // At heat 5, raising the threshold from 0 to 20 cuts the odds from 10 % to 6 %, and at
    // threshold 20 heat 3 gives 4 %. A threshold of -1 or a fuel of 0 rules out ignition.
    const Case cases[] = {{0, 2, 5, 10.0}, {20, 2, 5, 6.0}, {20, 2, 3, 4.0}, {-1, 2, 5, 0.0}, {0, 0, 5, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("T " + std::to_string(c.threshold) + " F " + std::to_string(c.fuel) + " heat " +
                     std::to_string(c.heat));
        wood->ignitionThreshold = c.threshold;
        wood->burnFuel = c.fuel;
        int hits = 0;
        for (int i = 0; i < kTrials; ++i) hits += wood->rollIgnition(c.heat) ? 1 : 0;
        EXPECT_NEAR(100.0 * hits / kTrials, c.percent, 0.5);
    }
}

// Swapping two of the heats a fire spreads with used to pass every test. At T 20 each heat has
// odds of its own (3: 4 %, 4: 5 %, 5: 6 %, 6: 7 %), so each row tells the heat its object gets.
TEST_F(FireSpreadTest, EachObjectAroundAFireGetsTheHeatOfItsPlace) {
    wood->ignitionThreshold = 20;
    map->define('b', planks, shelf);
    CellData& slab = addTestCellType("Slab", '=', true, wood);
    slab.floorBlocksExplosions = true;
    map->define('=', &slab, shelf);
    struct Row {
        const char* name;
        bool propBurns;  // else the cell at (0, 0, 0)
        char upper;      // the cell above the fire
        Pos3D target;
        bool propTarget;
        double percent;  // two attempts on one object: 1 - (1 - a)(1 - b)
    };
    // For two attempts the odds combine: heats 3 and 6 give 4 % and 7 %, so 1 - 0.96 x 0.93 =
    // 10.72 %; heat 3 twice gives 1 - 0.96 x 0.96 = 7.84 %.
    const Row rows[] = {
        {"cell fire: the cell beside, 5", false, 'b', {1, 0, 0}, false, 6.0},
        {"cell fire: the prop beside, 3", false, 'b', {1, 0, 0}, true, 4.0},
        {"cell fire: its own prop, 3 and 6", false, 'b', {0, 0, 0}, true, 10.72},
        {"cell fire: the cell above, 5", false, 'b', {0, 0, 1}, false, 6.0},
        {"cell fire: the prop above, 3", false, 'b', {0, 0, 1}, true, 4.0},
        {"prop fire: the cell beside, 3", true, 'b', {1, 0, 0}, false, 4.0},
        {"prop fire: the prop beside, 4", true, 'b', {1, 0, 0}, true, 5.0},
        {"prop fire: its own cell, 3 twice", true, 'b', {0, 0, 0}, false, 7.84},
        {"prop fire: the cell above, 3", true, 'b', {0, 0, 1}, false, 4.0},
        {"prop fire: the prop above, 4", true, 'b', {0, 0, 1}, true, 5.0},
        {"prop fire: the cell above a shielding floor, 5", true, '=', {0, 0, 1}, false, 6.0},
        {"prop fire: the prop above a shielding floor", true, '=', {0, 0, 1}, true, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rebuilt for each row, so that the fire of the row before is gone. The fire starts at
        // (0,0,0), with a neighbour at (1,0,0) and the row's upper cell at (0,0,1).
        map->build({{"bb"}, {std::string(1, r.upper) + " "}});
        if (r.propBurns)
            cell(0, 0).getProp()->modFireLevel(4);
        else
            cell(0, 0).modFireLevel(4);
        Matrix3D<int32_t> g = grid(), h = grid();
        int ignitions = 0;
        for (int i = 0; i < kTrials; ++i) {
            g.fill(0);
            h.fill(0);
            if (r.propBurns)
                cell(0, 0).getProp()->spreadFire(g, h);
            else
                cell(0, 0).spreadFire(g, h);
            // g collects changes to cells and h changes to props. A trial counts once even if both
            // attempts on the target succeed, which is what the combined odds expect.
            ignitions += (r.propTarget ? h : g).at(r.target) != 0;
        }
        // Neighbouring heats lie 1 point apart, so a tolerance below half a point keeps a wrong
        // heat from passing.
        EXPECT_NEAR(100.0 * ignitions / kTrials, r.percent, 0.4);
    }
}

TEST_F(FireSpreadTest, SmokeDriftsToLessSmokeWithItsOddsAndAmounts) {
    // Two cells in a single layer leave the smoke one place to go.
    map->build({{".."}});
    struct Case {
        int smoke;
        double percent;
        std::set<int> amounts;
    };
    // Smoke 1 may pass the roll, but a quarter to three quarters of 1 rounds to nothing.
    const Case cases[] = {{4, 4.0, {1, 2, 3}}, {1, 0.0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("smoke " + std::to_string(c.smoke));
        cell(0, 0).clearSmoke();
        cell(0, 0).modSmokeLevel(c.smoke);
        int moved = 0;
        std::set<int> amounts;
        for (int i = 0; i < kTrials; ++i) {
            Matrix3D<int32_t> s = grid();
            cell(0, 0).spreadSmoke(s);
            // The source loses 1 in every trial, whether or not smoke reaches the neighbour, and
            // not the amount that arrives there.
            ASSERT_EQ(s.at(0, 0, 0), -1);
            if (s.at(1, 0, 0) != 0) ++moved, amounts.insert(s.at(1, 0, 0));
        }
        EXPECT_NEAR(100.0 * moved / kTrials, c.percent, 0.5);
        // The sets must be equal, so 1, 2 and 3 must all turn up for smoke 4. About 4000 moves are
        // expected, enough to see each.
        EXPECT_EQ(amounts, c.amounts);
    }
}

TEST_F(FireSpreadTest, SmokeNeverMovesDownNorIntoGasProofOrBurningCells) {
    CellData& vent = addTestCellType("Vent", 'v', true, map->stone);
    // Only the step up from below asks for this flag; the checks allow smoke to enter such a cell
    // from the side.
    vent.floorBlocksSmoke = true;
    map->define('v', &vent);
    // The repeated '.' makes open floor more likely than the other keys, so that smoke has room to
    // move.
    const char keys[] = {'.', '.', '.', '#', 'v', '+'};
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::vector<std::string>> layers(3, std::vector<std::string>(4, std::string(4, '.')));
        for (auto& rows : layers)
            for (auto& row : rows)
                for (char& k : row) k = keys[randomGen.randInt(0.0f, 5.0f)];
        map->build(layers);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 3; ++z) {
                    // Fire and smoke are set in the whole map before any spreading, because the
                    // checks compare a source with its neighbours' levels.
                    if (randomGen.percent(20)) cell(x, y, z).modFireLevel(1);
                    cell(x, y, z).modSmokeLevel(randomGen.randInt(0.0f, 15.0f));
                }
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 3; ++z) {
                    Cell& from = cell(x, y, z);
                    // A fresh grid for each source, so that a positive entry can only come from
                    // that source.
                    Matrix3D<int32_t> s = grid();
                    from.spreadSmoke(s);
                    for (int tx = 0; tx < 4; ++tx)
                        for (int ty = 0; ty < 4; ++ty)
                            for (int tz = 0; tz < 3; ++tz) {
                                // Zero means nothing arrived, and a negative entry is smoke lost.
                                if (s.at(tx, ty, tz) <= 0) continue;
                                const Cell& to = cell(tx, ty, tz);
                                SCOPED_TRACE(toString(from.getPos()) + " -> " + toString(to.getPos()));
                                EXPECT_TRUE(tz == z || tz == z + 1);
                                // Upward smoke may only go straight up, while on its own level it
                                // may also go diagonally.
                                if (tz == z + 1) {
                                    EXPECT_TRUE(tx == x && ty == y);
                                    EXPECT_FALSE(to.getData()->floorBlocksSmoke);
                                } else {
                                    EXPECT_LE(std::abs(tx - x), 1);
                                    EXPECT_LE(std::abs(ty - y), 1);
                                }
                                EXPECT_FALSE(to.blocksGas());
                                EXPECT_EQ(to.getFireLevel(), 0);
                                // Strictly less: equal levels exchange nothing, so a cell without
                                // smoke can send none.
                                EXPECT_LT(to.getSmokeLevel(), from.getSmokeLevel());
                            }
                }
    }
}

TEST_F(FireSpreadTest, ACellWithSmokeNeverCatchesFire) {
    wood->ignitionThreshold = 0;
    map->build({{"ww"}});
    cell(0, 0).modFireLevel(3);
    struct Case {
        int smoke;
        bool canIgnite;
    };
    // The second case is the control. At threshold 0 and heat 5 a clear cell catches fire in 10 %
    // of the trials, about 200 of 2000, so none at all would mean the setup is wrong.
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        cell(1, 0).clearSmoke();
        cell(1, 0).modSmokeLevel(c.smoke);
        int ignitions = 0;
        for (int i = 0; i < 2000; ++i) {
            Matrix3D<int32_t> g = grid(), h = grid();
            cell(0, 0).spreadFire(g, h);
            // The burning cell's own entry is its pending loss of one fire level, the kind of
            // value applyFireChange takes.
            ASSERT_EQ(g.at(0, 0, 0), -1);
            if (g.at(1, 0, 0) != 0) ++ignitions;
        }
        EXPECT_EQ(ignitions > 0, c.canIgnite) << "smoke " << c.smoke;
    }
}

TEST_F(FireSpreadTest, AFloorThatStopsExplosionsShieldsThePropAboveAFire) {
    CellData& slab = addTestCellType("Slab", '=', true, wood);
    slab.floorBlocksExplosions = true;
    map->define('=', &slab, shelf);
    map->define('_', planks, shelf);
    struct Case {
        char upper;
        bool propCanIgnite;
    };
    // Both upper cells carry the same shelf and differ only in the floor under it, so the floor
    // alone decides whether the prop can ignite.
    for (const Case c : {Case{'=', false}, Case{'_', true}}) {
        SCOPED_TRACE(std::string("upper ") + c.upper);
        map->build({{"#w#"}, {std::string(" ") + c.upper + " "}});
        cell(1, 0).modFireLevel(4);
        int cellIgnitions = 0, propIgnitions = 0;
        for (int i = 0; i < 5000; ++i) {
            Matrix3D<int32_t> g = grid(), h = grid();
            cell(1, 0).spreadFire(g, h);
            cellIgnitions += g.at(1, 0, 1) != 0;
            propIgnitions += h.at(1, 0, 1) != 0;
        }
        // The cell above must catch fire in both cases, which shows that the fire does reach that
        // place and only the prop is shielded.
        EXPECT_GT(cellIgnitions, 0);
        EXPECT_EQ(propIgnitions > 0, c.propCanIgnite);
    }
}

TEST_F(FireSpreadTest, AFireThatGoesOutSmokesAndBurnsOutByThreshold) {
    map->build({{"#w#"}});
    struct Case {
        int threshold;
        double survives;  // percent
    };
    // The odds of surviving fit T - 80, held between 0 and 100: 50 gives 0 %, 100 gives 20 % and
    // 180 gives 100 %.
    for (const Case c : {Case{50, 0.0}, Case{100, 20.0}, Case{180, 100.0}}) {
        SCOPED_TRACE("T " + std::to_string(c.threshold));
        wood->ignitionThreshold = c.threshold;
        std::set<int> smokes;
        int survived = 0;
        const int trials = 20000;
        for (int i = 0; i < trials; ++i) {
            Cell& burning = cell(1, 0);
            // An earlier trial may have burnt the cell out into another type, so each trial
            // restores the planks and clears the smoke before lighting a new fire.
            burning.changeType(planks->id);
            burning.clearSmoke();
            burning.modFireLevel(1);
            burning.applyFireChange(-1);
            ASSERT_EQ(burning.getFireLevel(), 0);
            smokes.insert(burning.getSmokeLevel());
            survived += burning.getData() == planks;
        }
        EXPECT_NEAR(100.0 * survived / trials, c.survives, 1.0);
        // F is the fuel of 2 from SetUp, so the most is 3 x 3 = 9. Each amount must occur, and a
        // fire that goes out leaves at least 1.
        EXPECT_EQ(smokes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // (F + 1) x 3 at most
    }
}

// A cell whose fire was put out earlier in the pass (a collapse into open air) used to smoke and
// burn out again on its pending -1.
TEST_F(FireSpreadTest, AFireAlreadyOutSmokesAndBurnsOutOnlyOnce) {
    // At threshold 50 nothing survives burning out, so planks and a prop that are still there
    // prove that burning out did not run.
    wood->ignitionThreshold = 50;
    map->build({{"#s#"}, {"#w#"}});
    Cell& burning = cell(1, 0, 1);
    burning.modFireLevel(2);
    burning.extinguish();
    Prop& prop = *cell(1, 0).getProp();
    // Taken before the changes, so that the check can ask whether the prop still exists without
    // touching the reference.
    const Handle<Prop> propHandle = prop.getHandle();
    prop.modFireLevel(2);
    prop.extinguish();
    // Both fires are already at 0 here, so the pending -1 must do nothing: no smoke, no change of
    // type and no call to the combat hooks.
    burning.applyFireChange(-1);
    prop.applyFireChange(-1);
    EXPECT_EQ(burning.getData(), planks);
    EXPECT_EQ(burning.getSmokeLevel(), 0);
    EXPECT_TRUE(propHandle.get() != nullptr);
    EXPECT_EQ(cell(1, 0).getSmokeLevel(), 0);
    EXPECT_TRUE(hooks.combat.empty());
}
