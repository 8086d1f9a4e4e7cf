#include <SDL/SDL_mixer.h>

#include <algorithm>

#include "engine/screenshot.h"
#include "started_engine.h"
#include "toolkit/content_path.h"

namespace {

class StartUp : public StartedEngine {};

TEST_F(StartUp, OneLoggedBlockCreatesEveryService) {
    std::vector<std::string> infos;
    int opened = -1, closed = -1;
    for (int i = 0; i < JLog::entryCount(); ++i) {
        const JLogEntry& e = JLog::entry(i);
        if (e.text == "Initializing Kiln") opened = i;
        if (e.closeKind >= 0) closed = i;
        if (e.level == LOG_INFO && e.closeKind < 0 && e.depth == 1) infos.push_back(e.text);
    }
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(closed, JLog::entryCount() - 1);
    EXPECT_EQ(JLog::entry(-1).closeKind, 2);
    const std::vector<std::string> steps = {"Starting SDL",    "Initializing resources", "Importing icon",
                                            "Loading colors",  "Setting video mode",     "Initializing audio",
                                            "Creating console"};
    size_t at = 0;
    for (const auto& text : infos)
        if (at < steps.size() && text == steps[at]) ++at;
    EXPECT_EQ(at, steps.size()) << "start-up steps out of order";

    ASSERT_NE(engine.getRootConsole(), nullptr);
    EXPECT_EQ(engine.getRootConsole()->getWidth(), 160);
    EXPECT_EQ(engine.getRootConsole()->getHeight(), 60);
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 960);
    EXPECT_EQ(screenSurface->h, 720);
    EXPECT_NE(commandMgr, nullptr);
    EXPECT_NE(mouse, nullptr);
    EXPECT_NE(fpsCounter, nullptr);
    EXPECT_NE(gameClock, nullptr);
    EXPECT_NE(keyState, nullptr);
    EXPECT_EQ(gameTime, 1);
    EXPECT_EQ(commandMgr->getDomainCount(), 1);
}

// "-noAudio" used to open the audio device all the same.
TEST_F(StartUp, NoAudioLeavesTheDeviceClosed) {
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->hasDevice());
    int freq, channels;
    Uint16 format;
    EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 0);
}

TEST_F(StartUp, ErrorsShowAsTimedTextAndInfoDoesNot) {
    JLog::setCallback(showFatalScreen);
    logInfo("just so", "here()");
    EXPECT_EQ(engine.getStatusExpiry(), 0u);
    logError("went wrong", "there()");
    EXPECT_EQ(engine.getStatusText(), "ERROR: went wrong | there()");
    JLog::setCallback(throwOnFatal);
}

// The shipped icon is loaded and its surface released (the leak checker of the sanitizer build
// used to see it never freed).
TEST_F(StartUp, TheShippedIconIsLoadedAndReleased) {
    const std::vector<std::string> infos = entriesAt(LOG_INFO);
    const auto importing = std::find(infos.begin(), infos.end(), "Importing icon");
    ASSERT_NE(importing, infos.end());
    ASSERT_NE(importing + 1, infos.end());
    EXPECT_EQ(*(importing + 1), "Icon loaded: kiln/icon.png (32 x 32)");
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
}

// A missing icon used to go unnoticed: the window has none, start-up goes on, and the log says so.
class StartUpWithoutIcon : public StartedEngine {
protected:
    void prepareFolder() override {
        // A base folder of the shipped fonts without the "kiln" folder.
        base_ = (dir_ / "base").string();
        std::filesystem::create_directories(dir_ / "base" / "core");
        std::filesystem::copy(std::string(VANGUARD_SOURCE_DIR) + "/content/core/fonts",
                              dir_ / "base" / "core" / "fonts", std::filesystem::copy_options::recursive);
    }
};

// The program used to start only from its own folder: the font list and the icon were opened
// relative to the working folder, so a start from anywhere else ended with a FATAL entry.
TEST_F(StartUp, ReadsTheFontListAndIconThroughTheBaseFolderFromAnEmptyWorkingFolder) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / "kiln"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "core"));
    EXPECT_NE(engine.getRootConsole(), nullptr);
    EXPECT_TRUE(entriesAt(LOG_WARNING).empty());
    EXPECT_EQ(contentPath("kiln/icon.png"), base_ + "/kiln/icon.png");
}

TEST_F(StartUpWithoutIcon, WarnsAndGoesOn) {
    EXPECT_NE(engine.getRootConsole(), nullptr);
    const std::vector<std::string> warnings = entriesAt(LOG_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Unable to load icon kiln/icon.png: ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(" | KILN_Init()"), std::string::npos);
}

}  // namespace
