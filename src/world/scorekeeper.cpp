/*
 * Tallies a battle's results as raw counts per numbered score, the distinct texts behind some of
 * them, and named statistics that sum a value. Tables shared by the whole program give each score
 * its name, its worth and the modes that count it; addScore consults the modes on the way in,
 * performance applies the worth on the way out. The tables are filled before the entry point and
 * are not part of the save, which holds counts, texts, the stored total and statistics. Loading
 * checks the whole block before it replaces the current tally.
 */
#include "world/scorekeeper.h"

#include <algorithm>
#include <limits>

#include "data/dataset.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"

// Built before the tables below it, which works because its constructor only resets the keeper
// itself and reads none of them.
Scorekeeper scorekeeper;

namespace {

// One row of the fixed table. The points are the worth of a single count, so three soldiers
// missing at -100 each come to -300.
struct FixedScore {
    int id;
    const char* name;
    int32_t points;
    const char* modes;  ///< letters of the modes that count it: S A 5 E C
};

// The scores with fixed names; the scenario-defined 13-52 start as "ERROR", worth nothing,
// counted only in the Cataclysm mode.
constexpr FixedScore kFixedScores[] = {
    {0, "Species Identified", 25, "SA5E"},
    {1, "Aliens Neutralized", 50, "SA5E"},
    {2, "Specimens Recovered", 10, "SA5E"},
    {3, "Arifacts Recovered", 2, "SA5E"},
    {4, "Jigs on Alien Corpses", 5, "SA5E"},
    {5, "Soldiers MIA", -100, "EC"},
    {6, "Soldiers KIA", -50, "SA5EC"},
    {7, "Soldiers Survived", 500, "C"},
    {8, "Civilians Saved", 30, "EC"},
    {9, "Civilians Abandoned", -25, "EC"},
    {10, "Civ Killed by Aliens", -30, "EC"},
    {11, "Civ Killed by VANGUARD", -100, "EC"},
    {12, "Necrospores Killed", 5, "C"},
    {53, "Shots Fired", 0, "SA5E"},
    {54, "Shots Hit", 0, "SA5E"},
    {55, "Weapons Used", 0, "SA5E"},
    {56, "Damage Inflicted", 0, "SA5E"},
    {57, "Wounds Sustained", 0, "SA5E"},
    {58, "Bloodloss Damage", 0, "SA5E"},
    {59, "Syringes Tested", 0, "C"},
    {60, "Cards Drawn", 0, "C"},
    {61, "Potions Quaffed", 0, "C"},
    {62, "Scrolls Read", 0, "C"},
    {63, "Djinns Summoned", 0, "C"},
    {64, "Automatons Activated", 0, "C"},
    {65, "Pandora's Gate Count", 0, "C"},
    {66, "Turns Passed", 0, ""},
    {67, "Fires Started", 0, "SA5E"},
    {68, "Objects Destroyed", 0, "SA5E"},
    {69, "Terrain Destroyed", 0, "SA5E"},
    {70, "Necrospores Created", 0, "C"},
    {71, "Pods Hatched", 0, "C"},
    {72, "Shells Hatched", 0, "C"},
    {73, "Buldges Hatched", 0, "C"},
};
// The letter at index m stands for game mode m, so the order here must follow the mode numbers;
// the extra element holds the terminating zero.
constexpr char kModeLetters[kGameModeCount + 1] = "SA5EC";
// In the order of the id blocks that start at SCORE_DYNAMIC_VSURVIVED, one block to a group.
constexpr const char* kDynamicGroupNames[kDynamicScoreGroups] = {"DYNAMIC_VSURVIVED_", "DYNAMIC_SURVIVED_",
                                                                 "DYNAMIC_DEATH_", "DYNAMIC_KILLED_"};

/// Most texts one saved score, or entries one saved statistics list, may hold.
constexpr uint32_t kMaxSavedScoreList = kMaxSavedCount;

// Values outside the 32-bit range become its nearest end, so a plain cast never cuts off high
// bits.
int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// Counts stop at the ends of their range instead of wrapping round.
void addClamped(int32_t& total, int32_t add) {
    // The sum is formed in 64 bits, since a signed 32-bit overflow would be undefined: 2147483647
    // plus 1 becomes 2147483648 and is clamped back to 2147483647.
    total = clampToInt32(int64_t{total} + add);
}

const std::vector<std::string> kNoTexts;
const std::vector<std::unique_ptr<StatEntry>> kNoStats;

}  // namespace

