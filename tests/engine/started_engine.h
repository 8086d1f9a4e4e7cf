#pragma once
// Engine tests that need the whole engine started as the game starts it, headless: SDL's dummy
// drivers, the shipped fonts and icon, a scratch working folder for "run.log" and screenshots.

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/font.h"
#include "engine/mouse.h"
#include "engine/resource_mgr.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "support/input_events.h"
#include "support/log_capture.h"

class StartedEngine : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        dir_ = scratchFolder(::getpid());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The content (font list, sheets, icon) comes through the base folder, the shipped one by
        // default; the working folder starts empty and gets only "run.log" and screenshots.
        base_ = std::string(VANGUARD_SOURCE_DIR) + "/content";
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        prepareFolder();
        start({"-noAudio"});
    }

    /// The scratch folder of the current test in the process pid.
    static std::filesystem::path scratchFolder(pid_t pid) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::temp_directory_path() /
               (std::string("vanguard_started_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(pid));
    }

    /// Prepares the working folder or another base folder (base_) before the engine starts.
    virtual void prepareFolder() {}

    void start(const std::vector<std::string>& extra) {
        args_ = {"vanguard", "-basedir:" + base_};
        args_.insert(args_.end(), extra.begin(), extra.end());
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.data());
        EngineSettings s;
        s.argc = static_cast<int>(argv_.size());
        s.argv = argv_.data();
        s.logStarted = true;
        KILN_Init(s);
        JLog::setTickSource(fixedTicks);
    }

    void TearDown() override {
        engine.destroyRoot();
        delete commandMgr;
        delete audio;
        delete mouse;
        delete fpsCounter;
        delete gameClock;
        delete resourceMgr;
        commandMgr = nullptr;
        audio = nullptr;
        mouse = nullptr;
        fpsCounter = nullptr;
        gameClock = nullptr;
        resourceMgr = nullptr;
        keyState = nullptr;
        modifierFlags = ModifierFlags{};
        if (PHYSFS_isInit()) PHYSFS_deinit();
        engine.configure(160, 60, 6, 12, "core/fonts");
        engine.getFontTypes().clear();
        glyphMaps.clear();
        screenSurface = nullptr;
        KILN::setLoopTickSource(nullptr);
        KILN::setLoopSleep(nullptr);
        SDL_Quit();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        LogCapture::TearDown();
    }

    /// A key press or release as the window would deliver it, the live key table kept.
    static void key(int type, int sym) {
        if (sym >= SDLK_RSHIFT && sym <= SDLK_LALT) SDL_GetKeyState(nullptr)[sym] = type == SDL_KEYDOWN;
        commandMgr->handleEvent(type, keyEvent(type, sym));
    }
    static void tap(int sym) {
        key(SDL_KEYDOWN, sym);
        key(SDL_KEYUP, sym);
    }

    std::filesystem::path dir_, old_;
    std::string base_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};
