#pragma once
// Targets of the benchmarks whose figures we hold ourselves to. Each benchmark file registers its
// own next to its BENCHMARK lines; the binary's main (bench_main.cpp) then appends to each such
// benchmark's line its target and whether it is met ("time<=1ms ok"), and prints a summary table
// of every target at the end of the run. Nothing here changes what a benchmark measures.
//
// With --smoke every benchmark runs one short pass, untimed: the pass fails (exit 1) when any
// benchmark stops with an error, which CI checks so that a benchmark that stops measuring is seen
// the day it stops.

#include <initializer_list>
#include <vector>

struct BenchTarget {
    /// The run it applies to: the benchmark's name with its argument ("BM_FirePreview/1") or its
    /// capture ("BM_GameSaveLoad/save"), without the "/manual_time" or "/real_time" suffix.
    const char* run;
    /// "time" for the time of one iteration (the Time column: wall time, or the benchmark's
    /// manual time), otherwise the name of one of the run's counters.
    const char* figure;
    /// The figure must be at most this much ...
    double limit;
    /// ... in this unit, "ns", "us", "ms" or "s"; a counter holds its value in the same unit.
    const char* unit;
    /// A counter shown beside the figure in the summary (the saved size of a save), or null.
    const char* shown = nullptr;
};

/// Adds targets to the list the summary prints, in order of registration; returns their count
/// (assign it to a file-local constant to register at start-up).
int registerBenchTargets(std::initializer_list<BenchTarget> targets);

/// Every registered target.
const std::vector<BenchTarget>& benchTargets();

/// True in a --smoke pass: a benchmark whose one iteration is long (whole battles, a thousand
/// searches) may do less of the same work.
bool benchSmokePass();
