#pragma once
// The one battle in progress, reached through `battleScape`: the light layers, the lists of
// items, props and doors that need attention at turn boundaries, the factions in turn order
// with their alliances, the turn-phase machine's state, the state queue, the reaction-fire
// lists, the rule and cheat toggles and the fields of the game modes' round events.
//
// The record lives here, in the world, because units, items, props and cells consult it
// everywhere; so do the rules the world's own objects run on it: paths and reach
// (battlescape_movement.cpp), lines and paths of fire (sight/line_of_fire.cpp), area marks and
// proximity (battlescape_sight.cpp). Explosions are the world's too (combat/explosion.cpp).
// The battle layer's `Battle` derives from this class and implements the rest: the set-up,
// light and vision, the joined map glyphs, the phase machine and the saved form; the world
// reaches those through the virtual operations declared below.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/handles.h"
#include "toolkit/points.h"
#include "world/battle_state.h"

class Cell;
class Entity;
class EntityAI;
class Faction;
class Item;
class Prop;
struct CellData;
struct EntityData;
struct ItemData;
struct PropData;

/// The turn-phase machine's states.
enum TurnPhase {
    PHASE_SETUP = 0,
    PHASE_NEW_ROUND = 1,
    PHASE_ROUND_START = 2,
    PHASE_FACTION_START = 3,
    PHASE_FACTION_BEGIN = 4,
    PHASE_MAP_LABELS = 5,
    PHASE_FACTION_ACTS = 6,
    PHASE_END_TURN = 7,
    PHASE_FACTION_END = 8,
    PHASE_NEXT_FACTION = 9,
    PHASE_VICTORY = 10,
    PHASE_DEFEAT = 11,
};

/// A unit's temporary change of side: when `endRound` comes it goes back to its former faction
/// and gets its suspended AI back.
struct TimedFactionChange {
    TimedFactionChange();
    TimedFactionChange(Handle<Entity> entity, Handle<Faction> former, std::unique_ptr<EntityAI> ai,
                       int32_t endRound);
    ~TimedFactionChange();
    TimedFactionChange(TimedFactionChange&&) noexcept;
    TimedFactionChange& operator=(TimedFactionChange&&) noexcept;

    /// The unit gets its suspended AI back and returns to its former faction; with announce,
    /// kCombatMsgSideRestored names the faction. A unit already back in it only gets its AI back.
    void end(bool announce);

    Handle<Entity> entity;
    Handle<Faction> formerFaction;
    std::unique_ptr<EntityAI> suspendedAI;
    int32_t endRound = 0;
};
extern std::vector<TimedFactionChange> timedFactionChanges;

/// What stops a line of fire in a cell.
enum LineBlocker {
    LOF_CLEAR = 0,
    LOF_UNSEEN = 1,  ///< the shooter's side cannot see the cell
    LOF_FRIEND = 2,  ///< the body of a unit not hostile to the shooter's side
    LOF_PROP = 3,    ///< the body of a prop
    LOF_SOLID = 4,   ///< the cell, or a floor between levels, stops projectiles
};

/// The kinds of target a cell is to a viewer; TARGET_CLASSIFY asks for classification.
enum TargetKind {
    TARGET_FLOOR = 0,  ///< the viewer's own cell, or a plain floored cell
    TARGET_UNIT = 1,
    TARGET_PROP = 2,
    TARGET_SOLID = 3,
    TARGET_AIR = 4,  ///< open air, or a cell the viewer's side cannot see
    TARGET_CLASSIFY = 5,
};

/// How BattleScape::getLOF traces a line. Without `from` the line starts in the shooter's
/// footprint cell nearest the target and the target is classified (`kind` ignored).
struct LineOfFireOptions {
    const Pos3D* from = nullptr;  ///< the start cell
    /// The sub-cell point in `from` the line leaves from (a bend of an arc); else the eye.
    const Pos3D* fromSub = nullptr;
    int kind = TARGET_CLASSIFY;  ///< the target's kind when `from` is given
    bool fromIncluded = false;   ///< the start cell's own entry never blocks
    /// The target cell's own entry never blocks, except a friend's body (friendAtEndOK) and,
    /// for a round that must come down there (landing), a floor it rises into the cell through.
    bool endLenient = false;
    bool friendAtEndOK = false;  ///< a friend's body in the target cell does not block
    bool landing = false;        ///< the line is a round's last leg: it has to reach the target

