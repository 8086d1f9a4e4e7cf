// Checks the game's datasets without a window or audio: runs the game's own loaders on a
// folder that holds core/ and the data folder, prints the log block and exits 0, or 1 with the
// fatal entry on standard error. --strict also fails on ERROR and WARNING entries and on a
// numeric column that holds no number (the game itself reads those leniently), on a name of
// required.txt that no dataset holds, and on a missing required.txt.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "abilities/ability_hooks.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_table.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "toolkit/log.h"

namespace {

std::filesystem::path logPath;

void printLog() {
    std::ifstream in(logPath, std::ios::binary);
    std::cout << in.rdbuf() << std::endl;
}

void onLogEntry(int level) {
    if (level != LOG_FATAL) return;
    printLog();
    std::cerr << JLog::get(-1) << std::endl;
    std::error_code ec;
    std::filesystem::remove(logPath, ec);
    std::exit(1);
}

// The names the code refers to, listed in required.txt beside core/ as lines of
// "<dataset display name><tab><tag or name>" ("#" starts a comment). Each complaint is one line.
// Without the file nothing is checked: a complaint under --strict, where a lost file must not
// pass for a complete one, and a note otherwise.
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
        size_t tab = line.find('\t');
        const std::string where = "required.txt line " + std::to_string(number) + ": ";
        if (tab == std::string::npos) {
            complaints << where << "expected <dataset><tab><name>: " << line << "\n";
            ++missing;
            continue;
        }
        const std::string dataset = line.substr(0, tab), name = line.substr(tab + 1);
        const DatasetEntry* entry = nullptr;
        for (const DatasetEntry& e : datasetTable())
            if (dataset == e.displayName) entry = &e;
        if (!entry) {
            complaints << where << "unknown dataset \"" << dataset << "\"\n";
            ++missing;
        } else if (!entry->hasName) {
            complaints << where << "dataset \"" << dataset << "\" cannot be searched by name\n";
            ++missing;
        } else if (!entry->hasName(name)) {
            complaints << where << dataset << " has no \"" << name << "\"\n";
            ++missing;
        }
    }
    return missing;
}

int usage() {
    std::cerr
        << "usage: datacheck [--root DIR] [--mod NAME] [--strict]\n"
           "  --root DIR   folder holding core/ and the data folder (default: the staged content)\n"
           "  --mod NAME   check the data folder \"data-NAME\" instead of \"data\"\n"
           "  --strict     also fail on ERROR and WARNING entries and on non-numbers in numeric columns\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = VANGUARD_STAGE_DIR;
    std::string mod;
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg == "--mod" && i + 1 < argc)
            mod = argv[++i];
        else if (arg == "--strict")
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

    // The game's own driver over all 26 datasets; the layers above data register their loaders,
    // and the abilities their entries of the battle hooks, as the game does.
    installAbilityHooks();
    registerDatasetLoaders();
    DataLoaders::loadDataset();
    std::ostringstream required;
    const int missingNames = checkRequiredNames(required, strict);
    clearDatasetRecords();

    int complaints = missingNames;
    std::ostringstream list;
    list << required.str();
    for (int i = 0; i < JLog::entryCount(); ++i) {
        const JLogEntry& e = JLog::entry(i);
        if (e.closeKind < 0 && (e.level == LOG_WARNING || e.level == LOG_ERROR)) {
            ++complaints;
            list << JLog::get(i) << "\n";
        }
    }
    JLog::reset();
    printLog();
    std::filesystem::remove(logPath, ec);
    if (!strict && missingNames > 0) std::cerr << required.str();
    if (strict && complaints > 0) {
        std::cerr << list.str() << "datacheck --strict: " << complaints
                  << " warning or error entries and missing required names\n";
        return 1;
    }
    return 0;
}
