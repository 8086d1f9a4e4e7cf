// Lines and paths of fire on a battle-sized map: 60 x 60 x 4 cells with walls, slabs, open air,
// props and 60 units of two sides, the shooting side keeping explored cells.
// BM_LOF: 10,000 random shooter-target pairs through the game's line of fire; the same pairs
// through the literal line of the tests are timed once after the run and reported as
// literal_ratio (literal time / game time), with the pairs whose two verdicts disagree as
// mismatches (always 0). BM_POF: 2,000 random pairs through the path of fire.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../tests/support/literal_line_of_fire.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/object_profiles.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

using Clock = std::chrono::steady_clock;
// 14,400 cells in all.
constexpr int kSide = 60, kLevels = 4;

// The target is a cell, not a unit: it may be empty, a wall or even the shooter's own cell.
struct Pair {
    Handle<Entity> shooter;
    Pos3D target;
};

/// The map, the sides, the units and the pairs, made once and kept for every benchmark.
struct LineBench {
    // Cells, props and units are made from the addresses of these records, so the records must
    // outlive them.
    CellData empty, floor, slab, wall;
    PropData post, crate;
    AnatomyData anatomy;
    RaceData race;
    EntityData kind;
    BattleScape battle;
    std::vector<Handle<Entity>> shooters;

    // Everything random here comes from one seeded generator in a fixed order. An added or removed
    // draw changes the rest of the map, the units and the pairs drawn afterwards.
    LineBench() {
        JLog::setMinLevel(LOG_ERROR);
        randomGen.seed(4242);
        for (CellData* c : {&empty, &floor, &slab, &wall}) c->passable = c->transparent = true;
        emptyCellRecord = &empty;
        // A slab stops shots with its floor alone and stays passable, while a wall blocks the
        // whole cell.
        slab.floorBlocksProjectiles = true;
        wall.passable = wall.transparent = false;
        wall.blocksProjectiles = true;
        post.profile = PROFILE_SQ3X3;
        post.height = 9;
        crate.profile = PROFILE_SQ9X9;
        crate.height = 6;
        for (int p = PROFILE_SQ3X3; p < OBJECT_PROFILE_TYPE_COUNT; ++p) {
            ObjectProfile& profile = objectProfiles[static_cast<size_t>(p)];
            profile.grid.resize(9, 9);
            // Sub-cells within this distance of the centre, 4, are solid. A half of 1 fills 3 to
            // 5, a 3 x 3 post; 4 fills all 81 sub-cells; 2 fills 2 to 6, a 5 x 5 square, for each
            // remaining profile.
            const int half = p == PROFILE_SQ3X3 ? 1 : p == PROFILE_SQ9X9 ? 4 : 2;
            for (int x = 0; x < 9; ++x)
                for (int y = 0; y < 9; ++y)
                    profile.grid.at(x, y) = std::abs(x - 4) <= half && std::abs(y - 4) <= half;
            // Works on the finished grid, so it has to follow the fill.
            findExtremePoints(profile);
        }
        race.size = 1;
        race.standingHeight = 8;
        race.kneelingHeight = 6;
        race.profile = PROFILE_SQ5X5;
        race.anatomy = &anatomy;
        race.sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        kind.race = &race;
        kind.attributes.fill(IntRange(50, 50));

        battleScape = &battle;
        cellMap.deleteAll();
        cellMap.create(kSide, kSide, kLevels);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kLevels; ++z) {
                    const int roll = randomGen.randInt(0, 99);
                    // Rolls 0 to 11 give a wall (12 %), 12 to 19 a slab (8 %), 20 to 34 open air
                    // (15 %) and the rest floor (65 %). A roll of 25, for example, gives open air.
                    const CellData* type = roll < 12   ? &wall
                                           : roll < 20 ? &slab
                                           : roll < 35 ? &empty
                                                       : &floor;
                    auto cell = std::make_unique<Cell>(type);
                    cell->setPos(x, y, z);
                    // About 4 % of the cells other than walls get a prop, posts and crates being
                    // equally likely. For a wall the second roll is not even drawn.
                    if (type != &wall && randomGen.randInt(0, 99) < 4) {
                        Handle<Prop> prop =
                            WorldFactories::createProp(randomGen.randInt(0, 1) ? &post : &crate);
                        prop->setPos(x, y, z);
                        cell->setProp(prop);
                    }
                    cellMap.at(x, y, z) = std::move(cell);
                }
        Handle<Faction> sides[2];
        for (int i = 0; i < 2; ++i) {
            sides[i] =
                WorldFactories::registerFaction(std::make_unique<Faction>(i, i, XColor(), false, 0, i == 0));
            battle.factions.push_back(sides[i]);
        }
        battle.alliances.resize(2, 2);
        battle.alliances.fill(0);
        battle.alliances.at(0, 0) = battle.alliances.at(1, 1) = 2;
        Matrix3D<uint8_t>& explored = *sides[0]->getExploredMap();
        // Some 19 cells in 20 are explored, and only for side 0, which does all the shooting.
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kLevels; ++z) explored.at(x, y, z) = randomGen.randInt(0, 19) > 0;
        for (int i = 0; i < 60; ++i) {
            const Pos3D p(randomGen.randInt(0, kSide - 1), randomGen.randInt(0, kSide - 1),
                          randomGen.randInt(0, kLevels - 1));
            // A draw that hits an occupied or impassable cell is dropped without another try, so
            // 60 is the upper limit of the units. The dropped turn still counts for the
            // alternation of the sides.
            if (cellMap.at(p)->getEntity().notNull() || !cellMap.at(p)->isPassable()) continue;
            Handle<Entity> unit = WorldFactories::createEntity(&kind);
            sides[i % 2]->addMember(unit, true);
            unit->changePos(p, false);
            // Side 0 is told of each unit, its own and the other side's, without any sight being
            // computed.
            sides[0]->spotEntityInCell(*cellMap.at(p));
            if (i % 2 == 0) shooters.push_back(unit);
        }
    }

    // Draws go on from the generator's present state, so two calls give different pairs. At least
    // one shooter must exist: with none, size() - 1 would wrap round. The same shooter can turn up
    // in many pairs.
    std::vector<Pair> pairs(int n) {
        std::vector<Pair> out;
        for (int i = 0; i < n; ++i)
            out.push_back(
                {shooters[static_cast<size_t>(randomGen.randInt(0, static_cast<float>(shooters.size() - 1)))],
                 Pos3D(randomGen.randInt(0, kSide - 1), randomGen.randInt(0, kSide - 1),
                       randomGen.randInt(0, kLevels - 1))});
        return out;
    }
};

