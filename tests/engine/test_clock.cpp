#include <gtest/gtest.h>

#include <vector>

#include "engine/clock.h"
#include "engine/engine.h"

// The clock and the frame counter run on a fake clock: they used to read SDL's ticks and sleep
// for real, so a busy machine broke the bounds the tests set on wall-clock time.
namespace {

uint32_t now = 0;
std::vector<uint32_t> sleeps;
uint32_t fakeTicks() {
    return now;
}
void fakeSleep(uint32_t ms) {
    sleeps.push_back(ms);
    now += ms;
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        now = 0;
        sleeps.clear();
        KILN::setLoopTickSource(fakeTicks);
        KILN::setLoopSleep(fakeSleep);
    }
    void TearDown() override {
        KILN::setLoopTickSource(nullptr);
        KILN::setLoopSleep(nullptr);
    }
};

}  // namespace

TEST_F(Clock, StartsBeforeTheFirstStep) {
    gameTime = 500;
    frameStep = 14;
    XClock clock;
    EXPECT_EQ(gameTime, 1);
    EXPECT_EQ(frameStep, 0);
    EXPECT_EQ(clock.nextStep, 0u);
    clock.togglePause();
    EXPECT_TRUE(clock.paused);
}

// A save or a load re-based the whole clock on the ticks: game time that the computer's unseen
// steps had run ahead of them ran back (the battle's 3-second labels stood 10 s and more), and game
// time behind them (after a stall, at start-up) jumped forward. Only the wall-clock side moves.
TEST_F(Clock, AResetRebasesTheWallClockSideOnlyAndGameTimeNeverRunsBack) {
    const struct {
        const char* name;
        uint32_t game;   ///< the game time reached (the last step's)
        uint32_t ticks;  ///< the ticks at the reset
    } rows[] = {
        {"game time ahead of the ticks (unseen steps)", 143934, 131093},
        {"game time behind the ticks (a stall, start-up)", 4200, 60000},
        {"game time at the ticks", 7000, 7000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XClock clock;
        gameTime = static_cast<int32_t>(row.game);
        clock.creditedTime = row.game + 5;
        clock.nextStep = row.game + 14;
        clock.lastFrame = row.ticks - 3000;  // the frame began before a 3-second save
        now = row.ticks;
        clock.reset();
        EXPECT_EQ(gameTime, static_cast<int32_t>(row.game));
        EXPECT_EQ(clock.creditedTime, row.game + 5);
        EXPECT_EQ(clock.nextStep, row.game + 14);
        EXPECT_EQ(clock.lastFrame, row.ticks) << "the time until now is not credited";
    }
}

TEST_F(Clock, FrameCapSleepsOnlyWhatTheFrameHasLeft) {
    XFps fps;
    EXPECT_EQ(fps.getCap(), 60u);
    EXPECT_EQ(fps.getMinFrameTime(), 16u);
    fps.setCap(1000);
    EXPECT_EQ(fps.getMinFrameTime(), 1u);
    fps.setCap(0);
    EXPECT_EQ(fps.getCap(), 0u);
    EXPECT_EQ(fps.getMinFrameTime(), 1u) << "no cap keeps the old minimum";
    for (int i = 0; i < 5; ++i) fps.tick();
    EXPECT_TRUE(sleeps.empty()) << "no cap, no sleep";

    fps.setCap(100);  // frames of at least 10 ms
    now = 50;
    fps.tick();  // the last frame ended long ago
    EXPECT_TRUE(sleeps.empty());
    now += 4;  // a frame that took 4 ms sleeps the other 6
    fps.tick();
    EXPECT_EQ(sleeps, std::vector<uint32_t>{6});
    EXPECT_EQ(now, 60u);
    now += 25;  // a slow frame does not sleep
    fps.tick();
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(Clock, RateIsCountedOncePerSecond) {
    XFps fps;
    fps.setCap(0);
    now = 999;
    for (int i = 0; i < 3; ++i) fps.tick();
    EXPECT_EQ(fps.getRate(), 0u);
    now = 1000;
    fps.tick();  // the fourth frame closes the first second
    EXPECT_EQ(fps.getRate(), 4u);
    now = 1999;
    fps.tick();
    EXPECT_EQ(fps.getRate(), 4u);
    now = 2000;
    fps.tick();
    EXPECT_EQ(fps.getRate(), 2u);
}
