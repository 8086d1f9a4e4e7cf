#include "engine/command.h"
#include "engine/video_internal.h"
#include "engine_fixture.h"

namespace {

class VideoTest : public EngineTest {
protected:
    void TearDown() override {
        sdlSetVideoMode = SDL_SetVideoMode;
        EngineTest::TearDown();
    }
};

SDL_Surface* failingSetVideoMode(int width, int height, int bpp, Uint32 flags) {
    if (width != 960) {
        SDL_SetError("mode refused");
        return nullptr;
    }
    return SDL_SetVideoMode(width, height, bpp, flags);
}

}  // namespace

TEST_F(VideoTest, WindowedModeFitsTheCellGrid) {
    engine.setVideoMode();
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 160 * 6);
    EXPECT_EQ(screenSurface->h, 60 * 12);
    EXPECT_EQ(engine.getOffsetX(), 0);
    EXPECT_EQ(engine.pixelToCellX(13), 2);
    EXPECT_EQ(engine.pixelToCellY(25), 2);
    EXPECT_EQ(JLog::entryCount(), 1) << lastEntry();
}

// Used to go wrong: a video-mode change that failed at run time left a null screen surface,
// which the fatal-error screen then filled; the old mode is kept.
TEST_F(VideoTest, FailedModeChangeKeepsAScreen) {
    engine.setVideoMode();
    ASSERT_NE(screenSurface, nullptr);
    sdlSetVideoMode = failingSetVideoMode;
    engine.configure(160, 60, 8, 16, "core/fonts");
    EXPECT_THROW(engine.setVideoMode(), FatalLogError);
    EXPECT_EQ(lastEntry(), "SDL_SetVideoMode() failed: mode refused | KILN::setVideoMode()");
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 960);
    EXPECT_NE(screenSurface->pixels, nullptr);
    EXPECT_EQ(SDL_FillRect(screenSurface, nullptr, 0), 0);
}

// Used to go wrong: a Ctrl released while a font-set switch rebuilt the window could be lost,
// and every later key then arrived as Ctrl+key (F4 no longer quit). A mode change leaves no key
// held, and the next real Ctrl press counts again.
TEST_F(VideoTest, AModeChangeLeavesNoKeyHeld) {
    engine.setVideoMode();
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_LCTRL] = 1;
    SDL_SetModState(KMOD_LCTRL);
    modifierFlags.ctrl = modifierFlags.shift = true;
    engine.setVideoMode();
    EXPECT_EQ(SDL_GetModState(), KMOD_NONE);
    EXPECT_EQ(keys[SDLK_LCTRL], 0);
    EXPECT_FALSE(modifierFlags.ctrl);
    EXPECT_FALSE(modifierFlags.shift);
}

TEST_F(VideoTest, PixelToCellTruncatesTowardZero) {
    engine.configure(160, 60, 6, 12, "core/fonts");
    EXPECT_EQ(engine.pixelToCellX(-5), 0) << "less than a glyph left of the grid";
    EXPECT_EQ(engine.pixelToCellX(-6), -1);
    EXPECT_EQ(engine.pixelToCellY(-11), 0);
}

// Used to go wrong: the seconds left were computed from a second tick read after the expiry
// test, so a text that expired in between showed "(4294967s)"; one tick value decides both.
TEST_F(VideoTest, TimedTextCountsDownFromOneTickRead) {
    engine.showTimedText("Saved");
    const uint32_t expiry = engine.getStatusExpiry();
    EXPECT_EQ(engine.timedText(expiry - 5000), "Saved (5s)");
    EXPECT_EQ(engine.timedText(expiry - 4001), "Saved (4s)");
    EXPECT_EQ(engine.timedText(expiry - 1), "Saved (0s)");
    EXPECT_EQ(engine.timedText(expiry), "");
    EXPECT_EQ(engine.timedText(expiry + 1), "");
    SDL_Delay(5);
    engine.showTimedText("Loaded");
    EXPECT_GT(engine.getStatusExpiry(), expiry) << "a new text restarts the 5000 ms";
    EXPECT_EQ(engine.getStatusText(), "Loaded");
}

TEST_F(VideoTest, CaptionsAreKeptForReuse) {
    engine.setVideoMode();
    engine.setCaption("VANGUARD", "VG");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_SetCaption("FPS: 60", nullptr);
    engine.applyCaption();
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "VANGUARD");
    EXPECT_STREQ(icon, "VG");
}

// With no display SDL fell back to drawing in the terminal and the game ran unseen; it is
// refused unless the user chose that driver.
TEST(VideoDriver, TextModeDriversAreRefusedUnlessRequested) {
    const struct {
        const char* driver;
        const char* requested;
        bool refused;
    } rows[] = {
        {"caca", "", true},        {"aalib", "", true}, {"caca", "aalib", true},   {"caca", "caca", false},
        {"aalib", "aalib", false}, {"x11", "", false},  {"dummy", "dummy", false}, {"fbcon", "", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(KILN::refusesVideoDriver(r.driver, r.requested), r.refused)
            << r.driver << " / " << r.requested;
}
