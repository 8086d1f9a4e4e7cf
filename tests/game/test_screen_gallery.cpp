// The screen gallery: each screen opened with the shipped animations and texts, stepped at the
// real frames' pace until it stands still, and its rectangle read as the eye sees it compared
// with a golden file (tests/fixtures/golden/screen_*).
// Run the binary with --update-goldens to rewrite them.
#include <gtest/gtest.h>

#include <string>

#include "engine/root.h"
#include "game/command_help.h"
#include "game/commands_window.h"
#include "game/help_window.h"
#include "game/mission_console.h"
#include "interface/interface_hooks.h"
#include "interface/interface_msg.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "interface/message_post.h"
#include "screen_gallery.h"
#include "support/golden_files.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"

namespace {

class ScreenGalleryTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        loadParticles(shippedInterfaceDir() + "/particles2D.xt");
        initCommandHelpTable();
        mission = new CMission();
        missionConsole = mission;
        applyPendingDomains();
        helpTexts.clear();
        ASSERT_TRUE(loadHelpTexts(shippedInterfaceDir() + "/help.xt"));
        helpHistory.assign(kHelpTopicCount, 0);
    }
    void TearDown() override {
        root().removeChild(mission);
        helpTexts.clear();
        clearMessageDatasets();
        resetBattleHooks();
        ScreenTest::TearDown();
    }

    template <typename Window>
    static ::testing::AssertionResult settled(const std::string& name, Window* const& window,
                                              std::string& text) {
        return screenSettles(name, window, text, stepFrames, screenSeenText);
    }

    CMission* mission = nullptr;
};

TEST_F(ScreenGalleryTest, CommandsGroups) {
    for (int group = 1; group <= 6; ++group) {
        const std::string name = "screen_commands_" + std::to_string(group) + ".txt";
        SCOPED_TRACE(name);
        openCommands(group);
        applyPendingDomains();
        ASSERT_NE(commandsConsole, nullptr);
        std::string text;
        ASSERT_TRUE(settled(name, commandsConsole, text));
        EXPECT_TRUE(matchesGoldenFile(name, text));
        commandsConsole->close();
        for (int i = 0; i < 200 && commandsConsole; ++i) step();
        ASSERT_EQ(commandsConsole, nullptr);
    }
}

TEST_F(ScreenGalleryTest, HelpTopics) {
    for (int topic = 0; topic < kHelpTopicCount; ++topic) {
        const std::string name = "screen_help_" + std::to_string(topic) + ".txt";
        SCOPED_TRACE(name);
        showHelp(topic);
        applyPendingDomains();
        ASSERT_NE(helpConsole, nullptr);
        std::string text;
        ASSERT_TRUE(settled(name, helpConsole, text));
        EXPECT_TRUE(matchesGoldenFile(name, text));
        helpConsole->close();
        for (int i = 0; i < 200 && helpConsole; ++i) step();
        ASSERT_EQ(helpConsole, nullptr);
    }
}

// A frame that stalls while a panel types its text in (the opening sound, a busy machine) used to
// leave a whole line black for good: the column runs jumped a row that no frame drew.
TEST_F(ScreenGalleryTest, HelpTopicsAfterAStalledFrame) {
    for (int topic = 0; topic < kHelpTopicCount; ++topic) {
        const std::string name = "screen_help_" + std::to_string(topic) + ".txt";
        SCOPED_TRACE(name);
        showHelp(topic);
        applyPendingDomains();
        ASSERT_NE(helpConsole, nullptr);
        stepFrames(2);
        stepFrame(60);
        std::string text;
        ASSERT_TRUE(settled(name, helpConsole, text));
        EXPECT_TRUE(matchesGoldenFile(name, text));
        helpConsole->close();
        for (int i = 0; i < 200 && helpConsole; ++i) step();
        ASSERT_EQ(helpConsole, nullptr);
    }
}

TEST_F(ScreenGalleryTest, MessageStrip) {
    const std::string messages = std::string(VANGUARD_SOURCE_DIR) + "/content/core/messages/";
    ASSERT_TRUE(loadInterfaceMessageStyles(messages + "interface_styles.xt"));
    ASSERT_TRUE(processInterfaceMessageStyles());
    ASSERT_TRUE(loadInterfaceMessages(messages + "interface.xt"));
    ASSERT_TRUE(processInterfaceMessages(messages + "interface.xt"));
    installInterfaceHooks();
    auto* strip = new CInterfaceMsg(&root());
    SHOW_MSG(0, "Unlit");
    std::string text;
    const bool ok = screenSettles("screen_message_strip.txt", strip, text, stepFrames, screenSeenText,
                                  Rect(0, 0, 120, 1));
    root().removeChild(strip);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(matchesGoldenFile("screen_message_strip.txt", text));
}

}  // namespace
