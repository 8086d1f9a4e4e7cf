// A player's clicks on the battle's screen, sent as the window sends them: the mouse's button
// events through the command manager, where the live input domains and the pause decide what a
// click does.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/clock.h"
#include "game/profile_window.h"
#include "keyed_game_fixture.h"

namespace {

// The monkey's clicks went to the root console past the command manager: a right click turned
// the acting soldier while the game was paused with the profile open, which no player can do.
TEST_F(KeyedGameTest, ARightClickFacesThePointerOnlyWhileTheMapTakesOrders) {
    start(GAME_SANDBOX, "data");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(toPlayersTurn());
    Entity* actor = battle().getFaction(0)->getActor().get();
    ASSERT_NE(actor, nullptr);
    auto* view = static_cast<CMap*>(mapConsole);
    const auto profileOpen = [] { return profileConsole && !profileConsole->isHidden(); };
    const auto openProfile = [&] {
        press('c');
        for (int i = 0; i < 500 && !(profileOpen() && profileConsole->isSettled()); ++i) step();
        ASSERT_TRUE(profileOpen());
    };
    const auto closeProfile = [&] {
        press(SDLK_ESCAPE);
        for (int i = 0; i < 500 && profileOpen(); ++i) step();
        ASSERT_FALSE(profileOpen());
    };
    const auto pause = [] { press(SDLK_PAUSE); };
    const struct {
        const char* name;
        std::function<void()> before, after;
        bool turns;
    } rows[] = {
        {"the map taking orders", [] {}, [] {}, true},
        {"paused", pause, pause, false},
        {"the profile open", openProfile, closeProfile, false},
        {"paused with the profile open", [&] { openProfile(), pause(); }, [&] { pause(), closeProfile(); },
         false},
    };
    // Three cells behind the soldier, on the map's level in view.
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int facing = actor->getFacing();
        const int behind = (facing + 4) % 8;
        const Pos3D at = actor->getOrigin();
        const Pos2D cell(at.x + 3 * dx[behind] + view->viewOffset.x,
                         at.y + 3 * dy[behind] + view->viewOffset.y);
        view->setZView(at.z);
        row.before();
        mouseClick(view->toScreen(cell), SDL_BUTTON_RIGHT);
        row.after();
        EXPECT_EQ(actor->getFacing(), row.turns ? behind : facing);
        step(5);
    }
    EXPECT_EQ(entriesAt(LOG_ERROR), std::vector<std::string>{});
}

}  // namespace
