#include "game/map_view.h"

#include <algorithm>
#include <cmath>

#include "abilities/manual_controller.h"
#include "battlescape/battle.h"
#include "data/positions.h"
#include "effects/ambient_sound.h"
#include "effects/particle2d.h"
#include "effects/particle2d_data.h"
#include "effects/particle2d_engine.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/mouse.h"
#include "game/gm.h"
#include "game/labels.h"
#include "game/mission_console.h"
#include "game/sideview.h"
#include "interface/command_ids.h"
#include "interface/inventory.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/window.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/movement/movement_range.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

CMap* mapView = nullptr;
Matrix2D<int> glyphLevelGrid;
Matrix2D<int> backLevelGrid;
Particle2D::Engine* mapParticleEngine = nullptr;

namespace {

constexpr int kMapCells = 60;
/// After the closing animation: the next update carries out the request.
constexpr int kMapClosed = 5;

Faction* currentFaction() {
    return battleScape ? battleScape->getCurrentFaction().get() : nullptr;
}

/// Set by the first showing of the map view in this run; a scenario's font replaces the
/// player's choice only before it.
bool mapViewShownInRun = false;

}  // namespace

CMap::CMap(XConsole* parent) : Console(parent, kMapCells, kMapCells, 0, 0, 1, true, -1) {
    inventoryOpener = openInventory;
    mapView = this;
    setMapViewService(this);
}

CMap::~CMap() {
    releaseInterface();
    setMapViewService(nullptr);
    if (mapView == this) mapView = nullptr;
}

void CMap::installHooks() {
    BattleHooks& h = battleHooks;
    h.getFocusFaction = [] { return mapView ? mapView->getFocusFaction() : nullptr; };
    h.setFocusFaction = [](Faction* f) {
        if (mapView) mapView->setFocusFaction(f);
    };
    h.isEntityVisible = [](const Entity& e) { return !mapView || mapView->isEntityVisible(e); };
    KILN::setHiddenStepCheck([] { return mapView && mapView->isStepHidden(); });
    h.isPosVisible = [](const Pos3D& p) { return !mapView || mapView->isPosVisible(p); };
    h.setZView = [](int z) {
        if (mapView) mapView->setZView(z);
    };
    h.closeWithRequest = [](int request) {
        if (mapView) mapView->closeWithRequest(request);
    };
    h.isShowingBlast = [] { return mapView && mapView->isShowingExplosions(); };
    h.noteExplosion = [](const Pos3D& p) {
        if (mapView) mapView->noteExplosion(p);
    };
    h.resetPathPreview = [] {
        if (mapView) mapView->resetPathTarget();
    };
    h.flickerNoise = [](const Pos2D& column) { return mapView ? mapView->flicker[0].sample(column) : 0.0f; };
    h.spawnMapParticle2DFrom = [](const Particle2D::ParticleData& particle, const Pos2D& column) {
        if (!mapParticleEngine || !mapView) return;
        // The engine's offset places its cells; the particle starts in the column's middle.
        const Pos2D& sub = Particle2D::cellCentreSubPos;
        mapParticleEngine->getParticle()->initialize(mapParticleEngine, &particle, column, sub, nullptr,
                                                     nullptr, 9);
    };
    h.spawnMapParticle2D = [](const std::string& name, const Pos2D& column, const XColor&) {
        const Particle2D::ParticleData* particle = nullptr;
        if (!getParticle2D(name, particle) || !particle) return false;
        if (!mapParticleEngine || !mapView) return false;
        mapParticleEngine->getParticle()->initialize(mapParticleEngine, particle, column,
                                                     Particle2D::cellCentreSubPos, nullptr, nullptr, 9);
        return true;
    };
    h.mapViewCorner = [] {
        if (!mapView) return Pos2D(0, 0);
        const Rect frame = mapView->getRect();
        return Pos2D(frame.x, frame.y);
    };
    h.mapViewOpenedBefore = [] { return mapViewShownInRun; };
    h.killMapParticleGroup = [](const std::string& group) {
        if (mapParticleEngine) mapParticleEngine->killGroup(group);
    };
    h.showMapLabels = [](int kind, bool timed, const std::vector<Handle<Entity>>& units) {
        if (mapView) mapView->showMapLabels(kind, timed, units);
    };
    h.hideMapLabels = [](int kind) {
        if (mapView) mapView->hideMapLabels(kind);
    };
}

