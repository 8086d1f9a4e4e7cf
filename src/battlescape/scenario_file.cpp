// The Cataclysm scenario file of the data folder: a mod's names and texts, font set, hour,
// the map generator's chances, timed messages, the evacuation and nuke rounds, the victory
// condition and the scores that count. Every error but an unknown font set is FATAL.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/scenario_settings.h"
#include "battlescape/script_var.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/item_data.h"
#include "data/prop_data.h"
#include "toolkit/compendium.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/scorekeeper.h"
#include "world/settings.h"

namespace {

// The place passed to the log by every entry written here; a token that cannot be split is logged
// by cataclysmBreakScriptVar under its own name instead.
const char* const kScenarioPlace = "BS::initialize()";

std::string quoted(const std::string& text) {
    return "\"" + printableText(text) + "\"";
}

/// One line of the file: its tokens, and the FATAL entries that name the file and the line.
struct ScenarioLine {
    // A reference, so a ScenarioLine must not outlive the path string held by
    // loadScenarioSettings.
    const std::string& path;
    int number;
    std::vector<std::string> tokens;

    // The result is false every time, so a reader can log and refuse its line in one return
    // statement. The text follows the path directly and therefore starts with a space.
    bool fatal(const std::string& text) const {
        logFatal(path + text, kScenarioPlace);
        return false;
    }
    std::string inLine() const { return " in line " + intToString(number) + ": "; }
    // The index is not checked here: a caller makes sure of the token count before asking for a
    // token past the first. A failed split has already been logged, so the caller just returns
    // false.
    bool split(size_t token, std::string& key, std::string& value) const {
        return cataclysmBreakScriptVar(tokens[token], key, value, number, path);
    }
    /// A value without a digit at its start (after one sign), or one past the 32-bit range, has no
    /// number: the line is refused.
    bool readNumber(const std::string& value, int32_t& out) const {
        // split refuses a token with nothing after its "]", so value[0] exists. "-5" is tested
        // from index 1 and "5" from index 0; a lone "-" gives first 1 with size 1 and is refused.
        const size_t first = value[0] == '+' || value[0] == '-' ? 1 : 0;
        if (first >= value.size() || !std::isdigit(static_cast<unsigned char>(value[first])))
            return fatal(" syntax error" + inLine() + "expected a number, not " + quoted(value));
        // Past 32 bits the number used to read as 0: a transport in round 0, a score worth nothing.
        if (intOutOfRange(value))
            return fatal(" syntax error" + inLine() +
                         "expected a number from -2147483648 to 2147483647, not " + quoted(value));
        // Written only after both checks, so a refused number leaves the setting as it was.
        out = stringToInt(value);
        return true;
    }
};

// Gives the address of the setting a key names, so the loader can recognise the key and store the
// number with one lookup. Null means the key is none of these. Keys are compared whole, brackets
// included, as split returns them.
int32_t* numberSetting(const std::string& key) {
    static const struct {
        const char* key;
        int32_t* setting;
    } table[] = {
        {"[ROAD_CHANCE_1]", &roadChances[0]},
        {"[ROAD_CHANCE_2]", &roadChances[1]},
        {"[ROAD_CHANCE_3]", &roadChances[2]},
        {"[3X3_CHANCE_0]", &chances3X3[0]},
        {"[3X3_CHANCE_1]", &chances3X3[1]},
        {"[3X3_CHANCE_2]", &chances3X3[2]},
        {"[3X3_CHANCE_3]", &chances3X3[3]},
        {"[3X3_CHANCE_4]", &chances3X3[4]},
        {"[EVAC_A_TURN]", &evacATurn},
        {"[EVAC_B_TURN]", &evacBTurn},
        {"[NUKE]", &nukeTurn},
    };
    for (const auto& entry : table)
        if (key == entry.key) return entry.setting;
    return nullptr;
}

/// The 3X3 chances are one weighted draw: their positive sum must stay within what a draw takes.
bool chancesDrawable(const ScenarioLine& line, const std::string& key) {
    // rfind from position 0 can match only at the start, so this is a prefix test; the other
    // number settings pass unchecked.
    if (key.rfind("[3X3_CHANCE_", 0) != 0) return true;
    // 64 bits, because five chances of up to 2147483647 each would overflow a 32-bit sum.
    int64_t total = 0;
    // A negative chance counts as 0 and cannot offset a large one: -50 and 30 sum to 30. All five
    // current values are added, not just the one this line set.
    for (int32_t chance : chances3X3) total += std::max(0, chance);
    if (total <= kRandIntHighestFloat) return true;
    return line.fatal(" syntax error" + line.inLine() + "the [3X3_CHANCE_n] values sum past " +
                      intToString(kRandIntHighestFloat) + ": " + quoted(line.tokens[0]));
}

// The counterpart of numberSetting for keys whose value is stored as text, unchanged.
std::string* textSetting(const std::string& key) {
    static const struct {
        const char* key;
        std::string* setting;
    } table[] = {
        {"[MOD]", &scenarioModName},
        {"[MODDER]", &scenarioModder},
        {"[VERSION]", &scenarioVersion},
        {"[BRIEF]", &scenarioBrief},
        {"[SUCCESS_TEXT]", &scenarioSuccessText},
        {"[FAILURE_TEXT]", &scenarioFailureText},
    };
    for (const auto& entry : table)
        if (key == entry.key) return entry.setting;
    return nullptr;
}

// Finds the three parts by key, so their order does not matter. The message is built apart and
// appended only when every token was read; a refused line adds nothing to the list.
bool readLogMessage(const ScenarioLine& line) {
    if (line.tokens.size() != 3)
        return line.fatal(" syntax error" + line.inLine() +
                          "expected 3 commands [LOG_MESSAGE], [FLASH_NOTICE], [TEXT]");
    ScenarioMessage message;
    for (size_t i = 0; i < line.tokens.size(); ++i) {
        std::string key, value;
        if (!line.split(i, key, value)) return false;
        int32_t number = 0;
        if (key == "[LOG_MESSAGE]") {
            if (!line.readNumber(value, number)) return false;
            message.round = number;
        } else if (key == "[FLASH_NOTICE]") {
            if (!line.readNumber(value, number)) return false;
            // Any number but 0 asks for the banner, negative ones included.
            message.flash = number != 0;
        } else if (key == "[TEXT]") {
            message.text = value;
        } else {
            return line.fatal(" contains unrecognized script command" + line.inLine() + quoted(key));
        }
    }
    scenarioMessages.push_back(message);
    return true;
}

// Switches on the flag of one objective and leaves the others alone, so several trigger lines add
// up. Using an item and manipulating a prop also need a second token with the tag.
bool readSuccessTrigger(const ScenarioLine& line, const std::string& value) {
    const int objective = lookupEnum(missionObjectiveNames, kMissionObjectiveCount, value);
    if (objective < 0)
        return line.fatal(" contains unrecognized success trigger" + line.inLine() + quoted(value));
    successTriggers[static_cast<size_t>(objective)] = true;
    if (objective != OBJECTIVE_USE_ITEM && objective != OBJECTIVE_MANIPULATE_PROP) return true;
    if (line.tokens.size() != 2)
        return line.fatal(" missing trigger [CONDITION]" + line.inLine() + quoted(value));
    std::string key, tag;
    if (!line.split(1, key, tag)) return false;
    if (objective == OBJECTIVE_USE_ITEM) {
        successItemTag = tag;
        // A tag the dataset lacks gives a negative index. Refusing it here stops a misspelt tag
        // from becoming an objective that no item can fulfil.
        if (getCompendiumIndex(itemCompendium, tag) < 0)
            return line.fatal(" specifies non-existent item for [SUCCESS_TRIGGER]" + line.inLine() +
                              quoted(tag));
    } else {
        successPropTag = tag;
        if (getCompendiumIndex(propCompendium, tag) < 0)
            return line.fatal(" specifies non-existent prop for [SUCCESS_TRIGGER]" + line.inLine() +
                              quoted(tag));
    }
    return true;
}

// Switches a score on and reads what its range of ids calls for: below SCORE_DYNAMIC_VSURVIVED one
// multiplier, from there to kTotalScoreEnd a multiplier, a name and a trait, and from
// kTotalScoreEnd on nothing more.
bool readScore(const ScenarioLine& line, const std::string& value) {
    int id = 0;
    while (id < kScoreCount && scoreNames[static_cast<size_t>(id)] != value) ++id;
    if (id == kScoreCount)
        return line.fatal(" contains unrecognized score item" + line.inLine() + quoted(value));
    const size_t score = static_cast<size_t>(id);
    scoreEnabled[score][GAME_CATACLYSM] = 1;
    if (id >= kTotalScoreEnd) return true;
    if (id < SCORE_DYNAMIC_VSURVIVED) {
        if (line.tokens.size() != 2)
            return line.fatal(" missing score [MULTIPLIER]" + line.inLine() + quoted(value));
        std::string key, points;
        // The points go straight into the multiplier table; when the split fails they are not
        // read.
        return line.split(1, key, points) && line.readNumber(points, scoreMultipliers[score]);
    }
    if (line.tokens.size() != 4)
        return line.fatal(" syntax error" + line.inLine() +
                          "expected 3 commands [MULTIPLIER], [NAME], [TRAIT]");
    // Counted from the first dynamic score, so that the trait table can be addressed by group and
    // place.
    const int dynamic = id - SCORE_DYNAMIC_VSURVIVED;
    // Token 0 named the score; the other three may come in any order.
    for (size_t i = 1; i < line.tokens.size(); ++i) {
        std::string key, part;
        if (!line.split(i, key, part)) return false;
        if (key == "[MULTIPLIER]") {
            if (!line.readNumber(part, scoreMultipliers[score])) return false;
        } else if (key == "[NAME]") {
            scoreNames[score] = part;
        } else if (key == "[TRAIT]") {
            // The quotient is the group and the remainder the place in it: with groups of 3, say,
            // dynamic 7 would be group 2, place 1.
            scoreTraitTags[static_cast<size_t>(dynamic / kDynamicScoresPerGroup)]
                          [static_cast<size_t>(dynamic % kDynamicScoresPerGroup)] = part;
        } else {
            return line.fatal(" contains unrecognized script command" + line.inLine() + quoted(key));
        }
    }
    return true;
}

/// "[FONT]": the first battle of the run switches to the scenario's font set; later ones keep
/// the set the player chose.
void applyFont(const ScenarioLine& line, const std::string& name) {
    // Recorded even when the font set is not switched below.
    scenarioFont = name;
    const std::string current = battleHooks.fontSetName ? battleHooks.fontSetName() : std::string();
    if (name == current || (battleHooks.mapViewOpenedBefore && battleHooks.mapViewOpenedBefore())) return;
    // Without a hook, or when it does not know the name, control reaches the error below, which
    // does not stop the loading.
    if (battleHooks.setFontSetByName && battleHooks.setFontSetByName(name)) return;
    logError(line.path + " syntax error" + line.inLine() + "font set not found (" + printableText(name) + ")",
             kScenarioPlace);
}

}  // namespace

