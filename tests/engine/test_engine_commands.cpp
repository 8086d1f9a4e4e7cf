/*
 * Checks how the engine's own commands (font set, full screen, pause, screenshot) and bindings
 * added by a game travel from an input event to the consoles and then to the engine. The tests
 * feed in key and mouse events, and a console under the root notes each command it is offered and
 * either takes it or lets it pass on. The effects are read from the shared engine state: the font
 * set's name, the screen surface, the last log entry and a count of font-set hook calls. That
 * count is global, so it has to be reset before a test relies on it.
 */
#include <cstring>
#include <functional>

#include "started_engine.h"

namespace {

int hookCalls = 0;
void countHook() {
    ++hookCalls;
}

// A console of the game on top of the root that records the commands it is offered.
class Recorder : public XConsole {
public:
    explicit Recorder(XConsole* parent) : XConsole(parent, 160, 60, 0, 0) {}
    // Returning true takes the command, which keeps the engine from acting on it; false lets it go
    // on. The id is noted either way.
    bool input(const Command& c) override {
        ids.push_back(c.id);
        return c.id == takes;
    }
    std::vector<int> ids;
    // With -1 the console declines the commands of these tests, so the engine's own handling still
    // runs.
    int takes = -1;
};

class EngineCommands : public StartedEngine {
protected:
    void SetUp() override {
        StartedEngine::SetUp();
        // The counter outlives the fixture, so calls counted by an earlier test must be cleared
        // here.
        hookCalls = 0;
        engine.setFontSetHook(countHook);
        recorder_ = new Recorder(engine.getRootConsole());
    }
    // Hands over the ids noted since the last call and leaves the record empty, so each
    // expectation sees only the events sent after the previous one.
    std::vector<int> take() {
        std::vector<int> ids;
        ids.swap(recorder_->ids);
        return ids;
    }
    Recorder* recorder_ = nullptr;
};

using Ids = std::vector<int>;

TEST_F(EngineCommands, CtrlPageUpSwitchesToTheNextFontSetOnce) {
    key(SDL_KEYDOWN, SDLK_LCTRL);
    key(SDL_KEYDOWN, SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{CMD_NEXT_FONTSET});
    key(SDL_KEYUP, SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{});
    EXPECT_EQ(engine.getFontSetName(), "8x13");
    // One press and release make one switch: the press fires the command and the release adds no
    // second one.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(screenSurface->w, 160 * 8);
    EXPECT_EQ(screenSurface->h, 60 * 13);
    EXPECT_EQ(lastEntry(), "Font set \"8x13\" selected | KILN::setFontSet()");
    // The mode change resets SDL's key table: the modifier counts again once it is pressed.
    key(SDL_KEYDOWN, SDLK_LCTRL);
    key(SDL_KEYDOWN, SDLK_PAGEDOWN);
    EXPECT_EQ(take(), Ids{CMD_PREV_FONTSET});
    EXPECT_EQ(engine.getFontSetName(), "6x12");
}

TEST_F(EngineCommands, AltReturnFiresOnlyOnRelease) {
    key(SDL_KEYDOWN, SDLK_RALT);
    key(SDL_KEYDOWN, SDLK_RETURN);
    EXPECT_EQ(take(), Ids{});
    key(SDL_KEYUP, SDLK_RETURN);
    EXPECT_EQ(take(), Ids{CMD_FULLSCREEN});
}

TEST_F(EngineCommands, PausedLeavesOnlyDomainZeroLive) {
    int game = commandMgr->addDomain();
    CommandBinding b;
    b.id = kFirstGameCommand;
    b.name = "game_key";
    b.code = 'g';
    commandMgr->addCommand(game, b);
    commandMgr->setDomainActive(game, true);
    tap('g');
    EXPECT_EQ(take(), Ids{kFirstGameCommand});
    tap(SDLK_PAUSE);
    EXPECT_EQ(take(), Ids{CMD_PAUSE});
    EXPECT_TRUE(gameClock->paused);
    tap('g');
    EXPECT_EQ(take(), Ids{});
    tap(SDLK_PAUSE);
    EXPECT_FALSE(gameClock->paused) << "the engine's own commands still work while paused";
    // Drops the pause command noted by the second tap, so the last check sees the game's key
    // alone.
    take();
    tap('g');
    EXPECT_EQ(take(), Ids{kFirstGameCommand});
}

// The new binding uses the Print key in domain 0, where "screenshot" already has it. The clash is
// found by definition, not by name or id, which both differ.
TEST_F(EngineCommands, DuplicateOfAnEngineBindingIsRefused) {
    CommandBinding b;
    b.id = kFirstGameCommand;
    b.name = "my_shot";
    b.code = SDLK_PRINT;
    commandMgr->addCommand(0, b);
    EXPECT_EQ(
        lastEntry(),
        "Existing command (\"screenshot\") has same definition as \"my_shot\" | XCommandMgr::addCommand()");
}

TEST_F(EngineCommands, PrintTakesAScreenshotUnlessAConsoleTakesIt) {
    recorder_->takes = CMD_SCREENSHOT;
    tap(SDLK_PRINT);
    EXPECT_FALSE(std::filesystem::exists("screenshot000.png")) << "children are asked first";
    recorder_->takes = -1;
    tap(SDLK_PRINT);
    EXPECT_TRUE(std::filesystem::exists("screenshot000.png"));
}

// Hiding the root stops both halves: the recorder below it is offered nothing, and the engine does
// not switch the font set either.
TEST_F(EngineCommands, HiddenRootTakesNothing) {
    engine.getRootConsole()->setHidden(true);
    key(SDL_KEYDOWN, SDLK_LCTRL);
    key(SDL_KEYDOWN, SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{});
    EXPECT_EQ(engine.getFontSetName(), "6x12");
}

TEST_F(EngineCommands, MouseCommandsCarryTheCellUnderThePointer) {
    CommandBinding b;
    b.id = kFirstGameCommand;
    b.name = "click";
    b.key = false;
    b.code = SDL_BUTTON_LEFT;
    commandMgr->addCommand(0, b);
    Pos2D got;
    struct Clicks : XConsole {
        Pos2D* out;
        Clicks(XConsole* p, Pos2D* o) : XConsole(p, 10, 10, 20, 5), out(o) {}
        bool input(const Command& c) override {
            *out = c.pos;
            return true;
        }
    };
    new Clicks(engine.getRootConsole(), &got);
    // With 6 x 12 glyphs, pixel (129, 95) lies in cell (129 / 6, 95 / 12) = (21, 7). The position
    // stays in cells of the whole screen; counted from the console's corner at (20, 5) it would be
    // (1, 2).
    commandMgr->handleEvent(SDL_MOUSEBUTTONDOWN,
                            mouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 6 * 21 + 3, 12 * 7 + 11));
    EXPECT_EQ(got, Pos2D(21, 7));
}

