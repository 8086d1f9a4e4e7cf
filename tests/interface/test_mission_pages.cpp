// The mission brief and the mission results as golden texts: the brief of each mode (a mod
// line, a manual seed line), the results of victory and defeat with and without the scenario's
// texts, the sandbox's outcome only, the record written once and its line left out when none
// was written; Return on the brief and F10 on the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "battlescape/scenario_texts.h"
#include "data/data_loaders.h"
#include "engine/root.h"
#include "interface/command_ids.h"
#include "interface/mission_brief.h"
#include "interface/mission_record.h"
#include "interface/mission_results.h"
#include "interface/window_services.h"
#include "support/scratch_files.h"
#include "support/screen_harness.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

namespace {

using Rows = std::map<int, std::string>;

/// The console's rows that hold anything, right-trimmed, by row number.
Rows rowsOf(const XConsole& console) {
    // Rows that are blank after trimming get no key, so comparing two maps also proves that the
    // page printed nothing on other rows. The walk counts on the console text ending its rows with
    // a newline.
    Rows rows;
    const std::string text = consoleText(console);
    size_t start = 0;
    for (int y = 0; start < text.size(); ++y) {
        const size_t end = text.find('\n', start);
        std::string row = text.substr(start, end - start);
        // For a row of blanks find_last_not_of() gives npos; adding 1 wraps to 0 and the whole row
        // is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) rows[y] = row;
        start = end + 1;
    }
    return rows;
}

// Counts the requests to show the map instead of drawing it, so a test can tell that a page handed
// over exactly once.
class MapRecorder : public MapViewService {
public:
    void showMapAndHud() override { ++shown; }
    int shown = 0;
};

class MissionPagesTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setMapViewService(&map);
        inlineColors.assign(10, black);
    }
    // The tests set globals that outlive the fixture, so they are put back here before the base
    // class closes the screen. Deleting a null battleScape is harmless for tests that made no
    // battle. The record writer is dropped because it can hold references to the fixture or to a
    // test's locals.
    void TearDown() override {
        delete battleScape;
        battleScape = nullptr;
        for (std::string* s : {&scenarioModder, &scenarioModName, &scenarioVersion, &scenarioBrief,
                               &scenarioSuccessText, &scenarioFailureText})
            s->clear();
        dataFolder = "data";
        missionRecordWriter = nullptr;
        scorekeeper.reset();
        resetScoreTables();
        resetSettings();
        inlineColors.clear();
        ScreenTest::TearDown();
    }
    /// A battle whose seed came from the seed file or was drawn.
    void battleWithSeed(int seed, bool manual) {
        battleScape = new BattleScape();
        battleScape->mapSeed = seed;
        battleScape->seedManual = manual;
    }
    // Builds a fresh brief, runs one frame so that it prints, and copies its rows before the page
    // is removed. Mode, scenario texts and seed must therefore be set before the call.
    Rows briefRows() {
        auto* brief = new CMissionBrief(&root());
        step();
        Rows rows = rowsOf(*brief);
        root().removeChild(brief);
        return rows;
    }

    MapRecorder map;
};

/// A row's text starting at a column.
std::string at(int column, const std::string& text) {
    // Columns count from 0: at(63, text) puts 63 blanks first, so the text begins in column 63.
    return std::string(static_cast<size_t>(column), ' ') + text;
}

// Rows expected on the briefs whatever the mode. As whole maps are compared, a page that lost one
// of them fails.
const Rows kBriefTop = {
    {2, at(63, "Quarrow: The VANGUARD RL by Morvell")},
    {4, at(73, "Powered by Kiln")},
    {58,
     at(35, "This is an early alpha demo. See the README file for info. Press F1 or ? for in-game help.")},
};

// Works on a copy of the first map, so kBriefTop stays unchanged. insert() does not replace an
// existing key: if both maps held a row, the one from the first would win.
Rows with(Rows rows, const Rows& more) {
    rows.insert(more.begin(), more.end());
    return rows;
}

