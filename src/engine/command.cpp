#include "engine/command.h"

#include <SDL/SDL.h>

#include "engine/clock.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "toolkit/log.h"

ModifierFlags modifierFlags;

namespace {

// United States layout: what a key gives with shift held.
int shiftedCode(int code) {
    switch (code) {
        case '\'':
            return '"';
        case ',':
            return '<';
        case '-':
            return '_';
        case '.':
            return '>';
        case '/':
            return '?';
        case '0':
            return ')';
        case '1':
            return '!';
        case '2':
            return '@';
        case '3':
            return '#';
        case '4':
            return '$';
        case '5':
            return '%';
        case '6':
            return '^';
        case '7':
            return '&';
        case '8':
            return '*';
        case '9':
            return '(';
        case ';':
            return ':';
        case '=':
            return '+';
        case '[':
            return '{';
        case '\\':
            return '|';
        case ']':
            return '}';
        case '`':
            return '~';
        default:
            return -1;
    }
}

bool isModifierKey(int sym) {
    return sym >= SDLK_RSHIFT && sym <= SDLK_LALT;
}

bool clockPaused() {
    return gameClock && gameClock->paused;
}
Pos2D pixelToCell(int x, int y) {
    return Pos2D(engine.pixelToCellX(x), engine.pixelToCellY(y));
}

}  // namespace

bool CommandBinding::matches(const CommandBinding& o) const {
    return key == o.key && code == o.code && shift == o.shift && ctrl == o.ctrl && alt == o.alt &&
           onPress == o.onPress;
}

XCommandMgr::XCommandMgr() = default;

int XCommandMgr::addDomain() {
    bindings_.emplace_back();
    active_.push_back(false);
    return static_cast<int>(bindings_.size()) - 1;
}

void XCommandMgr::addCommand(int domain, const CommandBinding& binding) {
    if (domain < 0 || domain >= getDomainCount()) {
        logError("No input domain " + std::to_string(domain) + " for command \"" + binding.name + "\"",
                 "XCommandMgr::addCommand()");
        return;
    }
    for (const auto& b : bindings_[static_cast<size_t>(domain)]) {
        if (b->matches(binding)) {
            logError("Existing command (\"" + b->name + "\") has same definition as \"" + binding.name + "\"",
                     "XCommandMgr::addCommand()");
            return;
        }
    }
    bindings_[static_cast<size_t>(domain)].push_back(std::make_unique<CommandBinding>(binding));
}

bool XCommandMgr::isDomainActive(int domain) const {
    return domain >= 0 && domain < getDomainCount() && active_[static_cast<size_t>(domain)];
}

void XCommandMgr::setDomainActive(int domain, bool on) {
    if (domain < 0 || domain >= getDomainCount()) {
        logError("No input domain " + std::to_string(domain), "XCommandMgr::setDomainActive()");
        return;
    }
    if (on)
        pending_.push_back(domain);
    else
        active_[static_cast<size_t>(domain)] = false;
}

void XCommandMgr::clearPendingDomains() {
    pending_.clear();
}

void XCommandMgr::deactivateAll(bool spareDomain0) {
    for (int d = spareDomain0 ? 1 : 0; d < getDomainCount(); ++d) setDomainActive(d, false);
}

void XCommandMgr::pushDomainStates() {
    saved_.push_back(active_);
}

void XCommandMgr::pushDomainStatesWithPending() {
    std::vector<bool> flags = active_;
    for (int d : pending_) flags[static_cast<size_t>(d)] = true;
    saved_.push_back(std::move(flags));
}

void XCommandMgr::popDomainStates() {
    if (saved_.empty()) {
        logError("Tried to restore input domain states, but none were saved",
                 "XCommandMgr::popDomainStates()");
        return;
    }
    // Domains created after the push were not live then: they go back to off, and the list
    // never shrinks below the domains that exist.
    const std::vector<bool>& top = saved_.back();
    for (size_t d = 0; d < active_.size(); ++d) active_[d] = d < top.size() ? top[d] : false;
    saved_.pop_back();
}

void XCommandMgr::setAsciiReceiver(XConsole* console) {
    asciiReceiver_ = console;
}

void XCommandMgr::forgetConsole(const XConsole* console) {
    if (asciiReceiver_ == console) asciiReceiver_ = nullptr;
}

