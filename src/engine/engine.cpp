/*
 * Sets up the window and its fonts and creates the video mode that suits them. The calls build on
 * each other: configure() stores the grid size and empties the font sets, startSDL() reads the
 * desktop size, and loadFonts() uses both to keep the sets that fit before it makes the first one
 * current. setVideoMode() derives the window from the current glyph size, publishes the surface in
 * screenSurface and sets the offsets shared by drawing and pixel-to-cell conversion.
 */
#include "engine/engine.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/command.h"
#include "engine/resource_mgr.h"
#include "engine/video_internal.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

KILN engine;
SDL_Surface* screenSurface = nullptr;
const std::string engineVersion = "0";

XResourceMgr* resourceMgr = nullptr;
XCommandMgr* commandMgr = nullptr;
XAudio* audio = nullptr;
uint8_t* keyState = nullptr;
XMouse* mouse = nullptr;
XFps* fpsCounter = nullptr;
XClock* gameClock = nullptr;

// setVideoMode() goes through this pointer both for the new mode and for restoring the old one, so
// a replacement sees both calls.
SetVideoModeCall sdlSetVideoMode = SDL_SetVideoMode;

namespace {
const char kEngineQuote = '"';
uint32_t engineTicks() {
    return SDL_GetTicks();
}
}  // namespace

void KILN::configure(int screenWidth, int screenHeight, int defaultGlyphWidth, int defaultGlyphHeight,
                     const std::string& fontFolder) {
    fullscreen_ = 0;
    offsetX_ = offsetY_ = 0;
    desktopWidth_ = desktopHeight_ = 0;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    defaultGlyphWidth_ = defaultGlyphWidth;
    defaultGlyphHeight_ = defaultGlyphHeight;
    fontFolder_ = fontFolder;
    // The sets own the object currentFontSet_ points to, so pointer and index must be reset along
    // with them.
    fontSets_.clear();
    currentFontSetIndex_ = -1;
    currentFontSet_ = nullptr;
    fontSetHook_ = nullptr;
    noOtherFontSetHook_ = nullptr;
    fullscreenFontSetIndex_ = -1;
    activeHook_ = nullptr;
    statusExpiry_ = 0;
}

void KILN::startSDL() {
    // Has to be in the environment before the window is created. SDL_putenv() may keep the pointer
    // it gets, which a string literal allows because it lives as long as the program.
    SDL_putenv(const_cast<char*>("SDL_VIDEO_CENTERED=center"));
    logInfo("Starting SDL");
    // SDL_INIT_NOPARACHUTE stops SDL from catching fatal signals itself, which leaves them to
    // handlers such as those of installCrashHandler().
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        logFatal(std::string("SDL_Init() failed: ") + SDL_GetError(), "KILN_Init()");
        return;
    }
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (refusesVideoDriver(driver, requested ? requested : "")) {
        // SDL found no display and fell back to drawing in the terminal, where the game would
        // run unseen. Giving the terminal back first lets the message be read there.
        SDL_Quit();
        logFatal(std::string("No display to open the window on: SDL chose its text-mode video driver \"") +
                     driver + "\" (set SDL_VIDEODRIVER=" + driver + " to play in the terminal all the same)",
                 "KILN_Init()");
        return;
    }
    // SDL's tick counter starts with SDL_Init(), so the log can move to it only from here on.
    JLog::setTickSource(engineTicks);
    // Must be read before the first mode change: afterwards SDL reports the size of the current
    // mode here instead of the desktop's.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktopWidth_ = info ? info->current_w : 0;
    desktopHeight_ = info ? info->current_h : 0;
}

// Driver "caca" is refused when the request is empty or names "aalib", and accepted when the
// request is "caca" too. Other drivers pass whatever was requested.
bool KILN::refusesVideoDriver(const std::string& driver, const std::string& requested) {
    return (driver == "caca" || driver == "aalib") && requested != driver;
}

// Before a font set is current the configured default stands in, so setVideoMode() can size a
// window before loadFonts() has run.
int KILN::getGlyphWidth() const {
    return currentFontSet_ ? currentFontSet_->glyphWidth : defaultGlyphWidth_;
}
int KILN::getGlyphHeight() const {
    return currentFontSet_ ? currentFontSet_->glyphHeight : defaultGlyphHeight_;
}
std::string KILN::getFontSetName() const {
    return currentFontSet_ ? currentFontSet_->name : std::string();
}

void KILN::setCaption(const std::string& title, const std::string& iconTitle) {
    title_ = title;
    iconTitle_ = iconTitle;
    applyCaption();
}

void KILN::applyCaption() {
    SDL_WM_SetCaption(title_.c_str(), iconTitle_.c_str());
}

void KILN::showTimedText(const std::string& text) {
    statusText_ = text;
    // The frame reads the expiry against the loop's clock: start it on the same clock.
    statusExpiry_ = loopNow() + 5000;
}