TEST_F(MissionPagesTest, BriefOfEachMode) {
    // The seed was drawn, so the brief must not mention it: a line on row 9 would break the
    // comparisons below.
    battleWithSeed(77, false);
    // Titles are centred on column 80: "SANDBOX MODE" has 12 characters and starts at 80 - 6 = 74.
    // The prompt follows one empty row after the text, here on row 30 after row 28.
    gameMode = GAME_SANDBOX;
    // The brief promised "unlimited ammo", which only -cheat gives: clips run down in the sandbox.
    EXPECT_EQ(
        briefRows(),
        with(kBriefTop, {
                            {25, at(74, "SANDBOX MODE")},
                            {27, at(50, "You have lots of weapons, plenty of ammo, and plenty of time.")},
                            {28, at(52, "If you kill the lone alien in the UFO, the game will end.")},
                            {30, at(68, "(Press Enter to Continue)")},
                        }));
    gameMode = GAME_ARRP;
    // The text is one row longer than the sandbox's, so the prompt moves from row 30 to row 31.
    EXPECT_EQ(briefRows(),
              with(kBriefTop, {
                                  {25, at(73, "ARRP 2011 MODE")},
                                  {27, at(52, "Eight VANGUARD soldiers have just landed at a UFO site to")},
                                  {28, at(55, "investigate an unusual spatial disturbance near an")},
                                  {29, at(61, "experimental weapons storage bunker...")},
                                  {31, at(68, "(Press Enter to Continue)")},
                              }));
}

TEST_F(MissionPagesTest, BriefPrintsPageText) {
    // Printed here with the goldens of the modes the missions bring: the texts as the page
    // prints them, whatever their wrapping.
    const struct {
        int mode;
        const char* first;
    } modes[] = {{GAME_AREA51, "AREA 51"}, {GAME_EXODUS, "EXODUS"}};
    for (const auto& m : modes) {
        gameMode = m.mode;
        const Rows rows = briefRows();
        // Stops the test here if the title row is missing, because at(25) would throw on the next
        // line.
        ASSERT_TRUE(rows.count(25)) << m.first;
        // Drops the padding before comparing, so this test does not depend on the column of the
        // title.
        EXPECT_EQ(rows.at(25).substr(rows.at(25).find_first_not_of(' ')), m.first);
    }
}

TEST_F(MissionPagesTest, BriefOfTheLongerModesWrapsAroundColumnEighty) {
    // A centred box 60 wide around column 80 holds columns 50 to 110: a line of 61 fits.
    gameMode = GAME_AREA51;
    EXPECT_EQ(
        briefRows(),
        with(kBriefTop, {
                            {25, at(77, "AREA 51")},
                            {27, at(52, "Alert! A VANGUARD squad returning from a mission has been")},
                            {28, at(52, "rerouted to provide defensive support at a secret Area 51")},
                            {29, at(50, "base. The facility has come under attack from an alien force")},
                            {30, at(55, "of unknown size, possibly due to ongoing sensitive")},
                            {31, at(51, "experiments aimed at reverse engineering alien technology.")},
                            {33, at(68, "(Press Enter to Continue)")},
                        }));
    // The first line has 61 characters: 80 - 61 / 2 is 50 in whole numbers, so it fills columns 50
    // to 110, the full width of the box.
    gameMode = GAME_EXODUS;
    EXPECT_EQ(
        briefRows(),
        with(kBriefTop, {
                            {25, at(77, "EXODUS")},
                            {27, at(50, "It was over so fast. An unknown number of aliens descended on")},
                            {28, at(53, "the city, terrorized its inhabitants, then mysteriously")},
                            {29, at(51, "disappeared. Your first priority is to assist the National")},
                            {30, at(50, "Guard in protecting and evacuating any survivors, and if you")},
                            {31, at(50, "see any aliens, make them pay. Be careful though, we have yet")},
                            {32, at(62, "to determine a motive for the attack.")},
                            {34, at(68, "(Press Enter to Continue)")},
                        }));
}

TEST_F(MissionPagesTest, BriefOfAModWithAManualSeed) {
    // The true flag marks the seed as given by hand, which is what brings in row 9.
    battleWithSeed(123456, true);
    gameMode = GAME_CATACLYSM;
    // A data folder other than "data" is what brings in the mod line on row 8, made of modder,
    // name and version. The title on row 25 is the mod's name.
    dataFolder = "data-night";
    scenarioModder = "Ivo";
    scenarioModName = "Night Shift";
    scenarioVersion = "2";
    scenarioBrief = "Hold the depot until dawn.";
    // Kept for the second half, which checks that the scenario's text stays on the same row when
    // the title is gone.
    const Rows rows = briefRows();
    EXPECT_EQ(
        rows,
        with(kBriefTop, {
                            {8, at(58, "You are playing a mod by Ivo (Night Shift v2)")},
                            {9, at(47, "This map/mission has been generated with a non-random seed: 123456")},
                            {25, at(75, "Night Shift")},
                            {27, at(67, "Hold the depot until dawn.")},
                            {29, at(68, "(Press Enter to Continue)")},
                        }));

    // A scenario that names no mod: the briefing starts with two empty lines; no mod line
    // without a mod folder, no seed line for a drawn seed.
    battleScape->seedManual = false;
    dataFolder = "data";
    scenarioModName.clear();
    const Rows plain = briefRows();
    // count() gives 0 or 1, so this fails as soon as one of the three rows is present.
    EXPECT_FALSE(plain.count(8) || plain.count(9) || plain.count(25));
    EXPECT_EQ(plain.at(27), rows.at(27));
}

