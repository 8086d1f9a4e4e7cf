// The game manager: a failed dataset load, the map size of each mode, games started and ended in
// a row (clean under the leak checker), the shared sound loops and the help history at the end
// of a game, the font-set hook, and a Cataclysm game's scenario file on the brief and the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battlescape/scenario_settings.h"
#include "data/data_loaders.h"
#include "effects/particle2d.h"
#include "effects/particle2d_engine.h"
#include "effects/sound_data.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/engine_hooks.h"
#include "game/gm.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "game/sideview.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/window_services.h"
#include "missions/spawners.h"
#include "support/battle_map.h"
#include "support/console_text.h"
#include "support/scratch_files.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "toolkit/gzstream.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"

namespace {

// Fixture that runs the game manager on a tiny fake battle. Hooks stand in for map building,
// faction loading and messages, and record what the manager asked for in mapSizes and messages.
// Tests drive their own manager object, so one that needs the global gm has to point it there
// itself and put it back.
class GMTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A data folder of the test's own whose seed file draws the seed from the clock.
        data.open("gm");
        std::filesystem::create_directories(data.path() / "maps");
        data.write("maps/_seed.xt", "[MAP_SEED]0\n");
        data.write("maps/cataclysm_scenario.xt",
                   "// a scenario that sets no more than it must\n"
                   "[BRIEF]\"Hold the ground.\"\n[SUCCESS_TRIGGER]EVACUATE\n");
        savedDataFolder = dataFolder;
        dataFolder = data.path().string();
        // With a 0 in the seed file the seed comes from this source, so a fixed number gives each
        // game the same seed.
        clockSeedSource = [] { return 4711; };
        // A floor at the bottom level, open air above, no props.
        map = std::make_unique<TestBattleMap>();
        battleHooks.loadMapChars = [this](Matrix3D<int>& cells, Matrix3D<int>& props) {
            // getMaxPos is the highest valid position, not the size: a map of 40 by 40 by 4 is
            // recorded as 39, 39, 3. One entry is added per build, so the length of the list
            // counts the battles set up.
            mapSizes.push_back(cells.getMaxPos());
            for (int x = 0; x < cells.getSizeX(); ++x)
                for (int y = 0; y < cells.getSizeY(); ++y)
                    for (int z = 0; z < cells.getSizeZ(); ++z) {
                        cells.at(x, y, z) = z == 0 ? '.' : ' ';
                        props.at(x, y, z) = '#';
                    }
            // Read through the captured fixture at the time of the call, so a test can clear the
            // flag after SetUp and the next build reports failure.
            return mapBuilds;
        };
        battleHooks.loadFactions = [] {};
        // Only the message index and its first text are kept; the other texts, the entities and
        // the position are dropped.
        battleHooks.showMsg = [this](int index, const std::string& t1, const std::string&, const std::string&,
                                     Entity*, Entity*, const Pos3D&) { messages.emplace_back(index, t1); };
    }
    void TearDown() override {
        // The manager goes first, while the hooks, the data folder and the mission console are
        // still in place.
        manager.reset();
        // Null in tests that never get through initialize, hence the check.
        if (missionConsole) root().removeChild(missionConsole);
        // Tests swap in loaders of their own, one of which fails; a loader that succeeds is put
        // back so that failure can't reach a later test.
        datasetLoader = [] { return true; };
        soundGroupCompendium.clear();
        resetSettings();
        inlineColors.clear();
        // The global path is put back before the scratch folder it points to is closed.
        dataFolder = savedDataFolder;
        data.close();
        ScreenTest::TearDown();
    }

    ScratchFolder data;
    std::string savedDataFolder;
    std::unique_ptr<TestBattleMap> map;
    // Built together with the fixture, so it exists before SetUp installs the hooks and before a
    // test picks its mode.
    std::unique_ptr<GM> manager = std::make_unique<GM>();
    std::vector<Pos3D> mapSizes;
    bool mapBuilds = true;
    std::vector<std::pair<int, std::string>> messages;
};

