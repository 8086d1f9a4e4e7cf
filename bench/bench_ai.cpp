// The unit AI and panic at battle size. BM_AITurn plays whole faction turns of 30 computer
// units on a 60 x 60 x 4 map whose eastern half is walled off from them, with no hostile in
// sight, so that half their roaming goals lie where they cannot go: the worst single
// EntityAI::takeTurn call must stay within one 14 ms update step ("worst_ms"); "turn_ms" is the
// AI's time over a whole faction turn. Both count the thread's processor time. BM_PanicFlee is the flight of
// a unit boxed into one cell, which tries its hundred random places in vain.
//
// The benchmarks keep their own map and battle and put back the globals they borrow.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "bench_records.h"
#include "bench_scene.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/game_time.h"
#include "toolkit/path3d.h"
#include "world/ai/entity_ai.h"
#include "world/ai/entity_panic.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/movement/movement_range.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"

namespace {

constexpr int kW = 60, kH = 60, kD = 4, kUnits = 30;

const CellData* cellType(const std::string& tag, bool passable) {
    static const MaterialData* stone = addRecord(materialCompendium, "AIBenchStone");
    CellData* c = addRecord(cellCompendium, tag);
    c->name = tag;
    c->passable = c->transparent = passable;
    c->moveCost = 4;
    c->material = stone;
    if (tag == "Empty") emptyCellRecord = c;
    return c;
}

/// The benchmark's map and battle, swapped with the globals while it runs.
struct AIWorld {
    AIWorld() {
        const CellData* empty = emptyCellRecord ? emptyCellRecord : cellType("Empty", true);
        const CellData* floor = cellType("AIBenchFloor", true);
        const CellData* wall = cellType("AIBenchWall", false);
        std::mt19937 rng(28);
        cells.create(kW, kH, kD);
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
                for (int z = 0; z < kD; ++z) {
                    const unsigned roll = rng() % 100;
                    const CellData* type = z == 0 ? (roll < 10 ? wall : floor) : (roll < 60 ? empty : floor);
                    // The wall that shuts the eastern half off, on every level.
                    if (x == kW / 2) type = wall;
                    auto cell = std::make_unique<Cell>(type);
                    cell->setPos(x, y, z);
                    cells.at(x, y, z) = std::move(cell);
                }
        race = addRecord(raceCompendium, "AIBenchRace");
        race->size = 1;
        race->standingHeight = 9;
        race->kneelingHeight = 5;
        race->anatomy = addRecord(anatomyCompendium, "AIBenchAnatomy");
        race->sounds.assign(ENTITY_SOUND_TYPE_COUNT, nullptr);
        type = addRecord(entityCompendium, "AIBenchUnit");
        type->name = type->tag;
        type->race = race;
        type->attributes.fill(IntRange(60, 60));
        type->ai = AI_NORM;
        battle.round = 1;
        battle.alliances.create(1, 1, 2);
    }

    /// The globals point at this world until the returned guard goes.
    struct Borrow {
        explicit Borrow(AIWorld& w) : world(w), savedBattle(battleScape), savedStep(frameStep) {
            // Walks are paced in game time: the update step of the main loop.
            frameStep = 14;
            std::swap(cellMap, world.cells);
            battleScape = &world.battle;
            cartographer3D.resize(kW, kH, kD);
            dijkstraEntityMovementData::reset();
        }
        ~Borrow() {
            std::swap(cellMap, world.cells);
            battleScape = savedBattle;
            frameStep = savedStep;
            cartographer3D.resize(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ());
        }
        AIWorld& world;
        BattleScape* savedBattle;
        int32_t savedStep;
    };

