// The save game over the shipped content: save, load and save again in every mode gives the same
// bytes; a second save replaces the first; a save that cannot be written keeps the earlier one; a
// save that cannot be read, whatever is wrong with it, leaves the running game as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "abilities/ability_enums.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "battlescape/battle.h"
#include "data/armor_data.h"
#include "data/body_data.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/item_data.h"
#include "data/race_data.h"
#include "effects/particle2d_data.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "engine/startup.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "game/startup.h"
#include "interface/command_ids.h"
#include "interface/message_data.h"
#include "interface/message_log.h"
#include "keyed_game_fixture.h"
#include "staged_mod.h"
#include "support/sanitized.h"
#include "support/saved_bytes.h"
#include "support/scratch_files.h"
#include "support/screen_harness.h"
#include "toolkit/game_time.h"
#include "toolkit/gzstream.h"
#include "toolkit/printable.h"
#include "toolkit/savestream.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/scorekeeper.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/unit_records.h"
#include "world/units/entity.h"
#include "world/units/multiturn_action.h"
#include "world/world_objects.h"

namespace {

namespace fs = std::filesystem;

// Every load keeps and may restore the running game: under the sanitizers fewer damaged files.
// Rounds played after a load likewise.
constexpr int kFlips = kSanitized ? 6 : 40, kCuts = kSanitized ? 8 : 20, kLoadedRounds = kSanitized ? 1 : 3;

/// A game mode as the saves are tested in it. The Cataclysm mode and a mod are one row each.
struct SaveMode {
    const char* name;
    int mode;
    const char* data;  ///< the data folder below content/
};
const SaveMode kSaveModes[] = {
    {"sandbox", GAME_SANDBOX, "data"},     {"arrp", GAME_ARRP, "data"},
    {"area51", GAME_AREA51, "data"},       {"exodus", GAME_EXODUS, "data"},
    {"cataclysm", GAME_CATACLYSM, "data"}, {"mod_lighthouse", GAME_CATACLYSM, "data-lighthouse"},
};

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}
/// The uncompressed bytes of a gzip file ("" when it cannot be read whole).
std::string gunzip(const fs::path& p) {
    gzifstream in(p.string(), std::ios::in | std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in.rdbuf()->failed() ? std::string() : s.str();
}
void gzipTo(const fs::path& p, const std::string& bytes) {
    gzFile f = gzopen(p.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
}

class GameSaveTest : public KeyedGameTest {
protected:
    void SetUp() override {
        KeyedGameTest::SetUp();
        const auto show = battleHooks.showMsgDirect;
        battleHooks.showMsgDirect = [this, show](int index) {
            shown.push_back(index);
            if (show) show(index);
        };
        const auto showWith = battleHooks.showMsgDirectWith;
        battleHooks.showMsgDirectWith = [this, showWith](int index, int cause) {
            shown.push_back(index);
            causes.push_back(cause);
            if (showWith) showWith(index, cause);
        };
    }

    /// The program as the entry point prepares it, in the mode, and the mode's battle under way
    /// in the player's turn of round 1.
    void startIn(const SaveMode& m) {
        const fs::path content = fs::path(VANGUARD_SOURCE_DIR) / "content";
        // A mod holds only what it changes: its folder is staged over the shipped data.
        const std::string data = m.data;
        const std::string folder =
            data.rfind("data-", 0) == 0 ? stageModFolder(data.substr(5), {content / data}).string() : data;
        cheating = false;
        ASSERT_NO_FATAL_FAILURE(start(m.mode, folder.c_str()));
        // The brief is up, so the battle runs here as the map view would run it.
        auto* battle = dynamic_cast<Battle*>(battleScape);
        ASSERT_NE(battle, nullptr);
        for (int i = 0; i < 2000 && battle->getPhase() != PHASE_FACTION_ACTS; ++i) {
            gameTime += 14;
            battle->update();
        }
        ASSERT_EQ(battleScape->getPhase(), PHASE_FACTION_ACTS) << m.name;
        // What the start of the turn showed (no hostile in sight to label) is not the save's.
        shown.clear();
    }
    /// The game started in the mode with its brief closed by Return, as the player closes it:
    /// the map view takes the keys from here on.
    void startOnTheMap(const SaveMode& m) {
        startIn(m);
        if (HasFatalFailure()) return;
        applyPendingDomains();
        ASSERT_TRUE(command(CMD_CONTINUE));
        step(40);
    }
    /// The running game as the save would hold it.
    std::string memoryImage() const {
        std::ostringstream out(std::ios::binary);
        manager->serialize(out);
        return out.str();
    }
    /// F9 as the map view carries it out once closed: its interface, the side it shows
    /// included, is let go first (that side is the ended game's; the reopened view finds the
    /// new one).
    bool load() {
        shown.clear();
        causes.clear();
        if (mapView) mapView->setFocusFaction(nullptr);
        return manager->loadGame();
    }
    /// One more round: the player's side ends its turn and the others play theirs, until the
    /// player may give orders again or the battle is decided (the sandbox's, which has no
    /// aliens, is won as soon as their turn finds nobody to act).
    void playRound() {
        auto* battle = dynamic_cast<Battle*>(battleScape);
        ASSERT_NE(battle, nullptr);
        const int round = battle->getRound();
        battle->endTurn();
        for (int i = 0; i < 40000; ++i) {
            gameTime += 14;
            battle->update();
            if (battle->getRound() > round && battle->getPhase() == PHASE_FACTION_ACTS &&
                battle->getCurrentFactionIndex() == 0 && !battle->isInputBlocked())
                return;
            if (battle->getPhase() == PHASE_VICTORY || battle->getPhase() == PHASE_DEFEAT) return;
        }
        FAIL() << "round " << round << " did not come back to the player: phase " << battle->getPhase()
               << ", faction " << battle->getCurrentFactionIndex();
    }
    std::vector<std::string> errors() const { return entriesAt(LOG_ERROR); }
    /// The battle is won or lost: no more rounds are played.
    static bool decided() {
        return battleScape &&
               (battleScape->getPhase() == PHASE_VICTORY || battleScape->getPhase() == PHASE_DEFEAT);
    }

    /// A save that must load: "Game loaded.", nothing logged as wrong, the game as it was saved.
    void expectLoads(const std::string& bytes) {
        gzipTo(save, bytes);
        const int firstEntry = JLog::entryCount();
        ASSERT_TRUE(load());
        EXPECT_EQ(shown, std::vector<int>{130});
        for (int i = firstEntry; i < JLog::entryCount(); ++i)
            EXPECT_LT(JLog::entry(i).level, LOG_ERROR) << JLog::entry(i).text;
        EXPECT_TRUE(memoryImage() == bytes) << "the loaded game is not the save";
    }
    /// The save loads and plays three rounds (or to the battle's end), saved and loaded again
    /// after each, without a FATAL entry.
    void expectPlaysOn(const std::string& bytes) {
        expectLoads(bytes);
        for (int round = 0; round < kLoadedRounds && !HasFailure() && !decided(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1) + " after the load");
            playRound();
            ASSERT_FALSE(HasFatalFailure());
            if (!decided()) expectLoads(memoryImage());
        }
        EXPECT_EQ(entriesAt(LOG_FATAL), std::vector<std::string>{});
    }
    /// A save that must be refused as damaged: message 129 naming cause 139, a "Load failed, "
    /// ERROR, the running game kept byte for byte, no FATAL entry. The ERROR entries of the load.
    std::vector<std::string> expectRefusedAsDamaged(const std::string& bytes, const std::string& running) {
        gzipTo(save, bytes);
        return expectFileRefusedAsDamaged(running);
    }
    /// The same for the file the save's place holds.
    std::vector<std::string> expectFileRefusedAsDamaged(const std::string& running) {
        const int firstEntry = JLog::entryCount();
        const bool restored = load();
        std::vector<std::string> logged;
        for (int i = firstEntry; i < JLog::entryCount(); ++i)
            if (JLog::entry(i).level == LOG_ERROR) logged.push_back(JLog::entry(i).text);
        EXPECT_TRUE(restored) << ::testing::PrintToString(logged);
        EXPECT_EQ(shown, std::vector<int>{129});
        EXPECT_EQ(causes, std::vector<int>{139});
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                                [](const std::string& e) { return e.rfind("Load failed, ", 0) == 0; }));
        EXPECT_TRUE(memoryImage() == running) << "the running game was not kept";
        EXPECT_EQ(entriesAt(LOG_FATAL), std::vector<std::string>{});
        return logged;
    }
    /// With the environment variable set (a folder), the save is written there as
    /// MODE/NAME.sav for the headless battle's --load (tests/tools/edited_saves_load.cmake), blanks
    /// in the name as "_", with the text its refusal must hold as NAME.refusal when one is given. This test
    /// reads the content from its own folder; the tool's game names the data folder as the game does, so the
    /// save's last field, the folder, is written as the tool's game names it.
    void writeForTool(const char* variable, const SaveMode& mode, std::string name, const std::string& bytes,
                      const std::string& refusal = std::string()) {
        const char* folder = std::getenv(variable);
        if (!folder) return;
        std::ostringstream ours, tools;
        writeString(ours, dataFolder);
        writeString(tools, std::string(mode.data));
        const std::string tail = ours.str();
        ASSERT_TRUE(bytes.size() >= tail.size() &&
                    bytes.compare(bytes.size() - tail.size(), std::string::npos, tail) == 0);
        const fs::path modeFolder = fs::path(folder) / mode.name;
        fs::create_directories(modeFolder);
        std::replace(name.begin(), name.end(), ' ', '_');
        gzipTo(modeFolder / (name + ".sav"), bytes.substr(0, bytes.size() - tail.size()) + tools.str());
        if (!refusal.empty()) std::ofstream(modeFolder / (name + ".refusal"), std::ios::binary) << refusal;
    }

    const fs::path save = "core/save/savegame";
    std::vector<int> shown;
    /// The cause message each message 129 named.
    std::vector<int> causes;
};

class GameSaveModeTest : public GameSaveTest, public ::testing::WithParamInterface<SaveMode> {};

