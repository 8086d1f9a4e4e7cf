#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

namespace {

std::vector<std::string> setNames() {
    std::vector<std::string> out;
    for (int i = 0; i < engine.getFontSetCount(); ++i) out.push_back(engine.getFontSet(i)->name);
    return out;
}

Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 p = 0;
    SDL_LockSurface(s);
    std::memcpy(&p, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    SDL_UnlockSurface(s);
    return p;
}

XColor rgbAt(SDL_Surface* s, int x, int y, Uint8* alpha = nullptr) {
    XColor c;
    Uint8 a;
    SDL_GetRGBA(pixelAt(s, x, y), s->format, &c.r, &c.g, &c.b, &a);
    if (alpha) *alpha = a;
    return c;
}

class FontTest : public EngineTest {};

}  // namespace

TEST(FontConfig, SplitConfigValues) {
    struct {
        const char* line;
        std::vector<std::string> values;
    } table[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"big set\" x y z 1", {"big set", "x", "y", "z", "1"}},
        {"a // comment", {"a"}},
        {"a /* gone */ b", {"a", "b"}},
        {"  // indented comment", {}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"a\\nb", {"a\\nb"}},
    };
    for (const auto& row : table) {
        std::vector<std::string> got;
        splitConfigValues(row.line, got);
        EXPECT_EQ(got, row.values) << row.line;
    }
}

TEST(FontConfig, GlyphRangesWrapAtTheSheetRow) {
    glyphMaps.clear();
    XFontType type;
    type.init(true, 16, 16);
    type.mapGlyphRange(32, 64, 0, 0);
    EXPECT_EQ(type.glyphMap[32], 0);
    EXPECT_EQ(type.glyphMap[48], 16);
    EXPECT_EQ(type.glyphMap[64], 32);
    EXPECT_EQ(type.glyphMap[65], 0) << "unmapped codes keep glyph 0";
    type.mapGlyph(300, 1, 1);  // out of the map: ignored
    ASSERT_EQ(glyphMaps.size(), 1u);
    EXPECT_EQ(glyphTile(0, 48), 16);
    EXPECT_EQ(glyphTile(1, 48), 0) << "no such font";
    EXPECT_EQ(type.repaint.size(), 256u);
    glyphMaps.clear();
}

// The font list used to be opened relative to the working folder while the sheets came through the
// base folder: from a working folder without the list the game ended with a FATAL entry.
TEST_F(FontTest, FontListIsReadThroughTheBaseFolderWhateverTheWorkingFolder) {
    startResources(std::string(VANGUARD_SOURCE_DIR) + "/content");  // the working folder has no list
    ASSERT_FALSE(std::filesystem::exists("core/fonts/_config.xt"));
    engine.loadFonts(3, fontTypes());
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());
    EXPECT_EQ(engine.getFontSetCount(), 4);
}

TEST_F(FontTest, ShippedFontsLoad) {
    std::filesystem::current_path(std::string(VANGUARD_SOURCE_DIR) + "/content");
    startResources(std::string(VANGUARD_SOURCE_DIR) + "/content");
    engine.loadFonts(3, fontTypes());
    std::vector<std::string> expected = {"Starting SDL", "Initializing font type data",
                                         "Mapping standard ASCII values", "Loading fonts"};
    for (const char* set : {"6x12", "8x13", "9x15", "10x20"}) {
        expected.push_back(std::string("[font set: ") + set + "]");
        for (int f = 0; f < 3; ++f)
            expected.push_back(std::string("...") + set + "_" + std::to_string(f) + ".png");
    }
    auto texts = entryTexts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(setNames(), (std::vector<std::string>{"6x12", "8x13", "9x15", "10x20"}));
    EXPECT_EQ(engine.getFontSetName(), "6x12");
    EXPECT_EQ(engine.getGlyphWidth(), 6);
    EXPECT_EQ(engine.getGlyphHeight(), 12);
    EXPECT_EQ(engine.getFullscreenFontSetIndex(), 3);
    EXPECT_FALSE(engine.hasNarrowFontsOnly());
    const XFontSet* set = engine.getCurrentFontSet();
    ASSERT_EQ(set->fonts.size(), 3u);
    EXPECT_EQ(set->fonts[1]->glyphWidth, 12);
    EXPECT_EQ(set->fonts[2]->glyphHeight, 12);
    for (const auto& font : set->fonts) {
        EXPECT_EQ(font->bytesPerPixel, 4) << "white on black becomes white with alpha";
        EXPECT_EQ(font->keyColor, black);
    }
    EXPECT_EQ(glyphTile(0, 'A'), 64);
    EXPECT_EQ(glyphTile(1, '@'), 32);
    EXPECT_EQ(glyphTile(0, '{'), 32 + 7);
}