TEST_F(GMTest, ADatasetThatFailsToLoadIsFatal) {
    datasetLoader = [] { return false; };
    EXPECT_EQ(fatalOf([&] { manager->initialize(); }), "Failed to load objects | GM::initialize()");
    // The load is checked before the console is made, so a failed start leaves no console behind.
    EXPECT_EQ(missionConsole, nullptr);
}

TEST_F(GMTest, InitializeReadsTheHelpHistoryAndMakesTheMissionConsole) {
    datasetLoader = [] { return true; };
    ASSERT_TRUE(manager->initialize());
    ASSERT_NE(missionConsole, nullptr);
    EXPECT_EQ(helpHistory, std::vector<int>(10, 0));
    EXPECT_EQ(panicColors[3], red5);
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(GMTest, MapSizeFollowsTheMode) {
    // Indexed by game mode and written as sizes; the check below subtracts one on each axis
    // because it compares highest positions. The fourth mode's 60, 60, 6 is therefore expected as
    // 59, 59, 5.
    const Pos3D sizes[kGameModeCount] = {{40, 40, 4}, {60, 60, 4}, {60, 60, 4}, {60, 60, 6}, {60, 60, 4}};
    for (int mode = 0; mode < kGameModeCount; ++mode) {
        gameMode = mode;
        ASSERT_TRUE(manager->startGame(true)) << mode;
        EXPECT_EQ(cellMap.getMaxPos(), Pos3D(sizes[mode].x - 1, sizes[mode].y - 1, sizes[mode].z - 1))
            << mode;
        EXPECT_NE(gameData, nullptr);
        // Each game is ended before the next mode starts, and both battle globals must be null
        // again by then.
        manager->endGame();
        EXPECT_EQ(battleScape, nullptr);
        EXPECT_EQ(gameData, nullptr);
    }
}

TEST_F(GMTest, ABattleThatCannotBeSetUpIsFatal) {
    // Makes the map hook return false, which startGame must turn into a fatal error rather than a
    // false result.
    mapBuilds = false;
    EXPECT_EQ(fatalOf([&] { manager->startGame(true); }),
              "Failed to initialize BattleScape | GM::startGame()");
}

TEST_F(GMTest, ANewGameRequestClosesTheViewThenOpensItOnANewBattle) {
    gameMode = GAME_SANDBOX;
    GM* const savedGM = gm;
    // The view's restart has to reach the manager that ran the first battle. The fixture still
    // owns it, so the global is only borrowed and is put back at the end.
    gm = manager.get();
    ASSERT_TRUE(manager->startGame(true));
    auto* hud = new CHud(&root());
    hudConsole = hud;
    // The window particles and a static of 20 ms for the view's closing.
    std::ifstream windows(windowParticlesPath());
    std::stringstream particles;
    particles << windows.rdbuf()
              << "A_Static GEN NONE CONST 20 0 STATIC - - - CONST LSEW - 1 SET gray9 - - - NONE "
                 "- - - - NONE - - - - NONE - - - -  - - - - - - - - - - - - - - - - - -  - - - - "
                 "- -  - - -\n";
    loadParticles(data.write("particles.xt", particles.str()));
    // Looks for the static by its template's tag among the console's active particles, so other
    // window effects don't count.
    const auto playsStatic = [](Console& c) {
        for (size_t i = 0; i < c.particles().activeCount(); ++i)
            if (c.particles().activeAt(i)->getTemplate()->tag == "A_Static") return true;
        return false;
    };
    auto* view = new CMap(&root());
    view->installHooks();
    // Each step of the battle starts by moving its particles: that counts its steps.
    int battleSteps = 0;
    battleHooks.updateParticleEngines = [&battleSteps] { ++battleSteps; };
    view->showMapAndHud();
    view->update();
    ASSERT_EQ(view->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(battleSteps, 1);
    // From here the view only closes; the new battle is built by a later update, once both the
    // view and the panel have finished their static.
    view->closeWithRequest(-1);
    EXPECT_TRUE(playsStatic(*view));
    EXPECT_TRUE(playsStatic(*hud));
    int steps = 0;
    // Each pass moves the clock 14 ms. After one pass 14 of the static's 20 ms are over, after two
    // 28, so closing takes at least two passes. The cap of 400 turns a view that never finishes
    // closing into a failed check instead of an endless loop.
    for (; steps < 400 && view->getState() == CONSOLE_CLOSING; ++steps) {
        gameTime += 14;
        view->update();
    }
    EXPECT_GE(steps, 2);  // the static's 20 ms
    EXPECT_FALSE(playsStatic(*view));
    EXPECT_EQ(mapSizes.size(), 1u);  // the old battle lasts while the static plays
    // The panel hides once its static has played.
    for (int i = 0; i < 400 && !hud->isHidden(); ++i) {
        gameTime += 14;
        hud->update();
    }
    EXPECT_TRUE(hud->isHidden());
    // With the panel hidden, this single update builds the second map and brings the panel back;
    // the view itself counts as shown only after the next one.
    view->update();
    EXPECT_EQ(mapSizes.size(), 2u);
    EXPECT_FALSE(hud->isHidden());
    view->update();
    EXPECT_EQ(view->getState(), CONSOLE_SHOWN);
    EXPECT_NE(sideviewConsole, nullptr);
    root().removeChild(view);
    root().removeChild(hud);
    // Cleared by hand because the test set it by hand; otherwise the global would still point at
    // the removed panel.
    hudConsole = nullptr;
    manager->endGame();
    gm = savedGM;
    // The hook holds a reference to the local counter, so it must be emptied before the counter
    // goes out of scope.
    battleHooks.updateParticleEngines = nullptr;
}

TEST_F(GMTest, ThreeRestartsInARowLeaveNothingBehind) {
    gameMode = GAME_SANDBOX;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager->startGame(true));
        // Gives endGame something to clear; without a recorded stat the empty check below would
        // prove nothing.
        scorekeeper.addStat(0, "restarts", 1);
        manager->endGame();
        EXPECT_TRUE(scorekeeper.getStats(0).empty());
        EXPECT_EQ(scorekeeper.getTotalScore(), kTotalScoreUnset);
    }
    EXPECT_EQ(mapSizes.size(), 3u);
}

