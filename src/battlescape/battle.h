#pragma once
// The battle's rules over the record the world keeps: the per-step update with the state
// queue and the turn-phase machine, the set-up and the units it spawns, light and vision, the
// joined map glyphs and slopes, reaction fire and the saved form. Paths, lines of fire and
// explosions are the world's (BattleScape and world/combat).

#include "world/battlescape.h"

class SpecialAbilities;

/// The light map's brightest value: the layers' sum is cut there.
inline constexpr int32_t kBrightestLight = 255;

/// The map size of a new battle in each game mode.
Pos3D battleMapSize(int mode);

/// Where the roaming soldiers of the Area 51 base and the landed clan squad are sent.
extern const Cube clanGoalBox;

class Battle : public BattleScape {
public:
    Battle();
    /// A saved battle read from the stream. A damaged form is refused with an ERROR naming what
    /// was wrong: the stream fails and the battle holds nothing the caller may use but delete.
    explicit Battle(std::istream& in);
    ~Battle() override;
    /// The battle's saved form: the cells first, then the record's fields.
    void serialize(std::ostream& out) const;

    /// Makes a new, empty battle ready for its first round: the seed, the map, the eleven
    /// factions with their alliances and AI drivers, the mode's forces, light and vision; phase 1.
    /// False when the seed or scenario file cannot be read or the map cannot be built.
    bool initialize(int width, int height, int depth);

    /// One update step of 14 ms: particles, the state queue, light and vision, ambient sound,
    /// reaction fire and, when nothing is busy, the turn-phase machine.
    void update();

    void refreshLightAndVision(bool force) override;
    bool updateVision() override;
    void recomputeVision() override;
    /// Rebuilds the named light layers, then the total.
    void calculateLightMap(bool staticChanged, bool entityChanged, bool fireChanged) override;
    Handle<Entity> spawnEntity(Handle<Faction> faction, bool deferVision, const std::string& entityTag,
                               const Pos3D* position, int facing, const std::string& firstWeapon,
                               const std::string& firstAmmo, const std::string& firstSlot,
                               const std::string& secondWeapon, const std::string& secondAmmo,
                               const std::string& secondSlot, int aiType) override;
    /// Adds the light of the fire burning in the cell to the fire layer.
    void castFireLight(int x, int y, int z);
    /// Lets the next reactor fire at the units that drew reaction fire; true when a reaction
    /// shot was queued (the phase machine then waits for it).
    bool reactionQueueProcess();

    // ---- The turn-phase work; the four resumable ones return true while they pause.
    /// Fire and smoke spread at the start of a round.
    void runPhaseNewRound();
    bool runPhaseRoundStart();
    bool runPhaseFactionBegin();
    bool runPhaseMapLabels();
    bool runPhaseFactionEnd();

    // ---- Pieces of the turn-phase work. Each takes its objects from the back of its work list,
    // removing each before it is handled, and returns true when it paused: an object's
    // abilities did something while the battle is busy; the rest of the list waits.
    /// The trigger on each unit of entityWorkList (its own abilities, itself the target).
    bool fireEntityTrigger(int trigger);
    /// PROP_NEW_ROUND on each prop of propWorkList.
    bool firePropTrigger();
    /// ITEM_NEW_ROUND on each item of itemWorkList, its location published first.
    bool fireItemTrigger();
    /// The abilities of triggerList's types of each unit (prop, item) of the work list, applied
    /// to the targets in their area; after each holder with abilities it pauses when busy.
    bool applyEntityTriggers();
    bool applyPropTriggers();
    bool applyItemTriggers();
    /// The priming timers of the current faction's items from primedStep on: a timer at 0 goes
    /// off (and pauses while entries remain), others count down by one; items that left the
    /// ground or lost their fuse leave the list.
    bool updatePrimedItems();
    /// The first of panicCandidates, from the back, whose panic roll succeeds becomes its
    /// faction's actor and panics; true when a panic was queued.
    bool checkPanic();
    /// Closes the listed doors that may close and empties the list.
    void closeDoors();
    /// The game mode's events at the start of the current faction's turn; true when one returns
    /// from the step (the phase is entered again later).
    bool runRoundEvents();
    /// The game mode's checks at the end of a faction's turn; true when one decided the phase.
    bool runEndChecks();
    /// The marks the round events left on the map view for the rounds played so far (the
    /// evacuation zones' fills and corners), drawn again on a view set up afresh over this battle
    /// (a loaded game); they are particles of the view, which no save holds.
    void drawZoneMarks() const;
    /// The scenario's own scores once the battle is decided.
    void scoreScenario();
    /// The ARRP teleport paused phase 4 once this turn: the next pass goes on.
    bool arrpTeleportLatch = false;
    /// The last round whose scenario messages were posted.
    int32_t scenarioMessagesRound = 0;