bool CMap::isStepHidden() const {
    if (isHidden() || state_ != CONSOLE_SHOWN || showExplosion || !battleScape) return false;
    const BattleScape& b = *battleScape;
    for (const int32_t start :
         {b.teleportBannerTime, b.tankBannerTime, b.linkBannerTime, b.breachBannerTime, b.clanBannerTime,
          b.distressBannerTime, b.retreatBannerTime, b.messageBannerTime})
        if (static_cast<int64_t>(gameTime) < static_cast<int64_t>(start) + kEventBannerMs) return false;
    return b.isStepHidden();
}

bool CMap::isPosVisible(const Pos3D& p) const {
    return !focusFaction || focusFaction->wasSeenAtPos(p);
}

bool CMap::isEntityVisible(const Entity& e) const {
    return !focusFaction || focusFaction->isSpottedFlagged(e.getHandle());
}

void CMap::zViewUp() {
    if (zView < cellMap.getSizeZ() - 1) ++zView;
}

void CMap::zViewDown() {
    if (zView > 0) --zView;
}

void CMap::setInputMode(int mode) {
    // Labels shown by a held key go with the orders: the key's release, bound among the orders,
    // no longer reaches the view. Timed labels keep their own end.
    if (mode != CMD_DOMAIN_BS)
        for (int kind = 0; kind < kMapLabelKinds; ++kind)
            if (labelShown[kind] && labelsExpireAt[kind] == 0) hideMapLabels(kind);
    inputMode = mode;
    commandMgr->setDomainActive(CMD_DOMAIN_BS, false);
    commandMgr->setDomainActive(CMD_DOMAIN_BS_TARGETING, false);
    commandMgr->setDomainActive(mode, true);
}

void CMap::showMapAndHud() {
    show();
    if (hudConsole) hudConsole->show();
}

void CMap::show() {
    mapViewShownInRun = true;
    state_ = CONSOLE_OPENING;
    setHidden(false);
    commandMgr->setDomainActive(CMD_DOMAIN_DEBUG, true);
    commandMgr->setDomainActive(CMD_DOMAIN_BS, true);
    if (debugMode) commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, true);
    shownAt = 0;
    // A loaded game views its acting unit as soon as its side may give orders.
    viewedTurn_ = {-1, nullptr};
    initInterface();
    if (sideview_) sideview_->computePositions();
}

void CMap::close() {
    state_ = CONSOLE_CLOSING;
    commandMgr->setDomainActive(CMD_DOMAIN_DEBUG, false);
    commandMgr->setDomainActive(CMD_DOMAIN_CHEAT, false);
    commandMgr->setDomainActive(CMD_DOMAIN_BS, false);
    // Aiming ends with the view: a targeting domain left live would outlast the battle.
    commandMgr->setDomainActive(CMD_DOMAIN_BS_TARGETING, false);
    spawnNamedParticle("A_Static");
}

void CMap::closeWithRequest(int request) {
    pendingRequest = request;
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
    // A window of the battle left open would keep the input domains it saved: a hidden view
    // passes its scanner no key and no step, and the results page would take none of its own.
    // The windows go first, so that the view's own domains go off after their restores.
    closeBattleWindows();
    if (isHidden()) {
        // The mission brief is up and the view hidden: it has no closing to show, and its next
        // update carries the request out.
        state_ = kMapClosed;
        return;
    }
    close();
    if (hudConsole) hudConsole->close();
}

void CMap::closeBattleWindows() {
    XTreeHold hold;
    closeChildWindowsNow(*this);
    if (missionConsole) missionConsole->closeWindowsNow();
    // A window opened in a step (a first-use help panel) has its domain queued until the next
    // input event: it must not go live under the page that follows.
    if (commandMgr) commandMgr->clearPendingDomains();
}

