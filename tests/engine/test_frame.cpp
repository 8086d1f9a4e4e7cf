#include <cstring>
#include <random>

#include "started_engine.h"

namespace {

uint32_t fakeNow = 0;
uint32_t frameTicks() {
    return fakeNow;
}

class Counter : public XConsole {
public:
    explicit Counter(XConsole* parent) : XConsole(parent, 1, 1, 0, 0) {}
    void update() override { times.push_back(gameTime); }
    std::vector<int32_t> times;
};

/// How many pixels of a 6 x 12 cell of the screen surface have the colour.
int screenPixelsOf(int cellX, int cellY, const XColor& color) {
    SDL_LockSurface(screenSurface);
    int n = 0;
    const int bpp = screenSurface->format->BytesPerPixel;
    for (int y = cellY * 12; y < cellY * 12 + 12; ++y)
        for (int x = cellX * 6; x < cellX * 6 + 6; ++x) {
            Uint32 p = 0;
            std::memcpy(&p, static_cast<Uint8*>(screenSurface->pixels) + y * screenSurface->pitch + x * bpp,
                        bpp);
            Uint8 r, g, b;
            SDL_GetRGB(p, screenSurface->format, &r, &g, &b);
            if (XColor(r, g, b) == color) ++n;
        }
    SDL_UnlockSurface(screenSurface);
    return n;
}

class MainLoop : public StartedEngine {
protected:
    void SetUp() override {
        StartedEngine::SetUp();
        KILN::setLoopTickSource(frameTicks);
        counter_ = new Counter(engine.getRootConsole());
    }
    Counter* counter_ = nullptr;

