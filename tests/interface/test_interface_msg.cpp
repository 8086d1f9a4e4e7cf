// The interface message strip: the queue of the last nine messages, stepping back with the
// "interfacemsg" command, the 3000 ms shown and the 500 ms fade in game time, and the strip's
// row on the screen, a notice longer than the strip cut at its end.

#include <gtest/gtest.h>

#include "effects/particle2d_data.h"
#include "engine/root.h"
#include "interface/interface_hooks.h"
#include "interface/interface_msg.h"
#include "interface/message_data.h"
#include "interface/widgets.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"

namespace {

class InterfaceMsgTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        clearMessageDatasets();
        // One style whose particles live 20 ms and draw nothing.
        const Particle2D::ParticleData* quiet = nullptr;
        ASSERT_TRUE(getParticle2D("A_BlockFadeInterior", quiet));
        auto style = std::make_unique<MessageStyle>();
        style->tag = "DEBUG";
        style->openParticle = style->closeParticle = quiet;
        defaultInterfaceStyle = style.get();
        interfaceMessageStyles.push_back(std::move(style));
        strip = new CInterfaceMsg(&root());
    }

    void TearDown() override {
        root().removeChild(strip);
        clearMessageDatasets();
        ScreenTest::TearDown();
    }

    void post(const std::string& text) { strip->showMsg(makeRawMessage(text)); }

    /// The text of the message on the strip, "" while none is shown.
    std::string shownText() const {
        const ConsoleTitle* title = strip->getTitle();
        return strip->isHidden() || strip->getCurrent() < 0 || !title ? "" : title->getText();
    }

    CInterfaceMsg* strip = nullptr;
};

}  // namespace