void CMap::initInterface() {
    logInfo("Initializing map UI", "CMap::initInterface()");
    releaseInterface();
    sideview_ = new CSideview(this);
    sideviewConsole = sideview_;
    const int width = cellMap.getSizeX(), height = cellMap.getSizeY();
    viewOffset = Pos2D(centerOffset(width, kMapCells), centerOffset(height, kMapCells));
    glyphLevelGrid.create(width, height, -1);
    backLevelGrid.create(width, height, -1);
    dijkstraEntityMovementData::reset();
    roofView = false;
    pathPreviewMode = 0;
    pathTarget.x = -1;
    sideViewShown = sideViewFollowsExplosions = true;
    explosionViewPos.x = -1;
    focusFaction = nullptr;
    if (!noAI && battleScape)
        for (Handle<Faction> h : battleScape->getFactions())
            if (Faction* f = h.get(); f && !f->isAIControlled()) {
                focusFaction = f;
                break;
            }
    // The set-up goes through the input mode so that a preview and its waypoints left from the
    // last battle are cleared with it.
    setLofPreview(false);
    setPofPreview(false);
    clearFirePreview(true);
    previewApex = 0;
    ++mapInterfaceSetups;
    hideMapLabels(5);
    std::fill(std::begin(labelShown), std::end(labelShown), false);
    std::fill(std::begin(labelsExpireAt), std::end(labelsExpireAt), 0);
    followerHighlightAt = 0;
    abilityUse.reset();
    abilityCursor.x = -1;
    abilityArea.clear();
    abilitySecondStep = false;
    setInputMode(CMD_DOMAIN_BS);
    showExplosion = showLight = showAmbience = false;
    pendingRequest = -1;
    zView = 0;
    for (AnimatedNoise& n : flicker) n.init(2, 0.01f, 30);
    ownParticles_ = std::make_unique<Particle2D::Engine>(*this, Pos2D(width - 1, height - 1), viewOffset);
    mapParticleEngine = ownParticles_.get();
    // A battle set up on a fresh view (a loaded one) shows what its rounds have marked so far.
    if (const Battle* battle = dynamic_cast<const Battle*>(battleScape)) battle->drawZoneMarks();
    if (Faction* f = currentFaction(); f && !f->isAIControlled())
        if (Handle<Entity> actor = f->getActor(); actor.get()) ambientSoundSystem.setFocusEntity(actor);
}

void CMap::releaseInterface() {
    // An ability being aimed belongs to this battle: it must not be carried into the next.
    abilityUse.reset();
    if (!sideview_ && !ownParticles_) return;
    logInfo("Deinitializing map UI", "CMap::releaseInterface()");
    if (sideview_) {
        removeChild(sideview_);
        if (sideviewConsole == sideview_) sideviewConsole = nullptr;
        sideview_ = nullptr;
    }
    mapParticleEngine = nullptr;
    ownParticles_.reset();
    focusFaction = nullptr;
}

bool CMap::getMouseCell(Pos2D& out) const {
    if (!mouse) return false;
    const Pos2D local = toLocal(mouse->getCell());
    const Pos2D cell(local.x - viewOffset.x, local.y - viewOffset.y);
    if (cell.x < 0 || cell.y < 0 || cell.x >= cellMap.getSizeX() || cell.y >= cellMap.getSizeY())
        return false;
    out = cell;
    return true;
}

void CMap::setLofPreview(bool on) {
    if (on && pofPreview) setPofPreview(false);
    if (lofPreview == on) return;
    lofPreview = on;
    if (!on) clearFirePreview(true);
}

void CMap::setPofPreview(bool on) {
    if (on && lofPreview) setLofPreview(false);
    if (pofPreview == on) return;
    pofPreview = on;
    if (!on) clearFirePreview(true);
}

void CMap::clearFirePreview(bool withWaypoints) {
    previewQuestion.reset();
    previewTarget.x = -1;
    previewOverOpenAir = false;
    previewCells.clear();
    previewCellFlags.clear();
    previewCellHeights.clear();
    if (withWaypoints) {
        waypoints.clear();
        waypointAims.clear();
    }
}

void CMap::noteExplosion(const Pos3D& p) {
    if (sideViewFollowsExplosions) explosionViewPos = p;
}

void CMap::viewActiveActor() {
    Faction* f = currentFaction();
    Entity* actor = f ? f->getActor().get() : nullptr;
    if (!actor) return;
    // A unit on the top level reaches above the map: the view stays on the map's levels.
    zView = std::clamp(actor->getTopLevel(), 0, std::max(cellMap.getSizeZ() - 1, 0));
    setLofPreview(false);
    setPofPreview(false);
    resetPathTarget();
    if (!f->isAIControlled()) ambientSoundSystem.setFocusEntity(actor->getHandle());
}

