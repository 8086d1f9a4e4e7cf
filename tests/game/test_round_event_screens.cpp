// The round events' areas on the map view of a game over the shipped content, through the game's
// own hooks: an Exodus distress call and the round-15 retreat zone, and the Cataclysm evacuation
// zone of round 8 with its corner highlights. Each golden is the map view with every cell whose
// colours the event's particles changed marked, over the view's glyphs (a banner's row and an
// earlier area still pulsing show too).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "engine/root.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "keyed_game_fixture.h"
#include "support/golden_files.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/settings.h"

namespace {

namespace fs = std::filesystem;

class RoundEventScreenTest : public KeyedGameTest {
protected:
    /// The game started in the mode without "-cheat", on the map at the player's first turn.
    void startOnTheMap(int mode) {
        cheating = false;
        ASSERT_NO_FATAL_FAILURE(start(mode, "data"));
        ASSERT_TRUE(toPlayersTurn());
        step(50);
    }
    /// The map view's cells as composed on the screen.
    static std::vector<XCell> viewCells() {
        XRoot& r = root();
        r.clear();
        r.compose();
        const Rect frame = mapConsole->getRect();
        std::vector<XCell> cells;
        for (int y = frame.y; y < frame.y + frame.h; ++y)
            for (int x = frame.x; x < frame.x + frame.w; ++x) cells.push_back(r.getCell(x, y));
        return cells;
    }
    /// The map view below the message strip with the cells that the evacuation marks colour as
    /// "#", the others as their glyph's character: the cells that change when the marks are taken
    /// away (and drawn again).
    std::string zoneMarks() {
        const std::vector<XCell> with = viewCells();
        const auto& drawn = battle();
        // Drawn again at once, the view's own animations as they were.
        mapParticleEngine->killGroup("evac");
        root().render();
        const std::vector<XCell> without = viewCells();
        drawn.drawZoneMarks();
        step();
        const Rect frame = mapConsole->getRect();
        std::string text;
        // The first row is the message strip's.
        for (int y = 1; y < frame.h; ++y) {
            for (int x = 0; x < frame.w; ++x) {
                const size_t i = static_cast<size_t>(y * frame.w + x);
                const int code = without[i].code;
                text += !(with[i].back == without[i].back) ? '#'
                        : code > 32 && code < 127          ? static_cast<char>(code)
                                                           : ' ';
            }
            text += '\n';
        }
        return text;
    }
    /// Runs the event between two frames one step apart: the cells whose background and glyph
    /// colour it changed as "*" (a highlight), those whose background only as "#", the others as
    /// their glyph's character.
    template <class Event>
    std::string eventScreen(Event&& event) {
        const std::vector<XCell> before = viewCells();
        event();
        step();
        const std::vector<XCell> after = viewCells();
        const Rect frame = mapConsole->getRect();
        std::string text;
        for (int y = 0; y < frame.h; ++y) {
            for (int x = 0; x < frame.w; ++x) {
                const size_t i = static_cast<size_t>(y * frame.w + x);
                const XCell& now = after[i];
                const bool back = !(now.back == before[i].back), fore = !(now.fore == before[i].fore);
                const int code = now.code;
                text += back && fore              ? '*'
                        : back                    ? '#'
                        : code > 32 && code < 127 ? static_cast<char>(code)
                                                  : ' ';
            }
            text += '\n';
        }
        return text;
    }
};

TEST_F(RoundEventScreenTest, ExodusDistressCallAndRetreatZoneShowOnTheMapView) {
    startOnTheMap(GAME_EXODUS);
    ASSERT_FALSE(HasFatalFailure());
    battle().round = 6;
    const std::string distress = eventScreen([&] { battle().runRoundEvents(); });
    EXPECT_EQ(battle().distressCallsSent, 1);
    EXPECT_TRUE(matchesGoldenFile("screen_exodus_distress.txt", distress));

    battle().distressCallsSent = 2;
    battle().round = 15;
    const std::string retreat = eventScreen([&] { battle().runRoundEvents(); });
    EXPECT_TRUE(matchesGoldenFile("screen_exodus_retreat.txt", retreat));
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

TEST_F(RoundEventScreenTest, CataclysmEvacuationZoneAndItsCornersShowOnTheMapView) {
    startOnTheMap(GAME_CATACLYSM);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(evacATurn, 8);
    battle().round = 8;
    const std::string zone = eventScreen([&] { battle().runRoundEvents(); });
    EXPECT_TRUE(matchesGoldenFile("screen_cataclysm_evacuation.txt", zone));
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

// A load lost the marks of the evacuation zone: its fill never came back, its corners only with
// the next round's events, so that a game loaded from round 16 on did not show where to win. A
// game saved with the zone marked shows the same marks once loaded (the first zone in rounds 8 to
// 15 filled and cornered; the second from round 16 by its corners), and the rounds after the load
// draw no second set.
TEST_F(RoundEventScreenTest, ALoadedCataclysmShowsItsEvacuationZoneAsItWas) {
    startOnTheMap(GAME_CATACLYSM);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(evacBTurn, 16);
    std::vector<std::pair<std::string, Pos2D>> spawned;
    const auto spawn = battleHooks.spawnMapParticle2D;
    battleHooks.spawnMapParticle2D = [&](const std::string& name, const Pos2D& column, const XColor& c) {
        spawned.emplace_back(name, column);
        return spawn(name, column, c);
    };
    const auto count = [&](const std::string& name) {
        return std::count_if(spawned.begin(), spawned.end(), [&](const auto& s) { return s.first == name; });
    };
    fs::create_directories("core/save");
    // The zone's round, then the round the save is made in.
    for (const auto& [zoneRound, round] : {std::pair(8, 13), std::pair(16, 16)}) {
        SCOPED_TRACE("round " + std::to_string(round));
        battle().round = zoneRound;
        battle().runRoundEvents();
        battle().round = round;
        step(50);
        const std::string marked = zoneMarks();
        ASSERT_TRUE(command(CMD_GAME_SAVE));
        step(20);
        ASSERT_TRUE(command(CMD_GAME_LOAD));
        spawned.clear();
        for (int i = 0; i < 400 && !playerMayAct(); ++i) step();
        step(100);
        ASSERT_TRUE(playerMayAct());
        EXPECT_EQ(count("Distress_Call"), round < 16 ? 100 : 0);
        EXPECT_EQ(count("Evac_Highlight"), 12);
        const std::string loaded = zoneMarks();
        EXPECT_EQ(loaded, marked);
        if (round == 13) {
            EXPECT_TRUE(matchesGoldenFile("screen_cataclysm_evacuation_loaded.txt", loaded));
        }
        // The next round's events leave the zone as it is.
        spawned.clear();
        battle().round = round + 1;
        battle().runRoundEvents();
        EXPECT_EQ(spawned.size(), 0u);
        battle().round = round;
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

}  // namespace