/// Never deleted: the units and cells made from its records live in the global managers.
LineBench& bench() {
    // The first caller builds the world; both benchmarks call this ahead of their loops, so the
    // building is not timed.
    static LineBench* b = new LineBench;
    return *b;
}

void BM_LOF(benchmark::State& state) {
    LineBench& b = bench();
    const std::vector<Pair> pairs = b.pairs(10000);
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    int clear = 0;
    // Shared by the benchmark loop and the single pass timed after it, so the ratio rests on the
    // same work. The count starts from 0 in each run instead of growing over the iterations.
    auto gameRun = [&] {
        clear = 0;
        for (const Pair& p : pairs) {
            // Results of one pair must not leak into the next; clearing keeps the vectors'
            // storage, which spares most allocations.
            cells.clear(), blockers.clear(), steps.clear();
            Pos3D aim;
            clear += b.battle.getLOF(p.shooter, p.target, cells, blockers, steps, &aim,
                                     LineOfFireOptions::lenientEnds());
        }
    };
    for (auto _ : state) {
        gameRun();
        benchmark::DoNotOptimize(clear);
    }
    const auto t0 = Clock::now();
    gameRun();
    const auto t1 = Clock::now();
    // This checking pass runs between t1 and t2, so it counts towards neither of the compared
    // times.
    int mismatches = 0;
    for (const Pair& p : pairs) {
        cells.clear(), blockers.clear(), steps.clear();
        Pos3D aim;
        const bool verdict = b.battle.getLOF(p.shooter, p.target, cells, blockers, steps, &aim,
                                             LineOfFireOptions::lenientEnds());
        const LiteralLine literal =
            literalLOF(b.battle, *p.shooter, p.target, LineOfFireOptions::lenientEnds());
        // A pair counts once if the verdicts differ or if the blocker lists differ in content or
        // order.
        mismatches += verdict != literal.verdict || blockers != literal.blockers;
    }
    const auto t2 = Clock::now();
    // The literal line runs alone here, over the same pairs and with the same options as the
    // game's pass.
    for (const Pair& p : pairs) {
        const LiteralLine literal =
            literalLOF(b.battle, *p.shooter, p.target, LineOfFireOptions::lenientEnds());
        benchmark::DoNotOptimize(literal.verdict);
    }
    const auto t3 = Clock::now();
    state.counters["clear"] = clear;
    state.counters["mismatches"] = mismatches;
    // Above 1 the game's line is the faster one: 2 s literal against 0.5 s gives 4.
    state.counters["literal_ratio"] =
        std::chrono::duration<double>(t3 - t2).count() / std::chrono::duration<double>(t1 - t0).count();
}
BENCHMARK(BM_LOF)->Unit(benchmark::kMillisecond);

void BM_POF(benchmark::State& state) {
    LineBench& b = bench();
    const std::vector<Pair> pairs = b.pairs(2000);
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    std::vector<Cube> segments;
    int found = 0;
    for (auto _ : state) {
        // Reset for each iteration, so the counter reports one pass over the 2,000 pairs and not
        // the sum of all passes.
        found = 0;
        for (const Pair& p : pairs) {
            cells.clear(), blockers.clear(), steps.clear(), segments.clear();
            Pos3D aim;
            int apex = 0;
            found +=
                b.battle.getPOF(p.shooter, p.target, cells, blockers, steps, &aim, segments, &apex, false);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_POF)->Unit(benchmark::kMillisecond);

}  // namespace
