/*
 * Reads the Cataclysm spawning script and drives the blocks that place things on the map. The text
 * is split into lines once, checkNumbers tests the counts, positions and cubes of the whole
 * script, and a ScriptReader then takes the lines in order, keeping the current section, what it
 * has gathered and the outcome of the last condition. A section line sets the global spawnTarget,
 * which cataclysmPickAreaSlot, cataclysmTargetSlots and cataclysmScriptPos read when a block calls
 * them. The area weights have to be totalled before the first weighted pick.
 */
#include "missions/scripts/spawning_script.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include "battlescape/script_var.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_values.h"
#include "toolkit/compendium.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battlescape.h"

// The target of the current section: 0 for a "?" area section, 1 for ~MAP, and 2 to 7 for ~WEIGHT1
// to ~WEIGHT6. The index of a weight is therefore spawnTarget - 2.
int spawnTarget = 0;
// The sum of each spawn weight over the slots of the map, kept at 1 or more so that a draw from 1
// to the total has a valid range.
int areaWeightTotals[6] = {1, 1, 1, 1, 1, 1};

namespace {

const char* const kScriptPlace = "BS::loadFactions()";

/// The spawn weight k of the area in a slot; an empty slot or an unknown code weighs nothing.
int slotWeight(const BattleScape& battle, int x, int y, int k) {
    // The code stored in a slot is an index into cataclysmAreas, the same number that selectArea
    // gets for an area's tag.
    const int code = battle.cataclysmAreaTypes.at(x, y);
    if (code < 0 || code >= static_cast<int>(cataclysmAreas.size()) || !cataclysmAreas[code]) return 0;
    return cataclysmAreas[code]->spawnWeights[k];
}

void computeAreaWeightTotals(const BattleScape& battle) {
    const Matrix2D<int32_t>& slots = battle.cataclysmAreaTypes;
    for (int k = 0; k < 6; ++k) {
        // Summed in 64 bits and clamped afterwards, so that large weights cannot overflow the int
        // total. If no slot has weight the total becomes 1, and cataclysmPickAreaSlot then finds
        // no slot and returns false.
        int64_t total = 0;
        for (int x = 0; x < slots.getSizeX(); ++x)
            for (int y = 0; y < slots.getSizeY(); ++y) total += slotWeight(battle, x, y, k);
        areaWeightTotals[k] =
            static_cast<int>(std::clamp<int64_t>(total, 1, std::numeric_limits<int>::max()));
    }
}

bool fatal(const std::string& text, int lineNumber, const std::string& quoted) {
    logFatal(cataclysmScriptMessage(text, lineNumber, quoted), kScriptPlace);
    return false;
}

/// The global lists end with the run, however it ends.
struct ListsCleared {
    // Names and entries are parallel vectors in which one index means the same list, so they are
    // cleared together.
    BattleScape& battle;
    ~ListsCleared() {
        battle.spawnScriptLists.names.clear();
        battle.spawnScriptLists.entries.clear();
    }
};

/// The reading of one script: the run's state and one handler per line kind.
class ScriptReader {
public:
    /// With everyLine, every condition holds and every area is on the map: each line is read
    /// whichever layout or draw would skip it.
    ScriptReader(BattleScape& battle, CataclysmScriptBlocks& blocks, bool everyLine = false)
        : battle_(battle), blocks_(blocks), everyLine_(everyLine) {}

