// The fatal-error screens: the last words of a run that cannot go on, over its last frame.

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "toolkit/log.h"

void drawFatalBox(XConsole& root, const std::string& text) {
    const int w = root.getWidth(), h = root.getHeight();
    root.setAlignment(ALIGN_CENTER);
    // The text comes from the log: a backslash in it starts no colour code.
    const int lines = root.printText(text, w / 2, h / 2, w, h, ALIGN_CENTER, true, true, false);
    root.setForeColor(red5);
    root.setBackColor(black);
    root.clearRect(0, h / 2 - lines / 2 - 1, w, lines + 2);
    root.setBackColorRect(0, h / 2 - lines / 2 - 1, w, lines + 2, black);
    root.printText(text, w / 2, h / 2 - lines / 2, w, lines, ALIGN_CENTER, true, false, false);
}

namespace {

[[noreturn]] void waitForAnyKeyAndExit() {
    for (;;) {
        engine.present();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                case SDL_QUIT:
                    std::exit(1);
                default:
                    break;
            }
        }
        // Nothing moves on this screen: no need to poll flat out.
        SDL_Delay(20);
    }
}

}  // namespace

void showFatalScreen(int level) {
    if (level < LOG_NOTICE) return;
    if (level < LOG_FATAL) {
        engine.showTimedText(JLog::get(-1));
        return;
    }
    std::string text =
        JLog::getFatalShowsMessage()
            ? JLog::get(-1)
            : std::string("Encountered a fatal error and must close\n(see run.log for details)");
    text += "\n\nPress any key to exit";
    XRoot* root = engine.getRootConsole();
    if (!root) {
        // No window to show it in: standard error is the only place left (the log has written
        // it there already when it has no file).
        if (JLog::isFileOpen()) std::fprintf(stderr, "%s\n", JLog::get(-1).c_str());
        std::exit(1);
    }
    drawFatalBox(*root, text);
    waitForAnyKeyAndExit();
}

void showFatalMessage(const std::string& message) {
    XRoot* root = engine.getRootConsole();
    if (!root) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::exit(1);
    }
    drawFatalBox(*root, message + "\n\nPress any key to exit");
    waitForAnyKeyAndExit();
}
