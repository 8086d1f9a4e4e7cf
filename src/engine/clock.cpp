#include "engine/clock.h"

#include <SDL/SDL.h>

#include <string>

#include "engine/engine.h"

XClock::XClock() {
    gameTime = 1;
    frameStep = 0;
}

void XClock::reset() {
    // Only the wall-clock side moves on: the real time of this frame so far (a save's writing,
    // a load's reading) is not credited. The game's side stays where it is: the unseen steps of
    // the computer's turns run it ahead of the ticks, and a stall leaves it behind them, so
    // setting it to the ticks would turn it back (every end kept in game time waiting that much
    // longer) or jump it forward (ending them at once).
    lastFrame = KILN::loopNow();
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
