#pragma once
// Test support for windows: a window of the tests with a centred title, a "?" and an "X", whose
// opening particles (class "CTestWindow" in the fixture particles) reveal both buttons at once;
// recording fakes of the window services and of the map view; help texts made in code.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/root.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/message_data.h"
#include "interface/widgets.h"
#include "interface/window.h"
#include "interface/window_services.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"

class TestWindow : public CWindow {
public:
    struct Options {
        int domain = CMD_DOMAIN_COMBAT_LOG;
        int helpTopic = -1;
        int commandGroup = 4;
        int closeCommand = CMD_LOG_CLOSE;
        std::string className = "CTestWindow";
        std::string title = "Test";
    };

    TestWindow(XConsole* parent, const Rect& rect) : TestWindow(parent, rect, Options()) {}
    TestWindow(XConsole* parent, const Rect& rect, const Options& o)
        : CWindow(parent, rect, 0, -1, o.className, o.domain, o.helpTopic), closeCommand_(o.closeCommand) {
        if (!o.title.empty()) setTitle(new ConsoleTitle(this, o.title, 0, TITLE_CENTRE));
        commandsButton = new CCommandsButton(this, commandsButtonColor, o.commandGroup);
        closeButton = new CCloseButton(this, closeButtonColor);
    }

    /// Makes a global name this window while it exists.
    void bindGlobal(Console*& global) { global_ = std::make_unique<WindowGlobal<Console>>(global, this); }

    void trigger(const std::string& name) override {
        triggers.push_back(name);
        if (name == "close_button" && closeButton)
            closeButton->setHidden(false);
        else if (name == "commands_button" && commandsButton)
            commandsButton->setHidden(false);
        else if (name == "late" && onLate)
            onLate(*this);
        else if (name != "close_button" && name != "commands_button")
            unrecognizedTrigger(name);
    }

    /// The screen cell of a button (its left half).
    static Pos2D cellOf(const XConsole* button) { return button->toScreen(Pos2D(0, 0)); }

    CCommandsButton* commandsButton = nullptr;
    CCloseButton* closeButton = nullptr;
    std::vector<std::string> triggers;
    std::string typedText;                    ///< each typed character followed by its kind
    std::function<void(TestWindow&)> onLate;  ///< the fixture's "late" trigger
    /// Closing keeps only the title (the buttons are deleted during the fade).
    bool keepOnlyTitle = false;
    /// Made on demand: leaves its parent when its closing has ended.
    bool removeWhenClosed = false;

protected:
    bool windowCommand(const Command& c) override {
        if (c.id != closeCommand_) return false;
        close();
        return true;
    }
    void typed(int code, int kind) override {
        typedText += static_cast<char>(code);
        typedText += static_cast<char>('0' + kind);
    }
    void closingStarted() override {
        if (!keepOnlyTitle) return;
        removeChildrenExcept(getTitle());
        closeButton = nullptr;
        commandsButton = nullptr;
    }
    void closingEnded() override {
        if (!removeWhenClosed) return;
        if (global_) global_->release();
        removeFromParent();
    }

private:
    int closeCommand_;
    std::unique_ptr<WindowGlobal<Console>> global_;
};

/// The help panels and the commands window as the windows ask for them.
class RecordingServices : public WindowServices {
public:
    struct Call {
        int value;
        int32_t time;
        bool operator==(const Call&) const = default;
    };
    void showHelp(int topic) override {
        helps.push_back({topic, gameTime});
        helpHistory.at(static_cast<size_t>(topic)) = 1;
    }
    void openCommands(int group) override { commands.push_back({group, gameTime}); }

    std::vector<Call> helps, commands;
};

class FakeMapView : public MapViewService {
public:
    int getInputMode() const override { return mode; }
    int mode = CMD_DOMAIN_BS;
};

class WindowTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setWindowServices(&services);
        setMapViewService(&mapView);
        clearMessageDatasets();
    }
    void TearDown() override {
        clearMessageDatasets();
        ScreenTest::TearDown();
    }

    /// The ten help texts, only `topic` shown by itself.
    static void addHelpTexts(int autoTopic) {
        for (int i = 0; i < kHelpTextCount; ++i) {
            auto h = std::make_unique<HelpText>();
            h->id = i;
            h->autoShow = i == autoTopic;
            h->text = "Help " + std::to_string(i);
            helpTexts.push_back(std::move(h));
        }
    }

    /// A window at (2, 1), 20 x 6, on the root.
    static TestWindow* makeWindow(const TestWindow::Options& o = TestWindow::Options(),
                                  const Rect& rect = Rect(2, 1, 20, 6)) {
        return new TestWindow(&root(), rect, o);
    }

    /// Shows the window and steps until it is shown; the steps taken.
    static int open(TestWindow& w) {
        w.show();
        int steps = 0;
        while (w.getState() != CONSOLE_SHOWN && steps < 100) {
            step();
            ++steps;
        }
        return steps;
    }

    /// Steps until the window is idle again (or gone).
    static void stepUntilIdle(const TestWindow& w) {
        for (int i = 0; i < 100 && w.getState() != CONSOLE_IDLE; ++i) step();
    }

    RecordingServices services;
    FakeMapView mapView;
};
