// Random draws are on every rule's path; this keeps the generator's cost in view.
#include <benchmark/benchmark.h>

#include "toolkit/random.h"

static void BM_RandInt(benchmark::State& state) {
    randomGen.seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(randomGen.randInt(-5.0f, 100.0f));
}
BENCHMARK(BM_RandInt);
