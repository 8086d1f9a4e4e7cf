#pragma once
// The commands window: one group of the key-binding help, keys right-aligned left of a divider
// and actions left-aligned right of it, centred over the window it explains.

#include "interface/window.h"
#include "interface/window_services.h"

class CCloseButton;

class CCommands : public CWindow {
public:
    CCommands(XConsole* parent, int group, const Rect& rect);

protected:
    bool windowCommand(const Command& command) override;
    bool openingEnded() override;
    void closingEnded() override;

private:
    void drawContent();

    int group_;
    CCloseButton* closeButton_ = nullptr;
    WindowGlobal<Console> global_;
};

/// Where the commands window of a group stands: centred over the window it explains, (0, 0) for
/// group 0; width 2 x max(keys, actions) + 10, height rows + 2.
Rect commandsWindowRect(int group);
/// Creates the commands window of a group and opens it.
void openCommands(int group);