TEST_F(InterfaceMsgTest, TenPostsKeepNineAndSpaceStepsBackThroughThem) {
    for (int i = 0; i < 10; ++i) post("Message " + std::to_string(i));
    ASSERT_EQ(strip->getQueue().size(), 9u);
    EXPECT_EQ(strip->getQueue().front()->text, "Message 1");
    EXPECT_EQ(shownText(), "Message 9");
    EXPECT_EQ(interfaceMsgConsole, strip);
    step();
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);

    // The newest was just posted: the first press closes the strip.
    strip->showPrevMsg();
    EXPECT_EQ(strip->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(strip->getCurrent(), -1);
    // Then the newest again, and each older one down to the oldest of the nine.
    for (int i = 9; i >= 1; --i) {
        strip->showPrevMsg();
        EXPECT_EQ(shownText(), "Message " + std::to_string(i));
        EXPECT_EQ(strip->getState(), CONSOLE_OPENING);
        EXPECT_FALSE(strip->isFresh());
        step();
    }
    // One more press closes it.
    strip->showPrevMsg();
    EXPECT_EQ(strip->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(strip->getCurrent(), -1);
    strip->showPrevMsg();
    EXPECT_EQ(shownText(), "Message 9");
}

TEST_F(InterfaceMsgTest, SpaceWithoutMessagesDoesNothing) {
    strip->showPrevMsg();
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(strip->getState(), CONSOLE_IDLE);
    EXPECT_EQ(strip->getCurrent(), -1);
}

// Game time counts, which runs on while the game is paused: a paused game does not hold the
// message either.
TEST_F(InterfaceMsgTest, ShownForThreeSecondsThenFadesOverHalfASecond) {
    const int32_t t0 = gameTime;
    post("Game saved.");
    step();
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
    stepBy(t0 + 2999 - gameTime);
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
    stepBy(1);
    EXPECT_EQ(strip->getState(), CONSOLE_CLOSING);
    EXPECT_FALSE(strip->isHidden());
    stepBy(250);
    EXPECT_FLOAT_EQ(strip->getForeAlpha(), 0.5f);
    stepBy(249);
    EXPECT_FALSE(strip->isHidden());
    stepBy(1);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(strip->getState(), CONSOLE_IDLE);
    EXPECT_FALSE(strip->particles().hasParticles());
    // Closed by time: Space shows the message again.
    strip->showPrevMsg();
    EXPECT_EQ(shownText(), "Game saved.");
}

TEST_F(InterfaceMsgTest, PostDuringTheFadeReplacesItAtOnce) {
    post("Old news.");
    step();
    stepBy(3000);
    stepBy(200);
    ASSERT_EQ(strip->getState(), CONSOLE_CLOSING);
    ASSERT_LT(strip->getForeAlpha(), 1.0f);
    post("Fresh news.");
    EXPECT_EQ(shownText(), "Fresh news.");
    EXPECT_EQ(strip->getState(), CONSOLE_OPENING);
    EXPECT_EQ(strip->getForeAlpha(), 1.0f);
    EXPECT_EQ(strip->getBackAlpha(), 1.0f);
    EXPECT_TRUE(strip->isFresh());
    // Its own 3000 ms count from now.
    stepBy(2999);
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
}

// A notice posted again while it shows (a held key) is not started over: it keeps its place in
// the history and shows on, for its full time from the last post. Fading, or stepped back from,
// it is posted anew.
TEST_F(InterfaceMsgTest, TheNoticeOnTheStripPostedAgainStaysAsItIs) {
    const int32_t t0 = gameTime;
    post("No hostiles in sight.");
    step();
    ASSERT_EQ(strip->getState(), CONSOLE_SHOWN);
    stepBy(t0 + 2000 - gameTime);
    post("No hostiles in sight.");
    EXPECT_EQ(strip->getQueue().size(), 1u);
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
    EXPECT_TRUE(strip->isFresh());
    stepBy(2999);
    EXPECT_EQ(strip->getState(), CONSOLE_SHOWN);
    stepBy(1);
    ASSERT_EQ(strip->getState(), CONSOLE_CLOSING);

    post("No hostiles in sight.");
    EXPECT_EQ(strip->getQueue().size(), 2u);
    EXPECT_EQ(strip->getState(), CONSOLE_OPENING);
    post("Game saved.");
    EXPECT_EQ(strip->getQueue().size(), 3u);
    strip->showPrevMsg();  // closes the one just posted
    strip->showPrevMsg();  // the newest again
    strip->showPrevMsg();  // the one before
    ASSERT_EQ(shownText(), "No hostiles in sight.");
    post("No hostiles in sight.");
    EXPECT_EQ(strip->getQueue().size(), 4u);
    EXPECT_EQ(strip->getCurrent(), 3);
    EXPECT_EQ(strip->getState(), CONSOLE_OPENING);
}

TEST_F(InterfaceMsgTest, RowZeroShowsTheMessageCentred) {
    installInterfaceHooks();
    interfaceMessages.push_back(
        std::make_unique<MessageTemplate>(0, "SAVED", MSG_KNOWLEDGE_GLOBAL, nullptr, "@ %1 was saved."));
    SHOW_MSG(0, "game");
    step(2);
    // 120 cells, the 17 of the text from column 60 - 17 / 2.
    EXPECT_EQ(screenText(Rect(0, 0, 120, 1)),
              "                                                    "
              "A game was saved."
              "                                                   \n");
    EXPECT_EQ(screenText(Rect(0, 1, 8, 1)), "        \n");
    // An empty text still gets a title to stand on.
    post("");
    step();
    EXPECT_EQ(screenText(Rect(0, 0, 120, 1)), std::string(120, ' ') + "\n");
}

// A notice is made of data texts that no check holds to the strip's width (a mod's armour named
// in 329 bytes). One longer than the strip showed its start and logged ERROR "Title too long: …",
// which the game's own checks take for a fault. It shows its first 120 cells and logs nothing, the
// whole text kept, and stepping back shows the same cut. A title is as wide as its text's bytes,
// each drawn in a cell of its own: two-byte letters take two cells, an inline code none.
TEST_F(InterfaceMsgTest, ANoticeLongerThanTheStripShowsItsFirst120CellsAndLogsNothing) {
    const std::string longArmour = "Fatigues, " + std::string(318, 'x') + "Z";
    ASSERT_EQ(longArmour.size(), 329u);
    std::string twoByteLetters;
    for (int i = 0; i < 70; ++i) twoByteLetters += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
        std::string row;  ///< the strip's 120 cells
    };
    const Case cases[] = {
        {"exactly the strip's width", std::string(119, 'a') + "Z", std::string(119, 'a') + "Z"},
        {"one cell longer", std::string(119, 'b') + "Zb", std::string(119, 'b') + "Z"},
        {"an armour of 329 bytes", "Rook puts on the " + longArmour + ".",
         "Rook puts on the Fatigues, " + std::string(93, 'x')},
        {"letters of two bytes, a cell a byte", twoByteLetters, std::string(120, '?')},
        {"an inline code, bytes and no cell", "\\f1\\" + std::string(130, 'c'),
         std::string(116, 'c') + std::string(4, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t errors = entriesAt(LOG_ERROR).size();
        post(c.text);
        step();
        EXPECT_EQ(screenText(Rect(0, 0, 120, 1)), c.row + "\n");
        EXPECT_LE(strip->getTitle()->getWidth(), strip->getWidth());
        EXPECT_EQ(strip->getQueue().back()->text, c.text);
        // Space closes the notice just posted; the next press shows it again.
        strip->showPrevMsg();
        strip->showPrevMsg();
        step();
        EXPECT_EQ(screenText(Rect(0, 0, 120, 1)), c.row + "\n");
        EXPECT_EQ(entriesAt(LOG_ERROR).size(), errors) << lastEntry();

        // The cut is the strip's own: a title too wide for any other console, one of the strip's
        // size and place too, is still refused.
        Console other(nullptr, 120, 1, 0, 0);
        const std::string title = c.text + "!";
        other.setTitle(new ConsoleTitle(&other, title, 0, TITLE_CENTRE));
        EXPECT_EQ(lastEntry(), "Title too long: " + title + " | Console::setTitle()");
    }
}
