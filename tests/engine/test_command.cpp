#include <SDL/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "support/input_events.h"
#include "support/log_capture.h"

namespace {

CommandBinding keyBinding(int id, const char* name, int code, bool shift = false, bool ctrl = false,
                          bool alt = false, bool onPress = true) {
    CommandBinding b;
    b.id = id;
    b.name = name;
    b.key = true;
    b.code = code;
    b.shift = shift;
    b.ctrl = ctrl;
    b.alt = alt;
    b.onPress = onPress;
    return b;
}

// A command manager whose commands are collected instead of going to a console tree; the
// live key table is SDL's own, set by hand as the keyboard would.
class CommandTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        modifierFlags = ModifierFlags{};
        keys_ = SDL_GetKeyState(nullptr);
        for (int k = 0; k < SDLK_LAST; ++k) keys_[k] = 0;
        mgr_.setCommandTarget([this](const Command& c) { got_.push_back(c.id); });
        d0_ = mgr_.addDomain();
        mgr_.addCommand(d0_, keyBinding(0, "next_fontset", SDLK_PAGEUP, false, true));
        mgr_.addCommand(d0_, keyBinding(4, "fullscreen", SDLK_RETURN, false, false, true, false));
        mgr_.setDomainActive(d0_, true);
    }
    void press(int sym) { send(SDL_KEYDOWN, sym); }
    void release(int sym) { send(SDL_KEYUP, sym); }
    void send(int type, int sym) {
        if (sym >= SDLK_RSHIFT && sym <= SDLK_LALT) keys_[sym] = type == SDL_KEYDOWN;
        mgr_.handleEvent(type, keyEvent(type, sym));
    }
    std::vector<int> take() {
        std::vector<int> g;
        g.swap(got_);
        return g;
    }

    XCommandMgr mgr_;
    Uint8* keys_ = nullptr;
    std::vector<int> got_;
    int d0_ = -1;
};

using Ids = std::vector<int>;

TEST_F(CommandTest, CtrlPageUpFiresOnceOnPress) {
    press(SDLK_LCTRL);
    EXPECT_EQ(take(), Ids{}) << "a modifier key gives no command";
    press(SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{0});
    release(SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{});
    release(SDLK_LCTRL);
    press(SDLK_PAGEUP);
    EXPECT_EQ(take(), Ids{}) << "without ctrl the binding does not match";
}

TEST_F(CommandTest, AltReturnFiresOnlyOnRelease) {
    press(SDLK_RALT);
    press(SDLK_RETURN);
    EXPECT_EQ(take(), Ids{});
    release(SDLK_RETURN);
    EXPECT_EQ(take(), Ids{4});
}

TEST_F(CommandTest, ShiftTableTurnsDigitsIntoPunctuation) {
    int d = mgr_.addDomain();
    mgr_.addCommand(d, keyBinding(10, "bang", '!'));
    mgr_.addCommand(d, keyBinding(11, "one_shifted", '1', true));
    mgr_.addCommand(d, keyBinding(12, "big_a", 'a', true));
    mgr_.setDomainActive(d, true);
    press(SDLK_LSHIFT);
    press('1');
    EXPECT_EQ(take(), Ids{10});
    press('a');
    EXPECT_EQ(take(), Ids{12});
}

TEST_F(CommandTest, OneEventFiresOneCommandPerLiveDomainLowestFirst) {
    int d1 = mgr_.addDomain();
    int d2 = mgr_.addDomain();
    mgr_.addCommand(d0_, keyBinding(20, "zero", 'k'));
    mgr_.addCommand(d2, keyBinding(22, "two", 'k'));
    mgr_.addCommand(d2, keyBinding(23, "two_again", 'j'));
    mgr_.setDomainActive(d1, true);
    mgr_.setDomainActive(d2, true);
    press('k');
    EXPECT_EQ(take(), (Ids{20, 22}));
}

TEST_F(CommandTest, DuplicateBindingIsRefusedWithTheExactError) {
    mgr_.addCommand(d0_, keyBinding(30, "first", 'q'));
    mgr_.addCommand(d0_, keyBinding(31, "second", 'q'));
    EXPECT_EQ(lastEntry(),
              "Existing command (\"first\") has same definition as \"second\" | XCommandMgr::addCommand()");
    press('q');
    EXPECT_EQ(take(), Ids{30});
}

TEST_F(CommandTest, ActivationWaitsForTheNextEventDeactivationIsAtOnce) {
    int d = mgr_.addDomain();
    mgr_.addCommand(d, keyBinding(40, "w", 'w'));
    mgr_.setDomainActive(d, true);
    EXPECT_FALSE(mgr_.isDomainActive(d));
    mgr_.setDomainActive(d, false);
    press('w');
    EXPECT_TRUE(mgr_.isDomainActive(d)) << "the earlier on still applies at the event";
    EXPECT_EQ(take(), Ids{40});

    mgr_.setDomainActive(d, false);
    EXPECT_FALSE(mgr_.isDomainActive(d));
    mgr_.setDomainActive(d, true);
    mgr_.clearPendingDomains();
    press('w');
    EXPECT_EQ(take(), Ids{});
}