// The division rounds down: with an expiry of 6000, tick 1000 shows 5s, tick 1001 shows 4s, tick
// 5999 shows 0s, and from 6000 on the text is empty.
std::string KILN::timedText(uint32_t now) const {
    if (now >= statusExpiry_) return std::string();
    return statusText_ + " (" + intToString(static_cast<int>((statusExpiry_ - now) / 1000)) + "s)";
}

void KILN::mapGlyph(int fontType, int code, int column, int row) {
    if (fontType >= 0 && fontType < static_cast<int>(fontTypes_.size()))
        fontTypes_[fontType].mapGlyph(code, column, row);
}

void KILN::mapGlyphRange(int fontType, int firstCode, int lastCode, int column, int row) {
    if (fontType >= 0 && fontType < static_cast<int>(fontTypes_.size()))
        fontTypes_[fontType].mapGlyphRange(firstCode, lastCode, column, row);
}

// The index must exist. Removing a set frees it and moves later ones down; loadFonts() removes
// just the last one, so the indexes it has already stored stay right.
void KILN::removeFontSet(int index) {
    fontSets_.erase(fontSets_.begin() + index);
}

void KILN::loadFonts(int fontsPerSet, const std::vector<XFontTypeDesc>& descriptions) {
    logInfo("Initializing font type data");
    narrowFontsOnly_ = true;
    glyphMaps.clear();  // the maps belong to the font types built here
    // The elements are created before init() hands out the addresses of their maps. Growing the
    // vector later would leave glyphMaps and the fonts' type pointers dangling, and sets from an
    // earlier load must be gone by now for the same reason.
    fontTypes_.assign(static_cast<size_t>(fontsPerSet), XFontType());
    for (int i = 0; i < fontsPerSet && i < static_cast<int>(descriptions.size()); ++i) {
        fontTypes_[i].init(descriptions[i].wide, descriptions[i].columns, descriptions[i].rows);
        if (descriptions[i].wide) narrowFontsOnly_ = false;
    }

    logInfo("Mapping standard ASCII values");
    // The ranges fit together on a 32-column sheet: codes 32 to 63 fill row 0, 64 wraps to the
    // start of row 1, 91 to 96 take columns 1 to 6 and 123 to 126 columns 7 to 10. Letters have
    // rows 2 and 3 to themselves.
    for (auto& type : fontTypes_) {
        type.mapGlyphRange(32, 64, 0, 0);
        type.mapGlyphRange(91, 96, 1, 1);
        type.mapGlyphRange(123, 126, 7, 1);
        type.mapGlyphRange(65, 90, 0, 2);
        type.mapGlyphRange(97, 122, 0, 3);
    }

    logOpenBlock("Loading fonts");
    std::vector<std::string> available;
    if (resourceMgr) resourceMgr->enumerateFiles(fontFolder_, available, "png");
    if (available.empty())
        logFatal("No fonts found in " + std::string(1, kEngineQuote) + fontFolder_ + kEngineQuote,
                 "KILN::loadFonts()");

    const std::string configPath = fontFolder_ + "/" + "_config.xt";
    std::ifstream config(contentPath(configPath));
    if (!config) logFatal("Unable to open config file (" + configPath + ")", "KILN::loadFonts()");

    for (FontConfigLine& entry : readFontConfig(config, fontsPerSet)) {
        const std::string& name = entry.name;
        // The offered flag counts only once a set has been kept: until then a line is tried
        // whatever its flag, as the engine needs one set to start with.
        if (!fontSets_.empty() && !entry.offered) {
            logInfo("[font set skipped: " + name + "] (unavailable)");
            continue;
        }
        fontSets_.push_back(std::make_unique<XFontSet>());
        const int index = static_cast<int>(fontSets_.size()) - 1;
        XFontSet& set = *fontSets_.back();
        if (!set.init(name, entry.sheets, available)) {
            if (fontSets_.size() == 1) {
                logFatal("Unable to load default font set (" + printableText(name) + ")",
                         "KILN::loadFonts()");
                removeFontSet(index);
            } else {
                logError("Unable to load font set " + std::string(1, kEngineQuote) + printableText(name) +
                             kEngineQuote,
                         "KILN::loadFonts()");
                removeFontSet(index);
            }
            continue;
        }
        // Classic SDL's dummy driver reports a 0 x 0 desktop: with no size known, every set fits.
        if (isDesktopKnown() && (set.glyphWidth * screenWidth_ > desktopWidth_ ||
                                 set.glyphHeight * screenHeight_ > desktopHeight_)) {
            // On a grid of 160 columns, 14-pixel glyphs need 2240 pixels and are dropped on a
            // 1920-pixel desktop.
            logInfo("[font set removed: " + name + "] (resolution exceeds desktop)");
            removeFontSet(index);
            continue;
        }
        // Full screen gets the tallest glyphs that fit; on a tie the earlier set stays.
        if (fullscreenFontSetIndex_ < 0 || set.glyphHeight > fontSets_[fullscreenFontSetIndex_]->glyphHeight)
            fullscreenFontSetIndex_ = index;
    }
    if (fontSets_.empty()) logFatal("Unable to load any fonts", "KILN::loadFonts()");
    JLog::closeBlock(2);
    if (fontSets_.empty()) return;

    currentFontSetIndex_ = 0;
    currentFontSet_ = fontSets_[0].get();
    // A first set with the default glyph size changes no mode here, so the window for that size
    // has to come from another setVideoMode() call.
    if (currentFontSet_->glyphWidth != defaultGlyphWidth_ ||
        currentFontSet_->glyphHeight != defaultGlyphHeight_)
        setVideoMode();
}

