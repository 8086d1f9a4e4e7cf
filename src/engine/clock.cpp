#include "engine/clock.h"

#include <SDL/SDL.h>

#include <string>

#include "engine/engine.h"

XClock::XClock() {
    gameTime = 1;
    frameStep = 0;
}

void XClock::reset() {
    gameTime = static_cast<int32_t>(KILN::loopNow());
    creditedTime = static_cast<uint32_t>(gameTime);
    lastFrame = static_cast<uint32_t>(gameTime);
    nextStep = static_cast<uint32_t>(gameTime) + 14;
}

void XFps::tick() {
    ++frames_;
    if (KILN::loopNow() >= nextSecond_) {
        rate_ = frames_;
        frames_ = 0;
        nextSecond_ = KILN::loopNow() + 1000;
        if (shown_) SDL_WM_SetCaption(("FPS: " + std::to_string(rate_)).c_str(), nullptr);
    }
    if (cap_ != 0) {
        const uint32_t t = KILN::loopNow();
        if (t - lastFrameEnd_ < minFrameTime_) KILN::loopSleep(minFrameTime_ - (t - lastFrameEnd_));
        lastFrameEnd_ = KILN::loopNow();
    }
}

void XFps::setCap(uint32_t framesPerSecond) {
    cap_ = framesPerSecond;
    if (framesPerSecond != 0) minFrameTime_ = 1000 / framesPerSecond;
}

void XFps::setShown(bool shown) {
    shown_ = shown;
    if (!shown) engine.applyCaption();
}