TEST_P(GameSaveModeTest, SaveLoadSaveGivesTheSameBytes) {
    startIn(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = memoryImage();
    manager->serialize();
    EXPECT_EQ(shown, std::vector<int>{128});
    ASSERT_TRUE(fs::exists(save));
    EXPECT_EQ(gunzip(save), before);
    const std::string file = fileBytes(save);

    ASSERT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{130});
    ASSERT_NE(battleScape, nullptr);
    ASSERT_NE(gameData, nullptr);
    EXPECT_EQ(battleScape->getPhase(), PHASE_FACTION_ACTS);
    EXPECT_EQ(memoryImage(), before);
    manager->serialize();
    EXPECT_EQ(fileBytes(save), file);
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, GameSaveModeTest, ::testing::ValuesIn(kSaveModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSaveTest, SavingTwiceKeepsTheSecond) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    scorekeeper.addStat(0, "second save", 7);
    const std::string second = memoryImage();
    manager->serialize();
    EXPECT_EQ(gunzip(save), second);
    EXPECT_FALSE(fs::exists("core/save/savegame.tmp"));
    ASSERT_TRUE(load());
    EXPECT_EQ(memoryImage(), second);
}

// A save that failed used to show "saved", never made "core/save" and wrote over the old save in
// place.
TEST_F(GameSaveTest, ASaveThatCannotBeWrittenKeepsTheEarlierOne) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(fs::exists("core/save"));
    manager->serialize();
    ASSERT_TRUE(fs::exists(save));
    const std::string earlier = fileBytes(save);
    // A folder where the stream writes before it renames (root may write anywhere else).
    fs::create_directory("core/save/savegame.tmp");
    scorekeeper.addStat(0, "lost", 1);
    shown.clear();
    manager->serialize();
    EXPECT_EQ(shown, std::vector<int>{127});
    EXPECT_EQ(fileBytes(save), earlier);
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Save failed, \"core/save/savegame\" could not be written: "
                                       "\"core/save/savegame.tmp\", where the file is written first: "
                                       "it is a folder, not a regular file | GM::serialize()"});
    EXPECT_NE(battleScape, nullptr);
}

// F9 used to end the running game before reading the save, and a missing or damaged save ended
// the program.
TEST_F(GameSaveTest, ADamagedSaveLeavesTheRunningGameAsItWas) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    const std::string good = gunzip(save);
    ASSERT_FALSE(good.empty());
    scorekeeper.addStat(0, "running", 3);
    const std::string running = memoryImage();

    struct Damage {
        std::string name;
        std::function<void()> make;
    };
    std::vector<Damage> table;
    table.push_back({"no file", [&] { fs::remove(save); }});
    for (int i = 1; i <= kCuts; ++i) {
        const size_t at = good.size() * static_cast<size_t>(i) / (kCuts + 1);
        table.push_back({"cut at " + std::to_string(at), [&, at] { gzipTo(save, good.substr(0, at)); }});
    }
    table.push_back({"cut after the last section", [&] { gzipTo(save, good.substr(0, good.size() - 1)); }});
    table.push_back({"a byte past the last section", [&] { gzipTo(save, good + '\0'); }});
    table.push_back({"a slot count of 2^31", [&] {
                         std::string b = good;
                         b[3] = static_cast<char>(0x80);
                         gzipTo(save, b);
                     }});
    table.push_back({"not gzip", [&] { writeFile(save, good); }});
    table.push_back({"gzip cut before its trailer", [&] {
                         gzipTo(save, good);
                         const std::string z = fileBytes(save);
                         writeFile(save, z.substr(0, z.size() - 4));
                     }});
    for (const Damage& d : table) {
        SCOPED_TRACE(d.name);
        d.make();
        const std::string file = fs::exists(save) ? fileBytes(save) : std::string();
        EXPECT_TRUE(load());
        EXPECT_EQ(shown, std::vector<int>{129});
        EXPECT_FALSE(errors().empty());
        EXPECT_EQ(memoryImage(), running);
        EXPECT_NE(gameData, nullptr);
        EXPECT_EQ(fs::exists(save) ? fileBytes(save) : std::string(), file);
    }
}

// A damaged compressed save was read up to the read that met the damage, and that read's bytes were
// dropped: a save with only its checksum changed, its data whole, was refused as "the saved Entity
// manager is damaged: slot 39 ends early", and the gzip reader's own reason was never told.
TEST_F(GameSaveTest, ADamagedCompressedSaveIsRefusedForItsCompression) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    const std::string packed = fileBytes(save), good = gunzip(save);
    ASSERT_FALSE(good.empty());
    const std::string running = memoryImage();
    // The gzip trailer: the data's checksum, then its length, four bytes each.
    const auto changedAt = [&](size_t fromEnd) {
        std::string z = packed;
        z[z.size() - fromEnd] = static_cast<char>(z[z.size() - fromEnd] ^ 0x5A);
        return z;
    };
    const struct {
        const char* name;
        std::string file;
        const char* reason;
    } rows[] = {
        {"checksum changed", changedAt(8), "corrupt gzip data (incorrect data check)"},
        {"length changed", changedAt(1), "corrupt gzip data (incorrect length check)"},
        {"cut at half", packed.substr(0, packed.size() / 2), "gzip data cut short"},
        {"cut inside its trailer", packed.substr(0, packed.size() - 4), "gzip data cut short"},
        {"not gzip", good, "not a gzip file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(save, row.file);
        EXPECT_EQ(expectFileRefusedAsDamaged(running),
                  std::vector<std::string>{"Load failed, the compressed save is damaged: " +
                                           std::string(row.reason) + " | GM::unserialize()"});
    }
}

// A painkiller taken once more was taken than the health lacking makes k negative and lowers
// morale below 0 (the medi-kit's rule): F8 wrote such a game, F9 refused it ("MO current -24,
// must be 0 to 100"), and the running game kept before a load was refused by the same check,
// which ended the program. Through the medi-kit's own calls: the game saves, loads and plays on,
// and a damaged save loaded over it brings it back.
TEST_F(GameSaveTest, APainkillerPastTheHealthLackingLeavesAGameThatSavesAndLoads) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    Entity* medic = nullptr;
    Item* kit = nullptr;
    std::vector<Handle<Entity>> squad;
    for (const Handle<Entity> h : battleScape->getFaction(0)->getMembers()) {
        Item* held = h->getHeldItem(1).get();
        if (!medic && held && held->getData()->tag == "Medi-Kit")
            medic = h.get(), kit = held;
        else
            squad.push_back(h);
    }
    ASSERT_NE(medic, nullptr);
    ASSERT_GE(squad.size(), 12u);
    Entity& patient = *squad.front().get();
    ManualUse use;
    const auto treat = [&](int effect) {
        use.openMedikit(medic->getHandle(), patient.getHandle(), kit->getHandle());
        for (const ManualUse::Candidate& c : use.medikitFunctions())
            if (c.data->effects.front()->effectType == effect)
                return use.useMedikitFunction(c, patient.getBodyParts().front());
        return false;
    };
    patient.takeAbilityDamage(24, DAMAGE_AP, true);
    const int lacking = patient.getAttribMax(ATTRIB_HP) - patient.getAttribCurrent(ATTRIB_HP);
    ASSERT_GT(lacking, 0);
    ASSERT_TRUE(treat(SA_EFFECT_MED_PAINKILLER));
    const int taken = patient.getPainkillers();
    ASSERT_GT(taken, 0);
    // Comrades die until the patient's morale is gone.
    for (size_t i = 1; i < squad.size() && patient.getAttribCurrent(ATTRIB_MO) > 0; ++i)
        squad[i]->die(DAMAGE_AP);
    ASSERT_EQ(patient.getAttribCurrent(ATTRIB_MO), 0);
    for (int i = 0; i < 5 && patient.getAttribCurrent(ATTRIB_HP) < patient.getAttribMax(ATTRIB_HP); ++i)
        ASSERT_TRUE(treat(SA_EFFECT_MED_HEAL));
    ASSERT_EQ(patient.getAttribCurrent(ATTRIB_HP), patient.getAttribMax(ATTRIB_HP));
    ASSERT_TRUE(treat(SA_EFFECT_MED_PAINKILLER));
    EXPECT_EQ(patient.getAttribCurrent(ATTRIB_MO), -taken);

    // F8, then F9 on that save.
    fs::create_directories("core/save");
    shown.clear();
    manager->serialize();
    EXPECT_EQ(shown, std::vector<int>{128});
    const std::string saved = gunzip(save);
    ASSERT_FALSE(saved.empty());
    // The same save through the headless battle's --load (tests/tools/edited_saves_load.cmake).
    writeForTool("VANGUARD_PAINKILLER_SAVES", kSaveModes[0], "unedited", saved);
    expectLoads(saved);
    ASSERT_FALSE(HasFatalFailure());
    // A damaged save loaded over the game brings it back as it was.
    expectRefusedAsDamaged(saved.substr(0, saved.size() / 2), saved);
    expectPlaysOn(saved);
}

// A refused load ended the program when the running game, read back from memory, went past a
// bound of what a save may hold: the game kept is the program's own, and comes back whatever it
// holds.
TEST_F(GameSaveTest, ARefusedLoadBringsTheRunningGameBackWhateverItHolds) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    const Handle<Entity> unit = battleScape->getFaction(0)->getMembers().front();
    unit->setAttribCurrent(ATTRIB_MO, -2000000000);
    const std::string running = memoryImage();
    fs::create_directories("core/save");
    expectRefusedAsDamaged(running.substr(0, running.size() / 2), running);
    EXPECT_EQ(unit->getAttribCurrent(ATTRIB_MO), -2000000000);
}

// F8 refused where no save had been written said "the earlier save is kept".
TEST_F(GameSaveTest, ASaveThatCannotBeWrittenWhereNoneWasSaysSo) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    // Nothing bears the save's name; a folder stands where the stream writes before it renames.
    fs::create_directories("core/save/savegame.tmp");
    shown.clear();
    manager->serialize();
    EXPECT_EQ(shown, std::vector<int>{141});
    EXPECT_FALSE(fs::exists(save));
}

