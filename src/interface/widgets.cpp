#include "interface/widgets.h"

#include <algorithm>

#include "engine/command.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "interface/message.h"
#include "interface/message_data.h"
#include "interface/window_services.h"
#include "world/battlescape.h"

namespace {

constexpr int kButtonFont = 1;

/// The key-binding help groups of the map and of targeting.
constexpr int kMapCommandGroup = 1;
constexpr int kTargetingCommandGroup = 2;

int textLength(const std::string& text) {
    return static_cast<int>(text.size());
}

/// Where a button of a window's bottom border row stands: `narrow` cells left of the window's
/// right edge, or `wide` cells under a window in a wide font.
Pos2D bottomRowPlace(const XConsole* window, int narrow, int wide) {
    return Pos2D(window->getWidth() - (window->isWide() ? wide : narrow), window->getHeight() - 1);
}

}  // namespace

ConsoleTitle::ConsoleTitle(XConsole* parent, const std::string& text, int font, int alignment)
    : Console(parent, textLength(text), 1, 0, 0, font), text_(text), alignment_(alignment) {
    print(0, 0, text_);
}

CText::CText(XConsole* parent, const Pos2D& pos, const std::string& text, int font, int maxWidth)
    : Console(parent, maxWidth > 0 ? std::min(textLength(text), maxWidth) : textLength(text), 1, pos.x, pos.y,
              font),
      text_(text) {
    printWrapped(0, 0, width_, 1, text_);
}

CTextButton::CTextButton(XConsole* parent, const Pos2D& pos, int width, const std::string& text, int font,
                         int alignment, bool hidden)
    : Console(parent, width, 1, pos.x, pos.y, font, hidden), text_(text) {
    const int x = alignment == ALIGN_CENTER ? width / 2 : alignment == ALIGN_RIGHT ? width - 1 : 0;
    print(x, 0, alignment, text_);
}

void CTextButton::hoverGlowBegin(const std::string& tag) {
    spawnNamedParticle("A_ButtonHover_Begin_" + tag);
}

void CTextButton::hoverGlowEnd(const std::string& tag) {
    particles().killGroup("fadein");
    spawnNamedParticle("A_ButtonHover_End_" + tag);
}

CCloseButton::CCloseButton(XConsole* window, const XColor& color)
    : CTextButton(window, bottomRowPlace(window, 3, 2), 1, "X", kButtonFont, ALIGN_LEFT, true) {
    setForeColor(0, 0, color);
}

bool CCloseButton::hoverBegin() {
    hoverGlowBegin("CLOSE_HOV");
    return true;
}

void CCloseButton::hoverEnd() {
    hoverGlowEnd("CLOSE_HOV");
}

bool CCloseButton::input(const Command& command) {
    // Hidden until the window's opening reveals it.
    if (hidden_ || command.id != CMD_BUTTON_M) return false;
    // Under the commands window only its own "X" acts; the click is used up all the same.
    if (commandsConsole && getParent() != commandsConsole) return true;
    if (!helpConsole) {
        // The window's closing may delete this button (every child but the title): held, it
        // lives until the input walk is over.
        XTreeHold hold;
        if (auto* window = dynamic_cast<Console*>(getParent())) window->close();
    }
    return true;
}

CCommandsButton::CCommandsButton(XConsole* window, const XColor& color, int commandGroup)
    : CTextButton(window, bottomRowPlace(window, 7, 4), 1, "?", kButtonFont, ALIGN_LEFT, true),
      group_(commandGroup) {
    setForeColor(0, 0, color);
}

bool CCommandsButton::hoverBegin() {
    hoverGlowBegin("COMMAND_HOV");
    return true;
}

void CCommandsButton::hoverEnd() {
    hoverGlowEnd("COMMAND_HOV");
}

bool CCommandsButton::input(const Command& command) {
    if (hidden_) return false;
    if (battleScape && battleScape->isInputBlocked()) return false;
    if (commandsConsole || helpConsole) return false;
    if (command.id != CMD_BUTTON_M && command.id != CMD_CMD_OPEN) return false;
    const bool targeting = mapViewService().getInputMode() == CMD_DOMAIN_BS_TARGETING;
    windowServices().openCommands(group_ == kMapCommandGroup && targeting ? kTargetingCommandGroup : group_);
    return true;
}

CLogMsg::CLogMsg(XConsole* list, int y, const Message* message)
    : Console(list, combatLogMsgsRect.w, 1, 0, y, 0), message_(message) {
    if (message_) print(0, 0, message_->text);
}

void CLogMsg::setMessage(const Message* message) {
    particles().killAll();
    clear();
    message_ = message;
    if (message_) print(0, 0, message_->text);
}

void CLogMsg::spawnOpenParticle() {
    const MessageStyle* style = message_ && message_->messageTemplate && message_->messageTemplate->style
                                    ? message_->messageTemplate->style
                                    : defaultCombatStyle;
    if (style && style->openParticle) spawnParticle(style->openParticle);
}