CommandBinding XCommandMgr::makeEventBinding(int eventType, const SDL_Event& event) {
    CommandBinding b;
    b.shift = modifierFlags.shift;
    b.ctrl = modifierFlags.ctrl;
    b.alt = modifierFlags.alt;
    switch (eventType) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            b.key = true;
            b.code = event.key.keysym.sym;
            b.onPress = eventType == SDL_KEYDOWN;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            b.key = false;
            b.code = event.button.button;
            b.onPress = eventType == SDL_MOUSEBUTTONDOWN;
            return b;
        default:
            b.code = -1;
            return b;
    }
    if (b.shift) {
        int shifted = shiftedCode(b.code);
        if (shifted >= 0) {
            b.code = shifted;
            b.shift = false;
        }
    }
    return b;
}

int classifyAsciiKey(int& code, bool shift) {
    if (code >= 'a' && code <= 'z') {
        if (!shift) return 0;
        code -= 32;
        return 1;
    }
    if (code >= '0' && code <= '9') return 2;
    switch (code) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return 3;
        default:
            break;
    }
    if ((code >= 32 && code <= 47) || (code >= 58 && code <= 64) || (code >= 91 && code <= 96) ||
        (code >= 123 && code <= 126))
        return 4;
    switch (code) {
        case SDLK_BACKSPACE:
        case SDLK_RETURN:
        case SDLK_ESCAPE:
        case SDLK_DELETE:
            return 5;
        case SDLK_LEFT:
            code = 128;
            return 5;
        case SDLK_RIGHT:
            code = 129;
            return 5;
        case SDLK_HOME:
            code = 130;
            return 5;
        case SDLK_END:
            code = 131;
            return 5;
        default:
            return -1;
    }
}

void XCommandMgr::deliver(const Command& command) {
    if (target_)
        target_(command);
    else if (XRoot* root = engine.getRootConsole())
        root->input(command);
}

void XCommandMgr::handleEvent(int eventType, const SDL_Event& event) {
    for (int d : pending_) active_[static_cast<size_t>(d)] = true;
    pending_.clear();

    const bool isKey = eventType == SDL_KEYDOWN || eventType == SDL_KEYUP;
    if (isKey && isModifierKey(event.key.keysym.sym)) {
        const bool down = eventType == SDL_KEYDOWN;
        switch (event.key.keysym.sym) {
            case SDLK_RSHIFT:
            case SDLK_LSHIFT:
                modifierFlags.shift = down;
                break;
            case SDLK_RCTRL:
            case SDLK_LCTRL:
                modifierFlags.ctrl = down;
                break;
            default:
                modifierFlags.alt = down;
                break;
        }
        return;
    }

    // A release missed while the window lacked focus must not turn the next key into
    // Ctrl+key or Alt+key: the key state is checked before the binding is built. A key event
    // carries the modifiers held when it happened; the live table may already be ahead of the
    // queue (Ctrl released right after Page Up was typed), so it serves mouse buttons only.
    const int mods = isKey ? static_cast<int>(event.key.keysym.mod) : static_cast<int>(SDL_GetModState());
    if (modifierFlags.shift && !(mods & KMOD_SHIFT)) modifierFlags.shift = false;
    if (modifierFlags.ctrl && !(mods & KMOD_CTRL)) modifierFlags.ctrl = false;
    if (modifierFlags.alt && !(mods & KMOD_ALT)) modifierFlags.alt = false;

    const CommandBinding b = makeEventBinding(eventType, event);
    // The receiver as it was when the key arrived: a window opened by this very key does not
    // get it, and one closed by it is not called.
    XConsole* receiver = asciiReceiver_;

    const int highest = clockPaused() ? 0 : getDomainCount() - 1;
    for (int d = 0; d <= highest && d < getDomainCount(); ++d) {
        if (!active_[static_cast<size_t>(d)]) continue;
        for (const auto& binding : bindings_[static_cast<size_t>(d)]) {
            if (!binding->matches(b)) continue;
            if (b.key)
                deliver(Command(binding->id));
            else
                deliver(Command(binding->id, pixelToCell(event.button.x, event.button.y)));
            break;
        }
    }

    if (receiver && receiver == asciiReceiver_ && eventType == SDL_KEYDOWN) {
        int code = b.code;
        int kind = classifyAsciiKey(code, b.shift);
        if (kind >= 0) receiver->inputAscii(code, kind);
    }
}
