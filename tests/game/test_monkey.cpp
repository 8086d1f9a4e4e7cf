// The monkey: seeded random sequences of what a player can do on the battle's screen (keys
// pressed, held and let go under Shift, Ctrl and Alt, Pause, the label keys, the window keys, the
// key list, saves and loads, aims, the end of the turn, clicks, the wheel and waits), played into
// the real game manager over the shipped content in the sandbox, Area 51 and the sample mod. After
// each sequence every key goes up, the open windows are closed with Escape, the player's turn is
// waited for and 3 s pass; then what must hold whatever came before is checked: no map label
// left, no window open, the map's input domains live and a walk taken, the game time never run
// back, no ERROR or FATAL in the log, and every save the sequence wrote loading. Two things are
// checked as they happen: a label key let go takes the labels it held, and every wait for the
// player's turn ends (a computer's turn that never ends fails, it is no walk taken).
//
// Keys and clicks go in as the window sends them, SDL's events through the command manager: the
// live input domains and the pause decide what they do. A click lands on a random screen cell or,
// while a window is open, on a random cell of one of its lines or buttons, chosen as it is played
// from the game's state; the failure print names the cell it landed on.
//
// The sequence count comes from MONKEY_SEQUENCES (per mode; the "monkey_keys" test sets it) and
// the seed from MONKEY_SEED (1 by default); without a count the test is skipped, so the game's
// own test shards do not run it again. A failure prints the seed, the sequence's index and its
// actions; the same seed and a count of one more than the index replays it.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/command_table.h"
#include "game/labels.h"
#include "interface/command_ids.h"
#include "interface/mission_results.h"
#include "interface/window.h"
#include "keyed_game_fixture.h"
#include "staged_mod.h"
#include "support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSave = "core/save/savegame";

/// The frames of 3 s at 60 frames a second.
constexpr int kThreeSeconds = 3000 / 17 + 1;
/// The longest wait for the player's orders: a computer's turn in the largest map takes far less.
constexpr int kWaitFrames = 20000;

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

bool isModifier(int sym) {
    return sym >= SDLK_RSHIFT && sym <= SDLK_LALT;
}

/// One thing the player does.
struct Action {
    enum Kind { TAP, DOWN, UP, PAUSE, WAIT, CLICK, POINT };
    Action(Kind k, int key = 0) : kind(k), sym(key) {}
    Kind kind;
    int sym = 0;     ///< the key (TAP, DOWN, UP); SDL's mouse button (CLICK)
    int frames = 0;  ///< WAIT
    Pos2D cell;      ///< CLICK, POINT; a click played on a console: the cell it landed on
    /// CLICK: nonzero picks, as it is played while a window is open, a visible console and a cell
    /// of it (the cell above gives the place within the console).
    uint32_t pick = 0;
    std::string target;  ///< CLICK: the console picked, once played
};

std::string keyName(int sym) {
    return SDL_GetKeyName(static_cast<SDLKey>(sym));
}

/// A console's class as the source names it.
std::string className(const XConsole& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

std::string buttonName(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return "click";
        case SDL_BUTTON_RIGHT:
            return "rclick";
        case SDL_BUTTON_WHEELUP:
            return "wheelup";
        default:
            return "wheeldown";
    }
}

std::string describe(const Action& a) {
    switch (a.kind) {
        case Action::TAP:
            return "[" + keyName(a.sym) + "]";
        case Action::DOWN:
            return "+[" + keyName(a.sym) + "]";
        case Action::UP:
            return "-[" + keyName(a.sym) + "]";
        case Action::PAUSE:
            return "[pause]";
        case Action::WAIT:
            return "wait" + std::to_string(a.frames);
        case Action::CLICK:
            return buttonName(a.sym) + "(" + std::to_string(a.cell.x) + "," + std::to_string(a.cell.y) +
                   (a.target.empty() ? "" : " " + a.target) + ")";
        case Action::POINT:
            return "point(" + std::to_string(a.cell.x) + "," + std::to_string(a.cell.y) + ")";
    }
    return "?";
}

std::string describe(const std::vector<Action>& actions) {
    std::string out;
    for (const Action& a : actions) out += (out.empty() ? "" : " ") + describe(a);
    return out;
}

