#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/crash.h"

namespace {

// The faults are made on purpose: keep the sanitizers from catching them first.
// Read through a volatile so the compiler cannot see the null and drop the write.
int* volatile nullTarget = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
    *nullTarget = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) int divideByZero() {
    volatile int zero = 0;
    volatile int x = 7;
    return x / zero;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) int recurseForever(int depth) {
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    // The guard hides the endless recursion from the compiler's warning.
    return (depth >= 0 ? recurseForever(depth + 1) : 0) + pad[0];
}

// Each test runs in its own scratch folder with an empty "run.log", as the game's folder.
class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanguard_crash_") + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        std::ofstream("run.log") << "VANGUARD test log\n\nI=0000000 last entry";
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string report() const {
        std::ifstream in(dir_ / "run.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_, old_;
};

TEST_F(CrashReport, NullWriteReportsAccessViolationWithCallStack) {
    ASSERT_EXIT(
        {
            installCrashHandler();
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    std::string r = report();
    // The report starts on a line of its own, after the log's last entry.
    EXPECT_NE(r.find("I=0000000 last entry\n****************************************************\n"
                     "*** A Programm Fault occured:\n*** Error code C0000005: ACCESS VIOLATION\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("***   Address: "), std::string::npos);
    EXPECT_NE(r.find("*** CallStack:\n"), std::string::npos);
    EXPECT_NE(r.find("Fault Occured At $ADDRESS:"), std::string::npos);
    EXPECT_NE(r.find("***  0 called from $ADDRESS:"), std::string::npos);
    EXPECT_NE(r.find("***  1 called from $ADDRESS:"), std::string::npos);
    EXPECT_NE(r.find("************************************************************\n"), std::string::npos);
}

// A "with" line of raw stack bytes told a reader nothing (arguments travel in registers here):
// each one names its frame's module and symbol and the address the "called from" line below
// it gives, so the dump can be read without the build's map.
TEST_F(CrashReport, WithLinesNameTheirFramesSymbol) {
    ASSERT_EXIT(
        {
            installCrashHandler();
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string r = report();
    const std::string with = "         with ", calledFrom = " called from $ADDRESS:";
    int frames = 0;
    bool namesThisProgram = false;
    for (size_t at = r.find(with); at != std::string::npos; at = r.find(with, at + 1), ++frames) {
        const size_t end = r.find('\n', at);
        const std::string symbol = r.substr(at + with.size(), end - at - with.size());
        SCOPED_TRACE(symbol);
        // "module(symbol+offset)[0xaddress]", or "[0xaddress]" for code of no known module.
        const size_t open = symbol.rfind("[0x");
        ASSERT_NE(open, std::string::npos);
        ASSERT_EQ(symbol.back(), ']');
        const uint64_t shown = std::stoull(symbol.substr(open + 3, symbol.size() - open - 4), nullptr, 16);
        const size_t line = r.find(calledFrom, end);
        ASSERT_NE(line, std::string::npos);
        EXPECT_EQ(r.substr(end, line - end).find(with), std::string::npos) << "a symbol line per frame";
        EXPECT_EQ(std::stoull(r.substr(line + calledFrom.size(), 16), nullptr, 16), shown);
        if (symbol.find("engine_tests(") != std::string::npos) namesThisProgram = true;
    }
    EXPECT_GE(frames, 2) << r;
    EXPECT_TRUE(namesThisProgram) << r;
}

TEST_F(CrashReport, IntegerDivisionByZeroIsNamed) {
    ASSERT_EXIT(
        {
            installCrashHandler();
            std::printf("%d\n", divideByZero());
        },
        ::testing::KilledBySignal(SIGFPE), "");
    std::string r = report();
    EXPECT_NE(r.find("*** Error code C0000094: INT DIVIDE BY ZERO\n"), std::string::npos) << r;
    EXPECT_NE(r.find("*** CallStack:\n"), std::string::npos);
}

TEST_F(CrashReport, RunawayRecursionIsStackOverflow) {
    ASSERT_EXIT(
        {
            installCrashHandler();
            std::printf("%d\n", recurseForever(0));
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_NE(report().find("*** Error code C00000FD: STACK OVERFLOW\n"), std::string::npos) << report();
}

TEST_F(CrashReport, AbortGivesUnknownCode) {
    ASSERT_EXIT(
        {
            installCrashHandler();
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(report().find(": (unknown)\n"), std::string::npos) << report();
}

TEST_F(CrashReport, MissingLogFileOnlyTerminates) {
    std::filesystem::remove("run.log");
    ASSERT_EXIT(
        {
            installCrashHandler();
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "run.log"));
}

// Used to go wrong: the handler reset itself to the default action on entry, so a second
// fault inside the stack dump killed the process at once: no skipped-dump note, no closing
// line, no last words.
TEST_F(CrashReport, FaultInsideTheDumpIsReportedAndTheReportStillCloses) {
    ASSERT_EXIT(
        {
            const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            setCrashDumpProbe(writeThroughNull);
            installCrashHandler();
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string r = report();
    const size_t first = r.find("*** A Programm Fault occured:\n");
    const size_t walk = r.find("*** CallStack:\n", first);
    const size_t second = r.find("*** A Programm Fault occured:\n", walk);
    const size_t skipped = r.find("\n***\n*** Recursive Stack Dump skipped\n***\n", second);
    const size_t closing =
        r.find("************************************************************\n\n\n", skipped);
    ASSERT_NE(first, std::string::npos) << r;
    ASSERT_NE(walk, std::string::npos) << r;
    ASSERT_NE(second, std::string::npos) << "the fault in the dump has its own report\n" << r;
    ASSERT_NE(skipped, std::string::npos) << r;
    ASSERT_NE(closing, std::string::npos) << "the first report's dump is closed\n" << r;
    EXPECT_EQ(r.find("*** CallStack:\n", walk + 1), std::string::npos) << "one dump only\n" << r;
    std::ifstream out(dir_ / "stdout.txt");
    std::ostringstream lastWords;
    lastWords << out.rdbuf();
    EXPECT_EQ(lastWords.str(), "*** Terminating\n\n");
}

TEST(CrashNames, TableAndUnknown) {
    EXPECT_STREQ(exceptionName(0xC0000005), "ACCESS VIOLATION");
    EXPECT_STREQ(exceptionName(0xC00000FD), "STACK OVERFLOW");
    EXPECT_STREQ(exceptionName(0x80000001), "GUARD PAGE");
    EXPECT_STREQ(exceptionName(0x12345678), "(unknown)");
}

}  // namespace
