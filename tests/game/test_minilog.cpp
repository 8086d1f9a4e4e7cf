// The minilog: the newest 15 lines of the minilog's log on the bottom rows, scrolling as combat
// messages arrive, a repeat reprinted in place, the log cut back before a save, and the colour
// each line takes from its style.

#include <gtest/gtest.h>

#include <sstream>

#include "effects/particle2d_data.h"
#include "engine/root.h"
#include "game/minilog.h"
#include "interface/interface_hooks.h"
#include "interface/layout.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"

namespace {

const XColor kHitColor(250, 120, 10);

class MinilogTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        resetLogs();
        installInterfaceHooks();
        // The "HIT" style's open particle leads through two first children to its colour; the
        // "DEBUG" style has no particle at all.
        colour.foreBlend.color = kHitColor;
        Particle2D::ChildSpawn toColour, toMiddle;
        toColour.child = &colour;
        middle.children.push_back(toColour);
        toMiddle.child = &middle;
        open.children.push_back(toMiddle);
        defaultCombatStyle = style("DEBUG", nullptr);
        const MessageStyle* hit = style("HIT", &open);
        addCombatMessage("BATTLE_START", MSG_KNOWLEDGE_GLOBAL, defaultCombatStyle, "The mission begins.");
        addCombatMessage("HIT", MSG_KNOWLEDGE_GLOBAL, hit, "%1 is hit.");
        minilog = new CMinilog(&root());
    }

    void TearDown() override {
        root().removeChild(minilog);
        resetLogs();
        ScreenTest::TearDown();
    }

    static void resetLogs() {
        combatLog.clear();
        minilogLog.clear();
        clearMessageDatasets();
    }

    const MessageStyle* style(const std::string& tag, const Particle2D::ParticleData* openParticle) {
        auto s = std::make_unique<MessageStyle>();
        s->id = static_cast<int>(combatMessageStyles.size());
        s->tag = tag;
        s->openParticle = openParticle;
        combatMessageStyles.push_back(std::move(s));
        return combatMessageStyles.back().get();
    }

    /// A new battle's logs and the minilog opened on them.
    void newBattle() {
        battleHooks.resetMessageLogs();
        minilog->open(-1);
        step();
    }

    static void hit(const std::string& who) { COMBAT_MSG(1, who); }

    static std::string rows() { return screenText(minilogRect); }

    /// 15 rows as wide as the minilog: the given texts at the bottom, blank rows above.
    static std::string bottomRows(const std::vector<std::string>& texts) {
        const size_t w = static_cast<size_t>(minilogRect.w);
        std::string out;
        for (size_t r = texts.size(); r < 15; ++r) out += std::string(w, ' ') + "\n";
        for (const std::string& t : texts) out += t + std::string(w - t.size(), ' ') + "\n";
        return out;
    }

    /// The rows of the line consoles, top to bottom.
    std::vector<int> lineRows() const {
        std::vector<int> out;
        for (const CMinilogMsg* line : minilog->getLines()) out.push_back(line->getRow());
        return out;
    }

    Particle2D::ParticleData colour, middle, open;
    CMinilog* minilog = nullptr;
};

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}

}  // namespace

TEST_F(MinilogTest, NewBattleShowsFourteenBlankLinesAndTheBattleStart) {
    newBattle();
    EXPECT_EQ(minilogConsole, minilog);
    EXPECT_EQ(rows(), bottomRows({"The mission begins."}));
    EXPECT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilog->getLastShown(), 14);
    EXPECT_EQ(lineRows(), range(0, 14));
    EXPECT_EQ(minilog->getState(), CONSOLE_SHOWN);
}

TEST_F(MinilogTest, OneMessageScrollsOneRow) {
    newBattle();
    hit("Smith");
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins.", "Smith is hit."}));
    EXPECT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilog->getLastShown(), 14);
    EXPECT_EQ(lineRows(), range(0, 14));
    // A wrapped message is two lines, and scrolls two rows.
    hit("A soldier whose name is much longer than the line");
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins.", "Smith is hit.",
                                  "A soldier whose name is much longer", "  than the line is hit."}));
    EXPECT_EQ(minilogLog.size(), 15u);
}

