// The window lifecycle at exact steps of game time, the input domains it saves and restores, the
// close and commands buttons, typed characters, and the paths on which consoles delete
// themselves or others while their own update, input or particles run.

#include <gtest/gtest.h>

#include "effects/particle2d.h"
#include "window_fixture.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"

namespace {

// Opened at 1000: the fixture's particles (20 ms) die in the step at 1028, the step at 1042
// finds the engine empty.
TEST_F(WindowTest, OpeningEndsOneStepAfterTheLastParticleDied) {
    std::vector<int> hiddenLabels;
    battleHooks.hideMapLabels = [&](int type) { hiddenLabels.push_back(type); };
    TestWindow* w = makeWindow();
    w->show();
    EXPECT_EQ(hiddenLabels, std::vector<int>{5});  // every map label goes
    EXPECT_EQ(w->getState(), CONSOLE_OPENING);
    EXPECT_EQ(w->particles().activeAt(0)->getTemplate()->tag, "CTestWindow_Border");
    const int32_t states[][2] = {{1014, CONSOLE_OPENING}, {1028, CONSOLE_OPENING}, {1042, CONSOLE_SHOWN}};
    for (const auto& [time, state] : states) {
        step();
        EXPECT_EQ(gameTime, time);
        EXPECT_EQ(w->getState(), state) << "at " << time;
    }
    EXPECT_EQ(w->getShownAt(), 1042);
    EXPECT_TRUE(w->isSettled());
}

TEST_F(WindowTest, WindowWithoutOpeningParticlesIsShownAtItsFirstUpdate) {
    TestWindow::Options o;
    o.className = "CNoAnimation";
    TestWindow* w = makeWindow(o);
    w->show();
    EXPECT_EQ(lastEntry(), "Compendium does not contain particle: CNoAnimation_Border | getParticle2D()");
    step();
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(w->getShownAt(), 1014);
}

TEST_F(WindowTest, CloseDuringOpeningFadesFromFullOpacityToNothingAt500Ms) {
    TestWindow* w = makeWindow();
    w->show();
    step();
    w->close();
    const int32_t start = gameTime;
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(w->getForeAlpha(), 1.0f);
    EXPECT_EQ(w->particles().activeAt(w->particles().activeCount() - 1)->getTemplate()->tag,
              "A_BlockFadeInterior");
    step(35);  // t = 490
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    EXPECT_FLOAT_EQ(w->getForeAlpha(), 1.0f - 490.0f / 500.0f);
    EXPECT_FLOAT_EQ(w->getBackAlpha(), 1.0f - 490.0f / 500.0f);
    stepBy(10);  // t = 500 exactly
    EXPECT_EQ(gameTime - start, 500);
    EXPECT_EQ(w->getState(), CONSOLE_IDLE);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->getForeAlpha(), 0.0f);
    EXPECT_EQ(w->getBackAlpha(), 0.0f);
    EXPECT_FALSE(w->particles().hasParticles());
}

TEST_F(WindowTest, FirstOpeningDrawsTheBorderLaterOnesOnlyTheContent) {
    TestWindow* w = makeWindow();
    open(*w);
    w->close();
    stepUntilIdle(*w);
    w->setGlyph(0, 0, 'Z');
    w->setGlyph(5, 2, 'Z');
    w->show();
    EXPECT_EQ(w->particles().activeAt(0)->getTemplate()->tag, "CTestWindow_Content");
    EXPECT_EQ(w->getGlyph(0, 0), 'Z');  // the border is kept
    EXPECT_EQ(w->getGlyph(5, 2), ' ');  // the interior is cleared
}