void CMap::update() {
    if (isHidden()) {
        // A new game or a load asked for from the mission brief.
        if (state_ == kMapClosed) carryOutRequest();
        return;
    }
    switch (state_) {
        case CONSOLE_OPENING:
        case CONSOLE_OPENING_2:
            state_ = CONSOLE_SHOWN;
            shownAt = gameTime;
            runShown();
            break;
        case CONSOLE_SHOWN:
            runShown();
            break;
        case CONSOLE_CLOSING:
            if (!particles().update()) {
                state_ = kMapClosed;
                clear();
            }
            break;
        case kMapClosed:
            carryOutRequest();
            break;
        default:
            break;
    }
    if (!isHidden()) updateChildren();
}

void CMap::viewTurnStart() {
    // Once a side at the keys may give orders: the other sides' last actions, the turn start's
    // labels and the flights still in the air have all moved the view by then.
    if (!battleScape || battleScape->isInputBlocked()) return;
    Faction* f = currentFaction();
    if (!f) return;
    const std::pair<int, const Faction*> turn(battleScape->getRound(), f);
    if (turn == viewedTurn_) return;
    const bool firstView = viewedTurn_.second == nullptr;
    viewedTurn_ = turn;
    const int top = std::max(cellMap.getSizeZ() - 1, 0);
    // Only the level: what the player set up meanwhile (an aim, a preview) stays.
    if (const Entity* actor = f->getActor().get()) {
        zView = std::clamp(actor->getTopLevel(), 0, top);
    } else if (firstView) {
        // A view set up afresh (a load) where nobody of the side can act looks where its units
        // are, standing or lying, as the view was left when they went down.
        for (const Handle<Entity> h : f->getMembers()) {
            const Entity* unit = h.get();
            if (!unit) continue;
            const Item* body = unit->getBodyItems().empty() ? nullptr : unit->getBodyItems().front().get();
            if (body && cellMap.inBounds(body->getPos())) {
                zView = std::clamp(body->getPos().z, 0, top);
                break;
            }
            if (unit->getBodyItems().empty() && cellMap.inBounds(unit->getOrigin())) {
                zView = std::clamp(unit->getTopLevel(), 0, top);
                break;
            }
        }
    }
}

void CMap::runShown() {
    if (!briefConsole || briefConsole->isHidden()) {
        for (int topic : {HELP_SCREEN, HELP_MAP})
            if (!helpConsole && isFirstUseHelpDue(topic, shownAt)) {
                windowServices().showHelp(topic);
                break;
            }
    }
    // The battle's timed labels go at their own end; a held key's stay until its release.
    for (int kind = 0; kind < kMapLabelKinds; ++kind)
        if (labelsExpireAt[kind] != 0 && gameTime >= labelsExpireAt[kind]) hideMapLabels(kind);
    // A step in which the battle acts (a walk, a shot, a door, another side's turn) may change
    // what a line of fire meets, what a blast reaches and what an ability finds: those previews
    // ask again after it. The walk's, a path search, asks once the battle is still again.
    const bool acting = battleScape && battleScape->getStateCount() > 0;
    if (auto* battle = dynamic_cast<Battle*>(battleScape)) battle->update();
    if (acting) {
        previewQuestion.reset();
        explosionPreview = ExplosionSpread();
        abilityAskAgain = true;
    } else if (battleWasActing) {
        resetPathTarget();
    }
    battleWasActing = acting;
    viewTurnStart();
    for (AnimatedNoise& n : flicker) n.advance();
    if (mapParticleEngine) mapParticleEngine->update();
    updateFirePreviews();
    updateExplosionPreview();
    updateAbilityPreview();
}

void CMap::carryOutRequest() {
    releaseInterface();
    const int request = pendingRequest;
    pendingRequest = -1;
    if (request < 0) {
        state_ = CONSOLE_IDLE;
        bool running = false;
        if (gm && request == -2) {
            running = gm->loadGame();
        } else if (gm) {
            gm->endGame();
            running = gm->startGame(true);
        }
        if (!running) {
            setHidden(true);
            programExit(1);
            return;
        }
        // Asked for from the mission brief, the new game opens on the brief as well.
        if (briefConsole && !briefConsole->isHidden()) return;
        show();
        if (hudConsole) hudConsole->show();
        return;
    }
    state_ = CONSOLE_IDLE;
    setHidden(true);
    if (resultsConsole) {
        resultsConsole->setVictory(request != 0);
        resultsConsole->setHidden(false);
    }
}
