// The command line as a table of argument lists and the settings they give; the mod's release
// file on scratch files, and the start-up screen of another release; the help history's file,
// whole, empty, miscounted and cut short.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/data_loaders.h"
#include "engine/engine.h"
#include "game/command_line.h"
#include "game/help_history.h"
#include "game/release_check.h"
#include "interface/program_texts.h"
#include "interface/window_services.h"
#include "support/log_capture.h"
#include "support/scratch_files.h"
#include "toolkit/content_path.h"
#include "toolkit/gzstream.h"
#include "toolkit/savestream.h"

namespace {

GameSettings settingsOf(std::vector<std::string> args) {
    args.insert(args.begin(), "vanguard");
    return readCommandLine(args);
}

struct ArgCase {
    const char* name;
    std::vector<std::string> args;
    int mode;
    std::string folder;
};

TEST(CommandLineTest, ModesAndModsAsTheTableGivesThem) {
    const ArgCase cases[] = {
        {"nothing", {}, 1, "data"},
        {"mode switch", {"-sandbox"}, 0, "data"},
        {"last mode switch wins", {"-exodus", "-area51"}, 2, "data"},
        {"cataclysm without a mod", {"-cataclysm"}, 4, "data"},
        {"mod", {"-mod:abc"}, 4, "data-abc"},
        {"mod wins over a switch before it", {"-sandbox", "-mod:abc"}, 4, "data-abc"},
        {"switch after a mod is ignored", {"-mod:abc", "-exodus"}, 4, "data-abc"},
        {"last of several mods", {"-mod:a", "-mod:b"}, 4, "data-b"},
        {"name after the first colon", {"-mod:a:b"}, 4, "data-a:b"},
        {"empty mod name", {"-mod:"}, 4, "data-"},
        {"-mod without a colon", {"-modx"}, 1, "data"},
        {"case counts", {"-SANDBOX", "-debug2"}, 1, "data"},
        // Used to be taken for a mod "/srv/x-mods/": it holds "-mod" and a colon.
        {"engine option holding -mod and a colon", {"-basedir:/srv/x-mods/", "-exodus"}, 3, "data"},
        {"-mod inside another word", {"x-mod:abc"}, 1, "data"},
    };
    for (const ArgCase& c : cases) {
        const GameSettings s = settingsOf(c.args);
        EXPECT_EQ(s.gameMode, c.mode) << c.name;
        EXPECT_EQ(s.dataFolder, c.folder) << c.name;
    }
}

TEST(CommandLineTest, SwitchesSetTheirSettingAndNothingElse) {
    GameSettings expected;
    EXPECT_EQ(settingsOf({"-SANDBOX", "-debug2", "-modx", "-fullsound"}), expected);
    EXPECT_EQ(expected.soundTypeEnabled, (std::array<bool, 4>{true, false, false, false}));

    expected.debugMode = expected.cheatMode = expected.noAI = expected.autoRun = expected.fullSandbox = true;
    expected.showFatal = expected.noPanic = expected.noHelp = expected.noAudio = true;
    expected.soundTypeEnabled.fill(true);
    EXPECT_EQ(settingsOf({"-debug", "-cheat", "-noAI", "-autoRun", "-fullSandbox", "-showFatal", "-noPanic",
                          "-noHelp", "-noAudio", "-fullSound"}),
              expected);
}

/// The child of a threadsafe death test runs the test again and ends by exit() without its
/// tear-down: what it made is removed on the way out (each run left a folder and a log file in the
/// temporary folder).
void removeAtExit(std::filesystem::path path) {
    static std::vector<std::filesystem::path> paths;
    if (paths.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& p : paths) std::filesystem::remove_all(p, ec);
        });
    paths.push_back(std::move(path));
}

class ReleaseCheckTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch.open("release");
        modRelease = "Unknown";
    }
    void TearDown() override {
        modRelease = "Unknown";
        dataFolder = "data";
        LogCapture::TearDown();
    }
    std::string check(const std::string& text) {
        const std::string path = scratch.write("cataclysm_version.xt", text);
        return placedAt(fatalOf([&] { readModRelease(path); }), "");
    }
    std::string path() const { return (scratch.path() / "cataclysm_version.xt").string(); }
    ScratchFolder scratch;
};

TEST_F(ReleaseCheckTest, ReleaseLineIsRead) {
    EXPECT_EQ(check("// made for\n\n[QUARROW_RELEASE]R9.4 // ours\n"), "");
    EXPECT_EQ(modRelease, "R9.4");
    EXPECT_EQ(check("[QUARROW_RELEASE]R8\n[QUARROW_RELEASE]R9.1\n"), "");
    EXPECT_EQ(modRelease, "R9.1");
}

