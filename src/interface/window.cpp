#include "interface/window.h"

#include <utility>

#include "engine/command.h"
#include "interface/window_services.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"

namespace {

/// mapLabelType: every kind of map label.
constexpr int kAllMapLabels = 5;

}  // namespace

int enterInputDomain(int domain) {
    if (!commandMgr) return 0;
    const int ticket = commandMgr->pushDomainStatesWithPending();
    commandMgr->clearPendingDomains();
    commandMgr->deactivateAll(true);
    commandMgr->setDomainActive(domain, true);
    return ticket;
}

void leaveInputDomain(int ticket) {
    if (commandMgr && ticket != 0) commandMgr->popDomainStates(ticket);
}

void closeChildWindowsNow(XConsole& parent) {
    // A window's closing may remove consoles: they stay in their slots until the walk is over.
    XTreeHold hold;
    for (size_t i = 0; i < parent.getChildCount(); ++i)
        if (auto* window = dynamic_cast<CWindow*>(parent.getChild(i))) window->closeNow();
}

CWindow::CWindow(XConsole* parent, const Rect& rect, int font, int layer, std::string className, int domain,
                 int helpTopic)
    : Console(parent, rect, font, true, layer),
      className_(std::move(className)),
      domain_(domain),
      helpTopic_(helpTopic) {}

CWindow::~CWindow() {
    restoreDomains();
}

void CWindow::show() {
    state_ = CONSOLE_OPENING;
    // Saved once however often the window is shown before its closing has ended, so that one
    // restore brings back what was live before it.
    if (domainTicket_ == 0) {
        domainTicket_ = enterInputDomain(domain_);
    } else if (commandMgr) {
        commandMgr->deactivateAll(true);
        commandMgr->setDomainActive(domain_, true);
    }
    hidden_ = false;
    // The opening particle may already send triggers that open parts of the window.
    XTreeHold hold;
    if (!opened_) {
        opened_ = true;
        clear();
        spawnNamedParticle(openingParticle(true));
    } else {
        clearInterior();
        spawnNamedParticle(openingParticle(false));
    }
    setForeAlpha(1.0f);
    setBackAlpha(1.0f);
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(kAllMapLabels);
}

void CWindow::close() {
    if (state_ == CONSOLE_IDLE || state_ == CONSOLE_CLOSING) return;
    state_ = CONSOLE_CLOSING;
    XTreeHold hold;
    composeChildren(false);
    closingStarted();
    closingStart_ = gameTime;
    spawnNamedParticle(closingParticle());
}

void CWindow::closeNow() {
    if (state_ == CONSOLE_IDLE) return;
    XTreeHold hold;
    close();
    setForeAlpha(0.0f);
    setBackAlpha(0.0f);
    finishClosing();
}

void CWindow::update() {
    if (hidden_) return;
    // Triggers and the end of the fade may close, open or remove consoles, this one included.
    XTreeHold hold;
    switch (state_) {
        case CONSOLE_OPENING:
            if (!particles().update()) {
                shownAt_ = gameTime;
                state_ = openingEnded() ? CONSOLE_OPENING_2 : CONSOLE_SHOWN;
            }
            break;
        case CONSOLE_OPENING_2:
            // The shown state is reached again (after a second phase or a refresh): the
            // first-use help waits its delay from now.
            if (!particles().update()) {
                shownAt_ = gameTime;
                state_ = CONSOLE_SHOWN;
            }
            break;
        case CONSOLE_SHOWN:
            if (helpTopic_ >= 0 && isFirstUseHelpDue(helpTopic_, shownAt_))
                windowServices().showHelp(helpTopic_);
            break;
        case CONSOLE_CLOSING:
            particles().update();
            if (getForeAlpha() != 0.0f) {
                const uint32_t t = static_cast<uint32_t>(gameTime) - static_cast<uint32_t>(closingStart_);
                if (t >= kFadeTime) {
                    setForeAlpha(0.0f);
                    setBackAlpha(0.0f);
                    finishClosing();
                    return;
                }
                const float opacity = 1.0f - static_cast<float>(t) / static_cast<float>(kFadeTime);
                setForeAlpha(opacity);
                setBackAlpha(opacity);
            }
            break;
        default:
            break;
    }
    updateChildren();
}

void CWindow::finishClosing() {
    particles().killAll();
    state_ = CONSOLE_IDLE;
    hidden_ = true;
    restoreDomains();
    closingEnded();
}

bool CWindow::input(const Command& command) {
    if (hidden_ || !isSettled()) return false;
    XTreeHold hold;
    if (inputChildren(command)) return true;
    return windowCommand(command);
}

void CWindow::inputAscii(int code, int kind) {
    if (hidden_) return;
    if (commandMgr && !commandMgr->isDomainActive(domain_)) return;
    XTreeHold hold;
    typed(code, kind);
}

void CWindow::restoreDomains() {
    leaveInputDomain(std::exchange(domainTicket_, 0));
}

void CWindow::removeFromParent() {
    if (XConsole* parent = getParent()) parent->removeChild(this);
}

void CWindow::unrecognizedTrigger(const std::string& name) const {
    logError("Unrecognized triggerName: " + name, className_ + "::trigger()");
}

void CWindow::alreadyTriggered(const std::string& name, bool exists) const {
    logError(name + (exists ? " already triggered (console exists)" : " already triggered (console active)"),
             className_ + "::trigger()");
}