TEST_F(MissionPagesTest, ReturnHidesTheBriefForGood) {
    // Built directly and not through briefRows(), because the page must stay on the root while
    // commands are sent to it.
    auto* brief = new CMissionBrief(&root());
    // The result of command() tells whether somebody took the command. A brief on screen leaves
    // Quit to others and takes Continue.
    EXPECT_FALSE(command(CMD_GAME_QUIT));
    EXPECT_TRUE(command(CMD_CONTINUE));
    EXPECT_TRUE(brief->isHidden());
    EXPECT_EQ(map.shown, 1);
    // Once hidden, the brief no longer takes Continue, so the map is not asked for a second time.
    EXPECT_FALSE(command(CMD_CONTINUE));
    EXPECT_EQ(map.shown, 1);
    root().removeChild(brief);
}

// Adds a results page and a record writer that counts its calls. Tests set the mode and the scores
// first and then call shown(), as the record is written while the page is on screen.
class ResultsTest : public MissionPagesTest {
protected:
    void SetUp() override {
        MissionPagesTest::SetUp();
        results = new CMissionResults(&root());
        // The writer reads recordPath when it is called, not when it is installed, so a test can
        // still change the path after SetUp. An empty path means that no record was written.
        missionRecordWriter = [this](bool victory) {
            ++written;
            writtenVictory = victory;
            scorekeeper.setTotalScore(scorekeeper.computeTotal());
            return recordPath;
        };
    }
    // The page goes before the base class resets the globals that it reads.
    void TearDown() override {
        root().removeChild(results);
        MissionPagesTest::TearDown();
    }
    // Victory is set before the page is unhidden, so that the first frame already has the right
    // outcome. Ask for more frames to show that drawing again does not write again. A second call
    // reuses the same page.
    Rows shown(bool victory, int frames = 1) {
        results->setVictory(victory);
        results->setHidden(false);
        step(frames);
        return rowsOf(*results);
    }

    CMissionResults* results = nullptr;
    int written = 0;
    bool writtenVictory = false;
    std::string recordPath = "records/mission0001.htm";
};

TEST_F(ResultsTest, SandboxShowsOnlyItsOutcomeAndWritesNoRecord) {
    gameMode = GAME_SANDBOX;
    // The comparison covers the whole page, so score rows, statistics or a record line would fail
    // it.
    EXPECT_EQ(shown(true), (Rows{{15, at(67, "SANDBOX: Mission Complete!")},
                                 {17, at(66, "(F10 to restart / F4 to quit)")}}));
    EXPECT_EQ(written, 0);
}

TEST_F(ResultsTest, ScorePageWithTheRecordWrittenOnce) {
    gameMode = GAME_ARRP;
    // Three aliens at 25 points give the 75 of row 21; with the 40 for Bravery the total is 115.
    scoreMultipliers[SCORE_ALIENS_NEUTRALIZED] = 25;
    for (int i = 0; i < 3; ++i) scorekeeper.addScore(SCORE_ALIENS_NEUTRALIZED, 1, "");
    scorekeeper.addStat(0, "Bravery", 40);
    // The page stays up for 100 frames, yet the writer must be called once.
    const Rows rows = shown(false, 100);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(writtenVictory);
    EXPECT_EQ(results->getRecordPath(), recordPath);
    // Score lines and statistics are 31 columns wide, from 65 to 95, with the figures against the
    // right edge. The total ends there as well: "Total Score: 115" has 16 characters and starts in
    // column 80.
    EXPECT_EQ(rows, (Rows{
                        {15, at(65, "ARRP 2011 MODE: Mission Failed!")},
                        {17, at(66, "(F10 to restart / F4 to quit)")},
                        {20, at(65, "Performance")},
                        {21, at(65, "Aliens Neutralized (3)       75")},
                        {22, at(65, "Bravery (1)                  40")},
                        {23, at(80, "Total Score: 115")},
                        {25, at(65, "Stats, VANGUARD")},
                        {26, at(65, "Shots Fired                   0")},
                        {27, at(65, "Shots Hit                     0")},
                        {28, at(65, "Weapons Used                  0")},
                        {29, at(65, "Damage Inflicted              0")},
                        {30, at(65, "Wounds Sustained              0")},
                        {31, at(65, "Bloodloss Damage              0")},
                        {33, at(65, "Stats, General")},
                        {34, at(65, "Fires Started                 0")},
                        {35, at(65, "Objects Destroyed             0")},
                        {36, at(65, "Terrain Destroyed             0")},
                        {39, at(57, "Stats and log output to records/mission0001.htm")},
                        {56, at(30, resultsFutureLine)},
                        {58, at(55, resultsNewsLine)},
                    }));
}

