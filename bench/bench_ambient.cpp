// Registering the ambient sounds of a whole map: 200 props whose sound reaches 15 cells and
// every level, at random places on a 60 x 60 x 4 battle map (BM_AmbientAdd), as a new battle's
// map registers them. One iteration adds all 200 to fresh cells, made outside the timed part.
// Reported as add_ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_targets.h"
#include "data/cell_data.h"
#include "data/prop_data.h"
#include "effects/ambient_sound.h"
#include "effects/sound_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 60, kLevels = 4, kProps = 200;

/// The battle map of empty floor cells, made anew.
void freshMap(const CellData& floor) {
    cellMap.deleteAll();
    cellMap.create(kSide, kSide, kLevels);
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            for (int z = 0; z < kLevels; ++z) {
                cellMap.at(x, y, z) = std::make_unique<Cell>(&floor);
                cellMap.at(x, y, z)->setPos(x, y, z);
            }
}

void BM_AmbientAdd(benchmark::State& state) {
    JLog::setMinLevel(LOG_ERROR);
    randomGen.seed(2046);
    CellData floor;
    floor.tag = "BenchFloor";
    floor.passable = floor.transparent = true;
    SoundData hum;
    hum.tag = "BenchHum";
    hum.soundType = SOUND_PROP;
    hum.maxRange = 16;  // a range of 15
    hum.minRange = 2;
    hum.levelRange = kLevels - 1;
    hum.falloff = FALLOFF_LOG;
    PropData machine;
    machine.tag = "BenchMachine";
    machine.passable = machine.transparent = true;
    machine.ambientSound = &hum;
    freshMap(floor);
    std::vector<Prop*> props;
    for (int i = 0; i < kProps; ++i) {
        Prop* prop = WorldFactories::createProp(&machine).get();
        prop->setPosition(cellMap.randomPos());
        props.push_back(prop);
    }

    double addMs = 0;
    size_t entries = 0;
    for (auto _ : state) {
        freshMap(floor);
        const auto t0 = Clock::now();
        for (Prop* prop : props) ambientSoundSystem.addAmbientSound(*prop);
        const auto t1 = Clock::now();
        addMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        entries = 0;
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                for (int z = 0; z < kLevels; ++z) entries += cellMap.at(x, y, z)->getAmbientSounds().size();
    }
    state.counters["add_ms"] = addMs / static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    state.SetLabel("200 props of range 15 on 60x60x4");
    cellMap.deleteAll();
    clearWorldObjects();
}
BENCHMARK(BM_AmbientAdd)->UseManualTime()->Unit(benchmark::kMillisecond);
[[maybe_unused]] const int kAmbientTargets = registerBenchTargets({{"BM_AmbientAdd", "time", 50, "ms"}});

}  // namespace
