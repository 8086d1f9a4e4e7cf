// The key-binding help table and the commands window, and the first-use help panels: their
// sizes and places, the content as text, the input domains while they are open and what closing
// them leaves behind.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/particle2d_data.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/command_help.h"
#include "game/commands_window.h"
#include "game/help_window.h"
#include "game/minilog.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/message.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "interface/message_log.h"
#include "interface/mission_brief.h"
#include "interface/widgets.h"
#include "interface/window_fixture.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "world/battle_hooks.h"

namespace {

std::string helpRectText(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

class HelpWindowsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        initCommandHelpTable();
        mission = new CMission();
        missionConsole = mission;
        applyPendingDomains();
        helpHistory.assign(kHelpTopicCount, 0);
        setHelpTexts("Help.");
    }
    void TearDown() override {
        root().removeChild(mission);
        helpTexts.clear();
        helpHistory.assign(kHelpTopicCount, 0);
        minilogLog.clear();
        resetBattleHooks();
        ScreenTest::TearDown();
    }

    /// The engine's own commands are not the console's: it hands each on.
    static void expectEngineCommandsPass(XConsole& console) {
        for (int id : {CMD_PAUSE, CMD_FULLSCREEN, CMD_SCREENSHOT, CMD_NEXT_FONTSET, CMD_PREV_FONTSET})
            EXPECT_FALSE(console.input(Command(id))) << id;
    }

    static void setHelpTexts(const std::string& text) {
        helpTexts.clear();
        for (int i = 0; i < kHelpTopicCount; ++i) {
            auto h = std::make_unique<HelpText>();
            h->id = i;
            h->autoShow = true;
            h->text = text;
            helpTexts.push_back(std::move(h));
        }
    }

    /// A window of the tests under the mission console, opened and settled, in a domain.
    TestWindow& windowBeneath(int domain) {
        TestWindow::Options o;
        o.domain = domain;
        auto* w = new TestWindow(mission, Rect(30, 10, 40, 20), o);
        w->show();
        applyPendingDomains();
        step(5);
        return *w;
    }

    /// Steps until the commands window has built its content.
    static void settle() {
        applyPendingDomains();
        step(10);
    }

    /// Cells x0 .. x1 of a console row as text.
    static std::string rowText(const XConsole& c, int y, int x0, int x1) {
        std::string out;
        for (int x = x0; x <= x1; ++x) out += glyphText(c.getGlyph(x, y));
        return out;
    }
    /// The inside of rows y0 .. y1 (without the frame's columns), one line each.
    static std::string innerRows(const XConsole& c, int y0, int y1) {
        std::string out;
        for (int y = y0; y <= y1; ++y) out += rowText(c, y, 1, c.getWidth() - 2) + "\n";
        return out;
    }

    CMission* mission = nullptr;
};

// ---- The table and the window's size.

// The help said nothing of 6 and 7 (which change the level), not which way the wheel goes, and
// that n "works the object in front of him" while n on a door in front refuses.
TEST_F(HelpWindowsTest, HelpTextsNameTheLevelKeysAndWhatNWorks) {
    const auto& rows = commandHelpTable[1];
    const auto level = std::find_if(rows.begin(), rows.end(),
                                    [](const CommandHelpRow& r) { return r.second == "Level Down/Up"; });
    ASSERT_NE(level, rows.end());
    for (const char* key : {"[/]", "6/7", "Wheel Up/Dn"})
        EXPECT_NE(level->first.find(key), std::string::npos) << key;
    helpTexts.clear();
    ASSERT_TRUE(loadHelpTexts(std::string(VANGUARD_SOURCE_DIR) + "/content/core/interface/help.xt"));
    for (int topic : {HELP_MAP, HELP_HUD_MIDDLE}) {
        const HelpText* help = helpTextAt(topic);
        ASSERT_NE(help, nullptr) << topic;
        EXPECT_NE(help->text.find("6 and 7"), std::string::npos) << topic;
        EXPECT_NE(help->text.find("(up for the level below)"), std::string::npos) << topic;
    }
    EXPECT_EQ(helpTextAt(HELP_MAP)->text.find("in front of him"), std::string::npos);
    EXPECT_NE(helpTextAt(HELP_MAP)->text.find("a door opens as he walks into it"), std::string::npos);
    helpTexts.clear();
}