// Used to go wrong: classic SDL's dummy driver reports a 0 x 0 desktop, which removed every
// font set as too large; an unknown desktop now skips the fit test and refuses full screen.
TEST_F(FontTest, UnknownDesktopKeepsEveryFontSetAndRefusesFullScreen) {
    if (engine.isDesktopKnown()) GTEST_SKIP() << "this video driver knows the desktop size";
    writeSet("small", 6, 12);
    writeSet("huge", 40, 80);
    writeConfig("\"small\" small_0 small_1 small_2 1\n\"huge\" huge_0 huge_1 huge_2 1\n");
    startResources();
    engine.loadFonts(3, fontTypes());
    EXPECT_EQ(setNames(), (std::vector<std::string>{"small", "huge"}));
    EXPECT_EQ(engine.getFullscreenFontSetIndex(), 1);
    engine.setFullscreenFlag(true);
    engine.setVideoMode();
    EXPECT_EQ(lastEntry(),
              "Full screen is not available: the desktop size is unknown | KILN::setVideoMode()");
    EXPECT_EQ(JLog::entry(-1).level, LOG_ERROR);
    EXPECT_FALSE(engine.isFullscreen());
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 960);
    EXPECT_EQ(screenSurface->h, 720);
}

// On a known desktop a set whose 160 x 60 cells would not fit is left out, and full screen
// takes the tallest of the sets that fit.
TEST_F(FontTest, SetsLargerThanTheDesktopAreLeftOut) {
    const std::string content = std::string(VANGUARD_SOURCE_DIR) + "/content";
    std::filesystem::current_path(content);
    startResources(content);
    struct {
        int w, h;
        std::vector<std::string> sets;
    } table[] = {
        {1600, 1200, {"6x12", "8x13", "9x15", "10x20"}},
        {1440, 900, {"6x12", "8x13", "9x15"}},  // 9x15 fits exactly
        {1439, 1200, {"6x12", "8x13"}},
        {1280, 779, {"6x12"}},
    };
    for (const auto& row : table) {
        engine.configure(160, 60, 6, 12, "core/fonts");
        engine.getFontTypes().clear();
        glyphMaps.clear();
        engine.setDesktopSize(row.w, row.h);
        engine.loadFonts(3, fontTypes());
        const std::string desktop = std::to_string(row.w) + " x " + std::to_string(row.h);
        EXPECT_EQ(setNames(), row.sets) << desktop;
        EXPECT_EQ(engine.getFullscreenFontSetIndex(), static_cast<int>(row.sets.size()) - 1) << desktop;
    }
    EXPECT_EQ(entriesAt(LOG_INFO).back(), "[font set removed: 10x20] (resolution exceeds desktop)");
}

TEST_F(FontTest, AvailabilityDecidesWhichSetsLoad) {
    writeSet("a", 6, 12);
    writeSet("b", 8, 16);
    writeSet("c", 10, 16);
    writeConfig(
        "// sets\n\n\"first\" a_0 a_1 a_2 0\n\"skipped\" b_0 b_1 b_2 0\n\"tall\" b_0 b_1 b_2 1\n"
        "\"tall too\" c_0 c_1 c_2 1\n");
    startResources();
    engine.loadFonts(3, fontTypes());
    EXPECT_EQ(setNames(), (std::vector<std::string>{"first", "tall", "tall too"}))
        << "the first line loads anyway";
    auto texts = entryTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "[font set skipped: skipped] (unavailable)"),
              texts.end());
    EXPECT_EQ(engine.getFullscreenFontSetIndex(), 1) << "on equal heights the earlier set stays";
    EXPECT_EQ(engine.getFontSetName(), "first");
}

