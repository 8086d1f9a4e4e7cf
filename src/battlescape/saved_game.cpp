#include "battlescape/saved_game.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "battlescape/battle.h"
#include "battlescape/save_check.h"
#include "data/data_loaders.h"
#include "toolkit/gzstream.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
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
/// A data folder name longer than this is a damaged save.
constexpr uint32_t kMaxSavedFolderLength = 4096;
/// The section's bytes before the folder's name: the tag, the mode and the name's length.
constexpr size_t kGameSectionHead = sizeof kGameSectionTag + 2 * sizeof(uint32_t);

void writeGameSection(std::ostream& out) {
    out.write(kGameSectionTag, sizeof kGameSectionTag);
    writeBinary(out, static_cast<int32_t>(gameMode));
    writeString(out, dataFolder);
}

/// A game as a message names it; `folder` is quoted as given.
std::string gameText(int32_t mode, const std::string& folder) {
    const std::string name =
        mode >= 0 && mode < kGameModeCount ? gameModeNames[mode] : "mode " + intToString(mode);
    return name + " on \"" + folder + "\"";
}

/// Where the trailing section begins, found from the save's end: the section ends the save (its
/// tag, the mode, the folder's length and the folder), so the length it holds reaches exactly to
/// the end. The shortest such section is the one; npos for a save without one (an older save).
size_t gameSectionStart(const std::string& save) {
    for (size_t length = 0; length <= kMaxSavedFolderLength && kGameSectionHead + length <= save.size();
         ++length) {
        const size_t at = save.size() - kGameSectionHead - length;
        if (save.compare(at, sizeof kGameSectionTag, kGameSectionTag, sizeof kGameSectionTag) != 0) continue;
        uint32_t saved = 0;
        for (size_t i = 0; i < sizeof saved; ++i)
            saved |= uint32_t(static_cast<unsigned char>(save[at + kGameSectionHead - sizeof saved + i]))
                     << (8 * i);
        if (saved == length) return at;
    }
    return std::string::npos;
}

/// The trailing section read where the stream stands: empty when it names this game, otherwise
/// what is wrong (bytes that are no such section, one cut short, or one of another game, which
/// `refusal` is told).
std::string judgeGameSection(std::istream& in, SaveRefusal& refusal) {
    char tag[sizeof kGameSectionTag];
    int32_t mode;
    uint32_t length;
    if (!in.read(tag, sizeof tag) || !std::equal(tag, tag + sizeof tag, kGameSectionTag))
        return "the save is damaged after its scores";
    if (!readBinary(in, mode) || !readBinary(in, length)) return "the save's game section is damaged";
    if (length > kMaxSavedFolderLength)
        return "the save's data folder name is " + std::to_string(length) + " bytes long";
    std::string folder(length, '\0');
    if (length > 0 && !in.read(folder.data(), length)) return "the save's game section is damaged";
    if (mode == gameMode && folder == dataFolder) return std::string();
    refusal = SaveRefusal::OTHER_GAME;
    // The saved name is the save's own bytes: escaped, a line break or an escape in it writes no
    // entry or control byte of its own into the log, the terminal or the screen.
    return "the save is of another game: " + gameText(mode, printableText(folder)) + ", not " +
           gameText(gameMode, dataFolder);
}

