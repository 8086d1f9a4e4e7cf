/*
 * Turns the text values of the spawning script into numbers, positions, cubes and item names, and
 * words the messages for values that are refused. The readers build on one another: a cube is read
 * as two positions and a position as three numbers, so a limit set lower down holds further up.
 * The number, position and cube readers write their output only on success, while
 * cataclysmBreakItemString fills its outputs as it goes, so they mean nothing after false. It
 * looks ammunition up in itemCompendium, which has to be loaded first.
 */
#include "missions/scripts/script_values.h"

#include "data/data_loaders.h"
#include "data/item_data.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

namespace {

// Returns false so that a reader can log the entry and refuse the value in a single return
// statement.
bool fail(const std::string& text, int lineNumber, const std::string& quoted, const char* place) {
    logFatal(cataclysmScriptMessage(text, lineNumber, quoted), place);
    return false;
}

}  // namespace

std::string cataclysmScriptMessage(const std::string& text, int lineNumber) {
    return dataFolder + "/maps/cataclysm_spawning.xt" + text + intToString(lineNumber);
}

std::string cataclysmScriptMessage(const std::string& text, int lineNumber, const std::string& quoted) {
    return cataclysmScriptMessage(text, lineNumber) + ": \"" + printableText(quoted) + "\"";
}

bool readScriptNumber(const std::string& text, int& value) {
    // For an empty or blank text the result is npos, the largest size_t, which the test i >=
    // text.size() then refuses. A sign must touch its digits: "-12" is read, "- 12" is refused.
    size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9' || intOutOfRange(text)) return false;
    value = stringToInt(text);
    return true;
}

bool cataclysmReadScriptCount(const std::string& token, const std::string& value, int lineNumber,
                              const char* place, int& count) {
    // The limit is 60 * 60 * 4 = 14400, so "-14400" passes and "14401" is refused. The messages
    // quote the whole token, so the key is seen along with the value.
    int read = 0;
    if (!readScriptNumber(value, read))
        return fail(" contains undecipherable script command in line ", lineNumber, token, place);
    // A count of -2^31 overflowed when turned positive; a huge one ran a block for ever.
    if (read < -kScriptCountLimit || read > kScriptCountLimit)
        return fail(" contains a count outside " + intToString(-kScriptCountLimit) + " to " +
                        intToString(kScriptCountLimit) + " in line ",
                    lineNumber, token, place);
    count = read;
    return true;
}

bool cataclysmReadPosVar(const std::string& text, int lineNumber, Pos3D& out) {
    // In "(12,3,0)" the marks are at 0 and 7 and the commas at 3 and 5, which gives the parts
    // "12", "3" and "0". In "(12,3,0,9)" the last part is "0,9", which readScriptNumber reads as
    // 0.
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    const size_t comma1 = text.find(',');
    const size_t comma2 = comma1 == std::string::npos ? comma1 : text.find(',', comma1 + 1);
    // Out of order, the parts between them would run backwards.
    int x = 0, y = 0, z = 0;
    // A missing mark is npos and so larger than a real index, which is why open > comma1 also
    // catches a text without "(".
    if (close == std::string::npos || comma2 == std::string::npos || open > comma1 || comma2 > close ||
        !readScriptNumber(text.substr(open + 1, comma1 - open - 1), x) ||
        !readScriptNumber(text.substr(comma1 + 1, comma2 - comma1 - 1), y) ||
        !readScriptNumber(text.substr(comma2 + 1, close - comma2 - 1), z))
        return fail(" contains incorrect pos/cube syntax in line ", lineNumber, text,
                    "cataclysmReadPosVar()");
    // Coordinates near the 32-bit ends overflowed when turned with a slot, moved to a unit's
    // footprint or drawn from in a cube.
    for (int v : {x, y, z})
        if (v < -kScriptCoordinateLimit || v > kScriptCoordinateLimit)
            return fail(" contains a coordinate outside " + intToString(-kScriptCoordinateLimit) + " to " +
                            intToString(kScriptCoordinateLimit) + " in line ",
                        lineNumber, text, "cataclysmReadPosVar()");
    out = Pos3D(x, y, z);
    return true;
}

bool cataclysmReadCubeVar(const std::string& text, int lineNumber, Cube& out) {
    const size_t open1 = text.find('(');
    const size_t close1 = text.find(')');
    // The search goes on from the first ")". In "(0,0,0)(9,9,1)" close1 is 6, open2 is 7 and
    // close2 is 13, so the corners are cut out as "(0,0,0)" and "(9,9,1)".
    const size_t open2 = close1 == std::string::npos ? close1 : text.find('(', close1);
    const size_t close2 = open2 == std::string::npos ? open2 : text.find(')', open2);
    if (open1 == std::string::npos || close2 == std::string::npos || open1 > close1)
        return fail(" contains incorrect cube syntax in line ", lineNumber, text, "cataclysmReadCubeVar()");
    // The second corner first, so that it is the one reported when both are bad.
    Pos3D first, second;
    if (!cataclysmReadPosVar(text.substr(open2, close2 - open2 + 1), lineNumber, second) ||
        !cataclysmReadPosVar(text.substr(open1, close1 - open1 + 1), lineNumber, first))
        return false;
    // A corner past the other used to give a cube that holds no cell, taken without a word.
    if (second.x < first.x || second.y < first.y || second.z < first.z)
        return fail(" contains an inverted cube (its second corner lies before its first) in line ",
                    lineNumber, text, "cataclysmReadCubeVar()");
    // Equal corners pass the test above, so "(3,3,0)(3,3,0)" is accepted as a cube.
    out = Cube(first, second);
    return true;
}

bool cataclysmBreakItemString(const std::string& text, std::string& item, std::string& ammo, int lineNumber) {
    const char* const place = "cataclysmBreakItemString()";
    const size_t bar = text.find('|');
    if (bar == std::string::npos) {
        item = text;
        ammo.clear();
        return true;
    }
    // The text must not be the same string as item: this assignment would shorten it to bar
    // characters, and substr(bar + 1) would then throw.
    item = text.substr(0, bar);
    ammo = text.substr(bar + 1);
    if (ammo == "NONE") {
        ammo.clear();
        return true;
    }
    const ItemData* itemData = nullptr;
    if (ammo == "AUTO") {
        if (!getCompendiumObject(itemCompendium, item, itemData))
            return fail(" specifies a non-existent item in line ", lineNumber, item, place);
        // compatibleAmmo holds indices into itemCompendium. The first one is tested for range and
        // for an empty place before its tag is read.
        const int first = itemData->compatibleAmmo.empty() ? -1 : itemData->compatibleAmmo.front();
        if (first < 0 || first >= static_cast<int>(itemCompendium.size()) || !itemCompendium[first])
            return fail(" specifies AUTO ammo for an item with no compatible ammo in line ", lineNumber, item,
                        place);
        ammo = itemCompendium[first]->tag;
        return true;
    }
    // Ammunition is looked up before the item, so when both are unknown the ammunition is the one
    // reported.
    const ItemData* ammoData = nullptr;
    if (!getCompendiumObject(itemCompendium, ammo, ammoData))
        return fail(" specifies a non-existent ammo in line ", lineNumber, ammo, place);
    if (!getCompendiumObject(itemCompendium, item, itemData))
        return fail(" specifies a non-existent item in line ", lineNumber, item, place);
    // The match is made by number: the ammunition's id has to appear among the item's compatible
    // indices.
    for (int index : itemData->compatibleAmmo)
        if (index == ammoData->id) return true;
    return fail(" specifies incompatible ammo for item in line ", lineNumber, ammo, place);
}
