// Lines of fire and particles step sub-cell lines every frame, and the map view samples the
// animated noise for every burning cell, unit and particle: these keep both costs in view.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "toolkit/line_stepper.h"
#include "toolkit/noise.h"
#include "toolkit/random.h"

namespace {

// Whole lines of fire across a 60 x 60 x 6 map at nine sub-cells per cell.
void BM_Bresenham3DSubcell(benchmark::State& state) {
    std::mt19937 rng(3);
    struct Line {
        Pos3D from, to;
    };
    std::vector<Line> lines;
    for (int i = 0; i < 256; ++i) {
        auto cell = [&] {
            return Pos3D(static_cast<int>(rng() % 60), static_cast<int>(rng() % 60),
                         static_cast<int>(rng() % 6));
        };
        lines.push_back({cell(), cell()});
    }
    int64_t steps = 0;
    for (auto _ : state) {
        for (const Line& line : lines) {
            Bresenham3DStepperSubcell s(line.from, Pos3D(4, 4, 4), line.to, Pos3D(4, 4, 4), 9);
            const Pos3D d = s.getDelta();
            const int n = std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
            Pos3D cell, sub;
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(s.step(cell, sub));
            steps += n;
        }
    }
    state.SetItemsProcessed(steps);
    state.SetLabel("256 lines on 60x60x6, 9 sub-cells");
}
BENCHMARK(BM_Bresenham3DSubcell);

// One sample of every cell of the 160 x 60 screen.
void BM_Noise2D(benchmark::State& state) {
    randomGen.seed(1);
    AnimatedNoise noise;
    noise.init(2, 0.01f, 30);
    for (auto _ : state) {
        float sum = 0;
        for (int x = 0; x < 160; ++x)
            for (int y = 0; y < 60; ++y) sum += noise.sample(Pos2D(x, y));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 160 * 60);
    state.SetLabel("160x60 samples");
}
BENCHMARK(BM_Noise2D);

}  // namespace