TEST_F(FontTest, BrokenSetsAfterTheFirstAreDropped) {
    writeSet("ok", 6, 12);
    writeSheet("narrowwide_1", 32, 8, 10, 12);  // wide glyphs must be 12 pixels wide here
    writeSheet("odd_0", 31, 8, 6, 12);
    writeConfig(
        "ok ok_0 ok_1 ok_2 1\n"
        "wrongwide ok_0 narrowwide_1 ok_2 1\n"
        "missing ok_0 nope_1 ok_2 1\n"
        "odd odd_0 ok_1 ok_2 1\n");
    startResources();
    engine.loadFonts(3, fontTypes());
    EXPECT_EQ(setNames(), (std::vector<std::string>{"ok"}));
    auto texts = entryTexts();
    for (const char* e : {
             "Font \"narrowwide_1.png\" does not have required wide dimensions: 12x12 | XFontSet::init()",
             "Unable to load font set \"wrongwide\" | KILN::loadFonts()",
             "Could not find font \"nope_1.png\" | XFontSet::init()",
             "Font \"odd_0.png\" image dimensions are not a multiple of the character layout requirements "
             "(32x8) | "
             "XFont::init()",
             "Could not load font \"odd_0.png\" | XFontSet::init()",
         })
        EXPECT_NE(std::find(texts.begin(), texts.end(), e), texts.end()) << e;
}

TEST_F(FontTest, FatalFontFailures) {
    startResources();
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(), "No fonts found in \"core/fonts\" | KILN::loadFonts()");

    writeSet("ok", 6, 12);
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(), "Unable to open config file (core/fonts/_config.xt) | KILN::loadFonts()");

    writeConfig("  // an indented comment is not skipped\n");
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(),
              "Incorrect font config data count in line: \"  // an indented comment is not skipped\" | "
              "KILN::loadFonts()");

    // A binary or endless line reached the log and the fatal screen byte for byte.
    writeConfig("ok ok_0 \x01\xFF\n");
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(),
              "Incorrect font config data count in line: \"ok ok_0 \\x01\\xFF\" | KILN::loadFonts()");
    writeConfig(std::string(200000, 'f') + "\n");
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(), "Incorrect font config data count in line: \"" + std::string(100, 'f') +
                               "... (200000 bytes)\" | KILN::loadFonts()");

    writeConfig("bad ok_0 missing_1 ok_2 1\n");
    EXPECT_THROW(engine.loadFonts(3, fontTypes()), FatalLogError);
    EXPECT_EQ(lastEntry(), "Unable to load default font set (bad) | KILN::loadFonts()");
}

TEST_F(FontTest, SheetKeyingByTopLeftPixel) {
    writeSheet("black_0", 32, 8, 6, 12, XColor(0, 0, 0));
    writeSheet("magenta_0", 32, 8, 6, 12, XColor(255, 0, 255));
    writeSheet("alpha_0", 32, 8, 6, 12, XColor(10, 20, 30), true);
    writeSet("x", 6, 12);
    writeConfig("black black_0 x_1 x_2 1\nmagenta magenta_0 x_1 x_2 1\nalpha alpha_0 x_1 x_2 1\n");
    startResources();
    engine.loadFonts(3, fontTypes());
    ASSERT_EQ(engine.getFontSetCount(), 3);

    XFont& blackKeyed = *engine.getFontSet(0)->fonts[0];
    EXPECT_EQ(blackKeyed.bytesPerPixel, 4);
    Uint8 a;
    EXPECT_EQ(rgbAt(blackKeyed.sheet, 7, 1, &a), white);
    EXPECT_EQ(a, 255) << "the glyph pixel";
    EXPECT_EQ(rgbAt(blackKeyed.sheet, 0, 0, &a), white);
    EXPECT_EQ(a, 0) << "the background";

    XFont& magenta = *engine.getFontSet(1)->fonts[0];
    EXPECT_EQ(magenta.bytesPerPixel, 3);
    EXPECT_EQ(magenta.keyColor, XColor(255, 0, 255));
    EXPECT_TRUE(magenta.sheet->flags & SDL_SRCCOLORKEY);

    XFont& alpha = *engine.getFontSet(2)->fonts[0];
    EXPECT_EQ(alpha.bytesPerPixel, 4);
    EXPECT_EQ(alpha.keyColor, black);
    EXPECT_EQ(rgbAt(alpha.sheet, 0, 0, &a), XColor(10, 20, 30)) << "a sheet with its own alpha is kept";
    EXPECT_EQ(a, 200);
}