// Reads the file line by line; the key of the first token picks the reader, which splits any
// further tokens itself. Settings are written as their lines are read, so a false result leaves
// those of the earlier lines in place.
bool Battle::loadScenarioSettings() {
    // Lines only switch scores on and append messages, so both must start empty or those of an
    // earlier load would remain. The other game modes keep their switches.
    for (auto& modes : scoreEnabled) modes[GAME_CATACLYSM] = 0;
    scenarioMessages.clear();
    logInfo("Loading Cataclysm Settings...", kScenarioPlace);
    const std::string path = dataFolder + "/maps/cataclysm_scenario.xt";
    std::ifstream file(contentPath(path));
    if (!file) {
        logFatal("Unable to open " + path, kScenarioPlace);
        return false;
    }
    std::string text;
    bool hasBrief = false, hasTrigger = false;
    // The count advances on skipped lines too, so the number in an error matches the line in the
    // file.
    for (int number = 1; std::getline(file, text); ++number) {
        // getline leaves the carriage return of a CRLF file at the end, where it could become part
        // of the last value.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        ScenarioLine line{path, number, {}};
        splitDataValues(text, line.tokens);
        if (line.tokens.empty()) continue;
        std::string key, value;
        if (!line.split(0, key, value)) return false;
        bool ok = true;
        // The split has already refused a "[BRIEF]" with no text, so the flag means that a text
        // was given.
        hasBrief = hasBrief || key == "[BRIEF]";
        hasTrigger = hasTrigger || key == "[SUCCESS_TRIGGER]";
        if (std::string* setting = textSetting(key)) {
            *setting = value;
        } else if (int32_t* numeric = numberSetting(key)) {
            // The order matters: chancesDrawable sums the stored settings, so the new number must
            // be in place first.
            ok = line.readNumber(value, *numeric) && chancesDrawable(line, key);
        } else if (key == "[IGNORE_MORALE_VANGUARD]" || key == "[IGNORE_MORALE_ALIENS]") {
            int32_t flag = 0;
            ok = line.readNumber(value, flag);
            (key == "[IGNORE_MORALE_VANGUARD]" ? ignoreMoralePlayer : ignoreMoraleAliens) = flag != 0;
        } else if (key == "[FONT]") {
            applyFont(line, value);
        } else if (key == "[TIME]") {
            // DAY is 12 and NIGHT 0; any other value draws one of the two with even chances.
            hourOfDay = value == "DAY" ? 12 : value == "NIGHT" ? 0 : randomGen.percent(50) ? 0 : 12;
        } else if (key == "[LOG_MESSAGE]") {
            ok = readLogMessage(line);
        } else if (key == "[SUCCESS_TRIGGER]") {
            ok = readSuccessTrigger(line, value);
        } else if (key == "[SCORE]") {
            ok = readScore(line, value);
        } else {
            ok = line.fatal(" contains unrecognized script command beginning line " + intToString(number) +
                            ": " + quoted(line.tokens[0]));
        }
        // The reader has already logged the reason.
        if (!ok) return false;
    }
    // An empty or cut file used to give a battle with no brief and nothing that wins it.
    if (!hasBrief || !hasTrigger) {
        // The comma appears only when both are missing, giving "[BRIEF], [SUCCESS_TRIGGER]"; with
        // a brief but no trigger the text is just "[SUCCESS_TRIGGER]".
        const std::string missing = std::string(hasBrief ? "" : "[BRIEF]") +
                                    (hasBrief || hasTrigger ? "" : ", ") +
                                    (hasTrigger ? "" : "[SUCCESS_TRIGGER]");
        logFatal(path + " is missing required sections: " + missing +
                     " (a scenario needs a brief and at least one success trigger)",
                 kScenarioPlace);
        return false;
    }
    // Checked after the last line because the keys may come in any order. An evacuation round of
    // 12 with a first road chance of 50 is refused; with 100 it passes.
    if ((evacATurn != 0 || evacBTurn != 0) && roadChances[0] != 100) {
        logFatal(path + " must require at least one road (\"[ROAD_CHANCE_1]100\") to use non-zero " +
                     "EVAC_A_TURN/EVAC_B_TURN values",
                 kScenarioPlace);
        return false;
    }
    logInfo("...Cataclysm settings loaded", kScenarioPlace);
    return true;
}