// The keys a player presses on the battle's screen, the frequent ones more than once: the label
// keys, the windows (inventory, profile, combat log, the key list by F1 and by "?", which is Shift
// and "/"), F8 and F9, Escape, Tab, the end of the turn, Return and Space, the aims and the other
// orders, the keypad's steps and the arrows, the levels and the pages. Left out: F4 (quits), F10
// (a new game), Print (a screenshot file), F5 and F6.
const int kKeys[] = {
    '1',
    '2',
    '3',
    '4',
    '5',
    '1',
    '2',
    '3',
    '4',
    '5',
    '2',
    '2',
    'i',
    'c',
    'l',
    'i',
    'c',
    'l',
    SDLK_F1,
    SDLK_F1,
    '/',
    SDLK_F8,
    SDLK_F8,
    SDLK_F9,
    SDLK_ESCAPE,
    SDLK_ESCAPE,
    SDLK_ESCAPE,
    SDLK_TAB,
    SDLK_TAB,
    SDLK_BACKSPACE,
    SDLK_RETURN,
    SDLK_SPACE,
    'a',
    's',
    'b',
    't',
    'u',
    'z',
    'p',
    'm',
    'k',
    'g',
    'd',
    'w',
    'r',
    'h',
    'f',
    'v',
    'n',
    SDLK_KP1,
    SDLK_KP2,
    SDLK_KP3,
    SDLK_KP4,
    SDLK_KP5,
    SDLK_KP6,
    SDLK_KP7,
    SDLK_KP8,
    SDLK_KP9,
    SDLK_KP8,
    SDLK_KP2,
    SDLK_UP,
    SDLK_DOWN,
    SDLK_LEFT,
    SDLK_RIGHT,
    '[',
    ']',
    '6',
    '7',
    SDLK_KP_MULTIPLY,
    SDLK_KP_DIVIDE,
    SDLK_PAGEUP,
    SDLK_PAGEDOWN,
};
const int kModifiers[] = {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT};

/// A label key and the kind of labels it holds while down.
struct LabelKey {
    int sym, kind;
};

/// The label keys as the game binds them (each kind's press, in the order of the kinds).
const std::vector<LabelKey>& labelKeys() {
    static const std::vector<LabelKey> keys = [] {
        std::vector<LabelKey> out;
        for (const CommandBinding& b : gameCommandBindings())
            if (b.key && b.onPress && b.id >= CMD_LAB_HOSTILES && b.id <= CMD_LAB_ITEMS &&
                (b.id - CMD_LAB_HOSTILES) % 2 == 0)
                out.push_back({b.code, (b.id - CMD_LAB_HOSTILES) / 2});
        return out;
    }();
    return keys;
}

/// The key that holds the soldiers' labels.
int soldiersKey() {
    for (const LabelKey& k : labelKeys())
        if (k.kind == LABEL_SOLDIERS) return k.sym;
    return 0;
}

/// The mouse's buttons, the left one the most: the wheel turned a notch is a press and a release.
const int kButtons[] = {SDL_BUTTON_LEFT,  SDL_BUTTON_LEFT,  SDL_BUTTON_LEFT,    SDL_BUTTON_LEFT,
                        SDL_BUTTON_LEFT,  SDL_BUTTON_LEFT,  SDL_BUTTON_RIGHT,   SDL_BUTTON_RIGHT,
                        SDL_BUTTON_RIGHT, SDL_BUTTON_RIGHT, SDL_BUTTON_WHEELUP, SDL_BUTTON_WHEELDOWN};

