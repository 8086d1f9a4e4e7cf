#pragma once
// The battle's rules over the record the world keeps: the per-step update with the state
// queue and the turn-phase machine, the set-up, light and vision, paths, lines of fire,
// explosions and the saved form.

#include "world/battlescape.h"

/// The map size of a new battle in each game mode.
Pos3D battleMapSize(int mode);

class Battle : public BattleScape {
public:
    Battle();
    ~Battle() override;

    /// Makes a new, empty battle ready for its first round: the seed, the map, the eleven
    /// factions with their alliances and AI drivers, the mode's forces, light and vision; phase 1.
    /// False when the seed or scenario file cannot be read or the map cannot be built.
    bool initialize(int width, int height, int depth);

    /// One update step of 14 ms: particles, the state queue, light and vision, ambient sound,
    /// reaction fire and, when nothing is busy, the turn-phase machine.
    void update();

    void refreshLightAndVision() override;
    bool updateVision() override;
    /// Rebuilds the named light layers, then the total.
    void calculateLightMap(bool staticChanged, bool entityChanged, bool fireChanged) override;
    Handle<Entity> spawnEntity(Handle<Faction> faction, bool deferVision, const std::string& entityTag,
                               const Pos3D* position, int facing, const std::string& firstWeapon,
                               const std::string& firstAmmo, const std::string& firstSlot,
                               const std::string& secondWeapon, const std::string& secondAmmo,
                               const std::string& secondSlot, int aiType) override;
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
    /// The game mode's events at the start of the current faction's turn; true when one returns
    /// from the step (the phase is entered again later).
    bool runRoundEvents();
    /// The game mode's checks at the end of a faction's turn; true when one decided the phase.
    bool runEndChecks();
    /// The scenario's own scores once the battle is decided.
    void scoreScenario();

protected:
    void recalculateStaticLight() override;

private:
    /// One pass of the turn-phase machine.
    void runPhaseMachine();
    /// Phase 4 once the start-of-turn work is done: the mode's events, the faction's new turn and
    /// what follows when none of its members can act.
    void beginFactionTurn();
    /// Every specimen and artefact lying on the map counts towards the score of a victory.
    void countRecovered() const;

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
};

/// The battle in progress as the battle layer sees it; null between games.
Battle* currentBattle();
