#include <SDL/SDL.h>

#include <vector>

#include "engine/command.h"
#include "key_events.h"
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

// Popping used to restore a shorter flag list when a domain was created after the push, and
// popping an empty stack was undefined.
TEST_F(CommandTest, PopRestoresTheSavedPrefixAndRefusesAnEmptyStack) {
    int d1 = mgr_.addDomain();
    mgr_.setDomainActive(d1, true);
    press('z');
    mgr_.pushDomainStates();
    mgr_.deactivateAll(true);
    int window = mgr_.addDomain();
    mgr_.setDomainActive(window, true);
    press('z');
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
    EXPECT_FALSE(mgr_.isDomainActive(d1));
    EXPECT_TRUE(mgr_.isDomainActive(window));
    mgr_.popDomainStates();
    EXPECT_EQ(mgr_.getDomainCount(), 3);
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
    EXPECT_TRUE(mgr_.isDomainActive(d1));
    EXPECT_FALSE(mgr_.isDomainActive(window));

    mgr_.popDomainStates();
    EXPECT_EQ(lastEntry(),
              "Tried to restore input domain states, but none were saved | XCommandMgr::popDomainStates()");
    EXPECT_TRUE(mgr_.isDomainActive(d0_));
}

TEST_F(CommandTest, PushWithPendingSavesTheSetAsItWillBe) {
    int d1 = mgr_.addDomain();
    mgr_.setDomainActive(d1, true);
    mgr_.pushDomainStatesWithPending();
    EXPECT_FALSE(mgr_.isDomainActive(d1));
    press('z');
    mgr_.setDomainActive(d1, false);
    mgr_.popDomainStates();
    EXPECT_TRUE(mgr_.isDomainActive(d1));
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
