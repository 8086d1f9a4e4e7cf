// The main loop: fixed 14 ms steps of game time, as many per frame as the real time allows up
// to 140 ms, then one drawn frame, then the window's events.

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/mouse.h"
#include "engine/root.h"
#include "toolkit/log.h"

namespace {
constexpr uint32_t kStepMs = 14;
constexpr uint32_t kMaxCreditMs = 140;
// The real time a frame may spend on steps that show nothing, so that the window still draws
// and reads its keys about 20 times a second while the computer's sides act unseen.
constexpr uint32_t kHiddenStepsMs = 40;

uint32_t sdlTicks() {
    return SDL_GetTicks();
}
void sdlDelay(uint32_t ms) {
    SDL_Delay(ms);
}
KILN::TickSource loopTicks = sdlTicks;
KILN::SleepFunction loopSleeper = sdlDelay;
KILN::HiddenStepCheck hiddenStepCheck = nullptr;
}  // namespace

void KILN::setHiddenStepCheck(HiddenStepCheck check) {
    hiddenStepCheck = check;
}

void KILN::setLoopTickSource(TickSource source) {
    loopTicks = source ? source : sdlTicks;
}

uint32_t KILN::loopNow() {
    return loopTicks();
}

void KILN::setLoopSleep(SleepFunction sleep) {
    loopSleeper = sleep ? sleep : sdlDelay;
}

void KILN::loopSleep(uint32_t ms) {
    loopSleeper(ms);
}

void KILN::run() {
    logInfo("Starting KILN loop");
    for (;;) runFrame();
}

void KILN::runFrame() {
    runSteps(loopTicks());
    gameClock->lastFrame = loopTicks();
    render();
    handleEvents();
}

int KILN::runSteps(uint32_t now) {
    XClock& clock = *gameClock;
    const uint32_t elapsed = now - clock.lastFrame;
    // After a stall the game slows down rather than running a long burst of steps.
    clock.creditedTime += elapsed > kMaxCreditMs ? kMaxCreditMs : elapsed;
    int steps = 0;
    const auto step = [&] {
        frameStep = static_cast<int32_t>(kStepMs);
        gameTime = static_cast<int32_t>(clock.nextStep);
        updateRoot();
        clock.nextStep += kStepMs;
        ++steps;
    };
    while (clock.creditedTime >= clock.nextStep) step();
    // Steps the player would see nothing of run ahead of the clock: the game time they take is
    // credited with them, so the paced steps after them keep their rhythm.
    if (!hiddenStepCheck) return steps;
    const uint32_t start = loopTicks();
    while (loopTicks() - start < kHiddenStepsMs && hiddenStepCheck()) {
        clock.creditedTime += kStepMs;
        step();
    }
    return steps;
}

void KILN::updateRoot() {
    if (root_) root_->update();
}

void KILN::drawStatusText() {
    const std::string text = timedText(loopTicks());
    if (text.empty() || !root_) return;
    XRoot& r = *root_;
    const int w = screenWidth_, h = screenHeight_;
    r.setAlignment(ALIGN_CENTER);
    // Log entries are shown as they are: a backslash in them starts no colour code.
    // A text of more lines than there are rows above the bottom one starts at the top row and
    // is cut off below, instead of starting above the screen.
    const int lines = std::min(r.printText(text, w / 2, 0, w, h, ALIGN_CENTER, true, true, false), h - 1);
    if (lines < 1) return;
    r.setForeColor(red9);
    r.setBackColor(black);
    // The band holds what composition put there: a footer's letters beside the centred text
    // would run into it, and half of a wide glyph would stay. Its rows are blanked whole, in
    // the root's own font, which the text is printed in.
    r.clearRect(0, h - lines - 1, w, lines);
    r.printText(text, w / 2, h - lines - 1, w, lines, ALIGN_CENTER, true, false, false);
}

void KILN::render() {
    if (fpsCounter) fpsCounter->tick();
    if (!root_) return;
    root_->render();
    root_->compose();
    // Over the composed screen: written into the root's cells before composition, the text
    // was covered by every opaque console on top, which on the game's screens is all of them.
    drawStatusText();
    present();
}

void KILN::present() {
    if (!root_ || !screenSurface) return;
    drawCells(root_, screenSurface, &previousFrame_);
    previousFrame_ = root_->getCells();
    SDL_Flip(screenSurface);
}

void KILN::handleEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_ACTIVEEVENT:
                if (activeHook_) activeHook_();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (commandMgr) commandMgr->handleEvent(e.type, e);
                break;
            case SDL_MOUSEMOTION:
                if (mouse) mouse->onMotion(e.motion.x, e.motion.y);
                break;
            case SDL_QUIT:
                std::exit(0);
            default:
                break;
        }
    }
}