// F8 onto a folder or a FIFO said only "The game could not save." where F9 names the cause. F8
// onto a link to a file, which it neither replaces nor writes through, said "The game could not
// save; the earlier save is kept." while run.log said it is a symbolic link.
TEST_F(GameSaveTest, ARefusedSaveNamesItsCauseOnTheStrip) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    fs::create_directories("core/save");
    const fs::path elsewhere = "core/save/elsewhere";
    writeFile(elsewhere, "an earlier save");
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(save.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directories(save); }},
        {"a link to nothing", [&] { fs::create_symlink("nowhere", save); }},
        {"a link to a file", [&] { fs::create_symlink("elsewhere", save); }},
    };
    const auto stripRow = [] { return screenText({0, 0, 160, 1}); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // A reader on the FIFO: a writer that opened it would write into it rather than wait.
        const int reader = ::open(save.c_str(), O_RDONLY | O_NONBLOCK);
        const fs::file_type kept = fs::symlink_status(save).type();
        shown.clear();
        causes.clear();
        manager->serialize();
        if (reader >= 0) ::close(reader);
        EXPECT_EQ(shown, std::vector<int>{104});
        EXPECT_EQ(causes, std::vector<int>{142});
        EXPECT_EQ(fs::symlink_status(save).type(), kept);
        EXPECT_EQ(fileBytes(elsewhere), "an earlier save");
        bool seen = false;
        for (int i = 0; i < 800 && !seen; ++i) {
            seen = stripRow().find("The game could not save: it is not a file.") != std::string::npos;
            if (!seen) step();
        }
        EXPECT_TRUE(seen) << stripRow();
        fs::remove(save);
    }
}

// An Exodus save used to load into a sandbox game and play its map under the sandbox's rules.
TEST_F(GameSaveTest, ASaveOfAnotherModeOrDataFolderIsRefused) {
    const struct {
        const SaveMode& saved;
        const SaveMode& running;
    } cases[] = {{kSaveModes[3], kSaveModes[0]}, {kSaveModes[5], kSaveModes[4]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.saved.name) + " in " + c.running.name);
        startIn(c.saved);
        ASSERT_FALSE(HasFatalFailure());
        const std::string savedFolder = dataFolder;
        manager->serialize();
        const std::string other = fileBytes(save);
        if (missionConsole) root().removeChild(missionConsole);
        manager.reset();
        startIn(c.running);
        ASSERT_FALSE(HasFatalFailure());
        const std::string running = memoryImage();
        writeFile(save, other);
        EXPECT_TRUE(load());
        EXPECT_EQ(shown, std::vector<int>{129});
        // The save's folder is its own bytes, quoted as the save's texts are (cut after 100 bytes,
        // which a long temporary folder passes, and its length told); the running game's is quoted
        // as it is. The folders here are printable ASCII without a backslash: nothing is escaped.
        ASSERT_TRUE(std::all_of(savedFolder.begin(), savedFolder.end(), [](char c) {
            return c >= ' ' && c <= '~' && c != '\\';
        })) << savedFolder;
        const std::string quoted =
            savedFolder.size() <= 100
                ? savedFolder
                : savedFolder.substr(0, 100) + "... (" + std::to_string(savedFolder.size()) + " bytes)";
        const std::string refusal =
            "Load failed, the save is of another game: " + std::string(gameModeNames[c.saved.mode]) +
            " on \"" + quoted + "\", not " + gameModeNames[c.running.mode] + " on \"" + dataFolder +
            "\" | GM::unserialize()";
        const std::vector<std::string> logged = errors();
        EXPECT_NE(std::find(logged.begin(), logged.end(), refusal), logged.end()) << refusal;
        EXPECT_EQ(memoryImage(), running);
        if (missionConsole) root().removeChild(missionConsole);
        manager.reset();
    }
}

// A save written before saves named their game (no trailing section) loads as it did.
TEST_F(GameSaveTest, ASaveWithoutItsGameSectionLoads) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    const std::string whole = gunzip(save);
    const size_t section = whole.rfind("GAME");
    ASSERT_NE(section, std::string::npos);
    gzipTo(save, whole.substr(0, section));
    EXPECT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{130});
    EXPECT_EQ(memoryImage(), whole);
    // Cut inside the section: damaged.
    gzipTo(save, whole.substr(0, section + 2));
    EXPECT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{129});
}

// F9 on a folder named like the save used to report a damaged Entity manager.
TEST_F(GameSaveTest, ASaveThatIsAFolderIsNamedSo) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    const std::string running = memoryImage();
    fs::create_directories(save);
    EXPECT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{129});
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Load failed, \"core/save/savegame\" is not a file | GM::unserialize()"});
    EXPECT_EQ(memoryImage(), running);
}

TEST_F(GameSaveTest, ASaveWithoutABattleIsRefused) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    const std::string running = memoryImage();
    // The four managers of the running game, then the battle's byte 0 and empty scores.
    std::ostringstream noBattle(std::ios::binary);
    entityManager.serialize(noBattle);
    itemManager.serialize(noBattle);
    propManager.serialize(noBattle);
    factionManager.serialize(noBattle);
    writeBinary(noBattle, false);
    Scorekeeper().serialize(noBattle);
    fs::create_directories("core/save");
    gzipTo(save, noBattle.str());
    EXPECT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{129});
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Load failed, the save holds no battle | GM::unserialize()"});
    EXPECT_EQ(memoryImage(), running);
}

TEST_F(GameSaveTest, FlippedBytesGiveMessage129OrAGameNeverACrash) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    const std::string z = fileBytes(save);
    const std::string running = memoryImage();
    const int flips = kFlips;
    // After the 10-byte gzip header, spread over the file.
    for (int i = 0; i < flips; ++i) {
        const size_t at = 10 + (z.size() - 10) * static_cast<size_t>(i) / flips;
        std::string bad = z;
        bad[at] = static_cast<char>(bad[at] ^ (1 << (i % 8)));
        writeFile(save, bad);
        SCOPED_TRACE("byte " + std::to_string(at));
        ASSERT_TRUE(load());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0] == 129 || shown[0] == 130) << shown[0];
        if (shown[0] == 129) {
            EXPECT_EQ(memoryImage(), running);
        }
        // Back to the game this table damages.
        writeFile(save, z);
        ASSERT_TRUE(load());
    }
}

// Every place a missing record was named gave a notice of its own, and records missing in the
// battle's and the scores' sections were noted but let through.
TEST_F(GameSaveTest, ASaveNamingAnItemTheDataLacksIsRefusedWithOneNotice) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    manager->serialize();
    const std::string running = memoryImage();
    // An item kind the game holds more than once gets a name no record has.
    std::string bytes = gunzip(save);
    std::vector<std::string> renamed;
    for (size_t slot = 0; slot < itemManager.getSlotCount() && renamed.empty(); ++slot) {
        const Item* item = itemManager.getInSlot(slot);
        if (!item || !item->getData()) continue;
        const std::string tag = item->getData()->tag;
        if (tag.size() < 2) continue;
        std::ostringstream prefix(std::ios::binary);
        writeString(prefix, tag);
        const std::string gone = std::string(tag.size() - 1, 'Q') + "?";
        std::ostringstream replacement(std::ios::binary);
        writeString(replacement, gone);
        size_t at = 0, count = 0;
        while ((at = bytes.find(prefix.str(), at)) != std::string::npos) {
            bytes.replace(at, prefix.str().size(), replacement.str());
            ++count;
        }
        if (count > 1) renamed.push_back(gone);
    }
    ASSERT_EQ(renamed.size(), 1u);
    gzipTo(save, bytes);
    const int firstEntry = JLog::entryCount();
    EXPECT_TRUE(load());
    EXPECT_EQ(shown, std::vector<int>{129});
    std::vector<std::string> notices;
    for (int i = firstEntry; i < JLog::entryCount(); ++i)
        if (JLog::entry(i).level == LOG_NOTICE) notices.push_back(JLog::entry(i).text);
    EXPECT_EQ(notices, std::vector<std::string>{"Data missing for object \"" + renamed[0] + "\""});
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Load failed, saved data objects could not be found | GM::unserialize()");
    EXPECT_EQ(memoryImage(), running);
}

}  // namespace

namespace {

// The keys as the player gives them: the brief closed with Return, F8, F9 on a damaged save,
// then F9 on the good one; each leaves its message on the strip's row.
TEST_F(GameSaveTest, SaveAndLoadKeysShowTheirMessagesOnTheStrip) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    // The message strip's row.
    const auto stripRow = [] { return screenText({0, 0, 160, 1}); };
    const auto stepUntil = [&stripRow](const std::string& text) {
        for (int i = 0; i < 800; ++i) {
            if (stripRow().find(text) != std::string::npos) return true;
            step();
        }
        return false;
    };
    ASSERT_TRUE(command(CMD_GAME_SAVE));
    EXPECT_TRUE(stepUntil("Game saved.")) << stripRow();
    const std::string saved = fileBytes(save);
    const std::string running = memoryImage();

    writeFile(save, "no save at all");
    ASSERT_TRUE(command(CMD_GAME_LOAD));
    EXPECT_TRUE(stepUntil("could not load")) << stripRow();
    EXPECT_EQ(memoryImage(), running);
    EXPECT_EQ(fileBytes(save), "no save at all");

    writeFile(save, saved);
    ASSERT_TRUE(command(CMD_GAME_LOAD));
    EXPECT_TRUE(stepUntil("Game loaded.")) << stripRow();
    EXPECT_EQ(memoryImage(), running);
}

// After a load the view stayed on the level it showed before (ARRP: level 0 with the tank on
// level 1): the loaded game views its acting unit once orders are taken.
TEST_F(GameSaveTest, ALoadViewsTheActingUnitsLevel) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    ASSERT_NE(mapView, nullptr);
    ASSERT_GT(cellMap.getSizeZ(), 1);
    ASSERT_TRUE(command(CMD_GAME_SAVE));
    step(40);
    const Entity* actor = battleScape->getCurrentFaction()->getActor().get();
    ASSERT_NE(actor, nullptr);
    const int level = actor->getTopLevel();
    mapView->setZView((level + 1) % cellMap.getSizeZ());
    ASSERT_TRUE(command(CMD_GAME_LOAD));
    step(200);
    ASSERT_NE(mapView, nullptr);
    EXPECT_FALSE(battleScape->isInputBlocked());
    EXPECT_EQ(mapView->getZView(), level);
}

