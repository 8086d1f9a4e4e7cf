/*
 * Lays a window over the map view and shows what an ability's effect detects in each map column as
 * particles. showScanner creates the window and open has the view fill its grid; once the window
 * has opened, openingEnded starts the view's own opening, and the view's update spawns the blips
 * when that has run out. scan must come before spawnBlips, which reads the grid and effect it
 * stored. Closing hides the view first and takes the window out of its parent at the end.
 */
#include "game/scanner_window.h"

#include "abilities/special_ability.h"
#include "effects/particle2d.h"
#include "engine/command.h"
#include "game/battle_window_rules.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "interface/layout.h"
#include "toolkit/log.h"
#include "world/battlescape.h"

CScanner* scannerConsole = nullptr;

CScannerView::CScannerView(XConsole* window, int width, int height, int x, int y, const Pos3D& centre)
    : Console(window, width, height, x, y, 1, false), scanCentre_(centre) {}

void CScannerView::scan(const SpecialAbilityEffect* effect, Handle<Entity> user) {
    scanEffect_ = effect;
    const int side = width_;
    // Made anew before the early return, so a missing effect or a failed scan leaves no values of
    // an earlier one.
    scanGrid_.create(side, side, 0);
    if (!effect || !scanColumns(*effect, scanCentre_, user, side, scanGrid_)) return;
    // The view sits in the window and the window in the map, so the map is the view's grandparent.
    const XConsole* map = getParent() ? getParent()->getParent() : nullptr;
    const Pos2D at = getParent() ? getParent()->getPos() : Pos2D(0, 0);
    // The scan centre lies at side / 2: with a side of 5 and a centre x of 20, i from 0 to 4
    // covers columns 18 to 22.
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < height_; ++j) {
            // Columns off the map keep neither a picture nor a value.
            if (!cellMap.inBounds(scanCentre_.x - side / 2 + i, scanCentre_.y - height_ / 2 + j, 0)) continue;
            // The extra 1 skips the window's frame: with the window at (10, 5), view cell (0, 0)
            // copies map cell (11, 6).
            if (map) setCell(i, j, map->getCell(at.x + 1 + i, at.y + 1 + j));
        }
}

void CScannerView::spawnBlips() {
    if (!scanEffect_) return;
    const SpecialAbilityEffect& e = *scanEffect_;
    for (int i = 0; i < scanGrid_.getSizeX(); ++i)
        for (int j = 0; j < scanGrid_.getSizeY(); ++j) {
            const int v = scanGrid_.at(i, j);
            const Particle2D::ParticleData* particle = nullptr;
            if (v == -1) {
                // A negative index means no blip; it must be ruled out before the cast to size_t,
                // which would turn it into a huge index.
                particle = e.particle2D;
            } else if (const int k = blipIndex(v, e.interval, static_cast<int>(e.blip.size())); k >= 0) {
                particle = e.blip[static_cast<size_t>(k)];
            }
            if (particle) spawnParticleAt(particle, Pos2D(i, j));
        }
}

void CScannerView::update() {
    if (hidden_) return;
    XTreeHold hold;
    if (state_ == CONSOLE_OPENING) {
        // A false result is taken as the end of the opening particles. The change of state then
        // makes sure the blips are spawned only once.
        if (!particles().update()) {
            spawnBlips();
            spawnNamedParticle("A_CScanner_Content_Bkg");
            state_ = CONSOLE_SHOWN;
        }
    } else if (state_ == CONSOLE_SHOWN) {
        particles().update();
    }
    updateChildren();
}

// There is no fade here: the particles go at once, and the hidden flag makes update return on its
// first line from then on.
void CScannerView::close() {
    state_ = CONSOLE_CLOSING;
    particles().killAll();
    hidden_ = true;
}

CScanner::CScanner(XConsole* mapView, const Rect& rect, const Pos3D& centre,
                   const SpecialAbilityEffect* effect)
    : CWindow(mapView, rect, 1, -1, "A_CScanner", CMD_DOMAIN_SCANNER), scanEffect_(effect) {
    setHidden(false);
    scannerConsole = this;
    scanView_ = new CScannerView(this, rect.w - 2, rect.h - 2, 1, 1, centre);
    closeButton_ = new CCloseButton(this, closeButtonColor);
    const Pos2D mapSize = mapView ? Pos2D(mapView->getWidth(), mapView->getHeight()) : Pos2D(0, 0);
    // The button is created first because its default position is an input to the placing.
    closeButton_->setPos(scannerCloseButtonPlace(rect, closeButton_->getPos(), isWide(), mapSize));
}

CScanner::~CScanner() {
    // A newer scanner may have taken over the global, which must then stay as it is.
    if (scannerConsole == this) scannerConsole = nullptr;
}

void CScanner::open(Handle<Entity> user) {
    show();
    scanView_->scan(scanEffect_, user);
}

bool CScanner::openingEnded() {
    XTreeHold hold;
    if (scanView_) {
        scanView_->spawnNamedParticle("A_CScanner_Content");
        scanView_->setState(CONSOLE_OPENING);
    }
    if (closeButton_) closeButton_->setHidden(false);
    return false;
}

bool CScanner::windowCommand(const Command& command) {
    if (command.id != CMD_SCAN_CLOSE) return false;
    close();
    return true;
}

void CScanner::closingStarted() {
    if (scanView_) scanView_->close();
}

void CScanner::closingEnded() {
    if (scannerConsole == this) scannerConsole = nullptr;
    removeFromParent();
}

void showScanner(const Pos3D& centre, const SpecialAbilityEffect* effect, Handle<Entity> user) {
    // Both pointers are dereferenced below to work out the frame, so this test has to come first.
    if (!effect || !mapView) {
        logError("No map view or no effect for the scanner", "showScanner()");
        return;
    }
    auto* window =
        new CScanner(mapView, scannerFrame(centre, effect->range.max, mapView->viewOffset), centre, effect);
    window->open(user);
}
