#pragma once
// Test support for screens: the engine started headless as the game starts it (SDL's dummy
// drivers, the shipped fonts, the 160 x 60 root with input domains 0 to 14), game time stepped
// by hand, commands sent by id, characters typed by kind, a fake pointer cell, and the composed
// screen as text. The windows' particles come from a fixture whose animations send every
// trigger at birth (tests/fixtures/interface/particles2D.xt), so a window opened now is shown
// three steps later whatever the shipped animations do.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/color.h"
#include "support/console_text.h"
#include "support/log_capture.h"
#include "toolkit/points.h"

class XRoot;

class ScreenTest : public LogCapture {
protected:
    void SetUp() override;
    void TearDown() override;

    static XRoot& root();

    /// n steps of 14 ms of game time, each the console tree's update and then its render.
    static void step(int n = 1);
    /// One step of ms milliseconds (an exact moment the 14 ms steps would jump over).
    static void stepBy(int ms);
    /// n frames of 17 ms each, update and render, as the game runs at 60 frames a second: the
    /// animations' cells are passed at the real frames' pace.
    static void stepFrames(int n = 1);
    /// One frame of ms milliseconds (a stall, when long), update and render.
    static void stepFrame(int ms);

    /// A key command of a live binding, as the command manager sends it (domains not checked).
    static bool command(int id);
    /// A mouse command at a screen cell (the left button's by default), sent to the root console
    /// whatever the live domains and the pause (mouseClick sends a player's click).
    static bool click(const Pos2D& cell, int id = 5);
    /// The pointer rests on a screen cell: hover ends and begins as the engine does them.
    static void pointAt(const Pos2D& cell);
    /// A key pressed and released as the window sends it, through the live domains' bindings
    /// (SDL's key symbol: Space, Escape, the keypad too).
    static void press(int sym);
    /// A mouse button pressed and released at a screen cell as the window sends it: the pointer
    /// moved there, then the button's down and up at the cell's pixel through the live domains'
    /// bindings, with the modifiers held (SDL's button: 1 left, 3 right, 4 and 5 the wheel).
    static void mouseClick(const Pos2D& cell, int button = 1);
    /// The two halves of a press, for a key held while others are pressed.
    static void holdKey(int sym);
    static void releaseKey(int sym);
    /// A held key's auto-repeat: a key-down carrying the modifiers of its press.
    static void repeatKey(int sym);
    /// A key that makes a character, pressed and released: a lower-case letter (kind 0), a
    /// letter with Shift (kind 1) or a digit (kind 2); it reaches the console taking typed keys.
    static void type(char c);

    /// Applies the queued domain activations, as the next input event does.
    static void applyPendingDomains();
    /// Exactly these domains live, at once.
    static void setLiveDomains(std::initializer_list<int> domains);
    /// The live domains in rising order, as "0 1 6".
    static std::string liveDomains();

    /// The composed screen (every visible console, front-most on top) within a rectangle, one
    /// row a line; the right half of a wide glyph shows as a blank.
    static std::string screenText(const Rect& area);
    /// The composed screen as the eye sees it: a glyph drawn in its own back colour (a console in
    /// front left its code but hid it) shows as a blank, as a screenshot reads back.
    static std::string screenSeenText(const Rect& area);
    /// Where the composed screen has a back colour: "#" for a coloured cell, "." for black (bars
    /// and shaded columns are back colours only).
    static std::string screenBackMarks(const Rect& area);
    /// The fore colours of the composed screen within a rectangle, as consoleForeColors writes
    /// them ("." for a blank cell and for the right half of a wide glyph).
    static std::string screenForeColors(const Rect& area, const std::vector<XColor>& legend);

    /// The fixture's particles, loaded and indexed (SetUp loads them).
    static void loadParticles(const std::string& path);
    /// The same, with the file's text changed by `edit` first (a template's timing, one more
    /// template).
    static void loadEditedParticles(const std::string& path, const std::function<void(std::string&)>& edit);
    static std::string windowParticlesPath();

private:
    static std::string composedText(const Rect& area, bool seen);
    /// The top-left pixel of a screen cell in the window.
    static Pos2D cellPixel(const Pos2D& cell);

    std::string dir_, old_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    int32_t savedTime_ = 0, savedStep_ = 0;
};
