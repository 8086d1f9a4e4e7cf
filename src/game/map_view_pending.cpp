/*
 * Puts up a bare map console and HUD console that can be shown, closed and restarted with a new
 * game. A PendingMapView registers the map service when built and withdraws it when destroyed, so
 * a request to show map and HUD reaches both consoles in between. Input is taken only while the
 * map is shown.
 */
#include "game/map_view_pending.h"

#include "engine/command.h"
#include "game/gm.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/inventory.h"
#include "interface/window_services.h"
#include "world/battlescape.h"
#include "world/faction.h"
#include "world/settings.h"

namespace {

class PendingMapService : public MapViewService {
public:
    void showMapAndHud() override {
        if (mapConsole) mapConsole->show();
        if (hudConsole) hudConsole->show();
    }
};

PendingMapService mapService;

}  // namespace

PendingMapView::PendingMapView(XConsole* parent) : Console(parent, 60, 60, 0, 0, 1, true, -1) {
    setMapViewService(&mapService);
}

PendingMapView::~PendingMapView() {
    setMapViewService(nullptr);
}

void PendingMapView::show() {
    setHidden(false);
    commandMgr->setDomainActive(CMD_DOMAIN_DEBUG, true);
    commandMgr->setDomainActive(CMD_DOMAIN_BS, true);
    if (debugMode) commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, true);
}

void PendingMapView::close() {
    setHidden(true);
    // Cheat and targeting go off whatever show() switched on, so a change of debugMode in between
    // leaves no domain live.
    for (int domain : {CMD_DOMAIN_DEBUG, CMD_DOMAIN_CHEAT, CMD_DOMAIN_BS, CMD_DOMAIN_BS_TARGETING})
        commandMgr->setDomainActive(domain, false);
}

bool PendingMapView::input(const Command& command) {
    if (isHidden()) return false;
    if (command.id != CMD_INVENTORY) return false;
    Faction* side = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    if (side) openInventory(side->getActor());
    return true;
}

// A request of -1 passes true to startGame(), -2 passes false. Without a gm the map just stays
// hidden.
void PendingMapView::closeWithRequest(int request) {
    close();
    if (hudConsole) hudConsole->setHidden(true);
    if (!gm) return;
    gm->endGame();
    if (!gm->startGame(request == -1)) {
        programExit(1);
        return;
    }
    show();
    if (hudConsole) hudConsole->show();
}

PendingHud::PendingHud(XConsole* parent) : Console(parent, 20, 60, 120, 0, 1, true, -1) {}