void KILN::setVideoMode() {
    const char* place = "KILN::setVideoMode()";
    if (fullscreen_ && !isDesktopKnown()) {
        logError("Full screen is not available: the desktop size is unknown", place);
        fullscreen_ = 0;
    }
    const Uint32 flags = SDL_ANYFORMAT | (fullscreen_ ? SDL_FULLSCREEN : 0);
    const int neededW = screenWidth_ * getGlyphWidth(), neededH = screenHeight_ * getGlyphHeight();
    const int targetW = fullscreen_ ? desktopWidth_ : neededW,
              targetH = fullscreen_ ? desktopHeight_ : neededH;
    // Can only be true in full screen: in a window the target is the needed size itself.
    if (neededW > targetW || neededH > targetH) {
        logFatal("Unsupported fullscreen mode (fonts filtered assuming no custom fullscreen resolution)",
                 place);
        return;
    }
    int bestW = 99999, bestH = 99999;
    SDL_Rect** modes = SDL_ListModes(nullptr, flags);
    if (!modes) {
        logFatal("No video modes available for specified format", place);
        return;
    }
    // SDL's marker for "any size will do". It is not a list, and reading it as one would follow a
    // bad pointer.
    if (modes == reinterpret_cast<SDL_Rect**>(-1)) {
        bestW = targetW;
        bestH = targetH;
    } else {
        for (int i = 0; modes[i]; ++i) {
            const int w = modes[i]->w, h = modes[i]->h;
            // A mode replaces the best so far only if it is no larger in either direction. For a
            // 1280 x 720 target, 1920 x 1080 is taken first, 1600 x 1200 is passed over as taller,
            // and 1280 x 1024 then wins.
            if (w >= targetW && w <= bestW && h >= targetH && h <= bestH &&
                SDL_VideoModeOK(w, h, 32, flags)) {
                bestW = w;
                bestH = h;
            }
        }
    }
    // A failed change may leave SDL without a usable screen: keep (or get back) a surface so
    // that the fatal-error screen has something to draw on.
    SDL_Surface* previous = screenSurface;
    // Copied now because the mode change may free the old surface, after which its fields cannot
    // be read.
    const int previousW = previous ? previous->w : 0, previousH = previous ? previous->h : 0;
    const Uint32 previousFlags = previous ? previous->flags : 0;
    SDL_Surface* surface = sdlSetVideoMode(bestW, bestH, 32, flags);
    if (!surface) {
        // The message is saved first, since the attempt to restore the old mode can overwrite
        // SDL's error text.
        const std::string error = SDL_GetError();
        if (previous) {
            SDL_Surface* restored =
                sdlSetVideoMode(previousW, previousH, 32, previousFlags & (SDL_ANYFORMAT | SDL_FULLSCREEN));
            screenSurface = restored ? restored : SDL_GetVideoSurface();
        }
        logFatal("SDL_SetVideoMode() failed: " + error, place);
        return;
    }
    screenSurface = surface;
    if (fullscreen_) {
        // Centres the grid: 1600 pixels of cells on a 1920-pixel screen leave 160 on the left.
        offsetX_ = (surface->w - neededW) / 2;
        offsetY_ = (surface->h - neededH) / 2;
    } else {
        offsetX_ = offsetY_ = 0;
    }
    SDL_UpdateRect(surface, 0, 0, 0, 0);
    SDL_Event event;
    // Events queued up during the change are dropped. This comes before forgetHeldKeys() because
    // polling also updates SDL's key table and could mark keys as held again.
    while (SDL_PollEvent(&event)) {
    }
    forgetHeldKeys();
}

void forgetHeldKeys() {
    // A modifier let go while the window is rebuilt can be lost on the way (a quick Ctrl+Page
    // Up, its Ctrl released during the resize): SDL would then add Ctrl to every later key, and
    // no plain key would work until Ctrl was pressed again. Every key counts as up after a mode
    // change, as SDL itself does when the window loses the focus; the key table is cleared too,
    // or SDL would drop the next real Ctrl press as "no change".
    SDL_SetModState(KMOD_NONE);
    int count = 0;
    // SDL returns its own live table, not a copy, so clearing it changes what SDL believes is
    // pressed.
    Uint8* keys = SDL_GetKeyState(&count);
    if (keys) std::fill(keys, keys + count, Uint8{0});
    modifierFlags = ModifierFlags{};
}