    // ---- Oriented glyphs and slopes.
    /// A wall, window or line placeholder of the cell's glyph turned into the piece that joins
    /// its neighbours.
    void setOrientedAsciiCell(int x, int y, int z) override;
    void setOrientedAsciiProp(const Pos3D& pos) override;
    /// The wall pieces: joined towards walls of the same map key, doors and props; with none of
    /// those, towards impassable neighbours.
    void matchCellNeighbours(int x, int y, int z);
    void matchPropNeighbours(int x, int y, int z);
    /// The ramp glyph of every sloped cell from min up to (not including) end, by the
    /// directions it leads to one level up or down; only the lowest ramp of a column.
    void adjustSlopes(const Pos3D& min, const Pos3D& end) override;

protected:
    void recalculateStaticLight() override;

private:
    /// The saved form into this empty battle; false, after its ERROR, on a damaged form.
    bool unserialize(std::istream& in);
    // ---- Steps of the load, in the order of the saved form: each refuses its damaged part
    // with an ERROR and false. The map size, once read, measures every later grid.
    /// The map builder's ground and earth types, by their index in the cell compendium.
    bool readTerrainRecords(std::istream& in);
    bool readCellMap(std::istream& in, Pos3D& mapSize);
    /// The combat log and the short log.
    bool readMessageLogs(std::istream& in);
    bool readSeedAndLight(std::istream& in, const Pos3D& mapSize);
    bool readItemAndDoorLists(std::istream& in);
    /// The turn order, the current faction, the alliances and the hour of day.
    bool readFactions(std::istream& in);
    bool readTurnPhase(std::istream& in);
    bool readRulesAndCheats(std::istream& in);
    bool readModeFields(std::istream& in, const Pos3D& mapSize);
    /// What the managers could not check when they loaded, before any map existed.
    bool checkManagersAgainstMap(std::istream& in, const Pos3D& mapSize) const;
    /// What is not saved starts afresh.
    void resetUnsavedState(const Pos3D& mapSize);
    /// Collects the holder's abilities of triggerList's types and applies each to its area
    /// around the holder (the unit's centre cell, the prop's or the item's position).
    void applyAreaAbilities(SpecialAbilities& holder, Handle<Entity> unit, Handle<Prop> prop,
                            Handle<Item> item);
    /// One pass of the turn-phase machine.
    void runPhaseMachine();
    /// Phase 4 once the start-of-turn work is done: the mode's events, the faction's new turn and
    /// what follows when none of its members can act.
    void beginFactionTurn();
    /// Every specimen and artefact lying on the map counts towards the score of a victory.
    void countRecovered() const;

    // ---- The modes' round events (round_events.cpp) and end checks (end_checks.cpp).
    void arrpTankJoins();
    /// True when aliens teleported in (phase 4 waits for their particles).
    bool arrpTeleport();
    /// The machine joins the player once spotted, and the first alien wave lands.
    void area51MachineJoins();
    void area51Wave(int terrorUnits, bool firstWave);
    void clanLands();
    void exodusPlayerTurn();
    void exodusWave();
    /// True when the nuclear strike was launched (phase 4 waits for it).
    bool cataclysmPlayerTurn();
    /// The first zone, or with secondZone the second, which must differ from the first.
    void chooseEvacuationArea(bool secondZone);
    void announceEvacuation();
    /// A Cataclysm zone is chosen and its round has come: its corners show.
    bool evacuationDue() const;
    void evacuationCorners() const;
    void area51BreachCheck();
    /// The evacuation of Exodus and Cataclysm; true when it decided the phase.
    bool evacuationCheck();

    // ---- Steps of the set-up.
    /// The seed file; false when it cannot be read.
    bool loadSeedSettings();
    /// The Cataclysm scenario file; false when it cannot be read.
    bool loadScenarioSettings();
    /// The mode's character grids, then cells and props; false when the mode's map fails.
    bool buildMap(int width, int height, int depth);
    bool buildMapFromChars(const Matrix3D<int>& cellChars, const Matrix3D<int>& propChars);
    void createFactions();
    void buildAlliances();

    /// The reactor whose shot was queued last and its time units then: a reactor whose shot
    /// cost it nothing (unlimited time units) would lead and fire for ever.
    Handle<Entity> lastReactor;
    int32_t lastReactorTU = 0;
};

/// The battle in progress as the battle layer sees it; null between games.
Battle* currentBattle();
