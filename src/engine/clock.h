#pragma once
// The game clock (fixed 14 ms steps of game time, which keeps running while paused) and the
// frame counter with its frame-rate cap.

#include <cstdint>

#include "toolkit/game_time.h"  // gameTime and frameStep, which the clock writes

class XClock {
public:
    XClock();
    void togglePause() { paused = !paused; }
    /// Re-bases the wall-clock side on the ticks now, so time spent saving or loading is not
    /// credited; game time goes on from where it was and never runs back.
    void reset();

    bool paused = false;  ///< only narrows input to the engine's own commands
    uint32_t nextStep = 0;
    uint32_t creditedTime = 0;
    uint32_t lastFrame = 0;
};

class XFps {
public:
    /// Counts a frame, updates the rate once a second and sleeps to honour the cap.
    void tick();
    /// 0 means no cap.
    void setCap(uint32_t framesPerSecond);
    uint32_t getCap() const { return cap_; }
    uint32_t getRate() const { return rate_; }
    uint32_t getMinFrameTime() const { return minFrameTime_; }
    void setShown(bool shown);
    void toggleShown() { setShown(!shown_); }
    bool isShown() const { return shown_; }

private:
    uint32_t frames_ = 0;
    uint32_t rate_ = 0;
    uint32_t nextSecond_ = 1000;
    uint32_t cap_ = 60;
    uint32_t lastFrameEnd_ = 0;
    uint32_t minFrameTime_ = 16;
    bool shown_ = false;
};