TEST_F(HelpWindowsTest, GroupSizesAndTheCombatLogsWindow) {
    const int sizes[] = {1, 58, 10, 12, 7, 6, 6};
    ASSERT_EQ(commandHelpTable.size(), 7u);
    for (int g = 0; g < 7; ++g) EXPECT_EQ(commandHelpTable[static_cast<size_t>(g)].size(), sizes[g]) << g;
    // Longest keys "Up/Down / KP Up/Dn" (18) against "Line-scroll" (11).
    EXPECT_EQ(commandHelpWidths(4), 45);
    EXPECT_EQ(commandHelpHeight(4), 9);
    EXPECT_EQ(helpRectText(commandsWindowRect(4)), helpRectText(Rect(18, 25, 46, 9)));
    EXPECT_EQ(helpRectText(commandsWindowRect(0)), helpRectText(Rect(0, 0, 10, 3)));
    // Building it again gives the same table, not a longer one.
    initCommandHelpTable();
    EXPECT_EQ(commandHelpTable[1].size(), 58u);
}

TEST_F(HelpWindowsTest, HeaderTitleSizesTheActionColumn) {
    commandHelpTable[0] = {{"", ""}, {"A RATHER LONG HEADER", ""}, {"k", "Keep"}, {"", ""}};
    EXPECT_EQ(commandHelpWidths(0), 2 * 20 + 9);
    // A header alone counts for the actions only: with no command row the keys column is 0.
    commandHelpTable[0] = {{"LOG", ""}};
    EXPECT_EQ(commandHelpWidths(0), 2 * 3 + 9);
}

// ---- The window.