    // The order of the steps matters: the condition is settled first, then global list entries and
    // section lines are handled, and only then does ignoring_ drop the commands of a section that
    // is not on the map.
    bool readLine(std::string& line) {
        ++lineNumber_;
        previousSkipped_ = skipped_;
        skipped_ = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tokens_.clear();
        splitDataValues(line, tokens_);
        if (tokens_.empty()) return true;
        std::string& first = tokens_[0];
        bool prefixed = false;
        if (!first.empty() && first[0] == '<' && first.find('>') != std::string::npos) {
            bool runs = true;
            // The condition is read even in an ignored section, so a percentage there still draws
            // from randomGen. Moving the ignoring_ test above it would change the random numbers
            // of the rest of the battle.
            if (!readCondition(first, runs)) return false;
            if (!runs) {
                skipped_ = true;
                return true;
            }
            // The prefix is cut from the token, which is also what the blocks receive. The line
            // itself keeps it, and for that reason addGlobalListEntry is told about it.
            first.erase(0, first.find('>') + 1);
            prefixed = true;
        }
        // List entries are taken before the ignoring_ test, so they count in an ignored section
        // and above the first section too.
        if (first.rfind("[GLIST_", 0) == 0) return addGlobalListEntry(line, prefixed);
        if (!first.empty() && first[0] == '?') return selectArea(line);
        if (!first.empty() && first[0] == '~') return selectTarget();
        if (ignoring_) return true;
        std::string key, value;
        if (!cataclysmBreakScriptVar(first, key, value, lineNumber_)) return false;
        return runCommand(key, value, line);
    }

private:
    /// The prefix runs through the token's first ">"; only it is examined, so a "%" in the
    /// command after it is no chance.
    bool readCondition(const std::string& first, bool& runs) {
        // For "<30%>[ITEM]x" the prefix is "<30%>" with the "%" at 3, so the chance is read from
        // the 2 characters "30".
        const std::string prefix = first.substr(0, first.find('>') + 1);
        const size_t percent = prefix.find('%');
        if (percent != std::string::npos) {
            int chance = 0;
            if (!readScriptNumber(prefix.substr(1, percent - 1), chance))
                return fatal(" uses incorrect percentage syntax in line ", lineNumber_, first);
            // A check draws nothing: the battle's generator stays where the game would have it.
            runs = everyLine_ || randomGen.percent(chance);
        } else if (prefix.find("<IF>") != std::string::npos) {
            // <IF> follows the fate of the line above and <ELSE> reverses it. A line skipped here
            // counts as skipped for the next one, so a run of <IF> lines stands or falls together.
            runs = everyLine_ || !previousSkipped_;
        } else if (prefix.find("<ELSE>") != std::string::npos) {
            runs = everyLine_ || previousSkipped_;
        } else {
            return fatal(" uses unrecognized conditional syntax in line ", lineNumber_, first);
        }
        return true;
    }

    bool addGlobalListEntry(const std::string& line, bool prefixed) {
        const std::string& first = tokens_[0];
        const size_t close = first.find(']');
        if (close == std::string::npos)
            return fatal(" uses incorrect global list syntax in line ", lineNumber_, first);
        // The caller has matched the 7 characters "[GLIST_" at the start, so the "]" is at 7 or
        // later. "[GLIST_guns]" has it at 11, which leaves the 4 characters "guns".
        const std::string name = first.substr(7, close - 7);
        BattleScape::SpawnScriptLists& lists = battle_.spawnScriptLists;
        std::string entry;
        // An entry of one token is the value behind the key. An entry of several tokens has to
        // come from the line, because the split has already taken it apart.
        if (tokens_.size() == 1) {
            std::string key;
            if (!cataclysmBreakScriptVar(first, key, entry, lineNumber_)) return false;
        } else {
            // The rest of the cleaned line after the list key, as it stands there.
            size_t start = line.find_first_not_of(' ');
            // Skips the condition prefix, which is still in the line, so that the search for "]"
            // begins at the list key.
            if (prefixed) start = line.find('>', start) + 1;
            const size_t end = line.find(']', start);
            entry = end == std::string::npos ? std::string() : line.substr(end + 1);
        }
        // The first entry creates its list. A repeated entry is stored again, which gives it more
        // places in a random draw.
        auto it = std::find(lists.names.begin(), lists.names.end(), name);
        if (it == lists.names.end()) {
            lists.names.push_back(name);
            lists.entries.emplace_back();
            it = lists.names.end() - 1;
        }
        lists.entries[static_cast<size_t>(it - lists.names.begin())].push_back(std::move(entry));
        return true;
    }

