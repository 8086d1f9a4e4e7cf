#pragma once
// The engine object: the window and its video mode, the font sets, the root console, the
// timed status text and the hooks through which the engine calls back into the game.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/font.h"

struct SDL_Surface;
class XRoot;
class XResourceMgr;
class XCommandMgr;
class XAudio;
class XMouse;
class XFps;
class XClock;

/// What the engine needs to know about one font position of a set.
struct XFontTypeDesc {
    bool wide;
    int columns, rows;
};

class KILN {
public:
    using Hook = void (*)();

    /// Fills the engine's settings as start-up does: windowed, no fonts, no hooks.
    void configure(int screenWidth, int screenHeight, int defaultGlyphWidth, int defaultGlyphHeight,
                   const std::string& fontFolder);
    /// Starts SDL's timer and video, reads the desktop size and moves the log's clock to SDL's ticks.
    /// A text-mode video driver that the user did not ask for is FATAL: there is no display.
    void startSDL();
    /// Whether SDL's video driver is one that draws in the terminal (SDL's fallback when there
    /// is no display) and the user did not request it through SDL_VIDEODRIVER.
    static bool refusesVideoDriver(const std::string& driver, const std::string& requested);
    /// Builds the font types, loads every font set of "_config.xt" that fits, and makes the first current.
    void loadFonts(int fontsPerSet, const std::vector<XFontTypeDesc>& descriptions);
    /// (Re)creates screenSurface for the current font set and the fullscreen flag.
    void setVideoMode();
    void setCaption(const std::string& title, const std::string& iconTitle);
    void applyCaption();
    /// Shows text on screen for 5000 ms.
    void showTimedText(const std::string& text);
    /// The status text with its seconds left as the frame shows it at tick now; "" once expired.
    std::string timedText(uint32_t now) const;
    void setFontSetHook(Hook hook) { fontSetHook_ = hook; }
    /// Called when the font-set keys find no other set to switch to.
    void setNoOtherFontSetHook(Hook hook) { noOtherFontSetHook_ = hook; }
    void setActiveHook(Hook hook) { activeHook_ = hook; }
    /// Saves the screen as a PNG; an empty name takes the first free "./screenshot%03d.png".
    void screenshot(const std::string& name);
    void mapGlyph(int fontType, int code, int column, int row);
    void mapGlyphRange(int fontType, int firstCode, int lastCode, int column, int row);

    // Start-up, the main loop and the drawing of a frame.
    using TickSource = uint32_t (*)();
    /// The log's settings: "run.log", the lowest level, the first line (the engine's own
    /// without a title), the callback (the fatal-error screen without one).
    static void startLog(int minLevel, const std::string* title, void (*callback)(int),
                         bool showFatalMessage);
    /// The root console and the copy of its last drawn frame.
    void createRoot();
    /// Deletes the root console; the game never does (tests start the engine many times).
    void destroyRoot();
    /// Never returns: steps, one frame, the window's events, forever.
    [[noreturn]] void run();
    /// One pass of the loop.
    void runFrame();
    /// Credits the real time elapsed up to now (at most 140 ms) and runs the update steps
    /// it pays for, then the hidden steps that follow them (setHiddenStepCheck); returns the
    /// number of steps run.
    int runSteps(uint32_t now);
    void updateRoot();
    void render();
    /// Only puts the root's cells on the screen and flips it.
    void present();
    void handleEvents();
    /// Asked after a frame's paced steps: true while the next update step would show the player
    /// nothing (the computer's sides acting where the player cannot see). Such steps run back
    /// to back, up to 40 ms of real time a frame, instead of waiting on the clock; null (the
    /// default) paces every step.
    using HiddenStepCheck = bool (*)();
    static void setHiddenStepCheck(HiddenStepCheck check);
    /// Where the loop, the game clock and the frame counter read the time; SDL's ticks unless
    /// replaced (tests).
    static void setLoopTickSource(TickSource source);
    /// The time as the loop reads it.
    static uint32_t loopNow();
    using SleepFunction = void (*)(uint32_t ms);
    /// How the frame cap sleeps; SDL_Delay unless replaced (tests, with their own clock).
    static void setLoopSleep(SleepFunction sleep);
    static void loopSleep(uint32_t ms);
    /// Draws the cells of console that differ from previous (all of them without previous).
    void drawCells(XConsole* console, SDL_Surface* surface, const std::vector<XCell>* previous);