    /// A shot's usual line: neither the start cell's own entry nor the target cell's blocks it.
    static constexpr LineOfFireOptions lenientEnds() { return {.fromIncluded = true, .endLenient = true}; }
};

/// One of the five most recent shots, for the head-up display ("Hit" when the first two
/// positions agree).
struct ShotRecord {
    std::string shooterName;
    Pos3D positions[4];
};
/// Newest first, at most 5.
extern std::vector<ShotRecord> recentShots;
void addRecentShot(ShotRecord shot);

void writeTimedFactionChanges(std::ostream& out);
/// False (stream failed, list unchanged) on a damaged form.
bool readTimedFactionChanges(std::istream& in);
void clearTimedFactionChanges();
/// Deletes the first change of the unit.
void removeTimedFactionChange(Handle<Entity> entity);
/// The former faction of the unit's first change; null when it has none.
Handle<Faction> findTimedFactionChange(Handle<Entity> entity);

/// The battle's map of cells; each cell owned here.
extern Matrix3D<std::unique_ptr<Cell>> cellMap;
/// The map's cell at a place; null outside the map.
inline Cell* mapCellAt(const Pos3D& p) {
    return cellMap.inBounds(p) ? cellMap.at(p).get() : nullptr;
}
inline Cell* mapCellAt(int x, int y, int z) {
    return cellMap.inBounds(x, y, z) ? cellMap.at(x, y, z).get() : nullptr;
}
/// The terrain types the map builder uses for ground and earth.
extern const CellData* groundCellRecord;
extern const CellData* earthCellRecord;

/// The two relations of the alliance table (a combat message's variant adds them to its index).
inline constexpr int kAllianceHostile = 0;
inline constexpr int kAllianceNotHostile = 2;

class BattleScape {
public:
    /// An empty battle; the battle layer's set-up sizes and fills it.
    BattleScape();
    virtual ~BattleScape();
    BattleScape(const BattleScape&) = delete;
    BattleScape& operator=(const BattleScape&) = delete;

    // ---- Accessors and toggles.
    bool isSeedManual() const { return seedManual; }
    int32_t getMapSeed() const { return mapSeed; }
    const Matrix3D<int32_t>& getLightMap() const { return lightMap; }
    Matrix3D<int32_t>& getAreaMarks() { return areaMarks; }
    /// The next area stamp; past 10000 the grid is cleared and the stamps restart at 1.
    int newAreaMark();
    void setBlastDebugMap(const WindowMatrix3D<int32_t>& grid) { blastDebugMap = grid; }
    const WindowMatrix3D<int32_t>& getBlastDebugMap() const { return blastDebugMap; }

    const std::vector<Handle<Faction>>& getFactions() const { return factions; }
    Handle<Faction> getFaction(int index) const;
    Handle<Faction> getCurrentFaction() const { return currentFaction; }
    int getCurrentFactionIndex() const { return currentFactionIndex; }
    /// The first faction in turn order of this kind; null when none.
    Handle<Faction> findFaction(int kind) const;
    /// kAllianceHostile or kAllianceNotHostile; by faction id (index in turn order).
    int getAlliance(int idA, int idB) const;
    /// The same for two factions of the turn order; one that is not in it counts as hostile.
    int getAlliance(Handle<Faction> a, Handle<Faction> b) const;

    int getPhase() const { return phase; }
    int getRound() const { return round; }
    int getHourOfDay() const { return hourOfDay; }

    bool isGravityOn() const { return gravityOn; }
    bool isExplosion3D() const { return explosions3D; }
    bool isLenientLOF() const { return lenientLOF; }
    bool isPanicOn() const { return panicOn; }
    bool isKnockbackOn() const { return knockbackOn; }
    bool isSmashingAllowed() const { return smashingAllowed; }
    bool isUnlimitedTU() const { return unlimitedTU; }
    bool isUnlimitedAmmo() const { return unlimitedAmmo; }
    bool isPerfectAccuracy() const { return perfectAccuracy; }
    void toggleLenientLOF() { lenientLOF = !lenientLOF; }
    bool isNukeLaunched() const { return nukeLaunched; }

    /// The hour one up (23 wraps to 0) or down, then the static light layer again.
    void nextHour();
    void previousHour();

    void flagStaticLightChanged() { staticLightDirty = true; }
    void flagEntityLightChanged() { entityLightDirty = true; }
    void flagFireLightChanged() { fireLightDirty = true; }
    void flagSightChanged() { sightDirty = true; }