// Only the dynamic scores get a name here. The other entries stay empty, which tells
// resetScoreNames to leave those scores alone.
const std::array<std::string, kScoreCount> scoreDefaultNames = [] {
    std::array<std::string, kScoreCount> names;
    // Group 1 with k = 0 yields "DYNAMIC_SURVIVED_0", placed one whole group after
    // SCORE_DYNAMIC_VSURVIVED.
    for (int g = 0; g < kDynamicScoreGroups; ++g)
        for (int k = 0; k < kDynamicScoresPerGroup; ++k)
            names[static_cast<size_t>(SCORE_DYNAMIC_VSURVIVED + g * kDynamicScoresPerGroup + k)] =
                kDynamicGroupNames[g] + intToString(k);
    return names;
}();

// Scores that count distinct texts instead of events; addScore refuses them without a text.
const std::array<bool, kScoreCount> scoreNeedsText = [] {
    std::array<bool, kScoreCount> needs{};
    needs[SCORE_SPECIES_IDENTIFIED] = needs[SCORE_CORPSE_JIGS] = needs[SCORE_WEAPONS_USED] = true;
    return needs;
}();

// These tables must stay above the initialiser that calls resetScoreTables: objects in one file
// are constructed in order, and strings constructed after the filling would lose their contents.
std::array<std::string, kScoreCount> scoreNames;
std::array<int32_t, kScoreCount> scoreMultipliers;
std::array<std::array<uint8_t, kGameModeCount>, kScoreCount> scoreEnabled;
std::array<std::array<std::string, kDynamicScoresPerGroup>, kDynamicScoreGroups> scoreTraitTags;

// Restores the dynamic names only. After resetScoreTables those scores read "ERROR" until this
// runs.
void resetScoreNames() {
    for (int i = 0; i < kScoreCount; ++i)
        if (!scoreDefaultNames[static_cast<size_t>(i)].empty())
            scoreNames[static_cast<size_t>(i)] = scoreDefaultNames[static_cast<size_t>(i)];
}

// Defaults for every id come first, then the fixed rows overwrite their own; the other way round
// the defaults would wipe the rows.
void resetScoreTables() {
    scoreNames.fill("ERROR");
    scoreMultipliers.fill(0);
    for (auto& modes : scoreEnabled) {
        modes.fill(0);
        modes[GAME_CATACLYSM] = 1;
    }
    // A row sets all modes afresh, including the default Cataclysm flag, so score 66 with its
    // empty letters is counted in no mode.
    for (const FixedScore& s : kFixedScores) {
        const auto id = static_cast<size_t>(s.id);
        scoreNames[id] = s.name;
        scoreMultipliers[id] = s.points;
        for (int m = 0; m < kGameModeCount; ++m)
            scoreEnabled[id][static_cast<size_t>(m)] =
                std::string_view(s.modes).find(kModeLetters[m]) != std::string_view::npos;
    }
    for (auto& group : scoreTraitTags) group.fill("-");
}

namespace {
// The tables hold their start values before the entry point runs.
const bool kTablesBuilt = (resetScoreTables(), true);
}  // namespace

StatEntry::StatEntry(std::string n, int32_t v) : name(std::move(n)), value(v) {}

// A constructor cannot return failure, so the stream carries it and the caller has to test the
// stream before using the entry.
StatEntry::StatEntry(std::istream& in) {
    std::string readName;
    int32_t readCount, readValue;
    if (!readString(in, readName, kMaxStoredStringLength, "name") || !readLE32(in, readCount) ||
        !readLE32(in, readValue)) {
        failRead(in);
        return;
    }
    // Assigned only after all three reads succeeded, so a short entry never leaves a half-filled
    // one.
    name = std::move(readName);
    count = readCount;
    value = readValue;
}

// Name, count, value: the order the stream constructor reads them in.
void StatEntry::serialize(std::ostream& out) const {
    writeString(out, name);
    writeLE32(out, count);
    writeLE32(out, value);
}