    bool selectArea(const std::string& line) {
        const std::string tag = tokens_[0].substr(1);
        const int index = getCompendiumIndex(cataclysmAreas, tag);
        if (index < 0) return fatal(" references unknown area \"" + tag + "\" in line ", lineNumber_, line);
        // Both are set even when the area is not on the map; ignoring_ then keeps the commands of
        // the section from using them.
        run_.area = index;
        spawnTarget = 0;
        // The section is ignored until a slot with this area turns up, and the loops end at the
        // first one. A check takes the section in any case.
        ignoring_ = !everyLine_;
        const Matrix2D<int32_t>& slots = battle_.cataclysmAreaTypes;
        for (int x = 0; x < slots.getSizeX() && ignoring_; ++x)
            for (int y = 0; y < slots.getSizeY() && ignoring_; ++y)
                if (slots.at(x, y) == index) ignoring_ = false;
        // An ignored section can skip this: its own additions are dropped, and leftovers from an
        // earlier section are cleared when the next section takes effect.
        if (!ignoring_) clearTargetLists();
        return true;
    }

    bool selectTarget() {
        clearTargetLists();
        const std::string& word = tokens_[0];
        static const char* const kTargets[] = {"~MAP",     "~WEIGHT1", "~WEIGHT2", "~WEIGHT3",
                                               "~WEIGHT4", "~WEIGHT5", "~WEIGHT6"};
        // The order of kTargets fixes the meaning of spawnTarget. "~WEIGHT3" is at index 3, giving
        // spawnTarget 4 and later weight index 2, the third weight. A new word in the middle would
        // shift the others.
        const int target = lookupEnum(kTargets, 7, word);
        if (target < 0)
            return fatal(" contains unrecognized script command beginning line ", lineNumber_, word);
        spawnTarget = target + 1;
        ignoring_ = false;
        return true;
    }

    bool runCommand(const std::string& key, const std::string& value, const std::string& line) {
        using Block =
            bool (CataclysmScriptBlocks::*)(CataclysmScriptRun&, const std::vector<std::string>&, int);
        using Own = bool (*)(ScriptReader&, const std::string& value, const std::string& line);
        struct Command {
            const char* key;
            Block block;
            Own own;
        };
        // A command has either a block, which gets the tokens and works on the map, or an own
        // handler, which changes the lists of the run. The handlers capture nothing, so they
        // convert to plain function pointers, and the reader is passed to them as r.
        static const Command kCommands[] = {
            {"[CUBE_ADD]", nullptr,
             [](ScriptReader& r, const std::string& value, const std::string&) {
                 Cube cube;
                 if (!cataclysmReadCubeVar(value, r.lineNumber_, cube)) return false;
                 r.run_.cubes.push_back(cube);
                 return true;
             }},
            {"[ITEM_ADD]", nullptr,
             [](ScriptReader& r, const std::string& value, const std::string&) {
                 // The item text is stored unread; cataclysmBreakItemString first sees it when a
                 // [SPAWN_ITEMS] line checks the list or draws from it.
                 r.run_.items.push_back(value);
                 return true;
             }},
            {"[ENTITY_ADD]", nullptr,
             [](ScriptReader& r, const std::string&, const std::string& line) {
                 // The whole line is kept; a condition prefix in it counts for nothing when the
                 // entry is read, as text before a token's "[" never does.
                 std::string entry = line;
                 // The key is changed so that the stored line reads like an [ENTITY] line, with
                 // its other tokens kept.
                 replaceFirst(entry, "[ENTITY_ADD]", "[ENTITY]");
                 r.run_.entities.push_back(std::move(entry));
                 return true;
             }},
            {"[CUBES_CLEAR]", nullptr,
             [](ScriptReader& r, const std::string&, const std::string&) {
                 r.run_.cubes.clear();
                 return true;
             }},
            {"[ITEMS_CLEAR]", nullptr,
             [](ScriptReader& r, const std::string&, const std::string&) {
                 r.run_.items.clear();
                 return true;
             }},
            {"[ITEM]", &CataclysmScriptBlocks::spawnItem, nullptr},
            {"[SPAWN_ITEMS]", &CataclysmScriptBlocks::spawnItems, nullptr},
            {"[ENTITY]", &CataclysmScriptBlocks::spawnEntity, nullptr},
            {"[SPAWN_ENTITIES]", &CataclysmScriptBlocks::spawnEntities, nullptr},
            {"[PROP]", &CataclysmScriptBlocks::spawnProp, nullptr},
        };
        for (const Command& command : kCommands) {
            if (key != command.key) continue;
            if (command.block) return (blocks_.*command.block)(run_, tokens_, lineNumber_);
            return command.own(*this, value, line);
        }
        return fatal(" contains unrecognized script command beginning line ", lineNumber_, tokens_[0]);
    }