    // ---- Lists of things that need attention at turn boundaries.
    void addLightItem(Handle<Item> item);
    /// Takes the item off the list when it is there (a lit item leaving a unit or a chamber was
    /// never listed).
    void removeLightItem(Handle<Item> item);
    const std::vector<Handle<Item>>& getLightItems() const { return lightItems; }
    void addPrimedItem(Handle<Item> item) { primedItems.push_back(item); }
    void addProximityItem(Handle<Item> item) { proximityItems.push_back(item); }
    void addPendingProximityItem(Handle<Item> item) { pendingProximityItems.push_back(item); }
    bool isPendingProximityItem(Handle<Item> item) const;
    void addOpenDoor(const Pos3D& p) { openDoors.push_back(p); }
    /// Registers a prop whose abilities hold a round trigger (once).
    void addSAProp(Prop* prop);
    void checkRemoveSAProp(Prop* prop);
    void addSAItem(Item* item);
    void checkRemoveSAItem(Item* item);
    const std::vector<Handle<Prop>>& getSAProps() const { return saProps; }
    const std::vector<Handle<Item>>& getSAItems() const { return saItems; }

    bool isInExodusEvacZone(const Pos3D& p) const;
    bool isInCataclysmEvacZone(const Pos3D& p) const;
    /// The current Cataclysm evacuation area, 11 cells a side (its far edges included).
    bool isInCataclysmEvacArea(const Pos3D& p) const;
    Pos3D getCataclysmEvacTarget() const;

    // ---- Items on the map.
    /// The cell where an item put down, dropped or thrown at the position comes to rest.
    Pos3D findItemLandingPos(const Pos3D& pos) const;

    // ---- Lines and paths of fire (line_of_fire.cpp). A line is walked at nine sub-cells per
    // cell; its three parallel lists get one entry per cell crossed: the cell, its LineBlocker
    // and the number of the line's points inside it. The lists are appended to.
    /// The target kind of a cell for the viewer: 0 its own cell or a plain floor, 1 a unit its
    /// side spotted, 2 a prop, 3 solid, 4 open air or unseen.
    int classifyTarget(Handle<Entity> viewer, const Pos3D& cell) const;
    /// classifyTarget with a plain floor reported as open air (4).
    int getTargetType(Handle<Entity> viewer, const Pos3D& cell) const;
    /// Classifies the cell when kind is 5; writes the aim point inside it (x and y 4, the
    /// height by kind) and returns the kind.
    int getTargetKindAndHeight(Handle<Entity> viewer, const Pos3D& cell, Pos3D* aim, int kind) const;
    /// The straight line from the shooter's eye (or `options.fromSub`) to the target.
    bool getLOF(Handle<Entity> shooter, const Pos3D& target, std::vector<Pos3D>& cells,
                std::vector<int>& blockers, std::vector<int>& subSteps, Pos3D* aim,
                const LineOfFireOptions& options) const;
    /// Whether a line from a sub-cell point of a start cell reaches the aim point of the
    /// target; nothing in the target cell counts.
    bool checkLOF(Handle<Entity> shooter, const Pos3D& startCell, const Pos3D& startSub, const Pos3D& target,
                  const Pos3D& aim) const;
    /// The raised path of straight segments a thrown or lobbed object takes to the target; its
    /// segment ends (cell, aim point) and the apex level above its base. On failure the lists
    /// show the first apex tried.
    bool getPOF(Handle<Entity> shooter, const Pos3D& target, std::vector<Pos3D>& cells,
                std::vector<int>& blockers, std::vector<int>& subSteps, Pos3D* aim,
                std::vector<Cube>& segments, int* apexOffset, bool friendAtEndOK) const;
    /// One path over the flat line at an apex level, peaking at the flat line's cell
    /// peakIndex (-1: its middle).
    bool calcPOF(const std::vector<Pos3D>& flatLine, int apex, int peakIndex, Handle<Entity> shooter,
                 const Pos3D& target, std::vector<Pos3D>& cells, std::vector<int>& blockers,
                 std::vector<int>& subSteps, Pos3D* aim, std::vector<Cube>& segments,
                 bool friendAtEndOK) const;
    /// Nothing but friendly bodies between the point and the target.
    bool hasClearLOF(Handle<Entity> shooter, const Pos3D& from, const Pos3D& target) const;

