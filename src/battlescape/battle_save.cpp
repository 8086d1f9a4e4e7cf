// The battle's saved form: the map of cells, the message logs, then the record's fields in
// declaration order. The load trusts nothing it reads: every size, count, index and position is
// checked against what a battle can hold, and against the map once the map is known.

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "data/cell_data.h"
#include "toolkit/log.h"
#include "toolkit/path2d.h"
#include "toolkit/path3d.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/saved_numbers.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

const char* const kBattlePlace = "BS::BattleScape()";

/// The largest map any game mode builds.
const Pos3D kMaxMapSize(60, 60, 6);
/// The factions the set-up makes; a save holds no more.
constexpr uint32_t kMaxFactions = 11;
/// A battle is saved only while a faction acts.
constexpr int kSavedPhase = PHASE_FACTION_ACTS;
constexpr int kRenderModeCount = 4;
constexpr int kHoursPerDay = 24;
/// The mode grids of the Exodus (5 by 5 areas) and Cataclysm (6 by 6) maps.
constexpr int kSavedExodusAreas = 5;
constexpr int kSavedCataclysmAreas = 6;
/// The Exodus map sends its distress call twice at most.
constexpr int kMaxDistressCalls = 2;
/// A light layer's cell sums the lights reaching it: every object a battle holds (three managers
/// of 65,536) at 255 comes to about fifty million; three such layers add up inside the int range.
constexpr int32_t kMaxLayerLight = 100'000'000;

std::string sizeText(int x, int y, int z) {
    return coordText(x, y, z);
}

template <typename T>
std::string sizeOf(const Matrix3D<T>& grid) {
    return sizeText(grid.getSizeX(), grid.getSizeY(), grid.getSizeZ());
}

template <typename T>
bool sameSize(const Matrix3D<T>& grid, const Pos3D& size) {
    return grid.getSizeX() == size.x && grid.getSizeY() == size.y && grid.getSizeZ() == size.z;
}

/// What went wrong, as one ERROR, with the reason a reader below gave when it refused a value;
/// the stream is failed so nothing after it reads on, and the line is noted for the game's load.
bool refuse(std::istream& in, const std::string& what) {
    const std::string why = takeSavedFault();
    const std::string text = why.empty() ? what : what + ": " + why;
    logError("Damaged saved battle: " + text, kBattlePlace);
    return refuseSaved(in, text);
}

/// A part of the battle that could not be read: the value its reader refused, or, when it gave
/// no reason, `cutShort` after the part's name.
bool refusePart(std::istream& in, const std::string& part, const std::string& cutShort) {
    const std::string why = takeSavedFault();
    return refuse(in, why.empty() ? part + cutShort : part + ": " + why);
}

/// A number of the battle's own outside lo..hi is refused, naming it.
bool numberWithin(std::istream& in, const std::string& field, int64_t value, int64_t lo, int64_t hi) {
    return savedNumberWithin(in, field, value, lo, hi) || refuse(in, takeSavedFault());
}

template <typename Grid>
bool cellsWithin(std::istream& in, const std::string& field, const Grid& grid, int64_t lo, int64_t hi) {
    return savedCellsWithin(in, field, grid, lo, hi) || refuse(in, takeSavedFault());
}

}  // namespace