// A score line's points were count * multiplier in 32 bits: past 2^31 the page showed a negative
// figure while the total (summed in 64 bits) was right.
TEST_F(ResultsTest, AScoreLineBeyondThirtyTwoBitsShowsItsPoints) {
    gameMode = GAME_ARRP;
    const std::string name = scoreNames[SCORE_ALIENS_NEUTRALIZED];
    scoreNames[SCORE_ALIENS_NEUTRALIZED] = "Kills";  // short: the wide figure stays clear of it
    scoreMultipliers[SCORE_ALIENS_NEUTRALIZED] = 100000;
    // 30000 times 100000 is 3000000000, above the 2147483647 that a signed 32-bit number can hold.
    scorekeeper.addScore(SCORE_ALIENS_NEUTRALIZED, 30000, "");
    const Rows rows = shown(false);
    // The name is put back before the first assertion, because a failing ASSERT leaves the test at
    // once.
    scoreNames[SCORE_ALIENS_NEUTRALIZED] = name;
    ASSERT_TRUE(rows.count(21));
    // 13 characters of label, 8 blanks and 10 digits make the same 31 columns as the other score
    // lines.
    EXPECT_EQ(rows.at(21), at(65, "Kills (30000)        3000000000"));
}

TEST_F(ResultsTest, AVictoryWithoutScenarioTextsLeavesTheirRowsEmpty) {
    gameMode = GAME_EXODUS;
    const Rows rows = shown(true);
    EXPECT_TRUE(writtenVictory);
    // Takes the rows above the "Performance" heading, where a scenario's text would show on row 5
    // or 6. If the heading were missing, find() would give the end, the whole page would be
    // compared, and the check would fail.
    EXPECT_EQ(Rows(rows.begin(), rows.find(20)), (Rows{{15, at(68, "EXODUS: Mission Complete!")},
                                                       {17, at(66, "(F10 to restart / F4 to quit)")}}));
    // Without score lines the total moves up directly under the heading. It is two characters
    // shorter than "Total Score: 115", so it starts two columns later and still ends in column 95.
    EXPECT_EQ(rows.at(21), at(82, "Total Score: 0"));
}

TEST_F(ResultsTest, ScenarioTextsAndARecordNotWritten) {
    gameMode = GAME_CATACLYSM;
    // In this mode the scenario's own name stands before the outcome, where other modes print
    // theirs.
    scenarioModName = "Night Shift";
    scenarioSuccessText = "The depot holds.";
    scenarioFailureText = "The depot falls.";
    // Used to point at a record that was never written.
    recordPath.clear();
    Rows rows = shown(true);
    // Success text belongs on row 5 and failure text on row 6, so the absence of the other row
    // shows that the two are never printed together here.
    EXPECT_EQ(rows.at(5), at(72, "The depot holds."));
    EXPECT_EQ(rows.at(15), at(65, "Night Shift: Mission Complete!"));
    EXPECT_FALSE(rows.count(6));
    for (const auto& [y, text] : rows) EXPECT_EQ(text.find("Stats and log output"), std::string::npos) << y;
    EXPECT_TRUE(writtenVictory);

    // The same mission is shown again with the other outcome: the page changes, but the count
    // below stays at 1. An empty path from the first attempt does not lead to a second one.
    rows = shown(false);
    EXPECT_EQ(rows.at(6), at(72, "The depot falls."));
    EXPECT_EQ(rows.at(15), at(66, "Night Shift: Mission Failed!"));
    EXPECT_FALSE(rows.count(5));
    EXPECT_EQ(written, 1);
}

