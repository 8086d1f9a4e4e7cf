/*
 * Keeps the pointers through which windows reach help, the commands list and the map view, and
 * decides when first-use help is due. The getters fall back to do-nothing objects, so callers can
 * use the returned reference without a null check.
 */
#include "interface/window_services.h"

#include "interface/message_data.h"
#include "toolkit/game_time.h"

bool noHelp = false;
std::vector<int> helpHistory(kHelpTopicCount, 0);
Console* helpConsole = nullptr;
Console* commandsConsole = nullptr;

namespace {

// Until the game installs its help panels and commands window, the windows open nothing.
class NoWindowServices : public WindowServices {
public:
    void showHelp(int) override {}
    void openCommands(int) override {}
};

NoWindowServices noWindowServices;
WindowServices* gameServices = nullptr;
WindowServices* installedServices = nullptr;
MapViewService noMapView;
MapViewService* installedMapView = nullptr;

constexpr uint32_t kFirstUseHelpDelay = 250;

}  // namespace

WindowServices& windowServices() {
    // Services set through setWindowServices win over the game's own, whichever was set first.
    if (installedServices) return *installedServices;
    return gameServices ? *gameServices : noWindowServices;
}

void setGameWindowServices(WindowServices* services) {
    gameServices = services;
}

void setWindowServices(WindowServices* services) {
    installedServices = services;
}

MapViewService& mapViewService() {
    return installedMapView ? *installedMapView : noMapView;
}

void setMapViewService(MapViewService* service) {
    installedMapView = service;
}

bool isFirstUseHelpDue(int topic, int32_t shownAt) {
    if (helpConsole || noHelp) return false;
    // Unsigned subtraction keeps the elapsed time right even when the clock wraps. Shown at 1000,
    // a window gets no help at 1249 but may at 1250.
    if (static_cast<uint32_t>(gameTime) - static_cast<uint32_t>(shownAt) < kFirstUseHelpDelay) return false;
    // The range test comes first, so a topic of -1 never indexes the history.
    if (topic < 0 || topic >= static_cast<int>(helpHistory.size()) ||
        helpHistory[static_cast<size_t>(topic)] != 0)
        return false;
    // A help dataset that lacks the topic shows nothing; it was refused at load already.
    if (topic >= static_cast<int>(helpTexts.size()) || !helpTexts[static_cast<size_t>(topic)]) return false;
    return helpTexts[static_cast<size_t>(topic)]->autoShow;
}