    // Font-set switching and full screen.
    void setFontSet(int index);
    bool setFontSetByName(const std::string& name);
    void nextFontSet();
    void prevFontSet();
    void toggleFullscreen();

    XRoot* getRootConsole() const { return root_; }
    int getGlyphWidth() const;
    int getGlyphHeight() const;
    int getOffsetX() const { return offsetX_; }
    int getOffsetY() const { return offsetY_; }
    std::string getFontSetName() const;
    int pixelToCellX(int x) const { return (x - offsetX_) / getGlyphWidth(); }
    int pixelToCellY(int y) const { return (y - offsetY_) / getGlyphHeight(); }

    const std::string& getFontFolder() const { return fontFolder_; }
    bool isFullscreen() const { return fullscreen_ != 0; }
    void setFullscreenFlag(bool on) { fullscreen_ = on ? 1 : 0; }
    /// Classic SDL's dummy driver reports 0 x 0: then nothing can be fitted to the desktop.
    bool isDesktopKnown() const { return desktopWidth_ > 0 && desktopHeight_ > 0; }
    /// Stands in for the desktop size that startSDL read from the video driver, so that a run
    /// on a driver without a desktop (tests) can fit font sets and enter full screen.
    void setDesktopSize(int width, int height) {
        desktopWidth_ = width;
        desktopHeight_ = height;
    }
    const std::vector<XFontType>& getFontTypes() const { return fontTypes_; }
    std::vector<XFontType>& getFontTypes() { return fontTypes_; }
    int getFontSetCount() const { return static_cast<int>(fontSets_.size()); }
    const XFontSet* getFontSet(int index) const { return fontSets_[index].get(); }
    XFontSet* getCurrentFontSet() const { return currentFontSet_; }
    int getFullscreenFontSetIndex() const { return fullscreenFontSetIndex_; }
    bool hasNarrowFontsOnly() const { return narrowFontsOnly_; }
    const std::string& getStatusText() const { return statusText_; }
    uint32_t getStatusExpiry() const { return statusExpiry_; }

private:
    void removeFontSet(int index);
    void drawStatusText();

    int fullscreen_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    int desktopWidth_ = 0, desktopHeight_ = 0;
    std::string title_;
    std::string iconTitle_;
    int defaultGlyphWidth_ = 6, defaultGlyphHeight_ = 12;
    int screenWidth_ = 160, screenHeight_ = 60;
    XRoot* root_ = nullptr;             ///< created at start-up and never destroyed
    std::vector<XCell> previousFrame_;  ///< the root's cells as last drawn, row by row
    std::string fontFolder_;
    std::vector<XFontType> fontTypes_;
    std::vector<std::unique_ptr<XFontSet>> fontSets_;
    int currentFontSetIndex_ = -1;
    XFontSet* currentFontSet_ = nullptr;
    bool narrowFontsOnly_ = true;
    Hook fontSetHook_ = nullptr;
    Hook noOtherFontSetHook_ = nullptr;
    std::string windowedFontSetName_;
    int fullscreenFontSetIndex_ = -1;
    Hook activeHook_ = nullptr;
    std::string statusText_;
    uint32_t statusExpiry_ = 0;
};

extern KILN engine;
/// The video surface of the last successful video-mode change.
extern SDL_Surface* screenSurface;
extern const std::string engineVersion;

extern XResourceMgr* resourceMgr;
extern XCommandMgr* commandMgr;
extern XAudio* audio;
extern uint8_t* keyState;
extern XMouse* mouse;
extern XFps* fpsCounter;
extern XClock* gameClock;
