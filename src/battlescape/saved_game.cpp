#include "battlescape/saved_game.h"

#include <algorithm>
#include <memory>
#include <string>

#include "battlescape/battle.h"
#include "battlescape/save_check.h"
#include "data/data_loaders.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"
#include "world/world_objects.h"

namespace {

const char* const kSavePlace = "GM::serialize()";
const char* const kLoadPlace = "GM::unserialize()";

/// The trailing section after the scores: this tag, the game mode and the data folder.
const char kGameSectionTag[4] = {'G', 'A', 'M', 'E'};
/// How a refusal for a save of another game begins: that refusal is no damage.
const std::string kOtherGameText = "the save is of another game: ";
/// A data folder name longer than this is a damaged save.
constexpr uint32_t kMaxSavedFolderLength = 4096;

void writeGameSection(std::ostream& out) {
    out.write(kGameSectionTag, sizeof kGameSectionTag);
    writeBinary(out, static_cast<int32_t>(gameMode));
    writeString(out, dataFolder);
}

std::string gameText(int32_t mode, const std::string& folder) {
    const std::string name =
        mode >= 0 && mode < kGameModeCount ? gameModeNames[mode] : "mode " + intToString(mode);
    return name + " on \"" + folder + "\"";
}

/// The trailing section, when the save has one (an older save ends after the scores): empty
/// when it is absent or names this game, otherwise what is wrong.
std::string readGameSection(std::istream& in) {
    if (in.peek() == std::istream::traits_type::eof()) {
        in.clear(in.rdstate() & ~std::ios::eofbit);
        return std::string();
    }
    char tag[sizeof kGameSectionTag];
    int32_t mode;
    uint32_t length;
    if (!in.read(tag, sizeof tag) || !std::equal(tag, tag + sizeof tag, kGameSectionTag))
        return "the save is damaged after its scores";
    if (!readBinary(in, mode) || !readBinary(in, length)) return "the save's game section is damaged";
    if (length > kMaxSavedFolderLength)
        return "the save's data folder name is " + intToString(static_cast<int>(length)) + " bytes long";
    std::string folder(length, '\0');
    if (length > 0 && !in.read(folder.data(), length)) return "the save's game section is damaged";
    if (mode != gameMode || folder != dataFolder)
        return kOtherGameText + gameText(mode, folder) + ", not " + gameText(gameMode, dataFolder);
    return std::string();
}

}  // namespace

void serializeBattleGame(std::ostream& out) {
    logInfo("Serializing Entity manager", kSavePlace);
    entityManager.serialize(out);
    logInfo("Serializing Item manager", kSavePlace);
    itemManager.serialize(out);
    logInfo("Serializing Prop manager", kSavePlace);
    propManager.serialize(out);
    logInfo("Serializing Faction manager", kSavePlace);
    factionManager.serialize(out);
    const Battle* battle = currentBattle();
    writeBinary(out, battle != nullptr);
    if (battle) battle->serialize(out);
    scorekeeper.serialize(out);
    writeGameSection(out);
}

bool unserializeBattleGame(std::istream& in, SaveRefusal* cause) {
    SaveRefusal ignored;
    SaveRefusal& refusal = cause ? *cause : ignored;
    refusal = SaveRefusal::DAMAGED;
    if (battleScape) {
        logError("Load refused, a battle is still in progress", kLoadPlace);
        return false;
    }
    std::unique_ptr<Battle> battle;
    // Nothing of a save that failed stays: the battle's destructor clears the map and its
    // companions, then the managers let go of every object read.
    const auto fail = [&](std::string what) {
        // A record the data lacks is read as the first record of its kind, so the bytes after it
        // may no longer make sense: the missing records are the cause to report, one notice each.
        if (!missingDataObjects.empty()) {
            reportMissingDataObjects();
            what = "saved data objects could not be found";
        }
        logError("Load failed, " + what, kLoadPlace);
        battle.reset();
        clearWorldObjects();
        return false;
    };

    missingDataObjects.clear();
    takeSavedFault();
    // What a section's reader found wrong, when it was more than bytes running out.
    const auto damaged = [](const std::string& what) {
        const std::string why = takeSavedFault();
        return why.empty() ? what : what + ": " + why;
    };
    // The four managers write the one generation counter of every handle: sections saved at
    // different moments (or in different games) carry different counters.
    uint32_t counters[4];
    logInfo("Unserializing saved Entity manager", kLoadPlace);
    if (!entityManager.unserialize(in)) return fail(damaged("the saved Entity manager is damaged"));
    counters[0] = handleGenerationCounter;
    logInfo("Unserializing saved Item manager", kLoadPlace);
    if (!itemManager.unserialize(in)) return fail(damaged("the saved Item manager is damaged"));
    counters[1] = handleGenerationCounter;
    logInfo("Unserializing saved Prop manager", kLoadPlace);
    if (!propManager.unserialize(in)) return fail(damaged("the saved Prop manager is damaged"));
    counters[2] = handleGenerationCounter;
    logInfo("Unserializing saved Faction manager", kLoadPlace);
    if (!factionManager.unserialize(in)) return fail(damaged("the saved Faction manager is damaged"));
    counters[3] = handleGenerationCounter;
    if (!missingDataObjects.empty()) return fail("");

    unsigned char present;
    if (!readBinary(in, present)) return fail("the save ends before the battle");
    if (present > 1) return fail("the battle's presence byte is " + intToString(present));
    if (present) {
        battle = std::make_unique<Battle>(in);
        if (!in.good()) return fail(damaged("the saved battle is damaged"));
    }
    Scorekeeper scores;
    if (!scores.unserialize(in)) return fail(damaged("the saved scores are damaged"));
    // Records named by the battle or the scores count as much as those of the managers.
    if (!missingDataObjects.empty()) return fail("");
    if (const std::string other = readGameSection(in); !other.empty()) {
        if (other.rfind(kOtherGameText, 0) == 0) refusal = SaveRefusal::OTHER_GAME;
        return fail(other);
    }
    // The whole world checked before it is played; the first disagreement is the one named. A
    // game the program kept itself holds what play made.
    if (battle && !TrustedSavedGame::active()) {
        if (const std::string what = checkSaveConsistency(*battle); !what.empty())
            return fail("save check: " + what);
    }
    static const char* const kManagerNames[4] = {"Entity", "Item", "Prop", "Faction"};
    for (int i = 1; i < 4; ++i)
        if (counters[i] != counters[0])
            return fail("save check: the " + std::string(kManagerNames[i]) +
                        " manager was saved at handle generation " + std::to_string(counters[i]) +
                        ", the Entity manager at " + std::to_string(counters[0]));
    refusal = SaveRefusal::NONE;
    scorekeeper = std::move(scores);
    battleScape = battle.release();
    return true;
}
