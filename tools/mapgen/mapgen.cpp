// Builds the map of one game mode and seed without a window or audio, through the battle's own
// set-up (seed, hour, scenario, map, in the game's order of draws), and prints the key grids of
// every level, the area grids and a hash of both; --units also lists the units of the roster and
// the items lying loose. --sweep runs a range of seeds and fails on any FATAL or ERROR entry of
// the log, on a cell or prop the roster broke by forcing a unit into it, on a unit of a side
// that does not stand on cells of its own, passable and supported, on a player's side left
// without a member, and (Cataclysm) on an area the spawning script names with "?" that is not on
// the map; with --units also on a map where the aliens' side has nobody (a battle won before it
// begins, as when the script finds no slot for them). A FATAL entry goes to standard error with
// exit code 1; bad usage gives 2.
//
//   mapgen --mode sandbox|arrp|area51|exodus|cataclysm [--seed N] [--units] [--sweep A-B]
//          [--root DIR] [--mod NAME]
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../headless_hooks.h"
#include "../tool_numbers.h"
#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "effects/effects_hooks.h"
#include "effects/particle3d_engine.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "interface/interface_hooks.h"
#include "interface/program_texts.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    int mode = -1;
    int seed = 42;
    bool seedGiven = false;
    int sweepFirst = 0, sweepLast = -1;
    bool units = false;
    std::string root = VANGUARD_STAGE_DIR;
    std::string mod;
};

const char* const kModeNames[] = {"sandbox", "arrp", "area51", "exodus", "cataclysm"};

int faultEntries = 0;
bool fatalSeen = false;
/// The first FATAL or ERROR entry, for standard error: later entries only close the log's blocks.
std::string firstFault;

void onLogEntry(int level) {
    if (level < LOG_ERROR) return;
    ++faultEntries;
    if (level == LOG_FATAL) fatalSeen = true;
    if (firstFault.empty()) firstFault = JLog::get(-1);
}

/// The key grids the set-up asked for, copied as the map loader left them.
Matrix3D<int> lastCells, lastProps;

/// The first cell or prop the roster broke while placing its units, as text; empty when none.
/// A unit put into a solid cell or prop breaks it on entering, which leaves nothing for the
/// test of the finished map to see.
std::string rosterDamage;

struct CellState {
    const CellData* data;
    Handle<Prop> prop;
};

std::vector<CellState> cellStates() {
    std::vector<CellState> out;
    for (int x = 0; x < cellMap.getSizeX(); ++x)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int z = 0; z < cellMap.getSizeZ(); ++z) {
                const Cell* cell = cellMap.at(x, y, z).get();
                out.push_back({cell ? cell->getData() : nullptr, cell ? cell->getProp() : Handle<Prop>()});
            }
    return out;
}

void installToolHooks() {
    installHeadlessBattleHooks();
    BattleHooks& h = battleHooks;
    const auto roster = h.loadFactions;
    h.loadFactions = [roster] {
        const std::vector<CellState> before = cellStates();
        if (roster) roster();
        const std::vector<CellState> after = cellStates();
        size_t i = 0;
        for (int x = 0; x < cellMap.getSizeX(); ++x)
            for (int y = 0; y < cellMap.getSizeY(); ++y)
                for (int z = 0; z < cellMap.getSizeZ(); ++z, ++i) {
                    if (!rosterDamage.empty() || i >= before.size() || i >= after.size()) continue;
                    const CellState& was = before[i];
                    if (was.data != after[i].data)
                        rosterDamage = "the roster broke the cell " +
                                       (was.data ? was.data->tag : std::string("-")) + " at " +
                                       toString(Pos3D(x, y, z));
                    else if (was.prop != after[i].prop && was.prop.get() == nullptr && !was.prop.isNull())
                        rosterDamage = "the roster broke the prop at " + toString(Pos3D(x, y, z));
                }
    };
    const auto load = h.loadMapChars;
    h.loadMapChars = [load](Matrix3D<int>& cellChars, Matrix3D<int>& propChars) {
        const bool built = load && load(cellChars, propChars);
        lastCells = cellChars;
        lastProps = propChars;
        return built;
    };
}

void clearBattle() {
    deleteParticleEngines();
    if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
    clearWorldObjects();
    delete battleScape;
    battleScape = nullptr;
    cellMap.deleteAll();
}