void Battle::serialize(std::ostream& out) const {
    logOpenBlock("Serializing BattleScape", kBattlePlace);
    writeTerrainCellRecords(out);
    cellMap.serialize(out);
    if (battleHooks.serializeMessageLogs) {
        battleHooks.serializeMessageLogs(out);
    } else {
        // Two empty logs: the combat log and the short log.
        writeLE32(out, uint32_t{0});
        writeLE32(out, uint32_t{0});
    }

    writeBinary(out, mapSeed);
    writeBinary(out, seedManual);
    for (const Matrix3D<int32_t>* layer : {&staticLight, &entityLight, &fireLight, &lightMap})
        layer->serialize(out);
    writeVector(out, lightItems);

    writeVector(out, primedItems);
    writeVector(out, proximityItems);
    writeVector(out, pendingProximityItems);
    writeVector(out, panicCandidates);
    writeVector(out, openDoors);

    writeVector(out, factions);
    currentFaction.serialize(out);
    writeBinary(out, currentFactionIndex);
    alliances.serialize(out);
    writeBinary(out, hourOfDay);

    writePendingMutations(out);
    writeTimedFactionChanges(out);

    writeBinary(out, phase);
    writeVector(out, saProps);
    writeVector(out, saItems);
    writeBinary(out, round);

    for (bool flag :
         {gravityOn, explosions3D, lenientLOF, panicOn, knockbackOn, smashingAllowed, primedTimersRun})
        writeBinary(out, flag);
    writeBinary(out, renderMode);
    for (bool flag : {unlimitedTU, unlimitedAmmo, perfectAccuracy}) writeBinary(out, flag);

    spawnTerrain.serialize(out);
    for (const Handle<Entity>* unit : {&arrpTank, &area51Machine, &breachTurncoatA, &breachTurncoatB})
        unit->serialize(out);
    writeBinary(out, breachRound);

    exodusAreaTypes.serialize(out);
    writeBinary(out, exodusEvacArea);
    writeVector(out, exodusEvacCells);
    writeBinary(out, distressCallsSent);

    cataclysmAreaTypes.serialize(out);
    cataclysmAreaRotations.serialize(out);
    writeBinary(out, cataclysmEvacArea);
    writeVector(out, cataclysmEvacCells);
    JLog::closeBlock(2);
}

Battle::Battle(std::istream& in) {
    logOpenBlock("Unserializing saved BattleScape", kBattlePlace);
    if (!unserialize(in)) failRead(in);
    JLog::closeBlock(2);
}

bool Battle::unserialize(std::istream& in) {
    // Whatever an earlier read noted is not this one's.
    takeSavedFault();
    Pos3D mapSize;
    if (!readTerrainRecords(in) || !readCellMap(in, mapSize) || !readMessageLogs(in) ||
        !readSeedAndLight(in, mapSize) || !readItemAndDoorLists(in) || !readFactions(in))
        return false;
    // Delayed mutations and temporary changes of side.
    if (!readPendingMutations(in))
        return refusePart(in, "the pending mutations", " are damaged or cut short");
    if (!readTimedFactionChanges(in))
        return refusePart(in, "the timed faction changes", " are damaged or cut short");
    if (!readTurnPhase(in) || !readRulesAndCheats(in) || !readModeFields(in, mapSize) ||
        !checkManagersAgainstMap(in, mapSize))
        return false;
    resetUnsavedState(mapSize);
    return true;
}

bool Battle::readTerrainRecords(std::istream& in) {
    int32_t terrainIds[2];
    if (!readBinary(in, terrainIds[0]) || !readBinary(in, terrainIds[1]))
        return refuse(in, "it ends in the ground and earth cell records");
    const CellData* terrain[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const int32_t id = terrainIds[i];
        if (id == -1) continue;
        if (id < 0 || static_cast<size_t>(id) >= cellCompendium.size() ||
            !cellCompendium[static_cast<size_t>(id)])
            return refuse(in, std::string(i == 0 ? "ground" : "earth") + " cell record id " +
                                  intToString(id) + " is past the " + std::to_string(cellCompendium.size()) +
                                  " cell types");
        terrain[i] = cellCompendium[static_cast<size_t>(id)].get();
    }
    groundCellRecord = terrain[0];
    earthCellRecord = terrain[1];
    return true;
}

bool Battle::readCellMap(std::istream& in, Pos3D& mapSize) {
    int32_t sizes[3];
    for (int32_t& s : sizes)
        if (!readBinary(in, s)) return refuse(in, "it ends in the map size");
    mapSize = Pos3D(sizes[0], sizes[1], sizes[2]);
    if (mapSize.x < 1 || mapSize.y < 1 || mapSize.z < 1 || mapSize.x > kMaxMapSize.x ||
        mapSize.y > kMaxMapSize.y || mapSize.z > kMaxMapSize.z)
        return refuse(in, "map size " + toString(mapSize) + " is beyond " + toString(kMaxMapSize));
    cellMap.deleteAll();
    cellMap.create(mapSize.x, mapSize.y, mapSize.z);
    for (int x = 0; x < mapSize.x; ++x)
        for (int y = 0; y < mapSize.y; ++y)
            for (int z = 0; z < mapSize.z; ++z) {
                std::unique_ptr<Cell>& cell = cellMap.at(x, y, z);
                if (!readOptional(in, cell))
                    return refusePart(in, "cell " + coordText(x, y, z), " is damaged or cut short");
                if (!cell) return refuse(in, "cell " + coordText(x, y, z) + " is missing");
                if (cell->getPos() != Pos3D(x, y, z))
                    return refuse(
                        in, "cell " + coordText(x, y, z) + " says it lies at " + toString(cell->getPos()));
            }
    return true;
}

