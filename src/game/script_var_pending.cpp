#include "battlescape/script_var.h"

#include "data/data_loaders.h"
#include "toolkit/log.h"

// The battle's script reader brings this with the seed file; until it lands the release check
// splits its fields here, alike.
bool cataclysmBreakScriptVar(const std::string& token, std::string& key, std::string& value, int lineNumber) {
    const size_t open = token.find('[');
    const size_t close = token.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 1 >= token.size()) {
        logFatal(dataFolder + "/maps/cataclysm_spawning.xt contains undecipherable script command in line " +
                     std::to_string(lineNumber) + ": \"" + token + "\"",
                 "cataclysmBreakScriptVar()");
        return false;
    }
    key = token.substr(open, close - open + 1);
    value = token.substr(close + 1);
    return true;
}