/// Sets up the battle of the mode and seed; false after a FATAL entry.
bool buildBattle(const Options& o, int seed) {
    gameMode = o.mode;
    randomGen.seed(seed);
    clockSeedSource = [seed] { return seed; };
    createParticleEngines();
    auto* fresh = new Battle();
    battleScape = fresh;
    const Pos3D size = battleMapSize(o.mode);
    return fresh->initialize(size.x, size.y, size.z) && !fatalSeen;
}

char keyChar(int key) {
    return static_cast<char>(static_cast<unsigned char>(key & 0xFF));
}

void printAreaGrid(std::ostream& out, const char* name, const Matrix2D<int32_t>& grid) {
    if (grid.getSizeX() == 0) return;
    out << name << " " << grid.getSizeX() << " x " << grid.getSizeY() << "\n";
    for (int y = 0; y < grid.getSizeY(); ++y) {
        for (int x = 0; x < grid.getSizeX(); ++x) out << (x ? " " : "") << std::setw(2) << grid.at(x, y);
        out << "\n";
    }
}

std::string itemText(const Item& item) {
    std::string text = item.getData() ? item.getData()->tag : std::string("?");
    if (const Item* ammo = item.getAmmo().get(); ammo && ammo->getData())
        text += " + " + ammo->getData()->tag;
    return text;
}

void printUnits(std::ostream& out, const Battle& b) {
    out << "units\n";
    for (Handle<Faction> fh : b.getFactions()) {
        const Faction* side = fh.get();
        if (!side) continue;
        for (Handle<Entity> h : side->getMembers()) {
            const Entity* unit = h.get();
            if (!unit) continue;
            out << "  " << (unit->getData() ? unit->getData()->tag : std::string("?")) << " | faction "
                << side->getId() << " | " << toString(unit->getOrigin()) << " | facing " << unit->getFacing();
            for (Handle<Item> ih : unit->getItems())
                if (const Item* item = ih.get())
                    out << " | " << (item->getSlot() ? item->getSlot()->tag : std::string("-")) << ": "
                        << itemText(*item);
            const Item* armour = unit->getArmor().get();
            out << " | armour " << (armour && armour->getData() ? armour->getData()->tag : std::string("-"));
            if (const EntityAI* ai = unit->getAI())
                out << " | AI " << ai->getType() << "\n";
            else
                out << " | no AI\n";
        }
    }
    out << "loose items\n";
    for (int z = 0; z < cellMap.getSizeZ(); ++z)
        for (int y = 0; y < cellMap.getSizeY(); ++y)
            for (int x = 0; x < cellMap.getSizeX(); ++x) {
                const Cell* cell = cellMap.at(x, y, z).get();
                if (!cell) continue;
                for (Handle<Item> ih : cell->getItems())
                    if (const Item* item = ih.get())
                        out << "  " << toString(Pos3D(x, y, z)) << " " << itemText(*item) << "\n";
            }
}

/// The first unit of a side that does not stand on cells of its own, passable and supported
/// (flying units need no floor), as text; empty when every unit stands.
std::string misplacedUnit(const Battle& b) {
    for (Handle<Faction> fh : b.getFactions()) {
        const Faction* side = fh.get();
        if (!side) continue;
        for (Handle<Entity> h : side->getMembers()) {
            const Entity* unit = h.get();
            if (!unit) continue;
            bool own = !unit->getOccupied().empty();
            for (const Pos3D& c : unit->getOccupied()) {
                const Cell* cell = cellMap.inBounds(c) ? cellMap.at(c.x, c.y, c.z).get() : nullptr;
                own = own && cell && cell->getEntity().get() == unit;
            }
            const char* fault = !own                                   ? "stands on cells it does not hold"
                                : unit->isBlockedAt(unit->getOrigin()) ? "stands in cells it cannot pass"
                                : unit->shouldFall(false, true)        ? "stands on nothing"
                                                                       : nullptr;
            if (fault)
                return (unit->getData() ? unit->getData()->tag : std::string("?")) + " of faction " +
                       std::to_string(side->getId()) + " at " + toString(unit->getOrigin()) + " " + fault;
        }
    }
    return std::string();
}

/// The areas the data folder's spawning script names with "?" (after any condition prefix), in
/// the script's order, each once.
std::vector<std::string> scriptAreaTags() {
    std::vector<std::string> tags;
    std::ifstream file(dataFolder + "/maps/cataclysm_spawning.xt");
    std::string line;
    std::vector<std::string> tokens;
    while (std::getline(file, line)) {
        tokens.clear();
        splitDataValues(line, tokens);
        if (tokens.empty()) continue;
        std::string first = tokens[0];
        if (!first.empty() && first[0] == '<' && first.find('>') != std::string::npos)
            first.erase(0, first.find('>') + 1);
        if (first.size() < 2 || first[0] != '?') continue;
        first.erase(0, 1);
        if (std::find(tags.begin(), tags.end(), first) == tags.end()) tags.push_back(first);
    }
    return tags;
}