    // Cubes, items and entities belong to one section. Clearing them when a section begins keeps a
    // later [SPAWN_ITEMS] line from using the cubes of an earlier one.
    void clearTargetLists() {
        run_.cubes.clear();
        run_.items.clear();
        run_.entities.clear();
    }

    BattleScape& battle_;
    CataclysmScriptBlocks& blocks_;
    CataclysmScriptRun run_;
    std::vector<std::string> tokens_;
    const bool everyLine_;
    int lineNumber_ = 0;
    // Starts as true, so commands above the first section line are passed over.
    bool ignoring_ = true;
    bool skipped_ = false;
    bool previousSkipped_ = false;
};

/// Reads every count, position and cube of the lines with the blocks' own readers, whichever
/// line will run; false after the FATAL entry of the first bad one.
bool checkNumbers(const std::vector<std::string>& lines) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Counted from 1 with blank lines included, as readLine counts them, so both passes name
        // the same line.
        const int lineNumber = static_cast<int>(i) + 1;
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tokens.clear();
        splitDataValues(line, tokens);
        for (const std::string& token : tokens) {
            // The key runs from the first "[" to the first "]", as the blocks split it; a
            // condition prefix before it counts for nothing here.
            const size_t open = token.find('['), close = token.find(']');
            // A token without a complete key is passed over here and left for the reader to judge
            // when it reaches the line.
            if (open == std::string::npos || close == std::string::npos || close < open) continue;
            const std::string key = token.substr(open, close - open + 1), value = token.substr(close + 1);
            int count = 0;
            Pos3D pos;
            Cube cube;
            bool ok = true;
            if (key == "[SPAWN_ENTITIES]" || key == "[SPAWN_ITEMS]")
                ok = cataclysmReadScriptCount(
                    token, value, lineNumber,
                    key == "[SPAWN_ITEMS]" ? "cataclysmScriptSpawnItems()" : "cataclysmScriptSpawnEntities()",
                    count);
            else if (key == "[POS]" || key == "[GOAL]")
                ok = cataclysmReadPosVar(value, lineNumber, pos);
            else if (key == "[CUBE]" || key == "[CUBE_ADD]" || (key == "[WANDER]" && value != "MAP"))
                ok = cataclysmReadCubeVar(value, lineNumber, cube);
            if (!ok) return false;
        }
    }
    return true;
}

// The lines are kept because they are gone through twice, first by checkNumbers and then by the
// ScriptReader. A bad cube on the last line thus stops the script before its first line places
// something.
std::vector<std::string> readLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

bool runCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks) {
    logInfo("Loading Cataclysm Spawn Data...", kScriptPlace);
    const std::string path = dataFolder + "/maps/cataclysm_spawning.xt";
    std::ifstream file(contentPath(path));
    if (!file) {
        logFatal("Unable to open " + path, "GM::loadDataset()");
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    // A script without a section places nothing: the battle used to begin without a unit and be
    // lost in its first round, with no word of why.
    bool placing = false;
    // Looks past leading blanks and a condition prefix, so "<50%>?tag" counts as a section line
    // even though its condition may fail later.
    for (std::string line; !placing && std::getline(text, line);) {
        size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line[at] == '<' && line.find('>', at) != std::string::npos)
            at = line.find('>', at) + 1;
        placing = at < line.size() && (line[at] == '?' || line[at] == '~');
    }
    if (!placing) {
        logFatal(path + " holds no section (a line beginning with \"?\" or \"~\"): the script places nothing",
                 "GM::loadDataset()");
        return false;
    }
    // The scan may have reached the end of the text, and getline would then fail at once. The
    // stream state is cleared before going back to the start for the real pass.
    text.clear();
    text.seekg(0);
    return runCataclysmSpawningScript(battle, blocks, text);
}

bool checkCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks, std::istream& in) {
    ListsCleared cleared{battle};
    // The value left by an earlier run is dropped, so the script starts without a target.
    spawnTarget = 0;
    std::vector<std::string> lines = readLines(in);
    if (!checkNumbers(lines)) return false;
    // The everyLine flag affects the reader alone and does not stop a block from placing things,
    // so the caller has to pass read-only blocks. The weights are not totalled here, as read-only
    // item and prop blocks return before they pick a slot.
    ScriptReader reader(battle, blocks, true);
    for (std::string& line : lines)
        if (!reader.readLine(line)) return false;
    return true;
}

