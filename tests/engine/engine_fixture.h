#pragma once
// Engine tests that need SDL's (dummy) video, the virtual file system and a scratch working
// folder holding a "core/fonts" folder.

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/font.h"
#include "engine/resource_mgr.h"
#include "engine/screenshot.h"
#include "support/log_capture.h"

class EngineTest : public LogCapture {
protected:
    /// The engine's settings for font positions: narrow 32 x 8, wide 32 x 8, wide 16 x 16.
    static std::vector<XFontTypeDesc> fontTypes() { return {{false, 32, 8}, {true, 32, 8}, {true, 16, 16}}; }

    void SetUp() override {
        LogCapture::SetUp();
        buildNamedColors();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanguard_engine_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "core" / "fonts");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        engine.configure(160, 60, 6, 12, "core/fonts");
        engine.startSDL();
        JLog::setTickSource(fixedTicks);
    }

    void TearDown() override {
        delete resourceMgr;
        resourceMgr = nullptr;
        if (PHYSFS_isInit()) PHYSFS_deinit();
        engine.configure(160, 60, 6, 12, "core/fonts");  // frees the sheets while SDL still runs
        engine.getFontTypes().clear();
        glyphMaps.clear();
        screenSurface = nullptr;
        SDL_Quit();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        LogCapture::TearDown();
    }

    /// Starts the resource manager over a base folder (the scratch folder by default).
    void startResources(const std::string& base = "") {
        std::string arg0 = "vanguard", arg1 = "-basedir:" + (base.empty() ? dir_.string() : base);
        char* argv[] = {arg0.data(), arg1.data()};
        resourceMgr = new XResourceMgr(2, argv);
    }

    void writeConfig(const std::string& text) {
        std::ofstream(dir_ / "core" / "fonts" / "_config.xt") << text;
    }

    /// A sheet of columns x rows glyphs of w x h pixels on a background colour, with one
    /// glyph pixel (white) at (1, 1) of tile 1.
    static SDL_Surface* makeSheetSurface(int columns, int rows, int w, int h, XColor background, bool alpha) {
        SDL_Surface* s = createSurface(columns * w, rows * h, alpha);
        SDL_FillRect(s, nullptr,
                     SDL_MapRGBA(s->format, background.r, background.g, background.b, alpha ? 200 : 255));
        SDL_Rect dot = {static_cast<Sint16>(w + 1), 1, 1, 1};
        SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        return s;
    }

    void writeSheet(const std::string& name, int columns, int rows, int w, int h,
                    XColor background = XColor(0, 0, 0), bool alpha = false) {
        SDL_Surface* s = makeSheetSurface(columns, rows, w, h, background, alpha);
        ASSERT_EQ(savePNG(s, (dir_ / "core" / "fonts" / (name + ".png")).string(), 1), 0) << SDL_GetError();
        SDL_FreeSurface(s);
    }

    /// The three sheets of a set with glyphs of w x h.
    void writeSet(const std::string& prefix, int w, int h) {
        writeSheet(prefix + "_0", 32, 8, w, h);
        writeSheet(prefix + "_1", 32, 8, 2 * w, h);
        writeSheet(prefix + "_2", 16, 16, 2 * w, h);
    }

    /// Texts of the log's entries, block closes left out.
    static std::vector<std::string> entryTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).closeKind < 0) out.push_back(JLog::entry(i).text);
        return out;
    }

    std::filesystem::path dir_, old_;
};
