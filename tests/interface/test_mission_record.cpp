// The mission record: the page's numbering (the first free number, never replacing a file, a
// fifth digit past 9999), the folder made when missing and an unwritable one reported, texts
// from data and play escaped on copies, and the span colours of the combat styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "effects/particle2d_data.h"
#include "interface/message.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "interface/mission_record.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MissionRecordTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch.open("record");
        folder = (scratch.path() / "records").string();
        gameMode = GAME_ARRP;
    }
    void TearDown() override {
        combatLog.clear();
        minilogLog.clear();
        combatMessageStyles.clear();
        defaultCombatStyle = nullptr;
        scorekeeper.reset();
        resetScoreTables();
        resetSettings();
        scratch.close();
        LogCapture::TearDown();
    }

    MessageStyle& style(const std::string& tag, const Particle2D::ParticleData* open) {
        auto s = std::make_unique<MessageStyle>();
        s->id = static_cast<int>(combatMessageStyles.size());
        s->tag = tag;
        s->openParticle = open;
        combatMessageStyles.push_back(std::move(s));
        return *combatMessageStyles.back();
    }

    void logMessage(const MessageTemplate* from, const std::string& text) {
        auto m = std::make_unique<Message>();
        m->messageTemplate = from;
        m->text = text;
        combatLog.add(std::move(m));
    }

    ScratchFolder scratch;
    std::string folder;
};

TEST_F(MissionRecordTest, NamesFillToFourDigitsOnly) {
    const struct {
        int number;
        const char* name;
    } rows[] = {{1, "mission0001.htm"},
                {42, "mission0042.htm"},
                {9999, "mission9999.htm"},
                {10000, "mission10000.htm"}};
    for (const auto& row : rows)
        EXPECT_EQ(missionRecordPath("records", row.number), std::string("records/") + row.name);
}

TEST_F(MissionRecordTest, TheFirstFreeNumberIsTakenAndNoFileReplaced) {
    fs::create_directories(folder);
    std::ofstream(folder + "/mission0001.htm") << "first";
    std::ofstream(folder + "/mission0002.htm") << "second";
    const std::string path = writeMissionRecord(true, folder);
    EXPECT_EQ(path, folder + "/mission0003.htm");
    EXPECT_NE(readAll(path).find("Play #3 - "), std::string::npos);
    EXPECT_EQ(readAll(folder + "/mission0001.htm"), "first");
    EXPECT_EQ(readAll(folder + "/mission0002.htm"), "second");
    EXPECT_EQ(writeMissionRecord(false, folder), folder + "/mission0004.htm");
}

TEST_F(MissionRecordTest, AMissingFolderIsMadeAndAnUnwritableOneReported) {
    EXPECT_EQ(writeMissionRecord(true, folder), folder + "/mission0001.htm");
    EXPECT_TRUE(fs::is_regular_file(folder + "/mission0001.htm"));
    // A plain file where the folder should be: nothing can be written below it.
    std::ofstream(scratch.path() / "blocked") << "x";
    EXPECT_EQ(writeMissionRecord(true, (scratch.path() / "blocked" / "records").string()), "");
    ASSERT_EQ(entriesAt(LOG_ERROR).size(), 1u);
    EXPECT_NE(entriesAt(LOG_ERROR)[0].find("| Scorekeeper::writeRecord()"), std::string::npos);
    EXPECT_EQ(scorekeeper.getTotalScore(), 0) << "the total is counted all the same";
}