/// A save read to its end, then read again from memory, so that its game section (written last)
/// is judged before any other. It is kept in blocks that double in size and are never moved: one
/// buffer growing as it filled was copied and faulted in anew at every doubling, which took
/// longer than the load itself.
class WholeSave : public std::streambuf {
public:
    explicit WholeSave(size_t firstBlock) : firstBlock_(std::max<size_t>(firstBlock, 1)) {}
    /// Reads the rest of the stream, at most `most` bytes and one more: "" when it ended within
    /// them, otherwise why the save is refused (it is longer, or its compressed data is damaged
    /// or cannot be read, in the reader's own words).
    std::string readFrom(std::istream& in, size_t most) {
        const std::istream::sentry ready(in, true);
        if (!ready) return std::string();
        const size_t limit = most == SIZE_MAX ? most : most + 1;
        try {
            for (size_t room = firstBlock_; size_ < limit; room *= 2)
                if (!fillBlock(*in.rdbuf(), std::min(room, limit - size_))) {
                    in.setstate(std::ios::eofbit);
                    return std::string();
                }
        } catch (const GzipDamage& damage) {
            // Read from the stream's buffer: the stream's own read would swallow what the reader
            // throws, and with it the reason. Nothing read of a damaged save is of use: the load
            // is refused here.
            in.setstate(std::ios::badbit);
            return (damage.unreadable() ? "the save cannot be read: " : "the compressed save is damaged: ") +
                   damage.reason();
        } catch (const std::exception& error) {
            in.setstate(std::ios::badbit);
            return "the save cannot be read: " + std::string(error.what());
        }
        return "the save holds more than " + std::to_string(most) + " bytes";
    }
    /// The last `count` bytes, all of a shorter save.
    std::string tail(size_t count) const {
        std::string out;
        size_t skip = size_ - std::min(count, size_);
        for (const Block& block : blocks_) {
            if (skip < block.size) out.append(block.bytes.get() + skip, block.size - skip);
            skip -= std::min(skip, block.size);
        }
        return out;
    }
    /// The last `count` bytes are read no more.
    void dropLast(size_t count) {
        size_ -= count;
        for (auto block = blocks_.rbegin(); block != blocks_.rend() && count > 0; ++block) {
            const size_t cut = std::min(count, block->size);
            block->size -= cut;
            count -= cut;
        }
    }

protected:
    int_type underflow() override {
        while (next_ < blocks_.size() && blocks_[next_].size == 0) ++next_;
        if (next_ >= blocks_.size()) return traits_type::eof();
        Block& block = blocks_[next_++];
        setg(block.bytes.get(), block.bytes.get(), block.bytes.get() + block.size);
        return traits_type::to_int_type(*gptr());
    }

private:
    /// Fills a new block of `room` bytes; false once the stream ended.
    bool fillBlock(std::streambuf& source, size_t room) {
        Block& block = blocks_.emplace_back(Block{std::make_unique_for_overwrite<char[]>(room), 0});
        block.size = static_cast<size_t>(source.sgetn(block.bytes.get(), static_cast<std::streamsize>(room)));
        size_ += block.size;
        return block.size == room;
    }

    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size;
    };
    size_t firstBlock_;
    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t next_ = 0;  ///< the block the next underflow reads
};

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

