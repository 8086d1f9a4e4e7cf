#include "battlescape/saved_game.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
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
/// A save longer than this is a damaged one: play makes none near it, and the save is read whole
/// before any section.
constexpr size_t kMaxSaveBytes = size_t{1} << 28;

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

/// Where the trailing section begins, found from the save's end: the section ends the save (its
/// tag, the mode, the folder's length and the folder), so the length it holds reaches exactly to
/// the end. The shortest such section is the one; npos for a save without one (an older save).
size_t gameSectionStart(const std::string& save) {
    constexpr size_t kHead = sizeof kGameSectionTag + 2 * sizeof(uint32_t);
    for (size_t length = 0; length <= kMaxSavedFolderLength && kHead + length <= save.size(); ++length) {
        const size_t at = save.size() - kHead - length;
        if (save.compare(at, sizeof kGameSectionTag, kGameSectionTag, sizeof kGameSectionTag) != 0) continue;
        uint32_t saved = 0;
        for (size_t i = 0; i < sizeof saved; ++i)
            saved |= uint32_t(static_cast<unsigned char>(save[at + kHead - sizeof saved + i])) << (8 * i);
        if (saved == length) return at;
    }
    return std::string::npos;
}

/// The trailing section read where the stream stands: empty when it names this game, otherwise
/// what is wrong (bytes that are no such section, one cut short, or one of another game).
std::string readGameSection(std::istream& in) {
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

/// The rest of the stream, read to its end (a damaged stream keeps its bad state and gives the
/// bytes before the damage); false when it holds more than `most` bytes.
bool readWhole(std::istream& in, std::string& bytes, size_t most) {
    constexpr size_t kChunk = size_t{1} << 20;
    bytes.clear();
    for (;;) {
        const size_t had = bytes.size();
        bytes.resize(had + kChunk);
        in.read(bytes.data() + had, static_cast<std::streamsize>(kChunk));
        bytes.resize(had + static_cast<size_t>(in.gcount()));
        if (bytes.size() > most) return false;
        if (bytes.size() < had + kChunk) return true;
    }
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
    // The save is read whole first: its game section, written last, tells a save of another game
    // or data folder before any section is read whose bounds depend on the loaded data.
    std::string bytes;
    if (!readWhole(in, bytes, TrustedSavedGame::active() ? SIZE_MAX : kMaxSaveBytes))
        return fail("the save holds more than " + std::to_string(kMaxSaveBytes) + " bytes");
    if (const size_t section = gameSectionStart(bytes); section != std::string::npos) {
        std::istringstream tail(bytes.substr(section), std::ios::binary);
        if (const std::string other = readGameSection(tail); !other.empty()) {
            if (other.rfind(kOtherGameText, 0) == 0) refusal = SaveRefusal::OTHER_GAME;
            return fail(other);
        }
        bytes.resize(section);
    }
    std::istringstream body(std::move(bytes), std::ios::binary);
    // What a section's reader found wrong, when it was more than bytes running out.
    const auto damaged = [](const std::string& what) {
        const std::string why = takeSavedFault();
        return why.empty() ? what : what + ": " + why;
    };
    // The four managers write the one generation counter of every handle: sections saved at
    // different moments (or in different games) carry different counters.
    uint32_t counters[4];
    logInfo("Unserializing saved Entity manager", kLoadPlace);
    if (!entityManager.unserialize(body)) return fail(damaged("the saved Entity manager is damaged"));
    counters[0] = handleGenerationCounter;
    logInfo("Unserializing saved Item manager", kLoadPlace);
    if (!itemManager.unserialize(body)) return fail(damaged("the saved Item manager is damaged"));
    counters[1] = handleGenerationCounter;
    logInfo("Unserializing saved Prop manager", kLoadPlace);
    if (!propManager.unserialize(body)) return fail(damaged("the saved Prop manager is damaged"));
    counters[2] = handleGenerationCounter;
    logInfo("Unserializing saved Faction manager", kLoadPlace);
    if (!factionManager.unserialize(body)) return fail(damaged("the saved Faction manager is damaged"));
    counters[3] = handleGenerationCounter;
    if (!missingDataObjects.empty()) return fail("");

    unsigned char present;
    if (!readBinary(body, present)) return fail("the save ends before the battle");
    if (present > 1) return fail("the battle's presence byte is " + intToString(present));
    if (present) {
        battle = std::make_unique<Battle>(body);
        if (!body.good()) return fail(damaged("the saved battle is damaged"));
    }
    Scorekeeper scores;
    if (!scores.unserialize(body)) return fail(damaged("the saved scores are damaged"));
    // Records named by the battle or the scores count as much as those of the managers.
    if (!missingDataObjects.empty()) return fail("");
    // The scores end where the game section begins, or the save ends. What lies between is told
    // as what it is: bytes that are no game section, one cut short, or a game after the game.
    if (body.peek() != std::istream::traits_type::eof()) {
        std::string what = readGameSection(body);
        if (what.empty()) what = "the save holds more than one game or is damaged at its end";
        if (what.rfind(kOtherGameText, 0) == 0) refusal = SaveRefusal::OTHER_GAME;
        return fail(what);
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
