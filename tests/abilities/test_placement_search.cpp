/*
 * Checks the flood that finds positions for teleports and spawns, the choice among its nearest
 * finds, and the tests that accept or refuse a single position. The search keeps its state in
 * shared globals: a subject or spawn is set first, the run then fills saCandidatePositions and
 * saCandidateDistances side by side, and saSearchCountNearest marks the cheapest stretch before
 * saSearchPickNearest draws from it. Random maps are checked against a simple cheapest-path search
 * written here, while the picks and refusal codes use small hand-made layouts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <tuple>

#include "abilities/placement_search.h"
#include "abilities/special_ability.h"
#include "run_fixture.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"

namespace {

// Orders positions by x, then y, then z, so (1, 5, 0) comes before (2, 0, 0). std::map takes two
// keys as the same when neither is less, so all three coordinates must take part or cells on
// different levels would merge.
struct PosLess {
    bool operator()(const Pos3D& a, const Pos3D& b) const {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }
};
// Comparing two of these maps checks the cells and their costs at once, whatever order the search
// found them in.
template <typename T>
using PosMap = std::map<Pos3D, T, PosLess>;

/// Random small maps of floors, walls, open air, lifts ('^', a level change for anyone) and
/// crates; the flood is compared with a plain search of the same steps.
class PlacementTest : public RunTest {
protected:
    // The base SetUp has to run first because map_ and its stone are used here. Both keys must be
    // defined before randomMap() builds with them.
    void SetUp() override {
        RunTest::SetUp();
        lift = &addTestCellType("Lift", '^', true, map_->stone);
        lift->zMove = ZMOVE_VERT;
        crate = &addTestPropType("Crate", 'C', map_->stone);
        crate->passable = false;
        map_->define('^', lift);
        map_->define('C', map_->floor, crate);
    }

    // Nine keys for a draw of 0 to 8: floor has four chances in nine, open air two, and wall, lift
    // and crate one each. Adding a key means raising the upper bound too. The outer vector is the
    // level, then the row y, then the column x.
    void randomMap(Random& rng, int sx, int sy, int sz) {
        const std::string keys = "....#  ^C";
        std::vector<std::vector<std::string>> layers(static_cast<size_t>(sz));
        for (auto& rows : layers)
            for (int y = 0; y < sy; ++y) {
                std::string row;
                for (int x = 0; x < sx; ++x) row += keys[static_cast<size_t>(rng.randInt(0, 8))];
                rows.push_back(row);
            }
        map_->build(layers);
        // The 3D path grid must have the same size as the new map, so it is resized after each
        // build.
        cartographer3D.resize(sx, sy, sz);
    }

    /// The step rule written out plainly; -1 refused.
    static int step(const Pos3D& a, const Pos3D& b, bool entityRule, bool noVertical) {
        // Only the cell stepped into is tested for passability, so a start inside a wall can still
        // be left. The entity rule takes the prop in the cell into account.
        const Cell* to = cellMap.at(b).get();
        if (!(entityRule ? to->isPassableWithProp() : to->isPassable())) return -1;
        // A level change costs 6 whether or not x or y changes too, so this case must come before
        // the flat costs.
        if (a.z != b.z) {
            if (noVertical) return -1;
            return BattleScape::zMoveOK(cellMap.at(a).get(), to, Handle<Entity>()) ? 6 : -1;
        }
        // Straight steps cost 2 and diagonals 3, which keeps a diagonal at one and a half steps in
        // whole numbers.
        return a.x == b.x || a.y == b.y ? 2 : 3;
    }

    /// Every cell within the limit with its cheapest cost.
    static PosMap<int> plainSearch(const Pos3D& start, bool entityRule, bool noVertical) {
        PosMap<int> best{{start, 0}};
        using Entry = std::pair<int, Pos3D>;
        // priority_queue puts the greatest entry on top, so the comparison is reversed to bring
        // out the cheapest first.
        auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
        std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
        open.push({0, start});
        while (!open.empty()) {
            const auto [g, p] = open.top();
            open.pop();
            // A cell is pushed again whenever a cheaper way is found, and the old entry stays
            // queued. This drops it: with 6 queued first and 5 found later, the 6 comes out after
            // best already holds 5.
            if (best[p] < g) continue;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const Pos3D n(p.x + dx, p.y + dy, p.z + dz);
                        if ((!dx && !dy && !dz) || !cellMap.inBounds(n)) continue;
                        const int c = step(p, n, entityRule, noVertical);
                        // The limit itself is still within reach; only a cost above it is dropped.
                        if (c < 0 || g + c > kPlacementSearchLimit) continue;
                        auto it = best.find(n);
                        if (it == best.end() || it->second > g + c) {
                            best[n] = g + c;
                            open.push({g + c, n});
                        }
                    }
        }
        return best;
    }

    // Joins the two parallel lists by index. A position listed twice would collapse into one entry
    // holding its last distance.
    static PosMap<int> candidates() {
        PosMap<int> got;
        for (size_t i = 0; i < saCandidatePositions.size(); ++i)
            got[saCandidatePositions[i]] = saCandidateDistances[i];
        return got;
    }

    /// Makes the position the only one the unit sees.
    static void seeOnly(Entity& unit, const std::vector<Pos3D>& cells) {
        // A cell counts as seen when it holds the unit's current stamp, so clearing first wipes
        // any earlier view. The size comes from cellMap, so the map must be built before this is
        // called.
        Matrix3D<int32_t>& fov = WorldTestAccess::fov(unit);
        fov.create(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        fov.clear();
        for (const Pos3D& p : cells) fov.at(p) = WorldTestAccess::fovStamp(unit);
    }

    CellData* lift = nullptr;
    PropData* crate = nullptr;
    SpecialAbilityEffect effect;
};

// Even rounds test teleports and odd rounds item spawns, each with random flags on a fresh 7 x 7 x
// 3 map. The fixed seed repeats the same maps on every run, so a failing round can be found again
// by its number.
TEST_F(PlacementTest, FloodsOnRandomMapsMatchAPlainSearch) {
    Random rng;
    rng.seed(2024);
    const ItemData* stone = item("Stone", ITEM_GE);
    for (int m = 0; m < 1000; ++m) {
        randomMap(rng, 7, 7, 3);
        const Pos3D start(rng.randInt(0, 6), rng.randInt(0, 6), rng.randInt(0, 2));
        const bool teleport = m % 2 == 0;
        effect = SpecialAbilityEffect();
        effect.noVertical = rng.percent(50);
        effect.airOkay = rng.percent(50);
        effect.airSpawn = rng.percent(50);
        PosMap<int> expected;
        if (teleport) {
            // Alice stands at the start as far as her footprint knows; no cell holds her.
            WorldTestAccess::place(*alice.get(), start);
            const Handle<Entity> walker = alice;
            // The run receives only a start and a cost function, so the effect and the walker have
            // to be handed over beforehand.
            saSearchSetSubject(effect, walker, start);
            saSearchRun(start, saTeleportEntityCost);
            for (const auto& [p, cost] : plainSearch(start, true, effect.noVertical))
                if (cost > 0 && isValidTeleportEntityPos(effect, *walker.get(), start, p) == -1)
                    expected[p] = cost;
        } else {
            // Spawns are expected to cross levels even when noVertical was drawn as true, hence
            // the two false arguments to plainSearch below.
            saSearchSetSpawn(effect, stone);
            saSearchRun(start, saSpawnItemCost);
            for (const auto& [p, cost] : plainSearch(start, false, false))
                if (cost > 0 && battle().isValidItemSpawnPos(p, stone, !effect.airSpawn)) expected[p] = cost;
        }
        SCOPED_TRACE(::testing::Message()
                     << "map " << m << " from " << start.x << "," << start.y << "," << start.z);
        ASSERT_EQ(candidates(), expected);
        ASSERT_TRUE(std::is_sorted(saCandidateDistances.begin(), saCandidateDistances.end()));
        for (const Pos3D& p : saCandidatePositions) {
            ASSERT_NE(p, start);
            if (teleport && effect.noVertical) {
                ASSERT_EQ(p.z, start.z);
            }
        }
        if (!saCandidatePositions.empty()) {
            saSearchCountNearest();
            Pos3D out;
            saSearchPickNearest(Handle<Entity>(), out);
            // A position that is not a candidate would read as 0 through operator[], which cannot
            // equal the front distance because the start, the only cell of cost 0, is left out.
            ASSERT_EQ(candidates()[out], saCandidateDistances.front()) << "one of the cheapest";
        }
    }
}

TEST_F(PlacementTest, PickAmongTheCheapest) {
    saCandidatePositions = {Pos3D(0, 0, 0), Pos3D(1, 0, 0), Pos3D(2, 0, 0), Pos3D(3, 0, 0)};
    saCandidateDistances = {2, 2, 2, 3};
    // Finds the run of equal lowest distances, here indexes 0 to 2. Both ends are inclusive.
    saSearchCountNearest();
    EXPECT_EQ(saSearchFirst(), 0);
    EXPECT_EQ(saSearchLast(), 2);

    Entity& viewer = *alice.get();
    // The fourth position is in view but costs 3, so being seen must not outweigh being cheaper.
    seeOnly(viewer, {Pos3D(1, 0, 0), Pos3D(3, 0, 0)});
    for (int i = 0; i < 50; ++i) {
        Pos3D out;
        saSearchPickNearest(alice, out);
        ASSERT_EQ(out, Pos3D(1, 0, 0)) << "the only cheapest one in view";
    }

    // With none of the cheapest in view the pick falls back to all three of them, not to the
    // visible dearer one.
    seeOnly(viewer, {Pos3D(3, 0, 0)});
    PosMap<int> picks;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        Pos3D out;
        saSearchPickNearest(alice, out);
        ++picks[out];
    }
    ASSERT_EQ(picks.size(), 3u) << "never the dearer fourth";
    double chi = 0;
    // Each position is expected 1000 times. Counts of 1000, 1050 and 950 would give 0 + 2.5 + 2.5
    // = 5, well under the bound.
    for (const auto& [p, count] : picks) chi += (count - n / 3.0) * (count - n / 3.0) / (n / 3.0);
    EXPECT_LT(chi, 13.8) << "equal chances (2 degrees of freedom, p = 0.001)";

    saCandidatePositions.clear();
    saCandidateDistances.clear();
    saSearchSetSpawn(effect, static_cast<const ItemData*>(nullptr));
    saSearchCountNearest();
    EXPECT_EQ(saSearchLast(), -1) << "nothing to pick from";
}

// A result of -1 accepts the position and other values name the refusal. Several rows break more
// than one rule on purpose, so the code returned shows which test comes first: (3, 3, 1) is on
// another level, unseen and over air, yet gives 121.
TEST_F(PlacementTest, TeleportTestsInTheirOrder) {
    // Level 0: floors, a wall, a crate; level 1: a floor over (0, 0) and open air elsewhere.
    map_->build({{"....", "#C..", "....", "...."}, {".   ", "    ", "    ", "    "}});
    Entity& a = *alice.get();
    a.changePos(Pos3D(0, 2, 0), false);
    bob->changePos(Pos3D(2, 1, 0), false);
    seeOnly(a, {Pos3D(3, 3, 0), Pos3D(0, 0, 1), Pos3D(1, 1, 1)});
    const Pos3D from(0, 2, 0);
    // The three flags in the rows below are noVertical, airOkay and requiresLos, in this order.
    auto fx = [](bool noVertical, bool airOkay, bool los) {
        SpecialAbilityEffect e;
        e.noVertical = noVertical;
        e.airOkay = airOkay;
        e.requiresLos = los;
        return e;
    };
    const struct {
        const char* name;
        SpecialAbilityEffect e;
        Pos3D to;
        int expected;
    } rows[] = {
        {"own cell before anything", fx(true, false, true), from, 119},
        {"a level change", fx(true, false, true), Pos3D(3, 3, 1), 121},
        {"outside", fx(false, false, true), Pos3D(9, 0, 0), 120},
        {"a wall", fx(false, false, false), Pos3D(0, 1, 0), 120},
        {"a crate", fx(false, false, false), Pos3D(1, 1, 0), 120},
        {"occupied", fx(false, false, true), Pos3D(2, 1, 0), 120},
        {"out of sight", fx(false, false, true), Pos3D(2, 2, 0), 123},
        {"in sight", fx(false, false, true), Pos3D(3, 3, 0), -1},
        {"over open air", fx(false, false, true), Pos3D(1, 1, 1), 122},
        {"over open air, AIR_OKAY", fx(false, true, true), Pos3D(1, 1, 1), -1},
        {"on the upper floor", fx(false, false, true), Pos3D(0, 0, 1), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isValidTeleportEntityPos(row.e, a, from, row.to), row.expected);
    }

    // A large unit stands when any cell of its lowest level's leading run has a floor.
    const Handle<Entity> ogre = newUnit(entity("Ogre", "Ogre", race("Ogre", 2, 9, 0, {}))).getHandle();
    ogre->changePos(Pos3D(2, 2, 0), false);
    EXPECT_EQ(isValidTeleportEntityPos(fx(false, false, false), *ogre.get(), Pos3D(2, 2, 0), Pos3D(0, 0, 1)),
              -1)
        << "one corner over the upper floor is enough";
    // The only upper floor is at (0, 0), so from (1, 1, 1) the whole footprint hangs over open
    // air.
    EXPECT_EQ(isValidTeleportEntityPos(fx(false, false, false), *ogre.get(), Pos3D(2, 2, 0), Pos3D(1, 1, 1)),
              122);

    const Prop& crateProp = *cellMap.at(1, 1, 0)->getProp().get();
    EXPECT_EQ(isValidTeleportPropPos(fx(true, false, false), crateProp, Pos3D(1, 1, 0), Pos3D(1, 1, 0)), 119);
    EXPECT_EQ(isValidTeleportPropPos(fx(true, false, false), crateProp, Pos3D(1, 1, 0), Pos3D(1, 1, 1)), 121);
    const Pos3D second(3, 0, 0);
    const Handle<Prop> other = WorldFactories::createProp(crate);
    // The prop's own position and the cell's reference to it are separate, so both are set.
    other->setPos(second.x, second.y, second.z);
    cellMap.at(second)->setProp(other);
    EXPECT_EQ(isValidTeleportPropPos(fx(false, false, false), crateProp, Pos3D(1, 1, 0), second), 120)
        << "a prop onto a prop";
    EXPECT_EQ(isValidTeleportPropPos(fx(false, false, false), crateProp, Pos3D(1, 1, 0), Pos3D(2, 1, 1)),
              122);
    EXPECT_EQ(isValidTeleportPropPos(fx(false, true, false), crateProp, Pos3D(1, 1, 0), Pos3D(2, 1, 1)), -1);

    // Items follow the same codes. The crate's cell refuses them with 120, and open air gives 122
    // unless airOkay is set.
    EXPECT_EQ(isValidTeleportItemPos(fx(false, false, false), Pos3D(3, 3, 0), Pos3D(3, 3, 0)), 119);
    EXPECT_EQ(isValidTeleportItemPos(fx(true, false, false), Pos3D(3, 3, 0), Pos3D(3, 3, 1)), 121);
    EXPECT_EQ(isValidTeleportItemPos(fx(false, false, false), Pos3D(3, 3, 0), Pos3D(1, 1, 0)), 120);
    EXPECT_EQ(isValidTeleportItemPos(fx(false, false, false), Pos3D(3, 3, 0), Pos3D(3, 3, 1)), 122);
    EXPECT_EQ(isValidTeleportItemPos(fx(false, true, false), Pos3D(3, 3, 0), Pos3D(3, 3, 1)), -1);
}

}  // namespace