// Used to go wrong: a 3-byte sheet was keyed with RLE acceleration and then recoloured in place
// through 4-byte writes, which corrupted the pixel after each glyph row and the RLE copy.
TEST_F(FontTest, ThreeByteSheetsAreRecolouredInPlaceWithoutRle) {
    writeSheet("magenta_0", 32, 8, 6, 12, XColor(255, 0, 255));
    writeSet("x", 6, 12);
    writeConfig("magenta magenta_0 x_1 x_2 1\n");
    startResources();
    engine.loadFonts(3, fontTypes());
    XFont& font = *engine.getCurrentFontSet()->fonts[0];
    ASSERT_EQ(font.bytesPerPixel, 3);
    EXPECT_FALSE(font.sheet->flags & SDL_RLEACCEL);
    // Make the pixel right of glyph 1's first row a glyph pixel in another colour.
    SDL_Rect after = {12, 1, 1, 1};
    SDL_FillRect(font.sheet, &after, SDL_MapRGB(font.sheet->format, 1, 2, 3));
    font.recolor(6, 0, 6, 12, XColor(0, 200, 0));
    EXPECT_EQ(rgbAt(font.sheet, 7, 1), XColor(0, 200, 0)) << "glyph pixel repainted";
    EXPECT_EQ(rgbAt(font.sheet, 6, 0), XColor(255, 0, 255)) << "key pixels stay transparent";
    EXPECT_EQ(rgbAt(font.sheet, 12, 1), XColor(1, 2, 3)) << "the neighbour glyph is untouched";
}

// Used to go wrong: a glyph drawn in the key colour of a colour-keyed sheet was painted in that
// colour, so it vanished, and the sheet kept no trace of it: the next colour never came back.
// It is now drawn one step off the key colour.
TEST_F(FontTest, GlyphInTheSheetsKeyColourIsDrawnOneStepOff) {
    struct {
        const char* name;
        XColor key, shown;
    } table[] = {
        {"magenta", XColor(255, 0, 255), XColor(254, 0, 255)},
        {"brown", XColor(100, 50, 25), XColor(101, 50, 25)},
    };
    std::string config;
    for (const auto& row : table) {
        writeSheet(std::string(row.name) + "_0", 32, 8, 6, 12, row.key);
        config += std::string(row.name) + " " + row.name + "_0 x_1 x_2 1\n";
    }
    writeSet("x", 6, 12);
    writeConfig(config);
    startResources();
    engine.loadFonts(3, fontTypes());
    engine.mapGlyph(0, 'A', 1, 0);  // the glyph with one pixel, at (1, 1)
    ASSERT_EQ(engine.getFontSetCount(), 2);
    XConsole cells(nullptr, 1, 1, 0, 0);
    SDL_Surface* out = createSurface(6, 12, false);
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < 2; ++i) {
        const auto& row = table[i];
        engine.setFontSet(i);
        cells.setGlyph(0, 0, 'A', row.key);
        engine.drawCells(&cells, out, nullptr);
        EXPECT_EQ(rgbAt(out, 1, 1), row.shown) << row.name;
        EXPECT_EQ(rgbAt(out, 0, 0), black) << row.name << ": the cell's back";
        cells.setGlyph(0, 0, 'A', green5);
        engine.drawCells(&cells, out, nullptr);
        EXPECT_EQ(rgbAt(out, 1, 1), green5) << row.name << ": the glyph is still on its sheet";
    }
    SDL_FreeSurface(out);
}

namespace {

/// A shipped glyph sheet, one byte per pixel (lit when not 0), and its cell size for 32 x 8 glyphs.
struct GlyphSheet {
    int width = 0, height = 0, cellW = 0, cellH = 0;
    std::vector<uint8_t> grey;

    bool load(const std::string& path) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_GRAY;
        grey.resize(PNG_IMAGE_SIZE(image));
        const bool read = png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr);
        width = static_cast<int>(image.width), height = static_cast<int>(image.height);
        png_image_free(&image);
        cellW = width / 32, cellH = height / 8;
        return read;
    }
};

/// The lit pixels of a block of glyph cells (column, row of its top left one), as centres in pixels
/// of the block.
struct LitPixels {
    std::vector<std::pair<double, double>> at;
    int w = 0, h = 0, top = 0;

