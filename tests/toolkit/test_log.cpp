#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "../../tools/datacheck/stop_at_first_fatal.h"
#include "support/log_capture.h"

using LogTest = LogCapture;

TEST_F(LogTest, WritesTitleBlocksAndCloseLinesByteForByte) {
    JLog::setFirstLine("VANGUARD test title");
    ticks = 135;
    logOpenBlock("Starting", "KILN_Init()");
    logInfo("inside");
    ticks = 12345678;  // 8 digits: written whole
    logOpenBlock("deeper");
    logWarning("careful", "XAudio()::playSound()");
    JLog::closeBlock(2);
    JLog::closeBlock(2);
    EXPECT_EQ(logText(),
              "VANGUARD test title\n"
              "\nI=0000135 Starting | KILN_Init()"
              "\nI=0000135 |   inside"
              "\nI=12345678 |   deeper"
              "\nW=12345678 |   |   careful | XAudio()::playSound()"
              "\nI=12345678 |   \\---DONE"
              "\nI=12345678 \\---DONE");
}

// run.log used to end without a line break: entries begin with theirs, and nothing closed the
// last line when the file closed.
TEST_F(LogTest, RunLogEndsWithALineBreakWhenClosed) {
    JLog::setFirstLine("title");
    ticks = 7;
    logInfo("last words", "exitVANGUARD()");
    JLog::reset();
    EXPECT_EQ(logText(), "title\n\nI=0000007 last words | exitVANGUARD()\n");
}

