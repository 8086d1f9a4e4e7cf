// vanguard_bench's main: Google Benchmark's usual run, with the display reporter wrapped so that
// every benchmark that has a target (bench_targets.h) ends its line with the target and whether
// it is met, and, after the run, a summary of every target: the figure, its value, the target
// and "ok", "over", "failed" (the benchmark reported an error) or "not run" (filtered out).
// The summary goes to standard output under the console format, else to standard error, so that
// JSON or CSV output stays whole. A benchmark that reports an error makes the exit code 1.
//
// --smoke (ours, taken out before the library reads the rest) runs every benchmark for one
// pass, untimed (the library's shortest minimum time: one iteration unless the benchmark fixes
// its own count), prints the benchmarks that stopped with an error in place of the targets, and
// exits 1 when any did or none ran.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench_targets.h"

namespace {

std::vector<BenchTarget>& targetList() {
    static std::vector<BenchTarget> list;
    return list;
}

/// Seconds in one of a target's units.
double secondsPerUnit(const std::string& unit) {
    if (unit == "ns") return 1e-9;
    if (unit == "us") return 1e-6;
    if (unit == "ms") return 1e-3;
    return 1.0;
}

/// Three significant figures (all of the whole part), without an exponent: 1234, 12.3, 0.00152.
std::string figureText(double value) {
    char text[64];
    const double magnitude = std::fabs(value);
    const int decimals =
        magnitude > 0 ? std::clamp(2 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 9) : 0;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

/// A limit as written in a target: "1.5", "100", "0.3".
std::string limitText(double limit) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", limit);
    return text;
}

/// What became of one target in this run.
struct Outcome {
    const BenchTarget* target = nullptr;
    int order = -1;  // the order its run was reported in; -1 when it did not run
    bool failed = false;
    std::string why;  // of a failure
    double value = 0.0;
    bool hasShown = false;
    double shown = 0.0;

    bool met() const { return order >= 0 && !failed && value <= target->limit; }
    const char* verdict() const {
        if (order < 0) return "not run";
        if (failed) return "failed";
        return met() ? "ok" : "over";
    }
};

class TargetReporter : public benchmark::BenchmarkReporter {
public:
    explicit TargetReporter(benchmark::BenchmarkReporter* display) : display_(display) {
        for (const BenchTarget& t : benchTargets()) {
            outcomes_.emplace_back();
            outcomes_.back().target = &t;
        }
    }

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> annotated = runs;
        for (Run& run : annotated) annotate(run);
        display_->ReportRuns(annotated);
    }

    void Finalize() override { display_->Finalize(); }

    bool anyRun() const { return reported_ > 0; }
    /// The runs that reported an error, as "name: message".
    const std::vector<std::string>& errors() const { return errors_; }

    /// The smoke pass's closing lines: each benchmark that stopped with an error, then the count.
    void printSmokeSummary(std::ostream& out) const {
        out << "\n";
        for (const std::string& e : errors_) out << "stopped with an error: " << e << "\n";
        out << "smoke pass: " << runs_ << " runs, " << errors_.size() << " stopped with an error\n";
        out.flush();
    }