// A record that could not be written (a file named "records") used to leave the page silent.
TEST_F(ResultsTest, ARecordNotWrittenSaysWhyOnThePage) {
    ScratchFolder scratch;
    scratch.open("results");
    // Puts a plain file where the writer needs a folder, so creating the folder must fail.
    const std::string blocked = scratch.write("records", "a file, not a folder");
    // Replaces the counting writer with writeMissionRecord(). The lambda refers to a local string,
    // so it is taken out again before the test ends.
    missionRecordWriter = [&](bool victory) { return writeMissionRecord(victory, blocked); };
    gameMode = GAME_ARRP;
    const Rows rows = shown(true);
    EXPECT_EQ(results->getRecordPath(), "");
    const std::string fault = missionRecordFault();
    // rfind() with position 0 matches at the beginning only, which makes this a "starts with"
    // check. What follows the colon is the reason, and its wording is left open.
    EXPECT_EQ(fault.rfind("Cannot create the folder " + blocked + ": ", 0), 0u) << fault;
    // The rows are joined because the test cares that the reason is on the page, not on which row.
    // The joined text is also printed when the check fails.
    std::string page;
    for (const auto& [y, text] : rows) page += text + "\n";
    EXPECT_NE(page.find("No mission record was written: Cannot create the folder"), std::string::npos)
        << page;
    missionRecordWriter = nullptr;
    scratch.close();
}

// A total of exactly -999999 (a mod's scenario: one soldier lost at -999999 points) was taken for
// "not computed yet": every frame the page showed wrote one more record, 10 frames 10 files.
TEST_F(ResultsTest, ATotalOfMinus999999IsRecordedOnceAMission) {
    ScratchFolder scratch;
    scratch.open("results");
    // This subfolder is not made here; the record writer has to create it before the first
    // listing.
    const std::string folder = (scratch.path() / "records").string();
    missionRecordWriter = [&](bool victory) { return writeMissionRecord(victory, folder); };
    gameMode = GAME_CATACLYSM;
    scenarioModName = "Night Shift";
    // One lost soldier is now worth exactly the value that marks an unset total, so the total
    // cannot serve as the sign that a record is still due.
    scoreMultipliers[SCORE_SOLDIERS_KIA] = kTotalScoreUnset;
    // Sorted because a directory is listed in no particular order, while the expected names are in
    // order.
    const auto records = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The next mission comes as a new game (the keeper reset) or as a save loaded after the
    // record was written (the saved form keeps no mark of it).
    const auto newGame = [] { scorekeeper.reset(); };
    // Saves a keeper that was never used and loads it over the global one, which leaves no scores
    // and no mark of a written record. The ASSERT inside ends the lambda only, not the test.
    const auto loadedSave = [] {
        Scorekeeper inBattle;
        std::stringstream saved;
        inBattle.serialize(saved);
        ASSERT_TRUE(scorekeeper.unserialize(saved));
    };
    // The folder is shared by the three missions, so the expected lists grow by one name each time
    // and also show that earlier records are kept.
    const struct {
        const char* name;
        std::function<void()> nextMission;
        std::vector<std::string> written;
    } missions[] = {
        {"the first mission", [] {}, {"mission0001.htm"}},
        {"a new game", newGame, {"mission0001.htm", "mission0002.htm"}},
        {"a save loaded", loadedSave, {"mission0001.htm", "mission0002.htm", "mission0003.htm"}},
    };
    for (const auto& mission : missions) {
        SCOPED_TRACE(mission.name);
        // Must come before the score is added, because starting a game or loading a save replaces
        // the keeper's scores.
        mission.nextMission();
        scorekeeper.addScore(SCORE_SOLDIERS_KIA, 1, "");
        // The same page object serves the three missions, over ten frames each. Showing it again
        // is not enough for a new record, as the scenario test above proves; the keeper's new
        // state is what allows it.
        const Rows rows = shown(false, 10);
        EXPECT_EQ(scorekeeper.getTotalScore(), -999999);
        // The count of 1 shows that the soldier of the previous mission was not carried over.
        EXPECT_EQ(rows.at(21), at(65, "Soldiers KIA (1)        -999999"));
        EXPECT_EQ(records(), mission.written);
        // The page must name the newest record, the last of the sorted names, and not one from an
        // earlier mission.
        EXPECT_EQ(results->getRecordPath(), folder + "/" + mission.written.back());
    }
    missionRecordWriter = nullptr;
    scratch.close();
}

TEST_F(ResultsTest, NewGameHidesThePageAndIsPassedOn) {
    gameMode = GAME_SANDBOX;
    shown(true);
    // Quit passes through without touching the page, so hiding it is tied to the new game command.
    EXPECT_FALSE(command(CMD_GAME_QUIT));
    EXPECT_FALSE(results->isHidden());
    // False although the page acted on it: it hides itself and asks for the map, but leaves the
    // command free for whoever starts the new game. Taking it here would stop it from being passed
    // on.
    EXPECT_FALSE(command(CMD_GAME_NEW));
    EXPECT_TRUE(results->isHidden());
    EXPECT_EQ(map.shown, 1);
}

}  // namespace