    // ---- Hit and throw chances (hit_chance.cpp); 1.0 is sure, and they are not clamped.
    /// modifierSteps: each negative step halves the chance, each positive one takes a third.
    float getHitChance(Handle<Entity> shooter, Handle<Item> item, int attackMode, const Pos3D& target,
                       int modifierSteps, float givenAccuracy) const;
    float getThrowChance(Handle<Entity> thrower, Handle<Item> item, int modifierSteps,
                         const Pos3D& target) const;
    /// The chance that an attack of the mode (a throw too) goes where it is aimed, as the attack
    /// rolls against it and the aim panel shows it: sure under the perfect-accuracy cheat.
    float getAttackChance(Handle<Entity> attacker, Handle<Item> item, int attackMode, const Pos3D& target,
                          int modifierSteps) const;

    // ---- The state queue.
    /// The battle owns the state from here on.
    void addState(BattleState* state);
    void addState(std::unique_ptr<BattleState> state);
    int getStateCount() const { return static_cast<int>(states.size()); }
    bool hasStateOfKind(int kind) const;
    bool isEntityFalling(Handle<Entity> entity) const;
    bool isPropFalling(Handle<Prop> prop) const;
    /// Runs every queued state once, newest first, deleting the finished ones; a state queued
    /// during the walk runs from the next step.
    void runStates();
    /// States queued, or the battle particle engine has live particles.
    bool isBusy() const;
    bool isBusyOrReacting() const { return isBusy() || hasPendingReactions(); }
    /// Orders are taken only in phase 6 of a faction the player controls, with nothing busy.
    bool isInputBlocked() const;
    /// The next update step shows the player nothing: a computer side other than the one in
    /// view is deciding or acting, no battle particle is in view and every queued state is
    /// unseen (a walk, a fall, a shot out of the view).
    bool isStepHidden() const;
    void endTurn() { phase = PHASE_END_TURN; }
    /// Stops the player's walk in progress: the first queued walk is deleted and kMsgMoveStopped
    /// shown. False, changing nothing, with no walk queued or for a faction the computer plays.
    bool interruptMove();
    /// When the view has nothing else to show: the level of the unit (only a unit of the focus
    /// faction, or any with no focus faction).
    void requestViewLevel(const Entity& entity);

    // ---- Units made in play (the battle layer's unit creation).
    /// A unit of the definition tagged entityTag: placed with its origin at the position when
    /// one is given, turned, armed with the two triples (item, ammunition, slot) unless its
    /// definition arms it, and enrolled in the faction when there is one. Null here.
    virtual Handle<Entity> spawnEntity(Handle<Faction> faction, bool deferVision,
                                       const std::string& entityTag, const Pos3D* position, int facing,
                                       const std::string& firstWeapon, const std::string& firstAmmo,
                                       const std::string& firstSlot, const std::string& secondWeapon,
                                       const std::string& secondAmmo, const std::string& secondSlot,
                                       int aiType) {
        (void)faction, (void)deferVision, (void)entityTag, (void)position, (void)facing, (void)firstWeapon;
        (void)firstAmmo, (void)firstSlot, (void)secondWeapon, (void)secondAmmo, (void)secondSlot,
            (void)aiType;
        return Handle<Entity>();
    }

    // ---- Reaction fire bookkeeping.
    void addPendingTriggerer(Handle<Entity> entity);
    bool hasPendingReactions() const { return !pendingTriggerers.empty() || !triggerers.empty(); }
    void clearReactionLists();