// Texts from data and play are markup-free in the page, and the combat log keeps its own texts
// (the log used to be escaped in place, and only for angle brackets).
TEST_F(MissionRecordTest, TextsAreEscapedOnCopies) {
    EXPECT_EQ(escapeRecordText("<b>&\"x\"&amp;"), "&lt;b&gt;&amp;&quot;x&quot;&amp;amp;");
    style("DEBUG", nullptr);
    defaultCombatStyle = combatMessageStyles[0].get();
    logMessage(nullptr, "<b>&\" falls.");
    scoreNames[SCORE_ALIENS_NEUTRALIZED] = "Aliens <b>&\"";
    scorekeeper.addScore(SCORE_ALIENS_NEUTRALIZED, 1, "");
    scorekeeper.addStat(0, "Bonus <i>", 5);
    const std::string page = readAll(writeMissionRecord(true, folder));
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot; falls.</span><br>\n"), std::string::npos);
    EXPECT_NE(page.find("Aliens &lt;b&gt;&amp;&quot; (1)"), std::string::npos);
    EXPECT_NE(page.find("Bonus &lt;i&gt; (1)"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(combatLog.at(0).text, "<b>&\" falls.");
}

// A mod whose name sets hold an escape put 40 raw escape bytes into the record through the combat
// log's lines. The page writes the control bytes of its texts as the battle tool does ("\x1B",
// letters of any script as they are, "\" doubled), and that markup-free.
TEST_F(MissionRecordTest, ControlBytesAreWrittenAsTheBattleToolWritesThem) {
    style("DEBUG", nullptr);
    defaultCombatStyle = combatMessageStyles[0].get();
    logMessage(nullptr, "Ada\x1B[31m <Zo\xC3\xA9> \\ falls.");
    scorekeeper.addStat(0, "Tally\x1B<b>\xC2\x9B", 5);
    const std::string page = readAll(writeMissionRecord(true, folder));
    EXPECT_NE(page.find("Ada\\x1B[31m &lt;Zo\xC3\xA9&gt; \\\\ falls.</span>"), std::string::npos) << page;
    EXPECT_NE(page.find("Tally\\x1B&lt;b&gt;\\xC2\\x9B (1)"), std::string::npos) << page;
    for (const unsigned char byte : {0x1B, 0x9B})
        EXPECT_EQ(page.find(static_cast<char>(byte)), std::string::npos) << int{byte};
}

// A style whose open particle has no child, or whose child has none, used to dereference
// nothing: its span takes the page's body colour.
TEST_F(MissionRecordTest, StyleColoursComeFromTheSecondChildOrTheBodyColour) {
    Particle2D::ParticleData grandchild, child, open, lonely;
    grandchild.foreBlend.color = XColor(10, 20, 30);
    child.children.emplace_back();
    child.children.back().child = &grandchild;
    open.children.emplace_back();
    open.children.back().child = &child;
    lonely.children.emplace_back();
    lonely.children.back().child = &grandchild;  // one level only
    style("DEBUG", nullptr);
    defaultCombatStyle = combatMessageStyles[0].get();
    MessageTemplate coloured(0, "HIT", 0, &style("HIT", &open), "x");
    MessageTemplate shallow(1, "MISS", 0, &style("MISS", &lonely), "y");
    logMessage(&coloured, "hit");
    logMessage(&shallow, "miss");
    logMessage(nullptr, "raw");
    const std::string page = readAll(writeMissionRecord(true, folder));
    EXPECT_NE(page.find("<span style=\"color:rgb(10,20,30)\">hit</span><br>\n"), std::string::npos);
    EXPECT_NE(page.find("<span style=\"color:rgb(0,204,0)\">miss</span><br>\n"), std::string::npos);
    EXPECT_NE(page.find("<span style=\"color:rgb(0,204,0)\">raw</span><br>\n"), std::string::npos);
}

TEST_F(MissionRecordTest, ScoreAndStatisticRowsFollowTheModesTable) {
    scoreMultipliers[SCORE_SOLDIERS_KIA] = -50;
    scorekeeper.addScore(SCORE_SOLDIERS_KIA, 2, "");
    scoreEnabled[SCORE_SHOTS_FIRED][GAME_ARRP] = 1;
    scoreEnabled[SCORE_SHOTS_HIT][GAME_ARRP] = 0;
    scorekeeper.addScore(SCORE_SHOTS_HIT, 3, "");
    const std::string page = readAll(writeMissionRecord(false, folder));
    EXPECT_NE(page.find("ARRP 2011 MODE: Mission Failed!<br>\n<br>\n"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"scorept\">-100</td>"), std::string::npos);
    EXPECT_NE(page.find("TOTAL SCORE: -100</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"scoreitem\">" + scoreNames[SCORE_SHOTS_FIRED] +
                        "</td>\n<td class=\"scorept\">0</td>"),
              std::string::npos);
    EXPECT_EQ(page.find(scoreNames[SCORE_SHOTS_HIT]), std::string::npos);
}

}  // namespace