bool Battle::readMessageLogs(std::istream& in) {
    if (battleHooks.unserializeMessageLogs) {
        if (!battleHooks.unserializeMessageLogs(in) || !in.good())
            return refusePart(in, "the message logs", " are damaged or cut short");
    } else {
        uint32_t combatCount, shortCount;
        if (!readLE32(in, combatCount) || !readLE32(in, shortCount))
            return refuse(in, "it ends in the message logs");
        if (combatCount != 0 || shortCount != 0)
            return refuse(in, "the message logs hold messages that no message log can read");
    }
    return true;
}

bool Battle::readSeedAndLight(std::istream& in, const Pos3D& mapSize) {
    if (!readBinary(in, mapSeed) || !readBinary(in, seedManual)) return refuse(in, "it ends in the map seed");
    const struct {
        Matrix3D<int32_t>* grid;
        const char* name;
    } layers[] = {{&staticLight, "static light"},
                  {&entityLight, "carried light"},
                  {&fireLight, "fire light"},
                  {&lightMap, "light map"}};
    for (const auto& layer : layers) {
        if (!layer.grid->unserialize(in, mapSize))
            return refusePart(in, std::string("the ") + layer.name,
                              " is damaged, cut short or larger than the map");
        if (!sameSize(*layer.grid, mapSize))
            return refuse(in, std::string("the ") + layer.name + " is " + sizeOf(*layer.grid) + ", the map " +
                                  toString(mapSize));
        // The map is the layers' sum, cut at the brightest light.
        const bool sum = layer.grid == &lightMap;
        if (!cellsWithin(in, layer.name, *layer.grid, (sum ? -3 : -1) * int64_t{kMaxLayerLight},
                         sum ? kBrightestLight : kMaxLayerLight))
            return false;
    }
    if (!readVector(in, lightItems, kMaxManagerSlots)) return refuse(in, "the light items are damaged");
    return true;
}

bool Battle::readItemAndDoorLists(std::istream& in) {
    if (!readVector(in, primedItems, kMaxManagerSlots) || !readVector(in, proximityItems, kMaxManagerSlots) ||
        !readVector(in, pendingProximityItems, kMaxManagerSlots) ||
        !readVector(in, panicCandidates, kMaxManagerSlots))
        return refuse(in, "the lists of primed and proximity items or panic candidates are damaged");
    if (!readVector(in, openDoors, kMaxSavedCount)) return refuse(in, "the open doors are damaged");
    for (const Pos3D& p : openDoors)
        if (!cellMap.inBounds(p)) return refuse(in, "open door " + toString(p) + " lies outside the map");
    return true;
}

