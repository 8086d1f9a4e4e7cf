// Checks the game's datasets without a window or audio: runs the game's own loaders on a
// folder that holds core/ and the data folder, prints the log block and exits 0, or 1 with the
// fatal entry on standard error. --strict also fails on ERROR and WARNING entries and on a
// numeric column that holds no number or one out of range (the game itself reads those
// leniently), on a name of required.txt that no dataset holds, on a missing required.txt, and
// on a material without the sounds of a sound class or ambient loop groups out of their first
// thirteen places, and on interface content the code cannot play as written: window particles
// whose triggers differ from those their class handles (each once per opening, the profile's
// rows in the order of its rebuild), trigger times beyond a particle's shortest life, and combat
// styles without the particle chain their line colour comes from. Where the data folder has maps, the seed
// file and (without a mod) the sandbox map's keys are checked, every cell and prop key of every
// area of the area files (with a mod: of the Cataclysm's blueprints) whether a layout places the
// area or not, and the map of every mode (with a mod: the Cataclysm mode's) is built once as the
// game builds it, through every map and script reader; a FATAL entry of a build is a fault like any
// other, named with its file and line. Every line of the spawning script is read whatever a layout
// runs. What the game reads at start
// besides is read by its own code first: the window's icon, the font sets and their sheets, and
// the data folder's release file.
#include <SDL/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../headless_hooks.h"
#include "../tool_numbers.h"
#include "abilities/ability_hooks.h"
#include "battlescape/battle.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_table.h"
#include "data/map_keys.h"
#include "data/material_data.h"
#include "data/prop_data.h"
#include "effects/effects_hooks.h"
#include "effects/particle3d_engine.h"
#include "effects/sound_data.h"
#include "engine/color.h"
#include "engine/engine.h"
#include "engine/resource_mgr.h"
#include "engine/startup.h"
#include "game/content_checks.h"
#include "game/dataset_registration.h"
#include "game/release_check.h"
#include "interface/interface_hooks.h"
#include "interface/program_texts.h"
#include "missions/maps/area_maps.h"
#include "missions/maps/cataclysm_layout.h"
#include "missions/maps/map_loading.h"
#include "missions/mission_hooks.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_blocks.h"
#include "missions/scripts/spawning_script.h"
#include "stop_at_first_fatal.h"
#include "toolkit/grid.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "world/battle_hooks.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/world_objects.h"

namespace {

std::filesystem::path logPath;
std::vector<std::string> firstFatals;

/// The log entries of the map builds, [first, end) each: their WARNING entries (a placement that
/// had to give up a choice) are the game's ordinary play, as the map generator's sweep takes them.
std::vector<std::pair<int, int>> buildEntries;

void printLog() {
    std::ifstream in(logPath, std::ios::binary);
    std::cout << in.rdbuf() << std::endl;
}

void onLogEntry(int level) {
    if (level != LOG_FATAL) return;
    if (StopAtFirstFatal* part = StopAtFirstFatal::current()) {
        // The part's first FATAL entry: a muted part passes no later one here.
        firstFatals.push_back(JLog::get(-1));
        part->stop();
        return;
    }
    printLog();
    std::cerr << JLog::get(-1) << std::endl;
    std::error_code ec;
    std::filesystem::remove(logPath, ec);
    std::exit(1);
}

// The names the code refers to, listed in required.txt beside core/ as lines of
// "<dataset display name><tab><field><tab><text>" ("#" starts a comment), the field being the
// one the code looks the record up by: "tag", "name" (the display name) or, for the 2-D
// particles, "group". Each complaint is one line. Without the file nothing is checked: a
// complaint under --strict, where a lost file must not pass for a complete one, and a note
// otherwise.
int checkRequiredNames(std::ostream& complaints, bool strict) {
    std::ifstream in("required.txt");
    if (!in) {
        if (strict) {
            complaints << "required.txt: missing, so no required name was checked\n";
            return 1;
        }
        std::cout << "datacheck: no required.txt, required names not checked\n";
        return 0;
    }
    int missing = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "required.txt line " + std::to_string(number) + ": ";
        const size_t tab = line.find('\t'), tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        if (tab2 == std::string::npos) {
            complaints << where << "expected <dataset><tab><field><tab><text>: " << line << "\n";
            ++missing;
            continue;
        }
        const std::string dataset = line.substr(0, tab), field = line.substr(tab + 1, tab2 - tab - 1),
                          text = line.substr(tab2 + 1);
        const DatasetEntry* entry = nullptr;
        for (const DatasetEntry& e : datasetTable())
            if (dataset == e.displayName) entry = &e;
        if (!entry) {
            complaints << where << "unknown dataset \"" << dataset << "\"\n";
            ++missing;
            continue;
        }
        const auto lookup = entry->lookups.find(field);
        if (lookup == entry->lookups.end()) {
            complaints << where << "dataset \"" << dataset << "\" cannot be searched by " << field << "\n";
            ++missing;
        } else if (!lookup->second(text)) {
            complaints << where << dataset << " has no " << field << " \"" << text << "\"\n";
            ++missing;
        }
    }
    return missing;
}