TEST_F(MinilogTest, BurstRebuildsEveryRowFromTheNewestFifteen) {
    newBattle();
    for (int i = 0; i < 20; ++i) hit("Unit " + std::to_string(i));
    step();
    std::vector<std::string> newest;
    for (int i = 5; i < 20; ++i) newest.push_back("Unit " + std::to_string(i) + " is hit.");
    EXPECT_EQ(rows(), bottomRows(newest));
    EXPECT_EQ(lineRows(), range(0, 14));
    EXPECT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilog->getLastShown(), 14);
}

TEST_F(MinilogTest, RepeatReprintsTheBottomLine) {
    newBattle();
    hit("Smith");
    step();
    hit("Smith");
    // At once, before the next step: the newest line changed in place.
    EXPECT_EQ(minilog->getLines().back()->getText(), "Smith is hit. <x2>");
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins.", "Smith is hit. <x2>"}));
    EXPECT_EQ(minilog->getLastShown(), 14);
    EXPECT_EQ(minilog->getLines().back()->getForeColor(0, 0), kHitColor);
}

TEST_F(MinilogTest, SaveWithEighteenMessagesKeepsFifteenAndLowersTheShownIndex) {
    newBattle();
    for (const char* who : {"Ann", "Bo", "Cy"}) hit(who);
    ASSERT_EQ(minilogLog.size(), 18u);
    std::ostringstream save;
    battleHooks.serializeMessageLogs(save);
    EXPECT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilog->getLastShown(), 11);
    // Saved after the combat log: the newest fifteen.
    std::istringstream in(save.str());
    MessageLog savedCombat(kCombatLogWidth), savedMinilog(kMinilogWidth);
    ASSERT_TRUE(MessageLog::unserialize(in, {{savedCombat, "combat log"}, {savedMinilog, "minilog"}}));
    ASSERT_EQ(savedMinilog.size(), 15u);
    EXPECT_EQ(savedMinilog.at(0).text, " ");
    EXPECT_EQ(savedMinilog.back().text, "Cy is hit.");
}

// A save between a post and the minilog's next step used to cost the log its oldest lines twice:
// once cut for the save, once more as the new lines scrolled in.
TEST_F(MinilogTest, SaveBeforeTheNextStepKeepsFifteenLines) {
    newBattle();
    for (const char* who : {"Ann", "Bo", "Cy"}) hit(who);
    std::ostringstream save;
    battleHooks.serializeMessageLogs(save);
    step();
    EXPECT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilog->getLastShown(), 14);
    EXPECT_EQ(rows(), bottomRows({"The mission begins.", "Ann is hit.", "Bo is hit.", "Cy is hit."}));
    EXPECT_EQ(lineRows(), range(0, 14));
}

TEST_F(MinilogTest, LinesTakeTheirStyleColour) {
    newBattle();
    hit("Smith");
    step();
    const std::vector<CMinilogMsg*>& lines = minilog->getLines();
    // Blank raw lines and the battle's start take the default style, which has no particle.
    for (int x : {0, 20, minilogRect.w - 1}) {
        EXPECT_EQ(lines[0]->getForeColor(x, 0), green3);
        EXPECT_EQ(lines[13]->getForeColor(x, 0), green3);
        EXPECT_EQ(lines[14]->getForeColor(x, 0), kHitColor);
    }
    // A chain that stops early falls back too.
    middle.children.clear();
    hit("Ana");
    step();
    EXPECT_EQ(minilog->getLines().back()->getForeColor(0, 0), green3);
}

// The minilog shown on a log shorter than its rows (no battle yet) used to read past the log's
// end when the first message arrived.
TEST_F(MinilogTest, ShortLogRebuildsWithoutReadingPastIt) {
    minilog->open(-1);
    step();
    EXPECT_EQ(minilog->getLastShown(), -1);
    COMBAT_MSG(0);
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins."}));
    EXPECT_EQ(lineRows(), std::vector<int>{14});
    hit("Smith");
    step();
    EXPECT_EQ(minilogLog.size(), 2u);
}