// A save in which nobody of the squad could act (Area 51: everyone down) loaded with the view on
// level 0, a black map, where the squad lay and the view had been on level 2: a loaded view with
// no one to act looks at the level its side's units are on.
TEST_F(GameSaveTest, ALoadWithNobodyToActViewsTheSquadsLevel) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[2]));
    ASSERT_NE(mapView, nullptr);
    std::vector<Handle<Entity>> squad = battleScape->getFaction(0)->getMembers();
    for (const Handle<Entity> h : squad) {
        Entity* unit = h.get();
        if (!unit) continue;
        if (unit->getRace()->immuneToStun) {
            unit->die(DAMAGE_AP);
        } else {
            unit->setStun(unit->getAttribCurrent(ATTRIB_HP));
            unit->fallUnconscious();
        }
    }
    step(40);
    int level = -1;
    for (const Handle<Entity> h : battleScape->getFaction(0)->getMembers())
        if (h.get() && !h->getBodyItems().empty() && level == -1)
            level = h->getBodyItems().front()->getPos().z;
    ASSERT_GT(level, 0) << "the squad lies on level 0, where a load views anyway";
    mapView->setZView(level);
    ASSERT_TRUE(command(CMD_GAME_SAVE));
    step(40);
    ASSERT_TRUE(command(CMD_GAME_LOAD));
    step(200);
    ASSERT_NE(mapView, nullptr);
    EXPECT_FALSE(battleScape->isInputBlocked());
    EXPECT_EQ(battleScape->getCurrentFactionIndex(), 0);
    EXPECT_EQ(mapView->getZView(), level);
}

}  // namespace

namespace {

/// A save taken apart at its sections: the four managers, the battle (its presence byte
/// included), then the scores and the game section. Taken from the running game, and checked
/// against its whole save, so that one section can be put back from another save.
struct SaveSections {
    static constexpr int kCount = 5;
    static constexpr const char* kNames[kCount] = {"Entity manager", "Item manager", "Prop manager",
                                                   "Faction manager", "battle"};
    std::string part[kCount];
    std::string rest;

    std::string joined() const {
        std::string all;
        for (const std::string& p : part) all += p;
        return all + rest;
    }
    /// The same save with one section taken from another.
    std::string with(int section, const std::string& replacement) const {
        SaveSections copy = *this;
        copy.part[section] = replacement;
        return copy.joined();
    }
};

SaveSections sectionsOfRunningGame(const std::string& whole) {
    SaveSections s;
    const auto written = [](auto&& write) {
        std::ostringstream out(std::ios::binary);
        write(out);
        return out.str();
    };
    s.part[0] = written([](std::ostream& o) { entityManager.serialize(o); });
    s.part[1] = written([](std::ostream& o) { itemManager.serialize(o); });
    s.part[2] = written([](std::ostream& o) { propManager.serialize(o); });
    s.part[3] = written([](std::ostream& o) { factionManager.serialize(o); });
    s.part[4] = written([](std::ostream& o) {
        writeBinary(o, true);
        dynamic_cast<Battle*>(battleScape)->serialize(o);
    });
    size_t length = 0;
    for (const std::string& p : s.part) length += p.size();
    s.rest = whole.substr(std::min(length, whole.size()));
    return s;
}

struct ModeSaves {
    SaveSections first;  ///< saved in the player's first turn
    SaveSections later;  ///< the same battle some rounds later
    /// Whether any object was made in between: only then do the managers' sections
    /// of the two moments carry different handle generations.
    bool objectsChanged = false;
};

class SectionSwapTest : public GameSaveTest, public ::testing::WithParamInterface<size_t> {
protected:
    /// The game of another mode, started and ended here: its first turn's sections.
    SaveSections firstSectionsOf(const SaveMode& m) {
        startIn(m);
        SaveSections s;
        if (HasFatalFailure()) return s;
        s = sectionsOfRunningGame(memoryImage());
        if (missionConsole) root().removeChild(missionConsole);
        manager.reset();
        return s;
    }
    /// The running battle's sections now and, played on until each manager's section has
    /// changed (three rounds at most), later. The battle stays running.
    ModeSaves ownSaves() {
        ModeSaves s;
        s.first = sectionsOfRunningGame(memoryImage());
        const uint32_t generation = handleGenerationCounter;
        EXPECT_EQ(s.first.joined(), memoryImage()) << "the sections are not the save";
        for (int round = 0; round < 3; ++round) {
            playRound();
            if (HasFatalFailure() || decided()) break;
            s.later = sectionsOfRunningGame(memoryImage());
            s.objectsChanged = handleGenerationCounter != generation;
            bool allChanged = s.objectsChanged;
            for (int i = 0; i < SaveSections::kCount; ++i) allChanged &= s.later.part[i] != s.first.part[i];
            if (allChanged) break;
        }
        return s;
    }
};

// A save whose sections did not belong together loaded ("Game loaded.") and then crashed or
// ended the game: an emptied Prop manager or one of another mode left cells naming props that
// were not there (a null prop in the first support walk); an Item manager of a round later ended
// the next turn in FATAL "Cannot find item"; an emptied Item manager silently took every
// soldier's equipment. In every mode each section replaced is refused as damaged, the running
// game kept byte for byte; the same save unedited loads and plays on.
TEST_P(SectionSwapTest, ASaveWithOneSectionReplacedIsRefusedAsDamaged) {
    const size_t count = std::size(kSaveModes);
    const SaveMode& mode = kSaveModes[GetParam()];
    const SaveMode& otherMode = kSaveModes[(GetParam() + 1) % count];
    const SaveSections other = firstSectionsOf(otherMode);
    ASSERT_FALSE(HasFatalFailure());
    startIn(mode);
    ASSERT_FALSE(HasFatalFailure());
    const ModeSaves own = ownSaves();
    ASSERT_FALSE(HasFatalFailure());
    fs::create_directories("core/save");
    // The battle played on is the running game the refusals must keep; one decided meanwhile
    // cannot be saved again, so the first turn's game stands in for it.
    if (decided()) expectLoads(own.first.joined());
    const std::string running = memoryImage();

    struct Row {
        std::string name;
        std::string bytes;
    };
    std::vector<Row> rows;
    for (int section = 0; section < SaveSections::kCount; ++section) {
        const std::string name = SaveSections::kNames[section];
        // A manager emptied holds no slot; a battle emptied is the byte that says there is none.
        const std::string emptied = section < 4 ? std::string(16, '\0') : std::string(1, '\0');
        rows.push_back({name + " emptied", own.first.with(section, emptied)});
        // The sandbox's battle is won at the end of its first round (it has no aliens). A
        // manager's section of a moment when the same objects existed, only their own state
        // changed, agrees with the others and loads; so does one that did not change.
        if (!own.later.part[section].empty() && own.later.part[section] != own.first.part[section] &&
            (section == 4 || own.objectsChanged))
            rows.push_back({name + " from later", own.first.with(section, own.later.part[section])});
        rows.push_back({name + " from " + otherMode.name, own.first.with(section, other.part[section])});
    }
    // The faults seen in play: each must be among the rows.
    std::vector<std::string> seenInPlay = {
        "Prop manager emptied", "Prop manager from " + std::string(otherMode.name), "Item manager emptied"};
    if (GetParam() == 0) seenInPlay.push_back("Item manager from later");
    for (const std::string& seen : seenInPlay)
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == seen; }))
            << seen;
    // The same table through the headless battle's --load (tests/tools/edited_saves_load.cmake):
    // each row, and the unedited save last, written to the folder it names.
    for (const Row& row : rows) writeForTool("VANGUARD_SWAPPED_SAVES", mode, row.name, row.bytes);
    writeForTool("VANGUARD_SWAPPED_SAVES", mode, "unedited", own.first.joined());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectRefusedAsDamaged(row.bytes, running);
    }

    // The unedited save loads and plays on: the check refuses no save the game writes.
    expectPlaysOn(own.first.joined());
}

INSTANTIATE_TEST_SUITE_P(Modes, SectionSwapTest, ::testing::Range(size_t{0}, std::size(kSaveModes)),
                         [](const auto& info) { return std::string(kSaveModes[info.param].name); });

/// One row of the hand-edited save table: a name, and the edit. The edit changes the running game
/// as a player with gzip and a hex editor would change its save (a unit's fields moved, a value
/// overwritten) and returns what the refusal must name: the field and its value. The game is
/// saved right after the edit and put back from its own save before the edited one is loaded. An
/// edit of a number play never lets so far writes the save's bytes itself, patched, into `bytes`.
/// An edit that finds nothing to change in a mode returns "" and the row is left out there.
struct HandEdit {
    std::string name;
    std::function<std::string(std::string& bytes)> edit;
};

/// The unit the rows edit: the first member of the player's side on its feet.
Entity& editedUnit() {
    Entity* found = nullptr;
    for (const Handle<Entity> h : battleScape->getFaction(0)->getMembers())
        if (Entity* unit = h.get(); unit && !found && unit->getBodyItems().empty()) found = unit;
    EXPECT_NE(found, nullptr) << "the player's side has nobody on his feet";
    return *found;
}
std::string unitName(const Entity& unit) {
    return "unit " + std::to_string(unit.getHandle().getRaw()) + " (" + unit.getName() + ")";
}
/// The unit moved whole (it leaves its cells) so that its first cell is `origin`.
std::string moveEditedUnit(const std::function<Pos3D(const Pos3D& origin, const Pos3D& mapSize)>& where) {
    Entity& unit = editedUnit();
    const Pos3D origin =
        where(unit.getOrigin(), Pos3D(cellMap.getSizeX(), cellMap.getSizeY(), cellMap.getSizeZ()));
    unit.changePos(origin, true);
    for (const Pos3D& p : unit.getOccupied())
        if (!cellMap.inBounds(p)) return unitName(unit) + " stands at " + toString(p) + ", outside the map";
    ADD_FAILURE() << "the unit was moved to " << toString(origin) << ", on the map";
    return "";
}

/// Where a number lies in the running game's save: the first byte a change of one moves, the
/// change then undone.
size_t savedOffsetOf(const std::function<std::string()>& image, const std::function<void(int)>& change) {
    const std::string before = image();
    change(1);
    const size_t offset = saved_bytes::firstDifference(before, image());
    change(-1);
    EXPECT_TRUE(image() == before) << "the change was not undone";
    return offset;
}

