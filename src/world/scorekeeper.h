#pragma once
// The mission's score: counts of what happened (species identified, aliens neutralised,
// soldiers lost, shots fired, terrain destroyed, the Cataclysm scenario's own counts) and the
// free-form statistics the special abilities report. World events add to it through
// Scorekeeper::addScore; the game mode decides through a table which counts are taken at all.
// One keeper lives for the whole run; the end of a game resets it and the save game stores it
// after the battle.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "world/settings.h"

/// A score is named by its number.
enum ScoreId {
    SCORE_SPECIES_IDENTIFIED = 0,
    SCORE_ALIENS_NEUTRALIZED = 1,
    SCORE_SPECIMENS_RECOVERED = 2,
    SCORE_ARTIFACTS_RECOVERED = 3,
    SCORE_CORPSE_JIGS = 4,
    SCORE_SOLDIERS_MIA = 5,
    SCORE_SOLDIERS_KIA = 6,
    SCORE_SOLDIERS_SURVIVED = 7,
    SCORE_CIVILIANS_SAVED = 8,
    SCORE_CIVILIANS_ABANDONED = 9,
    SCORE_CIV_KILLED_BY_ALIENS = 10,
    SCORE_CIV_KILLED_BY_VANGUARD = 11,
    SCORE_NECROSPORES_KILLED = 12,
    /// The four groups of ten the Cataclysm scenario defines (names and trait tags).
    SCORE_DYNAMIC_VSURVIVED = 13,
    SCORE_DYNAMIC_SURVIVED = 23,
    SCORE_DYNAMIC_DEATH = 33,
    SCORE_DYNAMIC_KILLED = 43,
    SCORE_SHOTS_FIRED = 53,
    SCORE_SHOTS_HIT = 54,
    SCORE_WEAPONS_USED = 55,
    SCORE_DAMAGE_INFLICTED = 56,
    SCORE_WOUNDS_SUSTAINED = 57,
    SCORE_BLOODLOSS_DAMAGE = 58,
    SCORE_SYRINGES_TESTED = 59,
    SCORE_CARDS_DRAWN = 60,
    SCORE_POTIONS_QUAFFED = 61,
    SCORE_SCROLLS_READ = 62,
    SCORE_DJINNS_SUMMONED = 63,
    SCORE_AUTOMATONS_ACTIVATED = 64,
    SCORE_PANDORAS_GATE_COUNT = 65,
    SCORE_TURNS_PASSED = 66,
    SCORE_FIRES_STARTED = 67,
    SCORE_OBJECTS_DESTROYED = 68,
    SCORE_TERRAIN_DESTROYED = 69,
    SCORE_NECROSPORES_CREATED = 70,
    SCORE_PODS_HATCHED = 71,
    SCORE_SHELLS_HATCHED = 72,
    SCORE_BULDGES_HATCHED = 73,
};
inline constexpr int kScoreCount = 74;
/// Scores below this one count towards the total.
inline constexpr int kTotalScoreEnd = 53;
inline constexpr int kDynamicScoreGroups = 4;
inline constexpr int kDynamicScoresPerGroup = 10;
inline constexpr int kStatListCount = 3;
/// totalScore before the mission record computed it (a total may come to this too: whether the
/// record was written is the keeper's own flag).
inline constexpr int32_t kTotalScoreUnset = -999999;

// The score tables, indexed by ScoreId. The battle set-up, the scenario reader, the mission
// record and the results window read and change them; they are not saved.

/// Display names.
extern std::array<std::string, kScoreCount> scoreNames;
/// What every set-up puts back before the scenario renames; empty: the name stays.
extern const std::array<std::string, kScoreCount> scoreDefaultNames;
/// Points per count.
extern std::array<int32_t, kScoreCount> scoreMultipliers;
/// 1 where the score is counted in a GameMode.
extern std::array<std::array<uint8_t, kGameModeCount>, kScoreCount> scoreEnabled;
/// Scores that count each distinct text once (and nothing without one).
extern const std::array<bool, kScoreCount> scoreNeedsText;
/// The trait tag of each scenario-defined score, by group (13, 23, 33, 43) and place; "-" none.
extern std::array<std::array<std::string, kDynamicScoresPerGroup>, kDynamicScoreGroups> scoreTraitTags;

/// Every score whose default name is not empty gets it back (the battle set-up).
void resetScoreNames();
/// Every table back to its value at program start.
void resetScoreTables();

/// A statistic by name: how often it was reported and the sum of the reported values.
struct StatEntry {
    StatEntry(std::string name, int32_t value);
    /// The saved form; a short or damaged one fails the stream.
    explicit StatEntry(std::istream& in);
    void serialize(std::ostream& out) const;

    std::string name;
    int32_t count = 1;
    int32_t value = 0;
};

/// A line of the mission's performance: a score that counts towards the total, or a statistic
/// of list 0, with how often it was counted and the points it adds.
struct PerformanceLine {
    std::string name;
    int32_t count = 0;
    int64_t points = 0;  ///< 64 bits: a large count times its points passes 32
};

class Scorekeeper {
public:
    Scorekeeper();

    /// Adds points to a score switched on for the current mode; a score that needs a text
    /// counts each distinct text once.
    void addScore(int id, int32_t points, const std::string& text);
    /// Counts a report of a named statistic in list 0 (counts towards the total), 1 (the
    /// organisation's statistics) or 2 (general statistics).
    void addStat(int list, const std::string& name, int32_t value);
    /// Every count 0, every text and statistic gone, the total unset, no record written.
    void reset();

    /// What the total is made of, as the results page and the mission record list it: each
    /// score that counts towards the total and was counted (count times its points), then each
    /// statistic of list 0 (its value).
    std::vector<PerformanceLine> performance() const;
    /// The sum of the performance's points, held to 32 bits.
    int32_t computeTotal() const;

    void serialize(std::ostream& out) const;
    /// Replaces everything with the saved form, and the mission's record is still to be written:
    /// a save holds a battle in progress. A short or damaged form (a count of scores other than
    /// 74, a count or length past its bound) is refused with an ERROR: the keeper is left as it
    /// was and the stream failed.
    bool unserialize(std::istream& in);

    int32_t getScore(int id) const;
    const std::vector<std::string>& getScoreTexts(int id) const;
    int32_t getTotalScore() const { return totalScore; }
    void setTotalScore(int32_t total) { totalScore = total; }
    /// Whether the results page has had this mission's record written (or tried to): it writes
    /// it once however many frames it shows. Not saved.
    bool isRecordWritten() const { return recordWritten; }
    void setRecordWritten() { recordWritten = true; }
    const std::vector<std::unique_ptr<StatEntry>>& getStats(int list) const;

private:
    std::array<int32_t, kScoreCount> scores{};
    std::array<std::vector<std::string>, kScoreCount> scoreTexts;
    int32_t totalScore = kTotalScoreUnset;
    std::array<std::vector<std::unique_ptr<StatEntry>>, kStatListCount> stats;
    bool recordWritten = false;
};

extern Scorekeeper scorekeeper;
