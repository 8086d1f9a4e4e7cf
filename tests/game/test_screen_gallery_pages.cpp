// The screen gallery's pages: the brief of every mode and of the scenarios we ship (each with
// its own scenario file read as a battle reads it), and the results after victory, after defeat
// and in the sandbox, compared with golden files (--update-goldens rewrites them).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/data_loaders.h"
#include "engine/root.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/window_services.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

namespace {

class GalleryMapService : public MapViewService {
public:
    void showMapAndHud() override {}
};

class PagesScreenGalleryTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The pages show the scenario's texts as at program start, whatever battle ran before.
        resetScenarioSettings();
        setMapViewService(&mapService);
        inlineColors.assign(10, black);
        battle = std::make_unique<Battle>();
        battleScape = battle.get();
        battle->mapSeed = 4242;
        battle->seedManual = false;
    }
    void TearDown() override {
        battleScape = nullptr;
        battle.reset();
        resetScenarioSettings();
        dataFolder = "data";
        missionRecordWriter = nullptr;
        scorekeeper.reset();
        resetScoreTables();
        resetSettings();
        inlineColors.clear();
        ScreenTest::TearDown();
    }
    /// The whole screen, each row right-trimmed.
    static std::string trimmedScreen() {
        const std::string all = screenSeenText(Rect(0, 0, 160, 60));
        std::string out;
        size_t start = 0;
        while (start < all.size()) {
            const size_t end = all.find('\n', start);
            std::string row = all.substr(start, end - start);
            row.erase(row.find_last_not_of(' ') + 1);
            out += row + "\n";
            start = end + 1;
        }
        return out;
    }
    template <typename Window>
    static ::testing::AssertionResult settled(const std::string& name, Window* const& window,
                                              std::string& text) {
        const auto result = screenSettles(name, window, text, stepFrames, screenSeenText);
        if (result) text = trimmedScreen();
        return result;
    }
    void expectBrief(const std::string& name) {
        CMissionBrief* brief = new CMissionBrief(&root());
        std::string text;
        EXPECT_TRUE(settled(name, brief, text));
        EXPECT_TRUE(matchesGoldenFile(name, text));
        root().removeChild(brief);
    }

    GalleryMapService mapService;
    std::unique_ptr<Battle> battle;
};

TEST_F(PagesScreenGalleryTest, BriefOfEachMode) {
    const char* const names[] = {"sandbox", "arrp", "area51", "exodus", "cataclysm"};
    for (int mode = GAME_SANDBOX; mode <= GAME_CATACLYSM; ++mode) {
        SCOPED_TRACE(names[mode]);
        gameMode = mode;
        expectBrief(std::string("screen_brief_") + names[mode] + ".txt");
    }
}

// The briefs of the scenarios we ship: the base game's and the sample mod's, each with its own
// texts read from the first lines of its scenario file as a battle reads them.
TEST_F(PagesScreenGalleryTest, BriefOfEachShippedScenario) {
    struct Case {
        const char* folder;
        const char* modName;
        bool seedManual;
        const char* golden;
    };
    const Case cases[] = {{"data", "Quiet Harbour", false, "screen_brief_quiet_harbour.txt"},
                          {"data-lighthouse", "The Lighthouse", true, "screen_brief_mod_lighthouse.txt"}};
    gameMode = GAME_CATACLYSM;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        resetScenarioSettings();
        std::ifstream file(std::string(VANGUARD_SOURCE_DIR) + "/content/" + c.folder +
                           "/maps/cataclysm_scenario.xt");
        const std::pair<const char*, std::string*> keys[] = {{"[MOD]", &scenarioModName},
                                                             {"[MODDER]", &scenarioModder},
                                                             {"[VERSION]", &scenarioVersion},
                                                             {"[BRIEF]", &scenarioBrief}};
        for (std::string line; std::getline(file, line);)
            for (const auto& [key, text] : keys)
                if (line.rfind(key, 0) == 0) {
                    *text = line.substr(std::string(key).size());
                    if (text->size() >= 2 && text->front() == '"') *text = text->substr(1, text->size() - 2);
                }
        ASSERT_EQ(scenarioModName, c.modName);
        dataFolder = c.folder;
        battle->seedManual = c.seedManual;
        expectBrief(c.golden);
    }
}

// The shipped briefs used to leave out how their battle is won: an evacuation zone appeared in
// its round with nothing said of it. Each brief names every transport's round, and a scenario
// whose last transport waits can be won there.
TEST_F(PagesScreenGalleryTest, ShippedBriefsSayHowTheBattleIsWon) {
    for (const char* folder : {"data", "data-lighthouse"}) {
        SCOPED_TRACE(folder);
        std::ifstream file(std::string(VANGUARD_SOURCE_DIR) + "/content/" + folder +
                           "/maps/cataclysm_scenario.xt");
        std::string brief;
        std::vector<std::string> rounds;
        bool evacuationWins = false;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("[BRIEF]", 0) == 0) brief = line;
            if (line.rfind("[EVAC_A_TURN]", 0) == 0 || line.rfind("[EVAC_B_TURN]", 0) == 0)
                rounds.push_back(line.substr(line.find(']') + 1));
            if (line.rfind("[SUCCESS_TRIGGER]EVACUATE", 0) == 0) evacuationWins = true;
        }
        ASSERT_FALSE(rounds.empty());
        EXPECT_TRUE(evacuationWins);
        for (const std::string& round : rounds)
            EXPECT_NE(brief.find("round " + round + " "), std::string::npos) << "round " << round;
        for (const char* words : {"You win when every alien is dead", "stands in", "you lose when"})
            EXPECT_NE(brief.find(words), std::string::npos) << words;
    }
}

TEST_F(PagesScreenGalleryTest, Results) {
    missionRecordWriter = [](bool) {
        scorekeeper.setTotalScore(scorekeeper.computeTotal());
        return std::string("records/mission0001.htm");
    };
    struct Case {
        const char* name;
        int mode;
        bool victory;
    };
    const Case cases[] = {{"screen_results_victory.txt", GAME_ARRP, true},
                          {"screen_results_defeat.txt", GAME_AREA51, false},
                          {"screen_results_sandbox.txt", GAME_SANDBOX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameMode = c.mode;
        scorekeeper.reset();
        resetScoreTables();
        scoreMultipliers[SCORE_ALIENS_NEUTRALIZED] = 25;
        scorekeeper.addScore(SCORE_ALIENS_NEUTRALIZED, c.victory ? 4 : 1, "");
        scorekeeper.addStat(0, "Bravery", 40);
        auto* results = new CMissionResults(&root());
        results->setVictory(c.victory);
        results->setHidden(false);
        std::string text;
        EXPECT_TRUE(settled(c.name, results, text));
        EXPECT_TRUE(matchesGoldenFile(c.name, text));
        root().removeChild(results);
    }
}

}  // namespace