/// The running game's save with the numbers at `offsets` set to 2147483647, where they overflowed
/// the arithmetic of the next turns.
void patchToIntMax(std::string& bytes, const std::function<std::string()>& image,
                   const std::vector<size_t>& offsets) {
    bytes = image();
    for (const size_t offset : offsets) saved_bytes::patch32(bytes, offset, 2147483647);
}

/// `image` gives the running game as its save holds it.
std::vector<HandEdit> handEdits(const std::function<std::string()>& image) {
    const auto attribute = [image](int a, bool maximum) {
        return [image, a, maximum](std::string& bytes) {
            Entity& unit = editedUnit();
            patchToIntMax(bytes, image, {savedOffsetOf(image, [&unit, a, maximum](int by) {
                              if (maximum)
                                  unit.setAttribMax(a, unit.getAttribMax(a) + by);
                              else
                                  unit.setAttribCurrent(a, unit.getAttribCurrent(a) + by);
                          })});
            return unitName(unit) + ": " + attribTypeShortNames[a] + (maximum ? " maximum" : " current") +
                   " 2147483647, must be ";
        };
    };
    return {
        {"unit at x below 0",
         [](std::string&) { return moveEditedUnit([](Pos3D p, Pos3D) { return Pos3D(-1, p.y, p.z); }); }},
        {"unit at x past the map",
         [](std::string&) {
             return moveEditedUnit([](Pos3D p, Pos3D size) { return Pos3D(size.x, p.y, p.z); });
         }},
        {"unit at y below 0",
         [](std::string&) { return moveEditedUnit([](Pos3D p, Pos3D) { return Pos3D(p.x, -3, p.z); }); }},
        {"unit at y past the map",
         [](std::string&) {
             return moveEditedUnit([](Pos3D p, Pos3D size) { return Pos3D(p.x, size.y + 2, p.z); });
         }},
        {"unit at z below 0",
         [](std::string&) { return moveEditedUnit([](Pos3D p, Pos3D) { return Pos3D(p.x, p.y, -1); }); }},
        {"unit above the top level",
         [](std::string&) {
             return moveEditedUnit([](Pos3D p, Pos3D size) { return Pos3D(p.x, p.y, size.z); });
         }},
        {"standing unit with no health",
         [](std::string&) {
             Entity& unit = editedUnit();
             unit.setAttribCurrent(ATTRIB_HP, 0);
             return unitName(unit) + " has health 0, must be above 0";
         }},
        {"facing 8",
         [](std::string&) {
             Entity& unit = editedUnit();
             unit.setFacing(8);
             return unitName(unit) + ": facing 8, must be 0 to 7";
         }},
        {"footprint not the race's layout",
         [](std::string&) {
             Entity& unit = editedUnit();
             std::vector<Pos3D>& cells = WorldTestAccess::occupied(unit);
             // One cell more, beside the last: no race lays a footprint out so.
             cells.push_back(Pos3D(cells.back(), 1, 0, 0));
             return unitName(unit) + ": footprint of " + std::to_string(cells.size()) + " cells from " +
                    toString(cells.front()) + ", must be the " + unit.getRace()->tag + " race's";
         }},
        {"AI assigned goal off the map",
         [](std::string&) {
             for (size_t slot = 0; slot < entityManager.getSlotCount(); ++slot)
                 if (Entity* unit = entityManager.getInSlot(slot); unit && unit->getAI()) {
                     unit->getAI()->reset(Pos3D(cellMap.getSizeX() + 5, 0, 0));
                     return "the AI of " + unitName(*unit) + " has its assigned goal at " +
                            toString(Pos3D(cellMap.getSizeX() + 5, 0, 0)) + ", outside the map";
                 }
             return std::string();
         }},
        // The numbers that overflowed in play: smoke drifting between two neighbouring cells, the
        // percentages of the time units' maximum, the bleeding chance of the wounds, a morale gain.
        {"smoke past 15 in two neighbouring cells",
         [image](std::string& bytes) {
             const Pos3D at = editedUnit().getOrigin();
             const Pos3D beside(at.x + (cellMap.inBounds(Pos3D(at, 1, 0, 0)) ? 1 : -1), at.y, at.z);
             const auto smokeAt = [&](const Pos3D& p) {
                 return savedOffsetOf(image, [p](int by) { cellMap.at(p)->modSmokeLevel(by); });
             };
             patchToIntMax(bytes, image, {smokeAt(at), smokeAt(beside)});
             // The cells are read in the map's order: the one with the lower x is refused.
             return "cell " + toString(beside.x < at.x ? beside : at) + ": smoke 2147483647, must be 0 to 15";
         }},
        // A name no name table makes: the message log wrapped one of a million letters for
        // minutes a line.
        {"unit name of a million letters",
         [](std::string&) {
             Entity& unit = editedUnit();
             const std::string named =
                 "unit " + std::to_string(unit.getHandle().getRaw()) + ": name of 1000000 bytes, at most 256";
             WorldTestAccess::setName(unit, std::string(1000000, 'a'));
             return named;
         }},
        // A line break in a name split the head-up display's name line; no name table makes one.
        {"unit name with a line break",
         [](std::string&) {
             Entity& unit = editedUnit();
             const std::string named = "unit " + std::to_string(unit.getHandle().getRaw()) +
                                       ": name holding the control byte 0x0A at byte 1";
             WorldTestAccess::setName(unit, "A\nB");
             return named;
         }},
        // An empty name loaded; no name set makes one (a first name, a blank and a last name).
        {"unit name empty",
         [](std::string&) {
             Entity& unit = editedUnit();
             WorldTestAccess::setName(unit, "");
             return "unit " + std::to_string(unit.getHandle().getRaw()) +
                    ": an empty name, which no name of the data makes";
         }},
        // An AI naming another unit loaded and played that one; its own unit never acted.
        {"AI that plays another unit",
         [](std::string&) {
             Entity& other = editedUnit();
             for (size_t slot = 0; slot < entityManager.getSlotCount(); ++slot)
                 if (Entity* unit = entityManager.getInSlot(slot); unit && unit->getAI()) {
                     unit->setAI(std::make_unique<EntityAI>(other.getHandle()));
                     return "the AI of " + unitName(*unit) + " plays unit " +
                            std::to_string(other.getHandle().getRaw());
                 }
             return std::string();
         }},
        {"time units maximum past the data", attribute(ATTRIB_TU, true)},
        {"morale past its maximum", attribute(ATTRIB_MO, false)},
        {"wounds past what bleeding counts",
         [image](std::string& bytes) {
             Entity& unit = editedUnit();
             patchToIntMax(bytes, image, {savedOffsetOf(image, [&unit](int by) {
                               unit.setWounds(0, unit.getWounds().front() + by);
                           })});
             return unitName(unit) + ": wounds of " + unit.getBodyParts().front()->tag +
                    " 2147483647, must be 0 to 100000";
         }},
    };
}

class HandEditedSaveTest : public GameSaveTest, public ::testing::WithParamInterface<size_t> {};

// Hand-edited saves that crashed or misbehaved once loaded: a unit moved off the map loaded
// ("Game loaded.") and the map view or the line of fire then read past the map (FATAL "Target
// outside map"); a standing unit with no health loaded and logged "Dead Entity" every turn; a
// facing of 8 or a broken footprint was refused as a short read ("slot 0 ends early"); smoke, a
// unit's time units, wounds or morale at 2147483647 loaded and overflowed an int in the next
// turns. In every
// mode each row is refused as damaged with the field and its value named, the running game kept
// byte for byte; the unedited save loads and plays on.
TEST_P(HandEditedSaveTest, EveryEditIsRefusedNamingItsFieldAndTheUneditedSavePlaysOn) {
    const SaveMode& mode = kSaveModes[GetParam()];
    startIn(mode);
    ASSERT_FALSE(HasFatalFailure());
    const std::string running = memoryImage();
    fs::create_directories("core/save");
    // The running game as its own save puts it back.
    const auto restore = [&] {
        gzipTo(save, running);
        ASSERT_TRUE(load()) << ::testing::PrintToString(errors());
        ASSERT_EQ(shown, std::vector<int>{130});
        ASSERT_TRUE(memoryImage() == running) << "the running game did not come back";
    };
    int refused = 0;
    for (const HandEdit& row : handEdits([this] { return memoryImage(); })) {
        SCOPED_TRACE(row.name);
        std::string edited;
        const std::string named = row.edit(edited);
        ASSERT_FALSE(HasFatalFailure());
        if (edited.empty()) edited = memoryImage();
        restore();
        ASSERT_FALSE(HasFatalFailure());
        if (named.empty()) continue;
        writeForTool("VANGUARD_EDITED_SAVES", mode, row.name, edited);
        const std::vector<std::string> logged = expectRefusedAsDamaged(edited, running);
        const auto loadFailed = std::find_if(logged.begin(), logged.end(), [](const std::string& e) {
            return e.rfind("Load failed, ", 0) == 0;
        });
        ASSERT_NE(loadFailed, logged.end());
        EXPECT_NE(loadFailed->find(named), std::string::npos) << *loadFailed << "\nmust name: " << named;
        for (const std::string& e : logged) EXPECT_EQ(e.find("ends early"), std::string::npos) << e;
        ++refused;
    }
    EXPECT_GE(refused, 13);
    writeForTool("VANGUARD_EDITED_SAVES", mode, "unedited", running);
    expectPlaysOn(running);
}

// Under the sanitizers the sandbox, the Cataclysm and the mod (the rows read the same in each mode;
// the modes with the most units take longest).
const std::vector<size_t> kHandEditedModes =
    kSanitized ? std::vector<size_t>{0, 4, 5} : std::vector<size_t>{0, 1, 2, 3, 4, 5};

INSTANTIATE_TEST_SUITE_P(Modes, HandEditedSaveTest, ::testing::ValuesIn(kHandEditedModes),
                         [](const auto& info) { return std::string(kSaveModes[info.param].name); });

