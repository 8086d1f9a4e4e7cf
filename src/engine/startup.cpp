/*
 * Brings the engine up in one fixed sequence and makes or drops the root console. KILN_Init opens
 * the log before anything can fail, then starts SDL, resources, fonts, the video mode, input and
 * audio, and creates the root last because it relies on several of them. createRoot and
 * destroyRoot keep the root and the remembered previous frame in step.
 */
#include "engine/startup.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <cstring>
#include <string>

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/crash.h"
#include "engine/mouse.h"
#include "engine/resource_mgr.h"
#include "engine/root.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"

// A null title or callback selects the default first line or showFatalScreen.
void KILN::startLog(int minLevel, const std::string* title, void (*callback)(int), bool showFatalMessage) {
    JLog::setFileName("run.log");
    JLog::setMinLevel(minLevel);
    JLog::setFirstLine(title ? *title : "KILN v" + engineVersion);
    JLog::setCallback(callback ? callback : showFatalScreen);
    JLog::setFatalShowsMessage(showFatalMessage);
}

// An existing root is not deleted here, so destroyRoot must run before a second call.
void KILN::createRoot() {
    root_ = new XRoot(screenWidth_, screenHeight_);
    previousFrame_.assign(static_cast<size_t>(screenWidth_) * screenHeight_, XCell());
    // Frames draw only what changed since this blank frame: the screen must hold it too,
    // whatever the new video surface started with.
    if (screenSurface && currentFontSet_) drawCells(root_, screenSurface, nullptr);
}

void KILN::destroyRoot() {
    delete root_;
    root_ = nullptr;
    previousFrame_.clear();
}

namespace {

// The search starts at 1 to pass over the program's own path; the match is exact and
// case-sensitive.
bool hasArgument(const EngineSettings& s, const char* arg) {
    for (int i = 1; i < s.argc; ++i)
        if (s.argv[i] && std::strcmp(s.argv[i], arg) == 0) return true;
    return false;
}

}  // namespace

void importIcon(const EngineSettings& s) {
    logInfo("Importing icon");
    if (!s.useIcon) return;
    const char* const path = "kiln/icon.png";
    SDL_Surface* icon = IMG_Load(contentPath(path).c_str());
    if (!icon) {
        // The window goes without an icon, but a lost file should not go unnoticed.
        logWarning(std::string("Unable to load icon ") + path + ": " + IMG_GetError(), "KILN_Init()");
        return;
    }
    logInfo(std::string("Icon loaded: ") + path + " (" + std::to_string(icon->w) + " x " +
            std::to_string(icon->h) + ")");
    // Black stands for no key, so a black background cannot be made transparent this way. With the
    // null mask below, SDL takes the icon's shape from this colour key.
    if (s.iconColorKey != black)
        SDL_SetColorKey(icon, SDL_SRCCOLORKEY,
                        SDL_MapRGB(icon->format, s.iconColorKey.r, s.iconColorKey.g, s.iconColorKey.b));
    SDL_WM_SetIcon(icon, nullptr);
    // The window keeps its own copy of the icon.
    SDL_FreeSurface(icon);
}

void KILN_Init(const EngineSettings& s) {
    engine.configure(s.screenWidth, s.screenHeight, s.defaultGlyphWidth, s.defaultGlyphHeight, s.fontFolder);
    installCrashHandler();
    if (!s.logStarted) KILN::startLog(0, nullptr, nullptr, false);
    logOpenBlock("Initializing Kiln");
    engine.startSDL();
    // The icon is read through the base folder, which the virtual file system knows.
    logInfo("Initializing resources");
    resourceMgr = new XResourceMgr(s.argc, s.argv);
    // SDL 1.2 wants the icon set before the first video mode, so this must stay ahead of
    // setVideoMode.
    importIcon(s);
    if (!s.resourcePath.empty()) resourceMgr->addResourcePath(s.resourcePath, true);
    logInfo("Loading colors");
    buildNamedColors();
    engine.loadFonts(s.fontsPerSet, s.fontTypes);
    logInfo("Setting video mode");
    engine.setVideoMode();
    // A held key repeats after 500 ms and then every 30 ms, about 33 times a second.
    SDL_EnableKeyRepeat(500, 30);
    // The root's constructor registers the engine keys here, so the manager must exist before
    // createRoot.
    commandMgr = new XCommandMgr;
    logInfo("Initializing audio");
    audio = new XAudio(!hasArgument(s, "-noAudio"));
    // The array belongs to SDL, which keeps it current as events are pumped; it must not be freed.
    keyState = SDL_GetKeyState(nullptr);
    mouse = new XMouse;
    fpsCounter = new XFps;
    gameClock = new XClock;
    logInfo("Creating console");
    engine.createRoot();
    JLog::closeBlock(2);
}
