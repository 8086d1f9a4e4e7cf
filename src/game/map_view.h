#pragma once
// The tactical map view: one level of the battle map centred in a 60 x 60 console, the player's
// view of the battle (focus faction, viewed level, previews, input mode) and, while shown, the
// driver of the battle, which advances only in this view's update.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/labels.h"
#include "interface/console.h"
#include "interface/window_services.h"
#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/noise.h"
#include "toolkit/points.h"
#include "world/combat/explosion.h"
#include "world/terrain/prop.h"

class Entity;
class Faction;
class Item;
class ManualUse;
class CSideview;
struct ExplosionData;
namespace Particle2D {
class Engine;
}

/// The level that gave each map column its glyph and its background in the last render.
extern Matrix2D<int> glyphLevelGrid;
extern Matrix2D<int> backLevelGrid;
/// The map view's own 2-D particles, in map cells; null while the view has no interface.
extern Particle2D::Engine* mapParticleEngine;

/// Green and red by map level, 0 to 5.
extern const XColor levelRampGreen[6];
extern const XColor levelRampRed[6];
/// Grey of a colour at half its luminance.
XColor toGrey(const XColor& c);
/// Rescales the fore colour of a console cell by the light of its map cell and whether the focus
/// faction sees it now, in a fovDisplayMode (0 Normal, 1 Unlit, 2 Grayscale, 3 Unlit Grayscale).
void shadeGlyph(XConsole& console, int cx, int cy, int light, bool seenNow, int mode);
constexpr int32_t kEventBannerMs = 4500;
/// A banner centred on the map for kEventBannerMs from its start, blinking in 750 ms steps.
void drawEventBanner(XConsole& console, int32_t startTime, const XColor& textColour, const XColor& barColour,
                     const std::string& text);
/// Back colour + c scaled by a value running lo -> hi -> lo over the period, shifted by phase.
void pulseBack(XConsole& console, int cx, int cy, const XColor& c, float lo, float hi, int period, int phase);

/// The distance across the map between two cells, rounded up: the aim's range test.
int horizontalDistance(const Pos3D& a, const Pos3D& b);

/// Whether the map and its side view draw the unit for the side they show: the side's own
/// members, and every unit it sees (`Faction::seesEntity`), which for the side whose turn it is
/// means spotted this turn, still in sight or not.
bool mapShowsUnit(const Faction& side, Handle<Entity> unit);

class CMap : public Console, public MapViewService {
public:
    explicit CMap(XConsole* parent);
    ~CMap() override;

    void show() override;
    void close() override;
    void update() override;
    void render() override;
    /// The debug switch, the level change, the debug and cheat commands and the orders.
    bool input(const Command& command) override;

    /// -1 a new game, -2 a loaded one, 1 victory, 0 defeat.
    void closeWithRequest(int request);
    Faction* getFocusFaction() const { return focusFaction; }
    void setFocusFaction(Faction* faction) { focusFaction = faction; }
    /// Everything is visible without a focus faction.
    bool isPosVisible(const Pos3D& p) const;
    bool isEntityVisible(const Entity& e) const;
    int getZView() const { return zView; }
    void setZView(int z) { zView = z; }
    void zViewUp();
    void zViewDown();
    int getInputMode() const override { return inputMode; }
    /// Input domains 4 and 5 off, then the mode's own domain on; leaving the orders takes the
    /// labels of a held key with them.
    void setInputMode(int mode);
    void viewActingUnit() override { viewActiveActor(); }
    /// The map is drawn afresh every frame: a particle leaves no trail of the cells it passed.
    bool keepsCells() const override { return false; }
    void showMapAndHud() override;
    void viewActiveActor();
    bool isShowingExplosions() const { return showExplosion; }
    /// The battle's next update step shows nothing on this view (BattleScape::isStepHidden, no
    /// explosion shown, no event banner up): the window's loop may run it ahead of the clock.
    bool isStepHidden() const;
    void noteExplosion(const Pos3D& p);
    void resetPathTarget() { pathTarget.x = -1; }
    /// The map cell under the mouse pointer; false (out untouched) when off the map.
    bool getMouseCell(Pos2D& out) const;
    void setLofPreview(bool on);
    /// Back to the orders, the preview targeting turned on turned off.
    void leaveTargeting();
    /// The pointer onto the map cell and the view to its level.
    void moveCursorTo(const Pos3D& p);
    void setPofPreview(bool on);
    void clearFirePreview(bool withWaypoints);
    /// Where a walk to the map cell under the mouse ends: a walker's goal drops through open air
    /// to the level it would stand on, never below level 0.
    static Pos3D pathDestination(Pos3D dest, bool flies);
    /// The map view's entries of the battle's hooks.
    void installHooks();
    /// Labels of one mapLabelType beside what the current side sees; timed ones go after 3 s. A
    /// key pressed over its kind's timed labels holds them until its release.
    void showMapLabels(int kind, bool timed, const std::vector<Handle<Entity>>& units);
    /// Removes the labels of one kind, or all of them with 5, and with them their end.
    void hideMapLabels(int kind);
    const std::vector<CLabel*>& getLabels() const { return labels; }
    /// The line or path of fire to the cell under the mouse, worked out again only when its
    /// question (previewQuestion) changed or the battle acted since; none while the side has no
    /// acting unit.
    void updateFirePreviews();
    void updateExplosionPreview();
    /// The special ability's target under the mouse: its validity, the area it would act on, or
    /// the destination's validity in the second step; worked out only when the cell changes.
    void updateAbilityPreview();
    /// The explosion the aimed item would cause in the targeting mode; null when none.
    static const ExplosionData* previewExplosionOf(const Item& item, int mode);

