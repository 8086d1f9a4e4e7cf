#pragma once
// The lifecycle every window follows. Opening saves the live input domains once, leaves only
// domain 0 and the window's own live, and plays its frame animation (the class name + "_Border"
// the first time, + "_Content" later); the window counts as shown once its particle engine is
// empty, offers its first-use help after 250 ms, and on closing fades as one image over 500 ms
// of game time before it restores the saved domains. While it animates it takes no input.

#include <cstdint>
#include <string>
#include <utility>

#include "interface/console.h"

/// A modal console's input: saves the live domains, counting activations still queued as live
/// and dropping them from the queue (a window may open before the next input event has made the
/// window beneath live: that domain must come back with the restore, not go live beneath this
/// one), then leaves only domain 0 and `domain` live (from the next input event on). Returns the
/// ticket that gives them back (0 without a command manager).
int enterInputDomain(int domain);
/// Gives back the domains that the enterInputDomain of the ticket saved, whichever window closes
/// first: a window closing under another (fading out under the key list opened over it) leaves
/// the live set to the one in front, which gives back what the closed one found. Nothing for 0.
void leaveInputDomain(int ticket);

/// The frame animation of a window's (or a panel's) first opening, className + "_Border", and of
/// its later ones, className + "_Content".
inline std::string windowOpeningParticle(const std::string& className, bool first) {
    return className + (first ? "_Border" : "_Content");
}

/// Every window among the console's children closes at once (CWindow::closeNow): the battle
/// they show has ended.
void closeChildWindowsNow(XConsole& parent);

class CWindow : public Console {
public:
    /// className names its particles and its log place; domain is live while it is open;
    /// helpTopic is its first-use help (-1 for none).
    CWindow(XConsole* parent, const Rect& rect, int font, int layer, std::string className, int domain,
            int helpTopic = -1);
    /// A window deleted before its closing ended restores the domains it saved.
    ~CWindow() override;

    /// The opening.
    void show() override;
    /// The closing: the children are composed into the window's cells and it starts to fade.
    void close() override;
    /// The closing and its end in one call, without the fade: the window gives back its input
    /// domains and drops what belongs to this opening now (the battle it belongs to has ended).
    /// Nothing for a window that is not open.
    void closeNow();
    void update() override;
    /// Refused until the window and its children are settled; the children first, then the
    /// window's own commands.
    bool input(const Command& command) override;
    /// Typed characters reach a window only while its own domain is live: not under a help
    /// panel or the commands window.
    void inputAscii(int code, int kind) final;

    int getDomain() const { return domain_; }
    int32_t getShownAt() const { return shownAt_; }

    /// How long the closing fade lasts, in ms of game time.
    static constexpr uint32_t kFadeTime = 500;

protected:
    /// The window's own commands, after the children had theirs.
    virtual bool windowCommand(const Command&) { return false; }
    /// A typed character while the window's domain is live.
    virtual void typed(int, int) {}
    /// The opening animation has ended; true starts a second stage (the content builds and the
    /// window is shown once its engine is empty again).
    virtual bool openingEnded() { return false; }
    /// The fade has started; the children were composed into the window's cells (a window may
    /// now delete all of them but its title).
    virtual void closingStarted() {}
    /// The closing has ended: drop what belongs to this opening. A window made on demand
    /// leaves its parent here (removeFromParent).
    virtual void closingEnded() {}

    /// The frame animation of an opening (the first, or a later one) and the closing fade.
    virtual std::string openingParticle(bool first) const { return windowOpeningParticle(className_, first); }
    virtual std::string closingParticle() const { return "A_BlockFadeInterior"; }

    /// Leaves the parent; the window is deleted once the walk under way has ended.
    void removeFromParent();
    /// ERROR "Unrecognized triggerName: " + name at className + "::trigger()".
    void unrecognizedTrigger(const std::string& name) const;
    /// ERROR name + " already triggered (console active)" or "(console exists)".
    void alreadyTriggered(const std::string& name, bool exists) const;

private:
    void finishClosing();
    void restoreDomains();

    std::string className_;
    int domain_;
    int helpTopic_;
    bool opened_ = false;
    int domainTicket_ = 0;  ///< the saved domains' ticket while the window holds them
    int32_t shownAt_ = 0;
    int32_t closingStart_ = 0;
};
