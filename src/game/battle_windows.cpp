/*
 * Opens the abilities and priming windows beside a unit and holds the opening and closing steps
 * they share. installBattleWindows hooks the openers into the map view; when one runs, it checks
 * that the unit and the map view exist, works out a place and hands the new window its data. An
 * open window holds an input domain ticket and the typed characters, and gives both back through
 * giveBack, whichever way it ends.
 */
#include "game/battle_windows.h"

#include <utility>

#include "abilities/manual_controller.h"
#include "engine/command.h"
#include "game/battle_window_rules.h"
#include "game/map_view.h"
#include "game/scanner_window.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/units/entity.h"

namespace {

/// mapLabelType: every kind of map label.
constexpr int kUnitWindowLabels = 5;
constexpr int kAbilitiesWidth = 42;
constexpr int kPrimeWidth = 42, kPrimeHeight = 5;

/// Right of the unit on the screen, or left of it near the map view's right edge.
Rect besideUnit(const Entity& unit, int width, int height) {
    // Callers check mapView first; it is dereferenced here without a test.
    const CMap& map = *mapView;
    return windowBesideUnit(unit.getOrigin(), map.viewOffset, width, height,
                            [&map](const Pos2D& cell) { return map.toScreen(cell).x; });
}

/// The unit the map view acts for: the acting unit of the side whose turn it is.
Handle<Entity> actingUnitHandle() {
    if (!battleScape) return Handle<Entity>();
    Faction* side = battleScape->getCurrentFaction().get();
    return side ? side->getActor() : Handle<Entity>();
}

}  // namespace

CUnitWindow::CUnitWindow(XConsole* parent, const Rect& rect, const std::string& className, int domain)
    : CWindow(parent, rect, 0, -1, className, domain) {
    setHidden(false);
}

// Calls giveBack rather than release: in a base destructor the virtual releaseGlobal would no
// longer reach the derived class.
CUnitWindow::~CUnitWindow() {
    // The derived window has cleared its global already.
    giveBack();
}

void CUnitWindow::openWith(const std::string& particle) {
    state_ = CONSOLE_OPENING;
    // A ticket already held is kept, so a second opening can't overwrite it and lose the domains
    // saved first.
    if (domainTicket_ == 0) domainTicket_ = enterInputDomain(getDomain());
    if (commandMgr) commandMgr->setAsciiReceiver(this);
    XTreeHold hold;
    spawnNamedParticle(particle);
    setForeAlpha(1.0f);
    setBackAlpha(1.0f);
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(kUnitWindowLabels);
}

void CUnitWindow::release() {
    releaseGlobal();
    giveBack();
}

void CUnitWindow::giveBack() {
    // Another window may have taken the typed characters since; they are cleared only if still
    // this window's. The exchange zeroes the ticket, so a release followed by the destructor hands
    // it back once.
    if (commandMgr && commandMgr->getAsciiReceiver() == this) commandMgr->setAsciiReceiver(nullptr);
    leaveInputDomain(std::exchange(domainTicket_, 0));
}

void CUnitWindow::closingEnded() {
    // Released before leaving the parent, so no member is touched after the removal.
    release();
    removeFromParent();
}

// The windows open on the map view's parent, the mission console, in its screen cells.

void showAbilities(Handle<Entity> user, Handle<Item> item, const ManualUse& use) {
    const Entity* unit = user.get();
    if (!unit || !mapView || !mapView->getParent()) return;
    std::vector<AbilityOffer> weighed;
    // Same order as the candidates, so the indexes the filter returns also fit use.candidates().
    for (const ManualUse::Candidate& c : use.candidates()) weighed.push_back({c.data, c.validity});
    std::vector<CAbilities::Offer> offers;
    for (size_t i : filterAbilityOffers(weighed)) {
        const ManualUse::Candidate& c = use.candidates()[i];
        offers.push_back({c.data, c.instance, c.validity});
    }
    // Empty only when there were no candidates, as the filter leaves at least one of them.
    if (offers.empty()) return;
    // Two rows for each offer and one more: 3 offers take 7 rows, the most, 26, take 53, within
    // the screen's 60.
    const int height = 2 * static_cast<int>(offers.size()) + 1;
    auto* window = new CAbilities(mapView->getParent(), besideUnit(*unit, kAbilitiesWidth, height));
    window->open(user, item, std::move(offers));
}

void showPrime(Handle<Entity> user, Handle<Item> grenade) {
    const Entity* unit = user.get();
    if (!unit || !grenade.get() || !mapView || !mapView->getParent()) return;
    auto* window = new CPrime(mapView->getParent(), besideUnit(*unit, kPrimeWidth, kPrimeHeight));
    window->open(user, grenade);
}

void installBattleWindows(CMap& map) {
    // The acting unit and the targeting item are looked up when the opener runs, not when it is
    // installed.
    map.abilitiesOpener = [](ManualUse& use) {
        showAbilities(actingUnitHandle(), mapView ? mapView->targetingItem : Handle<Item>(), use);
    };
    map.primeOpener = showPrime;
    battleHooks.openScanner = [](const Pos3D& pos, const SpecialAbilityEffect& effect, Handle<Entity> actor,
                                 const Rect&) { showScanner(pos, &effect, actor); };
}
