/*
 * Writes surfaces as PNG files, loads them again with SDL_image and compares the pixels, and
 * checks how screenshots are named and how failures are reported. paint() and expectPattern()
 * share channel(), so the expected value of a pixel is computed rather than stored. The fixture
 * moves the process into an empty folder of its own, because numbered screenshots go to the
 * working folder. engine.screenshot() saves what the global screenSurface points at, which the
 * tests set to a surface they own.
 */
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/screenshot.h"
#include "engine/startup.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr makeSurface(SDL_Surface* s) {
    return SurfacePtr(s, SDL_FreeSurface);
}

/// A pattern every pixel of which differs from its neighbours.
Uint8 channel(int x, int y, int c) {
    // Wraps modulo 256; channel(2, 1, 1) is 74 + 91 + 53 = 218. The offset per channel makes
    // swapped colours show up as errors.
    return static_cast<Uint8>(x * 37 + y * 91 + c * 53);
}

void paint(SDL_Surface* s, bool withAlpha) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = SDL_MapRGBA(s->format, channel(x, y, 0), channel(x, y, 1), channel(x, y, 2),
                                         withAlpha ? channel(x, y, 3) : 255);
            // Rows are pitch bytes apart, which can be more than width times pixel size: 13 pixels
            // of 3 bytes are 39 bytes, and a row may be padded.
            Uint8* at = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
            std::memcpy(at, &p, s->format->BytesPerPixel);  // little-endian hosts only
        }
    SDL_UnlockSurface(s);
}

/// Compares the PNG read back with the pattern; alpha only when expected.
void expectPattern(SDL_Surface* read, int w, int h, bool withAlpha, const char* what) {
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps a null surface
    // from being read below.
    ASSERT_NE(read, nullptr) << what << ": " << IMG_GetError();
    ASSERT_EQ(read->w, w) << what;
    ASSERT_EQ(read->h, h) << what;
    EXPECT_EQ(read->format->Amask != 0, withAlpha) << what;
    SDL_LockSurface(read);
    // Wrong pixels are counted, not asserted one by one, so the surface is unlocked in either case
    // and a bad picture gives one message.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Starts at zero because a 24-bit pixel fills only three of the four bytes.
            Uint32 p = 0;
            std::memcpy(&p,
                        static_cast<Uint8*>(read->pixels) + y * read->pitch + x * read->format->BytesPerPixel,
                        read->format->BytesPerPixel);
            Uint8 r, g, b, a;
            SDL_GetRGBA(p, read->format, &r, &g, &b, &a);
            if (r != channel(x, y, 0) || g != channel(x, y, 1) || b != channel(x, y, 2) ||
                (withAlpha && a != channel(x, y, 3)))
                ++wrong;
        }
    SDL_UnlockSurface(read);
    EXPECT_EQ(wrong, 0) << what;
}

class ScreenshotTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("vanguard_shots_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Saved before the change: the working folder belongs to the whole process, and TearDown()
        // must go back to the old one before it deletes this one.
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        // Any surface it still points at belonged to the test body, which has freed it by now.
        screenSurface = nullptr;
        LogCapture::TearDown();
    }
    fs::path dir_, old_;
};

}  // namespace

// Used to go wrong: the writer asked libpng for version "1.2.40", which libpng 1.6 refuses, so
// every screenshot failed; a known surface now reads back equal in every layout.
TEST_F(ScreenshotTest, KnownSurfacesReadBackEqual) {
    // PNG stores red, green, blue and alpha in that byte order. On a little-endian host a red mask
    // of 0x0000FF means red comes first, so the first two rows match the file's layout, while the
    // last two have to be rearranged: one has an unused byte, the other holds alpha in front.
    struct {
        const char* name;
        int bits;
        Uint32 rm, gm, bm, am;
        bool alpha;
    } table[] = {
        {"bytes r g b", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0, false},
        {"bytes r g b a", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true},
        {"32-bit screen format", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0, false},
        {"alpha in another byte order", 32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, true},
    };
    for (const auto& row : table) {
        auto s =
            makeSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, 13, 7, row.bits, row.rm, row.gm, row.bm, row.am));
        ASSERT_TRUE(s);
        paint(s.get(), row.alpha);
        ASSERT_EQ(savePNG(s.get(), "known.png", -1), 0) << row.name << ": " << SDL_GetError();
        auto back = makeSurface(IMG_Load("known.png"));
        expectPattern(back.get(), 13, 7, row.alpha, row.name);
    }
}

TEST_F(ScreenshotTest, PalettizedSurfaceKeepsItsColourKey) {
    auto s = makeSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, 8, 0, 0, 0, 0));
    ASSERT_TRUE(s);
    SDL_Color colors[3] = {{10, 20, 30, 0}, {200, 100, 50, 0}, {1, 2, 3, 0}};
    SDL_SetColors(s.get(), colors, 0, 3);
    std::memset(s->pixels, 1, static_cast<size_t>(s->pitch) * s->h);
    // Pixel 0 has the key's index and the others index 1, so byte 1 of the picture read back is an
    // ordinary pixel and must have the colour (200, 100, 50).
    static_cast<Uint8*>(s->pixels)[0] = 2;
    SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 2);
    ASSERT_EQ(savePNG(s.get(), "pal.png", 9), 0) << SDL_GetError();
    auto back = makeSurface(IMG_Load("pal.png"));
    ASSERT_TRUE(back);
    Uint8 r, g, b, a;
    SDL_GetRGBA(static_cast<Uint8*>(back->pixels)[1], back->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 50);
    EXPECT_TRUE(back->flags & SDL_SRCCOLORKEY) << "the key came back as transparency";
}

