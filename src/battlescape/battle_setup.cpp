// The set-up of a new battle: everything a battle needs before its first round.

#include <memory>

#include "battlescape/battle.h"
#include "engine/color.h"
#include "toolkit/log.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "world/ai/faction_ai_driver.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/movement/reach_map.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/sight/light_cast.h"
#include "world/sight/sight_map.h"
#include "world/terrain/cell.h"
#include "world/world_factories.h"

namespace {

const char* const kSetupPlace = "BS::initialize()";
constexpr int kFactionCount = 11;

/// The entry of a named colour: family (azure 12, cyan 10, green 7, yellow 4, gray 21), shade.
constexpr int paletteEntry(int family, int shade) {
    return family * kColorShadeCount + shade;
}

/// The eleven sides in turn order; the index is the faction's id.
struct FactionSetup {
    int kind;
    int colour;
    /// -1 the scenario's setting for the player's organisation, -2 for the aliens, else the value.
    int ignoresMorale;
    int killMoraleType;
    bool exploredMap;
};

const FactionSetup kFactionSetups[kFactionCount] = {
    {0, paletteEntry(12, 5), -1, 2, true},  {1, paletteEntry(10, 5), -2, 1, false},
    {3, paletteEntry(12, 5), 1, 2, false},  {4, paletteEntry(7, 2), 0, 2, true},
    {5, paletteEntry(4, 3), 0, 2, true},    {6, paletteEntry(7, 2), 0, 2, true},
    {2, paletteEntry(21, 9), 1, 0, false},  {7, paletteEntry(21, 9), 1, 0, false},
    {8, paletteEntry(21, 9), 1, 0, false},  {9, paletteEntry(21, 9), 1, 0, false},
    {10, paletteEntry(21, 9), 1, 0, false},
};

}  // namespace

Pos3D battleMapSize(int mode) {
    if (mode == GAME_SANDBOX) return Pos3D(40, 40, 4);
    if (mode == GAME_EXODUS) return Pos3D(60, 60, 6);
    return Pos3D(60, 60, 4);
}

bool Battle::initialize(int width, int height, int depth) {
    logOpenBlock("Initializing BattleScape", kSetupPlace);
    phase = PHASE_SETUP;
    // A request left from the last game (a mission ended at a turn's end, then lost in an end
    // check) would end this one at its first acting phase.
    clearMissionRequests();
    const auto fail = [] {
        JLog::closeBlock(2);
        return false;
    };
    if (!loadSeedSettings()) return fail();

    hourOfDay = 12;
    if (gameMode != GAME_SANDBOX) hourOfDay = randomGen.randInt(0, 1) == 1 ? 12 : 0;
    if (gameMode == GAME_CATACLYSM) hourOfDay = 0;

    fireSpreadGrid.create(width, height, depth);
    propFireSpreadGrid.create(width, height, depth);
    round = 0;
    viewLevel = -1;
    reactionShotFailed = staticLightDirty = entityLightDirty = fireLightDirty = sightDirty = false;
    gravityOn = explosions3D = lenientLOF = knockbackOn = smashingAllowed = primedTimersRun = true;
    panicOn = !noPanic;
    renderMode = 1;
    secondaryViewMode = 0;
    unlimitedTU = unlimitedAmmo = perfectAccuracy = cheatMode;
    blastDebugMap.reset(width, height, depth, 0);

    cartographer3D.resize(width, height, depth);
    cartographer2D.resize(width, height);
    if (battleHooks.resetMessageLogs) battleHooks.resetMessageLogs();
    cellMap.deleteAll();
    cellMap.resize(width, height, depth);
    ReachMap::fitMap();
    prepareFireLight();

    resetScoreNames();
    if (gameMode == GAME_CATACLYSM && !loadScenarioSettings()) return fail();

    logInfo("Loading map...", kSetupPlace);
    if (!buildMap(width, height, depth)) return fail();

    logInfo("Loading Factions...", kSetupPlace);
    arrpTank = area51Machine = breachTurncoatA = breachTurncoatB = Handle<Entity>();
    createFactions();
    if (battleHooks.loadFactions) battleHooks.loadFactions();

    switch (gameMode) {
        case GAME_ARRP:
            teleportBannerTime = tankBannerTime = -4500;
            break;
        case GAME_AREA51:
            linkBannerTime = breachBannerTime = clanBannerTime = -4500;
            break;
        case GAME_EXODUS:
            distressBannerTime = retreatBannerTime = -4500;
            break;
        case GAME_CATACLYSM:
            messageBannerTime = -4500;
            break;
        default:
            break;
    }
    currentFactionIndex = 0;
    currentFaction = getFaction(0);
    buildAlliances();
    logInfo("..." + std::to_string(factions.size()) + " Factions loaded", kSetupPlace);
    if (!noAI)
        for (size_t i = 1; i < factions.size(); ++i)
            if (Faction* side = factions[i].get())
                side->setAIDriver(std::make_unique<FactionAIDriver>(factions[i]));

    logInfo("Initializing lightmaps", kSetupPlace);
    for (Matrix3D<int32_t>* layer : {&staticLight, &entityLight, &fireLight, &lightMap, &areaMarks}) {
        layer->create(width, height, depth);
        layer->clear();
    }
    areaMarkStamp = 0;
    {
        // Light and the first views read the map once.
        SightMap::Batch batch;
        calculateLightMap(true, true, true);
        if (battleHooks.ambientReset) battleHooks.ambientReset();
        for (Handle<Faction> h : factions)
            if (Faction* side = h.get()) side->updateMembersFOV();
    }
    updateVision();
    if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);

    breachRound = -1;
    distressCallsSent = 0;
    nukeLaunched = evacAnnounced = false;
    // The map seed fixes the map and the squads, never the course of the battle.
    reseedFromClock();
    phase = PHASE_NEW_ROUND;
    JLog::closeBlock(2);
    return true;
}

bool Battle::buildMap(int width, int height, int depth) {
    Matrix3D<int> cellChars(width, height, depth), propChars(width, height, depth);
    if (!battleHooks.loadMapChars || !battleHooks.loadMapChars(cellChars, propChars)) return false;
    return buildMapFromChars(cellChars, propChars);
}

void Battle::createFactions() {
    factions.clear();
    for (int id = 0; id < kFactionCount; ++id) {
        const FactionSetup& s = kFactionSetups[id];
        const bool ignores = s.ignoresMorale == -1   ? ignoreMoralePlayer
                             : s.ignoresMorale == -2 ? ignoreMoraleAliens
                                                     : s.ignoresMorale != 0;
        factions.push_back(WorldFactories::registerFaction(std::make_unique<Faction>(
            id, s.kind, colorPalette[s.colour], ignores, s.killMoraleType, s.exploredMap)));
    }
}

void Battle::buildAlliances() {
    const int n = static_cast<int>(factions.size());
    alliances.create(n, n, kAllianceNotHostile);
    const auto hostile = [&](int a, int b) {
        if (a >= n || b >= n) return;
        alliances.at(a, b) = alliances.at(b, a) = kAllianceHostile;
    };
    // The aliens against everyone but the reinforcements; the criminals against the police; the
    // gang and the terrorists against everyone, each other included.
    hostile(0, 1);
    for (int i = 3; i <= 10; ++i) hostile(1, i);
    hostile(7, 10);
    for (int i = 0; i < n; ++i)
        if (i != 8) hostile(8, i);
    for (int i = 0; i < n; ++i)
        if (i != 9) hostile(9, i);
}