    /// The status text's row (58), as the root shows it after a render.
    static std::string statusRow() {
        engine.render();
        XRoot& root = *engine.getRootConsole();
        std::string row;
        for (int x = 0; x < 160; ++x) row += static_cast<char>(root.getGlyph(x, 58));
        return row;
    }
};

TEST_F(MainLoop, FirstFrameRunsElevenStepsAndAStallCreditsAtMost140Ms) {
    fakeNow = 500;
    engine.runFrame();
    ASSERT_EQ(counter_->times.size(), 11u);
    EXPECT_EQ(counter_->times.front(), 0);
    EXPECT_EQ(counter_->times.back(), 140);
    EXPECT_EQ(frameStep, 14);
    EXPECT_EQ(gameClock->lastFrame, 500u);

    counter_->times.clear();
    fakeNow = 1500;  // a frame that took a whole second
    EXPECT_EQ(engine.runSteps(fakeNow), 10);
    EXPECT_EQ(gameClock->creditedTime, 280u);
    EXPECT_EQ(counter_->times.front(), 154);
    EXPECT_EQ(counter_->times.back(), 280);

    gameClock->lastFrame = fakeNow;
    fakeNow += 9;
    EXPECT_EQ(engine.runSteps(fakeNow), 0) << "a short frame may run no step";
    EXPECT_EQ(gameTime, 280);
}

// Steps that show nothing run ahead of the clock, their game time credited with them, for at
// most 40 ms of real time a frame; the paced steps after them keep their rhythm.
int hiddenLeft = 0;
uint32_t ticksPerRead = 0;
uint32_t advancingTicks() {
    fakeNow += ticksPerRead;
    return fakeNow;
}

TEST_F(MainLoop, HiddenStepsRunAheadOfTheClockWithinTheFramesBudget) {
    KILN::setHiddenStepCheck([] { return hiddenLeft > 0 && hiddenLeft-- > 0; });
    fakeNow = 14;
    engine.runFrame();  // the first step, at game time 0
    counter_->times.clear();

    hiddenLeft = 25;
    fakeNow = 28;
    EXPECT_EQ(engine.runSteps(fakeNow), 1 + 25) << "one paced step, then every hidden one";
    EXPECT_EQ(counter_->times.back(), 14 * 27);
    EXPECT_EQ(gameClock->creditedTime, 28u + 25 * 14) << "the hidden steps' game time is credited";
    gameClock->lastFrame = fakeNow;
    fakeNow += 14;
    EXPECT_EQ(engine.runSteps(fakeNow), 1) << "then one step per 14 ms again";
    EXPECT_EQ(counter_->times.back(), 14 * 28);

    // A check that stays true: with 5 ms of real time between two reads of the clock, the
    // hidden steps stop once 40 ms have passed.
    KILN::setLoopTickSource(advancingTicks);
    ticksPerRead = 5;
    hiddenLeft = 1000;
    counter_->times.clear();
    gameClock->lastFrame = fakeNow;
    EXPECT_EQ(engine.runSteps(fakeNow), 7);
    KILN::setHiddenStepCheck(nullptr);
    ticksPerRead = 0;
    hiddenLeft = 0;
}

TEST_F(MainLoop, StatusTextShowsAboveTheBottomRowWithItsSecondsLeft) {
    fakeNow = 100;
    engine.showTimedText("ERROR: oops");
    EXPECT_EQ(engine.getStatusExpiry(), 5100u) << "the expiry runs on the loop's clock";
    fakeNow = 600;
    const std::string row = statusRow();
    EXPECT_NE(row.find("ERROR: oops (4s)"), std::string::npos) << row;
    EXPECT_EQ(engine.getRootConsole()->getForeColor(static_cast<int>(row.find("ERROR")), 58), red9);
}

// A log entry is shown as it was logged: a backslash in it (a Windows path) starts no colour code,
// which would hide the code's letters and all after an unclosed one.
TEST_F(MainLoop, StatusTextShowsItsBackslashesAsTheyAre) {
    fakeNow = 100;
    engine.showTimedText("ERROR: cannot read C:\\b3\\saves\\x | XFile::open()");
    fakeNow = 600;
    const std::string row = statusRow();
    EXPECT_NE(row.find("ERROR: cannot read C:\\b3\\saves\\x | XFile::open() (4s)"), std::string::npos) << row;
}

// Used to go wrong: the status text was written into the root before composition, so a
// console covering the screen (the brief, the map) hid it and a failed quick-load showed nothing.
TEST_F(MainLoop, StatusTextShowsOverAFullScreenOpaqueConsole) {
    XRoot& root = *engine.getRootConsole();
    auto* screen = new XConsole(&root, 160, 60, 0, 0);
    for (int y = 0; y < 60; ++y) screen->setGlyphRow(0, y, 160, '.', green5);
    ASSERT_TRUE(screen->isOpaque());
    auto rowText = [&](int y) {
        std::string row;
        for (int x = 0; x < 160; ++x) row += static_cast<char>(root.getGlyph(x, y));
        return row;
    };
    fakeNow = 100;
    engine.showTimedText("ERROR: No saved game found");
    fakeNow = 2100;
    engine.render();
    const std::string shown = rowText(58);
    const size_t at = shown.find("ERROR: No saved game found (3s)");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(root.getForeColor(static_cast<int>(at), 58), red9);
    EXPECT_EQ(root.getBackColor(0, 58), black) << "the whole row is black behind the text";
    EXPECT_EQ(rowText(59), std::string(160, '.')) << "the bottom row stays the console's";
    EXPECT_GT(screenPixelsOf(static_cast<int>(at), 58, red9), 0) << "the text went to the screen";

    // Over a console of a wide font the text keeps the root's narrow font.
    auto* wide = new XConsole(&root, 80, 3, 0, 57, 1);
    wide->setGlyphRow(0, 1, 80, '#', blue5);
    engine.render();
    ASSERT_NE(rowText(58).find("ERROR: No saved game found (3s)"), std::string::npos) << rowText(58);
    EXPECT_EQ(root.getCell(static_cast<int>(at), 58).font, 0);
    EXPECT_EQ(root.getCell(static_cast<int>(at), 58).tile, glyphTile(0, 'E'));
    EXPECT_EQ(root.getCell(0, 58).code, 32) << "no half of a wide glyph beside the text";
    EXPECT_EQ(root.getCell(0, 59).font, 1) << "below the band the wide console is untouched";
    root.removeChild(wide);

    fakeNow = 5100;  // expired: the console's own cells come back
    engine.render();
    EXPECT_EQ(rowText(58), std::string(160, '.'));
    EXPECT_EQ(root.getBackColor(0, 58), screen->getBackColor(0, 58));
}

// The status text used to blacken only the back colour of its rows: a footer under it kept its
// letters on either side of the centred text ("This is an eNOTICE: No validLocs ...n-game help.").
TEST_F(MainLoop, StatusTextClearsTheLettersOfItsRows) {
    XRoot& root = *engine.getRootConsole();
    auto* screen = new XConsole(&root, 160, 60, 0, 0);
    const std::string footer =
        "This is an early alpha demo. See the README file for the keys and the in-game help.";
    for (int y = 55; y < 60; ++y) screen->print(80, y, ALIGN_CENTER, footer);
    auto rowText = [&](int y) {
        std::string row;
        for (int x = 0; x < 160; ++x) row += static_cast<char>(root.getGlyph(x, y));
        return row;
    };
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;  // as shown, bottom row of the band last
    } cases[] = {
        {"one line",
         "NOTICE: No validLocs for 3X3 | BS::cataclysmFindAndPlace3X3()",
         {"NOTICE: No validLocs for 3X3 | BS::cataclysmFindAndPlace3X3() (3s)"}},
        {"two lines", "WARNING: first\nsecond", {"WARNING: first", "second (3s)"}},
    };
    for (const auto& c : cases) {
        fakeNow = 100;
        engine.showTimedText(c.text);
        fakeNow = 2100;
        engine.render();
        const int top = 59 - static_cast<int>(c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const int y = top + static_cast<int>(i);
            const std::string shown = rowText(y);
            const size_t at = shown.find(c.lines[i]);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << shown;
            EXPECT_EQ(shown,
                      std::string(at, ' ') + c.lines[i] + std::string(160 - at - c.lines[i].size(), ' '))
                << c.name << ": only the status text on row " << y;
            for (int x = 0; x < 160; ++x) ASSERT_EQ(root.getBackColor(x, y), black) << c.name << " " << x;
        }
        EXPECT_NE(rowText(top - 1).find(footer), std::string::npos)
            << c.name << ": the row above is the console's";
        EXPECT_NE(rowText(59).find(footer), std::string::npos)
            << c.name << ": the bottom row is the console's";
    }
}