/// The sequence of the seed and index: its actions depend on nothing else.
std::vector<Action> makeSequence(uint32_t seed, int index) {
    std::mt19937 rng(seed * 2654435761u + static_cast<uint32_t>(index));
    const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    std::vector<Action> out;
    std::vector<int> held;  // in the order they went down
    const auto isHeld = [&](int sym) { return std::find(held.begin(), held.end(), sym) != held.end(); };
    const auto heldMod = [&](int a, int b) { return isHeld(a) || isHeld(b); };
    // A label key held while the game is paused and let go in the pause, or held while a modifier
    // goes down and let go under it: its release ends what its press began. The soldiers' key the
    // most: the squad is always there to be labelled, while hostiles, neutrals and items may not be
    // in sight.
    const auto heldAcross = [&] {
        const int sym =
            below(2) ? soldiersKey() : labelKeys()[below(static_cast<int>(labelKeys().size()))].sym;
        const int mod = below(2) ? kModifiers[below(static_cast<int>(std::size(kModifiers)))] : 0;
        if (isHeld(sym) || (mod && isHeld(mod))) return;
        out.push_back({Action::DOWN, sym});
        out.push_back(mod ? Action{Action::DOWN, mod} : Action{Action::PAUSE});
        out.push_back({Action::UP, sym});
        out.push_back(mod ? Action{Action::UP, mod} : Action{Action::PAUSE});
    };
    // A sequence begins where the last one left the battle, the map taking orders: a fair share
    // begin there with a label key.
    if (below(4) == 0) heldAcross();
    const int length = 4 + below(40);
    for (int i = 0; i < length; ++i) {
        const int roll = below(100);
        if (roll < 40 || (roll < 60 && held.empty())) {
            int sym = kKeys[below(static_cast<int>(std::size(kKeys)))];
            // Shift or Alt with Return or a page key changes the screen mode or the fonts, and Ctrl
            // with Shift and F8 is the debug switch: not the battle's keys.
            const bool shiftOrAlt = heldMod(SDLK_LSHIFT, SDLK_RSHIFT) || isHeld(SDLK_LALT);
            if (shiftOrAlt && (sym == SDLK_RETURN || sym == SDLK_PAGEUP || sym == SDLK_PAGEDOWN))
                sym = SDLK_TAB;
            if (sym == SDLK_F8 && heldMod(SDLK_LSHIFT, SDLK_RSHIFT) && heldMod(SDLK_LCTRL, SDLK_RCTRL))
                sym = SDLK_F9;
            if (isHeld(sym)) {
                out.push_back({Action::UP, sym});
                held.erase(std::find(held.begin(), held.end(), sym));
            } else if (roll < 30) {
                out.push_back({Action::TAP, sym});
            } else {
                out.push_back({Action::DOWN, sym});
                held.push_back(sym);
            }
        } else if (roll < 60) {
            const int sym = held[static_cast<size_t>(below(static_cast<int>(held.size())))];
            out.push_back({Action::UP, sym});
            held.erase(std::find(held.begin(), held.end(), sym));
        } else if (roll < 70) {
            const int sym = kModifiers[below(static_cast<int>(std::size(kModifiers)))];
            if (isHeld(sym)) {
                out.push_back({Action::UP, sym});
                held.erase(std::find(held.begin(), held.end(), sym));
            } else {
                out.push_back({Action::DOWN, sym});
                held.push_back(sym);
            }
        } else if (roll < 73) {
            out.push_back({Action::PAUSE});
        } else if (roll < 76) {
            // Out of one window and at once into another, as a player goes from the inventory
            // to the key list: Escape, and a window's key in the same frame.
            const int windowKeys[] = {'i', 'c', 'l', SDLK_F1, '/'};
            const int sym = windowKeys[below(static_cast<int>(std::size(windowKeys)))];
            if (!isHeld(SDLK_ESCAPE) && !isHeld(sym)) {
                out.push_back({Action::TAP, SDLK_ESCAPE});
                out.push_back({Action::TAP, sym});
            }
        } else if (roll < 79) {
            heldAcross();
        } else if (roll < 93) {
            const int kind = below(10);
            Action wait{Action::WAIT};
            wait.frames = kind < 4 ? below(3) : kind < 8 ? 3 + below(30) : 30 + below(200);
            out.push_back(wait);
        } else if (roll < 98) {
            // Ctrl with the right button is the debug teleport: not the battle's click.
            int button = kButtons[below(static_cast<int>(std::size(kButtons)))];
            if (button == SDL_BUTTON_RIGHT && heldMod(SDLK_LCTRL, SDLK_RCTRL)) button = SDL_BUTTON_LEFT;
            Action click{Action::CLICK, button};
            click.cell = Pos2D(below(160), below(60));
            if (below(3) != 0) click.pick = static_cast<uint32_t>(rng() | 1u);
            out.push_back(click);
        } else {
            Action point{Action::POINT};
            point.cell = Pos2D(below(160), below(60));
            out.push_back(point);
        }
    }
    return out;
}