    // ---- The player's view, read by the render, the side view and the head-up display.
    Pos2D viewOffset;
    int zView = 0;
    bool roofView = false;
    int pathPreviewMode = 0;
    Pos3D pathTarget{-1, 0, 0};
    /// The walker the path preview was priced for, as the path search reads him: his cell, his
    /// facing and kneeling (the turns and the standing up it charges), his flight, and what he
    /// brings against a prop or a cell in the way (smashing and strength).
    struct PathWalker {
        Handle<Entity> unit;
        Pos3D origin;
        int facing = 0;
        bool kneeling = false, flying = false;
        PassingUnit passing;
        /// The unit as he stands now.
        static PathWalker of(const Entity& unit);
        bool operator==(const PathWalker&) const = default;
    };
    PathWalker pathWalker;
    std::vector<Pos3D> pathCells;
    int pathTUCost = 0, pathStaminaCost = 0;
    bool sideViewShown = true, sideViewFollowsExplosions = true;
    Pos3D explosionViewPos{-1, 0, 0};
    bool lofPreview = false, pofPreview = false;
    Pos3D previewTarget{-1, 0, 0};
    /// Everything a fire preview's answer depends on but the map: the acting unit as it stands,
    /// the cell under the mouse and the aim (none in orders). A preview is worked out again
    /// whenever any of it differs from the last question.
    struct FirePreviewQuestion {
        Handle<Entity> actor;
        Pos3D origin, target;
        int height = 0;
        int inputMode = 0, targetingMode = 0, minRange = 0, maxRange = 0;
        Handle<Item> item;
        bool line = false;
        /// A guided shot's line, whose next leg starts at its last waypoint.
        bool guided = false;
        size_t waypointCount = 0;
        Pos3D legStart;
        bool operator==(const FirePreviewQuestion&) const = default;
    };
    std::optional<FirePreviewQuestion> previewQuestion;
    std::vector<Pos3D> previewCells;
    std::vector<int> previewCellFlags, previewCellHeights;
    bool previewClear = false, previewInRange = false;
    /// The arc's preview dropped its target: the cell under the mouse is open air.
    bool previewOverOpenAir = false;
    int previewApex = 0;
    Pos3D previewAimOffset;
    /// A guided shot's waypoints, or the bends of the previewed arc up to its target, and at the
    /// same index the aim offset within each cell.
    std::vector<Pos3D> waypoints, waypointAims;
    int lastWaypointTargetType = 0;
    // ---- The aim, set by the targeting commands: the item, the attack mode (0 melee, 1 snap,
    // 2 burst, 3 aimed, 5 throw, 6 a special ability) and the range it allows.
    Handle<Item> targetingItem;
    int targetingMode = 1, targetingMaxRange = 0, targetingMinRange = 0;
    /// The visible enemy the cursor was last moved to; -1 since targeting began.
    int targetCycleIndex = -1;
    ExplosionSpread explosionPreview;
    // ---- A special ability's target: the cursor and its validity (-1 valid), the cells it
    // reaches and the area it would mark (radius across, height up and down, and whether it acts
    // on a position rather than on what is seen).
    Pos3D abilityCursor{-1, 0, 0}, abilitySecondCursor{-1, 0, 0};
    int abilityValidity = 0, abilitySecondValidity = 0;
    std::vector<Pos3D> abilityArea;
    bool abilitySecondStep = false;
    int abilityRadius = 0, abilityVerticalRadius = 0;
    bool abilityOnPosition = false;
    /// The battle acted since the ability's cell was last judged: judge it again.
    bool abilityAskAgain = false;
    /// The battle acted in the last step: the path preview is priced again once it is still.
    bool battleWasActing = false;
    /// The special ability being used, from its offer until it is used, refused or cancelled.
    std::unique_ptr<ManualUse> abilityUse;
    /// Opens the abilities window for the ability in use (a test records the call); a medi-kit
    /// opens its window through battleHooks.openMedikit.
    std::function<void(ManualUse&)> abilitiesOpener;
    /// Opens the priming window for a unit and its grenade (a test records the call).
    std::function<void(Handle<Entity>, Handle<Item>)> primeOpener;
    /// The abilities window's answer to the offer: the line chosen, or -1 when it closed
    /// without a choice.
    void answerAbilityOffer(Entity& user, int line);
    /// Open the unit profile and the combat log (a test records the call).
    std::function<void(Handle<Entity>)> profileOpener;
    std::function<void()> combatLogOpener;
    int inputMode = 4;
    /// When "hl_followers" last showed the followers (ms of game time).
    int32_t followerHighlightAt = 0;
    bool showExplosion = false, showLight = false, showAmbience = false;
    int pendingRequest = -1;
    int mapInterfaceSetups = 0;
    int32_t shownAt = 0;
    std::vector<Pos3D> visualEntities;
    /// Opens the inventory window for a unit (the window's own opener; a test records the call).
    std::function<bool(Handle<Entity>)> inventoryOpener;
    AnimatedNoise flicker[2];
    // ---- Map labels (labels.cpp): owned as children, listed here in creation order.
    std::vector<CLabel*> labels;
    bool labelShown[kMapLabelKinds] = {};
    /// When each kind's labels go (ms of game time); 0 for a kind shown by a held key, whose
    /// labels stay until its release.
    int32_t labelsExpireAt[kMapLabelKinds] = {};
    /// The round and side whose turn start viewTurnStart last viewed.
    std::pair<int, const Faction*> viewedTurn_{-1, nullptr};

private:
    /// Views the acting unit's level once per turn of a side at the keys, when orders are first
    /// taken (after the other sides' turns and after a load).
    void viewTurnStart();
    void debugCommand(int id);
    void cheatCommand(int id);
    /// The orders of the acting unit's side; true when taken.
    bool order(int id);
    // ---- The kinds of order, tried in turn: each is true when the id is one of its own.
    /// Selection, facing, kneeling, smashing, spent time, the next or previous member, the inventory.
    bool unitOrder(int id, Faction* side, Entity* actor);
    /// The previews, the roof, the highlights, the display mode and the end of the turn.
    bool viewOrder(int id);
    bool stepOrAttackOrder(int id, Entity* actor);
    /// The map labels, the profile and the combat log.
    bool panelOrder(int id, Entity* actor);
    /// The hands' items, armour, abilities and time reservations.
    bool equipmentOrder(int id, Entity* actor);
    /// Marks the computer's units that follow one of the player's and views their highest level.
    void highlightFollowers();
    /// A click on the map: selects a unit of the side, opens the acting unit's inventory, or walks.
    void selectOrMove();
    /// The aiming commands; true when taken.
    bool targetingCommand(int id);
    void fireAtTarget(Entity& actor);
    void addWaypoint(Entity& actor);
    bool removeWaypoint(Entity& actor);
    /// The cursor onto the next enemy in view, or why it stays.
    void nextEnemy(Entity& actor);
    /// Arms the hand's grenade as its kind asks: proximity, primed now (or by the window), remote.
    void primeOrder(Entity& actor, int hand, bool byHand);
    /// Picks up the ground's top item, drops the hand's item, swaps the two hands' items.
    void getOrder(Entity& actor, int hand);
    void dropOrder(Entity& actor, int hand);
    void swapOrder(Entity& actor);
    /// "use": a detonator sets its grenade off, any other item offers its abilities.
    void useItemOrder(Entity& actor, int hand);
    /// Offers the item's abilities, the unit's own or a manipulation's, through a new use record.
    void useSpecialAbility(Entity& actor, Handle<Item> item, bool manipulate);
    /// What the use record asks for after a step: its message, aiming, a window, or its end.
    void followAbilityUse(Entity& actor);
    /// The aimed cell (then the destination) of the ability in use, confirmed.
    void confirmAbilityTarget(Entity& actor);
    /// The attack's checks, then targeting with its range and preview.
    void startAttack(Entity& actor, int hand, int mode);
    void initInterface();
    void releaseInterface();
    /// Every window open over the battle (the view's own scanners and the mission console's
    /// windows) closes at once and gives back the input domains it saved.
    void closeBattleWindows();
    void runShown();
    void carryOutRequest();
    Faction* viewFaction() const;
    /// What the fire preview at the target would answer for, asked now.
    FirePreviewQuestion firePreviewQuestion(const Entity& actor, const Pos3D& target) const;
    /// The aim's reach holds the question's target.
    static bool isInAimRange(const Entity& actor, const FirePreviewQuestion& question);
    /// The line of fire (a guided shot's from its last waypoint) and the path of fire of the
    /// question, into the preview's lists.
    void workOutLineOfFire(const FirePreviewQuestion& question);
    void workOutPathOfFire(const FirePreviewQuestion& question);
    void renderTerrain(Faction* faction);
    void renderUnits(Faction* faction);
    void renderPathPreview(bool mouseOnMap, const Pos2D& mouseCell);
    void renderFirePreview();
    void renderFovHighlight(Faction* faction, Entity* acting);
    void renderReach(Entity* acting);
    void renderBlastPreview(Faction* faction);
    void renderAbilityPreview(Faction* faction);
    void renderDebugOverlays();
    void renderDebugReadouts(Faction* faction, Entity* acting, bool mouseOnMap, const Pos2D& mouseCell);
    void renderBanners();
    void placeSideView(bool mouseOnMap);

    Faction* focusFaction = nullptr;
    std::unique_ptr<Particle2D::Engine> ownParticles_;
    CSideview* sideview_ = nullptr;
};

/// The one map view while it exists.
extern CMap* mapView;