Scorekeeper::Scorekeeper() {
    reset();
}

// The amount is added to the raw count, not weighted here: an amount of 2 for score 1 in a mode
// that counts it stores 2, and performance later makes 100 points of it.
void Scorekeeper::addScore(int id, int32_t points, const std::string& text) {
    if (id < 0 || id >= kScoreCount) {
        logError("Score id out of range: " + intToString(id), "Scorekeeper::addScore()");
        return;
    }
    if (gameMode < 0 || gameMode >= kGameModeCount) {
        logError("unrecognized GameMode: " + intToString(gameMode), "Scorekeeper::addScore()");
        return;
    }
    const auto i = static_cast<size_t>(id);
    // Comes before the text rules, so a mode that ignores the score neither logs a missing text
    // nor remembers one.
    if (!scoreEnabled[i][static_cast<size_t>(gameMode)]) return;
    if (scoreNeedsText[i]) {
        if (text.empty()) {
            logNotice("Associated string not provided for score (required)", "Scorekeeper::addScore()");
            return;
        }
        // A text already listed ends the call, so a second report of the same weapon leaves the
        // count as it was.
        std::vector<std::string>& texts = scoreTexts[i];
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) return;
        texts.push_back(text);
    }
    addClamped(scores[i], points);
}

// Entries are merged by exact name within a list, and new names go to the end, which keeps the
// order of first report. Reports of 10 and then 5 under one name give one entry worth 15. Unlike
// addScore, no game mode is consulted.
void Scorekeeper::addStat(int list, const std::string& name, int32_t value) {
    if (list < 0 || list >= kStatListCount) {
        logError("Statistics list out of range: " + intToString(list), "Scorekeeper::addStat()");
        return;
    }
    auto& entries = stats[static_cast<size_t>(list)];
    for (auto& e : entries) {
        if (e->name != name) continue;
        addClamped(e->count, 1);
        addClamped(e->value, value);
        return;
    }
    entries.push_back(std::make_unique<StatEntry>(name, value));
}

// Clears the tally but not the score tables; names, worths and modes change only through those
// tables' own resets or writers.
void Scorekeeper::reset() {
    scores.fill(0);
    for (auto& texts : scoreTexts) texts.clear();
    totalScore = kTotalScoreUnset;
    for (auto& list : stats) list.clear();
    recordWritten = false;
}

// Lists non-zero scores with ids below kTotalScoreEnd, then the first statistics list. A count
// worth nothing still gets its line, with 0 points.
std::vector<PerformanceLine> Scorekeeper::performance() const {
    std::vector<PerformanceLine> lines;
    for (size_t i = 0; i < kTotalScoreEnd; ++i)
        if (scores[i] != 0)
            lines.push_back({scoreNames[i], scores[i], int64_t{scores[i]} * scoreMultipliers[i]});
    // The entry's summed value already is its points, so no multiplier applies.
    for (const auto& e : stats[0]) lines.push_back({e->name, e->count, e->value});
    return lines;
}

// Sums in 64 bits and clamps once at the end, so large gains and losses cancel properly whatever
// their order. The result is returned, not stored in totalScore.
int32_t Scorekeeper::computeTotal() const {
    int64_t total = 0;
    for (const PerformanceLine& line : performance()) total += line.points;
    return clampToInt32(total);
}

// The number of scores leads the block so that the reader can refuse a save laid out for another
// number. The order of writes must match unserialize.
void Scorekeeper::serialize(std::ostream& out) const {
    writeLE32(out, static_cast<int32_t>(kScoreCount));
    for (int32_t count : scores) writeLE32(out, count);
    for (const auto& texts : scoreTexts) writeStringVector(out, texts);
    writeLE32(out, totalScore);
    for (const auto& list : stats) writeObjectVector(out, list);
}