// A release missed while the window lacked focus used to be noticed only after the binding
// was built, so the first key afterwards still matched as Ctrl+key.
TEST_F(CommandTest, MissedModifierReleaseIsClearedBeforeMatching) {
    int d = mgr_.addDomain();
    mgr_.addCommand(d, keyBinding(50, "plain_x", 'x'));
    mgr_.addCommand(d, keyBinding(51, "ctrl_x", 'x', false, true));
    mgr_.setDomainActive(d, true);
    press(SDLK_LCTRL);
    keys_[SDLK_LCTRL] = 0;  // released while another window had the focus
    press('x');
    EXPECT_EQ(take(), Ids{50});
    EXPECT_FALSE(modifierFlags.ctrl);
}

// The events of a quick chord are queued together: SDL's live table shows Ctrl released while
// the Page Up press is handled; the press itself remembers Ctrl was held.
TEST_F(CommandTest, QueuedChordKeepsTheModifiersOfItsEvent) {
    press(SDLK_LCTRL);
    const SDL_Event pageUp = keyEvent(SDL_KEYDOWN, SDLK_PAGEUP);
    keys_[SDLK_LCTRL] = 0;
    mgr_.handleEvent(SDL_KEYDOWN, pageUp);
    EXPECT_EQ(take(), Ids{0});
}

// Giving back a saved set used to restore a shorter flag list when a domain was created after the
// push. A set given back is gone: its ticket a second time is refused and changes nothing.
TEST_F(CommandTest, PopRestoresTheSavedPrefixAndRefusesATicketGivenBackAlready) {
    int d1 = mgr_.addDomain();
    mgr_.setDomainActive(d1, true);
    press('z');
    const int ticket = mgr_.pushDomainStates();
    mgr_.deactivateAll(true);
    int window = mgr_.addDomain();
    mgr_.setDomainActive(window, true);
    press('z');
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
    EXPECT_FALSE(mgr_.isDomainActive(d1));
    EXPECT_TRUE(mgr_.isDomainActive(window));
    mgr_.popDomainStates(ticket);
    EXPECT_EQ(mgr_.getDomainCount(), 3);
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
    EXPECT_TRUE(mgr_.isDomainActive(d1));
    EXPECT_FALSE(mgr_.isDomainActive(window));

    mgr_.popDomainStates(ticket);
    EXPECT_EQ(lastEntry(), "Tried to restore input domain states " + std::to_string(ticket) +
                               ", which were not saved | XCommandMgr::popDomainStates()");
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
    EXPECT_TRUE(mgr_.isDomainActive(d1));
}

TEST_F(CommandTest, PushWithPendingSavesTheSetAsItWillBe) {
    int d1 = mgr_.addDomain();
    mgr_.setDomainActive(d1, true);
    const int ticket = mgr_.pushDomainStatesWithPending();
    EXPECT_FALSE(mgr_.isDomainActive(d1));
    press('z');
    mgr_.setDomainActive(d1, false);
    mgr_.popDomainStates(ticket);
    EXPECT_TRUE(mgr_.isDomainActive(d1));
}

