/*
 * Lets a unit choose after how many turns a grenade is primed to go, using a row of digit buttons.
 * open() stores the user and the grenade as handles, builds the title and the buttons and starts
 * the opening. A click on a button and a typed digit both end in prime(), which sets the grenade,
 * charges the user's time, posts the messages and closes the window. Closing drops the children
 * and the pointers to them.
 */
#include <string>

#include "engine/color.h"
#include "engine/command.h"
#include "game/battle_windows.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/units/entity.h"

CPrime* primeConsole = nullptr;

namespace {

constexpr int kPrimeSeparatorGlyph = 129;
constexpr int kPrimeButtonRow = 3;

}  // namespace

CPrimeNumber::CPrimeNumber(CPrime& window, int x, char digit)
    : Console(&window, 3, 1, x, kPrimeButtonRow, 0, false), window_(window), digit_(digit) {
    print(0, 0, std::string("[") + digit + "]");
}

bool CPrimeNumber::input(const Command& command) {
    if (command.id != CMD_PRIM_SELECT_M) return false;
    // The priming closes the window, which deletes this button: held, it lives until the
    // input walk is over.
    XTreeHold hold;
    window_.prime(digit_);
    return true;
}

bool CPrimeNumber::hoverBegin() {
    spawnNamedParticle("A_ButtonHover_Begin_PRIME_HOV");
    return true;
}

void CPrimeNumber::hoverEnd() {
    particles().killGroup("fadein");
    spawnNamedParticle("A_ButtonHover_End_PRIME_HOV");
}

CPrime::CPrime(XConsole* parent, const Rect& rect) : CUnitWindow(parent, rect, "CPrime", CMD_DOMAIN_PRIME) {
    closeButton_ = new CCloseButton(this, closeButtonColor);
    primeConsole = this;
}

CPrime::~CPrime() {
    if (primeConsole == this) primeConsole = nullptr;
}

void CPrime::releaseGlobal() {
    if (primeConsole == this) primeConsole = nullptr;
}

void CPrime::open(Handle<Entity> user, Handle<Item> grenade) {
    user_ = user;
    item_ = grenade;
    const Item* item = grenade.get();
    std::string text = "Prime " + (item ? item->getName() : std::string());
    // The title reaches the right border at most.
    if (static_cast<int>(text.size()) + 2 >= width_) text.resize(static_cast<size_t>(width_ - 1));
    auto* name = new CText(this, primeNamePos, text, 0);
    name->spawnNamedParticle("A_CPrime_Name");
    setGlyphRow(1, 2, width_ - 2, kPrimeSeparatorGlyph, green0);
    char digit = '0';
    // Each button takes three cells and a gap, and the window's width decides how many fit. With a
    // width of 46, x runs from 2 to 38, which gives the digits 0 to 9.
    for (int x = 2; x + 4 < width_ - 2; x += 4, ++digit) {
        auto* button = new CPrimeNumber(*this, x, digit);
        digits_.push_back(button);
        button->spawnNamedParticle("A_CPrime_Button");
    }
    openWith("A_CPrime");
}

bool CPrime::openingEnded() {
    if (closeButton_) closeButton_->setHidden(false);
    return false;
}

bool CPrime::windowCommand(const Command& command) {
    if (command.id != CMD_PRIM_CLOSE) return false;
    close();
    return true;
}

void CPrime::typed(int code, int kind) {
    // Kind 2 is a digit, passed as its character code; other kinds are ignored.
    if (kind == 2) prime(static_cast<char>(code));
}

void CPrime::prime(char digit) {
    // Refusing input once the closing has begun keeps a second digit from priming again and
    // charging the time twice.
    if (state_ == CONSOLE_CLOSING || state_ == CONSOLE_IDLE || digit < '0' || digit > '9') return;
    const int turns = digit - '0';
    Item* item = item_.get();
    Entity* user = user_.get();
    // Either handle may have gone stale while the window was open; then nothing is charged and the
    // window just closes.
    if (item && user) {
        item->primeGrenade(turns);
        user->deductTime(user->getPrimeCost());
        const std::string name = item->getName();
        SHOW_MSG(kMsgPrimed, name, std::to_string(turns), "", user);
        COMBAT_MSG(kCombatMsgPrimes, name, std::to_string(turns), "", user);
    }
    close();
}

void CPrime::closingStarted() {
    XTreeHold hold;
    clearChildren();
    // These pointers refer to children just removed, so they must not outlast them.
    digits_.clear();
    closeButton_ = nullptr;
}