TEST_F(ReleaseCheckTest, BadFilesAreFatalNamingThePath) {
    dataFolder = "data-x";
    EXPECT_EQ(check("// only comments\n   \n/* and this */\n"),
              path() + " does not contain required version info | main()");
    EXPECT_EQ(
        check("\n[MOD_RELEASE]R9.4\n"),
        path() + " contains unrecognized script command beginning line 2: \"[MOD_RELEASE]R9.4\" | main()");
    // The file's bytes reached the log and the fatal screen as they were.
    EXPECT_EQ(check("\n[QUARROW_R\xFF\xFE]1.0\n"),
              path() +
                  " contains unrecognized script command beginning line 2: "
                  "\"[QUARROW_R\\xFF\\xFE]1.0\" | main()");
    EXPECT_EQ(check("[" + std::string(300, 'Q') + "]1\n"),
              path() + " contains unrecognized script command beginning line 1: \"[" + std::string(99, 'Q') +
                  "... (303 bytes)\" | main()");
    EXPECT_EQ(releaseMismatchText("R\x1B[2J").substr(0, 48),
              "Unable to load mod created for Quarrow R\\x1B[2J ");
    // A blank after the key leaves the key without its value.
    EXPECT_EQ(check("[QUARROW_RELEASE] R9.4\n"),
              path() +
                  " contains undecipherable script command in line 1: \"[QUARROW_RELEASE]\" | "
                  "cataclysmBreakScriptVar()");
    EXPECT_EQ(fatalOf([&] { readModRelease(path() + ".missing"); }),
              "Unable to open " + path() + ".missing | main()");
    EXPECT_EQ(modReleasePath(), "data-x/maps/cataclysm_version.xt");
}

// Used to take "-mod:lighthouse/../../outside" as it came and read a data folder outside the game's.
TEST_F(ReleaseCheckTest, ModNameWithAPathIsRefused) {
    const struct {
        const char* arg;
        bool plain;
    } cases[] = {
        {"-mod:lighthouse", true}, {"-mod:", true},
        {"-mod:a.b", true},        {"-mod:lighthouse/../../outside", false},
        {"-mod:../data", false},   {"-mod:a\\b", false},
        {"-mod:..", false},        {"-mod:/abs", false},
    };
    for (const auto& c : cases) {
        const std::string name = modNameOf(settingsOf({c.arg}).dataFolder);
        bool plain = false;
        const std::string fatal = fatalOf([&] { plain = checkModName(name); });
        EXPECT_EQ(plain, c.plain) << c.arg;
        EXPECT_EQ(fatal, c.plain ? ""
                                 : "Unable to load the mod \"" + name +
                                       "\": a mod's name is the name of a folder beside data/, without "
                                       "'/', '\\' or '..' | main()")
            << c.arg;
    }
    EXPECT_EQ(modNameOf("data"), "");
}

TEST_F(ReleaseCheckTest, MismatchTextNamesBothReleases) {
    EXPECT_EQ(
        releaseMismatchText("R9.3"),
        "Unable to load mod created for Quarrow R9.3 (you are using Quarrow R9.4)\nPlease update the mod or "
        "use the proper Quarrow version");
}

// A mod of another release ended the program on the start-up screen with nothing in run.log.
TEST_F(ReleaseCheckTest, AnotherReleaseIsLoggedAsTheScreenSaysIt) {
    std::filesystem::create_directories(scratch.path() / "maps");
    dataFolder = scratch.path().string();
    scratch.write("maps/cataclysm_version.xt", "[QUARROW_RELEASE]" + programRelease + "\n");
    EXPECT_EQ(modReleaseRefusal(), "");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    scratch.write("maps/cataclysm_version.xt", "[QUARROW_RELEASE]R9.3\n");
    EXPECT_EQ(modReleaseRefusal(), releaseMismatchText("R9.3"));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{modReleasePath() +
                                       ": Unable to load mod created for Quarrow R9.3 (you are using Quarrow "
                                       "R9.4) | main()"});
    EXPECT_FALSE(modVersionMismatch);
}

TEST_F(ReleaseCheckTest, OnlyAnotherReleaseEndsOnTheStartUpScreen) {
    std::filesystem::create_directories(scratch.path() / "maps");
    dataFolder = scratch.path().string();
    scratch.write("maps/cataclysm_version.xt", "[QUARROW_RELEASE]" + programRelease + "\n");
    checkModRelease();
    EXPECT_FALSE(modVersionMismatch);
    EXPECT_TRUE(entriesAt(LOG_FATAL).empty());

    // Without a window the screen's text goes to standard error; no FATAL entry is written.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    scratch.write("maps/cataclysm_version.xt", "[QUARROW_RELEASE]R9.3\n");
    EXPECT_EXIT(
        {
            removeAtExit(scratch.path());
            removeAtExit(logPathOf(::getpid()));
            engine.destroyRoot();
            checkModRelease();
        },
        ::testing::ExitedWithCode(1),
        "^Unable to load mod created for Quarrow R9\\.3 \\(you are using Quarrow R9\\.4\\)\n"
        "Please update the mod or use the proper Quarrow version\n$");
}