// Every material has the sounds of every sound class: a FALL, DROP and PICK_UP sound, and a
// MELEE_HIT sound wherever the class has one on some material (a class of items that never
// strike has none). A hole is silence where an item lands or hits. Each hole is one line.
int checkClassSounds(std::ostream& complaints) {
    int holes = 0;
    for (const auto& soundClass : soundClassCompendium) {
        for (int type = 0; type < SOUND_CLASS_SOUND_TYPE_COUNT; ++type) {
            auto soundOf = [&](const MaterialData& m) -> const SoundData* {
                const size_t t = static_cast<size_t>(type), id = static_cast<size_t>(soundClass->id);
                return t < m.classSounds.size() && id < m.classSounds[t].size() ? m.classSounds[t][id]
                                                                                : nullptr;
            };
            const bool optional = type == SOUND_CLASS_MELEE_HIT &&
                                  std::none_of(materialCompendium.begin(), materialCompendium.end(),
                                               [&](const auto& m) { return soundOf(*m) != nullptr; });
            if (optional) continue;
            for (const auto& material : materialCompendium) {
                if (soundOf(*material)) continue;
                complaints << "Sound Classes: " << soundClass->tag << " has no "
                           << soundClassSoundTypeNames[type] << " sound on " << material->tag << "\n";
                ++holes;
            }
        }
    }
    return holes;
}