// The same pixels go in each time, so equal sizes are the sign that 12 was treated as 9; level 0
// stores without compressing and must come out larger.
TEST_F(ScreenshotTest, CompressionAboveNineIsNine) {
    auto s = makeSurface(createSurface(32, 16, false));
    paint(s.get(), false);
    ASSERT_EQ(savePNG(s.get(), "a.png", 12), 0);
    ASSERT_EQ(savePNG(s.get(), "b.png", 9), 0);
    EXPECT_EQ(fs::file_size("a.png"), fs::file_size("b.png"));
    ASSERT_EQ(savePNG(s.get(), "c.png", 0), 0);
    EXPECT_GT(fs::file_size("c.png"), fs::file_size("b.png"));
    EXPECT_EQ(savePNG(s.get(), "no/such/folder/d.png", 5), -1);
    EXPECT_EQ(writePNG(nullptr, nullptr, 5), -1);
}

// Only the existence of a file counts, not its content, so 001 is found free between 000 and 002.
// Three digits are a minimum width: once 000 to 999 are taken, the number grows to 1000.
TEST_F(ScreenshotTest, NumberingFillsTheFirstGap) {
    std::ofstream("screenshot000.png") << "x";
    std::ofstream("screenshot002.png") << "x";
    EXPECT_EQ(nextScreenshotName(), "./screenshot001.png");
    std::ofstream("screenshot001.png") << "x";
    for (int i = 3; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot%03d.png", i);
        std::ofstream(name) << "x";
    }
    EXPECT_EQ(nextScreenshotName(), "./screenshot1000.png");
}

TEST_F(ScreenshotTest, ScreenshotSavesTheScreenSurface) {
    auto s = makeSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, 20, 10, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0));
    paint(s.get(), false);
    screenSurface = s.get();
    engine.screenshot("");
    auto back = makeSurface(IMG_Load("screenshot000.png"));
    expectPattern(back.get(), 20, 10, false, "screen");
    EXPECT_EQ(JLog::entryCount(), 0);
}

// Used to go wrong: a failed screenshot vanished without a trace; it now leaves a WARNING.
TEST_F(ScreenshotTest, FailedScreenshotLogsAWarning) {
    auto s = makeSurface(createSurface(4, 4, false));
    screenSurface = s.get();
    engine.screenshot("no/such/folder/shot.png");
    ASSERT_EQ(JLog::entryCount(), 1);
    EXPECT_EQ(JLog::entry(-1).level, LOG_WARNING);
    EXPECT_EQ(lastEntry().rfind("Unable to save screenshot no/such/folder/shot.png", 0), 0u) << lastEntry();
    screenSurface = nullptr;
    engine.screenshot("shot.png");
    EXPECT_EQ(JLog::entryCount(), 2) << "no screen yet";
}

namespace {

/// While it lives, no file of this process may grow past limit bytes, as on a disk that is
/// full there; the log file, smaller, still takes its entries.
class FullDisk {
public:
    explicit FullDisk(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered; an ordinary process could not raise the hard limit
        // again, and the destructor would then fail to restore it.
        rlimit low = old_;
        low.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &low);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

// A clock that stands still, so nothing timed by the loop ticks moves on while the test runs.
uint32_t statusClock() {
    return 1000;
}

}  // namespace

// Used to go wrong: on a full disk the writer ignored the failed writes and the failed close,
// so a truncated screenshotNNN.png was left behind and nothing told the player.
TEST_F(ScreenshotTest, ScreenshotOnAFullDiskLeavesNoFileAndTellsThePlayer) {
    JLog::setCallback(showFatalScreen);  // as the game runs: warnings become the status text
    KILN::setLoopTickSource(statusClock);
    // Noise hardly compresses, so the files come to about 4800 and 60000 bytes. The limit is 4096:
    // the first picture passes it only with its last bytes, the second long before its end.
    struct {
        const char* name;
        int w, h;  ///< of a screen of noise, whose picture is about 3 * w * h bytes
    } table[] = {
        {"the last bytes fail at the close", 40, 40},
        {"a write in the middle fails", 200, 100},
    };
    std::mt19937 rng(3);
    for (const auto& row : table) {
        auto s = makeSurface(
            SDL_CreateRGBSurface(SDL_SWSURFACE, row.w, row.h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0));
        ASSERT_TRUE(s);
        auto* pixels = static_cast<Uint32*>(s->pixels);
        for (int i = 0; i < row.w * row.h; ++i) pixels[i] = rng() & 0xFFFFFF;
        screenSurface = s.get();
        // The log carries on from row to row, so the one new entry is counted from here.
        const int entries = JLog::entryCount();
        {
            FullDisk full(4096);
            engine.screenshot("");
        }
        EXPECT_FALSE(fs::exists("screenshot000.png")) << row.name;
        ASSERT_EQ(JLog::entryCount(), entries + 1) << row.name;
        EXPECT_EQ(JLog::entry(-1).level, LOG_WARNING) << row.name;
        EXPECT_EQ(engine.getStatusText().rfind("WARNING: Unable to save screenshot ./screenshot000.png: ", 0),
                  0u)
            << row.name << ": " << engine.getStatusText();

        engine.screenshot("");  // room again: the same name, whole
        auto back = makeSurface(IMG_Load("screenshot000.png"));
        EXPECT_TRUE(back) << row.name << ": " << IMG_GetError();
        EXPECT_GT(fs::file_size("screenshot000.png"), 4096u)
            << row.name << ": the picture would not have fitted";
        // The next row expects number 000 to be free again.
        fs::remove("screenshot000.png");
    }
    KILN::setLoopTickSource(nullptr);
    screenSurface = nullptr;
}