// The release file used to be opened relative to the working folder, so a Cataclysm game or a mod
// started from anywhere but the binary's folder ended with "Unable to open ...".
TEST_F(ReleaseCheckTest, ReleaseFileIsReadThroughTheBaseFolderWhateverTheWorkingFolder) {
    std::filesystem::create_directories(scratch.path() / "data-lighthouse" / "maps");
    scratch.write("data-lighthouse/maps/cataclysm_version.xt", "[QUARROW_RELEASE]" + programRelease + "\n");
    dataFolder = "data-lighthouse";
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    setContentBase(scratch.path().string());
    const std::string fatal = fatalOf([] { checkModRelease(); });
    setContentBase("");
    std::filesystem::current_path(working);
    EXPECT_EQ(fatal, "");
    EXPECT_FALSE(modVersionMismatch);
    EXPECT_EQ(modRelease, programRelease);
}

class HelpHistoryTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        scratch.open("help");
        file = (scratch.path() / "helphistory.bin").string();
    }
    void writeGz(const std::vector<int32_t>& words) {
        gzofstream out(file, std::ios::out | std::ios::binary | std::ios::trunc);
        for (int32_t w : words) writeBinary(out, w);
    }
    ScratchFolder scratch;
    std::string file;
};

TEST_F(HelpHistoryTest, FileCasesGiveTenFlags) {
    const std::vector<int> zeros(10, 0);
    const std::vector<int> ten = {1, 0, 1, 0, 0, 0, 0, 1, 0, 1};
    const std::string reset = "Found incorrect helpHistory data, resetting | GM::initialize()";
    struct Case {
        const char* name;
        std::vector<int32_t> words;  // empty: no file
        std::vector<int> expected;
        bool error;
    };
    std::vector<int32_t> whole = {10};
    whole.insert(whole.end(), ten.begin(), ten.end());
    std::vector<int32_t> cut = {10, 1, 1, 1};
    std::vector<int32_t> twelve = {12};
    twelve.insert(twelve.end(), 12, 1);
    const Case cases[] = {
        {"missing", {}, zeros, false},
        {"count 0", {0}, zeros, false},
        {"count 10", whole, ten, false},
        {"count 12", twelve, zeros, true},
        // Used to ask for 2^31 flags.
        {"count 2^31", {INT32_MIN, 1, 1}, zeros, true},
        {"count -1", {-1}, zeros, true},
        // Used to keep the flags read and garbage for the rest.
        {"cut short", cut, zeros, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (!c.words.empty()) writeGz(c.words);
        const size_t before = entriesAt(LOG_ERROR).size();
        readHelpHistory(file);
        EXPECT_EQ(helpHistory, c.expected) << c.name;
        const std::vector<std::string> errors = entriesAt(LOG_ERROR);
        EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<long>(before), errors.end()),
                  c.error ? std::vector<std::string>{reset} : std::vector<std::string>{})
            << c.name;
    }
}

// A folder named "helphistory.bin" used to fail at every exit without a word, and to be called
// damaged data at every start.
TEST_F(HelpHistoryTest, AFileThatCannotBeWrittenOrReadIsLoggedWithItsCause) {
    std::filesystem::create_directory(file);
    helpHistory.assign(10, 1);
    writeHelpHistory(file);
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Cannot write " + file +
                                       ": it is a folder, not a regular file | writeHelpHistory()"});
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    readHelpHistory(file);
    EXPECT_EQ(helpHistory, std::vector<int>(10, 0));
    EXPECT_EQ(entriesAt(LOG_ERROR).back(),
              "Cannot read " + file + ": it is not a file, resetting | GM::initialize()");
}

// A file whose checksum was damaged used to be refused only because the reader lost every byte
// of it; now that the flags read, the damage behind them still resets them.
TEST_F(HelpHistoryTest, AFileWithADamagedChecksumIsDamaged) {
    helpHistory = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    writeHelpHistory(file);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 8u);
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x55);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    readHelpHistory(file);
    EXPECT_EQ(helpHistory, std::vector<int>(10, 0));
    EXPECT_EQ(entriesAt(LOG_ERROR),
              std::vector<std::string>{"Found incorrect helpHistory data, resetting | GM::initialize()"});
}

TEST_F(HelpHistoryTest, NoGzipFileIsDamagedAndWritingGivesTheWholeForm) {
    scratch.write("helphistory.bin", "not a gzip file at all");
    readHelpHistory(file);
    EXPECT_EQ(helpHistory, std::vector<int>(10, 0));
    EXPECT_EQ(entriesAt(LOG_ERROR).size(), 1u);

    helpHistory = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    writeHelpHistory(file);
    helpHistory.clear();
    readHelpHistory(file);
    EXPECT_EQ(helpHistory, (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