/// The first of the areas the spawning script names that no slot of the map holds, as text;
/// empty when every one is there. Such an area's units and props are never placed.
std::string missingScriptArea(const Battle& b, const std::vector<std::string>& tags) {
    const Matrix2D<int32_t>& slots = b.cataclysmAreaTypes;
    for (const std::string& tag : tags) {
        const int index = getCompendiumIndex(cataclysmAreas, tag);
        bool found = false;
        for (int x = 0; x < slots.getSizeX() && !found; ++x)
            for (int y = 0; y < slots.getSizeY() && !found; ++y)
                found = index >= 0 && slots.at(x, y) == index;
        if (!found) return "the spawning script's area " + tag + " is not on the map";
    }
    return std::string();
}

/// Text when the player's side has no member after the set-up (the battle would be lost at once).
std::string emptyPlayerSide(const Battle& b) {
    const Faction* player = b.getFaction(0).get();
    if (player)
        for (Handle<Entity> h : player->getMembers())
            if (h.get()) return std::string();
    return "the player's side has no member";
}

/// With --units: the aliens' side (faction 1) without a member, as text; empty when it has one.
std::string emptyAlienSide(const Battle& b) {
    const Faction* aliens = b.getFaction(1).get();
    if (aliens)
        for (Handle<Entity> h : aliens->getMembers())
            if (h.get()) return std::string();
    return "the aliens' side has no member";
}

/// FNV-1a over the text: the same map gives the same hash in every run and build.
uint64_t hashText(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

/// The key grids and area grids of the battle just built.
std::string mapText(const Battle& b) {
    std::ostringstream out;
    const int w = lastCells.getSizeX(), hgt = lastCells.getSizeY(), d = lastCells.getSizeZ();
    out << "map " << w << " x " << hgt << " x " << d << ", seed " << b.getMapSeed() << ", hour "
        << b.getHourOfDay() << ", ground " << (groundCellRecord ? groundCellRecord->tag : std::string("-"))
        << ", earth " << (earthCellRecord ? earthCellRecord->tag : std::string("-")) << "\n";
    for (int z = 0; z < d; ++z) {
        out << "level " << z << ": cells | props\n";
        for (int y = 0; y < hgt; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) row += keyChar(lastCells.at(x, y, z));
            row += '|';
            for (int x = 0; x < w; ++x) row += keyChar(lastProps.at(x, y, z));
            out << row << "\n";
        }
    }
    if (gameMode == GAME_CATACLYSM) {
        printAreaGrid(out, "area codes", b.cataclysmAreaTypes);
        printAreaGrid(out, "area facings", b.cataclysmAreaRotations);
    } else {
        printAreaGrid(out, "area types", gameMode == GAME_EXODUS ? b.exodusAreaTypes : b.spawnTerrain);
    }
    if (gameMode == GAME_EXODUS) {
        out << "evacuation slot (" << b.exodusEvacArea.x << ", " << b.exodusEvacArea.y << "), cells";
        for (const Pos3D& p : b.exodusEvacCells) out << " " << toString(p);
        out << "\n";
    }
    return out.str();
}