// A release was built like any key: with the modifiers held when it came (Shift turned the 2 of
// a label key into @) and through domain 0 alone while paused, so it missed the command that
// ends what its press began, and the labels of a key let go in pause stayed for good.
TEST_F(CommandTest, AReleaseEndsWhatItsPressBeganWhateverModifiersOrPauseHoldWhenItComes) {
    XClock clock;
    struct Keep {
        XClock* was = gameClock;
        ~Keep() { gameClock = was; }
    } keep;
    gameClock = &clock;
    const int d = mgr_.addDomain();
    mgr_.addCommand(d, keyBinding(60, "show", '2'));
    mgr_.addCommand(d, keyBinding(61, "hide", '2', false, false, false, false));
    mgr_.addCommand(d, keyBinding(62, "at_up", '@', false, false, false, false));
    mgr_.addCommand(d, keyBinding(63, "ctrl_2_up", '2', false, true, false, false));
    mgr_.setDomainActive(d, true);
    const auto pause = [&] { clock.togglePause(); };
    const struct {
        const char* name;
        std::function<void()> before, after;  ///< around the release
        Ids released;
    } rows[] = {
        {"nothing between", [] {}, [] {}, Ids{61}},
        {"paused", pause, pause, Ids{61}},
        {"Shift down", [&] { press(SDLK_LSHIFT); }, [&] { release(SDLK_LSHIFT); }, Ids{61}},
        {"Ctrl down", [&] { press(SDLK_RCTRL); }, [&] { release(SDLK_RCTRL); }, Ids{61}},
        {"Alt down, paused", [&] { press(SDLK_LALT), pause(); }, [&] { release(SDLK_LALT), pause(); },
         Ids{61}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        press('2');
        EXPECT_EQ(take(), Ids{60});
        row.before();
        release('2');
        row.after();
        EXPECT_EQ(take(), row.released);
    }
    // Pressed with its modifier, the release is the press's key whatever is let go first.
    press(SDLK_LSHIFT);
    press('2');
    release(SDLK_LSHIFT);
    release('2');
    EXPECT_EQ(take(), Ids{62});
    press(SDLK_LCTRL);
    press('2');
    release(SDLK_LCTRL);
    release('2');
    EXPECT_EQ(take(), Ids{63});
    // A press in pause, let go after it: the release goes where any key goes then.
    pause();
    press('2');
    EXPECT_EQ(take(), Ids{});
    pause();
    release('2');
    EXPECT_EQ(take(), Ids{61});
}

// A held key's repeats carry the modifiers of its press, not the Shift held since: they matched
// by the program-wide flags, so a repeated 2 read as @, and once they cleared the flags the next
// Shift+Tab read as Tab.
TEST_F(CommandTest, AKeysModifiersAreThoseItsOwnEventCarries) {
    const int d = mgr_.addDomain();
    mgr_.addCommand(d, keyBinding(70, "tab", SDLK_TAB));
    mgr_.addCommand(d, keyBinding(71, "shift_tab", SDLK_TAB, true));
    mgr_.addCommand(d, keyBinding(72, "two", '2'));
    mgr_.addCommand(d, keyBinding(73, "at", '@'));
    mgr_.setDomainActive(d, true);
    press('2');
    press(SDLK_LSHIFT);
    SDL_Event repeat = keyEvent(SDL_KEYDOWN, '2');
    repeat.key.keysym.mod = KMOD_NONE;  // as pressed
    mgr_.handleEvent(SDL_KEYDOWN, repeat);
    EXPECT_EQ(take(), (Ids{72, 72})) << "the repeat is the 2 pressed, not the @ of the Shift held since";
    press(SDLK_TAB);
    EXPECT_EQ(take(), Ids{71});
    EXPECT_TRUE(modifierFlags.shift) << "the repeat took the flag the mouse reads";
}

// One stack of saved domains: the window that closed first gave back the top of it, the set the
// window opened over it had saved, and left the closed window's domain live and the one in front
// deaf ("0 6" under the key list).
TEST_F(CommandTest, EachSavedSetGoesBackToItsOwnerWhicheverClosesFirst) {
    const int base = mgr_.addDomain(), first = mgr_.addDomain(), second = mgr_.addDomain();
    const auto live = [&] {
        std::string out;
        for (int dom = 0; dom < mgr_.getDomainCount(); ++dom)
            if (mgr_.isDomainActive(dom)) out += std::to_string(dom) + " ";
        return out;
    };
    const auto open = [&](int domain) {
        const int ticket = mgr_.pushDomainStates();
        mgr_.deactivateAll(true);
        mgr_.setDomainActive(domain, true);
        press(SDLK_F15);
        return ticket;
    };
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "the window beneath closes first" : "the one in front closes first");
        mgr_.setDomainActive(base, true);
        press(SDLK_F15);
        const std::string before = live();
        const int a = open(first);
        const int b = open(second);
        EXPECT_EQ(live(), "0 " + std::to_string(second) + " ");
        mgr_.popDomainStates(firstClosesFirst ? a : b);
        EXPECT_EQ(live(), firstClosesFirst ? "0 " + std::to_string(second) + " "
                                           : "0 " + std::to_string(first) + " ");
        mgr_.popDomainStates(firstClosesFirst ? b : a);
        EXPECT_EQ(live(), before);
    }
    mgr_.popDomainStates(12345);
    EXPECT_EQ(
        lastEntry(),
        "Tried to restore input domain states 12345, which were not saved | XCommandMgr::popDomainStates()");
}

TEST(AsciiKinds, CharacterKeysAndTheirKinds) {
    struct Row {
        int code;
        bool shift;
        int kind;
        int passed;
    } rows[] = {
        {'a', false, 0, 'a'},       {'z', true, 1, 'Z'},           {'7', false, 2, '7'},
        {'/', false, 3, '/'},       {'|', false, 3, '|'},          {'!', false, 4, '!'},
        {' ', false, 4, ' '},       {'~', false, 4, '~'},          {SDLK_BACKSPACE, false, 5, 8},
        {SDLK_LEFT, false, 5, 128}, {SDLK_RIGHT, false, 5, 129},   {SDLK_HOME, false, 5, 130},
        {SDLK_END, false, 5, 131},  {SDLK_F1, false, -1, SDLK_F1},
    };
    for (const Row& r : rows) {
        int code = r.code;
        EXPECT_EQ(classifyAsciiKey(code, r.shift), r.kind) << "code " << r.code;
        if (r.kind >= 0) {
            EXPECT_EQ(code, r.passed) << "code " << r.code;
        }
    }
}

}  // namespace
