// The seed file of the data folder: "[MAP_SEED]" fixes the seed of the map generation, so that a
// map can be built again; 0 draws one from the clock.

#include <fstream>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/script_var.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/settings.h"

namespace {

// The seed file is read as a step of the battle's set-up, and its entries say so.
const char* const kSeedPlace = "BS::initialize()";

}  // namespace

bool cataclysmBreakScriptVar(const std::string& token, std::string& key, std::string& value, int lineNumber,
                             const std::string& path) {
    const size_t open = token.find('[');
    const size_t close = token.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 1 >= token.size()) {
        logFatal((path.empty() ? dataFolder + "/maps/cataclysm_spawning.xt" : path) +
                     " contains undecipherable script command in line " + intToString(lineNumber) + ": \"" +
                     printableText(token) + "\"",
                 "cataclysmBreakScriptVar()");
        return false;
    }
    key = token.substr(open, close - open + 1);
    value = token.substr(close + 1);
    return true;
}

bool Battle::loadSeedSettings() {
    logInfo("Loading Seed Settings...", kSeedPlace);
    const std::string path = dataFolder + "/maps/_seed.xt";
    std::ifstream file(contentPath(path));
    if (!file) {
        logFatal("Unable to open " + path, kSeedPlace);
        return false;
    }
    seedManual = false;
    bool seedGiven = false;
    std::string line;
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> tokens;
        splitDataValues(line, tokens);
        if (tokens.empty()) continue;
        std::string key, value;
        if (!cataclysmBreakScriptVar(tokens[0], key, value, lineNumber, path)) return false;
        if (key != "[MAP_SEED]") {
            logFatal(path + " contains unrecognized script command beginning line " +
                         intToString(lineNumber) + ": \"" + printableText(tokens[0]) + "\"",
                     kSeedPlace);
            return false;
        }
        // A seed that is no number or does not fit in 32 bits used to fall back to the clock
        // without a word, so the map the file asks for was never built.
        if (value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(value) > 0xFFFFFFFFull) {
            logFatal(path + " line " + intToString(lineNumber) +
                         ": [MAP_SEED] needs a number from 0 to 4294967295, not \"" + printableText(value) +
                         "\"",
                     kSeedPlace);
            return false;
        }
        seedGiven = true;
        const unsigned seed = stringToUnsigned(value);
        if (seed != 0) {
            mapSeed = randomGen.seed(static_cast<int>(seed));
            seedManual = true;
        } else {
            mapSeed = reseedFromClock();
            seedManual = false;
        }
        // The shuffles' own generator starts over too, so one seed builds one map in any run.
        resetCrtRand();
    }
    if (!seedGiven) {
        mapSeed = 0;
        // The generator keeps going as it was; an empty or damaged seed file should not pass for
        // one that asks for it, so this is a warning, not a notice.
        logWarning(path + " gives no [MAP_SEED]; the map seed is recorded as 0", kSeedPlace);
    }
    logInfo("...seeding map generation with value: " + intToString(mapSeed) +
                (seedManual ? " (from " + path + ")" : std::string(" (random)")),
            kSeedPlace);
    return true;
}