TEST_F(WindowTest, FirstUseHelpOpens250MsAfterTheWindowIsShown) {
    struct Case {
        const char* name;
        int autoTopic;
        bool noHelpFlag, seenBefore, panelOpen;
        std::vector<RecordingServices::Call> expected;
    };
    // Shown at 1042; the first step 250 ms later is at 1042 + 18 x 14 = 1294.
    const Case cases[] = {
        {"due", HELP_COMBAT_LOG, false, false, false, {{HELP_COMBAT_LOG, 1294}}},
        {"no auto-show", HELP_MEDKIT, false, false, false, {}},
        {"-noHelp", HELP_COMBAT_LOG, true, false, false, {}},
        {"seen before", HELP_COMBAT_LOG, false, true, false, {}},
        {"a panel is open", HELP_COMBAT_LOG, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessageDatasets();
        addHelpTexts(c.autoTopic);
        services.helps.clear();
        noHelp = c.noHelpFlag;
        helpHistory.assign(kHelpTopicCount, 0);
        helpHistory[HELP_COMBAT_LOG] = c.seenBefore ? 1 : 0;
        Console panel(nullptr, 1, 1, 0, 0);
        helpConsole = c.panelOpen ? &panel : nullptr;
        gameTime = 1000;
        TestWindow::Options o;
        o.helpTopic = HELP_COMBAT_LOG;
        TestWindow* w = makeWindow(o);
        open(*w);
        ASSERT_EQ(w->getShownAt(), 1042);
        step(40);
        EXPECT_EQ(services.helps, c.expected);
        helpConsole = nullptr;
        root().removeChild(w);
    }
}

TEST_F(WindowTest, OpeningLeavesDomainZeroAndItsOwnAndClosingRestoresTheRest) {
    setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME, CMD_DOMAIN_DEBUG, CMD_DOMAIN_BS});
    TestWindow* w = makeWindow();
    w->show();
    EXPECT_EQ(liveDomains(), "0");  // its own goes live with the next input event
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 8");
    step(3);
    w->close();
    stepUntilIdle(*w);
    EXPECT_EQ(liveDomains(), "0 1 2 4");
    // Shown again: saved and restored once more, not twice.
    w->show();
    w->show();
    applyPendingDomains();
    step(3);
    w->close();
    stepUntilIdle(*w);
    EXPECT_EQ(liveDomains(), "0 1 2 4");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(WindowTest, HelpPanelOverAWindowClosesFirstAndTheWindowKeepsItsDomain) {
    setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
    TestWindow* w = makeWindow();
    open(*w);
    applyPendingDomains();
    ASSERT_EQ(liveDomains(), "0 8");
    TestWindow::Options o;
    o.domain = CMD_DOMAIN_HELP;
    o.closeCommand = CMD_HELP_CLOSE;
    TestWindow* help = makeWindow(o, Rect(30, 10, 20, 6));
    help->bindGlobal(helpConsole);
    open(*help);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 13");
    EXPECT_TRUE(command(CMD_HELP_CLOSE));
    stepUntilIdle(*help);
    EXPECT_EQ(liveDomains(), "0 8");
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);
    EXPECT_TRUE(command(CMD_LOG_CLOSE));
    stepUntilIdle(*w);
    EXPECT_EQ(liveDomains(), "0 1");
}

// A help panel opens by itself 250 ms after its window is shown, often before any key or click
// has made the window's domain live: it used to go live beneath the panel at the next event and
// was lost when the panel restored the domains it had saved without it.
TEST_F(WindowTest, HelpOpenedBeforeTheNextInputEventKeepsTheQueuedDomainOfTheWindowBeneath) {
    setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
    TestWindow* w = makeWindow();
    open(*w);  // domain 8 still queued: no input event yet
    TestWindow::Options o;
    o.domain = CMD_DOMAIN_HELP;
    o.closeCommand = CMD_HELP_CLOSE;
    TestWindow* help = makeWindow(o, Rect(30, 10, 20, 6));
    open(*help);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 13");
    help->close();
    stepUntilIdle(*help);
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 8");
}