bool runCataclysmSpawningScript(BattleScape& battle, CataclysmScriptBlocks& blocks, std::istream& in) {
    ListsCleared cleared{battle};
    spawnTarget = 0;
    std::vector<std::string> lines = readLines(in);
    if (!checkNumbers(lines)) return false;
    // Done before the first line is read, since a ~WEIGHT section draws against these totals.
    computeAreaWeightTotals(battle);
    ScriptReader reader(battle, blocks);
    for (std::string& line : lines)
        if (!reader.readLine(line)) return false;
    logInfo("...Cataclysm spawning complete", kScriptPlace);
    return true;
}

bool cataclysmPickAreaSlot(const BattleScape& battle, int& x, int& y) {
    // An area section has no single slot, so x and y are left as they were and the caller goes
    // through the grid itself.
    if (spawnTarget == 0) return true;
    if (spawnTarget == 1) {
        x = y = 0;
        return true;
    }
    if (spawnTarget < 2 || spawnTarget > 7) return false;
    const int k = spawnTarget - 2;
    // The draw is used up slot by slot. With weights 2, 0 and 3 the total is 5; a draw of 3 goes
    // to 1, stays 1 at the empty slot and drops to -2 at the third, which is picked. A slot of
    // weight 0 cannot be picked, as r is still above 0 when it is reached.
    int64_t r = randomGen.randInt(1.0f, static_cast<float>(areaWeightTotals[k]));
    const Matrix2D<int32_t>& slots = battle.cataclysmAreaTypes;
    for (int sx = 0; sx < slots.getSizeX(); ++sx)
        for (int sy = 0; sy < slots.getSizeY(); ++sy) {
            r -= slotWeight(battle, sx, sy, k);
            if (r <= 0) {
                x = sx, y = sy;
                return true;
            }
        }
    // Reached when the weights do not use up the draw, as when no slot has this weight and the
    // total was raised to 1.
    return false;
}

bool cataclysmTargetSlots(const BattleScape& battle, int area, std::vector<Pos2D>& slots) {
    slots.clear();
    int x = 0, y = 0;
    if (!cataclysmPickAreaSlot(battle, x, y)) return false;
    // A target other than an area gives exactly one slot, and the area argument plays no part.
    if (spawnTarget != 0) {
        slots.emplace_back(x, y);
        return true;
    }
    const Matrix2D<int32_t>& grid = battle.cataclysmAreaTypes;
    // An area that is not on the map gives an empty list and still true, so a block then places
    // nothing and reports no error.
    for (int sx = 0; sx < grid.getSizeX(); ++sx)
        for (int sy = 0; sy < grid.getSizeY(); ++sy)
            if (grid.at(sx, sy) == area) slots.emplace_back(sx, sy);
    return true;
}

Pos3D cataclysmScriptPos(const BattleScape& battle, const Pos2D& slot, const Pos3D& position) {
    // For ~MAP the script's numbers are already map coordinates; otherwise they are offsets within
    // a slot.
    if (spawnTarget == 1) return position;
    // A position far off the map stays far off it, without the turn overflowing.
    constexpr int kFar = 1 << 20;
    const Pos3D bounded(std::clamp(position.x, -kFar, kFar), std::clamp(position.y, -kFar, kFar), position.z);
    const Pos3D turned = cataclysmRotateOffset(battle, slot.x, slot.y, bounded);
    // A slot covers 10 cells each way. If the turn leaves (3,4,0) as it is, slot (2,1) puts it at
    // (23,14,0).
    return Pos3D(10 * slot.x + turned.x, 10 * slot.y + turned.y, turned.z);
}

// Both corners go through the same conversion as a single position, so a cube and a position
// written with the same numbers meet on the same cells.
Cube cataclysmScriptCube(const BattleScape& battle, const Pos2D& slot, const Cube& cube) {
    return Cube(cataclysmScriptPos(battle, slot, cube.min), cataclysmScriptPos(battle, slot, cube.max));
}