    // ---- The battle's fields. Public: the battle layer, the missions and the tests fill them.
    int32_t mapSeed = 0;
    bool seedManual = false;
    Matrix3D<int32_t> staticLight, entityLight, fireLight, lightMap;
    std::vector<Handle<Item>> lightItems;
    Matrix3D<int32_t> areaMarks;
    int32_t areaMarkStamp = 0;
    std::vector<Handle<Item>> primedItems;
    std::vector<Handle<Item>> proximityItems;
    std::vector<Handle<Item>> pendingProximityItems;
    std::vector<Handle<Entity>> panicCandidates;
    std::vector<Pos3D> openDoors;
    std::vector<Handle<Faction>> factions;
    Handle<Faction> currentFaction;
    int32_t currentFactionIndex = 0;
    Matrix2D<int32_t> alliances;
    int32_t hourOfDay = 12;
    Matrix3D<int32_t> fireSpreadGrid;
    Matrix3D<int32_t> propFireSpreadGrid;
    int32_t phase = PHASE_SETUP;
    int32_t roundStartStep = 0;
    int32_t factionBeginStep = 0;
    int32_t mapLabelsStep = 0;
    int32_t factionEndStep = 0;
    int32_t primedStep = 0;
    std::vector<int32_t> triggerList;
    std::vector<Handle<Entity>> entityWorkList;
    std::vector<Handle<Prop>> saProps;
    std::vector<Handle<Prop>> propWorkList;
    std::vector<Handle<Item>> saItems;
    std::vector<Handle<Item>> itemWorkList;
    int32_t round = 0;
    std::vector<std::unique_ptr<BattleState>> states;
    int32_t viewLevel = -1;
    std::vector<Handle<Entity>> pendingTriggerers;
    std::vector<Handle<Entity>> triggerers;
    std::vector<Handle<Entity>> reactors;
    /// Reactors whose shot cost them nothing (unlimited time units): they have had their say
    /// until the acting side has the initiative again and are not taken as reactors before.
    std::vector<Handle<Entity>> spentReactors;
    bool reactionShotFailed = false;
    bool staticLightDirty = false;
    bool entityLightDirty = false;
    bool fireLightDirty = false;
    bool sightDirty = false;
    bool gravityOn = true;
    bool explosions3D = true;
    bool lenientLOF = true;
    bool panicOn = true;
    bool knockbackOn = true;
    bool smashingAllowed = true;
    bool primedTimersRun = true;
    int32_t renderMode = 1;
    int32_t secondaryViewMode = 0;
    bool unlimitedTU = false;
    bool unlimitedAmmo = false;
    bool perfectAccuracy = false;
    WindowMatrix3D<int32_t> blastDebugMap;
    Matrix2D<int32_t> spawnTerrain;
    /// Where each key of the new map's character grids was read: the map or area file and, per
    /// position, its line (0 where none is known); named by the refusal of an unknown key. Not saved.
    std::string mapKeyFile;
    Matrix3D<int32_t> mapKeyLines;
    int32_t teleportBannerTime = -4500;
    int32_t tankBannerTime = -4500;
    Handle<Entity> arrpTank;
    int32_t linkBannerTime = -4500;
    Handle<Entity> area51Machine;
    int32_t breachBannerTime = -4500;
    Handle<Entity> breachTurncoatA, breachTurncoatB;
    int32_t breachRound = -1;
    int32_t clanBannerTime = -4500;
    Matrix2D<int32_t> exodusAreaTypes;
    Pos2D exodusEvacArea;
    std::vector<Pos3D> exodusEvacCells;
    int32_t distressCallsSent = 0;
    int32_t distressBannerTime = -4500;
    int32_t retreatBannerTime = -4500;
    Matrix2D<int32_t> cataclysmAreaTypes;
    Matrix2D<int32_t> cataclysmAreaRotations;
    Pos2D cataclysmEvacArea;
    std::vector<Pos3D> cataclysmEvacCells;
    bool nukeLaunched = false;
    int32_t messageBannerTime = -4500;
    bool evacAnnounced = false;
    /// The global lists of the Cataclysm spawning script, kept while it runs: the names in
    /// order of first use and, parallel to them, each list's entries.
    struct SpawnScriptLists {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> entries;
    } spawnScriptLists;

    // ---- Movement rules of the map. Queries: none changes the map, a unit or the queue.
    /// May a mover pass between two cells on different levels; the cell left decides by its
    /// zMoveType. A null entity (the slope builder) passes every "VERT" cell.
    static bool zMoveOK(const Cell* from, const Cell* to, Handle<Entity> entity);
    /// The route of a walk (start and goal included) and its price: turns, standing up and
    /// steps, stamina charged per part. The straight line on one level is tried first, then the
    /// whole-map search. False when the ends are equal (nothing touched) or there is no route.
    bool findPath(const Pos3D& from, const Pos3D& to, Entity* entity, std::vector<Pos3D>& path, int& tuCost,
                  int& staminaCost) const;
    /// May a unit of the type (standing) be put with its origin here; with needSupport one cell
    /// of its base must have a floor.
    bool isValidEntitySpawnPos(const Pos3D& pos, const EntityData* type, bool needSupport) const;
    /// A cell without a prop that units may pass; a unit there admits only a passable or door
    /// prop. With needFloor open air is refused.
    bool isValidPropSpawnPos(const Pos3D& pos, const PropData* type, bool needFloor) const;
    /// A passable cell whose prop, if any, is open; the item type is not consulted.
    bool isValidItemSpawnPos(const Pos3D& pos, const ItemData* type, bool needFloor) const;
    /// Append the units (props) in the ring of cells around the unit, level by level: the rows
    /// north and south, corners included, then the columns west and east. A neighbour touching
    /// the ring in several cells is listed once per cell.
    void getAdjacentEntities(Handle<Entity> entity, std::vector<Handle<Entity>>& list) const;
    void getAdjacentProps(Handle<Entity> entity, std::vector<Handle<Prop>>& list) const;