bool Battle::readFactions(std::istream& in) {
    uint32_t factionCount;
    if (!readLE32(in, factionCount)) return refuse(in, "it ends in the factions");
    if (factionCount < 1 || factionCount > kMaxFactions)
        return refuse(in, "faction count " + std::to_string(factionCount));
    for (uint32_t i = 0; i < factionCount; ++i) {
        Handle<Faction> h;
        if (!h.unserialize(in)) return refuse(in, "it ends in the factions");
        const Faction* side = h.get();
        if (!side || side->getId() != static_cast<int>(i))
            return refuse(
                in, "faction " + std::to_string(i) + " of the turn order is " +
                        (side ? "saved with id " + intToString(side->getId()) : std::string("missing")));
        factions.push_back(h);
    }
    if (!currentFaction.unserialize(in) || !readBinary(in, currentFactionIndex))
        return refuse(in, "it ends in the current faction");
    if (currentFactionIndex < 0 || currentFactionIndex >= static_cast<int>(factionCount))
        return refuse(in, "current faction index " + intToString(currentFactionIndex) + " for " +
                              std::to_string(factionCount) + " factions");
    if (currentFaction != factions[static_cast<size_t>(currentFactionIndex)])
        return refuse(in, "the current faction is not faction " + intToString(currentFactionIndex));
    const int n = static_cast<int>(factionCount);
    if (!alliances.unserialize(in, n, n))
        return refuse(in, "the alliance table is damaged or larger than the factions");
    if (alliances.getSizeX() != n || alliances.getSizeY() != n)
        return refuse(in, "the alliance table is " + coordText(alliances.getSizeX(), alliances.getSizeY()) +
                              " for " + intToString(n) + " factions");
    // A relation picks the variant of a combat message.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (const int relation = alliances.at(a, b);
                relation != kAllianceHostile && relation != kAllianceNotHostile)
                return refuse(in, "the alliance of factions " + intToString(a) + " and " + intToString(b) +
                                      " is " + intToString(relation) + ", not " +
                                      intToString(kAllianceHostile) + " (hostile) or " +
                                      intToString(kAllianceNotHostile) + " (not hostile)");
    if (!readBinary(in, hourOfDay)) return refuse(in, "it ends in the hour of day");
    if (hourOfDay < 0 || hourOfDay >= kHoursPerDay)
        return refuse(in, "hour of day " + intToString(hourOfDay));
    return true;
}

bool Battle::readTurnPhase(std::istream& in) {
    if (!readBinary(in, phase)) return refuse(in, "it ends in the phase");
    if (phase != kSavedPhase)
        return refuse(in, "phase " + intToString(phase) + " (a battle is saved only while a faction acts)");
    if (!readVector(in, saProps, kMaxManagerSlots) || !readVector(in, saItems, kMaxManagerSlots) ||
        !readBinary(in, round))
        return refuse(in, "the props and items with round triggers or the round are damaged");
    // The first round begins before any faction acts.
    return numberWithin(in, "round", round, 1, kMaxSavedRound);
}

bool Battle::readRulesAndCheats(std::istream& in) {
    for (bool* flag :
         {&gravityOn, &explosions3D, &lenientLOF, &panicOn, &knockbackOn, &smashingAllowed, &primedTimersRun})
        if (!readBinary(in, *flag)) return refuse(in, "it ends in the rule toggles");
    if (!readBinary(in, renderMode)) return refuse(in, "it ends in the render mode");
    if (renderMode < 0 || renderMode >= kRenderModeCount)
        return refuse(in, "render mode " + intToString(renderMode));
    for (bool* flag : {&unlimitedTU, &unlimitedAmmo, &perfectAccuracy})
        if (!readBinary(in, *flag)) return refuse(in, "it ends in the cheat toggles");
    return true;
}