TEST_F(HelpWindowsTest, CombatLogGroupAsText) {
    openCommands(4);
    applyPendingDomains();
    ASSERT_NE(commandsConsole, nullptr);
    EXPECT_EQ(commandsConsole->getPos(), Pos2D(18, 25));
    EXPECT_EQ(liveDomains(), "0 14");
    settle();
    EXPECT_EQ(commandsConsole->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(innerRows(*commandsConsole, 1, 7),
              "                      │                     \n"
              "                      │ LOG                 \n"
              "                    l │ Open                \n"
              "      PgUp/Dn / Wheel │ Scroll              \n"
              "   Up/Down / KP Up/Dn │ Line-scroll         \n"
              "        l / Esc / RMB │ Close               \n"
              "                      │                     \n");
    EXPECT_EQ(commandsConsole->getForeColor(23, 1), green0);
}

TEST_F(HelpWindowsTest, MapGroupGolden) {
    openCommands(1);
    settle();
    ASSERT_NE(commandsConsole, nullptr);
    EXPECT_EQ(commandsConsole->getPos(), Pos2D(39, 0));
    EXPECT_EQ(commandsConsole->getWidth(), 82);
    EXPECT_EQ(commandsConsole->getHeight(), 60);
    EXPECT_EQ(innerRows(*commandsConsole, 1, 58),
              "                                        │                                       \n"
              "                                        │ VIEW                                  \n"
              "        KP-/+ / [/] / 6/7 / Wheel Up/Dn │ Level Down/Up                         \n"
              "                                      r │ Show Roofview                         \n"
              "                                      1 │ Label Hostiles                        \n"
              "                                    2/3 │ Label Soldiers/Armament               \n"
              "                                      4 │ Label Items                           \n"
              "                                      5 │ Label Friendlies/Neutrals             \n"
              "                                      F │ Highlight Followers (Cataclysm/mods)  \n"
              "                             Ctrl-l/t/p │ Show LOF/POF/path                     \n"
              "                                      f │ Cycle FOV Highlighting                \n"
              "                                    v/V │ Cycle Non-FOV Modes                   \n"
              "                                        │                                       \n"
              "                                        │ MOVEMENT                              \n"
              "                           Arrows / KP# │ Turn and Move                         \n"
              "                      < / Ctrl-Up / KP* │ Up                                    \n"
              "                    > / Ctrl-Down / KP/ │ Down                                  \n"
              "                                    LMB │ Move to Cursor                        \n"
              "                                    RMB │ Face Cursor                           \n"
              "                            Esc / Space │ Stop Moving                           \n"
              "                                      h │ Toggle Smashing                       \n"
              "                                        │                                       \n"
              "                                        │ CONTROL                               \n"
              "                         k / Down / KP5 │ Kneel/Stand                           \n"
              "                                    s/S │ Snap Shot (R/L)                       \n"
              "                                    b/B │ Burst Shot (R/L)                      \n"
              "                                    a/A │ Aimed Shot (R/L)                      \n"
              "                                    m/M │ Melee Attack (R/L)                    \n"
              "                                    t/T │ Throw (R/L)                           \n"
              "                             [Alt-] p/P │ Quick Prime (R/L) [Manual]            \n"
              "                                    g/G │ Quick Get (R/L)                       \n"
              "                                    d/D │ Quick Drop (R/L)                      \n"
              "                                    u/U │ Use (R/L)                             \n"
              "                                      w │ Swap Hands                            \n"
              "                                      z │ Use Intrinsic                         \n"
              "                                      n │ Manipulate                            \n"
              "                                 Ctrl-r │ Remove/Wear Armor                     \n"
              "                          Alt-s/b/a/m/t │ Reserve TU (+Shift = L)               \n"
              "                                  Alt-0 │ Deplete TU                            \n"
              "                      [Shift/Ctrl-] Tab │ Next Unit [Previous/Remove]           \n"
              "                                i / LMB │ Inventory                             \n"
              "                                  c / @ │ Unit Profile                          \n"
              "                                      l │ Combat Log                            \n"
              "                              Backspace │ End Turn                              \n"
              "                                        │                                       \n"
              "                                        │ GAME                                  \n"
              "                                 F1 / ? │ Key Help                              \n"
              "                               Spacebar │ Clear Msg / Last Msg                  \n"
              "                                    =/- │ Volume Up/Down                        \n"
              "                                     F6 │ Mute Sound                            \n"
              "                              F8/F9/F10 │ Quicksave/load/Reset                  \n"
              "                         Ctrl-PgUp/PgDn │ Change Font                           \n"
              "                              Alt-Enter │ Fullscreen                            \n"
              "                                 PrtScn │ Screenshot                            \n"
              "                             [Ctrl-] F5 │ FPS [Cap 60/1000]                     \n"
              "                                     F4 │ Quit                                  \n"
              "                          Ctrl-Shift-F8 │ Debug Mode (Cheat Keys)               \n"
              "                                        │                                       \n");
}

// Without its row particles the window still opens, with its frame and divider only.
TEST_F(HelpWindowsTest, MissingRowParticlesLeaveFrameAndDivider) {
    const std::string path = ::testing::TempDir() + "commands_no_rows.xt";
    {
        std::ifstream in(windowParticlesPath());
        std::ofstream out(path);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("CCom_", 0) != 0) out << line << "\n";
    }
    loadParticles(path);
    openCommands(4);
    settle();
    ASSERT_NE(commandsConsole, nullptr);
    EXPECT_EQ(commandsConsole->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(innerRows(*commandsConsole, 2, 3),
              "                      │                     \n"
              "                      │                     \n");
    std::remove(path.c_str());
}

// Escape, F1 and "?" all send the window's close command; the window beneath keeps its domain.
TEST_F(HelpWindowsTest, ClosingKeepsTheWindowBeneath) {
    TestWindow& beneath = windowBeneath(CMD_DOMAIN_INVENTORY);
    EXPECT_EQ(liveDomains(), "0 6");
    openCommands(3);
    settle();
    EXPECT_EQ(liveDomains(), "0 14");
    // The window beneath does not take the close key of the commands window.
    EXPECT_TRUE(command(CMD_CMD_CLOSE));
    stepBy(CWindow::kFadeTime);
    step(2);
    EXPECT_EQ(commandsConsole, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 6");
    EXPECT_EQ(beneath.getState(), CONSOLE_SHOWN);
    EXPECT_FALSE(beneath.isHidden());
}

// Escape, F1 and "?" each close the window (F1 and "?" also send the "?" command of domain 0,
// which does nothing while the window is open: no second one opens).
TEST_F(HelpWindowsTest, EscapeF1AndQuestionMarkClose) {
    for (int key : {SDLK_ESCAPE, SDLK_F1, SDLK_QUESTION}) {
        SCOPED_TRACE(key);
        openCommands(4);
        settle();
        Console* window = commandsConsole;
        ASSERT_NE(window, nullptr);
        SDL_Event e{};
        e.type = e.key.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDLKey>(key);
        commandMgr->handleEvent(SDL_KEYDOWN, e);
        EXPECT_EQ(commandsConsole, window);
        EXPECT_EQ(window->getState(), CONSOLE_CLOSING);
        stepBy(CWindow::kFadeTime);
        step(2);
        EXPECT_EQ(commandsConsole, nullptr);
    }
}

// The key list takes only its own close command: Pause, Alt+Enter, Print Screen and Ctrl+Page
// Up/Down go on to the engine while it shows, as they do past a help panel.
TEST_F(HelpWindowsTest, EngineKeysPassTheKeyList) {
    openCommands(4);
    settle();
    ASSERT_NE(commandsConsole, nullptr);
    ASSERT_EQ(commandsConsole->getState(), CONSOLE_SHOWN);
    expectEngineCommandsPass(*commandsConsole);
    ASSERT_NE(gameClock, nullptr);
    const bool paused = gameClock->paused;
    press(SDLK_PAUSE);
    EXPECT_NE(gameClock->paused, paused);
    press(SDLK_PAUSE);
    EXPECT_EQ(gameClock->paused, paused);
    EXPECT_EQ(commandsConsole->getState(), CONSOLE_SHOWN) << "the key list stays open";
}

// ---- Help panels.

TEST_F(HelpWindowsTest, TopicLayoutTable) {
    struct Row {
        int topic;
        Rect target, panel;
        int printWidth;
    };
    // Targets as the consoles stand; the text is one line, so every panel is 3 rows high.
    const Row rows[] = {
        {0, Rect(0, 0, 160, 60), Rect(2, 2, 58, 3), 56},
        {1, Rect(0, 0, 120, 60), Rect(62, 2, 58, 3), 56},
        {2, Rect(122, 0, 38, 19), Rect(62, 2, 58, 3), 56},
        {3, Rect(122, 19, 38, 6), Rect(62, 20, 58, 3), 56},
        {4, Rect(122, 25, 38, 17), Rect(62, 26, 58, 3), 56},
        {5, Rect(122, 42, 38, 15), Rect(62, 43, 58, 3), 56},
        {6, Rect(24, 5, 74, 50), Rect(100, 6, 58, 3), 56},
        {7, Rect(8, 7, 104, 45), Rect(114, 8, 44, 3), 42},
        {8, Rect(5, 5, 72, 50), Rect(79, 6, 58, 3), 56},
        {9, Rect(30, 12, 62, 37), Rect(94, 13, 58, 3), 56},
    };
    for (const Row& r : rows) {
        // The targets are where the mission console's windows and panels stand.
        EXPECT_EQ(helpRectText(helpTargetRect(r.topic)), helpRectText(r.target)) << r.topic;
        const HelpLayout l = helpLayout(r.topic, r.target, "Help.");
        EXPECT_EQ(helpRectText(l.panel), helpRectText(r.panel)) << r.topic;
        EXPECT_EQ(l.panel.w - l.leftMargin - l.rightMargin, r.printWidth) << r.topic;
        EXPECT_EQ(l.inside, r.topic <= 1) << r.topic;
    }
    EXPECT_EQ(helpRectText(helpTargetRect(HELP_COMBAT_LOG)), helpRectText(Rect(5, 5, 72, 50)));
    EXPECT_EQ(helpRectText(helpTargetRect(HELP_PROFILE)), helpRectText(Rect(8, 7, 104, 45)));
}

TEST_F(HelpWindowsTest, EdgesAreKeptOffTheScreensBorder) {
    struct Row {
        Rect target, held;
    };
    const Row rows[] = {
        {Rect(0, 5, 74, 50), Rect(2, 5, 72, 50)},    // moved right, two columns lost
        {Rect(0, 0, 160, 60), Rect(2, 1, 156, 58)},  // the whole screen
        {Rect(100, 30, 60, 30), Rect(100, 30, 58, 29)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(helpRectText(helpLayout(HELP_INVENTORY, r.target, "x").target), helpRectText(r.held));
}

// The bands and the outline used to go round the target held off the screen's edges, so on the
// head-up display they took its outermost column and top row and the outline hid their letters.
// They go round the whole target, each side on the screen only.
TEST_F(HelpWindowsTest, TheHighlightGoesRoundTheWholeTargetOnTheScreenOnly) {
    struct Row {
        int topic;
        std::string outline, bands;
    };
    const Row rows[] = {
        {HELP_SCREEN, "", ""},
        {HELP_MAP, "(120, 0, 2, 60)", "(120, 0, 40, 60)"},
        {HELP_HUD_TOP, "(120, 19, 40, 1) (120, 0, 2, 19)", "(0, 19, 160, 41) (0, 0, 122, 19)"},
        {HELP_HUD_MIDDLE, "(120, 18, 40, 1) (120, 25, 40, 1) (120, 19, 2, 6)",
         "(0, 0, 160, 19) (0, 25, 160, 35) (0, 19, 122, 6)"},
        {HELP_COMBAT_LOG, "(3, 4, 76, 1) (3, 55, 76, 1) (3, 5, 2, 50) (77, 5, 2, 50)",
         "(0, 0, 160, 5) (0, 55, 160, 5) (0, 5, 5, 50) (77, 5, 83, 50)"},
    };
    const auto joined = [](const std::vector<Rect>& rects) {
        std::string out;
        for (const Rect& r : rects) out += (out.empty() ? "" : " ") + helpRectText(r);
        return out;
    };
    for (const Row& r : rows) {
        const HelpLayout l = helpLayout(r.topic, helpTargetRect(r.topic), "Help.");
        EXPECT_EQ(joined(l.outline), r.outline) << r.topic;
        EXPECT_EQ(joined(l.bands), r.bands) << r.topic;
    }
}

TEST_F(HelpWindowsTest, CombatLogTopicPanelAndOutline) {
    showHelp(HELP_COMBAT_LOG);
    // Marked before anything is drawn.
    EXPECT_EQ(helpHistory[HELP_COMBAT_LOG], 1);
    ASSERT_NE(helpConsole, nullptr);
    EXPECT_EQ(helpRectText(helpConsole->getRect()), helpRectText(Rect(79, 6, 58, 3)));
    EXPECT_EQ(helpConsole->getParent(), mission);
    const HelpLayout l = helpLayout(HELP_COMBAT_LOG, helpTargetRect(HELP_COMBAT_LOG), "Help.");
    EXPECT_EQ(helpRectText(l.outline[0]), helpRectText(Rect(3, 4, 76, 1)));
    EXPECT_EQ(helpRectText(l.outline[1]), helpRectText(Rect(3, 55, 76, 1)));
    EXPECT_EQ(l.outline[3].x + l.outline[3].w - 1, 78);
    EXPECT_EQ(l.bands.size(), 4u);
    EXPECT_EQ(rowText(*helpConsole, 1, 0, 5), "Help. ");
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 13");
    // Closed at once: the entry stays, the panel and its companions go.
    helpConsole->close();
    step();
    EXPECT_EQ(helpConsole, nullptr);
    EXPECT_EQ(helpHistory[HELP_COMBAT_LOG], 1);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 1");
}

TEST_F(HelpWindowsTest, BandsDarkenOverHalfASecond) {
    showHelp(HELP_COMBAT_LOG);
    auto* help = dynamic_cast<CHelp*>(helpConsole);
    ASSERT_NE(help, nullptr);
    auto* band = dynamic_cast<CHelpBkg*>(help->getCompanions().front());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->getBackAlpha(), 0.0f);
    stepBy(250);
    EXPECT_NEAR(band->getBackAlpha(), 0.45f, 1e-6);
    stepBy(250);
    EXPECT_NEAR(band->getBackAlpha(), 0.9f, 1e-6);
    EXPECT_EQ(band->getState(), CONSOLE_SHOWN);
}

// The bands stood in the layer of the mission console's own children: they darkened the head-up
// display, but its minilog's lines and its "?", drawn a layer above it, stayed bright in the
// darkened panel. Then in the key list's layer, they left its "X", drawn a layer above the list,
// bright over the dimmed list.
TEST_F(HelpWindowsTest, TheBandsDarkenEveryConsoleOutsideTheTarget) {
    auto line = std::make_unique<Message>();
    line->text = "Shots ring out.";
    minilogLog.add(std::move(line));
    helpHistory.assign(kHelpTopicCount, 1);  // none opens by itself
    briefConsole->setHidden(true);
    hudConsole->show();
    step(2);
    ASSERT_NE(minilogConsole, nullptr);
    ASSERT_FALSE(minilogConsole->getLines().empty());
    const XConsole* text = minilogConsole->getLines().back();
    const Rect hud = hudConsole->getRect();
    const XConsole* button = root().findConsoleAt(Pos2D(hud.x + hud.w - 8, hud.y + hud.h - 1));
    ASSERT_NE(dynamic_cast<const CCommandsButton*>(button), nullptr);
    // The key list open over the map, as the first-use help of the head-up display finds it.
    openCommands(1);
    settle();
    ASSERT_NE(commandsConsole, nullptr);
    const XConsole* keyList = commandsConsole;
    const XConsole* keyListX = nullptr;
    for (size_t i = 0; i < keyList->getChildCount(); ++i)
        if (auto* x = dynamic_cast<const CCloseButton*>(keyList->getChild(i))) keyListX = x;
    ASSERT_NE(keyListX, nullptr);
    ASSERT_TRUE(keyListX->isVisible());
    // A cell of its divider clear of every panel.
    const Pos2D divider(keyList->getWidth() / 2, 30);
    // How a cell of a console shows on the screen: as drawn, or darkened by a band.
    const auto seen = [](const XConsole& c, const Pos2D& cell = Pos2D(0, 0)) {
        screenText(Rect(0, 0, 1, 1));  // composes the screen
        const Rect at = c.getRect();
        const XColor& own = c.getForeColor(cell.x, cell.y);
        const XColor& shown = root().getForeColor(at.x + (c.isWide() ? 2 : 1) * cell.x, at.y + cell.y);
        if (shown == own) return std::string("bright");
        if (shown == colorLerp(own, black, 0.9f)) return std::string("dimmed");
        return "neither: " + std::to_string(shown.r) + "," + std::to_string(shown.g) + "," +
               std::to_string(shown.b);
    };
    const struct {
        int topic;
        const char *minilogLine, *commandsButton, *keyListLine, *keyListButton;
    } rows[] = {
        {HELP_SCREEN, "bright", "bright", "bright", "bright"},
        {HELP_HUD_TOP, "dimmed", "dimmed", "dimmed", "dimmed"},
        {HELP_MINILOG, "bright", "dimmed", "dimmed", "dimmed"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.topic);
        showHelp(r.topic);
        auto* help = dynamic_cast<CHelp*>(helpConsole);
        ASSERT_NE(help, nullptr);
        stepBy(500);
        step(3);
        EXPECT_EQ(seen(*text), r.minilogLine);
        EXPECT_EQ(seen(*button), r.commandsButton);
        EXPECT_EQ(seen(*keyList, divider), r.keyListLine);
        EXPECT_EQ(seen(*keyListX), r.keyListButton);
        // The help's own consoles are drawn over the bands: the panel's text, the outline and
        // the "X".
        const int margin = helpLayout(r.topic, helpTargetRect(r.topic), "Help.").leftMargin;
        ASSERT_EQ(rowText(*help, 1, margin, margin), "H");
        EXPECT_EQ(seen(*help, Pos2D(margin, 1)), "bright");
        for (Console* companion : help->getCompanions())
            if (dynamic_cast<CHelpOutline*>(companion)) {
                companion->setGlyph(0, 0, '*', white);  // as its animation draws it
                EXPECT_EQ(seen(*companion), "bright");
            }
        EXPECT_EQ(seen(*help->getCompanions().back()), "bright");
        help->close();
        step();
        ASSERT_EQ(helpConsole, nullptr);
    }
}

// Escape closes the help and not the window beneath it.
TEST_F(HelpWindowsTest, EscapeClosesOnlyTheHelp) {
    TestWindow& beneath = windowBeneath(CMD_DOMAIN_INVENTORY);
    showHelp(HELP_INVENTORY);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 13");
    step(10);
    EXPECT_EQ(helpConsole->getState(), CONSOLE_SHOWN);
    EXPECT_TRUE(command(CMD_HELP_CLOSE));
    step();
    EXPECT_EQ(helpConsole, nullptr);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 6");
    EXPECT_EQ(beneath.getState(), CONSOLE_SHOWN);
}

// A panel used to take every command: while it showed, Pause, Alt+Enter, Print Screen and
// Ctrl+Page Up/Down did nothing, though their domain stayed live.
TEST_F(HelpWindowsTest, EngineKeysPassThePanelAndClicksOnItAreTaken) {
    showHelp(HELP_COMBAT_LOG);
    applyPendingDomains();
    step(10);
    ASSERT_NE(helpConsole, nullptr);
    ASSERT_EQ(helpConsole->getState(), CONSOLE_SHOWN);
    expectEngineCommandsPass(*helpConsole);
    // Through the root the engine runs its own: the pause is toggled.
    ASSERT_NE(gameClock, nullptr);
    const bool paused = gameClock->paused;
    EXPECT_TRUE(command(CMD_PAUSE));
    EXPECT_NE(gameClock->paused, paused);
    EXPECT_TRUE(command(CMD_PAUSE));
    EXPECT_EQ(gameClock->paused, paused);
    // A click on the panel is the panel's and closes nothing; Escape closes it.
    const Pos2D corner = helpConsole->getAbsPos();
    EXPECT_TRUE(helpConsole->input(Command(5, Pos2D(corner.x + 1, corner.y + 1))));
    step();
    ASSERT_NE(helpConsole, nullptr);
    EXPECT_TRUE(command(CMD_HELP_CLOSE));
    step();
    EXPECT_EQ(helpConsole, nullptr);
}

TEST_F(HelpWindowsTest, InsideTopicsLetTheTargetShowThrough) {
    for (int topic : {HELP_SCREEN, HELP_MAP, HELP_MINILOG, HELP_PROFILE}) {
        showHelp(topic);
        ASSERT_NE(helpConsole, nullptr);
        step(3);
        EXPECT_EQ(helpConsole->getBackAlpha(), topic <= HELP_MAP ? 0.9f : 1.0f) << topic;
        helpConsole->close();
        step();
        ASSERT_EQ(helpConsole, nullptr);
    }
}

// The "X" stood on the row under the panel, over the map. On the panel's last row (px + pw - 4,
// py + ph - 1) it is drawn over the panel and takes the click there, which the panel would take.
TEST_F(HelpWindowsTest, CloseButtonOnThePanelsLastRowCloses) {
    showHelp(HELP_COMBAT_LOG);
    step(3);
    EXPECT_EQ(screenText(Rect(79 + 58 - 4, 6 + 2, 1, 2)), "X\n \n");
    EXPECT_TRUE(click(Pos2D(79 + 58 - 4, 6 + 2)));
    step();
    EXPECT_EQ(helpConsole, nullptr);
}

TEST_F(HelpWindowsTest, UnknownTopicOpensNothing) {
    showHelp(kHelpTopicCount);
    EXPECT_EQ(helpConsole, nullptr);
    EXPECT_EQ(lastEntry(), "unknown helpTopicType (10) | showHelp()");
    EXPECT_EQ(helpHistory, std::vector<int>(kHelpTopicCount, 0));
}

// The profile's panel is 44 wide: its text used to be measured at 44 columns but printed at 42,
// so a text that wraps only at 42 lost its last line.
TEST_F(HelpWindowsTest, NarrowPanelMeasuredAtPrintingWidth) {
    const std::string text = "Forty-three characters fill this line ok up";
    ASSERT_EQ(text.size(), 43u);
    setHelpTexts(text);
    showHelp(HELP_PROFILE);
    ASSERT_NE(helpConsole, nullptr);
    EXPECT_EQ(helpRectText(helpConsole->getRect()), helpRectText(Rect(114, 8, 44, 4)));
    EXPECT_EQ(rowText(*helpConsole, 2, 0, 1), "up");
}

// A panel reaching below row 58 is reported and opens all the same.
TEST_F(HelpWindowsTest, PanelBelowTheScreenIsReported) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line\n";
    setHelpTexts(text);
    showHelp(HELP_COMBAT_LOG);
    EXPECT_NE(helpConsole, nullptr);
    EXPECT_EQ(entriesAt(LOG_ERROR).back(), "targetRect height stretches it beyond root bounds | showHelp()");
}

}  // namespace