TEST_F(GMTest, EndingAGameStopsTheSharedLoopsAndWritesTheHelpHistory) {
    auto group = std::make_unique<SoundGroupData>();
    group->groupType = SOUND_GROUP_CONTINU;
    group->users = 2;
    soundGroupCompendium.push_back(std::move(group));
    helpHistory = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    manager->endGame();  // no game running
    EXPECT_EQ(soundGroupCompendium[0]->users, 0);
    // The file is compressed and holds 32-bit words: the number of entries, then the entries. Ten
    // entries make eleven words, the first of them 10.
    gzifstream in("helphistory.bin", std::ios::in | std::ios::binary);
    std::vector<int32_t> words(11);
    for (int32_t& w : words) ASSERT_TRUE(readBinary(in, w));
    EXPECT_EQ(words, (std::vector<int32_t>{10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(GMTest, TheNextGameOffersTheOneOfAKindAliensAgain) {
    // Set as if both had already appeared; endGame must clear them even though no battle was
    // started here.
    arrpFirstUniqueSpawned = arrpSecondUniqueSpawned = true;
    manager->endGame();
    EXPECT_FALSE(arrpFirstUniqueSpawned);
    EXPECT_FALSE(arrpSecondUniqueSpawned);
}

TEST_F(GMTest, FontSetChangeIsNamedOnlyDuringABattle) {
    // No battle exists yet, so this call must stay silent. The single message counted below comes
    // from the second call.
    onFontSetChanged();
    ASSERT_TRUE(manager->startGame(true));
    onFontSetChanged();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 131);
    EXPECT_EQ(messages[0].second, engine.getFontSetName());
}

/// The console's rows that hold anything, right-trimmed, by row number.
std::map<int, std::string> filledRows(const XConsole& console) {
    std::map<int, std::string> rows;
    std::istringstream text(consoleText(console));
    std::string row;
    // Blank rows are counted too, so the keys are true screen rows.
    for (int y = 0; std::getline(text, row); ++y) {
        // On a row of spaces only, find_last_not_of returns npos; adding one wraps to 0, the whole
        // row is erased and it is then left out.
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) rows[y] = row;
    }
    return rows;
}

/// A row's text starting at a column.
std::string from(int column, const std::string& text) {
    // Rows are trimmed only on the right, so the left margin is part of the comparison: from(3,
    // "ab") is three spaces and then ab.
    return std::string(static_cast<size_t>(column), ' ') + text;
}

TEST_F(GMTest, ACataclysmGameShowsItsScenarioOnTheBriefAndTheResults) {
    {
        std::ifstream in(std::string(VANGUARD_FIXTURES_DIR) + "/scenario_mod/maps/cataclysm_scenario.xt");
        std::ostringstream text;
        text << in.rdbuf();
        // Replaces the minimal scenario written by SetUp, and must happen before startGame so that
        // the game finds this one.
        data.write("maps/cataclysm_scenario.xt", text.str());
    }
    gameMode = GAME_CATACLYSM;
    // No record writer here, whatever an earlier test of the binary installed.
    const auto writer = std::exchange(missionRecordWriter, nullptr);
    ASSERT_TRUE(manager->startGame(true));
    auto* brief = new CMissionBrief(&root());
    auto* results = new CMissionResults(&root());
    // Only one of the two pages is shown at a time: the brief first, then the results once the
    // brief is hidden.
    results->setHidden(true);
    step();
    using Rows = std::map<int, std::string>;
    const Rows kFoot = {
        {56, from(30, resultsFutureLine)},
        {58, from(55, resultsNewsLine)},
    };
    // Whole maps are compared, so an unexpected extra row fails the test just as a missing one
    // does.
    EXPECT_EQ(filledRows(*brief),
              (Rows{
                  {2, from(63, "Quarrow: The VANGUARD RL by Morvell")},
                  {4, from(73, "Powered by Kiln")},
                  {8, from(57, "You are playing a mod by Tamsin (Salt Flats v3)")},
                  {25, from(75, "Salt Flats")},
                  {27, from(52, "Two fireteams hold the pumping station on the salt flats")},
                  {28, from(50, "while the convoy loads. Something moved under the evaporation")},
                  {29, from(72, "ponds last night.")},
                  {31, from(69, "Keep the pumps running.")},
                  {33, from(68, "(Press Enter to Continue)")},
                  {58, from(35,
                            "This is an early alpha demo. See the README file for info. Press F1 or ? for "
                            "in-game help.")},
              }));
    brief->setHidden(true);
    // Only the score the scenario names is listed; no record writer, so no record line.
    const Rows scorePage = {
        {17, from(66, "(F10 to restart / F4 to quit)")},
        {20, from(65, "Performance")},
        {21, from(82, "Total Score: 0")},
        {23, from(65, "Stats, VANGUARD")},
        {24, from(65, "Shots Fired                   0")},
        {26, from(65, "Stats, General")},
    };
    const struct {
        bool victory;
        Rows outcome;
    } cases[] = {
        {true,
         {{5, from(59, "The convoy rolls out with every tank full.")},
          {15, from(66, "Salt Flats: Mission Complete!")}}},
        {false,
         {{6, from(52, "The station goes dark and the convoy leaves without you.")},
          {15, from(67, "Salt Flats: Mission Failed!")}}},
    };
    for (const auto& c : cases) {
        results->setVictory(c.victory);
        results->setHidden(false);
        step();
        Rows expected = c.outcome;
        // insert keeps an entry whose key is already there, so the three parts must not share a
        // row: the outcome uses rows up to 15, the scores 17 to 26 and the foot 56 and 58.
        expected.insert(scorePage.begin(), scorePage.end());
        expected.insert(kFoot.begin(), kFoot.end());
        EXPECT_EQ(filledRows(*results), expected) << c.victory;
    }
    root().removeChild(brief);
    root().removeChild(results);
    // The scenario's names and score choices would outlast the test.
    resetScenarioSettings();
    resetScoreTables();
    // Put back by hand, since the fixture's TearDown doesn't restore the writer.
    missionRecordWriter = writer;
}

}  // namespace