    void printSummary(std::ostream& out) const {
        std::vector<const Outcome*> rows;
        for (const Outcome& o : outcomes_) rows.push_back(&o);
        // In the order the benchmarks ran; those that did not run last, by name.
        std::stable_sort(rows.begin(), rows.end(), [](const Outcome* a, const Outcome* b) {
            if ((a->order < 0) != (b->order < 0)) return a->order >= 0;
            if (a->order < 0) return std::string(a->target->run) < b->target->run;
            return a->order < b->order;
        });
        std::vector<std::vector<std::string>> table{{"benchmark", "figure", "value", "target", "verdict"}};
        int ok = 0, over = 0, failed = 0, notRun = 0;
        for (const Outcome* o : rows) {
            const BenchTarget& t = *o->target;
            std::string value = "-";
            if (o->order >= 0 && !o->failed) value = figureText(o->value) + " " + t.unit;
            std::string verdict = o->verdict();
            if (o->failed) verdict += ": " + o->why;
            if (o->hasShown) verdict += " (" + std::string(t.shown) + " " + figureText(o->shown) + ")";
            table.push_back({t.run, t.figure, value, "<= " + limitText(t.limit) + " " + t.unit, verdict});
            if (o->order < 0)
                ++notRun;
            else if (o->failed)
                ++failed;
            else if (o->met())
                ++ok;
            else
                ++over;
        }
        std::vector<size_t> widths(table.front().size(), 0);
        for (const auto& row : table)
            for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
        out << "\nTargets (figure \"time\": the Time column, one iteration; otherwise the counter named)\n";
        for (const auto& row : table) {
            std::string line;
            for (size_t c = 0; c < row.size(); ++c) {
                line += row[c];
                if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
            }
            out << line << "\n";
        }
        out << outcomes_.size() << " targets: " << ok << " ok, " << over << " over, " << failed << " failed, "
            << notRun << " not run\n";
        out.flush();
    }

private:
    /// Appends the targets of the run to its label and remembers their figures. Of the
    /// aggregates of repeated runs only the median is judged (and it is the one the summary keeps).
    void annotate(Run& run) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") return;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        ++runs_;
        if (run.error_occurred) errors_.push_back(run.benchmark_name() + ": " + run.error_message);
        std::string verdicts;
        for (Outcome& o : outcomes_) {
            const BenchTarget& t = *o.target;
            if (name != t.run) continue;
            o.order = reported_;
            o.failed = run.error_occurred;
            o.why = run.error_message;
            o.hasShown = false;
            if (!o.failed) {
                if (std::string(t.figure) == "time") {
                    const double seconds =
                        run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                    o.value = seconds / secondsPerUnit(t.unit);
                } else if (auto c = run.counters.find(t.figure); c != run.counters.end()) {
                    o.value = c->second.value;
                } else {
                    o.failed = true;
                    o.why = "no counter " + std::string(t.figure);
                }
                if (t.shown)
                    if (auto c = run.counters.find(t.shown); c != run.counters.end()) {
                        o.hasShown = true;
                        o.shown = c->second.value;
                    }
            }
            if (o.failed) continue;
            if (!verdicts.empty()) verdicts += ", ";
            verdicts +=
                std::string(t.figure) + "<=" + limitText(t.limit) + t.unit + (o.met() ? " ok" : " over");
        }
        ++reported_;
        if (verdicts.empty()) return;
        run.report_label = run.report_label.empty() ? verdicts : run.report_label + "; " + verdicts;
    }

    benchmark::BenchmarkReporter* display_;
    std::vector<Outcome> outcomes_;
    int reported_ = 0;
    int runs_ = 0;
    std::vector<std::string> errors_;
};

bool smokePass = false;

/// Takes --smoke out of the arguments and, when it was there, puts the library's shortest
/// minimum time in its place. Called before the library reads the arguments.
void takeSmokeFlag(int& argc, char** argv, std::string& minTime) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--smoke")
            smokePass = true;
        else
            argv[kept++] = argv[i];
    }
    if (smokePass) argv[kept++] = minTime.data();
    argc = kept;
    argv[argc] = nullptr;
}

}  // namespace

int registerBenchTargets(std::initializer_list<BenchTarget> targets) {
    targetList().insert(targetList().end(), targets.begin(), targets.end());
    return static_cast<int>(targets.size());
}

const std::vector<BenchTarget>& benchTargets() {
    return targetList();
}

bool benchSmokePass() {
    return smokePass;
}

int main(int argc, char** argv) {
    // One iteration stops at any measured time past a nanosecond (a benchmark that measures none
    // at all runs a few more, each as short).
    std::string minTime = "--benchmark_min_time=0.000000001";
    takeSmokeFlag(argc, argv, minTime);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The library keeps the reporter the format flags ask for; it is not ours to delete.
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    const bool console = dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr;
    TargetReporter reporter(display);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::ostream& summary = console ? std::cout : std::cerr;
    if (smokePass)
        reporter.printSmokeSummary(summary);
    else if (reporter.anyRun())
        reporter.printSummary(summary);
    benchmark::Shutdown();
    if (smokePass && !reporter.anyRun()) return 1;
    return reporter.errors().empty() ? 0 : 1;
}