// The map files of the data folder, when it has a maps folder: the seed file's "[MAP_SEED]"
// lines, and (for the game's own data) the sandbox map read as the game reads it, with every
// cell key naming a cell type and every prop key a prop ("#" and a blank: none). Each fault is
// one line; the reader's own ERROR entries count under --strict as every entry does.
int checkMapFiles(std::ostream& complaints, bool modChosen) {
    const std::filesystem::path maps = std::filesystem::path(dataFolder) / "maps";
    if (!std::filesystem::is_directory(maps)) return 0;
    int faults = 0;
    const std::string seedPath = (maps / "_seed.xt").string();
    std::ifstream seed(seedPath);
    if (!seed) {
        complaints << seedPath << ": missing\n";
        ++faults;
    }
    std::string line;
    bool seedGiven = false;
    for (int number = 1; seed && std::getline(seed, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> tokens;
        splitDataValues(line, tokens);
        if (tokens.empty()) continue;
        const std::string& t = tokens[0];
        const std::string key = "[MAP_SEED]";
        // The seed is 32 bits: a longer number used to pass, and the game drew from the clock.
        const bool seedOk = t.size() > key.size() && t.size() <= key.size() + 10 &&
                            t.compare(0, key.size(), key) == 0 &&
                            t.find_first_not_of("0123456789", key.size()) == std::string::npos &&
                            std::stoull(t.substr(key.size())) <= 0xFFFFFFFFull;
        if (!seedOk || tokens.size() > 1) {
            complaints << seedPath << " line " << number << ": expected [MAP_SEED] and a number from 0 to "
                       << "4294967295: " << printableText(line) << "\n";
            ++faults;
        }
        seedGiven = true;
    }
    if (seed.is_open() && !seedGiven) {
        complaints << seedPath << ": no [MAP_SEED] line\n";
        ++faults;
    }
    if (modChosen) return faults;

    const std::string sandboxPath = (maps / "sandbox.xt").string();
    if (!std::filesystem::exists(sandboxPath)) {
        complaints << sandboxPath << ": missing\n";
        return faults + 1;
    }
    Matrix3D<int> cells(40, 40, 4), props(40, 40, 4);
    if (!loadWholeMapFile(sandboxPath, cells, props)) return faults + 1;
    const MapKeys keys;
    for (int z = 0; z < cells.getSizeZ(); ++z)
        for (int y = 0; y < cells.getSizeY(); ++y)
            for (int x = 0; x < cells.getSizeX(); ++x) {
                const int cellKey = cells.at(x, y, z), propKey = props.at(x, y, z);
                const bool cellKnown = keys.knowsCell(cellKey), propKnown = keys.knowsProp(propKey);
                const std::string where = sandboxPath + " level " + std::to_string(z) + " row " +
                                          std::to_string(y) + " column " + std::to_string(x);
                if (!cellKnown) {
                    complaints << where << ": no cell type has the key '" << static_cast<char>(cellKey)
                               << "'\n";
                    ++faults;
                }
                if (!propKnown) {
                    complaints << where << ": no prop has the key '" << static_cast<char>(propKey) << "'\n";
                    ++faults;
                }
            }
    return faults;
}

// The files the engine reads at start, before any dataset, read by the engine's own code under
// SDL's dummy video (no window): the window's icon, and the font sets of core/fonts/_config.xt
// with their sheets. A FATAL entry ends the check as it ends the game; a set that does not load
// is the game's ERROR. A root without core/fonts (a dataset fixture) is not checked: a complaint
// under --strict, a note otherwise.
int checkEngineFiles(std::ostream& complaints, bool strict) {
    if (!std::filesystem::is_directory("core/fonts")) {
        if (strict) {
            complaints << "core/fonts: missing, so no font was checked\n";
            return 1;
        }
        std::cout << "datacheck: no core/fonts, fonts not checked\n";
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EngineSettings settings;
    std::string program = "datacheck", base = "-basedir:" + std::filesystem::current_path().string();
    char* argv[] = {program.data(), base.data()};
    settings.argc = 2;
    settings.argv = argv;
    engine.configure(settings.screenWidth, settings.screenHeight, settings.defaultGlyphWidth,
                     settings.defaultGlyphHeight, settings.fontFolder);
    engine.startSDL();
    resourceMgr = new XResourceMgr(settings.argc, settings.argv);
    importIcon(settings);
    engine.loadFonts(settings.fontsPerSet, settings.fontTypes);
    // The sheets are freed while SDL still runs; the datasets read the folder as the game does.
    engine.configure(settings.screenWidth, settings.screenHeight, settings.defaultGlyphWidth,
                     settings.defaultGlyphHeight, settings.fontFolder);
    delete resourceMgr;
    resourceMgr = nullptr;
    SDL_Quit();
    return 0;
}

// The mod's release file, which the game reads at start in the Cataclysm mode (and so for any
// mod): the game's FATAL entry for a file it cannot read is listed with the map builds' faults;
// a release other than the program's is the start-up screen's refusal.
int checkReleaseFile(std::ostream& complaints, const std::string& mod) {
    if (!mod.empty() && !checkModName(mod)) return 1;
    if (!std::filesystem::is_directory(std::filesystem::path(dataFolder) / "maps")) return 0;
    const bool read = [] {
        StopAtFirstFatal scope;
        return readModRelease(modReleasePath());
    }();
    if (!read) return 0;
    if (modRelease == programRelease) return 0;
    std::string text = releaseMismatchText(modRelease);
    std::replace(text.begin(), text.end(), '\n', ' ');
    complaints << modReleasePath() << ": " << text << "\n";
    return 1;
}

// The Cataclysm area file and every line of the spawning script, read as a battle reads them
// but whatever a layout or a draw would run: every condition holds, every area is on the map,
// and the blocks read their lines and the lists they draw from without spawning. Its FATAL entry
// is a fault with its file and line, listed with the map builds' (the same entry once).
void checkCataclysmScript() {
    const std::filesystem::path maps = std::filesystem::path(dataFolder) / "maps";
    std::ifstream script(maps / "cataclysm_spawning.xt");
    if (!script) return;
    {
        StopAtFirstFatal scope;
        if (std::filesystem::exists(maps / "cataclysm_areas.xt"))
            loadCataclysmAreas((maps / "cataclysm_areas.xt").string());
        BattleScape battle;
        BattleScriptBlocks blocks(battle, true);
        checkCataclysmSpawningScript(battle, blocks, script);
    }
    cataclysmAreas.clear();
}

// The map of each mode built once, seed 1, as the game builds it (seed file, scenario, map,
// roster): every map and script reader of the data folder runs. A data folder of a mod is built in
// the Cataclysm mode only. The FATAL entry of a build is one fault (a file read by every mode's
// build, the seed file, is named once); ERROR entries are listed with the log's others.
int checkMapBuilds(std::ostream& complaints, bool modChosen) {
    if (!std::filesystem::is_directory(std::filesystem::path(dataFolder) / "maps")) return 0;
    installHeadlessBattleHooks();
    const int savedMode = gameMode;
    for (int mode = modChosen ? GAME_CATACLYSM : 0; mode < kGameModeCount; ++mode) {
        gameMode = mode;
        randomGen.seed(1);
        clockSeedSource = [] { return 1; };
        createParticleEngines();
        auto* battle = new Battle();
        battleScape = battle;
        const Pos3D size = battleMapSize(mode);
        const int firstEntry = JLog::entryCount();
        {
            StopAtFirstFatal scope;
            battle->initialize(size.x, size.y, size.z);
        }
        buildEntries.emplace_back(firstEntry, JLog::entryCount());
        deleteParticleEngines();
        if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
        clearWorldObjects();
        delete battleScape;
        battleScape = nullptr;
        cellMap.deleteAll();
    }
    gameMode = savedMode;
    checkCataclysmScript();
    int faults = 0;
    std::vector<std::string> seen;
    for (const std::string& fault : firstFatals) {
        if (std::find(seen.begin(), seen.end(), fault) != seen.end()) continue;
        seen.push_back(fault);
        complaints << fault << "\n";
        ++faults;
    }
    return faults;
}

// Every area of the area files (ARRP, Exodus, the Cataclysm's blueprints; with a mod, the
// Cataclysm's only), read by the readers the maps are built with, whatever a layout places: each
// cell key names a cell type and each prop key a prop, as the map's build requires (an unknown key
// stops the game with FATAL on the seeds whose layout places the area). One line per area and kind
// of key, naming the file, the area, the first unknown key's place and how many there are. A file
// the readers refuse is a FATAL entry, listed with the map builds' faults.
int checkEveryArea(std::ostream& complaints, bool modChosen) {
    if (!std::filesystem::is_directory(std::filesystem::path(dataFolder) / "maps")) return 0;
    const MapKeys keys;
    const int savedMode = gameMode;
    int faults = 0;
    for (int mode : {GAME_ARRP, GAME_EXODUS, GAME_CATACLYSM}) {
        if (modChosen && mode != GAME_CATACLYSM) continue;
        gameMode = mode;
        const int levels = battleMapSize(mode).z;
        std::string path;
        std::vector<AreaKeys> areas;
        bool read = false;
        {
            StopAtFirstFatal scope;
            read = mode == GAME_ARRP     ? readArrpAreas(levels, path, areas)
                   : mode == GAME_EXODUS ? readExodusAreas(levels, path, areas)
                                         : readCataclysmBlueprints(levels, path, areas);
        }
        if (!read) continue;
        for (const AreaKeys& area : areas) {
            const std::string name = path + " area " + std::to_string(area.number) +
                                     (area.name.empty() ? "" : " (" + printableText(area.name) + ")");
            for (const bool ofProps : {false, true}) {
                const Matrix3D<int>& grid = ofProps ? area.props : area.cells;
                int unknown = 0;
                std::string first;
                for (int z = 0; z < grid.getSizeZ(); ++z)
                    for (int w = 0; w < grid.getSizeY(); ++w)
                        for (int k = 0; k < grid.getSizeX(); ++k) {
                            const int key = grid.at(k, w, z);
                            if (ofProps ? keys.knowsProp(key) : keys.knowsCell(key)) continue;
                            if (unknown++ > 0) continue;
                            first = "level " + std::to_string(z) + ", row " + std::to_string(w) +
                                    ", column " + std::to_string(k) + " (line " +
                                    std::to_string(area.line(z, w)) + ", column " +
                                    std::to_string(ofProps ? area.propColumn(k) : area.cellColumn(k)) +
                                    "): no " + (ofProps ? "prop" : "cell type") + " has the key '" +
                                    printableText(std::string(1, static_cast<char>(key))) + "'";
                        }
                if (unknown == 0) continue;
                complaints << name << ", " << first;
                if (unknown > 1)
                    complaints << " (" << unknown << " unknown " << (ofProps ? "prop" : "cell")
                               << " keys in the area)";
                complaints << "\n";
                ++faults;
            }
        }
    }
    cataclysmAreas.clear();
    gameMode = savedMode;
    return faults;
}

int usage() {
    std::cerr
        << "usage: datacheck [--root DIR] [--mod NAME] [--strict]\n"
           "  --root DIR   folder holding core/ and the data folder (default: the staged content)\n"
           "  --mod NAME   check the data folder \"data-NAME\" instead of \"data\"\n"
           "  --strict     also fail on ERROR and WARNING entries, non-numbers and numbers out of range in\n"
           "               numeric columns, missing required names, materials without class sounds,\n"
           "               and window triggers, trigger times and combat style colours that do not fit\n"
           "               the code\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = VANGUARD_STAGE_DIR;
    std::string mod;
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            if (!readToolText(argv[++i], root)) return usage();
        } else if (arg == "--mod" && i + 1 < argc) {
            if (!readToolText(argv[++i], mod)) return usage();
        } else if (arg == "--strict")
            strict = true;
        else
            return usage();
    }
    std::error_code ec;
    std::filesystem::current_path(root, ec);
    if (ec) {
        std::cerr << "datacheck: cannot enter " << root << ": " << ec.message() << "\n";
        return 2;
    }
    dataFolder = mod.empty() ? "data" : "data-" + mod;

    // The log goes to a scratch file, never into the content folder.
    logPath =
        std::filesystem::temp_directory_path() / ("vanguard-datacheck-" + std::to_string(getpid()) + ".log");
    JLog::setFileName(logPath.string());
    JLog::setFirstLine("VANGUARD data check: " + std::filesystem::current_path().string() + " (" +
                       dataFolder + ")");
    JLog::setMinLevel(LOG_INFO);
    JLog::setCallback(onLogEntry);
    setStrictNumberCheck(strict);
    buildNamedColors();
    std::ostringstream required;
    // What the game reads at start before its datasets: the engine's icon and fonts, the mod's
    // release.
    int missingNames = checkEngineFiles(required, strict);
    // A release file that does not load, or is of another release, stops the game: fatal.
    const int release = checkReleaseFile(required, mod);
    missingNames += release;

    // The game's own driver over all 26 datasets; the layers above data register their loaders,
    // and the abilities their entries of the battle hooks, as the game does.
    installAbilityHooks();
    registerDatasetLoaders();
    DataLoaders::loadDataset();
    missingNames += checkRequiredNames(required, strict);
    if (strict) missingNames += checkClassSounds(required);
    if (strict) {
        // The interface content against the code that plays it: the windows' triggers, the
        // trigger times, the combat styles' colour chains.
        std::vector<std::string> faults = loopGroupPlaceFaults();
        for (std::vector<std::string> more :
             {windowTriggerFaults(gameWindowTriggers()), triggerTimeFaults(), combatStyleChainFaults()})
            faults.insert(faults.end(), more.begin(), more.end());
        for (const std::string& fault : faults) {
            required << fault << "\n";
            ++missingNames;
        }
    }
    missingNames += checkMapFiles(required, !mod.empty());
    // An unknown key of an area stops the game on the seeds that place the area: fatal.
    const int areaFaults = checkEveryArea(required, !mod.empty());
    const int fatal = release + areaFaults + checkMapBuilds(required, !mod.empty());
    missingNames += fatal;
    clearDatasetRecords();

    int complaints = missingNames;
    std::ostringstream list;
    list << required.str();
    for (int i = 0; i < JLog::entryCount(); ++i) {
        const JLogEntry& e = JLog::entry(i);
        const bool ofABuild = std::any_of(buildEntries.begin(), buildEntries.end(), [i](const auto& range) {
            return i >= range.first && i < range.second;
        });
        if (e.level == LOG_WARNING && ofABuild) continue;
        if (e.closeKind < 0 && (e.level == LOG_WARNING || e.level == LOG_ERROR)) {
            ++complaints;
            list << JLog::get(i) << "\n";
        }
    }
    JLog::reset();
    printLog();
    std::filesystem::remove(logPath, ec);
    if (!strict && missingNames > 0) std::cerr << required.str();
    // What stops the game fails the check with or without --strict.
    if (!strict && fatal > 0) {
        std::cerr << "datacheck: " << fatal << " fatal error" << (fatal == 1 ? "" : "s") << "\n";
        return 1;
    }
    if (strict && complaints > 0) {
        std::cerr
            << list.str() << "datacheck --strict: " << complaints
            << " warning or error entries, missing required names, missing class sounds and content faults\n";
        return 1;
    }
    return 0;
}