// A window destroyed before its closing has ended (the game tearing its consoles down) must not
// leave the domains it saved on the stack, with its own live.
TEST_F(WindowTest, WindowDestroyedWhileOpenRestoresTheDomainsItSaved) {
    setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
    TestWindow* w = makeWindow();
    open(*w);
    applyPendingDomains();
    root().removeChild(w);
    EXPECT_EQ(liveDomains(), "0 1");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// Closed at once (its battle has ended) in whatever state it is in: the domains it saved come
// back once, its closing's work and end both run, and a window not open is left as it is.
TEST_F(WindowTest, ClosedAtOnceAWindowGivesBackItsDomainsOnceWhateverItsState) {
    struct Case {
        const char* name;
        int steps;    ///< after the opening began
        bool fading;  ///< its closing fade has begun
    };
    for (const Case& c : {Case{"opening", 0, false}, Case{"shown", 3, false}, Case{"fading", 3, true}}) {
        SCOPED_TRACE(c.name);
        setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
        TestWindow* w = makeWindow();
        w->keepOnlyTitle = true;
        w->show();
        applyPendingDomains();
        step(c.steps);
        if (c.fading) w->close();
        w->closeNow();
        EXPECT_EQ(liveDomains(), "0 1");
        EXPECT_EQ(w->getState(), CONSOLE_IDLE);
        EXPECT_TRUE(w->isHidden());
        EXPECT_FALSE(w->particles().hasParticles());
        EXPECT_EQ(w->closeButton, nullptr);  // the closing's work ran
        w->closeNow();
        step();
        EXPECT_EQ(liveDomains(), "0 1");
        root().removeChild(w);
    }
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

// Every window among a console's children closes at once, a window made on demand leaving its
// parent while the others are still being closed; other consoles are left as they are.
TEST_F(WindowTest, ClosingEveryChildWindowAtOnceLeavesNoneOpen) {
    setLiveDomains({CMD_DOMAIN_GLOBAL, CMD_DOMAIN_GAME});
    Console* global = nullptr;
    TestWindow* onDemand = makeWindow();
    onDemand->bindGlobal(global);
    onDemand->removeWhenClosed = true;
    TestWindow* lasting = makeWindow();
    auto* plain = new Console(&root(), 4, 1, 0, 0);
    plain->setState(CONSOLE_SHOWN);
    open(*onDemand);
    open(*lasting);
    applyPendingDomains();
    closeChildWindowsNow(root());
    EXPECT_EQ(global, nullptr);
    EXPECT_EQ(lasting->getState(), CONSOLE_IDLE);
    EXPECT_EQ(plain->getState(), CONSOLE_SHOWN);
    EXPECT_EQ(liveDomains(), "0 1");
    step();
    EXPECT_EQ(root().getLayers()[0].size(), 2u);  // the lasting window and the plain console
}

TEST_F(WindowTest, WindowWithAChildStillOpeningIsNotSettledAndRefusesInput) {
    TestWindow* w = makeWindow();
    open(*w);
    auto* child = new Console(w, 4, 1, 2, 2);
    child->setState(CONSOLE_OPENING);
    EXPECT_FALSE(w->isSettled());
    EXPECT_FALSE(command(CMD_LOG_CLOSE));
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);
    child->setState(CONSOLE_SHOWN);
    EXPECT_TRUE(w->isSettled());
    EXPECT_TRUE(command(CMD_LOG_CLOSE));
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
}

TEST_F(WindowTest, UnderTheCommandsWindowOnlyItsOwnCloseButtonActs) {
    TestWindow* w = makeWindow();
    open(*w);
    TestWindow::Options o;
    o.domain = CMD_DOMAIN_COMMANDS;
    o.closeCommand = CMD_CMD_CLOSE;
    TestWindow* commands = makeWindow(o, Rect(40, 20, 30, 8));
    commands->bindGlobal(commandsConsole);
    open(*commands);

    // Another window's "X": nothing happens, and the click is used up.
    EXPECT_TRUE(click(TestWindow::cellOf(w->closeButton)));
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);

    // Its own "X" does nothing while a help panel is open...
    Console panel(nullptr, 1, 1, 0, 0);
    helpConsole = &panel;
    EXPECT_TRUE(click(TestWindow::cellOf(commands->closeButton)));
    EXPECT_EQ(commands->getState(), CONSOLE_SHOWN);
    helpConsole = nullptr;
    // ... and closes it otherwise.
    EXPECT_TRUE(click(TestWindow::cellOf(commands->closeButton)));
    EXPECT_EQ(commands->getState(), CONSOLE_CLOSING);
    // Only the left button's command.
    EXPECT_FALSE(
        commands->closeButton->input(Command(CMD_CMD_OPEN, TestWindow::cellOf(commands->closeButton))));
}

