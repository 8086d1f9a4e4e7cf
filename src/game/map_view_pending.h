#pragma once
// Stand-ins for the map view and the head-up display until they exist: plain consoles of their
// size and font. Shown, the map switches on the input domains the real map view keeps live
// while it takes orders; asked to close for a new game, it ends the game and starts a new one
// at once (no closing animation).

#include "interface/console.h"

class PendingMapView : public Console {
public:
    explicit PendingMapView(XConsole* parent);
    ~PendingMapView() override;
    /// Shown: domains 2 and 4 live, and 3 in debug mode.
    void show() override;
    void close() override;
    /// "inventory": the inventory window opens for the acting unit.
    bool input(const Command& command) override;
    /// -1 a new game, -2 a loaded one; a start that fails ends the program with code 1.
    void closeWithRequest(int request);
};

class PendingHud : public Console {
public:
    explicit PendingHud(XConsole* parent);
    void show() override { setHidden(false); }
};