// The first disagreement is the one the log names: with the props gone, the first cell (in
// the map's order) that holds one.
TEST_F(GameSaveTest, TheSaveCheckNamesTheFirstDisagreement) {
    startIn(kSaveModes[0]);
    ASSERT_FALSE(HasFatalFailure());
    const SaveSections sections = sectionsOfRunningGame(memoryImage());
    std::string expected;
    for (int x = 0; x < cellMap.getSizeX() && expected.empty(); ++x)
        for (int y = 0; y < cellMap.getSizeY() && expected.empty(); ++y)
            for (int z = 0; z < cellMap.getSizeZ() && expected.empty(); ++z)
                if (const Handle<Prop> h = cellMap.at(x, y, z)->getProp(); h.notNull())
                    expected = "Load failed, save check: cell " + toString(Pos3D(x, y, z)) + " holds prop " +
                               std::to_string(h.getRaw()) + ", which does not exist | GM::unserialize()";
    ASSERT_FALSE(expected.empty()) << "the sandbox map has no prop";
    fs::create_directories("core/save");
    gzipTo(save, sections.with(2, std::string(16, '\0')));
    ASSERT_TRUE(load());
    const std::vector<std::string> logged = errors();
    EXPECT_NE(std::find(logged.begin(), logged.end(), expected), logged.end()) << expected;
}

// F9 on a save of another game showed only "could not load" and left the cause to run.log.
TEST_F(GameSaveTest, ARefusedLoadNamesItsCauseOnTheStrip) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    manager->serialize();
    const std::string good = gunzip(save);
    const std::string running = memoryImage();
    // The game section's mode, one past the "GAME" tag, names another mode.
    std::string otherGame = good;
    const size_t tag = otherGame.rfind("GAME");
    ASSERT_NE(tag, std::string::npos);
    otherGame[tag + 4] = static_cast<char>(GAME_EXODUS);
    const struct {
        const char* name;
        std::function<void()> make;
        int cause;
        const char* strip;
    } cases[] = {
        {"another game", [&] { gzipTo(save, otherGame); }, 138,
         "The game could not load the save: it is a save of another game or data folder; play goes on."},
        {"damaged", [&] { gzipTo(save, good.substr(0, good.size() / 2)); }, 139,
         "The game could not load the save: the save is damaged; play goes on."},
        {"no save", [&] { fs::remove(save); }, 140,
         "The game could not load the save: there is no save; play goes on."},
        // A FIFO or a folder in the save's place was told as "there is no save", where run.log
        // says it is no file.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(save.c_str(), 0600), 0); }, 142,
         "The game could not load the save: it is not a file; play goes on."},
        {"a folder", [&] { fs::remove(save), fs::create_directories(save); }, 142,
         "The game could not load the save: it is not a file; play goes on."},
        // A link that leads nowhere bears the name: it was told as "there is no save".
        {"a link to nothing", [&] { fs::remove(save), fs::create_symlink("nowhere", save); }, 142,
         "The game could not load the save: it is not a file; play goes on."},
    };
    const auto stripRow = [] { return screenText({0, 0, 160, 1}); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ASSERT_TRUE(load());
        EXPECT_EQ(shown, std::vector<int>{129});
        EXPECT_EQ(causes, std::vector<int>{c.cause});
        EXPECT_EQ(manager->getLoadRefusal(), c.cause == 138   ? SaveRefusal::OTHER_GAME
                                             : c.cause == 139 ? SaveRefusal::DAMAGED
                                             : c.cause == 140 ? SaveRefusal::NO_SAVE
                                                              : SaveRefusal::NOT_A_FILE);
        bool seen = false;
        for (int i = 0; i < 800 && !seen; ++i) {
            seen = stripRow().find(c.strip) != std::string::npos;
            if (!seen) step();
        }
        EXPECT_TRUE(seen) << stripRow();
        EXPECT_EQ(memoryImage(), running);
    }
    const std::string dangling = "Load failed, \"" + save.string() +
                                 "\" is a link to \"nowhere\", which does not exist | GM::unserialize()";
    const std::vector<std::string> logged = errors();
    EXPECT_NE(std::find(logged.begin(), logged.end(), dangling), logged.end()) << dangling;
}

}  // namespace

namespace {

/// The main loop's clock, as the test sets it.
uint32_t loopClock = 0;
uint32_t loopClockNow() {
    return loopClock;
}

/// The log's handler while bringing the running game back after a refused load takes three
/// seconds of the loop's clock.
void restoringTakesThreeSeconds(int level) {
    if (JLog::entry(JLog::entryCount() - 1).text.rfind("Restoring the running game", 0) == 0)
        loopClock += 3000;
    throwOnFatal(level);
}

// Time spent saving or loading was credited to the game: the frame after a long F8 or F9 ran a
// burst of ten steps at once (all the 140 ms a frame may make up). The clock is re-based as the
// save or load ends, whatever its outcome (a refused load once the running game is back): none of
// its time is credited, and the step under way when the key came keeps what it had been credited,
// so the next step comes once what it lacked has passed: within one step of the end, whatever part
// of the step was credited. Game time goes on from where it was: set to the ticks, it ran back by
// all that the computer's unseen steps had run it ahead of them.
TEST_F(GameSaveTest, ASaveOrLoadCreditsNoneOfItsTimeAndTheNextStepIsDueWithinOneStepOfItsEnd) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    ASSERT_NE(gameClock, nullptr);
    struct SlowClock {
        SlowClock() {
            KILN::setLoopTickSource(loopClockNow);
            JLog::setCallback(restoringTakesThreeSeconds);
        }
        ~SlowClock() {
            KILN::setLoopTickSource(nullptr);
            JLog::setCallback(throwOnFatal);
        }
    } slow;
    const struct {
        const char* name;
        std::function<void()> act;
        int shown;
    } rows[] = {
        {"F8", [] { ASSERT_TRUE(command(CMD_GAME_SAVE)); }, 128},
        {"F9", [this] { ASSERT_TRUE(load()); }, 130},
        {"F9 of a damaged save",
         [this] {
             writeFile(save, "no save at all");
             ASSERT_TRUE(load());
         },
         129},
    };
    // How far the game time ran ahead of the ticks, and what the step under way still lacked of
    // its 14 ms when the key came (1 to 14: each frame runs every step it was credited).
    const struct { uint32_t ahead, lacked; } clocks[] = {{0, 14}, {0, 1}, {14000, 7}};
    uint32_t frame = 100000;
    for (const auto& row : rows)
        for (const auto& c : clocks) {
            SCOPED_TRACE(std::string(row.name) + ", game time " + std::to_string(c.ahead) +
                         " ms ahead of the ticks, the step " + std::to_string(c.lacked) + " ms short");
            // A frame ran its steps up to `frame` of the ticks, the last at `game` (the unseen steps
            // of the computer's turns ran it `ahead` further); the key came in that frame and took
            // three seconds.
            const uint32_t game = frame + c.ahead;
            gameTime = static_cast<int32_t>(game);
            gameClock->nextStep = game + 14;
            gameClock->creditedTime = gameClock->nextStep - c.lacked;
            gameClock->lastFrame = frame;
            loopClock = frame + 3000;
            shown.clear();
            row.act();
            ASSERT_FALSE(HasFatalFailure());
            const uint32_t ended = loopClock;
            EXPECT_EQ(shown, std::vector<int>{row.shown});
            EXPECT_EQ(gameTime, static_cast<int32_t>(game)) << "game time where it was";
            // The frames after it, as the main loop runs them.
            EXPECT_EQ(engine.runSteps(ended + c.lacked - 1), 0) << "a step before its time";
            gameClock->lastFrame = ended + c.lacked - 1;
            EXPECT_EQ(engine.runSteps(ended + c.lacked), 1);
            EXPECT_EQ(gameTime, static_cast<int32_t>(game + 14)) << "the next step, and none run back";
            gameClock->lastFrame = ended + c.lacked;
            frame = ended + c.lacked;
        }
}

// A save's data-folder name was quoted as read: a name ending in a line break and the look of a
// log entry wrote a FATAL line of its own into run.log, its escape and NUL bytes reached the log
// and the terminal, and the status band showed the refusal as three lines. The name is quoted
// escaped. With VANGUARD_FORGED_SAVES set (a folder), the save is written there as
// sandbox/forged_folder.sav for the headless battle's --load, beside the refusal the tool must
// print (tests/tools/edited_saves_load.cmake).
TEST_F(GameSaveTest, AForgedFolderNameWritesNoLineOrControlByteOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(startOnTheMap(kSaveModes[0]));
    manager->serialize();
    const std::string good = gunzip(save);
    std::ostringstream own(std::ios::binary), forged(std::ios::binary);
    writeString(own, dataFolder);
    writeString(forged, std::string("data-x\nF=0000001 |   ... | X\n\x1b[2J\0!", 35));
    ASSERT_TRUE(good.size() > own.str().size() &&
                good.compare(good.size() - own.str().size(), std::string::npos, own.str()) == 0);
    const std::string bytes = good.substr(0, good.size() - own.str().size()) + forged.str();
    const std::string quoted = "\"data-x\\x0AF=0000001 |   ... | X\\x0A\\x1B[2J\\x00!\"";
    const std::string refused =
        "Load failed, the save is of another game: " + std::string(gameModeNames[GAME_SANDBOX]) + " on " +
        quoted + ", not " + gameModeNames[GAME_SANDBOX] + " on \"";
    const std::string running = memoryImage();
    gzipTo(save, bytes);
    const int firstEntry = JLog::entryCount();
    {
        // The log's entries shown as the game shows them: the status band over the screen (a
        // FATAL entry still thrown, not waiting on the fatal screen for a key).
        struct StatusBand {
            StatusBand() {
                JLog::setCallback(
                    [](int level) { level < LOG_FATAL ? showFatalScreen(level) : throwOnFatal(level); });
                KILN::setLoopTickSource(loopClockNow);
            }
            ~StatusBand() {
                JLog::setCallback(throwOnFatal);
                KILN::setLoopTickSource(nullptr);
            }
        } band;
        ASSERT_TRUE(load());
        engine.render();
    }
    EXPECT_EQ(causes, std::vector<int>{138});
    EXPECT_EQ(memoryImage(), running);
    const std::vector<std::string> logged = errors();
    EXPECT_NE(std::find(logged.begin(), logged.end(), refused + dataFolder + "\" | GM::unserialize()"),
              logged.end())
        << ::testing::PrintToString(logged);
    for (int i = firstEntry; i < JLog::entryCount(); ++i)
        EXPECT_EQ(firstControlByte(JLog::entry(i).text), std::string::npos) << JLog::entry(i).text;
    // run.log: every line an entry's own, none the name's.
    std::istringstream lines(logText());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("F=", 0), std::string::npos) << line;
        EXPECT_EQ(firstControlByte(line), std::string::npos) << line;
    }
    // The band holds the name on one row, escaped; no row of the screen starts with its second line.
    bool nameOnOneRow = false;
    for (int y = 0; y < root().getHeight(); ++y) {
        std::string row;
        for (int x = 0; x < root().getWidth(); ++x) row += static_cast<char>(root().getGlyph(x, y));
        nameOnOneRow = nameOnOneRow || row.find(quoted) != std::string::npos;
        const size_t first = row.find_first_not_of(' ');
        EXPECT_FALSE(first != std::string::npos && row.compare(first, 9, "F=0000001") == 0) << row;
    }
    EXPECT_TRUE(nameOnOneRow) << "the status band does not show " << quoted;
    // A link bearing the save's name and leading nowhere: whoever made it chose its target's bytes.
    fs::remove(save);
    fs::create_symlink("no\nwhere", save);
    ASSERT_TRUE(load());
    EXPECT_EQ(errors().back(),
              "Load failed, \"core/save/savegame\" is a link to \"no\\x0Awhere\", which does not exist | "
              "GM::unserialize()");

    if (const char* folder = std::getenv("VANGUARD_FORGED_SAVES")) {
        const fs::path modeFolder = fs::path(folder) / "sandbox";
        fs::create_directories(modeFolder);
        gzipTo(modeFolder / "forged_folder.sav", bytes);
        // The tool plays the shipped data as "data".
        std::ofstream(modeFolder / "forged_folder.refusal", std::ios::binary) << refused << "data\"";
    }
}