TEST_F(WindowTest, CommandsButtonOpensItsGroupAndTheTargetingGroupWhileTheMapAims) {
    struct Case {
        int group, mapMode, command, expected;
    };
    const Case cases[] = {
        {1, CMD_DOMAIN_BS, CMD_BUTTON_M, 1},           {1, CMD_DOMAIN_BS_TARGETING, CMD_BUTTON_M, 2},
        {1, CMD_DOMAIN_BS_TARGETING, CMD_CMD_OPEN, 2}, {4, CMD_DOMAIN_BS_TARGETING, CMD_BUTTON_M, 4},
        {3, CMD_DOMAIN_BS, CMD_CMD_OPEN, 3},
    };
    for (const Case& c : cases) {
        TestWindow::Options o;
        o.commandGroup = c.group;
        TestWindow* w = makeWindow(o);
        open(*w);
        mapView.mode = c.mapMode;
        services.commands.clear();
        const Pos2D cell = TestWindow::cellOf(w->commandsButton);
        EXPECT_TRUE(c.command == CMD_BUTTON_M ? click(cell) : command(c.command));
        ASSERT_EQ(services.commands.size(), 1u);
        EXPECT_EQ(services.commands[0].value, c.expected) << "group " << c.group << ", mode " << c.mapMode;
        root().removeChild(w);
    }
}

TEST_F(WindowTest, CommandsButtonIsInertWhileHiddenUnderAPanelOrWhileTheBattleBlocksInput) {
    TestWindow* w = makeWindow();
    const Pos2D cell = TestWindow::cellOf(w->commandsButton);
    w->commandsButton->setHidden(true);
    w->setHidden(false);
    w->setState(CONSOLE_SHOWN);
    EXPECT_FALSE(w->commandsButton->input(Command(CMD_BUTTON_M, cell)));
    w->commandsButton->setHidden(false);
    Console panel(nullptr, 1, 1, 0, 0);
    for (Console** global : {&helpConsole, &commandsConsole}) {
        *global = &panel;
        EXPECT_FALSE(w->commandsButton->input(Command(CMD_BUTTON_M, cell)));
        *global = nullptr;
    }
    {
        BattleScape battle;  // still setting up: no orders taken
        battleScape = &battle;
        EXPECT_FALSE(w->commandsButton->input(Command(CMD_BUTTON_M, cell)));
        battleScape = nullptr;
    }
    EXPECT_TRUE(w->commandsButton->input(Command(CMD_BUTTON_M, cell)));
    EXPECT_EQ(services.commands.size(), 1u);
}

// The inventory and the medi-kit used to take typed characters beneath a help panel or the
// commands window, moving items and spending time units under them.
TEST_F(WindowTest, TypedCharactersAreRefusedWhileTheWindowsDomainIsNotLive) {
    TestWindow* w = makeWindow();
    open(*w);
    commandMgr->setAsciiReceiver(w);
    type('a');
    type('B');
    type('7');
    EXPECT_EQ(w->typedText, "a0B172");

    TestWindow::Options o;
    o.domain = CMD_DOMAIN_COMMANDS;
    o.closeCommand = CMD_CMD_CLOSE;
    TestWindow* commands = makeWindow(o, Rect(40, 20, 30, 8));
    open(*commands);
    type('c');
    EXPECT_EQ(w->typedText, "a0B172");
    commands->close();
    stepUntilIdle(*commands);
    type('d');
    EXPECT_EQ(w->typedText, "a0B172d0");
}

TEST_F(WindowTest, OpenedWindowShowsItsFrameTitleAndButtons) {
    TestWindow* w = makeWindow();
    open(*w);
    EXPECT_EQ(screenText(w->getRect()),
              "┌───────Test───────┐\n"
              "│                  │\n"
              "│                  │\n"
              "│                  │\n"
              "│                  │\n"
              "└────────────? ──X ┘\n");
    // The frame in white, the title printed in black, the buttons in their own green.
    EXPECT_EQ(screenForeColors(w->getRect(), {gray9, black, closeButtonColor}),
              "00000000111100000000\n"
              "0..................0\n"
              "0..................0\n"
              "0..................0\n"
              "0..................0\n"
              "00000000000002.002.0\n");
}

TEST_F(WindowTest, CloseButtonGlowsWhileThePointerRestsOnIt) {
    TestWindow* w = makeWindow();
    open(*w);
    pointAt(TestWindow::cellOf(w->closeButton));
    ASSERT_EQ(w->closeButton->particles().activeCount(), 1u);
    EXPECT_EQ(w->closeButton->particles().activeAt(0)->getTemplate()->tag, "A_ButtonHover_Begin_CLOSE_HOV");
    pointAt(Pos2D(100, 50));
    ASSERT_EQ(w->closeButton->particles().activeCount(), 1u);
    EXPECT_EQ(w->closeButton->particles().activeAt(0)->getTemplate()->tag, "A_ButtonHover_End_CLOSE_HOV");
}