TEST_F(LogTest, LevelBelowMinimumWritesNothingAndOpensNoFile) {
    JLog::setMinLevel(LOG_WARNING);
    EXPECT_EQ(JLog::info("dropped"), 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(JLog::entryCount(), 0);
    logVerbose("never");
    JLog::setMinLevel(LOG_VERBOSE);
    logVerbose("never either");
    EXPECT_EQ(JLog::entryCount(), 0);
}

TEST_F(LogTest, EachLevelHasItsPrefixAndName) {
    const struct {
        int level;
        const char* prefix;
        const char* name;
    } rows[] = {{LOG_VERBOSE, "\nV=0000000 a", "VERBOSE"},
                {LOG_INFO, "\nI=0000000 a", "INFO"},
                {LOG_NOTICE, "\nN=0000000 a", "NOTICE"},
                {LOG_WARNING, "\nW=0000000 a", "WARNING"},
                {LOG_ERROR, "\nE=0000000 a", "ERROR"}};
    std::string expected = "Log Initialized\n";
    for (const auto& row : rows) {
        JLog::log(row.level, -1, 0, "a");
        expected += row.prefix;
        EXPECT_EQ(JLog::get(-1), std::string(row.name) + ": a");
    }
    EXPECT_EQ(logText(), expected);
}

TEST_F(LogTest, CloseWithoutOpenBlockIsAnError) {
    int index = JLog::closeBlock(2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(
        JLog::get(-1),
        "ERROR: JLog::closeBlock | Tried to close a block, but it was never opened in the first place.");
    logInfo("after");
    EXPECT_EQ(JLog::entry(-1).depth, 0);
}

// A tool that goes on past a FATAL entry mutes what the game, stopped there, would never log; the
// blocks opened before the mute and closed inside it leave the entries after at their depth.
TEST_F(LogTest, AMutedLogKeepsNoEntryButCountsItsBlocks) {
    logOpenBlock("Building", "build()");
    logInfo("inside");
    {
        const JLog::Mute mute;
        EXPECT_EQ(JLog::fatal("after the stop | build()"), 0);  // neither kept nor thrown
        logError("follows from it", "build()");
        logOpenBlock("muted block");
        JLog::closeBlock(2);
        JLog::closeBlock(2);
    }
    logInfo("next");
    EXPECT_EQ(logText(),
              "Log Initialized\n"
              "\nI=0000000 Building | build()"
              "\nI=0000000 |   inside"
              "\nI=0000000 next");
    EXPECT_EQ(JLog::entryCount(), 3);
    EXPECT_EQ(JLog::entry(-1).depth, 0);
}

// The mute was one flag: a muted scope inside another lifted the outer one's mute when it ended,
// and the rest of the outer scope was logged.
TEST_F(LogTest, MutesNestAndTheLogSpeaksAgainWhenTheLastHasEnded) {
    {
        const JLog::Mute outer;
        {
            const JLog::Mute inner;
            logInfo("muted by both");
        }
        logInfo("muted by the outer one still");
    }
    logInfo("spoken");
    EXPECT_EQ(logText(), "Log Initialized\n\nI=0000000 spoken");
    // One that ends before another begun after it does not lift that one, across a reset too.
    restartLog();
    {
        std::optional<JLog::Mute> first;
        first.emplace();
        restartLog();
        const JLog::Mute second;
        first.reset();
        logInfo("muted by the second");
    }
    logInfo("spoken again");
    EXPECT_EQ(logText(), "Log Initialized\n\nI=0000000 spoken again");
}

// datacheck's parts follow one another; one begun inside another made the part under way none
// when it ended, so the outer part's next FATAL ended the check as if no part were under way. The
// outer part is under way again, and its mute holds past the inner one's.
TEST_F(LogTest, ADataCheckPartBegunInsideAnotherGivesItBackWhenItEnds) {
    EXPECT_EQ(StopAtFirstFatal::current(), nullptr);
    {
        StopAtFirstFatal outer;
        {
            StopAtFirstFatal inner;
            EXPECT_EQ(StopAtFirstFatal::current(), &inner);
        }
        EXPECT_EQ(StopAtFirstFatal::current(), &outer);
        outer.stop();
        {
            StopAtFirstFatal inner;
            inner.stop();
            logInfo("muted by both");
        }
        EXPECT_EQ(StopAtFirstFatal::current(), &outer);
        logInfo("muted by the outer part still");
    }
    EXPECT_EQ(StopAtFirstFatal::current(), nullptr);
    logInfo("spoken");
    EXPECT_EQ(logText(), "Log Initialized\n\nI=0000000 spoken");
}

TEST_F(LogTest, GetOnEmptyAndOutOfRange) {
    EXPECT_EQ(JLog::get(-1), "No messages logged.");
    EXPECT_EQ(JLog::get(5),
              "ERROR: JLog::get | Tried to retrieve a message with index 5, but index does not exist.");
    logInfo("one");
    EXPECT_EQ(JLog::get(0),
              "ERROR: JLog::get | Tried to retrieve a message with index 5, but index does not exist.");
    std::string fromBadIndex = JLog::get(-2);
    EXPECT_EQ(fromBadIndex, JLog::get(-1));
    EXPECT_EQ(JLog::entryCount(), 3);  // error for 5, "one", error for -2
}

TEST_F(LogTest, FatalReachesTheHandlerWithItsExactText) {
    EXPECT_FALSE(JLog::lastIsFatal());
    try {
        logFatal("Error in line 3: bad value", "data/objects/items.xt");
        FAIL() << "a fatal entry must not return";
    } catch (const FatalLogError& e) {
        EXPECT_STREQ(e.what(), "Error in line 3: bad value | data/objects/items.xt");
    }
    EXPECT_TRUE(JLog::lastIsFatal());
    EXPECT_EQ(JLog::get(-1), "FATAL ERROR: Error in line 3: bad value | data/objects/items.xt");
}

TEST_F(LogTest, SettingsAfterOpenHaveNoEffect) {
    logInfo("first");
    JLog::setFirstLine("too late");
    logInfo("second");
    EXPECT_EQ(logText(), "Log Initialized\n\nI=0000000 first\nI=0000000 second");
}

// A log that could not be opened (a folder of that name) used to be silent, and a FATAL entry
// then ended the program with no text anywhere.
TEST_F(LogTest, ALogThatCannotBeOpenedSaysSoAndFatalEntriesGoToStandardError) {
    const std::filesystem::path folder = std::filesystem::path(path_.string() + ".d");
    std::filesystem::create_directories(folder);
    JLog::setFileName(folder.string());
    JLog::setCallback(nullptr);
    ::testing::internal::CaptureStderr();
    logInfo("kept in memory");
    logError("not on standard error", "here()");
    logFatal("the end", "there()");
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(JLog::isFileOpen());
    EXPECT_EQ(err, "Unable to open the log file \"" + folder.string() +
                       "\": Is a directory: entries are not written\n"
                       "FATAL ERROR: the end | there()\n");
    EXPECT_EQ(JLog::entryCount(), 3);

    // With the file open, standard error stays quiet.
    JLog::reset();
    JLog::setFileName(path_.string());
    ::testing::internal::CaptureStderr();
    logFatal("in the file only", "here()");
    EXPECT_TRUE(JLog::isFileOpen());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(LogTickSource, DefaultClockCountsFromFirstUse) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vanguard_log_default_" + std::to_string(::getpid()) + ".log");
    JLog::reset();
    JLog::setMinLevel(LOG_VERBOSE);
    JLog::setFileName(file.string());
    logInfo("x");
    EXPECT_LT(JLog::entry(-1).ticks, 60000u);
    JLog::reset();
    std::filesystem::remove(file);  // every run used to leave it in the temporary folder
}
