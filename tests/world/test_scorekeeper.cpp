/*
 * Tests a mission's score store by driving it through its public calls and comparing its
 * serialized bytes. A shared helper fills a keeper so that scores, texts, total and statistics all
 * hold something; the tests then save it, load it back, or damage copies of the saved bytes and
 * load those. Loading also depends on state outside the keeper: the game mode, the score tables,
 * the log, and the names noted from the game data, which bound a stored text's length and control
 * bytes. A refused load is expected to leave the keeper unchanged and log one error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "support/world_fixture.h"
#include "toolkit/bytes.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

using ::testing::ElementsAre;

namespace {

class ScorekeeperTest : public WorldTest {
protected:
    // Returns the saved bytes, which double as a snapshot of the whole state: two keepers with
    // equal forms hold the same saved data, so one string comparison replaces checking the parts
    // one by one.
    static std::string form(const Scorekeeper& keeper) {
        std::ostringstream out;
        keeper.serialize(out);
        return out.str();
    }

    /// A keeper with something in every part of its saved form, its texts noted as the loaders of
    /// the races, the items and the SCORE effects that make them note theirs.
    static void fill(Scorekeeper& keeper) {
        // These names must be noted before a form is loaded, because the loader measures stored
        // texts against them. The longest here is "Rail Pistol", so a score's text may have at
        // most 11 bytes.
        for (const char* name : {"Spindle", "Grub", "Rail Pistol"})
            noteDataText(DataTexts::RaceAndItemNames, name);
        // Statistics are measured against a separate set of names, whose longest is "Crates
        // Opened" with 13 bytes.
        for (const char* name : {"Relics", "Doors Kicked", "Crates Opened"})
            noteDataText(DataTexts::ScoreEffectNames, name);
        // The mode has to be set before the scores are added, since addScore() drops a score that
        // the current mode does not count.
        gameMode = GAME_EXODUS;
        keeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, "Spindle");
        keeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, "Grub");
        keeper.addScore(SCORE_ALIENS_NEUTRALIZED, 4, "");
        // A negative count makes sure the sign survives being stored as four bytes.
        keeper.addScore(SCORE_CIVILIANS_SAVED, -2, "");
        keeper.addScore(SCORE_WEAPONS_USED, 1, "Rail Pistol");
        // An arbitrary stored figure that is unrelated to the scores above, so a loader that
        // recomputed the total instead of reading it would be noticed.
        keeper.setTotalScore(1234);
        keeper.addStat(0, "Relics", 40);
        // List 1 stays empty, and "Doors Kicked" is reported on both sides of "Crates Opened".
        // List 2 therefore ends with two entries, in the order of their first report, with "Doors
        // Kicked" at count 2 and value 2.
        keeper.addStat(2, "Doors Kicked", 1);
        keeper.addStat(2, "Crates Opened", 3);
        keeper.addStat(2, "Doors Kicked", 1);
    }
};

TEST_F(ScorekeeperTest, EdgeCases) {
    // The rows capture this one keeper by reference, so whatever a row leaves in it would reach
    // the next row if the loop below did not reset it.
    Scorekeeper keeper;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a reset leaves the total unset and every count 0",
         [&] {
             fill(keeper);
             keeper.reset();
             EXPECT_EQ(keeper.getTotalScore(), -999999);
             for (int id = 0; id < kScoreCount; ++id) {
                 EXPECT_EQ(keeper.getScore(id), 0);
                 EXPECT_TRUE(keeper.getScoreTexts(id).empty());
             }
             for (int list = 0; list < kStatListCount; ++list) EXPECT_TRUE(keeper.getStats(list).empty());
         }},
        {"a text counts once, and no text nothing",
         [&] {
             keeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, "Spindle");
             // The repeated text adds nothing, so the count stays at 1, and the call with an empty
             // text is refused with a notice. The match against exactly one notice also shows that
             // the repeat is dropped silently.
             keeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, "Spindle");
             EXPECT_EQ(keeper.getScore(SCORE_SPECIES_IDENTIFIED), 1);
             keeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, "");
             EXPECT_EQ(keeper.getScore(SCORE_SPECIES_IDENTIFIED), 1);
             EXPECT_THAT(keeper.getScoreTexts(SCORE_SPECIES_IDENTIFIED), ElementsAre("Spindle"));
             EXPECT_THAT(entriesAt(LOG_NOTICE),
                         ElementsAre("Associated string not provided for score (required) | "
                                     "Scorekeeper::addScore()"));
         }},
        {"the mode decides what counts",
         [&] {
             gameMode = GAME_SANDBOX;
             keeper.addScore(SCORE_SOLDIERS_SURVIVED, 1, "");
             keeper.addScore(SCORE_SOLDIERS_KIA, 1, "");
             EXPECT_EQ(keeper.getScore(SCORE_SOLDIERS_SURVIVED), 0);
             EXPECT_EQ(keeper.getScore(SCORE_SOLDIERS_KIA), 1);
             // A Cataclysm set-up clears its column; the scenario switches scores on one by one.
             gameMode = GAME_CATACLYSM;
             // This edits the global table itself, not a copy. The change does not reach later
             // rows because the fixture is set up anew before each of them.
             for (auto& modes : scoreEnabled) modes[GAME_CATACLYSM] = 0;
             scoreEnabled[SCORE_DYNAMIC_DEATH + 2][GAME_CATACLYSM] = 1;
             keeper.addScore(SCORE_SOLDIERS_SURVIVED, 1, "");
             keeper.addScore(SCORE_DYNAMIC_DEATH + 2, 3, "");
             EXPECT_EQ(keeper.getScore(SCORE_SOLDIERS_SURVIVED), 0);
             EXPECT_EQ(keeper.getScore(SCORE_DYNAMIC_DEATH + 2), 3);
             EXPECT_EQ(keeper.getScore(SCORE_TURNS_PASSED), 0);
         }},
        {"the total counts scores 0-52 and statistics list 0 only",
         [&] {
             for (int i = 0; i < 3; ++i) keeper.addScore(SCORE_ALIENS_NEUTRALIZED, 1, "");
             for (int i = 0; i < 2; ++i) keeper.addScore(SCORE_SOLDIERS_KIA, 1, "");
             keeper.addScore(SCORE_SHOTS_FIRED, 7, "");
             EXPECT_EQ(keeper.computeTotal(), 50);
             keeper.addStat(1, "Elsewhere", 100);
             // The 100 in list 1 must leave no trace, while the 12 in list 0 is added as it
             // stands: 50 + 12 = 62.
             keeper.addStat(0, "Bonus", 12);
             EXPECT_EQ(keeper.computeTotal(), 62);
         }},
        {"a statistic reported twice sums up, in first-report order",
         [&] {
             keeper.addStat(1, "Potions", 4);
             // Placed between the two "Potions" reports to show that a repeat updates its existing
             // entry and does not move it to the end. There the count is the number of reports, 2,
             // and the value is their sum, 4 + 5 = 9.
             keeper.addStat(1, "Scrolls", 1);
             keeper.addStat(1, "Potions", 5);
             const auto& stats = keeper.getStats(1);
             ASSERT_EQ(stats.size(), 2u);
             EXPECT_EQ(stats[0]->name, "Potions");
             EXPECT_EQ(stats[0]->count, 2);
             EXPECT_EQ(stats[0]->value, 9);
             EXPECT_EQ(stats[1]->name, "Scrolls");
         }},
        {"a score or list out of range is refused with an ERROR",
         [&] {
             // The values just outside each range are tried: score ids run from 0 to 73 and lists
             // from 0 to 2.
             keeper.addScore(-1, 1, "x");
             keeper.addScore(kScoreCount, 1, "x");
             keeper.addStat(-1, "x", 1);
             keeper.addStat(kStatListCount, "x", 1);
             EXPECT_THAT(entriesAt(LOG_ERROR),
                         ElementsAre("Score id out of range: -1 | Scorekeeper::addScore()",
                                     "Score id out of range: 74 | Scorekeeper::addScore()",
                                     "Statistics list out of range: -1 | Scorekeeper::addStat()",
                                     "Statistics list out of range: 3 | Scorekeeper::addStat()"));
             // A newly built keeper serves as the reference, so this also relies on reset() giving
             // the same saved form as construction.
             Scorekeeper untouched;
             EXPECT_EQ(form(keeper), form(untouched));
         }},
        {"a set-up puts back the default names only",
         [&] {
             // Has to be read before resetScoreNames() runs: it shows the entry starts out as
             // "ERROR" and gets its numbered default from that call.
             EXPECT_EQ(scoreNames[SCORE_DYNAMIC_KILLED + 9], "ERROR");
             scoreNames[SCORE_DYNAMIC_VSURVIVED] = "Relics Kept";
             scoreNames[SCORE_SOLDIERS_KIA] = "Fallen";
             resetScoreNames();
             EXPECT_EQ(scoreNames[SCORE_DYNAMIC_VSURVIVED], "DYNAMIC_VSURVIVED_0");
             EXPECT_EQ(scoreNames[SCORE_DYNAMIC_KILLED + 9], "DYNAMIC_KILLED_9");
             EXPECT_EQ(scoreNames[SCORE_SOLDIERS_KIA], "Fallen");
         }},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        // Every row on a fresh log, settings and tables.
        WorldTest::TearDown();
        // The framework has already set the fixture up once before the test body, and tears it
        // down once after it. Tearing down first and setting up second keeps those calls paired
        // for every row.
        WorldTest::SetUp();
        keeper.reset();
        check();
    }
}

TEST_F(ScorekeeperTest, SaveLoadSaveIsIdentical) {
    Scorekeeper keeper;
    fill(keeper);
    const std::string saved = form(keeper);

    Scorekeeper loaded;
    // Loading must replace what the keeper held, not add to it, so this entry in a list that the
    // saved form leaves empty has to be gone afterwards.
    loaded.addStat(1, "Left Over", 1);
    std::istringstream in(saved);
    ASSERT_TRUE(loaded.unserialize(in));
    // The loader must stop exactly at the end of its own data; bytes left over here would mean
    // that reader and writer disagree on the layout.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(form(loaded), saved);
    EXPECT_THAT(loaded.getScoreTexts(SCORE_SPECIES_IDENTIFIED), ElementsAre("Spindle", "Grub"));
    EXPECT_EQ(loaded.getScore(SCORE_CIVILIANS_SAVED), -2);
    EXPECT_EQ(loaded.getTotalScore(), 1234);
    EXPECT_TRUE(loaded.getStats(1).empty());
    const auto& general = loaded.getStats(2);
    ASSERT_EQ(general.size(), 2u);
    EXPECT_EQ(general[0]->name, "Doors Kicked");
    EXPECT_EQ(general[0]->count, 2);
    EXPECT_EQ(general[1]->name, "Crates Opened");
}

// The reader took the stored count of scores as it came and read that many counts into its 74
// places; every other count and length was trusted too.
TEST_F(ScorekeeperTest, TruncatedOrMiscountedFormIsRefusedWholly) {
    Scorekeeper source;
    fill(source);
    const std::string saved = form(source);
    // The form opens with a four-byte count of scores followed by a four-byte number for each of
    // them, so with 74 scores the texts start at 4 + 4 * 74 = 300.
    const size_t textsStart = 4 + 4 * kScoreCount;
    size_t statsStart = textsStart;
    for (int id = 0; id < kScoreCount; ++id) {
        // Each score has a four-byte count of texts, present even when it is 0, and each text has
        // a four-byte length before its bytes. "Spindle" thus takes 4 + 7 = 11 bytes.
        statsStart += 4;
        for (const std::string& text : source.getScoreTexts(id)) statsStart += 4 + text.size();
    }
    statsStart += 4;  // the total

    // Overwrites four bytes in a copy, lowest byte first, and leaves the size of the form alone.
    // For example, 5000 is 0x1388 and is written as 88 13 00 00.
    auto withLE32 = [&](size_t at, uint32_t value) {
        std::string damaged = saved;
        for (int b = 0; b < 4; ++b) damaged[at + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
        return damaged;
    };
    // The offsets rely on what fill() stored: score 0 has texts, so textsStart + 4 is the length
    // of "Spindle", and list 0 holds one statistic, so a count of 2 claims one too many.
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"73 scores", withLE32(0, 73)},
        {"75 scores", withLE32(0, 75)},
        {"a negative count of scores", withLE32(0, 0xFFFFFFFF)},
        {"a count of texts past the bound", withLE32(textsStart, 0x7FFFFFFF)},
        {"a text longer than the form", withLE32(textsStart + 4, 5000)},
        {"a text length past the bound", withLE32(textsStart + 4, 0xFFFFFFF0)},
        {"statistics past the bound", withLE32(statsStart, 0xFFFFFFFF)},
        {"one statistic more than stored", withLE32(statsStart, 2)},
    };
    // Tries every proper prefix, from the empty form to one byte short of the whole, so the data
    // ends once inside or before every field.
    for (size_t length = 0; length < saved.size(); ++length)
        damaged.emplace_back("cut at " + std::to_string(length), saved.substr(0, length));

    Scorekeeper keeper;
    // Gives the keeper contents that differ from the saved form, so a partial load would show. It
    // is deliberately not rebuilt between the damaged forms, as each refusal must leave it as it
    // was.
    keeper.addScore(SCORE_SHOTS_HIT, 3, "");
    keeper.addStat(0, "Kept", 2);
    const std::string before = form(keeper);
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        // The log is not cleared between rows, so the number of errors is taken beforehand and
        // must grow by exactly one, whatever the kind of damage.
        const size_t errors = entriesAt(LOG_ERROR).size();
        std::istringstream in(bytes);
        EXPECT_FALSE(keeper.unserialize(in));
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(form(keeper), before);
        EXPECT_EQ(entriesAt(LOG_ERROR).size(), errors + 1);
    }
    EXPECT_EQ(entriesAt(LOG_ERROR).front(),
              "Damaged saved scores: score count 73 | Scorekeeper::unserialize()");
}

// A statistic's name past the text bound was refused as "cut short"; a score's text or a
// statistic's name longer than the data make (up to 16 MiB) or holding a control byte loaded, and went raw
// onto the results page and into the mission's record. Each refusal names what is wrong with the text; a
// control byte the data's own names hold loads. A statistic's refusal is its reader's own words: any fault it
// noted was called the name's length.
TEST_F(ScorekeeperTest, ATextPastItsBoundOrHoldingAControlByteIsRefusedForWhatItIs) {
    Scorekeeper source;
    fill(source);
    const std::string saved = form(source);
    const auto textAt = [&saved](const std::string& text) {
        const size_t at = saved.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return at;
    };
    // Changes the length stored in the four bytes just before the text and keeps the text itself.
    // The form is far shorter than the claimed length, so the expected message shows that the
    // bound is checked before the data is found to run out.
    const auto withLength = [&](const std::string& text, uint32_t length) {
        std::string bytes = saved;
        for (int b = 0; b < 4; ++b)
            bytes[textAt(text) - 4 + b] = static_cast<char>((length >> (8 * b)) & 0xFF);
        return bytes;
    };
    // Replaces the third byte and keeps the length, so the byte is the only fault: "Grub" becomes
    // "Gr", the escape, "b". This is why the messages speak of byte 2.
    const auto withByte = [&](const std::string& text, char byte) {
        std::string bytes = saved;
        bytes[textAt(text) + 2] = byte;
        return bytes;
    };
    // Builds a form that is well made in itself but holds an extra entry whose name was not noted.
    // Saving does not check names against the data; loading does.
    const auto withMore = [](const std::function<void(Scorekeeper&)>& more) {
        Scorekeeper keeper;
        fill(keeper);
        more(keeper);
        return form(keeper);
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string refused;
    } rows[] = {
        {"a statistic's name past the bound", withLength("Relics", kMaxStoredStringLength + 1),
         "statistic 0 of list 0: name of 16777217 bytes, at most 16777216"},
        {"a score's text past the bound", withLength("Spindle", kMaxStoredStringLength + 1),
         "a text of score 0 is cut short or too long: a text of 16777217 bytes, at most 16777216"},
        {"a statistic's name with a line break", withByte("Crates Opened", '\n'),
         "the name of statistic 1 of list 2 holding the control byte 0x0A at byte 2, which the game never "
         "writes"},
        {"a score's text with an escape", withByte("Grub", '\x1B'),
         "text 1 of score 0 holding the control byte 0x1B at byte 2, which the game never writes"},
        // Longer than any text that makes it: the longest SCORE effect's name, race's or item's name.
        {"a statistic's name past the data's",
         withMore([](Scorekeeper& k) { k.addStat(2, "Crates Opened!", 1); }),
         "the name of statistic 2 of list 2 is too long: a text of 14 bytes, at most 13"},
        {"a score's text past the data's",
         withMore([](Scorekeeper& k) { k.addScore(SCORE_SPECIES_IDENTIFIED, 1, "Spindle Grub"); }),
         "text 2 of score 0 is too long: a text of 12 bytes, at most 11"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scorekeeper keeper;
        std::istringstream in(row.bytes);
        EXPECT_FALSE(keeper.unserialize(in));
        ASSERT_FALSE(entriesAt(LOG_ERROR).empty());
        // Errors pile up over the rows, so the latest entry is the one that belongs to this row.
        EXPECT_EQ(entriesAt(LOG_ERROR).back(),
                  "Damaged saved scores: " + row.refused + " | Scorekeeper::unserialize()");
    }
    // A byte is judged against the texts that make the text: a SCORE effect's name holding the
    // escape leaves a score's text holding it refused, and a species' name the statistic's name.
    noteDataText(DataTexts::ScoreEffectNames, "Tally\x1B");
    // Must come after the loop above: this name has 13 bytes, so "Spindle Grub" with its 12 would
    // no longer be longer than the longest race or item name.
    noteDataText(DataTexts::RaceAndItemNames, "Crates\nOpened");
    // Picks the two control byte rows by position, so reordering the table above means changing
    // these indexes, here and in the last loop.
    for (const auto& row : {rows[2], rows[3]}) {
        SCOPED_TRACE(row.name);
        Scorekeeper keeper;
        std::istringstream in(row.bytes);
        EXPECT_FALSE(keeper.unserialize(in));
        EXPECT_EQ(entriesAt(LOG_ERROR).back(),
                  "Damaged saved scores: " + row.refused + " | Scorekeeper::unserialize()");
    }
    // The abilities' statistics and a species' name hold the bytes, as their loaders note them: the
    // same texts load.
    noteDataText(DataTexts::ScoreEffectNames, "Doors\nKicked");
    // The literal is split because a hex escape takes in all hex digits that follow it, and "b" is
    // one; unsplit, it would be read as part of the escape.
    noteDataText(DataTexts::RaceAndItemNames,
                 "Gr\x1B"
                 "b");
    for (const std::string& bytes : {rows[2].bytes, rows[3].bytes}) {
        Scorekeeper keeper;
        std::istringstream in(bytes);
        EXPECT_TRUE(keeper.unserialize(in));
        // Saving again must give the same bytes, so an accepted control byte is kept as it is and
        // not stripped or replaced.
        EXPECT_EQ(form(keeper), bytes);
    }
}

}  // namespace
