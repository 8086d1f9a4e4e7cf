#pragma once
// Keys and mouse buttons become commands: bindings grouped into numbered input domains, each
// live or not, a stack that saves and restores the live set around modal windows, and the
// character keys of text entry for one chosen console.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/points.h"

class XConsole;
union SDL_Event;

/// What a console's input receives.
struct Command {
    static constexpr int kKeyPos = -10000;

    int id = -1;
    Pos2D pos{kKeyPos, kKeyPos};  ///< screen cell under the pointer for a mouse command

    Command() = default;
    explicit Command(int id_) : id(id_) {}
    Command(int id_, Pos2D pos_) : id(id_), pos(pos_) {}
    bool isKey() const { return pos.x == kKeyPos; }
};

struct CommandBinding {
    int id = -1;
    std::string name;
    bool key = true;  ///< false for a mouse button
    int code = 0;     ///< SDL key symbol, or mouse button 1 left, 2 middle, 3 right
    bool shift = false, ctrl = false, alt = false;
    bool onPress = true;

    /// Same trigger: key or button, code, modifiers and press or release (id and name aside).
    bool matches(const CommandBinding& other) const;
    const std::string& getName() const { return name; }
};

class XCommandMgr {
public:
    XCommandMgr();

    int addDomain();
    /// Refuses (ERROR) a binding whose trigger the domain already has.
    void addCommand(int domain, const CommandBinding& binding);
    bool isDomainActive(int domain) const;
    /// On takes effect at the next handled event, off at once.
    void setDomainActive(int domain, bool on);
    void clearPendingDomains();
    void deactivateAll(bool spareDomain0);
    /// Saves the live set; the ticket returned names it for popDomainStates(ticket).
    int pushDomainStates();
    /// Saves the live set as it will be once the pending activations apply.
    int pushDomainStatesWithPending();
    /// Gives back the set saved under the ticket, whichever was saved after it. Saved last, it
    /// becomes the live set; under later ones, it goes to the one saved right after it, which then
    /// gives back what this one found (a window that closes under another leaves the live set
    /// to the one in front, which restores it when it closes).
    void popDomainStates(int ticket);
    int getDomainCount() const { return static_cast<int>(bindings_.size()); }

    void setAsciiReceiver(XConsole* console);
    XConsole* getAsciiReceiver() const { return asciiReceiver_; }
    /// A console that is being destroyed stops receiving character keys.
    void forgetConsole(const XConsole* console);

    /// The binding that an SDL key or mouse-button event would match.
    CommandBinding makeEventBinding(int eventType, const SDL_Event& event);
    void handleEvent(int eventType, const SDL_Event& event);

    /// Where the commands go: the engine's root console unless replaced (tools and tests).
    void setCommandTarget(std::function<void(const Command&)> target) { target_ = std::move(target); }

private:
    void deliver(const Command& command);

    std::vector<std::vector<std::unique_ptr<CommandBinding>>> bindings_;
    std::vector<bool> active_;
    struct SavedDomains {
        int ticket;
        std::vector<bool> flags;
    };
    void restoreDomains(const std::vector<bool>& flags);

    std::vector<SavedDomains> saved_;
    int lastTicket_ = 0;
    /// The keys down, by key symbol: what their release must end.
    struct HeldKey {
        bool shift, ctrl, alt;  ///< the modifiers of the press
        int highest;            ///< the highest domain its press (or a repeat) reached
    };
    std::map<int, HeldKey> heldKeys_;
    std::vector<int> pending_;
    XConsole* asciiReceiver_ = nullptr;
    std::function<void(const Command&)> target_;
};

/// The text-entry kind of a key's code (after the shift table), or -1 when it is no character
/// key; `code` may be changed (capitals, editing keys).
int classifyAsciiKey(int& code, bool shift);

/// The program-wide modifier flags that key events keep.
struct ModifierFlags {
    bool shift = false, ctrl = false, alt = false;
};
extern ModifierFlags modifierFlags;

extern XCommandMgr* commandMgr;