/// Where the bytes of a saved text begin (after its length): its first stored form in the save,
/// or its last with `last`.
size_t savedTextAt(const std::string& save, const std::string& text, bool last = false) {
    std::ostringstream stored(std::ios::binary);
    writeString(stored, text);
    const size_t at = last ? save.rfind(stored.str()) : save.find(stored.str());
    EXPECT_NE(at, std::string::npos) << "the save holds no text \"" << printableText(text) << "\"";
    return at == std::string::npos ? 0 : at + stored.str().size() - text.size();
}

/// The "Load failed, " entry among a refused load's ERROR entries.
std::string loadFailed(const std::vector<std::string>& logged) {
    const auto found = std::find_if(logged.begin(), logged.end(),
                                    [](const std::string& e) { return e.rfind("Load failed, ", 0) == 0; });
    return found == logged.end() ? std::string() : *found;
}

// A special ability's tag whose length was raised, or holding an escape, was looked up without
// the test a record's tag gets: it swallowed the bytes after it, and the load was refused for a
// field misread after it and for a missing record ("slot 5: ability created in round 201326592,
// must be 0 to 10000000", "saved data objects could not be found"). An armour action's completion
// message was read the same way. Each is refused for its tag, as an item's damaged tag is. With
// VANGUARD_FORGED_TEXT_SAVES set (a folder), the saves go there for the headless battle's --load.
TEST_F(GameSaveTest, ADamagedAbilityOrMessageTagIsRefusedForItsTag) {
    ASSERT_NO_FATAL_FAILURE(startIn(kSaveModes[0]));
    fs::create_directories("core/save");
    const std::string running = memoryImage();
    // Records the running game's save does not name: the save holds their tags where a row puts them.
    const auto unnamed = [&running](const auto& compendium, const std::string& tag) {
        std::ostringstream stored(std::ios::binary);
        writeString(stored, tag);
        EXPECT_EQ(running.find(stored.str()), std::string::npos) << tag << " is named in the save already";
        for (const auto& record : compendium)
            if (record->tag == tag) return &*record;
        return decltype(&*compendium.front())(nullptr);
    };
    SpecialAbilityData* const ability = unnamed(specialAbilityCompendium, "SA_NECROSPORE_SCORCH");
    const MessageTemplate* const message = unnamed(combatMessages, "RAGE_BURST_NEUTRAL");
    ASSERT_TRUE(ability && message);
    // Each reference with its tag damaged two ways: its length raised by 127, which takes the bytes
    // after it into the tag (the refusal quotes 24 bytes of it), and an escape as its second byte.
    const struct {
        const char* name;
        std::function<void()> put;  ///< puts the reference into the running game
        std::string tag;
        std::string raised, escaped;  ///< the refusals
    } rows[] = {
        {"a unit's ability",
         [ability] {
             editedUnit().mergeSpecialAbilities(
                 std::make_unique<SpecialAbilities>(std::vector<SpecialAbilityData*>{ability}));
         },
         ability->tag,
         // The round it was made in follows its tag.
         "a record named \"SA_NECROSPORE_SCORCH\\x01\\x00\\x00\\x00... (147 bytes)\", holding the control "
         "byte "
         "0x01 at byte 20, which no record of its kind holds",
         "a record named \"S\\x1B_NECROSPORE_SCORCH\", holding the control byte 0x1B at byte 1, which no "
         "record "
         "of its kind holds"},
        {"a pending mutation's ability",
         [ability] {
             auto mutation = std::make_unique<TriggeredAbility>();
             mutation->data = ability;
             mutation->mutationTarget = editedUnit().getHandle();
             saPendingMutations.push_back(std::move(mutation));
         },
         ability->tag,
         // Its actor, none, follows its tag.
         "a record named \"SA_NECROSPORE_SCORCH\\x00\\x00\\x00\\x00... (147 bytes)\", holding the control "
         "byte "
         "0x00 at byte 20, which no record of its kind holds",
         "a record named \"S\\x1B_NECROSPORE_SCORCH\", holding the control byte 0x1B at byte 1, which no "
         "record "
         "of its kind holds"},
        {"an armour action's completion message",
         [message] {
             editedUnit().setMultiturnAction(std::make_unique<MultiturnAction>(5, message, "Vest", nullptr));
         },
         message->tag,
         // The armour's text follows its tag.
         "a record named \"RAGE_BURST_NEUTRAL\\x04\\x00\\x00\\x00Ve... (145 bytes)\", holding the control "
         "byte "
         "0x04 at byte 18, which no record of its kind holds",
         "a record named \"R\\x1BGE_BURST_NEUTRAL\", holding the control byte 0x1B at byte 1, which no "
         "record of "
         "its kind holds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.put();
        const std::string saved = memoryImage();
        ASSERT_NO_FATAL_FAILURE(expectLoads(running));
        const size_t at = savedTextAt(saved, row.tag);
        std::string raised = saved, escaped = saved;
        saved_bytes::patch32(raised, at - 4, static_cast<int64_t>(row.tag.size() + 0x7F));
        escaped[at + 1] = '\x1B';
        for (const auto& [damage, bytes, named] : {std::tuple{"its length raised", raised, row.raised},
                                                   std::tuple{"an escape in it", escaped, row.escaped}}) {
            SCOPED_TRACE(damage);
            const std::string refusal = loadFailed(expectRefusedAsDamaged(bytes, running));
            EXPECT_NE(refusal.find(named), std::string::npos) << refusal << "\nmust name: " << named;
            writeForTool("VANGUARD_FORGED_TEXT_SAVES", kSaveModes[0],
                         std::string(row.name) + " tag with " + damage, bytes, named);
        }
    }
    writeForTool("VANGUARD_FORGED_TEXT_SAVES", kSaveModes[0], "unedited", running);
}

// A save's message lines, statistics' names, scores' texts and cells' names took any byte: a NUL,
// an escape sequence, a line break followed by the look of a log entry ("F=0000001 | ...") loaded,
// and were shown in the combat log and the minilog and written as they were into the mission's
// record. The game writes into them no control byte that its data do not hold, and the log breaks
// its lines at a line break: a text holding another is refused, naming the text, the byte and
// its place. An armour action's texts were judged against every text of the data: a line break,
// which the shipped help texts hold, loaded, and the action's end put the forged entry on a line
// of its own. Each text is judged against the texts that make it: a byte that only texts of
// another kind hold is refused; where its own hold the byte, the text loads. With
// VANGUARD_FORGED_TEXT_SAVES set, the refused saves go there for the headless battle's --load.
TEST_F(GameSaveTest, ASavedTextHoldingAControlByteTheGameNeverWritesIsRefused) {
    ASSERT_NO_FATAL_FAILURE(startIn(kSaveModes[0]));
    fs::create_directories("core/save");
    const std::string running = memoryImage();
    // What play writes into each kind of text, put into the running game: the first log line, a
    // statistic of the data's SCORE effect, the species of a soldier, a cell's sloped name, an
    // armour being put on over turns.
    SpecialAbilityEffect* score = nullptr;
    for (const auto& ability : specialAbilityCompendium)
        for (const auto& effect : ability->effects)
            if (effect->effectType == SA_EFFECT_SCORE && !score) score = effect.get();
    ASSERT_NE(score, nullptr) << "the data have no SCORE effect";
    const std::string line = combatLog.at(0).text, statistic = score->scoreName;
    scorekeeper.addStat(score->scoreType, statistic, 1);
    Entity& unit = editedUnit();
    const RaceData* const race = unit.getRace();
    scorekeeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, race->name);
    Cell& sloped = *cellMap.at(unit.getOrigin());
    sloped.setName(sloped.getDataName() + ", sloped");
    const std::string cellName = sloped.getName();
    const ArmorData* suit = nullptr;
    for (const auto& armor : armorCompendium)
        if (!suit && !armor->putOnFinishText.empty()) suit = armor.get();
    ASSERT_NE(suit, nullptr) << "no armour of the data has a text for the end of putting it on";
    const std::string finished = suit->putOnFinishText;
    unit.setMultiturnAction(
        std::make_unique<MultiturnAction>(5, battleHooks.combatMessageByIndex(kCombatMsgArmorOnDoneT),
                                          finished.c_str(), suit->item->name.c_str()));
    // The first cell of the map's order that bears the name is the one the save holds first.
    Pos3D named(-1, -1, -1);
    for (int x = 0; x < cellMap.getSizeX() && named.x < 0; ++x)
        for (int y = 0; y < cellMap.getSizeY() && named.x < 0; ++y)
            for (int z = 0; z < cellMap.getSizeZ() && named.x < 0; ++z)
                if (cellMap.at(x, y, z)->getName() == cellName) named = Pos3D(x, y, z);
    const std::string saved = memoryImage();
    size_t minilogLine = 0;
    while (minilogLine < minilogLog.size() && minilogLog.at(minilogLine).text != line) ++minilogLine;
    ASSERT_NO_FATAL_FAILURE(expectLoads(saved));
    const size_t combatAt = savedTextAt(saved, line), armorAt = savedTextAt(saved, finished);
    // The data's texts of a kind holding the byte, as their readers note them.
    const auto heldBy = [](DataTexts texts) {
        return [texts](unsigned char byte) { noteDataText(texts, std::string(1, static_cast<char>(byte))); };
    };
    const struct {
        const char* name;
        size_t at;                                    ///< where the text's bytes begin in the save
        std::string field;                            ///< as the refusal names it
        std::function<void(unsigned char)> dataHold;  ///< makes the loaded data hold the byte
    } kinds[] = {
        {"a combat log line", combatAt, "combat log line 0",
         [](unsigned char byte) {
             // A line of a data file holding it, through the reader every data file's lines pass.
             std::vector<std::string> fields;
             std::string dataLine = "TAG GLOBAL SYSTEM \"a" + std::string(1, static_cast<char>(byte)) + "b\"";
             splitDataValues(dataLine, fields);
         }},
        {"a minilog line", saved.find(line, combatAt + line.size()),
         "minilog line " + std::to_string(minilogLine), nullptr},
        {"a statistic's name", savedTextAt(saved, statistic, true),
         "the name of statistic 0 of list " + std::to_string(score->scoreType),
         heldBy(DataTexts::ScoreEffectNames)},
        {"a score's text", savedTextAt(saved, race->name, true), "text 0 of score 0",
         heldBy(DataTexts::RaceAndItemNames)},
        {"a cell's name", savedTextAt(saved, cellName), "cell " + toString(named) + ": name",
         heldBy(DataTexts::CellNames)},
        {"an armour action's text", armorAt, "armour action text 1", heldBy(DataTexts::ArmorTexts)},
        // Saved right after the first, and judged against the same texts.
        {"an armour action's name", armorAt + finished.size() + 4, "armour action text 2", nullptr},
    };
    const struct {
        const char* name;
        unsigned char byte;
        const char* text;  ///< as the refusal names it
    } bytes[] = {{"a NUL", 0x00, "0x00"},
                 {"a line break", 0x0A, "0x0A"},
                 {"an escape", 0x1B, "0x1B"},
                 {"a delete", 0x7F, "0x7F"}};
    const auto withByte = [&saved](size_t at, unsigned char byte) {
        std::string edited = saved;
        edited[at + 2] = static_cast<char>(byte);
        return edited;
    };
    const auto expectRefusedFor = [this](const std::string& edited, const std::string& refused) {
        const std::string refusal = loadFailed(expectRefusedAsDamaged(edited, memoryImage()));
        EXPECT_NE(refusal.find(refused), std::string::npos) << refusal << "\nmust name: " << refused;
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const auto& b : bytes) {
            SCOPED_TRACE(b.name);
            const std::string edited = withByte(kind.at, b.byte);
            const std::string refused = kind.field + " holding the control byte " + b.text +
                                        " at byte 2, which the game never writes";
            expectRefusedFor(edited, refused);
            writeForTool("VANGUARD_FORGED_TEXT_SAVES", kSaveModes[0],
                         std::string(kind.name) + " with " + b.name, edited, refused);
        }
    }
    // What the data hold loads: an escape in the data's texts of each kind (the minilog's lines are
    // the combat log's, the armour's name is judged as its text), and not before, while the texts
    // of the kinds before it already hold it.
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        if (kind.dataHold) {
            expectRefusedFor(withByte(kind.at, 0x1B),
                             kind.field + " holding the control byte 0x1B at byte 2");
            kind.dataHold(0x1B);
        }
        ASSERT_NO_FATAL_FAILURE(expectLoads(withByte(kind.at, 0x1B)));
    }
    // A log line holds no line break, whatever the data hold: the log breaks its lines there. An
    // armour's text holds one where the armours' texts do, and its end then breaks the line there
    // as the same armour's actions in play do.
    kinds[0].dataHold(0x0A);
    expectRefusedFor(withByte(combatAt, 0x0A), "combat log line 0 holding the control byte 0x0A at byte 2");
    expectRefusedFor(withByte(armorAt, 0x0A), "armour action text 1 holding the control byte 0x0A at byte 2");
    kinds[5].dataHold(0x0A);
    ASSERT_NO_FATAL_FAILURE(expectLoads(withByte(armorAt, 0x0A)));
}