namespace {

/// What the load refuses a save for when it names records the data lack.
const char* const kMissingRecords = "saved data objects could not be found";

/// The handle generation counter after each of the four managers was read.
using ManagerCounters = std::array<uint32_t, 4>;

/// Reads the save whole and judges its game section before any other: "" when the sections may
/// be read from `save` (the section, if any, dropped from its end), otherwise why the save is
/// refused.
std::string readWhole(std::istream& in, size_t most, WholeSave& save, SaveRefusal& refusal) {
    if (std::string fault = save.readFrom(in, most); !fault.empty()) return fault;
    const std::string end = save.tail(kGameSectionHead + kMaxSavedFolderLength);
    const size_t section = gameSectionStart(end);
    if (section == std::string::npos) return std::string();
    std::istringstream tail(end.substr(section), std::ios::binary);
    if (std::string fault = judgeGameSection(tail, refusal); !fault.empty()) return fault;
    save.dropLast(end.size() - section);
    return std::string();
}

/// What a section's reader found wrong, when it was more than bytes running out.
std::string damaged(const std::string& what) {
    const std::string why = takeSavedFault();
    return why.empty() ? what : what + ": " + why;
}

/// The four managers, each with the handle generation it was saved at.
std::string readManagers(std::istream& body, ManagerCounters& counters) {
    logInfo("Unserializing saved Entity manager", kLoadPlace);
    if (!entityManager.unserialize(body)) return damaged("the saved Entity manager is damaged");
    counters[0] = handleGenerationCounter;
    logInfo("Unserializing saved Item manager", kLoadPlace);
    if (!itemManager.unserialize(body)) return damaged("the saved Item manager is damaged");
    counters[1] = handleGenerationCounter;
    logInfo("Unserializing saved Prop manager", kLoadPlace);
    if (!propManager.unserialize(body)) return damaged("the saved Prop manager is damaged");
    counters[2] = handleGenerationCounter;
    logInfo("Unserializing saved Faction manager", kLoadPlace);
    if (!factionManager.unserialize(body)) return damaged("the saved Faction manager is damaged");
    counters[3] = handleGenerationCounter;
    return missingDataObjects.empty() ? std::string() : kMissingRecords;
}

/// The battle, if the save holds one, and the scores, which end the sections: what lies between
/// them and the end is told as what it is (bytes that are no game section, one cut short, or a
/// game after the game).
std::string readBattleAndScores(std::istream& body, std::unique_ptr<Battle>& battle, Scorekeeper& scores,
                                SaveRefusal& refusal) {
    unsigned char present;
    if (!readBinary(body, present)) return "the save ends before the battle";
    if (present > 1) return "the battle's presence byte is " + intToString(present);
    if (present) {
        battle = std::make_unique<Battle>(body);
        if (!body.good()) return damaged("the saved battle is damaged");
    }
    if (!scores.unserialize(body)) return damaged("the saved scores are damaged");
    // Records named by the battle or the scores count as much as those of the managers.
    if (!missingDataObjects.empty()) return kMissingRecords;
    if (body.peek() == std::istream::traits_type::eof()) return std::string();
    const std::string fault = judgeGameSection(body, refusal);
    return fault.empty() ? "the save holds more than one game or is damaged at its end" : fault;
}

/// Whether the sections, each read well, belong together; the first disagreement. A game the
/// program kept itself holds what play made.
std::string checkTogether(const Battle* battle, const ManagerCounters& counters) {
    if (battle && !TrustedSavedGame::active()) {
        if (const std::string what = checkSaveConsistency(*battle); !what.empty())
            return "save check: " + what;
    }
    // The four managers write the one generation counter of every handle: sections saved at
    // different moments (or in different games) carry different counters.
    static const char* const kManagerNames[4] = {"Entity", "Item", "Prop", "Faction"};
    for (size_t i = 1; i < counters.size(); ++i)
        if (counters[i] != counters[0])
            return "save check: the " + std::string(kManagerNames[i]) +
                   " manager was saved at handle generation " + std::to_string(counters[i]) +
                   ", the Entity manager at " + std::to_string(counters[0]);
    return std::string();
}

/// Logs the refusal and lets go of everything read: the battle's destructor clears the map and
/// its companions, then the managers let go of every object.
void refuseLoad(std::string what, std::unique_ptr<Battle>& battle) {
    // A record the data lacks is read as the first record of its kind, so the bytes after it may
    // no longer make sense: the missing records are the cause to report, one notice each.
    if (!missingDataObjects.empty()) {
        reportMissingDataObjects();
        what = kMissingRecords;
    }
    logError("Load failed, " + what, kLoadPlace);
    battle.reset();
    clearWorldObjects();
}

}  // namespace

bool unserializeBattleGame(std::istream& in, SaveRefusal* cause, const SaveReading& reading) {
    SaveRefusal ignored;
    SaveRefusal& refusal = cause ? *cause : ignored;
    refusal = SaveRefusal::DAMAGED;
    if (battleScape) {
        logError("Load refused, a battle is still in progress", kLoadPlace);
        return false;
    }
    missingDataObjects.clear();
    takeSavedFault();
    // The save is read whole first: its game section, written last, tells a save of another game
    // or data folder before any section is read whose bounds depend on the loaded data.
    WholeSave save(reading.firstBlock);
    std::istream body(&save);
    std::unique_ptr<Battle> battle;
    Scorekeeper scores;
    ManagerCounters counters{};
    // A save longer than play makes is damaged; the game's own kept game holds what play made.
    std::string fault = readWhole(in, TrustedSavedGame::active() ? SIZE_MAX : reading.most, save, refusal);
    if (fault.empty()) fault = readManagers(body, counters);
    if (fault.empty()) fault = readBattleAndScores(body, battle, scores, refusal);
    if (fault.empty()) fault = checkTogether(battle.get(), counters);
    if (!fault.empty()) {
        refuseLoad(fault, battle);
        return false;
    }
    refusal = SaveRefusal::NONE;
    scorekeeper = std::move(scores);
    battleScape = battle.release();
    return true;
}