int usage() {
    std::cerr << "usage: mapgen --mode sandbox|arrp|area51|exodus|cataclysm [--seed N] [--units]\n"
                 "              [--sweep A-B] [--root DIR] [--mod NAME]\n"
                 "  --seed N     the map seed, 1 to 2147483647 (default 42)\n"
                 "  --units      also run the roster and list its units and the loose items; in a sweep,\n"
                 "               also fail on a map whose aliens' side has nobody\n"
                 "  --sweep A-B  build the maps of seeds A to B (at most 100000 seeds); fails on any FATAL\n"
                 "               or ERROR entry\n"
                 "  --root DIR   folder holding core/ and the data folder (default: the staged content)\n"
                 "  --mod NAME   read the data folder \"data-NAME\" (a folder's name: no '/', '\\' or '..')\n"
                 "  Not together: --sweep with --seed.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mode" && hasValue) {
            const std::string name = argv[++i];
            for (int m = 0; m < 5; ++m)
                if (name == kModeNames[m]) o.mode = m;
            if (o.mode < 0) return usage();
        } else if (arg == "--seed" && hasValue) {
            if (!readToolNumber(argv[++i], 1, kToolMaxSeed, o.seed)) return usage();
            o.seedGiven = true;
        } else if (arg == "--units") {
            o.units = true;
        } else if (arg == "--sweep" && hasValue) {
            if (!readSweepRange(argv[++i], kMapMaxSweepSeeds, o.sweepFirst, o.sweepLast)) return usage();
        } else if (arg == "--root" && hasValue) {
            if (!readToolText(argv[++i], o.root)) return usage();
        } else if (arg == "--mod" && hasValue) {
            std::string refusal;
            if (!readToolModName(argv[++i], o.mod, refusal)) {
                if (!refusal.empty()) std::cerr << "mapgen: " << refusal << "\n";
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (o.mode < 0) return usage();
    // A sweep builds the seeds of its range: a seed beside it would be ignored.
    if (o.sweepLast >= o.sweepFirst && o.seedGiven) {
        std::cerr << "mapgen: --sweep and --seed cannot go together\n";
        return usage();
    }

    const fs::path logPath = fs::temp_directory_path() / ("mapgen-" + std::to_string(::getpid()) + ".log");
    std::error_code ec;
    fs::current_path(o.root, ec);
    if (ec) {
        std::cerr << "mapgen: cannot enter " << o.root << ": " << ec.message() << "\n";
        return 2;
    }
    JLog::setFileName(logPath.string());
    JLog::setFirstLine("Quarrow map generator");
    JLog::setMinLevel(LOG_INFO);
    JLog::setCallback(onLogEntry);
    const auto fail = [&](const std::string& what) {
        std::cerr << "mapgen: " << what << ": " << (firstFault.empty() ? JLog::get(-1) : firstFault) << "\n";
        fs::remove(logPath, ec);
        return 1;
    };

    // A refused seed takes its battle down before the datasets its props and units point into
    // (left to the program's end, they were freed in the wrong order), and leaves no log behind.
    const auto refuse = [&](int seed, const std::string& why) {
        std::cerr << "mapgen: seed " << seed << ": " << why << "\n";
        clearBattle();
        clearDatasetRecords();
        fs::remove(logPath, ec);
        return 1;
    };

    dataFolder = o.mod.empty() ? std::string("data") : "data-" + o.mod;
    buildNamedColors();
    installToolHooks();
    registerDatasetLoaders();
    if (!DataLoaders::loadDataset() || fatalSeen) return fail("the datasets did not load");

    if (o.sweepLast >= o.sweepFirst) {
        const std::vector<std::string> areaTags =
            o.mode == GAME_CATACLYSM ? scriptAreaTags() : std::vector<std::string>();
        // Counted wider than a seed: a range ending at the largest seed has no int past its end.
        for (long long next = o.sweepFirst; next <= o.sweepLast; ++next) {
            const int seed = static_cast<int>(next);
            const int before = faultEntries;
            rosterDamage.clear();
            if (!buildBattle(o, seed)) return fail("seed " + std::to_string(seed));
            if (faultEntries != before) {
                const std::string why = firstFault.empty() ? JLog::get(-1) : firstFault;
                return refuse(seed, "logged an error: " + why);
            }
            if (!rosterDamage.empty()) return refuse(seed, rosterDamage);
            if (const std::string unit = misplacedUnit(*static_cast<Battle*>(battleScape)); !unit.empty())
                return refuse(seed, unit);
            const Battle& built = *static_cast<Battle*>(battleScape);
            if (const std::string side = emptyPlayerSide(built); !side.empty()) return refuse(seed, side);
            if (const std::string side = o.units ? emptyAlienSide(built) : std::string(); !side.empty())
                return refuse(seed, side);
            if (const std::string area = missingScriptArea(built, areaTags); !area.empty())
                return refuse(seed, area);
            clearBattle();
        }
        std::cout << "sweep " << kModeNames[o.mode] << " " << o.sweepFirst << "-" << o.sweepLast << ": "
                  << (o.sweepLast - o.sweepFirst + 1) << " maps, no error\n";
    } else {
        if (!buildBattle(o, o.seed)) return fail("the map could not be built");
        const std::string text = mapText(*static_cast<Battle*>(battleScape));
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(hashText(text)));
        std::cout << "mapgen " << kModeNames[o.mode] << " seed " << o.seed << "\n"
                  << text << "hash " << hash << "\n";
        if (o.units) printUnits(std::cout, *static_cast<Battle*>(battleScape));
        clearBattle();
    }
    clearDatasetRecords();
    fs::remove(logPath, ec);
    return 0;
}