// A status text of more lines than the screen has rows used to start above row 0 and colour
// cells outside the root.
TEST_F(MainLoop, StatusTextOfMoreLinesThanRowsStartsAtTheTop) {
    fakeNow = 100;
    std::string text;
    for (int i = 0; i < 70; ++i) text += "line" + std::to_string(i) + "\n";
    engine.showTimedText(text);
    engine.render();
    XRoot& root = *engine.getRootConsole();
    auto rowText = [&](int y) {
        std::string row;
        for (int x = 0; x < 160; ++x) row += static_cast<char>(root.getGlyph(x, y));
        return row;
    };
    EXPECT_NE(rowText(0).find("line0"), std::string::npos) << rowText(0);
    EXPECT_NE(rowText(58).find("line58"), std::string::npos) << rowText(58);
    EXPECT_EQ(rowText(59), std::string(160, ' ')) << "the bottom row stays free";
}

// Random cells changed frame after frame and drawn only where they changed must leave the
// same pixels as drawing the final frame whole.
TEST_F(MainLoop, IncrementalDrawingEqualsAFullRedraw) {
    XRoot& root = *engine.getRootConsole();
    auto* screen = new XConsole(&root, 160, 60, 0, 0);
    auto* wide = new XConsole(&root, 20, 10, 31, 5, 1);  // a wide font, starting at an odd column
    std::mt19937 rng(7);
    const XColor colors[] = {white, red5, green5, blue5, black, keyColor, yellow3};
    for (int frame = 0; frame < 12; ++frame) {
        for (int n = 0; n < 400; ++n) {
            XConsole& c = n % 5 == 0 ? *wide : *screen;
            int x = static_cast<int>(rng() % c.getWidth()), y = static_cast<int>(rng() % c.getHeight());
            c.setGlyph(x, y, static_cast<int>(32 + rng() % 95), colors[rng() % 7]);
            c.setBackColor(x, y, colors[rng() % 5], BLEND_SET);
        }
        engine.render();
    }
    SDL_Surface* full = SDL_CreateRGBSurface(
        SDL_SWSURFACE, screenSurface->w, screenSurface->h, screenSurface->format->BitsPerPixel,
        screenSurface->format->Rmask, screenSurface->format->Gmask, screenSurface->format->Bmask, 0);
    ASSERT_NE(full, nullptr);
    engine.drawCells(&root, full, nullptr);
    SDL_LockSurface(full);
    SDL_LockSurface(screenSurface);
    int differing = 0;
    for (int y = 0; y < full->h; ++y)
        for (int x = 0; x < full->w; ++x) {
            const int bpp = full->format->BytesPerPixel;
            if (std::memcmp(static_cast<Uint8*>(full->pixels) + y * full->pitch + x * bpp,
                            static_cast<Uint8*>(screenSurface->pixels) + y * screenSurface->pitch + x * bpp,
                            bpp) != 0) {
                if (differing < 5) {
                    const XCell& c = root.getCell(x / 6, y / 12);
                    ADD_FAILURE() << "pixel " << x << "," << y << " cell " << x / 6 << "," << y / 12
                                  << " font " << c.font << " code " << c.code << " right "
                                  << root.getRecord(x / 6, y / 12).rightHalf;
                }
                ++differing;
            }
        }
    SDL_UnlockSurface(screenSurface);
    SDL_UnlockSurface(full);
    SDL_FreeSurface(full);
    EXPECT_EQ(differing, 0) << "pixel rows differ";
}

