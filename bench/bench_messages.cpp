// Messages: the text pipeline over one combat template (BM_ProcessMsgText: 120 characters, three
// variables, two acting units, two articles), adding 100,000 messages to the combat log with
// one in five a repeat of the one before (BM_MessageLogAdd; every add also copies into the
// minilog's log), the combat log's saved form written and read back (BM_MessageLogSaveLoad,
// 20,000 lines), and one message of a single word of 100,000 and 1,000,000 letters wrapped into
// the combat log (BM_MessageLogLongWord: the wrap is linear, so ten times the letters take about
// ten times as long).

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "bench_targets.h"
#include "data/entity_data.h"
#include "data/race_data.h"
#include "interface/message.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "toolkit/log.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

// 120 characters before the pipeline.
const char* const kTemplate =
    "[na] fires @ %1 at {na} from the roof; [p] shot strikes @ %2 near {p} feet and the %3 echoes far across "
    "the dark yard...";

struct BenchUnits {
    RaceData race;
    EntityData kinds[2];
    Handle<Entity> units[2];
    BenchUnits() {
        race.tag = race.name = "Trooper";
        const char* names[2] = {"Sergeant Okafor", "the Floater"};
        for (int i = 0; i < 2; ++i) {
            kinds[i].race = &race;
            kinds[i].name = names[i];
            kinds[i].gender = i == 0 ? 2 : 0;
            units[i] = WorldFactories::createEntity(&kinds[i]);
        }
    }
    ~BenchUnits() {
        for (Handle<Entity> h : units) entityManager.remove(h, true);
    }
};

void BM_ProcessMsgText(benchmark::State& state) {
    JLog::setMinLevel(LOG_FATAL);
    BenchUnits actors;
    const std::string source = kTemplate;
    std::string text;
    for (auto _ : state) {
        text = source;
        processMsgText(text, "incendiary", "oil drum", "blast", actors.units[0], actors.units[1]);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["template chars"] = static_cast<double>(source.size());
    state.counters["message chars"] = static_cast<double>(text.size());
    state.SetLabel("3 variables, 2 actors, 2 articles");
}
BENCHMARK(BM_ProcessMsgText)->Unit(benchmark::kNanosecond);

/// Texts of 20 to 110 characters, so that some wrap in either log.
std::vector<std::unique_ptr<Message>> messages(int count) {
    std::vector<std::unique_ptr<Message>> out;
    out.reserve(static_cast<size_t>(count));
    std::string previous;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_unique<Message>();
        if (i % 5 == 4) {
            m->text = previous;
        } else {
            m->text = "Unit " + std::to_string(i) + " takes a hit to the torso";
            m->text += std::string(static_cast<size_t>((i * 37) % 70), '.');
        }
        previous = m->text;
        out.push_back(std::move(m));
    }
    return out;
}

void BM_MessageLogAdd(benchmark::State& state) {
    JLog::setMinLevel(LOG_FATAL);
    constexpr int kAdds = 100000;
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        combatLog.clear();
        minilogLog.clear();
        std::vector<std::unique_ptr<Message>> batch = messages(kAdds);
        state.ResumeTiming();
        for (auto& m : batch) combatLog.add(std::move(m));
        lines = combatLog.size();
    }
    state.counters["adds"] = kAdds;
    state.counters["combat log lines"] = static_cast<double>(lines);
    state.counters["minilog lines"] = static_cast<double>(minilogLog.size());
    state.SetLabel("20 % repeats, each also copied into the minilog");
    combatLog.clear();
    minilogLog.clear();
}
BENCHMARK(BM_MessageLogAdd)->Unit(benchmark::kMillisecond);

void BM_MessageLogSaveLoad(benchmark::State& state) {
    JLog::setMinLevel(LOG_FATAL);
    clearMessageDatasets();
    for (int i = 0; i < 124; ++i) addCombatMessage("CMSG_" + std::to_string(i), 0, nullptr, "Message");
    MessageLog log(kCombatLogWidth);
    for (int i = 0; log.size() < 20000; ++i) {
        auto m = std::make_unique<Message>();
        m->messageTemplate = combatMessages[static_cast<size_t>(i % 124)].get();
        m->text = "Line " + std::to_string(i) + " of the battle's combat log, a typical length";
        log.add(std::move(m), true);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream;
        log.serialize(stream);
        MessageLog loaded(kCombatLogWidth);
        const bool ok = MessageLog::unserialize(stream, {{loaded, "combat log"}});
        bytes = stream.str().size();
        if (!ok || loaded.size() != log.size()) state.SkipWithError("the log did not read back");
    }
    state.counters["lines"] = static_cast<double>(log.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel("write and read 20,000 lines");
    clearMessageDatasets();
}
BENCHMARK(BM_MessageLogSaveLoad)->Unit(benchmark::kMillisecond);

void BM_MessageLogLongWord(benchmark::State& state) {
    JLog::setMinLevel(LOG_FATAL);
    const std::string word(static_cast<size_t>(state.range(0)), 'x');
    MessageLog log(kCombatLogWidth);
    for (auto _ : state) {
        state.PauseTiming();
        log.clear();
        auto m = std::make_unique<Message>();
        m->text = word;
        state.ResumeTiming();
        log.add(std::move(m), true);
    }
    state.counters["letters"] = static_cast<double>(word.size());
    state.counters["lines"] = static_cast<double>(log.size());
    state.SetLabel("one word without a blank, cut at the combat log's width");
    log.clear();
}
BENCHMARK(BM_MessageLogLongWord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const int kMessageTargets = registerBenchTargets({
    {"BM_ProcessMsgText", "time", 1.5, "us"},
    {"BM_MessageLogAdd", "time", 0.2, "s"},  // all 100,000 adds
    {"BM_MessageLogSaveLoad", "time", 20, "ms"},
    // Linear in the letters: a search back to the text's start took 60 ms and 6 s.
    {"BM_MessageLogLongWord/100000", "time", 1, "ms"},
    {"BM_MessageLogLongWord/1000000", "time", 10, "ms"},
});

}  // namespace