// Everything is read into locals and moved into the members at the very end, so a refused save
// leaves the current tally untouched.
bool Scorekeeper::unserialize(std::istream& in) {
    // Whatever an earlier read noted is not this one's.
    takeSavedFault();
    auto refuse = [&](const std::string& what) {
        // A value a reader below refused is named after the scores' own words.
        const std::string why = takeSavedFault();
        const std::string text = why.empty() ? what : what + ": " + why;
        logError("Damaged saved scores: " + text, "Scorekeeper::unserialize()");
        return refuseSaved(in, text);
    };
    int32_t storedCount;
    if (!readLE32(in, storedCount)) return refuse("it ends early");
    // The counts that follow have no ids, only positions, so another number of scores would shift
    // every later field.
    if (storedCount != kScoreCount) return refuse("score count " + intToString(storedCount));
    std::array<int32_t, kScoreCount> readScores;
    for (int32_t& count : readScores)
        if (!readLE32(in, count)) return refuse("it ends early");
    std::array<std::vector<std::string>, kScoreCount> readTexts;
    for (int i = 0; i < kScoreCount; ++i) {
        uint32_t count;
        if (!readLE32(in, count)) return refuse("it ends early");
        // Checked before the loop, so a damaged count cannot drive it through a huge number of
        // reads.
        if (count > kMaxSavedScoreList)
            return refuse("score " + intToString(i) + " holds " + std::to_string(count) + " texts");
        for (uint32_t k = 0; k < count; ++k) {
            std::string text;
            if (!readString(in, text))
                return refuse("a text of score " + intToString(i) + " is cut short or too long");
            // A species' (race's) name, a weapon's (item's) name or "1".
            if (!savedTextAsWritten(in, "text " + std::to_string(k) + " of score " + intToString(i), text,
                                    DataTexts::RaceAndItemNames))
                return refuse(takeSavedFault());
            readTexts[static_cast<size_t>(i)].push_back(std::move(text));
        }
    }
    int32_t readTotal;
    if (!readLE32(in, readTotal)) return refuse("it ends early");
    std::array<std::vector<std::unique_ptr<StatEntry>>, kStatListCount> readStats;
    for (int l = 0; l < kStatListCount; ++l) {
        uint32_t count;
        if (!readLE32(in, count)) return refuse("it ends early");
        if (count > kMaxSavedScoreList)
            return refuse("statistics list " + intToString(l) + " holds " + std::to_string(count) +
                          " entries");
        for (uint32_t k = 0; k < count; ++k) {
            const std::string entryName = "statistic " + std::to_string(k) + " of list " + intToString(l);
            // A failed entry is reported with the reader's own reason if one was noted, otherwise
            // as cut short; either way it is dropped before its fields are looked at.
            auto entry = std::make_unique<StatEntry>(in);
            // What the entry's reader refused, in its own words; else the entry ends early.
            if (const std::string why = in.good() ? std::string() : takeSavedFault(); !why.empty())
                return refuse(entryName + ": " + why);
            if (!in.good()) return refuse("an entry of statistics list " + intToString(l) + " is cut short");
            // Counted from its first report on; the counts and sums saturate at the int range.
            if (entry->count < 1)
                return refuse("statistic " + printableText(entry->name) + " of list " + intToString(l) +
                              " counted " + intToString(entry->count) + " times, not at least 1");
            // The name an ability's SCORE effect gives.
            if (!savedTextAsWritten(in, "the name of " + entryName, entry->name, DataTexts::ScoreEffectNames))
                return refuse(takeSavedFault());
            readStats[static_cast<size_t>(l)].push_back(std::move(entry));
        }
    }
    // Nothing after this point can refuse. The recordWritten flag is not in the save, so it starts
    // cleared.
    scores = readScores;
    scoreTexts = std::move(readTexts);
    totalScore = readTotal;
    stats = std::move(readStats);
    recordWritten = false;
    return true;
}

// An unknown id reads as 0, the same as a score never counted.
int32_t Scorekeeper::getScore(int id) const {
    return id >= 0 && id < kScoreCount ? scores[static_cast<size_t>(id)] : 0;
}

// Refers to the live list, so a later addScore, reset or load changes what the caller sees.
const std::vector<std::string>& Scorekeeper::getScoreTexts(int id) const {
    return id >= 0 && id < kScoreCount ? scoreTexts[static_cast<size_t>(id)] : kNoTexts;
}

const std::vector<std::unique_ptr<StatEntry>>& Scorekeeper::getStats(int list) const {
    return list >= 0 && list < kStatListCount ? stats[static_cast<size_t>(list)] : kNoStats;
}