// With a desktop of unknown size (SDL's dummy driver reports 0 x 0) full screen used to switch
// to the tallest font set and stay windowed, and the next toggle tried to enter again.
TEST_F(EngineCommands, FullScreenOnAnUnknownDesktopChangesNothing) {
    ASSERT_FALSE(engine.isDesktopKnown());
    engine.toggleFullscreen();
    EXPECT_EQ(lastEntry(),
              "Full screen is not available: the desktop size is unknown | KILN::toggleFullscreen()");
    EXPECT_FALSE(engine.isFullscreen());
    EXPECT_EQ(engine.getFontSetName(), "6x12");
    EXPECT_EQ(screenSurface->w, 960);
    EXPECT_EQ(hookCalls, 0);
}

/// The colour of a pixel of the screen surface.
XColor screenPixel(int x, int y) {
    SDL_LockSurface(screenSurface);
    Uint32 p = 0;
    const int bpp = screenSurface->format->BytesPerPixel;
    // Rows are pitch bytes apart, which can be more than width times bpp. Only bpp bytes are
    // copied, so a read of the last pixel stays inside the surface, and the zeroed p leaves the
    // remaining bytes 0.
    std::memcpy(&p, static_cast<Uint8*>(screenSurface->pixels) + y * screenSurface->pitch + x * bpp, bpp);
    SDL_UnlockSurface(screenSurface);
    XColor c;
    SDL_GetRGB(p, screenSurface->format, &c.r, &c.g, &c.b);
    return c;
}