TEST_F(WindowTest, UnknownTriggerIsReportedWithTheWindowsClass) {
    TestWindow* w = makeWindow();
    w->trigger("open_sesame");
    EXPECT_EQ(lastEntry(), "Unrecognized triggerName: open_sesame | CTestWindow::trigger()");
    Console plain(nullptr, 2, 2, 0, 0);
    plain.trigger("anything");
    EXPECT_EQ(lastEntry(), "Subclass method not implemented | Console::trigger()");
}

TEST_F(WindowTest, GlobalIsClearedOnlyWhileItStillNamesTheWindow) {
    Console* global = nullptr;
    TestWindow* older = makeWindow();
    older->bindGlobal(global);
    TestWindow* newer = makeWindow();
    newer->bindGlobal(global);
    root().removeChild(older);
    EXPECT_EQ(global, newer);
    root().removeChild(newer);
    EXPECT_EQ(global, nullptr);
}

// ---- Consoles deleted while their own code runs (run under ASan).

// A window made on demand leaves its parent at the end of its fade, inside its own update.
TEST_F(WindowTest, WindowRemovingItselfAtTheEndOfItsFadeIsDeletedOnceTheUpdateIsOver) {
    Console* global = nullptr;
    TestWindow* w = makeWindow();
    w->bindGlobal(global);
    w->removeWhenClosed = true;
    open(*w);
    w->close();
    for (int i = 0; i < 40 && global; ++i) step();
    EXPECT_EQ(global, nullptr);
    for (int i = 0; i < 40; ++i) step();
    EXPECT_FALSE(root().hasChildren());
}

// The "X" asks its window to close, and the closing deletes every child but the title: the
// button itself, while its input is still running.
TEST_F(WindowTest, CloseButtonDeletedByItsWindowsClosingFinishesItsInput) {
    TestWindow* w = makeWindow();
    w->keepOnlyTitle = true;
    open(*w);
    EXPECT_TRUE(click(TestWindow::cellOf(w->closeButton)));
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(w->closeButton, nullptr);
    stepUntilIdle(*w);
    EXPECT_NE(w->getTitle(), nullptr);
    // Opened again without its buttons: the triggers that would reveal them find none.
    open(*w);
    EXPECT_EQ(w->getState(), CONSOLE_SHOWN);
}

// A particle's trigger opens another window, closes its own, or removes its own console, while
// that console's particle engine is walking its particles (a shown window's engine rests, so the
// particle runs with the opening).
TEST_F(WindowTest, TriggersThatOpenCloseOrRemoveWindowsInsideAParticleUpdate) {
    TestWindow* w = makeWindow();
    TestWindow* opened = nullptr;
    w->onLate = [&](TestWindow& self) {
        opened = new TestWindow(&root(), Rect(40, 20, 20, 6));
        opened->show();
        self.close();
    };
    w->show();
    w->spawnNamedParticle("Fx_LateTrigger");
    step(2);  // the particle dies at 1028
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(w->getState(), CONSOLE_CLOSING);
    EXPECT_EQ(opened->getState(), CONSOLE_OPENING);

    // The second trigger of the same walk finds its window already out of the tree.
    opened->onLate = [](TestWindow& self) {
        if (XConsole* parent = self.getParent()) parent->removeChild(&self);
    };
    opened->spawnNamedParticle("Fx_LateTrigger");
    opened->spawnNamedParticle("Fx_LateTrigger");
    step(2);
    stepUntilIdle(*w);
    EXPECT_EQ(root().getLayers()[0].size(), 1u);  // only the first window is left
}

// Outside any walk of the tree: the window's own update, and a spawn whose birth trigger removes
// the window, each hold the tree until they are done.
TEST_F(WindowTest, ConsoleRemovingItselfFromItsOwnUpdateOrSpawnCalledOutsideAnyWalk) {
    TestWindow* w = makeWindow();
    w->onLate = [](TestWindow& self) { self.getParent()->removeChild(&self); };
    w->show();
    w->spawnNamedParticle("Fx_LateTrigger");
    gameTime += 28;
    w->update();
    EXPECT_FALSE(root().hasChildren());

    TestWindow* v = makeWindow();
    open(*v);
    v->onLate = [](TestWindow& self) { self.getParent()->removeChild(&self); };
    v->spawnNamedParticle("Fx_BirthTrigger");
    EXPECT_FALSE(root().hasChildren());
}

}  // namespace