    LitPixels(const GlyphSheet& sheet, int column, int row, int cells)
        : w(cells * sheet.cellW), h(cells * sheet.cellH), top(h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (sheet.grey[static_cast<size_t>((row * sheet.cellH + y) * sheet.width +
                                                   column * sheet.cellW + x)]) {
                    at.emplace_back(x + 0.5, y + 0.5);
                    top = std::min(top, y);
                }
    }
    std::pair<double, double> centroid(double minDistance = -1, std::pair<double, double> from = {}) const {
        double sx = 0, sy = 0;
        int n = 0;
        for (const auto& [x, y] : at)
            if (std::hypot(x - from.first, y - from.second) >= minDistance) sx += x, sy += y, ++n;
        return n ? std::pair{sx / n, sy / n} : from;
    }
    /// Where the pixels farthest from their centroid (to a quarter of a pixel) lie, seen from it: the
    /// tip of a pointer.
    std::pair<double, double> tip() const {
        const auto c = centroid();
        double far = 0;
        for (const auto& [x, y] : at) far = std::max(far, std::hypot(x - c.first, y - c.second));
        const auto t = centroid(far - 0.25, c);
        return {t.first - c.first, t.second - c.second};
    }
    /// Where the pixels' mass leans from the block's centre.
    std::pair<double, double> lean() const {
        const auto c = centroid();
        return {c.first - w / 2.0, c.second - h / 2.0};
    }
};

/// The facing (0 north, clockwise in eighths) nearest to a step on the screen (y down), or -1
/// when the step is too short to tell (under a tenth of the block's half-size).
int facingOf(std::pair<double, double> step, double halfSize) {
    if (std::hypot(step.first, step.second) < 0.1 * halfSize) return -1;
    const double degrees = std::atan2(step.first, -step.second) * 180 / std::acos(-1.0);
    return static_cast<int>(std::lround((degrees < 0 ? degrees + 360 : degrees) / 45)) % 8;
}

}  // namespace

// The unit glyphs of every shipped font set show the facing the code carries. They used to be
// code-page symbols: an armoured soldier facing north was a left-pointing triangle, the others
// faces and card suits that cycled as the unit turned, the big units' quarters shapes that told
// no side. On the wide sheet codes 158-189 are rows 4-7, columns 0-7; the quarters of a 2 x 2 unit
// facing j are columns 8 + 2j and 9 + 2j of rows 6 and 7; the centre of a 3 x 3 unit is row 5 from
// column 21.
TEST(UnitGlyphs, EveryUnitGlyphShowsItsFacingAndTheFourLooksDiffer) {
    for (const char* set : {"6x12", "8x13", "9x15", "10x20"}) {
        SCOPED_TRACE(set);
        GlyphSheet sheet;
        ASSERT_TRUE(sheet.load(std::string(VANGUARD_SOURCE_DIR) + "/content/core/fonts/" + set + "_1.png"));
        const double half = std::min(sheet.cellW, sheet.cellH) / 2.0;
        for (int facing = 0; facing < 8; ++facing) {
            SCOPED_TRACE("facing " + std::to_string(facing));
            // Rows 4-7: standing and kneeling without armour (158, 166), then with it (174, 182).
            const LitPixels looks[4] = {
                {sheet, facing, 4, 1}, {sheet, facing, 5, 1}, {sheet, facing, 6, 1}, {sheet, facing, 7, 1}};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(facingOf(looks[i].tip(), half), facing) << "code " << 158 + 8 * i + facing;
            for (int armour : {0, 2})
                EXPECT_GT(looks[armour + 1].top, looks[armour].top) << "a kneeling unit is drawn lower";
            for (int kneeling : {0, 1})
                EXPECT_GT(looks[kneeling + 2].at.size(), looks[kneeling].at.size()) << "armour is heavier";
            EXPECT_EQ(facingOf(LitPixels(sheet, 8 + 2 * facing, 6, 2).lean(), 2 * half), facing)
                << "a 2 x 2 unit";
            EXPECT_EQ(facingOf(LitPixels(sheet, 21 + facing, 5, 1).tip(), half), facing)
                << "a 3 x 3 unit's centre";
        }
    }
}