// Full screen takes the desktop's size with the tallest set, the cells centred in it, and
// leaving it returns to the set of the window even after a switch made in full screen.
TEST_F(EngineCommands, FullScreenFillsTheDesktopAndLeavesToTheWindowsSet) {
    engine.setDesktopSize(1700, 1250);
    engine.setFontSet(1);
    // Choosing set 1 has already called the hook, so counting starts after it.
    hookCalls = 0;
    // Marks the grid's first cell, so that a single pixel tells where the grid begins on the
    // screen.
    recorder_->setBackColor(0, 0, blue5, BLEND_SET);
    auto altReturn = [] {
        key(SDL_KEYDOWN, SDLK_LALT);
        tap(SDLK_RETURN);
        key(SDL_KEYUP, SDLK_LALT);
    };
    struct Expect {
        const char* when;
        bool fullscreen;
        const char* set;
        // The hooks field is the total since the last reset of hookCalls, not the calls of one
        // step.
        int w, h, offsetX, offsetY, hooks;
    };
    auto check = [](const Expect& e) {
        EXPECT_EQ(engine.isFullscreen(), e.fullscreen) << e.when;
        EXPECT_EQ(engine.getFontSetName(), e.set) << e.when;
        EXPECT_EQ((screenSurface->flags & SDL_FULLSCREEN) != 0, e.fullscreen) << e.when;
        EXPECT_EQ(screenSurface->w, e.w) << e.when;
        EXPECT_EQ(screenSurface->h, e.h) << e.when;
        EXPECT_EQ(engine.getOffsetX(), e.offsetX) << e.when;
        EXPECT_EQ(engine.getOffsetY(), e.offsetY) << e.when;
        EXPECT_EQ(hookCalls, e.hooks) << e.when;
        // The mode change redraws every cell at once, the first one at the offset.
        EXPECT_EQ(screenPixel(e.offsetX, e.offsetY), blue5) << e.when;
        // Without a margin the pixel to the left would have x = -1, outside the surface.
        if (e.offsetX > 0) {
            EXPECT_EQ(screenPixel(e.offsetX - 1, e.offsetY), black) << e.when << ": margin";
        }
    };
    // The only render call of this test: the later checks find the blue cell without another frame
    // being drawn.
    engine.render();
    altReturn();
    // The 10x20 set needs 1600 x 1200 of the 1700 x 1250 desktop, which leaves margins of 50 and
    // 25 pixels on each side. Going from 8x13 to 10x20 is one hook call.
    check({"entered", true, "10x20", 1700, 1250, (1700 - 1600) / 2, (1250 - 1200) / 2, 1});
    engine.nextFontSet();
    // The surface keeps the desktop's size and only the offsets grow, here to 370 and 265.
    check({"switched in full screen", true, "6x12", 1700, 1250, (1700 - 960) / 2, (1250 - 720) / 2, 2});
    altReturn();
    check({"left", false, "8x13", 160 * 8, 60 * 13, 0, 0, 3});

    // Set 3 is 10x20, the one full screen picks anyway. Entering and leaving then change the mode
    // but not the font set, so the hook must stay silent.
    engine.setFontSet(3);
    hookCalls = 0;
    altReturn();
    check({"entered with the tallest set", true, "10x20", 1700, 1250, 50, 25, 0});
    altReturn();
    check({"left to the same set", false, "10x20", 1600, 1200, 0, 0, 0});
}

TEST_F(EngineCommands, FontSetSwitchEdgeCases) {
    engine.setFontSet(0);
    EXPECT_EQ(hookCalls, 0) << "the current set again changes nothing";
    // The sets form a ring: going back from the first, 6x12, gives the last, 10x20, and going
    // forward from there returns to the first.
    engine.prevFontSet();
    EXPECT_EQ(engine.getFontSetName(), "10x20");
    engine.nextFontSet();
    EXPECT_EQ(engine.getFontSetName(), "6x12");
    EXPECT_FALSE(engine.setFontSetByName("no such set"));
    EXPECT_EQ(engine.getFontSetName(), "6x12");
    EXPECT_TRUE(engine.setFontSetByName("9x15"));
    EXPECT_EQ(screenSurface->w, 160 * 9);
    // Three real switches: back, forward and by name. The repeated set 0 and the unknown name add
    // none.
    EXPECT_EQ(hookCalls, 3);
}

}  // namespace