    Matrix3D<std::unique_ptr<Cell>> cells;
    BattleScape battle;
    RaceData* race = nullptr;
    EntityData* type = nullptr;
};

AIWorld& world() {
    static AIWorld w;
    return w;
}

Pos3D freePlace(std::mt19937& rng, int maxX) {
    while (true) {
        const Pos3D p(static_cast<int>(rng() % static_cast<unsigned>(maxX)), static_cast<int>(rng() % kH), 0);
        const Cell* cell = cellMap.at(p).get();
        if (cell->isPassable() && cell->getEntity().isNull()) return p;
    }
}

void replaceCell(const Pos3D& p, const CellData* type) {
    auto cell = std::make_unique<Cell>(type);
    cell->setPos(p.x, p.y, p.z);
    cellMap.at(p) = std::move(cell);
}

/// The thread's processor time in ms: other work on a busy machine does not count against a call.
double threadMs() {
    return threadSeconds() * 1000.0;
}

/// Update steps until nothing moves. Reaction fire is the battle layer's; with one side here no
/// one reacts, and the lists the walks gathered are dropped as the battle drops them.
void settle() {
    for (int i = 0; i < 100000 && battleScape->isBusy(); ++i) {
        gameTime += frameStep;
        battleScape->runStates();
    }
    battleScape->pendingTriggerers.clear();
    battleScape->clearReactionLists();
}

void BM_AITurn(benchmark::State& state) {
    AIWorld& w = world();
    AIWorld::Borrow borrow(w);
    const Handle<Faction> side =
        WorldFactories::registerFaction(std::make_unique<Faction>(0, 1, XColor(), false, 0, false));
    w.battle.factions = {side};
    std::mt19937 rng(5);
    std::vector<Handle<Entity>> units;
    for (int i = 0; i < kUnits; ++i) {
        Entity& u = *WorldFactories::createEntity(w.type).get();
        u.changePos(freePlace(rng, kW / 2), false);
        side->addMember(u.getHandle(), true);
        u.setAI(std::make_unique<EntityAI>(u.getHandle()));
        units.push_back(u.getHandle());
    }
    double worst = 0.0, total = 0.0;
    int64_t turns = 0;
    for (auto _ : state) {
        double turnTime = 0.0;
        for (Handle<Entity> h : units) {
            Entity* u = h.get();
            if (!u) continue;
            u->restoreTime();
            for (int call = 0; call < 10000; ++call) {
                const double start = threadMs();
                const bool done = u->runAI();
                const double ms = threadMs() - start;
                worst = std::max(worst, ms);
                turnTime += ms;
                settle();
                if (done) break;
            }
        }
        total += turnTime;
        ++turns;
        ++w.battle.round;
    }
    state.counters["worst_ms"] = worst;
    state.counters["turn_ms"] = turns ? total / static_cast<double>(turns) : 0.0;
    state.SetLabel(std::to_string(kW) + "x" + std::to_string(kH) + "x" + std::to_string(kD) + ", " +
                   std::to_string(kUnits) + " units, half the map walled off");
    for (Handle<Entity> h : units)
        if (Entity* u = h.get()) u->destroy();
    w.battle.factions.clear();
    w.battle.states.clear();
}
BENCHMARK(BM_AITurn)->Unit(benchmark::kMillisecond);

void BM_PanicFlee(benchmark::State& state) {
    AIWorld& w = world();
    AIWorld::Borrow borrow(w);
    // One cell of floor walled in all round, in the middle of the western half.
    const Pos3D box(15, 30, 0);
    const CellData* floor = cellMap.at(box)->getData();
    const CellData* wall = cellMap.at(kW / 2, 0, 0)->getData();
    std::vector<std::pair<Pos3D, const CellData*>> saved;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = 0; dz <= 1; ++dz) {
                const Pos3D p(box.x + dx, box.y + dy, box.z + dz);
                saved.emplace_back(p, cellMap.at(p)->getData());
                replaceCell(p, dx == 0 && dy == 0 && dz == 0 ? floor : wall);
            }
    Entity& u = *WorldFactories::createEntity(w.type).get();
    u.changePos(box, false);
    for (auto _ : state) {
        u.restoreTime();
        SEntityPanic flight(u.getHandle());
        flight.panicType = PANIC_FLEE;
        benchmark::DoNotOptimize(flight.update());
    }
    state.SetLabel("boxed in, 100 tries on " + std::to_string(kW) + "x" + std::to_string(kH) + "x" +
                   std::to_string(kD));
    u.destroy();
    for (const auto& [p, data] : saved) replaceCell(p, data);
}
BENCHMARK(BM_PanicFlee)->Unit(benchmark::kMicrosecond);

}  // namespace