bool Battle::readModeFields(std::istream& in, const Pos3D& mapSize) {
    if (!spawnTerrain.unserialize(in, mapSize.x, mapSize.y))
        return refuse(in, "the spawn terrain is damaged or larger than the map");
    for (Handle<Entity>* unit : {&arrpTank, &area51Machine, &breachTurncoatA, &breachTurncoatB})
        if (!unit->unserialize(in)) return refuse(in, "it ends in the units of the mode's events");
    if (!readBinary(in, breachRound)) return refuse(in, "it ends in the breach round");
    if (!exodusAreaTypes.unserialize(in, kSavedExodusAreas, kSavedExodusAreas) ||
        !readBinary(in, exodusEvacArea) || !readVector(in, exodusEvacCells, kMaxSavedCount) ||
        !readBinary(in, distressCallsSent))
        return refuse(in, "the Exodus areas or evacuation zone are damaged or too large");
    if (!cataclysmAreaTypes.unserialize(in, kSavedCataclysmAreas, kSavedCataclysmAreas) ||
        !cataclysmAreaRotations.unserialize(in, kSavedCataclysmAreas, kSavedCataclysmAreas) ||
        !readBinary(in, cataclysmEvacArea) || !readVector(in, cataclysmEvacCells, kMaxSavedCount))
        return refuse(in, "the Cataclysm areas or evacuation zone are damaged or too large");
    // The zones' slots index the mode grids; (-1, -1) is a zone not chosen yet.
    const auto slotOrUnset = [](const Pos2D& slot, int areas) {
        return (slot.x == -1 && slot.y == -1) ||
               (slot.x >= 0 && slot.x < areas && slot.y >= 0 && slot.y < areas);
    };
    if (!slotOrUnset(exodusEvacArea, kSavedExodusAreas))
        return refuse(in, "Exodus evacuation area " + coordText(exodusEvacArea.x, exodusEvacArea.y));
    if (!slotOrUnset(cataclysmEvacArea, kSavedCataclysmAreas))
        return refuse(in, "Cataclysm evacuation area " + coordText(cataclysmEvacArea.x, cataclysmEvacArea.y));
    if (distressCallsSent < 0 || distressCallsSent > kMaxDistressCalls)
        return refuse(in, "distress calls sent " + intToString(distressCallsSent));
    // The round the base was breached in, -1 before.
    if (!numberWithin(in, "breach round", breachRound, -1, round)) return false;
    for (const std::vector<Pos3D>* zone : {&exodusEvacCells, &cataclysmEvacCells})
        for (const Pos3D& p : *zone)
            if (!cellMap.inBounds(p))
                return refuse(in, "evacuation cell " + toString(p) + " lies outside the map");
    return true;
}

bool Battle::checkManagersAgainstMap(std::istream& in, const Pos3D& mapSize) const {
    for (size_t slot = 0; slot < entityManager.getSlotCount(); ++slot)
        if (const Entity* unit = entityManager.getInSlot(slot);
            unit && !sameSize(unit->getFOVGrid(), mapSize))
            return refuse(in, "the field of view of " + printableText(unit->getName()) + " is " +
                                  sizeOf(unit->getFOVGrid()) + ", the map " + toString(mapSize));
    for (size_t slot = 0; slot < factionManager.getSlotCount(); ++slot) {
        const Faction* side = factionManager.getInSlot(slot);
        if (!side) continue;
        const Matrix3D<uint8_t>* explored = side->getExploredMap();
        if (!sameSize(side->getViewCounts(), mapSize) || (explored && !sameSize(*explored, mapSize)))
            return refuse(in, "the sight grids of faction " + intToString(side->getId()) + " are " +
                                  sizeOf(side->getViewCounts()) + ", the map " + toString(mapSize));
    }
    return true;
}

void Battle::resetUnsavedState(const Pos3D& mapSize) {
    areaMarks.create(mapSize.x, mapSize.y, mapSize.z);
    areaMarks.clear();
    areaMarkStamp = 0;
    fireSpreadGrid.create(mapSize.x, mapSize.y, mapSize.z);
    fireSpreadGrid.clear();
    propFireSpreadGrid.create(mapSize.x, mapSize.y, mapSize.z);
    propFireSpreadGrid.clear();
    blastDebugMap.reset(mapSize.x, mapSize.y, mapSize.z, 0);
    viewLevel = -1;
    secondaryViewMode = 0;
    reactionShotFailed = staticLightDirty = entityLightDirty = fireLightDirty = sightDirty = false;
    // The strike's round has passed in a loaded Cataclysm battle: it stays launched, so that
    // what it destroys scores as it would have unsaved and it is never launched again.
    nukeLaunched = gameMode == GAME_CATACLYSM && nukeTurn != 0 && round >= nukeTurn;
    // The zone's round came before the save: its corners were shown then, not to be shown twice.
    evacAnnounced = evacuationDue();
    for (int32_t* banner : {&teleportBannerTime, &tankBannerTime, &linkBannerTime, &breachBannerTime,
                            &clanBannerTime, &distressBannerTime, &retreatBannerTime, &messageBannerTime})
        *banner = -4500;
    // The path searches work on grids of the map's size, which a new process has not sized yet.
    cartographer3D.resize(mapSize.x, mapSize.y, mapSize.z);
    cartographer2D.resize(mapSize.x, mapSize.y);
    // A request left by the game that was running must not decide this one.
    clearMissionRequests();
}
