#include "engine/command.h"

#include <SDL/SDL.h>

#include <algorithm>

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

/// With shift held, a key of the shift table becomes its shifted character, without shift.
void applyShiftTable(CommandBinding& b) {
    if (!b.shift) return;
    const int shifted = shiftedCode(b.code);
    if (shifted >= 0) {
        b.code = shifted;
        b.shift = false;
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

int XCommandMgr::pushDomainStates() {
    saved_.push_back({++lastTicket_, active_});
    return lastTicket_;
}

int XCommandMgr::pushDomainStatesWithPending() {
    std::vector<bool> flags = active_;
    for (int d : pending_) flags[static_cast<size_t>(d)] = true;
    saved_.push_back({++lastTicket_, std::move(flags)});
    return lastTicket_;
}

void XCommandMgr::restoreDomains(const std::vector<bool>& flags) {
    // Domains created after the push were not live then: they go back to off, and the list
    // never shrinks below the domains that exist.
    for (size_t d = 0; d < active_.size(); ++d) active_[d] = d < flags.size() ? flags[d] : false;
}

void XCommandMgr::popDomainStates(int ticket) {
    const auto it = std::find_if(saved_.begin(), saved_.end(),
                                 [ticket](const SavedDomains& s) { return s.ticket == ticket; });
    if (it == saved_.end()) {
        logError("Tried to restore input domain states " + std::to_string(ticket) + ", which were not saved",
                 "XCommandMgr::popDomainStates()");
        return;
    }
    // The set saved after this one was this one's live set, which is going: the later owner
    // gives back what this one found instead.
    if (it + 1 == saved_.end())
        restoreDomains(it->flags);
    else
        (it + 1)->flags = std::move(it->flags);
    saved_.erase(it);
}

void XCommandMgr::setAsciiReceiver(XConsole* console) {
    asciiReceiver_ = console;
}

void XCommandMgr::forgetConsole(const XConsole* console) {
    if (asciiReceiver_ == console) asciiReceiver_ = nullptr;
}

CommandBinding XCommandMgr::makeEventBinding(int eventType, const SDL_Event& event) {
    CommandBinding b;
    switch (eventType) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key's modifiers are the ones its own event carries: the program-wide flags may be
            // ahead of the queue (Ctrl let go right after Page Up was typed), and a held key's
            // repeats carry the modifiers of its press, not those held since.
            const int mods = static_cast<int>(event.key.keysym.mod);
            b.shift = (mods & KMOD_SHIFT) != 0;
            b.ctrl = (mods & KMOD_CTRL) != 0;
            b.alt = (mods & KMOD_ALT) != 0;
            b.key = true;
            b.code = event.key.keysym.sym;
            b.onPress = eventType == SDL_KEYDOWN;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            b.shift = modifierFlags.shift;
            b.ctrl = modifierFlags.ctrl;
            b.alt = modifierFlags.alt;
            b.key = false;
            b.code = event.button.button;
            b.onPress = eventType == SDL_MOUSEBUTTONDOWN;
            return b;
        default:
            b.code = -1;
            return b;
    }
    applyShiftTable(b);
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

    // A release missed while the window lacked focus must not turn the next click into
    // Ctrl+click: a flag whose keys are both up in the live key table is cleared. Keys take
    // their modifiers from their own events.
    const Uint8* keys = SDL_GetKeyState(nullptr);
    if (modifierFlags.shift && !keys[SDLK_LSHIFT] && !keys[SDLK_RSHIFT]) modifierFlags.shift = false;
    if (modifierFlags.ctrl && !keys[SDLK_LCTRL] && !keys[SDLK_RCTRL]) modifierFlags.ctrl = false;
    if (modifierFlags.alt && !keys[SDLK_LALT] && !keys[SDLK_RALT]) modifierFlags.alt = false;

    CommandBinding b = makeEventBinding(eventType, event);
    // The receiver as it was when the key arrived: a window opened by this very key does not
    // get it, and one closed by it is not called.
    XConsole* receiver = asciiReceiver_;

    int highest = clockPaused() ? 0 : getDomainCount() - 1;
    if (isKey) {
        const int sym = event.key.keysym.sym;
        const int mods = static_cast<int>(event.key.keysym.mod);
        if (eventType == SDL_KEYDOWN) {
            // A repeat carries its press's modifiers (the last press's, should a release have
            // been lost); the domains it reaches widen what the release must end (a key
            // pressed in pause and held past it).
            const auto [held, first] = heldKeys_.try_emplace(sym, HeldKey{false, false, false, highest});
            held->second.shift = (mods & KMOD_SHIFT) != 0;
            held->second.ctrl = (mods & KMOD_CTRL) != 0;
            held->second.alt = (mods & KMOD_ALT) != 0;
            if (!first) held->second.highest = std::max(held->second.highest, highest);
        } else if (const auto held = heldKeys_.find(sym); held != heldKeys_.end()) {
            // A release ends what its press began, whatever modifiers went down or up since (Shift
            // turns 2 into @) and whether or not the game was paused since.
            b.code = sym;
            b.shift = held->second.shift;
            b.ctrl = held->second.ctrl;
            b.alt = held->second.alt;
            applyShiftTable(b);
            highest = std::max(highest, held->second.highest);
            heldKeys_.erase(held);
        }
    }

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