TEST_F(MinilogTest, CloseOpenAndAnIndexOutOfBounds) {
    newBattle();
    minilog->close();
    EXPECT_TRUE(minilog->isHidden());
    EXPECT_TRUE(minilog->getLines().empty());
    EXPECT_EQ(minilog->getLastShown(), -1);
    hit("Smith");
    minilog->open(-1);
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins.", "Smith is hit."}));
    // Lines up to an index only.
    minilog->open(13);
    EXPECT_EQ(minilog->getLines().back()->getText(), "The mission begins.");
    EXPECT_EQ(fatalOf([&] { minilog->open(15); }), "lastMessage index (15) out of bounds | CMinilog::open()");
}

TEST_F(MinilogTest, BattleEndClearsTheLines) {
    newBattle();
    hit("Smith");
    step();
    battleHooks.deleteMessageLogs();
    EXPECT_TRUE(minilog->getLines().empty());
    step();
    battleHooks.resetMessageLogs();
    step();
    EXPECT_EQ(rows(), bottomRows({"The mission begins."}));
}

// The top row could be the tail of a wrapped message whose first line had scrolled off ("HWP
// Cannon. <x2>"): a message leaves the minilog and its log whole, scrolled off line by line or
// pushed out by a burst.
TEST_F(MinilogTest, AWrappedMessageScrollsOffWhole) {
    for (const bool oneByOne : {true, false}) {
        SCOPED_TRACE(oneByOne ? "one by one" : "in a burst");
        newBattle();
        hit("A soldier whose name is much longer than the line");
        step();
        std::vector<std::string> newest;
        for (int i = 0; i < 14; ++i) {
            hit("Unit " + std::to_string(i));
            newest.push_back("Unit " + std::to_string(i) + " is hit.");
            if (oneByOne) step();
        }
        step();
        EXPECT_EQ(rows(), bottomRows(newest));
        EXPECT_EQ(minilogLog.size(), 14u);
        EXPECT_EQ(minilog->getLastShown(), 13);
        EXPECT_EQ(lineRows(), range(1, 14));
    }
}

// The log cut before a save keeps whole messages too.
TEST_F(MinilogTest, SaveCutsAWrappedMessageWhole) {
    newBattle();
    for (int i = 0; i < 13; ++i) hit("Unit " + std::to_string(i));
    hit("A soldier whose name is much longer than the line");
    hit("Ann");
    std::ostringstream save;
    battleHooks.serializeMessageLogs(save);
    ASSERT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilogLog.at(0).text, "Unit 1 is hit.");
    hit("Bo");
    std::ostringstream again;
    battleHooks.serializeMessageLogs(again);
    ASSERT_EQ(minilogLog.size(), 15u);
    EXPECT_EQ(minilogLog.at(0).text, "Unit 2 is hit.");
    for (int i = 0; i < 12; ++i) hit("Cy" + std::to_string(i));
    battleHooks.serializeMessageLogs(again);
    // Cutting at 15 would leave the long message's second line on top.
    ASSERT_EQ(minilogLog.size(), 14u);
    EXPECT_EQ(minilogLog.at(0).text, "Ann is hit.");
}

// After a cut that left 14 lines, a two-line message took two rows off the top while the log lost
// one line: the rows and the log drifted apart, and a later cut showed the tail of a wrapped
// message on the top row ("  her Auto-Cannon.").
TEST_F(MinilogTest, RowsKeepShowingTheLogAfterACutOfAWholeMessage) {
    const std::string longName = "A soldier whose name is much longer than the line";
    newBattle();
    hit(longName);
    step();
    std::vector<std::string> posts;
    for (int i = 0; i < 14; ++i) posts.push_back("Unit " + std::to_string(i));
    for (const std::string& who : {longName, longName + " too"}) posts.push_back(who);
    for (int i = 0; i < 14; ++i) posts.push_back("Cy " + std::to_string(i));
    for (const std::string& who : posts) {
        SCOPED_TRACE(who);
        hit(who);
        step();
        // The rows show the log as it stands, the newest at the bottom, a whole message on top.
        const std::vector<CMinilogMsg*>& lines = minilog->getLines();
        ASSERT_EQ(lines.size(), minilogLog.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->getText(), minilogLog.at(i).text);
            EXPECT_EQ(lines[i]->getRow(), static_cast<int>(15 - lines.size() + i));
        }
        EXPECT_NE(lines.front()->getText().rfind("  ", 0), 0u) << lines.front()->getText();
        EXPECT_EQ(minilog->getLastShown(), static_cast<int>(minilogLog.size()) - 1);
    }
}