// The wall clock of the window's loop: a frame takes 17 ms of it, and the steps the computer's
// turns run unseen take little, so game time runs ahead of it as in the game.
uint32_t wallClock = 0;
uint32_t wallTicks() {
    return wallClock += 2;
}

struct Mode {
    const char* name;
    int mode;
    const char* mod;  ///< the mod's folder under content, or null for the shipped data
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

class MonkeyTest : public KeyedGameTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        KeyedGameTest::SetUp();
        KILN::setLoopTickSource(wallTicks);
    }
    void TearDown() override {
        KILN::setLoopTickSource(nullptr);
        KeyedGameTest::TearDown();
    }

    /// The game started on the mode's content, at the player's first turn.
    void startMode() {
        const Mode& m = GetParam();
        std::string data = "data";
        if (m.mod)
            data = stageModFolder(
                       m.mod, {fs::path(VANGUARD_SOURCE_DIR) / "content" / ("data-" + std::string(m.mod))})
                       .string();
        start(m.mode, data.c_str());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(toPlayersTurn());
        syncClock();
        orders = domains();
        // A save to load from the start: F9 with none is refused with an ERROR, as it should be.
        press(SDLK_F8);
        ASSERT_TRUE(fs::exists(kSave));
    }

    /// The loop's clock set to go on from the game time now.
    void syncClock() {
        wallClock = static_cast<uint32_t>(gameTime);
        gameClock->creditedTime = static_cast<uint32_t>(gameTime);
        gameClock->nextStep = static_cast<uint32_t>(gameTime) + 14;
        gameClock->lastFrame = wallClock;
        lastTime = gameTime;
    }

    /// One frame of the window's loop: the steps its 17 ms pay for and the unseen ones, then the
    /// drawing; a held key repeats as the window repeats the last one pressed. The game time is
    /// read after every frame.
    void frame() {
        wallClock += 17;
        engine.runSteps(wallClock);
        gameClock->lastFrame = wallClock;
        root().render();
        if (gameTime < lastTime && fault.empty())
            fault =
                "the game time ran back from " + std::to_string(lastTime) + " to " + std::to_string(gameTime);
        lastTime = gameTime;
        if (lastPressed && !isModifier(lastPressed) && ++heldFrames > 30 && heldFrames % 2 == 0)
            repeatKey(lastPressed);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    /// The live domains, as the next input event finds them.
    static std::string domains() {
        applyPendingDomains();
        return liveDomains();
    }
    CMap* view() const { return dynamic_cast<CMap*>(mapConsole); }
    bool battleOver() const {
        return (resultsConsole && !resultsConsole->isHidden()) || !battleScape ||
               battleScape->getPhase() == PHASE_VICTORY || battleScape->getPhase() == PHASE_DEFEAT;
    }

    void act(Action& a) {
        switch (a.kind) {
            case Action::TAP:
                keyDown(a.sym);
                letGo(a.sym);
                lastPressed = 0;
                break;
            case Action::DOWN:
                keyDown(a.sym);
                lastPressed = a.sym, heldFrames = 0;
                held.push_back(a.sym);
                break;
            case Action::UP:
                letGo(a.sym);
                if (a.sym == lastPressed) lastPressed = 0;
                held.erase(std::find(held.begin(), held.end(), a.sym));
                break;
            case Action::PAUSE:
                press(SDLK_PAUSE);
                break;
            case Action::WAIT:
                frames(a.frames);
                break;
            case Action::CLICK:
                if (a.pick && !openWindow(root()).empty()) pickConsoleCell(a);
                mouseClick(a.cell, a.sym);
                break;
            case Action::POINT:
                pointAt(a.cell);
                break;
        }
    }

    /// A key goes down; a save it wrote is kept, to be loaded after the sequence.
    void keyDown(int sym) {
        const int before = JLog::entryCount();
        holdKey(sym);
        if (!newEntry(before, "Saving game")) return;
        std::string bytes = fileBytes(kSave);
        if (saves.empty() || saves.back() != bytes) saves.push_back(std::move(bytes));
    }
    /// A key goes up; a label key's release takes the labels its press held, whatever the pause or
    /// the modifiers held now.
    void letGo(int sym) {
        releaseKey(sym);
        const auto label = std::find_if(labelKeys().begin(), labelKeys().end(),
                                        [sym](const LabelKey& k) { return k.sym == sym; });
        CMap* map = view();
        if (label == labelKeys().end() || !map || battleOver() || !fault.empty()) return;
        if (map->labelShown[label->kind] && map->labelsExpireAt[label->kind] == 0)
            fault = "the labels of key " + keyName(sym) + " held after it went up" +
                    (gameClock->paused ? " in the pause" : "") + ", " +
                    std::to_string(map->getLabels().size()) + " map labels";
    }

    /// A click's cell on a line or a button of the open windows (a visible console without
    /// visible children), the console chosen by the click's pick among those the screen shows now.
    void pickConsoleCell(Action& a) {
        std::vector<const XConsole*> leaves;
        const std::function<void(const XConsole&, bool)> gather = [&](const XConsole& c, bool inWindow) {
            inWindow = inWindow || dynamic_cast<const CWindow*>(&c);
            bool inner = false;
            for (size_t i = 0; i < c.getChildCount(); ++i)
                if (const XConsole* child = c.getChild(i); child && !child->isHidden()) {
                    inner = true;
                    gather(*child, inWindow);
                }
            if (!inner && inWindow) leaves.push_back(&c);
        };
        gather(root(), false);
        if (leaves.empty()) return;
        const XConsole& c = *leaves[a.pick % leaves.size()];
        const Rect r = c.getRect();
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int w = std::min(r.x + r.w, root().getWidth()) - x0,
                  h = std::min(r.y + r.h, root().getHeight()) - y0;
        if (w <= 0 || h <= 0) return;
        a.cell = Pos2D(x0 + a.cell.x % w, y0 + a.cell.y % h);
        a.target = "on " + className(c);
    }

    /// An entry since the first one given begins with the text.
    static bool newEntry(int first, const std::string& text) {
        for (int i = first; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).text.rfind(text, 0) == 0) return true;
        return false;
    }

    /// A window on the screen, named; "" when none.
    static std::string openWindow(const XConsole& c) {
        for (size_t i = 0; i < c.getChildCount(); ++i) {
            const XConsole* child = c.getChild(i);
            if (!child || child->isHidden()) continue;
            if (dynamic_cast<const CWindow*>(child)) return className(*child);
            if (std::string inner = openWindow(*child); !inner.empty()) return inner;
        }
        return "";
    }

    /// Until the player may give orders, or the battle is over.
    bool untilOrdersOrEnd() {
        for (int i = 0; i < kWaitFrames; ++i) {
            if (battleOver() || playerMayAct()) return true;
            frame();
        }
        return battleOver() || playerMayAct();
    }
    /// What a wait for the player's orders that never came found.
    std::string waitNeverEnded(const std::string& after) {
        const std::string frames = " in " + std::to_string(kWaitFrames) + " frames" + after;
        if (battle().getCurrentFactionIndex() != 0)
            return "the computer's turn did not end" + frames + " (side " +
                   std::to_string(battle().getCurrentFactionIndex()) + ", round " +
                   std::to_string(battle().getRound()) + ")";
        if (battle().isInputBlocked()) return "the player's input stayed blocked" + frames;
        return "the player's turn did not begin" + frames + " (phase " +
               std::to_string(static_cast<int>(battle().getPhase())) + ")";
    }

    /// The battle after this one, from the results page to the player's first turn.
    void nextBattle() {
        for (int i = 0; i < 2000 && !(resultsConsole && !resultsConsole->isHidden()); ++i) frame();
        press(SDLK_F10);
        for (int i = 0; i < 2000 && resultsConsole && !resultsConsole->isHidden(); ++i) frame();
        for (int i = 0; i < 2000 && briefConsole->isHidden(); ++i) frame();
        frames(5);
        press(SDLK_RETURN);
        if (!untilOrdersOrEnd() || battleOver()) fault = "no player's turn in the next battle";
        ++battles;
    }

    /// A keypad step in some direction the actor does not face, given while the player may give
    /// orders: taken when the actor turns or moves, the battle is busy with the walk, or the strip
    /// answers (a refusal with its reason: the map took the key); then the walk must end. A
    /// soldier without the time for it (spent, or held back for a shot) hands on to the next with
    /// Tab; when no one has it the turn ends, and in the next one the actor is ordered anyway.
    /// What went wrong, or "".
    std::string walkFault() {
        static const int pad[8] = {SDLK_KP8, SDLK_KP9, SDLK_KP6, SDLK_KP3,
                                   SDLK_KP2, SDLK_KP1, SDLK_KP4, SDLK_KP7};
        for (int turn = 0; turn < 2; ++turn) {
            for (int tab = 0; tab < 20; ++tab) {
                Entity* actor = battle().getFaction(0)->getActor().get();
                if (!actor || (!actor->hasEnoughTime(8) && (turn == 0 || tab < 19))) {
                    press(SDLK_TAB);
                    continue;
                }
                if (!playerMayAct()) return "the map took no walk: the player may not give orders";
                const Pos3D from = actor->getOrigin();
                const int facing = actor->getFacing();
                const std::string strip = stripRow();
                press(pad[(facing + 4) % 8]);
                const bool taken = battle().isInputBlocked() || actor->getFacing() != facing ||
                                   !(actor->getOrigin() == from) || stripRow() != strip;
                if (!taken)
                    return "the map took no walk: " + actor->getName() + " at " + toString(from) +
                           " facing " + std::to_string(facing) + ", the strip: \"" + stripRow() + "\"";
                return untilOrdersOrEnd() ? "" : waitNeverEnded(" after the walk");
            }
            press(SDLK_BACKSPACE);
            if (!untilOrdersOrEnd()) return waitNeverEnded(" after Backspace");
            if (battleOver()) return "";
        }
        return "the map took no walk: no one to act";
    }

    /// The checks after a sequence; the first fault found, or "".
    std::string check(int firstEntry) {
        if (!fault.empty()) return fault;
        if (!battleOver()) {
            CMap* map = view();
            if (!map) return "no map view";
            // A label the battle showed in the last 3 s (a sighting at the turn's start) goes at
            // its own end; a held one (end 0) or one past its end is left.
            const auto left = [&](const CLabel* l) {
                const int32_t end = map->labelsExpireAt[l->getKind()];
                return end == 0 || end <= gameTime || end > gameTime + 3000;
            };
            if (const auto l = std::find_if(map->getLabels().begin(), map->getLabels().end(), left);
                l != map->getLabels().end()) {
                const CLabel& first = **l;
                return std::to_string(map->getLabels().size()) + " map labels left, one \"" +
                       first.getText() + "\" of kind " + std::to_string(first.getKind()) +
                       ", its kind's end " + std::to_string(map->labelsExpireAt[first.getKind()]) +
                       " at game time " + std::to_string(gameTime) + ", round " +
                       std::to_string(battle().getRound());
            }
            for (int k = 0; k < kMapLabelKinds; ++k)
                if (map->labelShown[k] && map->labelsExpireAt[k] == 0)
                    return "labels of kind " + std::to_string(k) + " still held";
            if (std::string w = openWindow(root()); !w.empty()) return "a window left open: " + w;
            if (domains() != orders) return "live domains \"" + liveDomains() + "\", not \"" + orders + "\"";
            if (std::string walk = walkFault(); !walk.empty()) return walk;
        }
        for (int i = firstEntry; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level >= LOG_ERROR && JLog::entry(i).closeKind < 0)
                return "logged: " + JLog::entry(i).text;
        return fault;
    }

    /// Every save the sequence wrote loaded by F9.
    std::string loadSaves() {
        for (const std::string& bytes : saves) {
            if (battleOver()) return "";
            std::ofstream(kSave, std::ios::binary | std::ios::trunc) << bytes;
            const int before = JLog::entryCount();
            press(SDLK_F9);
            for (int i = 0; i < 2000 && !newEntry(before, "Loading saved game"); ++i) frame();
            if (!newEntry(before, "Loading saved game")) return "F9 loaded nothing";
            if (!untilOrdersOrEnd()) return waitNeverEnded(" after the load");
            frames(3);
            for (int i = before; i < JLog::entryCount(); ++i)
                if (JLog::entry(i).level >= LOG_ERROR && JLog::entry(i).closeKind < 0)
                    return "the save did not load: " + JLog::entry(i).text;
            if (!battleOver() && domains() != orders)
                return "after the load, live domains \"" + liveDomains() + "\", not \"" + orders + "\"";
        }
        return fault;
    }

    /// Every key up and the pause lifted; the windows closed with Escape, as a player closes them;
    /// the player's turn (a fault when it does not come), then 3 s.
    void settle() {
        for (auto k = held.rbegin(); k != held.rend(); ++k)
            if (!isModifier(*k)) letGo(*k);
        for (auto k = held.rbegin(); k != held.rend(); ++k)
            if (isModifier(*k)) releaseKey(*k);
        held.clear();
        lastPressed = 0;
        if (gameClock->paused) press(SDLK_PAUSE);
        for (int i = 0; i < 8 && !battleOver(); ++i) {
            frames(CWindow::kFadeTime / 17 + 5);
            if (openWindow(root()).empty() && domains() == orders) break;
            press(SDLK_ESCAPE);
        }
        if (!untilOrdersOrEnd() && fault.empty()) fault = waitNeverEnded(" after the sequence");
        frames(kThreeSeconds);
    }

    void run() {
        const int count = envNumber("MONKEY_SEQUENCES", 0);
        if (count <= 0) GTEST_SKIP() << "MONKEY_SEQUENCES unset: the monkey_keys test runs the monkey";
        ASSERT_NO_FATAL_FAILURE(startMode());
        const uint32_t seed = static_cast<uint32_t>(envNumber("MONKEY_SEED", 1));
        const int failuresAllowed = envNumber("MONKEY_GO_ON", 0);
        int failures = 0;
        for (int index = 0; index < count; ++index) {
            std::vector<Action> sequence = makeSequence(seed, index);
            const int firstEntry = JLog::entryCount();
            std::string found;
            saves.clear();
            try {
                for (Action& a : sequence) act(a);
                settle();
                found = check(firstEntry);
                if (found.empty()) found = loadSaves();
            } catch (const std::exception& e) {
                found = std::string("thrown: ") + e.what();
            }
            if (!found.empty()) {
                ADD_FAILURE() << GetParam().name << ", MONKEY_SEED=" << seed << ", sequence " << index
                              << " (after " << battles << " battles won or lost): " << found
                              << "\n  actions: " << describe(sequence);
                if (++failures > failuresAllowed) return;
                // Go on from a fresh game.
                root().removeChild(missionConsole);
                manager.reset();
                held.clear(), lastPressed = 0, fault.clear();
                for (int k : kModifiers) releaseKey(k);
                if (gameClock->paused) gameClock->togglePause();
                ASSERT_NO_FATAL_FAILURE(startMode());
                continue;
            }
            if (battleOver()) nextBattle();
            if (!fault.empty()) {
                ADD_FAILURE() << GetParam().name << ", MONKEY_SEED=" << seed << ", after sequence " << index
                              << ": " << fault << "\n  actions: " << describe(sequence);
                return;
            }
        }
        std::cout << "[ monkey ] " << GetParam().name << ": " << count << " sequences, seed " << seed << ", "
                  << battles << " battles ended, " << failures << " failures\n";
    }

    std::string orders;  ///< the live domains while the map takes orders
    int32_t lastTime = 0;
    std::string fault;  ///< a fault seen during the frames
    std::vector<int> held;
    int lastPressed = 0, heldFrames = 0;
    std::vector<std::string> saves;
    int battles = 0;
};

TEST_P(MonkeyTest, SequencesLeaveTheBattleWhole) {
    // Each kind of map label has its key, which the release check follows.
    ASSERT_EQ(labelKeys().size(), static_cast<size_t>(kMapLabelKinds));
    run();
}

INSTANTIATE_TEST_SUITE_P(Modes, MonkeyTest,
                         ::testing::Values(Mode{"Sandbox", GAME_SANDBOX, nullptr},
                                           Mode{"Area51", GAME_AREA51, nullptr},
                                           Mode{"Lighthouse", GAME_CATACLYSM, "lighthouse"}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
