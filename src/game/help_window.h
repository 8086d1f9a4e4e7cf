#pragma once
// The first-use help: bands darkening the screen but for one target rectangle (a window or a
// part of the head-up display), an outline around the target and a text panel beside or inside
// it. Every console of it is a child of the mission console; the panel lists the others and
// removes them all when it closes.

#include <vector>

#include "interface/widgets.h"
#include "interface/window_services.h"

/// Where a topic's consoles go, worked out from its target rectangle alone.
struct HelpLayout {
    Rect target;                ///< held two columns and one row off the screen's edges: the panel's guide
    std::vector<Rect> bands;    ///< above, below, left, right of the whole target; the empty ones left out
    std::vector<Rect> outline;  ///< above, below, left, right of the whole target, each on the screen only
    Rect panel;
    int leftMargin = 0, rightMargin = 0;
    Pos2D closeButton;
    bool inside = false;  ///< the panel stands inside the target (topics 0 and 1)
};

/// The rectangle a topic explains, from its console's place on the screen now.
Rect helpTargetRect(int topic);
/// The layout of a topic over a target; the panel's height is the text's line count at the
/// printing width + 2.
HelpLayout helpLayout(int topic, const Rect& target, const std::string& text);
/// Opens a topic's help (an unknown topic logs and opens nothing) and marks it shown.
void showHelp(int topic);

class CHelp : public Console {
public:
    /// In `layer`, as every console of the help.
    CHelp(XConsole* parent, const Rect& panel, int layer);
    ~CHelp() override;
    /// Opens the panel with its companions (bands, outline sides, "X", in creation order).
    void open(std::vector<Console*> companions, int leftMargin, int rightMargin, bool inside,
              const std::string& text);
    void update() override;
    void close() override;
    /// Closes and goes at once, giving back the input domains (the battle under it has ended).
    void closeNow();
    bool input(const Command& command) override;
    const std::vector<Console*>& getCompanions() const { return companions_; }
    /// Removes the companions and the panel from their parent (deleted after the walk).
    void removeAll();

private:
    /// The input domains given back; the panel and its companions leave the tree.
    void finishClosing();

    bool inside_ = false;
    int domainTicket_ = 0;  ///< the saved domains' ticket while the panel holds them
    std::vector<Console*> companions_;
    WindowGlobal<Console> global_;
};

/// One darkening band: its back opacity rises from 0 to 0.9 over 500 ms of game time. It stands
/// in the panel's layer, in front of every other console, so each is darkened whatever layer it
/// is drawn in.
class CHelpBkg : public Console {
public:
    CHelpBkg(XConsole* parent, const Rect& rect, int layer);
    void update() override;

private:
    int32_t createdAt_;
};

/// One side of the outline around the target.
class CHelpOutline : public Console {
public:
    CHelpOutline(XConsole* parent, const Rect& rect, int layer);
    void show() override;
};

/// The "X" under the help panel.
class CHelpCloseButton : public CTextButton {
public:
    CHelpCloseButton(XConsole* parent, const Pos2D& pos, int layer);
    void show() override;
    bool input(const Command& command) override;
    bool hoverBegin() override;
    void hoverEnd() override;
};
