/*
 * Passes the windows' help and commands requests on to global functions through one static object.
 */
#include "game/game_window_services.h"

#include "game/commands_window.h"
#include "game/help_window.h"
#include "interface/window_services.h"

namespace {

class GameWindowServices : public WindowServices {
public:
    // Without the leading ::, the name would find this method and recurse.
    void showHelp(int topic) override { ::showHelp(topic); }
    void openCommands(int group) override { ::openCommands(group); }
};

GameWindowServices gameServicesInstance;

}  // namespace

void installGameWindowServices() {
    setGameWindowServices(&gameServicesInstance);
}

void removeGameWindowServices() {
    setGameWindowServices(nullptr);
}