    // ---- Sight, light, fuses and reaction fire around a unit's step.
    /// Rebuilds the named light layers, then the total (the battle layer's light map).
    virtual void calculateLightMap(bool staticChanged, bool entityChanged, bool fireChanged) {
        (void)staticChanged, (void)entityChanged, (void)fireChanged;
    }
    /// Runs the fuses of the armed proximity items near a unit that moved; items picked up,
    /// gone or spent leave the list without going off. True when the list changed
    /// (battlescape_sight.cpp).
    virtual bool checkProximityItems(Handle<Entity> mover);
    /// Registers a unit whose action may draw reaction fire: every unit hostile to it that sees
    /// it, is at least as quick (reaction score) and has a weapon ready becomes a reactor, and
    /// then the unit too. True when some enemy may react.
    virtual bool addReactionTriggerer(Handle<Entity> entity);

    // ---- Rules of the whole map, implemented by the battle layer.
    /// The map glyph of the cell, joined with its neighbours (walls, windows, slopes).
    virtual void setOrientedAsciiCell(int x, int y, int z) { (void)x, (void)y, (void)z; }
    /// The map glyph of the prop standing at the position, joined with its neighbours.
    virtual void setOrientedAsciiProp(const Pos3D& pos) { (void)pos; }
    /// The slope glyphs of every cell with min <= coordinate < end on all three axes.
    virtual void adjustSlopes(const Pos3D& min, const Pos3D& end) { (void)min, (void)end; }

    /// Recomputes the dirty light layers, then every faction's vision when light or sight
    /// changed (the battle layer's light map and vision). Unless forced, nothing happens while
    /// a state is queued.
    virtual void refreshLightAndVision(bool force) { (void)force; }
    /// Every faction's members' views computed again, then its spotted lists; the sight flag is
    /// cleared (the battle layer's vision).
    virtual void recomputeVision() {}
    /// Brings every faction's spotted lists up to date with its members' views (the battle
    /// layer's vision); true when a faction newly saw an enemy.
    virtual bool updateVision() { return false; }

    // ---- Area marks, lines and proximity (battlescape_sight.cpp).
    /// Marks an area with a new stamp of areaMarks: the centre, then for a radius above 0 the
    /// cells of the box (radius across, verticalRadius up and down) that the type takes: 0 those
    /// within the radius that a line from the centre reaches (walls on their near face), 1 those
    /// within the radius, 2 all. Read the marks before anything takes another stamp.
    void markArea(int x, int y, int z, int radius, int verticalRadius, int type);
    /// The sight-tested line of an area of type 0, marking with the current stamp.
    void markIfVisible(int sx, int sy, int sz, int tx, int ty, int tz);
    /// Appends the cells of the display line from one point to the other, both included.
    void getLine3D(int x1, int y1, int z1, int x2, int y2, int z2, std::vector<Pos3D>* out) const;
    /// Every faction forgets the unit; its first entry leaves each reaction list.
    void forgetEntity(Handle<Entity> entity);

protected:
    /// Recomputes the static light layer (the battle layer's light map).
    virtual void recalculateStaticLight() {}
};

/// The battle in progress; null between games.
extern BattleScape* battleScape;

/// Appends the unit (prop) occupying the cell at the position, when it lies in the map and holds one.
void addEntityInCell(const Pos3D& pos, std::vector<Handle<Entity>>& list);
void addPropInCell(const Pos3D& pos, std::vector<Handle<Prop>>& list);
/// By saEffectType: the effects after which a unit's step stops (a unit changed, made or moved,
/// the mission or a window touched, abilities given or taken); fluff, scores and changes to
/// props, items and cells let it go on.
extern const std::array<bool, 49> significantEffectTypes;
/// The last ability run applied an effect marked significant.
bool hasSignificantAbilityEffect();