TEST_F(MainLoop, CellDrawingPaintsBackAndGlyph) {
    XRoot& root = *engine.getRootConsole();
    auto* c = new XConsole(&root, 160, 60, 0, 0);
    c->setGlyph(0, 0, 32, white);
    c->setBackColor(0, 0, blue5, BLEND_SET);
    c->setGlyph(1, 0, '#', green5);
    c->setBackColor(1, 0, green5, BLEND_SET);  // glyph in its back colour: only the back shows
    c->setGlyph(2, 0, '#', red5);
    engine.render();
    SDL_LockSurface(screenSurface);
    auto count = [&](int cellX, const XColor& col) {
        int n = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = cellX * 6; x < cellX * 6 + 6; ++x) {
                Uint32 p = 0;
                std::memcpy(&p,
                            static_cast<Uint8*>(screenSurface->pixels) + y * screenSurface->pitch +
                                x * screenSurface->format->BytesPerPixel,
                            screenSurface->format->BytesPerPixel);
                Uint8 r, g, b;
                SDL_GetRGB(p, screenSurface->format, &r, &g, &b);
                if (XColor(r, g, b) == col) ++n;
            }
        return n;
    };
    EXPECT_EQ(count(0, blue5), 72);
    EXPECT_EQ(count(1, green5), 72);
    const int glyph = count(2, red5);
    EXPECT_GT(glyph, 5);
    EXPECT_EQ(glyph + count(2, black), 72);
    SDL_UnlockSurface(screenSurface);
}

// A glyph's sheet is recoloured only when its colour changes: a change of colour alone, on
// a cell whose glyph stays, and one glyph in two colours in one frame must all show.
TEST_F(MainLoop, GlyphColourChangesAreRepainted) {
    XRoot& root = *engine.getRootConsole();
    auto* c = new XConsole(&root, 160, 60, 0, 0);
    c->setGlyph(2, 0, '#', red5);
    engine.render();
    const int shape = screenPixelsOf(2, 0, red5);
    ASSERT_GT(shape, 5);

    c->setGlyph(2, 0, '#', green5);
    engine.render();
    EXPECT_EQ(screenPixelsOf(2, 0, green5), shape) << "a new colour on the same glyph";
    EXPECT_EQ(screenPixelsOf(2, 0, red5), 0);

    c->setGlyph(3, 0, '#', blue5);
    c->setGlyph(2, 0, '#', red5);
    engine.render();
    EXPECT_EQ(screenPixelsOf(2, 0, red5), shape) << "the first of two colours in one frame";
    EXPECT_EQ(screenPixelsOf(3, 0, blue5), shape) << "the second of two colours in one frame";
}

}  // namespace
