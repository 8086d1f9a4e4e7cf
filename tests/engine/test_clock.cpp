#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "engine/clock.h"

TEST(Clock, StartsBeforeTheFirstStepAndResetsToTheTicks) {
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    gameTime = 500;
    frameStep = 14;
    XClock clock;
    EXPECT_EQ(gameTime, 1);
    EXPECT_EQ(frameStep, 0);
    EXPECT_EQ(clock.nextStep, 0u);
    clock.togglePause();
    EXPECT_TRUE(clock.paused);
    SDL_Delay(3);
    clock.reset();
    EXPECT_GE(gameTime, 3);
    EXPECT_EQ(clock.creditedTime, static_cast<uint32_t>(gameTime));
    EXPECT_EQ(clock.lastFrame, static_cast<uint32_t>(gameTime));
    EXPECT_EQ(clock.nextStep, static_cast<uint32_t>(gameTime) + 14);
    SDL_Quit();
}

TEST(Clock, FrameCapSetsTheMinimumFrameTime) {
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    XFps fps;
    EXPECT_EQ(fps.getCap(), 60u);
    EXPECT_EQ(fps.getMinFrameTime(), 16u);
    fps.setCap(1000);
    EXPECT_EQ(fps.getMinFrameTime(), 1u);
    fps.setCap(0);
    EXPECT_EQ(fps.getCap(), 0u);
    EXPECT_EQ(fps.getMinFrameTime(), 1u) << "no cap keeps the old minimum";
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < 5; ++i) fps.tick();
    EXPECT_LT(SDL_GetTicks() - start, 5u) << "no cap, no delay";
    fps.setCap(100);
    fps.tick();
    const Uint32 capped = SDL_GetTicks();
    fps.tick();
    EXPECT_GE(SDL_GetTicks() - capped, 9u) << "a capped frame lasts at least 10 ms";
    SDL_Quit();
}