// A cell's name, a statistic's name, a score's text and an armour action's texts loaded up to
// 16 MiB (a cell's name of 64 KiB loaded). Each is as long as the longest the loaded data make at
// most: the longest loads, one byte more is refused as too long, and so is one of 64 KiB.
TEST_F(GameSaveTest, ASavedTextLongerThanTheDataMakeIsRefusedAsTooLong) {
    ASSERT_NO_FATAL_FAILURE(startIn(kSaveModes[0]));
    fs::create_directories("core/save");
    const std::string base = memoryImage();
    const auto longestOf = [](const auto& compendium, const auto& textsOf) {
        size_t longest = 0;
        for (const auto& record : compendium)
            if (record)
                for (const std::string* text : textsOf(*record)) longest = std::max(longest, text->size());
        return longest;
    };
    SpecialAbilityEffect* score = nullptr;
    size_t statistic = 0;
    for (const auto& ability : specialAbilityCompendium)
        for (const auto& effect : ability->effects)
            if (effect->effectType == SA_EFFECT_SCORE) {
                if (!score) score = effect.get();
                statistic = std::max(statistic, effect->scoreName.size());
            }
    ASSERT_NE(score, nullptr) << "the data have no SCORE effect";
    const auto nameOf = [](const auto& record) { return std::vector<const std::string*>{&record.name}; };
    const size_t cellName = longestOf(cellCompendium, nameOf) + std::string_view(", sloped").size();
    const size_t scoreText = std::max(longestOf(raceCompendium, nameOf), longestOf(itemCompendium, nameOf));
    const size_t armorText = longestOf(armorCompendium, [](const ArmorData& a) {
        return std::vector<const std::string*>{&a.item->name,       &a.putOnText,   &a.putOnStartText,
                                               &a.putOnFinishText,  &a.takeOffText, &a.takeOffStartText,
                                               &a.takeOffFinishText};
    });
    const struct {
        const char* name;
        size_t longest;                                      ///< the longest the data make
        std::function<std::string(const std::string&)> put;  ///< puts the text in; the field
    } kinds[] = {
        {"a cell's name", cellName,
         [&](const std::string& text) {
             const Pos3D at = editedUnit().getOrigin();
             cellMap.at(at)->setName(text);
             return "cell " + toString(at) + ": name";
         }},
        {"a statistic's name", statistic,
         [&](const std::string& text) {
             scorekeeper.addStat(score->scoreType, text, 1);
             return "the name of statistic 0 of list " + std::to_string(score->scoreType);
         }},
        {"a score's text", scoreText,
         [](const std::string& text) {
             scorekeeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, text);
             return std::string("text 0 of score 0");
         }},
        {"an armour action's text", armorText,
         [](const std::string& text) {
             editedUnit().setMultiturnAction(std::make_unique<MultiturnAction>(
                 5, battleHooks.combatMessageByIndex(kCombatMsgArmorOnDoneT), text.c_str(), "Vest"));
             return std::string("armour action text 1");
         }},
        {"an armour action's name", armorText,
         [](const std::string& text) {
             editedUnit().setMultiturnAction(std::make_unique<MultiturnAction>(
                 5, battleHooks.combatMessageByIndex(kCombatMsgArmorOnDoneT), "dons", text.c_str()));
             return std::string("armour action text 2");
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_GT(kind.longest, 0u);
        for (const size_t length : {kind.longest, kind.longest + 1, size_t{65536}}) {
            SCOPED_TRACE(length);
            ASSERT_NO_FATAL_FAILURE(expectLoads(base));
            const std::string field = kind.put(std::string(length, 'w'));
            const std::string edited = memoryImage();
            if (length == kind.longest) {
                ASSERT_NO_FATAL_FAILURE(expectLoads(edited));
                continue;
            }
            const std::string refused = field + " is too long: a text of " + std::to_string(length) +
                                        " bytes, at most " + std::to_string(kind.longest);
            const std::string refusal = loadFailed(expectRefusedAsDamaged(edited, edited));
            EXPECT_NE(refusal.find(refused), std::string::npos) << refusal << "\nmust name: " << refused;
        }
    }
}

// Names of letters beyond ASCII ("Zoé", "Bałka") load, and so do bytes from 0x80 up that are no
// letter: 0xC2 0x9B (the 8-bit opener of a terminal's escape sequence) and 0x9B alone; the game
// draws each byte as a glyph of its own. With VANGUARD_NAMED_SAVES set (a folder), the save goes
// there for the headless battle, which prints such a name escaped where it printed it raw.
TEST_F(GameSaveTest, NamesOfBytesFrom128UpLoad) {
    const SaveMode& mode = kSaveModes[1];
    ASSERT_NO_FATAL_FAILURE(startIn(mode));
    fs::create_directories("core/save");
    const std::string names[] = {"Zo\xC3\xA9 Ba\xC5\x82ka",
                                 "Ada\xC2\x9B"
                                 "31m",
                                 "Bo\x9B"
                                 "31m"};
    size_t named = 0;
    for (const Handle<Entity> h : battleScape->getFaction(0)->getMembers())
        if (Entity* unit = h.get()) WorldTestAccess::setName(*unit, names[named++ % std::size(names)]);
    ASSERT_GE(named, std::size(names));
    const std::string bytes = memoryImage();
    ASSERT_NO_FATAL_FAILURE(expectLoads(bytes));
    writeForTool("VANGUARD_NAMED_SAVES", mode, "named", bytes);
}

}  // namespace
